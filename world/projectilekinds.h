#pragma once
// The fifteen projectile kinds. Each fixes its kind, draw layer, damage and
// mass and answers the physics step's hit operations with reaction bits
// (world/body.h): hitWall at the map border, hitElement at a wall segment,
// hitObject for an object met on the grid.
//
// Make them with spawnShot<Kind>(...) (world/projectile.h): it answers null
// when the object table is full.
//
// The draws work at the projectile's position, not turned: each turns its
// own sprite (by its heading, its spin) and lays trails along its flight.

#include "world/projectile.h"

#include <cstdint>
#include <map>

// Kind 16: a rifle bullet. Stops at the first object it damages, unless it
// carries elemental loads: then it goes on with 60% of its damage. After the
// end of its flight it stays while its trail catches up.
class Bullet : public Projectile {
public:
    Bullet(int32_t owner, int32_t x, int32_t y, float angle);
    int hitWall(int32_t x, int32_t y) override;
    int hitObject(WorldObject *object, int32_t x, int32_t y) override;
    int hitElement(int32_t element, int32_t x, int32_t y) override;
    int update() override;
    void draw() override;
    void drawOver() override;

    // Puts the bullet on its flight line at (x, y), health 0, the element's
    // splash and effects.
    void endFlight(int32_t x, int32_t y);

    int32_t trail = 0; // 16.16 length of the drawn trail
    bool narrowSpray = true;
    int32_t element = 0; // 0 none, 1..4
};

// Kind 17: a plasma pellet. Its 160 damage is dealt 40 at a time to what it
// passes through.
class PlasmaShot : public Projectile {
public:
    PlasmaShot(int32_t owner, int32_t x, int32_t y, float angle);
    int hitWall(int32_t x, int32_t y) override;
    int hitObject(WorldObject *object, int32_t x, int32_t y) override;
    int hitElement(int32_t element, int32_t x, int32_t y) override;
    void draw() override;
};

// Kind 18: an ion shot that bursts into an area hit and fades.
class IonShot : public Projectile {
public:
    IonShot(int32_t owner, int32_t x, int32_t y, float angle, int32_t splash);
    int hitWall(int32_t x, int32_t y) override;
    int hitObject(WorldObject *object, int32_t x, int32_t y) override;
    int hitElement(int32_t element, int32_t x, int32_t y) override;
    int update() override;
    void draw() override;
    void explode();

    int32_t splash = 0;
    int32_t fadeTime = 0; // ms since the burst; 0 = flying
};

// Kind 19: a rocket (homing with the smart launcher).
class Rocket : public Projectile {
public:
    Rocket(int32_t owner, int32_t x, int32_t y, float angle);
    int hitWall(int32_t x, int32_t y) override;
    int hitObject(WorldObject *object, int32_t x, int32_t y) override;
    int hitElement(int32_t element, int32_t x, int32_t y) override;
    int update() override;
    void draw() override;
    void explode();
};

// Kind 20: a flame that grows and fades; soldiers are passed.
class Flame : public Projectile {
public:
    Flame(int32_t owner, int32_t x, int32_t y, float angle, float startSize, float endSize,
          float growth);
    int hitWall(int32_t x, int32_t y) override;
    int hitObject(WorldObject *object, int32_t x, int32_t y) override;
    int hitElement(int32_t element, int32_t x, int32_t y) override;
    int update() override;
    void draw() override;
    // startSize + age x growth x 0.001.
    float currentSize() const;

    float startSize = 0.0f, endSize = 0.0f, growth = 0.0f;
    int32_t age = 0;
};

// The ground bounce of the grenade-like shots: a height and a vertical speed;
// at the ground the shot bounces, slows and, once it has nearly stopped,
// explodes (or, for a mine, comes to rest).
class BouncingShot : public Projectile {
public:
    using Projectile::Projectile;
    // Gone at the map border.
    int hitWall(int32_t x, int32_t y) override;
    // Bounces off every wall segment (bounceOff).
    int hitElement(int32_t element, int32_t x, int32_t y) override;
    // Reflects off a wall segment (speed x 0.8) with a sound and sparks; 2.
    int bounceOff(int32_t element, int32_t x, int32_t y);
    // The height step of one tick. False when the shot has been removed.
    bool groundBounce();
    virtual void explode() = 0;
    // Whether the shot explodes when it has stopped (a mine rests instead).
    virtual bool explodesAtRest() const { return true; }

    int32_t height = 0;
    float spin = 0.0f;
    float verticalSpeed = 0.0f;
    float spinRate = 0.0f;

protected:
    // A new spin rate of +-(0.004 + up to 0.002).
    void newSpinRate();
    // A random spin (0..65535) and a new spin rate.
    void startSpin();
};

// Kind 22: the soldier's thrown grenade: passes over what it flies above
// while 300 high or more, explodes on touch below that and when it stops.
class Grenade : public BouncingShot {
public:
    Grenade(int32_t owner, int32_t x, int32_t y, float angle);
    int hitObject(WorldObject *object, int32_t x, int32_t y) override;
    int hitElement(int32_t element, int32_t x, int32_t y) override;
    int update() override;
    void draw() override;
    void explode() override;
};

