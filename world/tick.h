#pragma once
// The game tick of the world: the one the game's controller, the replay
// benchmark, the world benchmark and the tests all run.
//
// A tick advances the clocks (the full clock by the period, the game clock by
// the frame time, which slow motion shortens), runs the caller's step before
// the updates (the mission or script), updates every object in list order,
// and, while effects are on, updates the effects and the hidden areas'
// reveals. While the ground is stamped, each update runs inside its object's
// own transform on the ground target, so what it leaves behind (blood,
// craters, remains) lands where the object stands.

#include "world/clocks.h"

#include <cstdint>
#include <functional>

struct WorldTick {
    int32_t period = TickPeriod;
    int32_t frameTime = TickPeriod; // the period, or shorter under slow motion
    bool stampGround = false;       // bind the ground target around the updates
    // Runs once the clocks advanced; false ends the tick before any update.
    std::function<bool()> beforeUpdates;
    // Asked after every object's update; true ends the walk there and skips
    // the effects (the game ended or stops).
    std::function<bool()> stopRequested;
};

enum class TickEnd {
    Ran,            // every object updated
    BeforeUpdates,  // beforeUpdates answered false
    StoppedInWalk,  // stopRequested answered true
};

// Runs one tick. g_frameTime is the frame time while it runs and the period
// afterwards.
TickEnd runWorldTick(const WorldTick &tick = WorldTick());
