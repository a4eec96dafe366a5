// Episodes 2 to 4: the moments the missions turn on, played headless and
// seeded through the world (kills by damage, regions by walking in, walls
// by damage).

#include "missions/episode2.h"
#include "missions/episode3.h"
#include "missions/episode4.h"
#include "tests/missions/mission_driver.h"
#include "world/map.h"

#include <algorithm>

using namespace missiontest;

namespace {

class Episodes2to4 : public CampaignFixture {
protected:
    static bool waveRuns(int32_t n)
    {
        const MTimer *t = mission() ? mission()->waveTimer(n) : nullptr;
        return t && t->isRunning();
    }
    static bool exitEnabled()
    {
        const Region *exit = g_mission ? regionById(g_mission->exitRegion()) : nullptr;
        return exit && exit->enabled;
    }
    static mapdesc::Rect exitRect()
    {
        const Region *exit = g_mission ? regionById(g_mission->exitRegion()) : nullptr;
        return exit ? MissionDriver::regionRect(*exit) : mapdesc::Rect{};
    }
    static const Wall *wall(const char *name) { return g_wallRecords.get(g_walls.value(QLatin1String(name), 0)); }
    static bool wallClosed(const char *name)
    {
        const Wall *w = wall(name);
        return w && w->closed != 0;
    }
    // Kills every creature but the one spared.
    static void clearCreatures(int32_t spared = 0)
    {
        for (int32_t id : creatures())
            if (id != spared)
                kill(id);
    }
    static int countKind(int32_t kind)
    {
        int n = 0;
        for (int32_t id : creatures())
            n += objectById(id)->kind == kind ? 1 : 0;
        return n;
    }
    // Each tick the creatures die and the first `walkers` soldiers (all: -1)
    // walk into the rectangle, until the game ends (true) or the bound passes.
    static bool walkUntilEnded(MissionDriver &d, const mapdesc::Rect &goal, int32_t boundMs, int32_t walkers = -1)
    {
        return tickUntil(d, boundMs, [&] {
            clearCreatures();
            d.walkTo(goal, walkers);
            return d.result().ended;
        });
    }
    // Ticks up to the game time.
    static void runTo(MissionDriver &d, int32_t ms)
    {
        while (g_gameTime < ms)
            d.tick();
    }
};

} // namespace

// E3M1's exit is enabled from the first tick, yet the door walls it in
// until 200 s; then the soldier walks in and the mission is won.
TEST_F(Episodes2to4, E3M1TheExitIsWalledInUntil200SecondsThenWon)
{
    MissionDriver d(game, log, quiet("e3m1", 1));
    ASSERT_TRUE(d.load());
    EXPECT_TRUE(exitEnabled());
    const mapdesc::Rect exit = exitRect();
    EXPECT_FALSE(walkUntilEnded(d, exit, 200000));
    EXPECT_TRUE(wallClosed("door"));
    EXPECT_TRUE(d.grid().path(d.soldier(1)->cellX, d.soldier(1)->cellY, exit, 1).empty());
    ASSERT_TRUE(walkUntilEnded(d, exit, 260000));
    EXPECT_FALSE(wallClosed("door"));
    EXPECT_GT(d.result().timeMs, 200000);
    EXPECT_EQ(d.result().result, 1);
    EXPECT_EQ(d.result().next, 2);
    d.finish();
}

// E4M3 has two ends: when wave 3 is used up, a region for every player
// leads to the secret mission 7; the exit behind the three doors to 4.
TEST_F(Episodes2to4, E4M3TheSecretRegionLeadsTo7AndTheExitTo4)
{
    {
        MissionDriver d(game, log, quiet("e4m3", 2));
        ASSERT_TRUE(d.load());
        auto *m = qobject_cast<E4M3 *>(g_mission);
        ASSERT_NE(m, nullptr);
        ASSERT_TRUE(tickUntil(d, 700000, [&] {
            clearCreatures();
            return m->secretRegion != 0;
        }));
        EXPECT_EQ(m->remaining(3), 0);
        EXPECT_FALSE(waveRuns(3));
        const Region *secret = regionById(m->secretRegion);
        ASSERT_NE(secret, nullptr);
        EXPECT_EQ(secret->requiredCount, 2) << "every player";
        EXPECT_TRUE(secret->visible);
        const mapdesc::Rect rect = MissionDriver::regionRect(*secret);
        EXPECT_EQ(rect.x, 240);
        EXPECT_EQ(rect.y, 20);
        // One soldier alone does not end it.
        EXPECT_FALSE(walkUntilEnded(d, rect, g_gameTime + 60000, 1));
        ASSERT_TRUE(walkUntilEnded(d, rect, g_gameTime + 60000));
        EXPECT_EQ(d.result().result, 1);
        EXPECT_EQ(d.result().next, 7);
        d.finish();
    }
    {
        MissionDriver d(game, log, quiet("e4m3", 1));
        ASSERT_TRUE(d.load());
        auto *m = qobject_cast<E4M3 *>(g_mission);
        ASSERT_NE(m, nullptr);
        ASSERT_TRUE(walkUntilEnded(d, exitRect(), 400000));
        EXPECT_GT(d.result().timeMs, 180000) << "the third door opens at 180 s";
        EXPECT_EQ(m->secretRegion, 0) << "wave 3 is not used up yet";
        EXPECT_EQ(d.result().next, 4);
        d.finish();
    }
}

