#pragma once
// A headless controller on the generated test map ("maps/test.map" in
// pak0.pak) with a small map script that places the soldiers, time from a
// ManualClock, and the scripted local game that the replay tests record.

#include "engine/bytes.h"
#include "engine/clock.h"
#include "engine/pak.h"
#include "game/client.h"
#include "game/gamesetup.h"
#include "game/replayfile.h"
#include "tests/support/test_support.h"
#include "world/clocks.h"
#include "world/digest.h"
#include "world/trooper.h"

#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace clienttest {

// The soldiers of players 1 and 2 stand in the two halves of the map.
inline const char *testScript()
{
    return "slot onStart\n"
           "{\n"
           "Place(Trooper(1), 26, 34)\n"
           "Place(Trooper(2), 37, 34)\n"
           "}\n";
}

// Set-up players 1..count ("alpha", "beta", ...), person i - 1.
inline void makeSetup(int count)
{
    static const char *const names[] = {"alpha", "beta", "gamma", "delta"};
    g_gameSetup = GameSetup();
    for (int i = 1; i <= count; ++i) {
        SetupPlayer *p = g_gameSetup.addPlayer(i);
        p->name = QString::fromLatin1(names[(i - 1) % 4]);
        p->person = (i - 1) % 4;
        p->colour = GColor(1.0f, 0.5f, 0.25f, 1.0f);
    }
}

class ClientFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(openPak(testsupport::runFile(QStringLiteral("pak0.pak"))));
        testsupport::writeFile(QStringLiteral("maps/test.scr"), testScript());
        client = std::make_unique<Client>();
        client->effectsAllowed = false;
        g_gameName = QStringLiteral("test");
        g_episode = 0;
        g_missionNumber = 0;
    }

    void TearDown() override
    {
        client.reset();
        g_gameName.clear();
        closeAllPaks();
    }

    void startLocal()
    {
        makeSetup(1);
        client->startLocalGame();
        ASSERT_TRUE(client->running);
        ASSERT_EQ(client->mode, Client::LocalMode);
    }

    // A network game of count seated players, this process being slot 1.
    void startNetwork(int count)
    {
        makeSetup(count);
        for (int i = 1; i <= count; ++i) {
            PlayerEntry *e = g_players.add(uint32_t(i));
            e->setupKey = uint32_t(i);
            e->name = g_gameSetup.player(i)->name;
        }
        client->ownSlot = 1;
        ASSERT_TRUE(client->startNetworkGame(7, 25));
        ASSERT_TRUE(client->running);
    }

    Trooper *unit(uint32_t slot) const
    {
        const PlayerEntry *e = g_players.entry(slot);
        return e ? trooperById(int32_t(e->unit)) : nullptr;
    }

    // One tick of the local step: 25 ms pass.
    void step()
    {
        clock.advance(25);
        client->singleplayerStep();
    }

    // A tick over exactly these commands (network games).
    bool tickWith(CommandList commands)
    {
        ++client->frameCount;
        return client->tick(commands);
    }

    ManualClock clock{100000};
    std::unique_ptr<Client> client;
};

// What the player does in the scripted game, by tick.
inline void scriptedInput(Client &c, int frame)
{
    switch (frame) {
    case 0: c.say(QStringLiteral("/trom all")); break;
    case 2: c.runBuilder(QStringLiteral("weapon"), QStringLiteral("2")); break;
    case 3: c.aimAt(40 << 16, 40 << 16); break;
    case 5: c.runBuilder(QStringLiteral("+moveForward")); break;
    case 20:
        c.runBuilder(QStringLiteral("-moveForward"));
        c.runBuilder(QStringLiteral("+moveRight"));
        break;
    case 25: c.runBuilder(QStringLiteral("+attack")); break;
    case 60: c.aimAt(22 << 16, 41 << 16); break;
    case 61: c.aimAt(23 << 16, 41 << 16); c.aimAt(24 << 16, 40 << 16); break;
    case 80:
        c.runBuilder(QStringLiteral("-attack"));
        c.runBuilder(QStringLiteral("grenade"));
        break;
    case 90: c.pause(); break;
    case 95: c.unpause(); break;
    case 100: c.runBuilder(QStringLiteral("weapon"), QStringLiteral("3")); c.runBuilder(QStringLiteral("+attack")); break;
    case 150:
        c.runBuilder(QStringLiteral("-attack"));
        c.runBuilder(QStringLiteral("-moveRight"));
        c.runBuilder(QStringLiteral("+moveBack"));
        break;
    case 170: c.say(QStringLiteral("hello")); break;
    default: break;
    }
}

struct LiveGame {
    int frames = 0;
    uint64_t digest = 0;
    int32_t gameTime = 0;
};

// Plays the scripted local game for the given ticks (recorded into
// "replays/last.zvr") and stops it; returns the live world at its end.
inline LiveGame playScriptedGame(Client &c, ManualClock &clock, int frames)
{
    makeSetup(1);
    c.startLocalGame();
    EXPECT_TRUE(c.running);
    for (int i = 0; i < frames && c.running; ++i) {
        scriptedInput(c, i);
        clock.advance(25);
        c.singleplayerStep();
    }
    LiveGame live;
    live.frames = c.frameCount;
    live.digest = worldDigest();
    live.gameTime = g_gameTime;
    c.stopGame(-1);
    return live;
}

// A replay frame of one command.
inline QByteArray frame(uint32_t slot, uint32_t kind, const QByteArray &payload = QByteArray())
{
    ByteWriter w;
    w.u8(1);
    w.u16(packCommandHeader(slot, kind, uint32_t(payload.size())));
    w.bytes(payload);
    return w.data();
}

} // namespace clienttest
