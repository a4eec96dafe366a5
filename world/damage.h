#pragma once
// All harm in the world: damage to one object (with the soldiers' damage
// sharing, kill credit and experience), area hits (falling damage and push,
// fire/poison/freeze, blood, particles, crater, sound) and damage to the
// destructible walls of the map.

#include <cstdint>

class SoundBuffer;
class WorldObject;

// What damage needs of a soldier (object flag 0x8); the soldier class
// implements it next to its Body base.
class SoldierDamage {
public:
    virtual ~SoldierDamage();
    // The empathy perk level, 0..3.
    virtual int32_t empathyLevel() const = 0;
    virtual void addDamageTaken(float amount) = 0;
    virtual void addDamageDealt(float amount) = 0;
    virtual void addKill() = 0;
    // Experience from a kill (shared between the soldiers when the game says so).
    virtual void addExperience(float amount) = 0;
};

// The soldier part of an object, or null.
SoldierDamage *soldierOf(WorldObject *object);

// Damage (may be 0) and a push along angle by force x mobility. The attacker
// id may be 0; a target id without object does nothing.
void applyDamage(int32_t attackerId, int32_t targetId, float amount, float angle, float force);

// Everything within radius cells of (x, y) (16.16) on grid layers 0 and 1,
// each object once per call: k = 1 - dist / radius falls off to 0 at the
// radius (exactly at the radius nothing is hit). The attacker and its side
// are spared unless the attacker id is 0. The sound plays (with effects on)
// at volume 1.
void applyAreaHit(int32_t x, int32_t y, float damage, int32_t radius, int32_t force,
                  int32_t attackerId, float fire, float poison, float freeze, int32_t splinters,
                  int32_t particleRounds, int32_t craterSize, float bloodFactor,
                  const SoundBuffer &sound);

// Damages the wall of a wall edge id; at 0 health the wall opens and the
// mission is told its name. Indestructible walls (-1) never change.
void damageMapElement(int32_t element, float amount);
