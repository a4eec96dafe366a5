#pragma once
// The mission driver: plays a campaign key headless and seeded with p
// invulnerable soldiers, acting only through the world, and checks the map
// contract on the way.
//
// Clear policy, every tick: kill every creature with applyDamage (the real
// death path), break every box and every breakable wall by damage; then the
// soldiers walk (one cell a tick, only through cells no closed wall edge
// touches) to the exit once it is enabled, else to the nearest open trigger
// region not yet visited (and stand in it for its stay), else to the nearest
// pick-up lying on the ground not yet visited (taking it by standing on it),
// else back to the start. A region counts as visited once the walkers stood
// in it for its stay, or once it turned itself off while they stood in it.
// On the way to a pick-up or the start a soldier crosses no enabled trigger
// region (reusable lines switch each other: crossing one by chance would
// undo what the walk to the regions did); he waits where he is instead.
//
// Map contract (see checkContract): the map loads; everything made lies
// inside the grid, in a routing region, with no closed wall edge touching
// its footprint; every creature kind made is in the map's `use` list; the
// gate lines of data/maps/<key>.txt hold on the cell grid; no console line
// names an unknown wall or a cell off the map; every hidden area of the map
// is named by a wall once the mission is laid out (else it stays drawn as
// rock), and a clear run that ends has opened that wall.
//
// Later episodes use it as it stands: driveMission(game, {key, players}).

#include "missions/campaign.h"
#include "missions/mission.h"
#include "missions/mtimer.h"
#include "tests/missions/mission_fixture.h"
#include "tools/datagen/mapdesc.h"
#include "tests/support/test_support.h"
#include "engine/pak.h"
#include "world/damage.h"
#include "world/effect.h"
#include "world/digest.h"
#include "world/item.h"
#include "world/monster.h"
#include "world/objectfactory.h"
#include "world/region.h"
#include "world/spawner.h"
#include "world/trooperrestore.h"

#include <QSet>
#include <functional>
#include <map>
#include <set>

namespace missiontest {

struct DriveOptions {
    QString key;
    int32_t players = 1;
    uint32_t seed = 1;
    int32_t boundMs = 15 * 60000;
    int32_t difficulty = 0;
    bool effects = false;
    bool clear = true; // false: only load and tick (scenario tests drive themselves)
    // Runs after the soldiers are made, before the mission (fixtures).
    std::function<void()> afterSoldiers;
};

// The options of a scenario test that drives the mission itself: the key
// with that many soldiers, seed 77, loaded and ticked but never cleared.
DriveOptions quiet(const char *key, int32_t players);

struct DriveResult {
    bool loaded = false;
    bool ended = false;
    int32_t result = 0;
    int32_t next = -2;
    int32_t timeMs = 0;
    QStringList contract;     // broken rules of the map contract
    QStringList errorLines;   // console lines that report an error
    std::set<int32_t> kinds;  // creature kinds made
    QString state;            // where a mission that did not end stood
    uint64_t digest = 0;
};

// The name a creature kind has in a map's `use` list.
QString useName(int32_t kind, bool smallSpawner = false);

// The map contract's rule for hidden areas: each is named by a wall (else
// nothing ever reveals it and it stays drawn as rock); with `opened`, one
// of those walls is open by now. One line a broken rule.
QStringList hiddenAreaFaults(bool opened);

// Cells of the map that closed walls touch or enclose, and where a body of
// a footprint fits.
class CellGrid {
public:
    void build(const QSet<QString> &forceOpen = {}, bool forceAll = false, bool allOpen = false);

    bool isBlocked(int32_t x, int32_t y) const
    {
        return x < 0 || y < 0 || x >= w || y >= h || blocked[size_t(y) * size_t(w) + size_t(x)] != 0;
    }

    // A square of the footprint at the cell lies on the map on open cells.
    bool fits(int32_t x, int32_t y, int32_t f) const
    {
        for (int32_t j = y - f; j <= y + f; ++j)
            for (int32_t i = x - f; i <= x + f; ++i)
                if (isBlocked(i, j))
                    return false;
        return true;
    }

    // Cells from (sx, sy) to the nearest cell of the rectangle where a body
    // of the footprint fits, moving only through such cells (4 ways); empty
    // when none is reached (the start alone when it lies inside).
    std::vector<std::pair<int32_t, int32_t>> path(int32_t sx, int32_t sy, const mapdesc::Rect &goal, int32_t f) const;

    int32_t w = 0, h = 0;
    std::vector<uint8_t> blocked;

private:
    void markOutline(const std::vector<mapdesc::Point> &pts);
};

// Plays one key by the clear policy (or only ticks it) until it ends or the
// bound passes.
class MissionDriver {
public:
    MissionDriver(FakeGame &game, Console &log, const DriveOptions &options)
        : m_game(game), m_log(log), m_options(options)
    {
    }

    DriveResult run();

    // --- steps, for the scenario tests --------------------------------------------------

    bool load();
    void tick();
    void finish();

    // The waves, the kill counter, the exit and the soldiers.
    QString stateText() const;

    const DriveResult &result() const { return m_result; }
    const mapdesc::Description &description() const { return m_desc; }
    const CellGrid &grid() const { return m_grid; }
    Trooper *soldier(int32_t n) const
    {
        return n >= 1 && n <= int32_t(m_game.soldiers.size()) ? trooperById(m_game.soldiers[size_t(n - 1)]) : nullptr;
    }
    // The soldiers of the first `walkers` players (all: -1) walk onto the
    // rectangle's nearest cell (one cell a tick), the others to the start;
    // true once the walkers stand inside.
    bool walkTo(const mapdesc::Rect &goal, int32_t walkers = -1, bool avoid = false);

