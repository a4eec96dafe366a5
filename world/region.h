#pragma once
// Region (kind 64): an invisible trigger rectangle that raises the named
// event "in" when the required number of watched objects has stayed inside
// it for its stay delay, and then every 200 ms while the count holds.
//
// Watch modes (the script's group words):
//   1 "troopers": every living, placed soldier whose position lies inside
//     (a dead soldier lying in it counts for nothing);
//   2 "monsters": every other placed object that stands on the grid (flag
//     0x100: creatures, barrels, boxes) with health above 0, so corpses and
//     exploding barrels do not count;
//   0 "all": both of the above together.
// A soldier region fires when at least its required number stand in it (a
// required count of 0: when none does); one for every soldier (all-player
// regions and exits) when every living soldier, at least one, stands in it.
// The other modes fire when exactly the required number is inside.
// Positions are tested against the rectangle with its edges included. The
// region tests only while it is enabled; disabling it forgets a running stay
// delay, so enabling it again starts the delay afresh.

#include "world/worldobject.h"

#include <cstdint>
#include <vector>

enum RegionWatch : int32_t {
    WatchAll = 0,
    WatchTroopers = 1,
    WatchMonsters = 2,
};

class Region : public WorldObject {
public:
    // The rectangle from (x, y) to (x + width, y + height), 16.16. The region
    // is placed at its corner at once (it stamps nothing). A negative width,
    // height or delay counts as 0; a watch mode outside 0..2 as 0.
    Region(int32_t x, int32_t y, int32_t width, int32_t height, int32_t watchMode,
           int32_t requiredCount, bool showParticles, bool singleShot, int32_t stayDelay);

    // The test every 200 ms of game time; 0 when the region has gone (or a
    // single-shot region has fired and goes at its next update).
    int update() override;

    // Whether a 16.16 position lies inside, edges included.
    bool contains(int32_t px, int32_t py) const;
    // What it watches and how many must be inside (a mode outside 0..2 counts
    // as 0, a negative count as 0).
    void setWatch(int32_t mode, int32_t count);
    void setEnabled(bool on);
    // Moves the rectangle's corner to (x, y), 16.16, keeping its size; a
    // running stay delay is forgotten, as what stands in the new place is
    // another crowd.
    void moveTo(int32_t x, int32_t y);

    // --- fields, in declared order ----------------------------------------------
    bool showParticles = false; // three circling particles mark it (effects on): blue while
                                // enabled, dim red while not (a closed exit)
    int32_t watchMode = WatchAll;
    int32_t requiredCount = 1;
    bool everySoldier = false; // troopers: every living soldier, not requiredCount
    bool singleShot = false;  // removes itself after raising "in"
    int32_t x2 = 0, y2 = 0;    // far corner, 16.16
    int32_t nextCheck = 0;     // game time of the next test
    int32_t stayDelay = 0;     // ms
    int32_t deadline = -1;     // game time at which "in" is raised, -1 = not counting
    std::vector<int32_t> inside; // ids found inside at the last test, in walk order
    int32_t livingSoldiers = 0;  // living, placed soldiers at the last test
    bool enabled = true;

private:
    void countInside();
    bool countHolds() const;
};

// The region of an id, or null.
Region *regionById(int32_t id);

// A new region, placed at its corner; null when the object table is full.
// The object factory passes (corner, size, 0, 1, false, false, 0).
WorldObject *createRegion(int32_t x, int32_t y, int32_t width, int32_t height, int32_t watchMode,
                          int32_t requiredCount, bool showParticles, bool singleShot,
                          int32_t stayDelay);