// E4M5: the two spawners keep releasing zombies (preset 1 from the first,
// preset 2 from the second); together the releases are worth at most 5000
// experience, and once the pool is empty they come worth 0.
TEST_F(Episodes2to4, E4M5SpawnersKeepReleasingFromAPoolOf5000Experience)
{
    MissionDriver d(game, log, quiet("e4m5", 1));
    ASSERT_TRUE(d.load());
    auto *m = qobject_cast<E4M5 *>(g_mission);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(spawnerById(m->spawners[0]), nullptr);
    ASSERT_NE(spawnerById(m->spawners[1]), nullptr);
    EXPECT_TRUE(spawnerById(m->spawners[0])->small);
    float total = 0.0f;
    int released = 0, worthless = 0, first = 0, second = 0;
    float firstWorth = -1.0f;
    ASSERT_TRUE(tickUntil(d, 600000, [&] {
        // Every zombie alive was released this tick: count it, then kill it.
        for (int32_t id : creatures()) {
            const WorldObject *o = objectById(id);
            if (o->kind == KindZombie) {
                ++released;
                total += o->experienceValue;
                if (firstWorth < 0.0f)
                    firstWorth = o->experienceValue;
                worthless += o->experienceValue == 0.0f ? 1 : 0;
                (o->color.r < 0.8f ? first : second) += 1;
            }
            if (o->kind != KindSpawner)
                kill(id);
        }
        return worthless >= 20;
    }));
    EXPECT_GT(released, 400);
    EXPECT_GT(first, 10);
    EXPECT_GT(second, 10);
    EXPECT_TRUE(firstWorth == 8.0f || firstWorth == 12.0f) << firstWorth;
    EXPECT_LE(total, 5000.0f);
    EXPECT_GT(total, 4980.0f);
    EXPECT_EQ(m->pool.left, 0.0f);
    d.finish();
    EXPECT_TRUE(d.result().contract.isEmpty()) << qPrintable(d.result().contract.join('\n'));
}

// E2M7: the gate toggles on a plain 4000 ms timer (four players do not
// hasten it); the exit opens 12 s after the bug dies and needs every player.
TEST_F(Episodes2to4, E2M7TheGateTogglesEvery4SecondsAndTheExitFollowsTheBug)
{
    MissionDriver d(game, log, quiet("e2m7", 4));
    ASSERT_TRUE(d.load());
    auto *m = qobject_cast<E2M7 *>(g_mission);
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->healthFactor, 1.2f);
    struct Step {
        int32_t at;
        bool shut;
    };
    const Step steps[] = {{0, false}, {4000, false}, {4025, true}, {8000, true}, {8025, false}, {12025, true}};
    for (const Step &s : steps) {
        runTo(d, s.at);
        EXPECT_EQ(m->gateShut, s.shut) << s.at;
        // The map's gate stands at the start; the toggles close and open it.
        EXPECT_EQ(wallClosed("door"), s.shut || s.at < 8000) << s.at;
    }

    // The wave-3 region brings the bug 40 s later.
    ASSERT_TRUE(tickUntil(d, 200000, [&] {
        clearCreatures(m->boss);
        d.walkTo({220, 100, 30, 80}, 1);
        return m->boss != 0;
    }));
    const WorldObject *bug = objectById(m->boss);
    ASSERT_NE(bug, nullptr);
    EXPECT_NEAR(bug->health, 8000.0f * 4 * 1.3f * 1.2f, 1.0f);
    kill(m->boss);
    const int32_t killedAt = g_gameTime;
    ASSERT_TRUE(tickUntil(d, killedAt + 14000, [] { return exitEnabled(); }));
    EXPECT_GE(g_gameTime, killedAt + 12000);
    EXPECT_LE(g_gameTime, killedAt + 12000 + 700) << "12 s after the death (its fall included)";

    // Three of the four in the exit do not end it; all four do.
    EXPECT_FALSE(walkUntilEnded(d, exitRect(), g_gameTime + 5000, 3));
    ASSERT_TRUE(walkUntilEnded(d, exitRect(), g_gameTime + 60000));
    EXPECT_EQ(d.result().result, 1);
    EXPECT_EQ(d.result().next, 0);
    d.finish();
}

