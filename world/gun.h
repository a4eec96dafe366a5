#pragma once
// Guns: the carriable weapons (object kinds 38 to 54) that a soldier holds in
// its four weapon slots. Lying on the ground a gun is an item like any other.
// Held, its holder passes the state of the fire control to trigger() every
// tick; the trigger decides from the gun table, the game clock and the
// holder's perks whether the gun fires now. The gun's own update refills the
// clip from the holder's spare rounds after a pause without shots.
//
// The gun table is the one per-kind table of numbers that the guns and the
// soldier read (slot, picture, clip, cadence, reload, spare maximum).

#include "world/item.h"

#include <cstdint>
#include <map>

class Trooper;

// Gun kinds.
enum GunKind : int32_t {
    KindAk = 38,
    KindRocketLauncher = 39,
    KindWave = 40,
    KindMinigun = 41,
    KindFlamethrower = 42,
    KindReaper = 43,
    KindBfg = 44,
    KindGauss = 45,
    KindMineLauncher = 46,
    KindSmartRocketLauncher = 47,
    KindIonRifle = 48,
    KindPlasmaShotgun = 49,
    KindLighting = 50,
    KindSword = 51,
    KindGrenadeLauncher = 52,
    KindSurikenLauncher = 53,
    KindShocker = 54,
};
constexpr int32_t GunKindCount = 17;

// One row of the gun table.
struct GunRow {
    int32_t slot = 0;          // the holder's weapon slot 1..4
    int32_t textureIndex = 0;  // picture in the weapon texture array, 0..16
    int32_t clipSize = 0;      // shots in a full clip; -1 = unlimited
    int32_t fireInterval = 0;  // ms between shots before perk factors
    int32_t reloadTime = 0;    // ms without a shot before the clip refills
    int32_t reserve = 0;       // kept with the row; nothing reads it
    int32_t maxSpare = 0;      // spare maximum of the slot before the strength factor
};

// Stores a row (a later row of the same kind replaces the earlier). Note the
// order: the texture index comes before the slot.
void addGunRow(int32_t kind, int32_t textureIndex, int32_t slot, int32_t clipSize,
               int32_t fireInterval, int32_t reloadTime, int32_t reserve, int32_t maxSpare);
// Adds the seventeen rows of the game (done on first use of the table; the
// Game object may call it again, which changes nothing).
void fillGunTable();
// The row of a gun kind, or null for a kind without a row.
const GunRow *gunRow(int32_t kind);
// The whole table, by kind (ordered).
const std::map<int32_t, GunRow> &gunTable();

class Gun : public Item {
public:
    // Item(kind), object flag 0x40, trigger released, no shot yet, a full clip.
    explicit Gun(int32_t kind);

    // Reload, then the item update.
    int update() override;

    // --- virtual operations added by Gun, in this order ---------------------
    // Extra draw of a held gun, called by the holder's draw (in the holder's
    // frame, turned by its heading).
    virtual void drawHeld();
    // Extra draw at the muzzle, called by the holder's draw-over pass (at the
    // holder's position, not turned).
    virtual void drawHeldFlash();
    // Shoots once; called by trigger().
    virtual void fire();

    // --- operations -----------------------------------------------------------
    // Called by the holder's update every tick with the fire control's state:
    // fires when the cadence allows (at most one shot per tick) and counts the
    // shot; with an empty clip asks the holder to switch weapons.
    void trigger(bool pressed);
    // The muzzle point (16.16): the far point, or 0.3 of the forward offset
    // when near. Projectiles start at the near point, flashes at the far one.
    void muzzlePosition(int32_t &x, int32_t &y, bool near) const;
    // The point beside the holder where casings fly out.
    void sidePosition(int32_t &x, int32_t &y) const;
    // The unrotated hand offset of the held draws (20 cells per unit).
    void heldOffset(int32_t &x, int32_t &y) const;
    // While the holder's element ability is active: raises the object's
    // fire, poison and freeze by the holder's perk levels x factor x 0.2.
    void passHolderStatus(WorldObject *object, float factor) const;

    // The soldier holding the gun, or null.
    Trooper *holderTrooper() const;
    // This gun's row (never null for the kinds 38..54).
    const GunRow *row() const;

    // --- fields, in declared order ----------------------------------------------
    bool triggerHeld = false;
    int32_t lastShotTime = 0; // g_gameTime of the last shot
    int32_t ammo = 0;         // shots left in the clip; -1 for an unlimited clip

protected:
    // The holder's heading plus a spread from its sharpness: spread =
    // (1 - sharpness) x pi / k, the offset drawn from gameRandomFloat when
    // the spread is not 0.
    float spreadAngle(float k) const;
    // After a shot: the holder's sharpness lowered by step, at least 0.
    void lowerSharpness(float step) const;
};

// The gun of an id (an object with flag 0x40), or null.
Gun *gunById(int32_t id);

// A new gun of kind 38..54, unplaced; null for another kind and when the
// object table is full. The object factory makes guns through it.
WorldObject *createGun(int32_t kind);

// --- the kinds ------------------------------------------------------------------

class Ak : public Gun {
public:
    Ak();
    void fire() override;
};

class RocketLauncher : public Gun {
public:
    RocketLauncher();
    void fire() override;
};

class Wave : public Gun {
public:
    Wave();
    void fire() override;
};

class Minigun : public Gun {
public:
    Minigun();
    void fire() override;
};

class Flamethrower : public Gun {
public:
    Flamethrower();
    void fire() override;
};

class Reaper : public Gun {
public:
    Reaper();
    void fire() override;
};

class Bfg : public Gun {
public:
    Bfg();
    void fire() override;
};

class Gauss : public Gun {
public:
    Gauss();
    void fire() override;
};

class MineLauncher : public Gun {
public:
    MineLauncher();
    void fire() override;
};

class SmartRocketLauncher : public Gun {
public:
    SmartRocketLauncher();
    void fire() override;
};

class IonRifle : public Gun {
public:
    IonRifle();
    void fire() override;
};

class PlasmaShotgun : public Gun {
public:
    PlasmaShotgun();
    void fire() override;
};

// Bolts to every enemy body within 30 cells of the muzzle; a shot that finds
// nobody costs nothing.
class Lighting : public Gun {
public:
    Lighting();
    void drawHeld() override;
    void drawHeldFlash() override;
    void fire() override;
};

// The blade: no clip, no fire(); while the trigger is held the swing runs and
// strikes with short-lived MeleeHits along the blade.
class Sword : public Gun {
public:
    Sword();
    int update() override;
    // The swing stops at once (the holder died).
    void stopSwing();

    bool swinging = false;
    int32_t swingTime = 0; // ms into the 640 ms swing
};

class GrenadeLauncher : public Gun {
public:
    GrenadeLauncher();
    void fire() override;
};

class SurikenLauncher : public Gun {
public:
    SurikenLauncher();
    void fire() override;
};

class Shocker : public Gun {
public:
    Shocker();
    void fire() override;
};
