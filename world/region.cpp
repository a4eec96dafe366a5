/*
 * Implements the trigger rectangle. update returns early until nextCheck is reached, so counting
 * happens at most once per CheckPeriod of game time. Each test rebuilds inside and livingSoldiers
 * through countInside, and countHolds then judges them against watchMode and requiredCount. A
 * holding count arms deadline, a later test at or past it raises "in", and a failing count or
 * disabling disarms it. createRegion is the factory and regionById the typed lookup over the
 * shared object table.
 */
#include "world/region.h"

#include "world/clocks.h"
#include "world/events.h"
#include "world/geometry.h"
#include "world/gunfx.h"
#include "world/trooper.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int32_t KindRegionObject = 64;
constexpr int32_t CheckPeriod = 200; // ms between tests

} // namespace

// x2 and y2 are summed in 64 bits and passed through clampToInt, so a corner near the int32 limit
// cannot wrap. A negative width or height collapses the rectangle onto its corner line.
Region::Region(int32_t x_, int32_t y_, int32_t width, int32_t height, int32_t watchMode_,
               int32_t requiredCount_, bool showParticles_, bool singleShot_, int32_t stayDelay_)
    : WorldObject(KindRegionObject, 1, 0),
      showParticles(showParticles_),
      singleShot(singleShot_),
      x2(clampToInt(int64_t(x_) + std::max(width, 0))),
      y2(clampToInt(int64_t(y_) + std::max(height, 0))),
      stayDelay(std::max(stayDelay_, 0))
{
    setWatch(watchMode_, requiredCount_);
    // Only an object that received an id is positioned; createRegion deletes one whose id is 0.
    if (id != 0)
        setPosition(x_, y_);
}

void Region::setWatch(int32_t mode, int32_t count)
{
    // A mode of 5 or -1 falls back to WatchAll. A count of -3 becomes 0, which in the exact-match
    // modes means the region wants an empty rectangle.
    watchMode = (mode >= WatchAll && mode <= WatchMonsters) ? mode : WatchAll;
    requiredCount = std::max(count, 0);
}

void Region::setEnabled(bool on)
{
    enabled = on;
    if (!on) {
        deadline = -1;
        // Readers of inside see no ids while the region is disabled, not those of its last test.
        inside.clear();
    }
}

void Region::moveTo(int32_t nx, int32_t ny)
{
    // The size is taken before the move and in 64 bits, so a rectangle clamped at the int32 edge
    // keeps its clamped size.
    const int64_t width = int64_t(x2) - x, height = int64_t(y2) - y;
    // The region leaves the grid before setPosition, so it is not listed at the old corner.
    removeFromGrid();
    setPosition(nx, ny);
    x2 = clampToInt(int64_t(nx) + width);
    y2 = clampToInt(int64_t(ny) + height);
    deadline = -1;
    inside.clear();
}

bool Region::contains(int32_t px, int32_t py) const
{
    // Edges count as inside, so a width of 0 still matches positions lying exactly on the corner's
    // column.
    return px >= x && px <= x2 && py >= y && py <= y2;
}

void Region::countInside()
{
    // Both results start from zero on each test. livingSoldiers is counted only in troopers and
    // all modes, so it stays 0 under WatchMonsters.
    inside.clear();
    livingSoldiers = 0;
    if (watchMode == WatchTroopers || watchMode == WatchAll) {
        for (int32_t i = g_troopers.head; i;) {
            Trooper *t = trooperById(i);
            if (!t)
                break;
            // The next id is read before the skip checks, so a skipped soldier does not stop the
            // walk; a missing object ends it.
            i = t->trooperNext;
            // A dead soldier stays placed where he fell: he neither counts
            // nor holds a region for the others.
            if (!t->placed || t->isDying() || t->health == 0.0f)
                continue;
            ++livingSoldiers;
            if (contains(t->x, t->y))
                inside.push_back(t->id);
        }
    }
    if (watchMode == WatchMonsters || watchMode == WatchAll) {
        // Everything else that stands in the world, alive; newest first.
        for (int32_t i = g_allObjects.head; i;) {
            WorldObject *o = objectById(i);
            if (!o)
                break;
            i = o->allNext;
            // Soldiers are left to the first loop and anything without ObjGrid is ignored, so
            // WatchAll never counts one soldier twice.
            if ((o->flags & ObjSoldier) || !(o->flags & ObjGrid) || !o->placed || o->isDying())
                continue;
            if (o->health > 0.0f && contains(o->x, o->y))
                inside.push_back(o->id);
        }
    }
}

