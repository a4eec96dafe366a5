// Replay files and their command records: the bytes as "input.zvr" (gzip or
// plain), played at once without drawing through the game's own playback on
// the generated maps, at most 200 frames an input.

#include "fuzz/fuzz_support.h"

#include "game/client.h"
#include "game/clientstate.h"

namespace {

constexpr int MaxFrames = 200;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::start(argc, argv, fuzz::Archive::Game);
    fuzz::controller().timedRunFrame = [](int frame) {
        if (frame >= MaxFrames)
            g_stopReplay = true;
    };
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::writeInput(QStringLiteral("input.zvr"), data, size);
    Client &client = fuzz::controller();
    client.playReplay(QStringLiteral("input.zvr"), true, false, true);
    client.stopNetwork();
    fuzz::resetState(fuzz::Touched::World);
    return 0;
}
