#pragma once
// A headless game for the mission tests: a fake game (difficulty, soldiers,
// end requests; the players are g_playerCount) installed in the script engine, the mission layer
// installed into the world, and the controller's tick without the
// controller: the clocks advance, the mission steps, every object updates.

#include "engine/console.h"
#include "missions/mission.h"
#include "script/scriptengine.h"
#include "script/scriptworld.h"
#include "world/body.h"
#include "world/clocks.h"
#include "world/map.h"
#include "world/random.h"
#include "world/trooper.h"
#include "world/tick.h"
#include "world/worldobject.h"

#include <gtest/gtest.h>
#include <vector>

namespace missiontest {

class FakeGame : public ScriptGame {
public:
    int32_t playerCount() override { return g_playerCount; }
    int32_t difficulty() override { return level; }
    int32_t playerSoldier(int32_t n) override
    {
        return n >= 1 && n <= int32_t(soldiers.size()) ? soldiers[size_t(n - 1)] : 0;
    }
    void requestEnd(int32_t result) override { ends.push_back(result); }
    void showScriptError(const QString &) override {}

    int32_t level = 0;
    std::vector<int32_t> soldiers;
    std::vector<int32_t> ends;
};

// Plain objects that fill the object table up to `leaveFree` free ids, and
// go again with the filler.
class TableFiller {
public:
    explicit TableFiller(int leaveFree = 0)
    {
        while (!objectTableFull())
            m_objects.push_back(new WorldObject(0, 0, 0));
        for (int i = 0; i < leaveFree && !m_objects.empty(); ++i) {
            removeObject(m_objects.back()->id);
            m_objects.pop_back();
        }
    }
    ~TableFiller()
    {
        for (WorldObject *o : m_objects)
            removeObject(o->id);
    }
    TableFiller(const TableFiller &) = delete;
    TableFiller &operator=(const TableFiller &) = delete;

private:
    std::vector<WorldObject *> m_objects;
};

// One game tick as the controller runs it, with the mission's step (no
// ground to stamp).
inline void gameTick()
{
    WorldTick tick;
    tick.beforeUpdates = missionStep;
    runWorldTick(tick);
}

class MissionFixture : public ::testing::Test {
protected:
    MissionFixture()
    {
        g_playerCount = 1;
        g_scriptEngine.setGame(&game);
        installMissions();
    }
    ~MissionFixture() override
    {
        stopMission();
        clearObjectTable();
        g_map.unload();
        removeMissions();
        g_missionHooks = MissionHooks();
        g_scriptEngine.setGame(nullptr);
        g_effectsOn = false;
        g_playerCount = 0;
    }

    Console log;
    FakeGame game;
};

} // namespace missiontest
