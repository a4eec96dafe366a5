/*
 * Implements the spawner: the constructor fixes it as a still, non-attacking creature with two
 * frame sets, and addUnit and queuedCount keep the weighted queue and its running total `queued`
 * in step. update runs the creature update, then makes at most one release per tick, and only when
 * the spawner is placed, alive, has something queued and nextSpawn has passed. makeUnit asks the
 * running mission for the creature first, and falls back to the object factory only when no
 * mission runs.
 */
#include "world/spawner.h"

#include "world/clocks.h"
#include "world/damage.h"
#include "world/events.h"
#include "world/game.h"
#include "world/geometry.h"
#include "world/objectfactory.h"
#include "world/random.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

SpawnerHooks g_spawnerHooks;

namespace {

// The smallest turn between two angles, 0..pi.
float angleBetween(float a, float b)
{
    // fmod keeps the sign of a - b, so a negative rest is moved into 0..2pi. For a = 0.1 and b =
    // 6.2, d = -6.1 + 2pi ≈ 0.18, which is under pi, so the turn is 0.18.
    float d = std::fmod(a - b, TwoPi);
    if (d < 0.0f)
        d += TwoPi;
    return d > Pi ? TwoPi - d : d;
}

} // namespace

Spawner::Spawner(bool small_, int32_t interval_, int32_t intervalRandom_, int32_t spawnFootprint_)
    : Monster(KindCreatureSpawner, 3, 2),
      small(small_),
      interval(std::max(interval_, 0)),
      intervalRandom(std::max(intervalRandom_, 0)),
      spawnFootprint(std::clamp(spawnFootprint_, 0, 64))
{
    setMass(-1.0f);
    footprint = 0;
    size = 1.0f;
    travelVelocity = 0.0f;
    turnRate = 0.0f;
    walkCycle = 640;
    swingDuration = 640;
    deathDuration = 640;
    corpseScale = 2.0f;
    health = 1000.0f;
    canAttack = false;
    friction = 0.004f;
    bounce = 0.4f;
    gridLayer = 0;
    flags |= ObjFriction | ObjGrid;
    family = small ? FamilyMiniSpawner : FamilySpawner;
    // Two frame sets: the pulsing spawner and its death.
    swingSet = 0;
    deathSet = 1;
}

bool Spawner::addUnit(int32_t kind, int32_t count)
{
    if (kind < KindAlien || kind > KindBat || count < 0)
        return false;
    // Thirteen kinds at 1 << 24 each keep `queued` well inside int32.
    count = std::min(count, MaxQueued);
    const auto it = queue.find(kind);
    const int32_t old = it == queue.end() ? 0 : it->second;
    if (count == 0) {
        if (it != queue.end())
            queue.erase(it);
    } else {
        queue[kind] = count;
    }
    // The total moves by the difference because counts are replaced, not added: setting a kind
    // from 3 to 5 adds 2, and setting it to 0 takes 3 off.
    queued += count - old;
    return true;
}

int32_t Spawner::queuedCount(int32_t kind) const
{
    const auto it = queue.find(kind);
    return it == queue.end() ? 0 : it->second;
}

WorldObject *Spawner::makeUnit(int32_t kind)
{
    WorldObject *unit = queryMissionObject(id, kind);
    if (!unit) {
        // Missions answer none on purpose for spawners that are not theirs;
        // only a scripted map (no mission at all) gets its creatures from the
        // factory, so that the script's spawners work.
        const bool mission = g_spawnerHooks.missionRunning && g_spawnerHooks.missionRunning();
        if (!mission)
            unit = createObject(kind);
    }
    // A unit without an id, one already dying, or the spawner itself is never released.
    if (unit && (unit->id == 0 || unit->isDying() || unit == this))
        return nullptr;
    return unit;
}

int Spawner::update()
{
    if (Monster::update() == 0)
        return 0;
    // Each of these returns 1, so an idle spawner stays in play.
    if (!placed || health <= 0.0f || queued <= 0 || g_gameTime < nextSpawn)
        return 1;

    // The kind: the counts are weights.
    const uint32_t r = gameRandom(uint32_t(queued));
    int32_t kind = 0;
    int64_t sum = 0;
    for (const auto &entry : queue) {
        sum += entry.second;
        if (sum > int64_t(r)) {
            kind = entry.first;
            break;
        }
    }
    if (kind == 0)
        return 1;

    // A point on the square ring of half-size d around the spawner.
    const int32_t d = footprint + spawnFootprint + 1;
    const uint32_t axis = gameRandom(2);
    const int32_t along = int32_t(gameRandom(uint32_t(2 * d))) - d;
    const uint32_t signDraw = gameRandom(2);
    const int32_t across = signDraw != 0 ? -d : d;
    const int32_t ox = axis == 0 ? along : across;
    const int32_t oy = axis == 0 ? across : along;
    const int32_t px = clampToInt(int64_t(x) + int64_t(ox) * 65536);
    const int32_t py = clampToInt(int64_t(y) + int64_t(oy) * 65536);
    if (!canPlace(px, py, spawnFootprint, 0, id))
        return 1; // boxed in: try again next tick
    const float angle = vectorAngle(float(int64_t(px) - x), float(int64_t(py) - y));
    if (small && angleBetween(angle, heading) > Pi / 4.0f)
        return 1; // the small spawner releases only ahead of itself

    if (WorldObject *unit = makeUnit(kind)) {
        unit->removeFromGrid();
        unit->setPosition(px, py);
        unit->heading = angle;
        // Zero damage carrying an impulse of mass x 10000 along the outward angle pushes the new
        // unit away.
        applyDamage(0, unit->id, 0.0f, angle, unit->mass * 10000.0f);
        if (g_effectsOn)
            bleedAt(px, py, 5 * g_bloodLevel, angle, 1.0f, 4000, 10000, bloodColor, bloodFlag);
    }
    const int32_t extra = intervalRandom > 0 ? int32_t(gameRandom(uint32_t(intervalRandom))) : 0;
    // The delay restarts even when makeUnit gave nothing, so a refused release waits a full
    // interval. A blocked spot or a wrong heading instead tries again on the next tick.
    nextSpawn = clampToInt(int64_t(g_gameTime) + interval + extra);
    return 1;
}

Spawner *spawnerById(int32_t id)
{
    WorldObject *o = objectById(id);
    // The kind and monster flag are checked before the cast.
    if (!o || o->kind != KindCreatureSpawner || !(o->flags & ObjMonster))
        return nullptr;
    return dynamic_cast<Spawner *>(o);
}

WorldObject *createSpawner(bool small, int32_t interval, int32_t intervalRandom,
                           int32_t spawnFootprint)
{
    if (objectTableFull())
        return nullptr;
    Spawner *s = new Spawner(small, interval, intervalRandom, spawnFootprint);
    // A spawner that got id 0 is deleted, and null is returned just as for a full table.
    if (s->id == 0) {
        delete s;
        return nullptr;
    }
    return s;
}
