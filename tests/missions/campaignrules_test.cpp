// Rules every campaign mission keeps: regions and exits wait for the living
// soldiers only, a wave sends exactly its count however often it is started,
// a boss the full object table refuses still lets the mission end, and every
// hidden area of a map is revealed by a wall its mission or script opens.

#include "engine/pak.h"
#include "missions/episode1.h"
#include "missions/episode4.h"
#include "missions/scriptbridge.h"
#include "tests/missions/mission_driver.h"
#include "tests/support/test_support.h"
#include "world/map.h"

#include <numeric>

using namespace missiontest;

namespace {

const Region *exitRegionNow()
{
    return g_mission ? regionById(g_mission->exitRegion()) : nullptr;
}

bool exitEnabled()
{
    const Region *exit = exitRegionNow();
    return exit && exit->enabled;
}

// A soldier dies through the real death path and lies where he stands.
void killSoldier(Trooper *t)
{
    t->invulnerable = false;
    applyDamage(0, t->id, t->health + 1.0e6f, 0.0f, 0.0f);
}

int32_t remainingSum(const CampaignMission &m)
{
    int32_t sum = 0;
    for (const CampaignMission::Wave &w : m.wave)
        sum += w.endless ? 0 : w.count;
    return sum;
}

class CampaignRules : public CampaignFixture {
protected:
    static void clearCreatures()
    {
        for (int32_t id : creatures())
            kill(id);
    }
};

} // namespace

