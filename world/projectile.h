#pragma once
// Projectile: the base of every shot in flight (object kinds 16 to 32). A
// body that belongs to an owner, carries a damage value and the owner's
// elemental loads, may home on a target (steering through the map's routing
// portals) and counts the distance it has flown.
//
// A projectile refers to its owner and target by id only and forgets both
// when they are destroyed (ids are reused at once). It judges "same side" by
// the side it was given at construction: its owner's, or none at all for a
// projectile made without an owner.
//
// Projectiles are made through spawnShot(), which answers null when the
// object table is full; every caller copes with that.

#include "world/body.h"

#include <cstdint>
#include <utility>

// Projectile kinds (21 and 24 have no class).
enum ShotKind : int32_t {
    KindBullet = 16,
    KindPlasmaShot = 17,
    KindIonShot = 18,
    KindRocket = 19,
    KindFlame = 20,
    KindGrenade = 22,
    KindCapsule = 23,
    KindMine = 25,
    KindDisk = 26,
    KindBfgBall = 27,
    KindSuriken = 28,
    KindGaussRay = 29,
    KindShockerBolt = 30,
    KindShockerSpark = 31,
    KindMeleeHit = 32,
};

class Projectile : public Body {
public:
    // Body(kind, layer, the owner's side or 0), object flags 0x10 and 0x200,
    // the damage, setOwner(ownerId), heading = angle, setPosition(x, y).
    // With the object table full the projectile has id 0 and does nothing.
    Projectile(int32_t kind, int32_t layer, int32_t ownerId, int32_t x, int32_t y, float angle,
               float damage);
    // Leaves the owner's list of live projectiles.
    ~Projectile() override;

    // Drops the owner and the target when they are destroyed. A class that
    // forgets more calls keepForgetWalk(): the walk may pass over projectiles.
    void forget(int32_t objectId) override;
    // Homing, the physics step, the flown distance. 0 when removed.
    int update() override;

    // --- operations ------------------------------------------------------------
    // owner := id; a soldier owner gets this shot appended to its list of
    // live projectiles and, while its element ability is active, hands its
    // fire, poison and freeze levels x 0.2 to the loads.
    void setOwner(int32_t id);
    // A fixed target to home on.
    void setTarget(int32_t id);
    // Raises the object's fire, poison and freeze by the loads (the owner as
    // the source).
    void passLoads(WorldObject *object) const;
    // fireLoad + poisonLoad + freezeLoad.
    float loads() const { return fireLoad + poisonLoad + freezeLoad; }
    // The object is on this projectile's side (never for a projectile made
    // without an owner).
    bool sameSide(const WorldObject *object) const;
    // The owner object, or null.
    WorldObject *ownerObject() const;
    // The speed along the velocity.
    float currentSpeed() const;

    // --- fields, in declared order ----------------------------------------------
    HeldId owner{this};
    float damage = 0.0f;
    int32_t flown = 0; // 16.16 distance flown
    float fireLoad = 0.0f, poisonLoad = 0.0f, freezeLoad = 0.0f;
    bool homing = false;
    bool fixedTarget = false;
    float turnRate = 0.0f;
    bool keepSpeed = false;
    int32_t nextShot = 0, prevShot = 0; // the owner's list of live projectiles
    // The side the projectile fights for: its owner's at construction, -1
    // without an owner.
    int32_t shotSide = -1;

protected:
    // The homing step of the update (target choice and steering).
    void steer();
    // Re-pick: the nearest creature body, each nearer one taken with a
    // chance of one in three (the last body of the list always).
    int32_t pickTarget();
};

// The projectile of an id (an object with flag 0x10), or null.
Projectile *projectileById(int32_t id);

// Makes a projectile of class T; null when the object table is full (no id
// could be taken).
template <class T, class... Args>
T *spawnShot(Args &&...args)
{
    if (objectTableFull())
        return nullptr;
    T *shot = new T(std::forward<Args>(args)...);
    if (shot->id == 0) {
        delete shot;
        return nullptr;
    }
    return shot;
}
