#pragma once
// Spawner (kind 15): an immovable creature that releases queued creatures
// around itself, one per interval, on a free spot of the square ring just
// outside its footprint, pushed outward.
//
// The queue maps a kind to its count. The counts are weights, not stock:
// each release draws r = gameRandom(total) and walks the queue in rising kind
// order, summing the counts, until the sum exceeds r; that kind goes out and
// the queue stays as it is. So a kind queued three times as often as another
// is released about three times as often, and a spawner with anything queued
// keeps releasing until it dies.

#include "world/monster.h"

#include <cstdint>
#include <functional>
#include <map>

class Spawner : public Monster {
public:
    // Kind 15, layer 3, side 2: immovable, footprint 0, health 1000, no swing.
    // Negative times and a negative footprint count as 0.
    Spawner(bool small, int32_t interval, int32_t intervalRandom, int32_t spawnFootprint);

    // The creature update, then at most one release.
    int update() override;

    // Sets the queued count of the kind (not adding to it); 0 takes the kind
    // off the queue. Refused (false, nothing changes) for a kind outside
    // 2..14 and a negative count; counts above MaxQueued are cut to it.
    bool addUnit(int32_t kind, int32_t count);
    // The queued count of a kind (0 when it is not queued).
    int32_t queuedCount(int32_t kind) const;

    static constexpr int32_t MaxQueued = 1 << 24;

    // --- fields, in declared order ----------------------------------------------
    bool small = false;         // the smaller spawner: its own pictures, releases only ahead
    int32_t interval = 0;       // ms between releases
    int32_t intervalRandom = 0; // up to this many ms more, drawn per release
    std::map<int32_t, int32_t> queue; // kind -> weight (ordered: the draw walks it)
    int32_t queued = 0;         // sum of the queue
    int32_t spawnFootprint = 0; // footprint of the creatures it releases
    int32_t nextSpawn = 0;      // game time of the next release

private:
    // The creature of the kind: the running mission's answer; only where no
    // mission runs at all (a scripted map) the object factory's.
    WorldObject *makeUnit(int32_t kind);
};

// The spawner of an id, or null.
Spawner *spawnerById(int32_t id);

// A new spawner, unplaced; null when the object table is full. The object
// factory passes (false, 0, args[0], args[1]).
WorldObject *createSpawner(bool small, int32_t interval, int32_t intervalRandom,
                           int32_t spawnFootprint);

// What spawners ask of the layers above the world.
struct SpawnerHooks {
    // Whether a compiled mission runs. Not set: none runs, and a spawner
    // whose query answers none makes its creature through the object factory.
    std::function<bool()> missionRunning;
};
extern SpawnerHooks g_spawnerHooks;