// E2M4: wave 4 starts 20 s after the wave-3 region is entered, or at the
// moment the kill counter reaches 150p.
TEST_F(Episodes2to4, E2M4Wave4ByTheRegionPlus20SecondsOrAtKillCounter150p)
{
    {
        MissionDriver d(game, log, quiet("e2m4", 1));
        ASSERT_TRUE(d.load());
        ASSERT_TRUE(tickUntil(d, 120000, [&] {
            d.walkTo({150, 170, 70, 20}, 1);
            return waveRuns(3);
        }));
        const int32_t enteredAt = g_gameTime;
        runTo(d, enteredAt + 20000);
        EXPECT_FALSE(waveRuns(4));
        d.tick();
        EXPECT_TRUE(waveRuns(4)) << "the first tick past 20 s";
        d.finish();
    }
    {
        MissionDriver d(game, log, quiet("e2m4", 2));
        ASSERT_TRUE(d.load());
        auto *m = mission();
        ASSERT_TRUE(tickUntil(d, 30000, [] { return !creatures().empty(); }));
        m->killCounter = 150 * 2 + 1;
        kill(creatures().front());
        d.tick();
        EXPECT_EQ(m->killCounter, 300);
        EXPECT_TRUE(waveRuns(4));
        EXPECT_FALSE(waveRuns(3));
        d.finish();
    }
}

// E4M6: bossslot() acts once, whether its region or the 80 s timer comes
// first: one brain, 20 s after the first call.
TEST_F(Episodes2to4, E4M6TheBossComesOnceByRegionOrTimer)
{
    for (bool regionFirst : {true, false}) {
        SCOPED_TRACE(regionFirst ? "region first" : "timer first");
        MissionDriver d(game, log, quiet("e4m6", 1));
        ASSERT_TRUE(d.load());
        auto *m = qobject_cast<E4M6 *>(g_mission);
        ASSERT_NE(m, nullptr);
        const mapdesc::Rect region{20, 120, 80, 30};
        // The creatures die as they come (the brain is spared).
        ASSERT_TRUE(tickUntil(d, 90000, [&] {
            clearCreatures(m->boss);
            if (regionFirst)
                d.walkTo(region, 1);
            return m->bossFlag;
        }));
        const int32_t calledAt = g_gameTime;
        EXPECT_EQ(regionFirst, calledAt < 80000);
        EXPECT_TRUE(waveRuns(4));
        EXPECT_TRUE(waveRuns(5));
        ASSERT_TRUE(tickUntil(d, calledAt + 21000, [&] {
            clearCreatures(m->boss);
            return m->boss != 0;
        }));
        EXPECT_GE(g_gameTime, calledAt + 20000);
        const int32_t boss = m->boss;
        // The other way in comes later and changes nothing.
        ASSERT_FALSE(tickUntil(d, std::max(calledAt, 80000) + 50000, [&] {
            clearCreatures(boss);
            if (!regionFirst)
                d.walkTo(region, 1);
            return countKind(KindBrain) != 1 || m->boss != boss;
        }));
        d.finish();
    }
}

