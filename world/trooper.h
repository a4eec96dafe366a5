#pragma once
// The player's soldier (kind 1, layer 2, side 1): a body with a person (0..4),
// four weapon slots with spare rounds, grenades, up to five timed items,
// experience, a character level with perk points, fifteen perk levels, two
// charged abilities (the element ability and adrenalin), movement by four
// direction flags, aiming at a point (aimX, aimY of Body), automatic pick-up
// of items near it and, with the telekinetic perk, of items under its aim.
//
// One soldier per player; every soldier is in the soldier list (newest
// first). The command interpreter sets the flags, the aim point and the
// selections; the guns read the fields they need (person, perk levels,
// sharpness, secondGun, selectedSlot, spareRounds, ...) directly.

#include "engine/sound.h"
#include "engine/texture.h"
#include "world/body.h"
#include "world/damage.h"
#include "world/game.h"

#include <cstdint>
#include <functional>
#include <map>

class Gun;

// Item codes of the timed items (pick-up kinds 59..63).
enum ItemCode : int32_t {
    ItemStimpack = 0,
    ItemInvisibility = 1,
    ItemDetector = 2,
    ItemShield = 3,
    ItemSlowmo = 4,
};
constexpr int32_t ItemEntries = 5;
// An item entry stays listed until its time falls to this (the grace period).
constexpr int32_t ItemGrace = -1000;

class Trooper : public Body, public SoldierDamage {
public:
    // Kind 1, layer 2, side 1; linked at the head of the soldier list.
    explicit Trooper(int32_t person);
    // Unlinks it, frees the projectiles it owns from it, removes its carried
    // group and empties the telekinesis entries.
    ~Trooper() override;

    // --- virtual operations ----------------------------------------------------
    void killed(WorldObject *killer) override;
    // An object joined the carried group: pick-ups give what they hold, guns
    // of the person's row take their slot.
    void touch(int32_t objectId) override;
    void forget(int32_t objectId) override;
    // Body's plain exchange. Final: the physics step takes it without the
    // call (plainObjectHits).
    int hitObject(WorldObject *object, int32_t x, int32_t y) final;
    // The soldier's update (abilities, items, pick-up, movement, physics,
    // triggers). Returns 0 when the soldier has been removed.
    int update() override;
    void drawUnder() override;
    void draw() override;
    void drawOver() override;
    Trooper *asTrooper() override { return this; }
    SoldierDamage *asSoldierDamage() override { return this; }

    // --- SoldierDamage ----------------------------------------------------------
    int32_t empathyLevel() const override;
    void addDamageTaken(float amount) override;
    void addDamageDealt(float amount) override;
    void addKill() override;
    // Shared among the soldiers when the set-up says so (g_sharedExperience).
    void addExperience(float amount) override;

    // --- operations -----------------------------------------------------------
    // (health perk level + 5) x 20.
    float maxHealth() const;
    // Back to full health on layer 2 (a dead soldier counts as living again).
    void resetHealth();
    // Experience and levels: one perk point per level, level 45 at most.
    void gainExperience(float amount);
    // Takes one level of a perk when it is available (uses a perk point).
    // False when refused.
    bool takePerk(int32_t perk);
    // 0 the element ability, 1 adrenalin; starts it when allowed and charged.
    void activateAbility(int32_t n);
    // Index of the entry of an item code, or -1.
    int32_t itemIndex(int32_t code) const;
    // The code is held with time left.
    bool hasItem(int32_t code) const;
    // Rounds of a slot: -1 for slot 1 (unlimited), else spare plus the
    // slot's clip. 0 for a slot outside 1..4.
    int32_t ammo(int32_t slot) const;
    // Selects slot n (1..4) when it holds a gun; anything else is refused
    // (false).
    bool selectWeapon(int32_t n);
    void nextWeapon();
    void previousWeapon();
    // The secondary attack: detonates the own mines when the mine launcher
    // is selected, else throws a grenade toward the aim point.
    void throwGrenade();
    // The gun of slot 1..4 of the person's row into the carried group (a
    // second slot-1 gun sets secondGun). False when the slot is held.
    bool giveGun(int32_t slot);
    // A clip of spare rounds of a slot, or one grenade (slot 6). False when
    // nothing was added.
    bool giveAmmo(int32_t slot);
    // Takes an item lying on the map; false when it is left lying.
    bool pickUp(int32_t objectId);
    // The gun of a slot 1..4, or null.
    Gun *slotWeapon(int32_t slot) const;
    // The selected gun, or null.
    Gun *selectedGun() const;

