#pragma once
// Items: everything a soldier can carry or pick up. The pick-ups (kinds 55 to
// 63), the guns (kinds 38 to 54, world/gun.h) and the carried-items group
// (kind 37) are items. An item lies on the ground bobbing and swaying, may
// blink out after a lifetime, hops when it is dropped, draws a shadow, a
// sprite and a glow, and belongs to at most one carried group, whose holder
// then carries it.
//
// Every item is in the global item list (oldest first) from its construction
// to its destruction; the soldier's pick-up walks it.

#include "engine/sound.h"
#include "engine/texture.h"
#include "world/body.h"

#include <cstdint>
#include <vector>

// Object kinds of the items.
enum : int32_t {
    KindCarriedGroup = 37,
    KindFirstGun = 38,
    KindLastGun = 54,
    KindWeapon = 55,
    KindBullets = 56,
    KindGrenades = 57, // a factory kind: made as Bullets(6), whose object kind is 56
    KindAid = 58,
    KindStimpack = 59,
    KindInvisibility = 60,
    KindDetector = 61,
    KindShield = 62,
    KindSlowmo = 63,
};

// The Bullets value that stands for grenades.
constexpr int32_t GrenadeSlot = 6;

class Item : public Body {
public:
    // Body(kind, 2, 0), object flag 0x20, lifetime -1, appended to the item list.
    explicit Item(int32_t kind);
    // Leaves its group and the item list.
    ~Item() override;
    Item *asItem() override { return this; }

    void forget(int32_t objectId) override;
    // The physics step, then resting (lifetime, bobbing) or the hop.
    int update() override;
    void drawUnder() override;
    void draw() override;
    void drawOver() override;
    // Items stop at walls.
    int hitElement(int32_t element, int32_t x, int32_t y) override;
    // Called after the holder changed (empty).
    virtual void ownerChanged();

    // Unlinks the item from its group (the group's count - 1); group, holder,
    // member links and height 0, then ownerChanged(). Nothing when in no group.
    void leaveGroup();
    // Off the grid, out of its old group, first in the member list of the
    // group, holder = the group's holder, ownerChanged(), then the holder's
    // touch(id). Nothing for an id that is no carried group, nor when this
    // item is a carried group itself.
    void joinGroup(int32_t groupId);
    // Out of its group, placed at (x, y), thrown toward angle with a small hop.
    void drop(int32_t x, int32_t y, float angle);

    // The draw alpha: 1, or the blink of the last 4000 ms of a lifetime.
    float blinkAlpha() const;
    // Half-size of the sprite (16.16) at the current height.
    int32_t spriteHalfSize() const;

    // --- fields, in declared order ----------------------------------------
    HeldId group{this};  // the CarriedGroup it belongs to
    HeldId holder{this}; // the object that carries it
    float height = 0.0f; // above the ground
    float phase = 0.0f;  // bobbing phase at rest, vertical speed while falling
    bool bobs = false;
    int32_t lifetime = -1; // ms while resting; -1 = forever
    float alpha = 1.0f;    // the alpha of the last draw
    GTexture texture;      // the sprite
    float spriteSize = 2.4f; // half-size of the sprite in cells
    int32_t prevMember = 0, nextMember = 0;
    int32_t nextItem = 0, prevItem = 0;
};

// The group of the things an object carries (kind 37): a list of member
// items. Made by WorldObject::addCarried and the soldier set-up; removing it
// removes every member, and a holder that still names it forgets it.
class CarriedGroup : public Item {
public:
    CarriedGroup();
    ~CarriedGroup() override;
    // Every member's holder becomes the group's holder, then the member's
    // ownerChanged().
    void ownerChanged() override;

    // The member ids in list order (first member first).
    std::vector<int32_t> members() const;

    int32_t firstMember = 0;
    int32_t lastMember = 0;
    int32_t memberCount = 0;
};

// Kind 55: gives the gun of weapon slot value (1..4) of the soldier's person.
class Weapon : public Item {
public:
    explicit Weapon(int32_t slot);
    void draw() override;
    int32_t value;
};

// Kind 56 (and 57 with value 6): one clip of spare rounds of weapon slot
// value (1..4), or one grenade (6).
class Bullets : public Item {
public:
    explicit Bullets(int32_t slot);
    void draw() override;
    int32_t value;
};

// Kind 58: 20 health up to the soldier's maximum.
class Aid : public Item {
public:
    Aid();
};

// Kinds 59..63: the timed items (item codes 0..4), drawn with a turning corona.
class BonusItem : public Item {
public:
    BonusItem(int32_t kind, int32_t code, const GColor &corona);
    void draw() override;
    int32_t code;
    GColor coronaColor;
};

class Stimpack : public BonusItem {
public:
    Stimpack();
};
class Invisibility : public BonusItem {
public:
    Invisibility();
};
class Detector : public BonusItem {
public:
    Detector();
};
class Shield : public BonusItem {
public:
    Shield();
};
class Slowmo : public BonusItem {
public:
    Slowmo();
};

// The item of an id (an object with flag 0x20), or null.
Item *itemById(int32_t id);
// The carried group of an id, or null.
CarriedGroup *groupById(int32_t id);
// The pick-up item made for kind 55..63 (value: the slot of 55 and 56), or
// null for another kind or when the object table is full.
Item *createPickUp(int32_t kind, int32_t value);

// The global item list: head = the oldest (first) item, tail = the newest.
extern IdList g_items;

// Pictures of the items, filled by the world resources at a map load. An
// empty handle draws nothing.
struct ItemArt {
    GTexture weaponBack;  // "textures/items/weaponBack.jpg"
    GTexture bonus;       // "textures/items/bonus.jpg"
    GTexture aid;         // "textures/items/aid.jpg"
    GTexture icons[5];    // stimpack, invisibility, detector, shield, slowmo
    GTexture corona;      // "textures/game/corona.jpg"
    GTexture light;       // the light sprite (glow) drawn over items
    GTexture weapons[17]; // the gun pictures by kind - 38
    GTexture grenade;     // "textures/weapons/grenade.jpg"
};
extern ItemArt g_itemArt;
