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

DriveOptions quiet(const char *key, int32_t players)
{
    DriveOptions o;
    o.key = QLatin1String(key);
    o.players = players;
    o.seed = 77;
    o.clear = false;
    return o;
}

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
