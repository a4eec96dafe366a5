// "quest.sav": the bytes as "replays/q/quest.sav", loaded as a quest. What
// loads must save and load again to the same set-up.

#include "fuzz/fuzz_support.h"

#include "game/gamesetup.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::start(argc, argv, fuzz::Archive::None);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::writeInput(GameSetup::questFilePath(QStringLiteral("q")), data, size);
    GameSetup setup;
    QString error;
    if (setup.loadQuest(QStringLiteral("q"), &error)) {
        GameSetup again;
        if (!GameSetup::fromSaveBytes(setup.toSaveBytes(), again, &error) || (again.name = setup.name, again != setup)) {
            std::fprintf(stderr, "a loaded quest does not load again as it was: %s\n", qPrintable(error));
            std::abort();
        }
    }
    fuzz::resetState(fuzz::Touched::Readers);
    return 0;
}