    // Called by a held gun whose trigger is held with an empty clip: with
    // auto-switch on and no spare rounds for the slot, asks the controller
    // once for the next-weapon command (g_trooperHooks.nextWeaponCommand);
    // no further request is made until the selected slot changes or the
    // slot has rounds again (the command may take several ticks to arrive).
    void requestAutoSwitch(int32_t slot);

    // Highest of the fire, poison and freeze levels.
    int32_t elementLevel() const;

    // --- fields, in declared order ----------------------------------------
    int32_t person = 0; // 0..4
    int32_t playerSlot = 0; // 1..15, 0 = none
    bool moveDown = false, moveUp = false, moveLeft = false, moveRight = false; // up is +y (up the screen)
    bool firing = false;
    bool flashlight = false;
    int32_t level = 1;
    float experience = 0.0f;
    int32_t perkPoints = 0;
    int32_t perkLevel[PerkSlots] = {};
    float damageDealt = 0.0f, damageTaken = 0.0f;
    int32_t kills = 0;
    float elementCharge = 1.0f;
    bool elementActive = false;
    float adrenalinCharge = 1.0f;
    bool adrenalinActive = false;
    float sharpnessRate = 0.0005f; // per ms
    float sharpness = 1.0f;        // 0..1
    int32_t itemCode[ItemEntries] = {-1, -1, -1, -1, -1};
    int32_t itemTime[ItemEntries] = {};
    int32_t itemCount = 0;
    int32_t detectorTimer = 0, shieldTimer = 0;
    // Items under the aim: id -> ms (ordered: game logic walks it).
    std::map<int32_t, int32_t> telekinesis;
    int32_t trooperPrev = 0, trooperNext = 0;
    // The soldier's live projectiles (chained by the projectiles' nextShot
    // and prevShot): first and last id.
    int32_t ownedHead = 0, ownedTail = 0;
    int32_t grenades = 0;
    bool secondGun = false;
    int32_t slotGun[10] = {};
    int32_t spareRounds[10] = {};
    int32_t selectedSlot = 0; // 0 = none, else 1..4
    // The slot for which a next-weapon command was asked and not yet seen
    // acted on (0 = none).
    int32_t autoSwitchSlot = 0;

private:
    // The angle from the soldier to his aim point: the way he faces.
    float angleToAim() const;
    void updateItems();
    void updateAbilities();
    void updatePickUp();
    void updateTelekinesis();
    void applyMovement();
    void runTriggers();
    bool takeTimedItem(int32_t code);
};

// The soldier of an id, or null.
Trooper *trooperById(int32_t id);

// The soldier list (head = newest) and the number of living soldiers.
extern IdList g_troopers;
extern int32_t g_livingTroopers;
// The shared-experience option of the running game's set-up (the
// controller sets it when a game starts).
extern bool g_sharedExperience;
// The number of players of the running game (the controller sets it when a
// game starts); 0 counts the soldiers instead.
extern int32_t g_playerCount;
int32_t playerCount();

// What the soldier asks of the game controller; a hook that is not set is
// skipped.
struct TrooperHooks {
    // Queue the "nextWeapon" command for the soldier's player. Answers false
    // when no command was queued (not the local player, a replay).
    std::function<bool(int32_t trooperId)> nextWeaponCommand;
    // The soldier has been dead for 2000 ms or more (called every tick then).
    std::function<void(int32_t trooperId)> soldierDead;
    // The soldier took a pick-up: its object kind (55 to 63) and, for a
    // weapon or bullets, its slot (6 = grenades), else 0. It changes nothing
    // in the world itself: at most it queues the local player's command.
    std::function<void(int32_t trooperId, int32_t kind, int32_t value)> itemTaken;
};
extern TrooperHooks g_trooperHooks;

// Effects that the soldier makes (only with effects on); the effect classes
// implement and install it.
class TrooperFx {
public:
    virtual ~TrooperFx();
    // The ring where a pick-up was taken (type 11: start 0, end 20, growth
    // 20) in the soldier's colour.
    virtual void pickUpRing(int32_t x, int32_t y, const GColor &colour) = 0;
    // The detector's ping on an object that stamps the grid.
    virtual void detectorPing(int32_t objectId) = 0;
};
extern TrooperFx *g_trooperFx;

// Pictures and sounds of the soldiers, filled by the world resources at a
// map load. Empty handles draw and play nothing.
struct TrooperArt {
    // Frame sets per person: 0 alive (walk), 1 dead, 2 the sword swing
    // (person 4 only); 32 frames each.
    GTexture frames[5][3][32];
    GTexture light;     // the white glow (light sprite)
    GTexture lightCone; // the flashlight cone
    SoundBuffer manDie[4];
    SoundBuffer womanDie[4];
    SoundBuffer shield;
};
extern TrooperArt g_trooperArt;