// With several players an all-player region or exit fires once every living
// soldier stands in it (a dead one holds nothing up); a one-soldier region
// fires however many stand in it; a dead soldier lying in a region counts for
// nothing.
TEST_F(CampaignRules, RegionsWaitForTheLivingSoldiersOnly)
{
    enum Goal { Exit, AllPlayerRegion, SwitchRegion };
    struct Case {
        const char *what;
        const char *key;
        Goal goal;
        std::vector<int32_t> inside; // soldiers placed in the region
        std::vector<int32_t> dead;   // soldiers killed (after placing)
        bool fires;
    } cases[] = {
        {"E1M1: both alive in the exit", "e1m1", Exit, {1, 2}, {}, true},
        {"E1M1: soldier 2 dead away, soldier 1 in the exit", "e1m1", Exit, {1}, {2}, true},
        {"E1M1: soldier 2 alive away, soldier 1 in the exit", "e1m1", Exit, {1}, {}, false},
        {"E1M1: both dead in the exit", "e1m1", Exit, {1, 2}, {1, 2}, false},
        {"E1M8: all-player region, soldier 2 dead away", "e1m8", AllPlayerRegion, {1}, {2}, true},
        {"E1M8: all-player region, soldier 2 alive away", "e1m8", AllPlayerRegion, {1}, {}, false},
        {"E1M8: switch region, both in", "e1m8", SwitchRegion, {1, 2}, {}, true},
        {"E1M8: switch region, the one in it dead", "e1m8", SwitchRegion, {1}, {1}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MissionDriver d(game, log, quiet(c.key, 2));
        ASSERT_TRUE(d.load());
        mapdesc::Rect rect{};
        if (c.goal == Exit) {
            g_mission->endenable();
            ASSERT_NE(exitRegionNow(), nullptr);
            rect = MissionDriver::regionRect(*exitRegionNow());
        } else {
            rect = c.goal == AllPlayerRegion ? mapdesc::Rect{180, 180, 40, 40} : mapdesc::Rect{190, 50, 10, 10};
        }
        for (size_t i = 0; i < c.inside.size(); ++i)
            setObjectCell(d.soldier(c.inside[i]), rect.x + rect.w / 2 - 2 + 4 * int32_t(i), rect.y + rect.h / 2);
        for (int32_t n : c.dead)
            killSoldier(d.soldier(n));
        auto fired = [&] {
            switch (c.goal) {
            case Exit: return d.result().ended;
            case AllPlayerRegion: return mission()->waveTimer(3)->isRunning();
            case SwitchRegion: return g_wallRecords.get(g_walls.value(QStringLiteral("door")))->closed == 0;
            }
            return false;
        };
        // Longer than every stay (2000 ms at most) and the tests around it.
        for (int32_t until = g_gameTime + 4000; g_gameTime < until && !d.result().ended;) {
            clearCreatures();
            d.tick();
        }
        EXPECT_EQ(fired(), c.fires);
        if (c.goal == Exit && c.fires) {
            EXPECT_EQ(d.result().result, 1);
            EXPECT_EQ(d.result().next, 2);
        }
        d.finish();
    }
}

// A wave started again after its count is used up (by a second region, by a
// timer or by a death rule) sends nothing: every creature made uses up one of
// a wave's count, and an exit that follows a kill counter opens only after
// the last counted creature has come and died.
TEST_F(CampaignRules, AWaveStartedAgainAfterItsCountIsUsedUpSendsNothing)
{
    struct Case {
        const char *what;
        const char *key;
        bool clearRun;          // the driver's clear policy plays it
        int32_t wave;           // the wave started again
        mapdesc::Rect first;    // stood in from the start (w 0: none)
        mapdesc::Rect region;   // walked into once the wave is used up (w 0: none)
        bool killCounted;       // the exit follows the kill counter
        int32_t boundMs;
    } cases[] = {
        // death() starts waves 6 and 7 whenever the kill counter equals what
        // they have left, also once wave 6 is used up.
        {"E1M4: the death rule", "e1m4", true, 6, {}, {}, true, 15 * 60000},
        // Wave 2 runs from 20 s by its timer; its region comes later.
        {"E1M8: the wave-2 region", "e1m8", false, 2, {}, {78, 97, 20, 40}, false, 100000},
        // Wave 2 runs from 80 s by its timer; its region comes later.
        {"E7M2: the wave-2 region", "e7m2", false, 2, {}, {310, 140, 30, 70}, true, 400000},
        // Wave 4 runs 20 s after the wave-3 region; wave 2 comes only after
        // it, so the kill counter reaches 150 (the death rule that starts
        // wave 4) once wave 4 is used up.
        {"E2M4: the death rule", "e2m4", false, 4, {150, 170, 70, 20}, {110, 20, 40, 140}, true, 600000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DriveOptions o = quiet(c.key, 1);
        o.clear = c.clearRun;
        MissionDriver d(game, log, o);
        ASSERT_TRUE(d.load());
        CampaignMission *m = mission();
        ASSERT_NE(m, nullptr);
        int32_t made = 0;
        const auto driverHook = g_missionHooks.creatureMade;
        g_missionHooks.creatureMade = [&made, driverHook](WorldObject *o) {
            if (o->kind != KindSpawner)
                ++made;
            driverHook(o);
        };
        const int32_t counts = remainingSum(*m);
        if (c.first.w > 0)
            setObjectCell(d.soldier(1), c.first.x + c.first.w / 2, c.first.y + c.first.h / 2);
        bool usedUp = false, restarted = false, exitSeen = false;
        int32_t restartedAt = 0;
        while (!d.result().ended && g_gameTime < c.boundMs) {
            if (!c.clearRun) {
                clearCreatures();
                if (usedUp && c.region.w > 0 && !restarted) {
                    restarted = d.walkTo(c.region, 1);
                    restartedAt = g_gameTime;
                } else if (exitEnabled() && g_gameTime > restartedAt + 1000) {
                    d.walkTo(MissionDriver::regionRect(*exitRegionNow()));
                }
            }
            d.tick();
            usedUp = usedUp || m->remaining(c.wave) == 0;
            if (made != counts - remainingSum(*m)) {
                ADD_FAILURE() << made << " creatures made for " << counts - remainingSum(*m) << " of the counts at "
                              << g_gameTime << " ms";
                break;
            }
            if (exitEnabled() && !exitSeen) {
                exitSeen = true;
                if (c.killCounted) {
                    EXPECT_EQ(remainingSum(*m), 0) << "the exit opened with creatures still to come";
                    EXPECT_TRUE(creatures().empty());
                }
            }
        }
        EXPECT_TRUE(usedUp);
        if (c.region.w > 0) {
            EXPECT_TRUE(restarted) << "the region was entered after the wave was used up";
        }
        if (c.killCounted) {
            EXPECT_TRUE(d.result().ended);
            EXPECT_EQ(d.result().result, 1);
            EXPECT_EQ(made, counts);
        }
        g_missionHooks.creatureMade = driverHook;
        d.finish();
    }
}

// E4M6: a brain the full object table refuses cannot hold the exit shut; the
// mission goes on as after its death. One that is made holds it until it dies.
TEST_F(CampaignRules, E4M6OpensItsExitWhenTheBrainCannotBeMade)
{
    for (const int free : {0, 1}) {
        SCOPED_TRACE(free);
        MissionDriver d(game, log, quiet("e4m6", 1));
        ASSERT_TRUE(d.load());
        auto *m = qobject_cast<E4M6 *>(g_mission);
        ASSERT_NE(m, nullptr);
        {
            TableFiller full(free);
            m->bossstart();
        }
        EXPECT_EQ(m->boss != 0, free == 1);
        for (int32_t until = g_gameTime + 3000; g_gameTime < until;)
            d.tick();
        EXPECT_EQ(exitEnabled(), free == 0);
        if (free == 1) {
            kill(m->boss);
            for (int32_t until = g_gameTime + 3000; g_gameTime < until;)
                d.tick();
            EXPECT_TRUE(exitEnabled());
        }
        d.finish();
    }
}

// Every map of the archive: each hidden area is named by a wall once its
// mission (or its script) is laid out, so that opening the wall reveals it,
// and it covers that wall, so that the opened wall is no longer drawn.
// "test" is the loader tests' own map, with neither mission nor script.
TEST_F(CampaignRules, EveryHiddenAreaOfEveryMapIsNamedByAWall)
{
    PakArchive pak(testsupport::runFile(QStringLiteral("pak0.pak")));
    ASSERT_TRUE(pak.open());
    QStringList maps;
    for (const QString &entry : pak.entries)
        if (entry.startsWith(QLatin1String("maps/")) && entry.endsWith(QLatin1String(".map")))
            maps << entry.mid(5, entry.size() - 9);
    pak.close();
    EXPECT_GE(maps.size(), 50);
    installScriptBridge();
    int32_t areas = 0;
    for (const QString &name : maps) {
        if (name == QLatin1String("test"))
            continue;
        SCOPED_TRACE(qPrintable(name));
        MissionDriver d(game, log, quiet(qPrintable(name), 1));
        ASSERT_TRUE(d.load());
        areas += int32_t(g_hiddenAreas.size());
        const QStringList faults = hiddenAreaFaults(false);
        EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join('\n'));
        // The area covers the wall that reveals it: the reveal paints the
        // opened door as floor, else the door stays drawn where the way is open.
        for (const mapdesc::Hidden &area : d.description().hidden) {
            for (int32_t id = g_wallRecords.firstUsed; id; id = g_wallRecords[id].next) {
                const Wall &wall = g_wallRecords[id];
                if (wall.hiddenArea != area.name)
                    continue;
                for (int32_t e = wall.firstEdge; e; e = g_wallEdges[e].nextInWall) {
                    const MapPoint &p = g_mapPoints[g_wallEdges[e].pointA];
                    const int32_t x = (p.x + 0x8000) >> 16, y = (p.y + 0x8000) >> 16; // the nearest cell corner
                    EXPECT_TRUE(x >= area.cells.x && x <= area.cells.x + area.cells.w && y >= area.cells.y
                                && y <= area.cells.y + area.cells.h)
                        << "wall " << qPrintable(wall.name) << " reaches " << x << "," << y << " outside hidden area "
                        << qPrintable(area.name);
                    if (e == wall.lastEdge)
                        break;
                }
            }
        }
        d.finish();
        g_map.unload();
    }
    removeScriptBridge();
    EXPECT_GT(areas, 10);
}