    // One cell along the soldier's way to the rectangle (avoid: crossing no
    // enabled trigger region).
    void step(Trooper *t, const mapdesc::Rect &goal, bool avoid = false);

    mapdesc::Rect startRect() const { return mapdesc::Rect{m_start.first - 1, m_start.second - 1, 3, 3}; }

    static mapdesc::Rect regionRect(const Region &r)
    {
        return mapdesc::Rect{r.x >> 16, r.y >> 16, std::max(1, (r.x2 - r.x) >> 16), std::max(1, (r.y2 - r.y) >> 16)};
    }

private:
    using Step = std::pair<int64_t, std::pair<int32_t, int32_t>>;

    static int64_t goalKey(const mapdesc::Rect &r)
    {
        return (int64_t(r.x) << 48) ^ (int64_t(r.y) << 32) ^ (int64_t(r.w) << 16) ^ int64_t(r.h);
    }

    std::vector<Step> route(Trooper *t, const mapdesc::Rect &goal, bool avoid) const;

    // The enabled trigger regions (an "in" slot, not the exit).
    std::vector<int32_t> enabledTriggers() const;

    // The grid with the enabled trigger regions blocked, rebuilt when they change.
    void buildAvoidGrid();

    std::vector<uint8_t> wallState() const;

    // Kill, break, then walk toward the policy's goal.
    void act();
    void walkPolicy();

    static mapdesc::Rect itemRect(const Item &it)
    {
        return mapdesc::Rect{it.cellX - 1, it.cellY - 1, 3, 3};
    }

    static int64_t distance2(const WorldObject *a, int32_t x, int32_t y)
    {
        const int64_t dx = (int64_t(a->x) - x) >> 16, dy = (int64_t(a->y) - y) >> 16;
        return dx * dx + dy * dy;
    }

    // Everything new lies inside the grid, in a region, clear of closed walls.
    void checkObjects(bool first);

    void checkHiddenAreas(bool opened) { m_result.contract << hiddenAreaFaults(opened); }

    // Each gate line holds from player 1's start with the named walls as it says.
    void checkGates();

    FakeGame &m_game;
    Console &m_log;
    DriveOptions m_options;
    DriveResult m_result;
    mapdesc::Description m_desc;
    CellGrid m_grid;
    std::vector<uint8_t> m_walls;
    std::map<int32_t, std::vector<Step>> m_paths;
    std::set<int64_t> m_unreachable;
    std::set<int64_t> m_blocked; // cut off by trigger regions as they stand
    CellGrid m_avoid;            // m_grid with the enabled trigger regions blocked
    std::vector<int32_t> m_triggers;
    bool m_avoidStale = true;
    std::set<int32_t> m_visited;
    std::map<int32_t, int32_t> m_inside;
    std::set<QString> m_spawnerNames;
    std::pair<int32_t, int32_t> m_start{0, 0};
    std::vector<const WorldObject *> m_seen = std::vector<const WorldObject *>(ObjectTableSize, nullptr);
};

// A mission test with the generated archive open.
class CampaignFixture : public MissionFixture {
protected:
    void SetUp() override { ASSERT_TRUE(openPak(testsupport::runFile(QStringLiteral("pak0.pak")))); }
    void TearDown() override
    {
        g_map.unload();
        if (g_effectsOn)
            resetEffectPool();
        g_effectsOn = false;
        closeAllPaks();
    }
    static CampaignMission *mission() { return qobject_cast<CampaignMission *>(g_mission); }
    // Ticks until the condition holds or the bound passes; true when it held.
    template <class F>
    static bool tickUntil(MissionDriver &d, int32_t boundMs, F done)
    {
        while (!done()) {
            if (g_gameTime >= boundMs)
                return false;
            d.tick();
        }
        return true;
    }
    // Kills a creature through the real death path.
    static void kill(int32_t id)
    {
        if (WorldObject *o = objectById(id))
            applyDamage(0, id, o->health + 1.0e6f, 0.0f, 0.0f);
    }
    // The living, placed creatures, oldest first.
    static std::vector<int32_t> creatures()
    {
        std::vector<int32_t> out;
        for (int32_t id = g_sideLists[2].head; id;) {
            const WorldObject *o = objectById(id);
            if (!o)
                break;
            id = o->sideNext;
            if ((o->flags & ObjMonster) && o->placed && o->health > 0.0f && !o->isDying())
                out.insert(out.begin(), o->id);
        }
        return out;
    }
};

// A key of the clear runs and the mission its exit leads to. The runs (in
// campaign_test.cpp) are instantiated per episode with 1 and 4 players:
//   INSTANTIATE_TEST_SUITE_P(Episode1, CampaignRun, ::testing::Combine(
//       ::testing::ValuesIn(Episode1), ::testing::Values(1, 4)), campaignRunName);
struct KeyCase {
    const char *key;
    int32_t next;
};

class CampaignRun : public CampaignFixture, public ::testing::WithParamInterface<std::tuple<KeyCase, int32_t>> {
};

std::string campaignRunName(const ::testing::TestParamInfo<std::tuple<KeyCase, int32_t>> &info);

DriveResult driveMission(FakeGame &game, Console &log, const DriveOptions &options);

} // namespace missiontest