// E2M6: wave 1 comes over the north edge and wave 3 over the east edge
// along their whole length; wave 2 from the west or the south edge.
TEST_F(Episodes2to4, E2M6AllThreeWavesComeOverTheirEdges)
{
    MissionDriver d(game, log, quiet("e2m6", 1));
    ASSERT_TRUE(d.load());
    const int32_t w = mapWidth(), h = mapHeight();
    int zombies = 0, mantises = 0, spiders = 0;
    int32_t zMin = w, zMax = 0, sMin = h, sMax = 0;
    tickUntil(d, 110000, [&] {
        // Every creature alive was made this tick (the rest were killed).
        for (int32_t id : creatures()) {
            const WorldObject *o = objectById(id);
            const int32_t x = o->cellX, y = o->cellY;
            if (o->kind == KindZombie) {
                ++zombies;
                EXPECT_LE(std::abs(y - (h - 10)), 1) << x << "," << y;
                zMin = std::min(zMin, x);
                zMax = std::max(zMax, x);
            } else if (o->kind == KindMantis) {
                ++mantises;
                EXPECT_TRUE(std::abs(x - 10) <= 1 || std::abs(y - 10) <= 1) << x << "," << y;
            } else if (o->kind == KindSpider) {
                ++spiders;
                EXPECT_LE(std::abs(x - (w - 10)), 1) << x << "," << y;
                sMin = std::min(sMin, y);
                sMax = std::max(sMax, y);
            }
            kill(id);
        }
        return false;
    });
    EXPECT_GT(zombies, 100);
    EXPECT_GT(mantises, 100);
    EXPECT_GT(spiders, 30);
    EXPECT_LT(zMin, 30);
    EXPECT_GT(zMax, w - 30);
    EXPECT_LT(sMin, 30);
    EXPECT_GT(sMax, h - 30);
    d.finish();
    EXPECT_TRUE(d.result().contract.isEmpty()) << qPrintable(d.result().contract.join('\n'));
}

// The breakable walls with rewards behind them: broken by damage, the
// wall opens and its boxes appear once; damage again adds nothing.
TEST_F(Episodes2to4, BrokenWallsGiveTheirRewardsOnce)
{
    struct Case {
        const char *key;
        const char *wall;
        std::vector<Cell> boxes;
    };
    const Case cases[] = {
        {"e2m3", "door", {{61, 47}, {78, 39}}},
        {"e2m4", "door", {{157, 395}, {169, 396}, {180, 390}}},
        {"e3m2", "door", {{394, 66}, {388, 49}, {353, 47}}},
        {"e3m6", "door", {{388, 149}, {393, 163}, {385, 195}}},
        {"e4m2", "secretdoor", {{192, 50}, {176, 56}}},
    };
    auto boxesAt = [](const Cell &c) {
        int n = 0;
        for (int32_t id = g_allObjects.head; id;) {
            const WorldObject *o = objectById(id);
            id = o->allNext;
            n += o->kind == KindBox && o->placed && o->cellX == c.x && o->cellY == c.y ? 1 : 0;
        }
        return n;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        MissionDriver d(game, log, quiet(c.key, 1));
        ASSERT_TRUE(d.load());
        const Wall *w = wall(c.wall);
        ASSERT_NE(w, nullptr);
        EXPECT_GT(w->health, 0.0f);
        for (const Cell &b : c.boxes)
            EXPECT_EQ(boxesAt(b), 0);
        for (int hit = 0; hit < 2; ++hit) {
            damageMapElement(w->firstEdge, w->health + 1.0f);
            d.tick();
            EXPECT_FALSE(wallClosed(c.wall));
            for (const Cell &b : c.boxes)
                EXPECT_EQ(boxesAt(b), 1) << b.x << "," << b.y;
        }
        d.finish();
        EXPECT_TRUE(d.result().contract.isEmpty()) << qPrintable(d.result().contract.join('\n'));
    }
}

// E3M3: the door stands open, shuts when the east field is entered (once:
// the region is single-shot), and opens again 16 s later; wave 3 follows
// 12 s after the region.
TEST_F(Episodes2to4, E3M3TheDoorShutsAtWave2AndReopens16SecondsLater)
{
    MissionDriver d(game, log, quiet("e3m3", 1));
    ASSERT_TRUE(d.load());
    EXPECT_FALSE(wallClosed("door"));
    ASSERT_TRUE(tickUntil(d, 120000, [&] {
        clearCreatures();
        d.walkTo({268, 141, 100, 40}, 1);
        return waveRuns(2);
    }));
    const int32_t at = g_gameTime;
    EXPECT_TRUE(wallClosed("door"));
    runTo(d, at + 12000);
    EXPECT_FALSE(waveRuns(3));
    d.tick();
    EXPECT_TRUE(waveRuns(3));
    runTo(d, at + 16000);
    EXPECT_TRUE(wallClosed("door"));
    d.tick();
    EXPECT_FALSE(wallClosed("door"));
    d.finish();
}

