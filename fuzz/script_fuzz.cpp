// Map scripts: the bytes as the loose "maps/scripttest.scr", which hides the
// archive's, run by a local game of the scripted test map for 2 s of game
// time (its start, then 80 ticks of timers, calls and events) with the
// soldier firing.

#include "fuzz/fuzz_support.h"

#include "engine/clock.h"
#include "game/client.h"
#include "game/gamesetup.h"
#include "world/clocks.h"

namespace {

constexpr int Ticks = 80;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::start(argc, argv, fuzz::Archive::Game);
    fuzz::manualClock();
    fuzz::controller();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::writeInput(QStringLiteral("maps/scripttest.scr"), data, size);
    Client *client = &fuzz::controller();
    g_gameSetup = GameSetup();
    SetupPlayer *player = g_gameSetup.addPlayer(1);
    player->name = QStringLiteral("fuzz");
    player->person = 0;
    g_episode = 0;
    g_missionNumber = 0;
    g_gameName = QStringLiteral("scripttest");
    client->startLocalGame();
    if (client->running) {
        client->runBuilder(QStringLiteral("+attack"));
        for (int i = 0; i < Ticks && client->running && client->endRequest == Client::NoEnd; ++i) {
            fuzz::manualClock().advance(25);
            client->singleplayerStep();
        }
    }
    client->stopGame(-1);
    fuzz::resetState(fuzz::Touched::World);
    return 0;
}