// Kind 23: the grenade launcher's capsule.
class Capsule : public BouncingShot {
public:
    Capsule(int32_t owner, int32_t x, int32_t y, float angle);
    int hitObject(WorldObject *object, int32_t x, int32_t y) override;
    int update() override;
    void draw() override;
    void explode() override;
};

// Kind 25: a mine. Never set off by touch: it lies until its soldier arms
// it, then explodes when its fuse runs out.
class Mine : public BouncingShot {
public:
    Mine(int32_t owner, int32_t x, int32_t y, float angle);
    int hitObject(WorldObject *object, int32_t x, int32_t y) override;
    int update() override;
    void draw() override;
    void explode() override;
    bool explodesAtRest() const override { return false; }
    // fuse := 200 + gameRandom(200) ms.
    void arm();

    int32_t fuse = 0; // ms; 0 = not armed
};

// Kind 26: the Reaper's disk: cuts through everything, bounces off walls and
// is gone at the twelfth wall segment.
class Disk : public Projectile {
public:
    Disk(int32_t owner, int32_t x, int32_t y, float angle);
    int hitWall(int32_t x, int32_t y) override;
    int hitObject(WorldObject *object, int32_t x, int32_t y) override;
    int hitElement(int32_t element, int32_t x, int32_t y) override;
    int update() override;
    void draw() override;

    bool bled = false;
    int32_t bounces = 0;
};

// Kind 27: the Bfg ball: tethers every enemy body within 30 cells and drains
// 1 health per millisecond through each tether.
class BfgBall : public Projectile {
public:
    struct Tether {
        bool lost = false;
        int32_t time = 0; // ms; from -300 while growing, counting to 300 once lost
        int32_t x = 0, y = 0;
    };

    BfgBall(int32_t owner, int32_t x, int32_t y, float angle);
    void forget(int32_t objectId) override;
    int hitWall(int32_t x, int32_t y) override;
    int hitObject(WorldObject *object, int32_t x, int32_t y) override;
    int hitElement(int32_t element, int32_t x, int32_t y) override;
    int update() override;
    void draw() override;

    std::map<int32_t, Tether> tethers; // by object id, ordered
    bool bled = true;
    int32_t fadeTime = 0; // ms since it stopped; 0 = flying
};

// Kind 28: a suriken that homes back to its thrower and cuts what it meets
// until its durability (2000, 10 per hit) is spent.
class Suriken : public Projectile {
public:
    Suriken(int32_t owner, int32_t x, int32_t y, float angle);
    int hitWall(int32_t x, int32_t y) override;
    int hitObject(WorldObject *object, int32_t x, int32_t y) override;
    int hitElement(int32_t element, int32_t x, int32_t y) override;
    int update() override;
    void draw() override;

    bool bled = false;
};

// Kind 29: the Gauss ray: passes through up to three bodies per tick (100
// damage budget, 40 per body), stops at walls.
class GaussRay : public Projectile {
public:
    GaussRay(int32_t owner, int32_t x, int32_t y, float angle);
    int hitWall(int32_t x, int32_t y) override;
    int hitObject(WorldObject *object, int32_t x, int32_t y) override;
    int hitElement(int32_t element, int32_t x, int32_t y) override;
    int update() override;
    void draw() override;
    void endFlight(int32_t x, int32_t y);

    bool bled = false;
    int32_t trail = -655360;
    int32_t effectDistance[3] = {0, 0, 0}; // -1 = done
};

// Kind 30: the Shocker's bolt: flies through objects with twelve sparks
// circling it, and ends at walls and the map border.
class ShockerBolt : public Projectile {
public:
    ShockerBolt(int32_t owner, int32_t x, int32_t y, float angle);
    int hitWall(int32_t x, int32_t y) override;
    int hitObject(WorldObject *object, int32_t x, int32_t y) override;
    int hitElement(int32_t element, int32_t x, int32_t y) override;

    static constexpr int SparkCount = 12;
};

// Kind 31: a spark homing on its bolt; damages what it touches every tick and
// vanishes with its bolt.
class ShockerSpark : public Projectile {
public:
    ShockerSpark(int32_t owner, int32_t x, int32_t y, int32_t boltId);
    void forget(int32_t objectId) override;
    int hitWall(int32_t x, int32_t y) override;
    int hitObject(WorldObject *object, int32_t x, int32_t y) override;
    int hitElement(int32_t element, int32_t x, int32_t y) override;
    int update() override;
    void draw() override;

    int32_t bolt = 0;
};

// Kind 32: one tick of a blade's stroke.
class MeleeHit : public Projectile {
public:
    MeleeHit(int32_t owner, int32_t x, int32_t y, float angle, float speed, float damage);
    int hitObject(WorldObject *object, int32_t x, int32_t y) override;
    int hitElement(int32_t element, int32_t x, int32_t y) override;
    int update() override;
};