// E4M7: nothing runs until the weapon box breaks; then wave 1 starts, the
// sealed room opens 10 s later with its farshman, and the exit 80 s later.
TEST_F(Episodes2to4, E4M7WavesAndExitStartWithTheWeaponBox)
{
    MissionDriver d(game, log, quiet("e4m7", 2));
    ASSERT_TRUE(d.load());
    runTo(d, 100000);
    EXPECT_FALSE(waveRuns(1));
    EXPECT_FALSE(exitEnabled());
    EXPECT_TRUE(wallClosed("door"));
    EXPECT_LT(wall("door")->health, 0.0f) << "indestructible";
    WorldObject *weapons = nullptr;
    for (int32_t id = g_allObjects.head; id;) {
        WorldObject *o = objectById(id);
        id = o->allNext;
        if (o->kind == KindBox && o->cellX == 150 && o->cellY == 62)
            weapons = o;
    }
    ASSERT_NE(weapons, nullptr);
    kill(weapons->id);
    d.tick();
    const int32_t brokenAt = g_gameTime;
    EXPECT_TRUE(waveRuns(1));
    runTo(d, brokenAt + 10100);
    EXPECT_FALSE(wallClosed("door"));
    EXPECT_EQ(countKind(KindFarshman), 1);
    EXPECT_FALSE(exitEnabled());
    runTo(d, brokenAt + 80100);
    EXPECT_TRUE(exitEnabled());
    d.finish();
    EXPECT_TRUE(d.result().contract.isEmpty()) << qPrintable(d.result().contract.join('\n'));
}

// Timers the player count does not share out: E4M2's waves and E2M7's gate;
// the others are divided by 1 + 0.5 (players - 1).
TEST_F(Episodes2to4, OnlyTheStatedTimersIgnoreThePlayerCount)
{
    struct Case {
        const char *key;
        int32_t wave;
        int32_t oneAndFour[2];
    };
    const Case cases[] = {
        {"e4m2", 1, {200, 200}}, {"e4m2", 4, {200, 200}}, {"e4m1", 2, {200, 80}},
        {"e2m4", 1, {4000, 1600}}, {"e3m5", 2, {2000, 800}}, {"e4m5", 1, {150, 60}},
    };
    for (const Case &c : cases) {
        for (int32_t i = 0; i < 2; ++i) {
            SCOPED_TRACE(std::string(c.key) + (i ? " 4 players" : " 1 player"));
            MissionDriver d(game, log, quiet(c.key, i ? 4 : 1));
            ASSERT_TRUE(d.load());
            ASSERT_NE(mission()->waveTimer(c.wave), nullptr);
            EXPECT_EQ(mission()->waveTimer(c.wave)->interval(), c.oneAndFour[i]);
            d.finish();
        }
    }
    MissionDriver d(game, log, quiet("e2m7", 4));
    ASSERT_TRUE(d.load());
    auto *m = qobject_cast<E2M7 *>(g_mission);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->gateTimer->interval(), 4000);
    EXPECT_EQ(m->waveTimer(1)->interval(), 120);
    d.finish();
}

// E2M5's farshman grows as its wave runs out, k = 1 - remaining / 7p in
// floating point: health scaledHealth(1000 + 3000 k), drawn 1 + k larger.
TEST_F(Episodes2to4, E2M5TheFarshmanGrowsAsItsWaveRunsOut)
{
    MissionDriver d(game, log, quiet("e2m5", 2));
    ASSERT_TRUE(d.load());
    auto *m = mission();
    for (int32_t left : {14, 7, 1}) {
        SCOPED_TRACE(left);
        const double k = 1.0 - double(left) / 14.0;
        m->wave[4].count = left;
        const std::vector<int32_t> before = creatures();
        ASSERT_TRUE(QMetaObject::invokeMethod(m, "w4"));
        const std::vector<int32_t> after = creatures();
        ASSERT_EQ(after.size(), before.size() + 1);
        const auto *f = static_cast<const Monster *>(objectById(after.back()));
        ASSERT_EQ(f->kind, KindFarshman);
        EXPECT_NEAR(f->health, (1000.0 + 3000.0 * k) * 1.1, 0.01);
        EXPECT_FLOAT_EQ(f->walkSize, float(1.0 + k));
        EXPECT_FLOAT_EQ(f->swingSize, float(1.0 + k));
        kill(f->id);
        runTo(d, g_gameTime + 2000); // its body leaves the north edge
    }
    d.finish();
}