bool Region::countHolds() const
{
    // With requiredCount 2 and three soldiers inside, troopers mode holds (at least 2) while
    // monsters or all mode does not (exactly 2). A troopers region with requiredCount 0 falls
    // through to the exact test and holds only when none is inside.
    const int64_t n = int64_t(inside.size());
    if (watchMode == WatchTroopers) {
        if (everySoldier)
            return n >= 1 && n == livingSoldiers;
        if (requiredCount > 0)
            return n >= requiredCount;
    }
    return n == int64_t(requiredCount);
}

int Region::update()
{
    // A 0 from the base means the object is gone, so nothing below may run.
    if (WorldObject::update() == 0)
        return 0;
    if (!placed)
        return 1;

    if (showParticles && g_effectsOn) {
        const float cx = (float(x) + float(x2)) * 0.5f, cy = (float(y) + float(y2)) * 0.5f;
        const float hw = (float(x2) - float(x)) * 0.5f, hh = (float(y2) - float(y)) * 0.5f;
        // The markers circle once per 3000 ms of game time. At time 750 the base angle is a
        // quarter turn, and the three markers sit a third of a turn apart on the ellipse inscribed
        // in the rectangle.
        const float base = float(g_gameTime % 3000) * TwoPi / 3000.0f;
        // The markers tell the player whether the region can fire yet: an
        // exit waiting for its mission's end circles in dim red.
        const GColor colour = enabled ? GColor(0.6f, 0.8f, 1.0f, 0.8f) : GColor(1.0f, 0.3f, 0.2f, 0.5f);
        for (int32_t i = 0; i < 3; ++i) {
            const float a = base + float(i) * TwoPi / 3.0f;
            fxGlow(int32_t(cx + std::cos(a) * hw), int32_t(cy + std::sin(a) * hh), 0.0f, 0.0f, 1.5f,
                   0, 15.0f, colour);
        }
    }

    if (!enabled) {
        // Clearing here means a region disabled by code that bypasses setEnabled still starts its
        // delay afresh once enabled.
        deadline = -1;
        return 1;
    }
    if (g_gameTime < nextCheck)
        return 1;

    countInside();
    if (countHolds()) {
        // Take stayDelay 1000 with the count holding from time 0. The test at 0 arms deadline 1000
        // and the tests at 200..800 wait. The test at 1000 raises "in", and a repeating region
        // raises it again at 1200, 1400 and so on, because deadline stays set. With stayDelay 0
        // the first firing comes one CheckPeriod after arming.
        if (deadline == -1) {
            deadline = clampToInt(int64_t(g_gameTime) + stayDelay);
        } else if (g_gameTime >= deadline) {
            const int32_t self = id;
            emitEvent(self, QStringLiteral("in"), nullptr, nullptr);
            if (singleShot) {
                requestRemoval();
                // Returning 0 right after the request also skips scheduling another test.
                return 0;
            }
        }
    } else {
        deadline = -1;
    }
    // The next test is counted from this update's time.
    nextCheck = clampToInt(int64_t(g_gameTime) + CheckPeriod);
    return 1;
}

Region *regionById(int32_t id)
{
    WorldObject *o = objectById(id);
    // The kind check refuses other objects before dynamic_cast runs.
    if (!o || o->kind != KindRegionObject)
        return nullptr;
    return dynamic_cast<Region *>(o);
}

WorldObject *createRegion(int32_t x, int32_t y, int32_t width, int32_t height, int32_t watchMode,
                          int32_t requiredCount, bool showParticles, bool singleShot,
                          int32_t stayDelay)
{
    // Checked before allocating, so a full table costs no construction.
    if (objectTableFull())
        return nullptr;
    Region *r = new Region(x, y, width, height, watchMode, requiredCount, showParticles, singleShot,
                           stayDelay);
    // The constructor can still end with id 0; that object is deleted and the caller gets null.
    if (r->id == 0) {
        delete r;
        return nullptr;
    }
    return r;
}
