#pragma once
// Body: the world object that moves. Its update is the physics step of one
// tick: move by the velocity, stop at the map border, slide along the wall
// segments, walk the occupancy grid and collide with what stands there,
// exchange momentum, apply the force and the friction, re-stamp the grid.
// Every collision asks the moving body how to react (the hit operations),
// and the reaction bits decide what the step does next.

#include "world/worldobject.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// Reaction bits of the hit operations.
enum : int {
    HitExchange = 1, // the other object takes its velocity from the collision
    HitBlocked = 2,  // this body is blocked: bounce, count, placed just outside
    HitRemove = 4,   // this body is removed and the step ends
    HitPass = 8,     // ignore this object (or wall segment) and keep scanning
    HitEnd = 16,     // end the step at once, keeping what the callback did
};

// Soldiers and items keep this many cells from every map edge.
constexpr int32_t BorderMargin = 20;
// 0.15 cell in 16.16 units: how far a body is set off a wall it meets.
constexpr double WallSetOff = 9830.4;

// The largest cruising speed a body takes. Scripts may ask for any number;
// far beyond this the squares of the physics step overflow and the velocity
// turns to NaN, which collisions then hand on to other bodies.
constexpr float MaxTravelVelocity = 1.0e6f;

// A cruising speed held to +-MaxTravelVelocity (NaN: 0).
inline float boundedTravelVelocity(float value)
{
    if (std::isnan(value))
        return 0.0f;
    return value > MaxTravelVelocity ? MaxTravelVelocity : value < -MaxTravelVelocity ? -MaxTravelVelocity : value;
}

class Body : public WorldObject {
public:
    // Sets the body flag and links the body at the head of the body list.
    Body(int32_t kind, int32_t layer, int32_t side);
    ~Body() override;

    // The physics step; 0 when the body has been removed.
    int update() override;

    // --- virtual operations added by Body, in this order -------------------
    // velocity := (cos, sin) of the heading * speed.
    virtual void moveAlongHeading(float speed);
    // The cruising speed that the creature AI uses (boundedTravelVelocity).
    virtual void setVelocity(float value);
    // The body passes the map border at (x, y).
    virtual int hitWall(int32_t x, int32_t y);
    // The body meets another object at the contact point (x, y).
    virtual int hitObject(WorldObject *object, int32_t x, int32_t y);
    // The body crosses a wall segment (wall edge id) at (x, y).
    virtual int hitElement(int32_t element, int32_t x, int32_t y);

    // --- operations --------------------------------------------------------
    // mobility := 0 for mass -1 (immovable), else 1 / (mass + 1).
    void setMass(float value);
    // Turns the heading toward (x, y) by at most frameTime * rate.
    void turnToward(int32_t x, int32_t y, float rate);
    // Turns toward an object, ahead of it when it is a moving body.
    void turnTowardObject(WorldObject *object, float rate);

    // --- fields, in declared order ----------------------------------------
    float speed = 0.0f;                        // last given to moveAlongHeading
    float velocityX = 0.0f, velocityY = 0.0f;  // 16.16 units per ms
    float travelVelocity = 0.0f;
    // 16.16 units per ms^2: set by the body's own update for this tick's step,
    // which takes it (back to zero) whether or not it gets to use it.
    float forceX = 0.0f, forceY = 0.0f;
    float friction = 0.0f;                     // velocity loss per ms (with ObjFriction)
    float bounce = 1.0f;                       // factor on the velocity when blocked
    int32_t routeArea = 0;
    int32_t aimX = 0, aimY = 0;
    int32_t timer = 0;
    int32_t retargetTime = 0;
    HeldId target{this};
    int32_t collisionCount = 0;
    HeldId lastBlocker{this};
    int32_t bodyPrev = 0, bodyNext = 0;

protected:
    // cos and sin of the heading, kept for the heading they were taken of
    // (a creature that keeps its heading needs them every tick). Inline: every
    // creature asks every tick, and most ask for the kept pair.
    void headingCosSin(float &c, float &s)
    {
        uint32_t bits;
        std::memcpy(&bits, &heading, sizeof bits);
        if (!m_trigKept || bits != m_trigHeadingBits)
            takeHeadingCosSin(bits);
        c = m_cos;
        s = m_sin;
    }

