#pragma once
// Shared set-up of the creature, spawner, region and barrel tests: a headless
// world whose cells all lie in region 1, real soldiers, and recorders for
// the named events and the effects.

#include "world/clocks.h"
#include "world/events.h"
#include "world/gunfx.h"
#include "world/harness.h"
#include "world/map.h"
#include "world/monster.h"
#include "world/trooper.h"
#include "world/worldfx.h"
#include "world/worldobject.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace monstertest {

constexpr int32_t Cell = 65536;

// Every cell of the map in one region.
inline void fillRegion(int32_t region)
{
    for (int32_t cy = 0; cy < g_map.height; ++cy)
        for (int32_t cx = 0; cx < g_map.width; ++cx)
            g_map.cell(cx, cy, 2) = region;
    g_map.regionCount = std::max(g_map.regionCount, region);
}

// A soldier standing at a cell with full health.
inline Trooper *soldierAt(int32_t cx, int32_t cy)
{
    Trooper *t = new Trooper(0);
    t->resetHealth();
    t->setPosition(cx * Cell, cy * Cell);
    t->aimX = t->x;
    t->aimY = t->y + Cell;
    return t;
}

inline void makeInvisible(Trooper *t)
{
    t->itemCode[0] = ItemInvisibility;
    t->itemTime[0] = 10000000;
    t->itemCount = 1;
}

// A creature of a kind placed at a cell.
inline Monster *creatureAt(int32_t kind, int32_t cx, int32_t cy, float heading = 0.0f)
{
    Monster *m = static_cast<Monster *>(createMonster(kind));
    m->heading = heading;
    m->setPosition(cx * Cell, cy * Cell);
    return m;
}

// Every grid cell of layer holding the id.
inline int cellsHolding(int32_t id, int layer = 0)
{
    int n = 0;
    for (int32_t cy = 0; cy < g_map.height; ++cy)
        for (int32_t cx = 0; cx < g_map.width; ++cx)
            if (g_map.cell(cx, cy, layer) == id)
                ++n;
    return n;
}

// Records the named events; answers spawner queries through a function.
class EventRecorder : public WorldEvents {
public:
    struct Event {
        int32_t id;
        QString name;
        int32_t time;
    };
    EventRecorder() { setWorldEvents(this); }
    ~EventRecorder() override { setWorldEvents(nullptr); }

    void emitEvent(int32_t objectId, const QString &event, const int32_t *, const int32_t *) override
    {
        events.push_back({objectId, event, g_gameTime});
    }
    void dropObjectEvents(int32_t) override {}
    void notifyItemTaken(int32_t) override {}
    void notifyElementBroken(const QString &) override {}
    WorldObject *queryMissionObject(int32_t spawnerId, int32_t kind) override
    {
        return answer ? answer(spawnerId, kind) : nullptr;
    }

    int count(const QString &name, int32_t id = 0) const
    {
        int n = 0;
        for (const Event &e : events)
            if (e.name == name && (id == 0 || e.id == id))
                ++n;
        return n;
    }

    std::vector<Event> events;
    std::function<WorldObject *(int32_t, int32_t)> answer;
};

// Counts the effects the world asks for (and answers made effects with ids),
// so that code paths under the effects switch run.
class FxRecorder : public WorldFx {
public:
    FxRecorder()
    {
        g_worldFx = this;
        s_made = 0;
        s_types.clear();
        g_effectMaker = &FxRecorder::make;
    }
    ~FxRecorder() override
    {
        g_effectMaker = nullptr;
        if (g_worldFx == this)
            g_worldFx = nullptr;
    }
    void flame(int32_t, int32_t, float, float, float, float, float, float, const GColor &) override { ++flames; }
    void blood(int32_t, int32_t, float, float, const GColor &, bool) override { ++bloods; }
    void splinter(int32_t, int32_t, float, float, float, const GColor &) override { ++splinters; }
    void areaHit(int32_t, int32_t, int32_t) override { ++areaHits; }
    void crater(int32_t, float) override { ++craters; }

    static int32_t make(const EffectRequest &request)
    {
        ++s_made;
        s_types.push_back(request.type);
        return s_made;
    }
    int made() const { return s_made; }
    int madeOfType(int32_t type) const
    {
        int n = 0;
        for (int32_t t : s_types)
            if (t == type)
                ++n;
        return n;
    }

    int flames = 0, bloods = 0, splinters = 0, areaHits = 0, craters = 0;
    static inline int s_made = 0;
    static inline std::vector<int32_t> s_types;
};

// The world of a test: a map of size x size cells in region 1.
struct World {
    explicit World(int32_t size = 200, uint32_t seed = 12345) : harness(size, size, seed)
    {
        fillRegion(1);
    }
    void run(int32_t ticks) { harness.run(ticks); }
    WorldHarness harness;
};

} // namespace monstertest
