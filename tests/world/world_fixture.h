#pragma once
// Small world objects and helpers for the world tests: the real kinds come
// later, these stand in with just the behaviour a test needs.

#include "world/body.h"
#include "world/damage.h"
#include "world/map.h"
#include "world/worldobject.h"

#include <functional>
#include <vector>

namespace worldtest {

constexpr int32_t Cell = 65536;

inline int32_t cells(double c)
{
    return int32_t(c * Cell);
}

// A plain object that records what it was told to forget.
class Thing : public WorldObject {
public:
    explicit Thing(int32_t side = 0, int32_t layer = 1) : WorldObject(90, layer, side) {}
    void forget(int32_t objectId) override
    {
        forgotten.push_back(objectId);
        WorldObject::forget(objectId);
    }
    void killed(WorldObject *killer) override
    {
        ++deaths;
        lastKiller = killer ? killer->id : -1;
        if (onKilled)
            onKilled(this);
    }
    int update() override
    {
        ++updates;
        if (onUpdate)
            onUpdate(this);
        return WorldObject::update();
    }

    std::vector<int32_t> forgotten;
    int deaths = 0;
    int lastKiller = 0;
    int updates = 0;
    std::function<void(Thing *)> onKilled;
    std::function<void(Thing *)> onUpdate;
};

// A body whose hit operations answer as the test says and count the calls.
class Mover : public Body {
public:
    explicit Mover(int32_t side = 0, int32_t fp = 0, bool grid = true, int32_t layer = 0)
        : Body(91, 2, side)
    {
        footprint = fp;
        if (grid) {
            flags |= ObjGrid;
            gridLayer = layer;
        }
    }
    int hitWall(int32_t x, int32_t y) override
    {
        ++wallHits;
        lastHitX = x;
        lastHitY = y;
        return wallResult;
    }
    int hitObject(WorldObject *object, int32_t x, int32_t y) override
    {
        ++objectHits;
        lastObject = object ? object->id : 0;
        lastHitX = x;
        lastHitY = y;
        return objectResult;
    }
    int hitElement(int32_t element, int32_t x, int32_t y) override
    {
        ++elementHits;
        lastElement = element;
        lastHitX = x;
        lastHitY = y;
        return elementResult;
    }
    void killed(WorldObject *) override { ++deaths; }

    int wallResult = HitBlocked;
    int objectResult = HitExchange | HitBlocked;
    int elementResult = HitExchange | HitBlocked;
    int wallHits = 0, objectHits = 0, elementHits = 0, deaths = 0;
    int32_t lastObject = 0, lastElement = 0, lastHitX = 0, lastHitY = 0;
};

// A soldier stand-in: a body with the soldier flag and statistics.
class Soldier : public Body, public SoldierDamage {
public:
    Soldier() : Body(1, 2, 1)
    {
        flags |= ObjSoldier | ObjFriction | ObjGrid | ObjLiving;
        footprint = 4;
        gridLayer = 0;
        health = 100.0f;
    }
    SoldierDamage *asSoldierDamage() override { return this; }
    int32_t empathyLevel() const override { return empathy; }
    void addDamageTaken(float amount) override { damageTaken += amount; }
    void addDamageDealt(float amount) override { damageDealt += amount; }
    void addKill() override { ++kills; }
    void addExperience(float amount) override { experience += amount; }
    void killed(WorldObject *) override
    {
        ++deaths;
        health = 0.0f;
    }

    int32_t empathy = 0;
    float damageTaken = 0.0f, damageDealt = 0.0f, experience = 0.0f;
    int kills = 0, deaths = 0;
};

// A target: an immovable body of a side that stamps the grid, with 1000
// health and the extra object flags.
class Target : public Body {
public:
    explicit Target(int32_t side = 2, uint32_t extraFlags = ObjCreature)
        : Body(93, 2, side)
    {
        flags |= ObjGrid | extraFlags;
        gridLayer = 0;
        bleeds = 1;
        health = 1000.0f;
        setMass(-1.0f);
    }
    float taken() const { return 1000.0f - health; }
};

// A target in the middle of cell (cx, cy).
inline Target *targetAt(double cx, double cy, int32_t side = 2, uint32_t extraFlags = ObjCreature)
{
    auto *t = new Target(side, extraFlags);
    t->setPosition(cells(cx) + Cell / 2, cells(cy) + Cell / 2);
    return t;
}

// A closed wall outline of cell coordinates (counter-clockwise: outward
// normals). Returns the wall id.
inline int32_t addWall(const std::vector<std::pair<double, double>> &corners, const QString &name = QString())
{
    std::vector<int32_t> outline;
    for (const auto &c : corners) {
        const int32_t id = g_mapPoints.take();
        g_mapPoints[id].x = cells(c.first);
        g_mapPoints[id].y = cells(c.second);
        outline.push_back(id);
    }
    const int32_t before = g_wallRecords.lastUsed;
    g_map.buildWall(outline, name);
    return g_wallRecords.lastUsed != before ? g_wallRecords.lastUsed : 0;
}

// A solid axis-aligned box wall from (x0, y0) to (x1, y1) cells.
inline int32_t addBox(double x0, double y0, double x1, double y1, const QString &name = QString())
{
    return addWall({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, name);
}

} // namespace worldtest