    // Set by a class whose hitObject is Body's own, declared final there
    // (creatures, soldiers, items, barrels): a collision then takes the plain
    // exchange without the call or the contact point.
    bool plainObjectHits = false;

private:
    enum class Stage { Go, Removed, Ended };
    // The cells a body's centre may take, inclusive.
    struct CellBox {
        int64_t lowX, highX, lowY, highY;
        bool holds(int64_t cx, int64_t cy) const { return cx >= lowX && cx <= highX && cy >= lowY && cy <= highY; }
    };
    // The box `inset` cells inside the map's edges.
    static CellBox borderBox(int64_t inset);
    // The same box as the cells from `inset` on and the number of them along
    // each axis: one unsigned compare an axis tells whether a cell is in.
    struct BorderSpan {
        int64_t inset;
        uint64_t spanX, spanY;
        bool holds(int64_t cx, int64_t cy) const
        {
            return uint64_t(cx - inset) < spanX && uint64_t(cy - inset) < spanY;
        }
    };
    static BorderSpan borderSpan(int64_t inset);
    Stage borderStage(int64_t &nx, int64_t &ny, int64_t inset);
    Stage wallStage(int64_t &nx, int64_t &ny);
    // `enteredFree`: the move was one cell step on the body's own plane and
    // every cell it entered held no other id. `blocker`: the object that
    // blocked the walk, if any.
    Stage objectWalk(int64_t &nx, int64_t &ny, bool &enteredFree, int32_t &blocker);
    // objectWalk for a one-cell step (dcx, dcy in -1..1) of a body that is
    // no shot, on plane 0 or 1: most moves are such a step.
    Stage stepWalk(int64_t &nx, int64_t &ny, int32_t dcx, int32_t dcy, bool &enteredFree, int32_t &blocker);
    // Collision with the object of otherId at the walk's position (x, y),
    // which is corrected when the body is blocked. Returns the reaction bits;
    // bit 4 has removed this body. A blocking object's id goes to `blocker`,
    // which the step gives to lastBlocker. Inline in the walks: a body in a
    // crowd collides nearly every step.
    int collideWithObject(int32_t otherId, int32_t &x, int32_t &y, int32_t &blocker);
    bool crossesSolidWall(int64_t nx, int64_t ny) const;
    // No solid edge can meet the move to (nx, ny): it is far from them all.
    bool clearOfWalls(int64_t nx, int64_t ny) const;

    // The last vectorAngle of turnToward and the vector it was taken of (by
    // bits): a body that stands while its aim point stands asks again.
    bool m_angleKept = false;
    uint32_t m_angleXBits = 0, m_angleYBits = 0;
    float m_angle = 0.0f;
    // Whether the last turn was a whole step short of its aim: the next one
    // tries the estimated angle first (a hint only; results never depend on it).
    bool m_turnWasStep = false;
    // The last cos and sin of headingCosSin and the heading's bits; taken
    // anew when the heading has changed.
    void takeHeadingCosSin(uint32_t headingBits);
    bool m_trigKept = false;
    uint32_t m_trigHeadingBits = 0;
    float m_cos = 1.0f, m_sin = 0.0f;
};

// The elastic exchange of two masses along one axis. A mass of -1 is
// immovable and imposes its velocity on both; nothing changes when |vb| is
// greater than |va| or the masses sum to 0.
inline void collide1D(float ma, float va, float mb, float vb, float &outA, float &outB)
{
    if (ma == -1.0f) {
        outA = outB = va;
        return;
    }
    if (mb == -1.0f) {
        outA = outB = vb;
        return;
    }
    outA = va;
    outB = vb;
    if (std::fabs(vb) > std::fabs(va))
        return;
    const float total = ma + mb;
    if (!(total > 0.0f))
        return;
    // The elastic root (the other root of the energy equation is vb itself).
    const float b = (2.0f * ma * va + (mb - ma) * vb) / total;
    outB = b;
    if (ma != 0.0f)
        outA = (ma * va + mb * vb - mb * b) / ma;
    else
        outA = ((ma - mb) * va + 2.0f * mb * vb) / total;
}

// The body list (head = newest).
extern IdList g_bodies;

