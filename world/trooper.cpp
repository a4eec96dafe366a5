/*
 * Implements the player's soldier: its place in the id-linked soldier list, the living count,
 * health and death, experience and perks, timed items, weapon slots, pick-ups and drawing.
 * g_troopers and g_livingTroopers are shared state. The constructor, destructor, resetHealth and
 * killed keep them in step, and each treats health 0 as the dead state. Each tick, update() does
 * these steps in order: mass from strength, items, detector and shield, abilities, regeneration,
 * sharpness, pick-up, telekinesis, movement forces, Body::update and, for a soldier still alive,
 * the triggers. A dead soldier only runs his items down and counts his death time.
 */
#include "world/trooper.h"

#include "world/clocks.h"
#include "world/events.h"
#include "world/geometry.h"
#include "world/gun.h"
#include "world/gunfx.h"
#include "world/item.h"
#include "world/itemdraw.h"
#include "world/objectfactory.h"
#include "world/projectile.h"
#include "world/projectilekinds.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

// A doubly linked list held by ids through trooperPrev and trooperNext, with new soldiers pushed
// at the head and count kept by the constructor and destructor.
IdList g_troopers;
// Raised by resetHealth when the soldier was at 0, lowered by killed and by the destructor of a
// soldier whose health is not 0.
int32_t g_livingTroopers = 0;
bool g_sharedExperience = false;
// Read by playerCount() only when positive.
int32_t g_playerCount = 0;
TrooperHooks g_trooperHooks;
// Cleared by the installed instance's destructor.
TrooperFx *g_trooperFx = nullptr;
TrooperArt g_trooperArt;

TrooperFx::~TrooperFx()
{
    // Only the installed instance clears the pointer, so destroying another TrooperFx leaves the
    // installed one in place.
    if (g_trooperFx == this)
        g_trooperFx = nullptr;
}

namespace {

// The object kind passed to the Body constructor.
constexpr int32_t KindTrooperObject = 1;
constexpr int32_t DetectorPeriod = 1000; // ms of detector time between pings
constexpr int32_t ShieldPeriod = 800;    // ms of shield time between pushes

// Turns a perk level into a table index. For example, level 7 with count 4 gives 3, and -1 gives
// 0; count must be at least 1 for std::clamp.
int32_t perkIndex(int32_t level, int32_t count)
{
    return std::clamp(level, 0, count - 1);
}


// The distance of two 16.16 points, in 16.16 units.
float distance(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // Subtracting in 64 bits keeps the difference of two far-apart 16.16 coordinates from
    // overflowing 32 bits.
    return vectorLength(float(int64_t(x2) - int64_t(x1)), float(int64_t(y2) - int64_t(y1)));
}

} // namespace

// Only objects flagged ObjSoldier are returned, so an id held by another kind of object gives
// null.
Trooper *trooperById(int32_t id)
{
    WorldObject *o = objectById(id);
    return (o && (o->flags & ObjSoldier)) ? o->asTrooper() : nullptr;
}

int32_t playerCount()
{
    // Falls back to the soldiers in the list when the controller set no player count.
    return g_playerCount > 0 ? g_playerCount : g_troopers.count;
}

// --- life -------------------------------------------------------------------------

Trooper::Trooper(int32_t person_) : Body(KindTrooperObject, 2, 1), person(std::clamp(person_, 0, PersonCount - 1))
{
    // Lets the physics step take the plain exchange without calling hitObject.
    plainObjectHits = true;
    setMass(200.0f);
    footprint = 4;
    gridLayer = 0;
    travelVelocity = 10.0f;
    friction = 0.005f;
    bounce = 0.4f;
    bleeds = 1;
    flags |= ObjSoldier | ObjFriction | ObjGrid | ObjLiving;
    // A soldier without an id is not linked; the destructor skips unlinking by the same test.
    if (id == 0)
        return;
    // Pushes at the head. If there was an old head, it now points back to him; otherwise the list
    // was empty and he is also the tail.
    trooperPrev = 0;
    trooperNext = g_troopers.head;
    if (Trooper *h = trooperById(g_troopers.head))
        h->trooperPrev = id;
    else
        g_troopers.tail = id;
    g_troopers.head = id;
    ++g_troopers.count;
}

Trooper::~Trooper()
{
    // Matches the constructor: an unlinked soldier has nothing to undo.
    if (id == 0)
        return;
    // A missing neighbour means he was at that end. The end pointer moves only if it really names
    // him, so a stale link cannot clobber another soldier's place.
    Trooper *p = trooperById(trooperPrev);
    Trooper *n = trooperById(trooperNext);
    if (p)
        p->trooperNext = trooperNext;
    else if (g_troopers.head == id)
        g_troopers.head = trooperNext;
    if (n)
        n->trooperPrev = trooperPrev;
    else if (g_troopers.tail == id)
        g_troopers.tail = trooperPrev;
    trooperPrev = trooperNext = 0;
    // The living count is lowered only for a soldier not at 0, because killed already lowered it
    // for a dead one.
    --g_troopers.count;
    // A living soldier that goes (a map unload) no longer counts.
    if (health != 0.0f)
        --g_livingTroopers;

    // The projectiles it owns fly on without an owner.
    for (int32_t s = ownedHead; s;) {
        // nextShot is read before the links are cleared, and the walk stops at an id that no
        // longer names a projectile.
        Projectile *shot = projectileById(s);
        if (!shot)
            break;
        s = shot->nextShot;
        shot->owner = 0;
        shot->nextShot = shot->prevShot = 0;
    }
    ownedHead = ownedTail = 0;
    dropCarriedGroup();
    telekinesis.clear();
}

float Trooper::maxHealth() const
{
    // For example, health perk 0 gives 100 and perk 3 gives 160.
    return float(perkLevel[PerkHealth] + 5) * 20.0f;
}

void Trooper::resetHealth()
{
    // Only a dead soldier is counted again, so resetting a living one does not count him twice.
    if (health == 0.0f)
        ++g_livingTroopers;
    // Layer 2 is the living layer; killed moves him to 0.
    setLayer(2);
    health = maxHealth();
}

void Trooper::killed(WorldObject *)
{
    // A second kill is ignored, so the living count is lowered once per death.
    if (health == 0.0f)
        return;
    health = 0.0f;
    setLayer(0);
    // The timer restarts so the death frames and the 2000 ms soldierDead report count from the
    // moment of death.
    timer = 0;
    --g_livingTroopers;
    if (person == 4) {
        if (Sword *sword = dynamic_cast<Sword *>(slotWeapon(1)))
            sword->stopSwing();
    }
    if (g_effectsOn && soundSystem) {
        const SoundBuffer *set = person == 3 ? g_trooperArt.womanDie : g_trooperArt.manDie;
        // Picks one of the four death sounds of the person's set.
        soundSystem->playSound(set[std::rand() % 4], effectsGain(1.0f));
    }
}

int Trooper::hitObject(WorldObject *object, int32_t x, int32_t y)
{
    return Body::hitObject(object, x, y);
}

void Trooper::forget(int32_t objectId)
{
    // Body forgets first; then the telekinesis entry and any slot holding the destroyed id are
    // cleared.
    Body::forget(objectId);
    // Every destruction comes here: most find no telekinesis hold to look in.
    if (!telekinesis.empty())
        telekinesis.erase(objectId);
    // A slot holding the gone gun falls back to 0, so slotWeapon reports it empty.
    for (int32_t &gun : slotGun) {
        if (gun == objectId)
            gun = 0;
    }
}

// --- damage, experience and perks ---------------------------------------------------

int32_t Trooper::empathyLevel() const
{
    return perkLevel[PerkEmpathy];
}

void Trooper::addDamageTaken(float amount)
{
    damageTaken += amount;
}

void Trooper::addDamageDealt(float amount)
{
    damageDealt += amount;
}

void Trooper::addKill()
{
    ++kills;
}

void Trooper::addExperience(float amount)
{
    // Ends at the top level, whether the experience is shared or not.
    if (level >= LevelCount)
        return;
    const int32_t players = playerCount();
    // With shared experience, every listed soldier, the earner included, gets amount / players.
    // For example, 90 with 3 players gives 30 to each.
    if (players > 1 && g_sharedExperience) {
        const float share = amount / float(players);
        for (int32_t i = g_troopers.head; i;) {
            Trooper *t = trooperById(i);
            if (!t)
                break;
            i = t->trooperNext;
            t->gainExperience(share);
        }
        return;
    }
    gainExperience(amount);
}

void Trooper::gainExperience(float amount)
{
    experience += amount;
    bool reached = false;
    // The loop can pass several thresholds in one gain, one perk point for each. The threshold for
    // the next level is indexed by the current level.
    while (level < LevelCount && experience >= float(g_levelThresholds[level])) {
        ++perkPoints;
        ++level;
        reached = level == LevelCount;
    }
    // Reached only when this gain took him to LevelCount; his experience is then pinned at the
    // last threshold.
    if (reached)
        experience = float(g_levelThresholds[LevelCount]);
}

bool Trooper::takePerk(int32_t perk)
{
    // The range check comes before perkLevel is indexed.
    if (perk < 0 || perk >= PerkCount)
        return false;
    if (!Game::perkAvailable(level, perkPoints, perkLevel, playerCount(), perk, perkLevel[perk] + 1))
        return false;
    --perkPoints;
    // maxHealth is read after the increment. For example, at 90 of 100 going to perk 1, the max
    // becomes 120 and health becomes min(110, 120) = 110.
    ++perkLevel[perk];
    // A dead soldier stays at health 0 (it is counted dead and lies on layer 0).
    // One held above his maximum by adrenalin keeps what he has.
    if (perk == PerkHealth && health != 0.0f)
        health = std::max(health, std::min(health + 20.0f, maxHealth()));
    return true;
}

int32_t Trooper::elementLevel() const
{
    // The element ability's strength is the best of the three element perks.
    return std::max({perkLevel[PerkFire], perkLevel[PerkPoison], perkLevel[PerkFreeze]});
}

void Trooper::activateAbility(int32_t n)
{
    if (n == 0) {
        // Charge must be exactly 1.0; updateAbilities caps the recharge at 1.0 with min, so that
        // value is reached.
        if (elementLevel() > 0 && !elementActive && elementCharge == 1.0f)
            elementActive = true;
    } else if (n == 1) {
        if (perkLevel[PerkAdrenalin] > 0 && !adrenalinActive && adrenalinCharge == 1.0f) {
            adrenalinActive = true;
            // Adrenalin above level 4 adds 50 at once, even past the maximum; the excess drains
            // while adrenalin is inactive.
            if (perkLevel[PerkAdrenalin] > 4 && health != 0.0f)
                health += 50.0f;
        }
    }
}

// --- items ---------------------------------------------------------------------------

int32_t Trooper::itemIndex(int32_t code) const
{
    // Bounded by both itemCount and the array size.
    for (int32_t i = 0; i < itemCount && i < ItemEntries; ++i) {
        if (itemCode[i] == code)
            return i;
    }
    return -1;
}

bool Trooper::hasItem(int32_t code) const
{
    const int32_t i = itemIndex(code);
    // An entry in its grace period (time at or below 0 but above ItemGrace) is listed but not
    // held.
    return i >= 0 && itemTime[i] > 0;
}

bool Trooper::takeTimedItem(int32_t code)
{
    // The code indexes g_itemDurations, so it must be an item code.
    if (code < 0 || code >= ItemEntries)
        return false;
    int32_t i = itemIndex(code);
    if (i < 0) {
        // A new code with all five entries in use is refused.
        if (itemCount >= ItemEntries)
            return false;
        i = itemCount++;
        itemCode[i] = code;
        itemTime[i] = 0;
    }
    const int32_t save = perkIndex(perkLevel[PerkBonusSave], 4);
    // d is the duration scaled by the bonus-save factor. For example, 10000 ms at factor 1.5 gives
    // d = 15000. Taking it with 4000 left gives min(19000, 30000) = 19000; taking it again at
    // 19000 caps at 30000.
    const int32_t d = int32_t(float(g_itemDurations[code]) * g_bonusSaveFactor[save]);
    // An entry that ran out stays listed for a moment below 0: what is left
    // of it is nothing, not a debt on the new one.
    itemTime[i] = std::min(std::max(itemTime[i], 0) + d, 2 * d);
    // The ping and push timers restart at the item's full time. After the next decrement, itemTime
    // falls below them, so the first ping or push comes on the next update.
    if (code == ItemDetector)
        detectorTimer = itemTime[i];
    else if (code == ItemShield)
        shieldTimer = itemTime[i];
    return true;
}

void Trooper::updateItems()
{
    for (int32_t i = 0; i < itemCount;) {
        itemTime[i] -= g_frameTime;
        // A removed entry is shifted out in order, and i is not advanced because the next entry
        // now sits at i.
        if (itemTime[i] <= ItemGrace) {
            for (int32_t j = i; j + 1 < itemCount; ++j) {
                itemCode[j] = itemCode[j + 1];
                itemTime[j] = itemTime[j + 1];
            }
            --itemCount;
            itemCode[itemCount] = -1;
            itemTime[itemCount] = 0;
            continue;
        }
        ++i;
    }
}

// --- weapons ---------------------------------------------------------------------

Gun *Trooper::slotWeapon(int32_t slot) const
{
    // Only slots 1 to 4 hold guns, though slotGun has ten entries.
    if (slot < 1 || slot > 4)
        return nullptr;
    Gun *gun = gunById(slotGun[slot]);
    // A gun that left the soldier's group (dropped) is no longer his.
    if (!gun || gun->holder != id)
        return nullptr;
    return gun;
}

Gun *Trooper::selectedGun() const
{
    return slotWeapon(selectedSlot);
}

int32_t Trooper::ammo(int32_t slot) const
{
    // Slot 1 has unlimited rounds.
    if (slot == 1)
        return -1;
    if (slot < 2 || slot > 4)
        return 0;
    const Gun *gun = slotWeapon(slot);
    // Without a held gun only the spare rounds count.
    return gun ? spareRounds[slot] + gun->ammo : spareRounds[slot];
}

bool Trooper::selectWeapon(int32_t n)
{
    if (n < 1 || n > 4 || !slotWeapon(n))
        return false;
    selectedSlot = n;
    return true;
}

namespace {

bool hasRounds(const Trooper &t, int32_t slot)
{
    const Gun *gun = t.slotWeapon(slot);
    // A slot qualifies for cycling when it holds a gun with rounds in the clip or spare rounds.
    return gun && (gun->ammo != 0 || t.spareRounds[slot] != 0);
}

} // namespace

void Trooper::nextWeapon()
{
    // With no valid selection the search starts after slot 1.
    const int32_t start = selectedSlot >= 1 && selectedSlot <= 4 ? selectedSlot : 1;
    for (int32_t i = 1; i <= 4; ++i) {
        // Forward with wrap. For example, from slot 4, i = 1 gives 1; from slot 2, the fourth try
        // gives 2 again, so the current slot is the last candidate.
        const int32_t s = (start - 1 + i) % 4 + 1;
        if (hasRounds(*this, s)) {
            selectedSlot = s;
            return;
        }
    }
}

void Trooper::previousWeapon()
{
    const int32_t start = selectedSlot >= 1 && selectedSlot <= 4 ? selectedSlot : 1;
    for (int32_t i = 1; i <= 4; ++i) {
        // Backward with wrap. C++ % keeps the sign, so 4 is added: from slot 1, i = 1 gives ((-1)
        // % 4 + 4) % 4 + 1 = 4.
        const int32_t s = ((start - 1 - i) % 4 + 4) % 4 + 1;
        if (hasRounds(*this, s)) {
            selectedSlot = s;
            return;
        }
    }
}

void Trooper::requestAutoSwitch(int32_t slot)
{
    // Nothing is asked while spare rounds remain or auto-switch is off.
    if (!g_weaponAutoSwitch || slot < 1 || slot > 4 || spareRounds[slot] != 0)
        return;
    if (autoSwitchSlot == slot)
        return; // asked already; waiting for the slot to change
    // The slot is recorded only when the hook queued a command, so a refused request is tried
    // again on a later call.
    if (g_trooperHooks.nextWeaponCommand && g_trooperHooks.nextWeaponCommand(id))
        autoSwitchSlot = slot;
}

float Trooper::angleToAim() const
{
    // The difference is taken in 64 bits, as in distance.
    return vectorAngle(float(int64_t(aimX) - int64_t(x)), float(int64_t(aimY) - int64_t(y)));
}

void Trooper::throwGrenade()
{
    // A dead hand throws nothing and sets off nothing.
    if (health <= 0.0f)
        return;
    // With the mine launcher selected, the secondary attack arms his mines instead of throwing.
    const Gun *selected = selectedGun();
    if (selected && selected->kind == KindMineLauncher) {
        // Walks his owned projectiles and arms each mine among them; nextShot is read before
        // arming.
        for (int32_t s = ownedHead; s;) {
            Projectile *shot = projectileById(s);
            if (!shot)
                break;
            s = shot->nextShot;
            if (shot->kind == KindMine)
                static_cast<Mine *>(shot)->arm();
        }
        return;
    }
    // A soldier that is not on the map does not throw.
    if (grenades <= 0 || !placed)
        return;
    // Toward the aim point as it stands now: an aim that came in this tick
    // (the mouse swung just before the throw) has not turned him yet.
    Grenade *grenade = spawnShot<Grenade>(id, x, y, angleToAim());
    // The grenade is counted off only once the object exists.
    if (!grenade)
        return; // the object table is full: the grenade stays in the pouch
    --grenades;
    // Passes distance × 0.00125 to moveAlongHeading. For example, an aim 100 cells away (6553600
    // units) gives 8192 units, an eighth of a cell.
    grenade->moveAlongHeading(distance(x, y, aimX, aimY) * 0.00125f);
}

bool Trooper::giveGun(int32_t slot)
{
    if (slot < 1 || slot > 4)
        return false;
    // A held slot refuses another gun. The one exception is the first repeat of slot 1, which sets
    // secondGun and reports success.
    if (slotWeapon(slot)) {
        if (slot == 1 && !secondGun) {
            secondGun = true;
            return true;
        }
        return false;
    }
    const int32_t kind = weaponSlotKind(person, slot);
    const GunRow *row = gunRow(kind);
    // A kind without a gun row makes no object.
    WorldObject *object = row ? createObject(kind) : nullptr;
    if (!object)
        return false;
    // The created object must be an item; otherwise it is removed again and nothing is given.
    if (!itemById(object->id)) {
        removeObject(object->id);
        return false;
    }
    // Without a carried group (a full table) the gun is not given.
    if (!carryItem(this, object))
        return false;
    // Slots 2 to 4 also get two clips of spare rounds, capped by strength. For example, maxSpare
    // 100 at factor 1.5 gives a limit of 150, and a clip of 30 adds 60.
    if (slot >= 2) {
        const int32_t limit = int32_t(float(row->maxSpare)
                                      * g_strengthAmmoFactor[perkIndex(perkLevel[PerkStrength], 4)]);
        spareRounds[slot] = std::min(spareRounds[slot] + 2 * row->clipSize, limit);
    }
    return true;
}

bool Trooper::giveAmmo(int32_t slot)
{
    const float strength = g_strengthAmmoFactor[perkIndex(perkLevel[PerkStrength], 4)];
    if (slot == GrenadeSlot) {
        // The grenade limit scales with strength like the spare rounds; a full pouch refuses the
        // pick-up.
        const int32_t limit = int32_t(float(GrenadeLimit) * strength);
        if (grenades >= limit)
            return false;
        grenades = std::min(grenades + 1, limit);
        return true;
    }
    // Slot 1 needs no rounds, so its bullets are always taken.
    if (slot == 1)
        return true;
    if (slot < 2 || slot > 4)
        return false;
    const GunRow *row = gunRow(weaponSlotKind(person, slot));
    if (!row)
        return false;
    const int32_t limit = int32_t(float(row->maxSpare) * strength);
    // A full slot refuses, so the pick-up stays on the map.
    if (spareRounds[slot] == limit)
        return false;
    spareRounds[slot] = std::min(spareRounds[slot] + row->clipSize, limit);
    return true;
}

void Trooper::touch(int32_t objectId)
{
    WorldObject *o = objectById(objectId);
    if (!o || o->isDying())
        return;
    if (const Weapon *weapon = dynamic_cast<const Weapon *>(o)) {
        // The pick-up is removed only when it gave something.
        if (giveGun(weapon->value))
            removeObject(objectId);
        return;
    }
    if (const Bullets *bullets = dynamic_cast<const Bullets *>(o)) {
        if (giveAmmo(bullets->value))
            removeObject(objectId);
        return;
    }
    // A gun of the person's row takes the id slot of the first matching slot, and becomes the
    // selection if none was made.
    if (o->flags & ObjGun) {
        for (int32_t slot = 1; slot <= 4; ++slot) {
            if (weaponSlotKind(person, slot) != o->kind)
                continue;
            slotGun[slot] = objectId;
            if (selectedSlot == 0)
                selectedSlot = slot;
            return;
        }
    }
}

bool Trooper::pickUp(int32_t objectId)
{
    Item *item = itemById(objectId);
    // An item already asked to go cannot be taken twice in one tick.
    if (!item || item->removeRequested || item->isDying())
        return false;
    // Kind, place and value are copied first, because the item may be gone after giveGun made
    // objects.
    const int32_t itemX = item->x, itemY = item->y, itemKind = item->kind;
    bool taken = false;
    const Weapon *weapon = dynamic_cast<const Weapon *>(item);
    const Bullets *bullets = dynamic_cast<const Bullets *>(item);
    const int32_t itemValue = weapon ? weapon->value : bullets ? bullets->value : 0;
    switch (item->kind) {
    case KindWeapon:
        taken = weapon && giveGun(weapon->value);
        break;
    case KindBullets:
        taken = bullets && giveAmmo(bullets->value);
        break;
    // Aid is refused at full health; otherwise it adds 20, capped at the maximum.
    case KindAid: {
        const float max = maxHealth();
        if (health >= max)
            return false;
        health = std::min(health + 20.0f, max);
        taken = true;
        break;
    }
    case KindStimpack:
    case KindInvisibility:
    case KindDetector:
    case KindShield:
    case KindSlowmo:
        // The timed kinds follow in ItemCode order, so kind - KindStimpack is the item code 0 to
        // 4.
        taken = takeTimedItem(item->kind - KindStimpack);
        if (taken && item->kind == KindInvisibility) {
            // Taking invisibility clears the target of every body aiming at him.
            for (int32_t b = g_bodies.head; b;) {
                WorldObject *o = objectById(b);
                if (!o)
                    break;
                Body *body = static_cast<Body *>(o);
                b = body->bodyNext;
                if (body->target == id)
                    body->target = 0;
            }
        }
        break;
    default:
        return false;
    }
    if (!taken)
        return false;
    // giveGun may have made objects: look the item up again.
    if (Item *again = itemById(objectId))
        again->requestRemoval();
    notifyItemTaken(objectId);
    // The ring is drawn at the copied position, because the item may already be gone.
    if (g_effectsOn && g_trooperFx)
        g_trooperFx->pickUpRing(itemX, itemY, color);
    if (g_trooperHooks.itemTaken)
        g_trooperHooks.itemTaken(id, itemKind, itemValue);
    return true;
}

// --- the update ----------------------------------------------------------------------

void Trooper::updateAbilities()
{
    const float ft = float(g_frameTime);

    // The element ability drains over its duration and recharges in 20 s.
    if (elementActive) {
        // The element duration table has six entries; a level past them uses the last.
        const int32_t duration = g_elementDuration[perkIndex(elementLevel(), 6)];
        // A zero duration empties the charge at once.
        elementCharge = duration > 0 ? elementCharge - ft / float(duration) : 0.0f;
        if (elementCharge <= 0.0f) {
            elementActive = false;
            elementCharge = 0.0f;
        }
    } else {
        elementCharge = std::min(elementCharge + ft * 0.00005f, 1.0f);
    }

    // Adrenalin level 3 heals 3 × ft × 0.001, that is 3 health per second, and may pass the
    // maximum.
    const int32_t adrenalin = perkIndex(perkLevel[PerkAdrenalin], 6);
    if (adrenalinActive) {
        const int32_t duration = g_adrenalinDuration[adrenalin];
        adrenalinCharge = duration > 0 ? adrenalinCharge - ft / float(duration) : 0.0f;
        if (adrenalinCharge <= 0.0f) {
            adrenalinActive = false;
            adrenalinCharge = 0.0f;
        } else if (adrenalin > 1) {
            health += float(adrenalin) * ft * 0.001f;
        }
    } else {
        adrenalinCharge = std::min(adrenalinCharge + ft * 0.00005f, 1.0f);
        // While adrenalin is off, health above the maximum drains at 1 per second down to the
        // maximum.
        const float max = maxHealth();
        if (health > max)
            health = std::max(health - ft * 0.001f, max);
    }
}

void Trooper::updatePickUp()
{
    // Reach in 16.16 units: footprint 4 gives 7 cells, or 458752.
    const float reach = float((footprint + 3) << 16);
    for (int32_t i = g_items.head; i;) {
        Item *item = itemById(i);
        if (!item)
            break;
        i = item->nextItem;
        if (!item->placed || item->removeRequested)
            continue;
        // The item's own footprint widens the reach, so the distance is measured edge to edge.
        if (distance(x, y, item->x, item->y) <= reach + float(item->footprint << 16))
            pickUp(item->id);
    }
}

void Trooper::updateTelekinesis()
{
    // Level 0 holds nothing, and any held times are dropped.
    const int32_t t = perkIndex(perkLevel[PerkTelekinetic], 4);
    if (t == 0) {
        telekinesis.clear();
        return;
    }
    const float reach = float((footprint + 3) << 16);
    const float hold = g_telekinesisHoldTime[t];
    // Ready items are collected during the walk and taken after it, so pickUp does not run while
    // the item list is being walked.
    std::vector<int32_t> seen;
    std::vector<int32_t> ready;
    for (int32_t i = g_items.head; i;) {
        Item *item = itemById(i);
        if (!item)
            break;
        i = item->nextItem;
        if (!item->placed || item->removeRequested)
            continue;
        if (distance(aimX, aimY, item->x, item->y) > reach + float(item->footprint << 16))
            continue;
        // An item that cannot be taken (an aid kit at full health, the gun of
        // a slot already held) may stay under the aim as long as the game lasts.
        int32_t &held = telekinesis[item->id];
        // clampToInt keeps a long hold from wrapping the count.
        held = clampToInt(int64_t(held) + g_frameTime);
        seen.push_back(item->id);
        // An item must stay under the aim longer than the hold time to be taken.
        if (float(held) > hold)
            ready.push_back(item->id);
    }
    // Items no longer under the aim start again.
    for (auto it = telekinesis.begin(); it != telekinesis.end();) {
        if (std::find(seen.begin(), seen.end(), it->first) == seen.end())
            it = telekinesis.erase(it);
        else
            ++it;
    }
    for (int32_t id_ : ready)
        pickUp(id_);
}

void Trooper::applyMovement()
{
    // Speed is the sum of bonuses. For example, speed perk 2 with a stimpack gives 5 + 2.4 + 10 =
    // 17.4.
    const float a = (hasItem(ItemStimpack) ? 5.0f : 0.0f) + (adrenalinActive ? 5.0f : 0.0f)
                    + float(perkLevel[PerkSpeed]) * 1.2f + travelVelocity;
    // Opposite keys held together cancel.
    forceX = (moveLeft && !moveRight) ? -a : (moveRight && !moveLeft) ? a : 0.0f;
    // World y grows upward, as the view draws it: up is +y.
    forceY = (moveUp && !moveDown) ? a : (moveDown && !moveUp) ? -a : 0.0f;
    if (forceX != 0.0f || forceY != 0.0f) {
        // The walk timer cycles within 0 to 639 while moving; bodyFrame divides it by 20 to pick
        // one of 32 walk frames.
        timer += g_frameTime;
        while (timer >= 640)
            timer -= 640;
    }
}

void Trooper::runTriggers()
{
    // The asked-for switch has happened (or rounds came back): ask again
    // next time.
    if (autoSwitchSlot != 0 && (selectedSlot != autoSwitchSlot || ammo(autoSwitchSlot) != 0))
        autoSwitchSlot = 0;

    // Slots 1 to 3 are released every update, then only the selected gun is pressed, so a gun
    // switched away from stops.
    for (int32_t slot = 1; slot <= 3; ++slot) {
        if (Gun *gun = slotWeapon(slot))
            gun->trigger(false);
    }
    if (selectedSlot != 0 && firing) {
        if (Gun *gun = selectedGun())
            gun->trigger(true);
    }
}

int Trooper::update()
{
    const float ft = float(g_frameTime);
    // Mass follows the strength perk on every update, so a new perk level takes effect at once.
    setMass(g_soldierMass[perkIndex(perkLevel[PerkStrength], 4)]);

    if (health == 0.0f) {
        // The held items still run out: the controller slows the game while
        // any soldier holds slow motion.
        updateItems();
        // Held at the largest count: a soldier may lie dead through a long
        // game, and a wrapped timer would stop the reports.
        timer = clampToInt(int64_t(timer) + g_frameTime);
        // Once 2000 ms have passed, the hook is called on every update.
        if (timer >= 2000 && g_trooperHooks.soldierDead)
            g_trooperHooks.soldierDead(id);
        // A dead soldier skips Body's physics and runs only the base update.
        return WorldObject::update();
    }

    heading = angleToAim();

    // Items are run down before the detector and shield compare their times against their timers.
    updateItems();

    // The detector pings once per 1000 ms of its time, the shield pushes
    // once per 800 ms; the timers count down with the item's time.
    const int32_t detector = itemIndex(ItemDetector);
    // One ping covers every placed object that stamps the grid.
    if (detector >= 0 && itemTime[detector] > 0) {
        if (itemTime[detector] <= detectorTimer) {
            detectorTimer -= DetectorPeriod;
            if (g_effectsOn && g_trooperFx) {
                for (int32_t i = g_allObjects.head; i;) {
                    WorldObject *o = objectById(i);
                    if (!o)
                        break;
                    i = o->allNext;
                    if ((o->flags & ObjGrid) && o->placed)
                        g_trooperFx->detectorPing(o->id);
                }
            }
        }
    }
    const int32_t shield = itemIndex(ItemShield);
    if (shield >= 0 && itemTime[shield] > 0 && itemTime[shield] <= shieldTimer) {
        shieldTimer -= ShieldPeriod;
        // The shield's push is an area hit centred on him and credited to his id.
        applyAreaHit(x, y, 0.0f, 80, 120, id, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0.0f, g_trooperArt.shield);
    }

    updateAbilities();

    const int32_t regeneration = perkLevel[PerkRegeneration];
    const float max = maxHealth();
    // Regeneration level 2 gives 2 health per second, up to the maximum.
    if (regeneration > 0 && health < max)
        health = std::min(health + ft * float(regeneration) * 0.001f, max);

    // Sharpness recovers toward 1 at a rate scaled by the sharpness perk.
    sharpness = std::min(sharpness + g_sharpnessFactor[perkIndex(perkLevel[PerkSharpness], 4)]
                                         * sharpnessRate * ft,
                         1.0f);

    updatePickUp();
    updateTelekinesis();
    applyMovement();

    // Zero means he was removed, so no member may be touched after it.
    if (Body::update() == 0)
        return 0;

    // The burn of the status update may have killed him just now: a dead
    // hand pulls no trigger (his sword was released when he died).
    if (health == 0.0f)
        return 1;
    runTriggers();
    return 1;
}

// --- drawing -----------------------------------------------------------------------

namespace {

// The frame of the soldier's body and its half-size (16.16).
const GTexture &bodyFrame(const Trooper &t, float &halfSize, float &back)
{
    // Half-size is 8 cells in 16.16 units, or 9.6 for person 4.
    halfSize = (t.person == 4 ? 9.6f : 8.0f) * 65536.0f;
    back = 0.0f;
    const int32_t p = std::clamp(t.person, 0, PersonCount - 1);
    // The death frames advance every 20 ms and hold the last frame after 620 ms.
    if (t.health == 0.0f)
        return g_trooperArt.frames[p][1][std::clamp(t.timer / 20, 0, 31)];
    if (p == 4) {
        if (const Sword *sword = dynamic_cast<const Sword *>(t.selectedGun())) {
            // While swinging, the sword frame is drawn 1.3 times larger and shifted back one cell.
            if (t.firing || sword->swingTime != 0) {
                halfSize *= 1.3f;
                back = -65536.0f;
                return g_trooperArt.frames[p][2][std::clamp(sword->swingTime / 20, 0, 31)];
            }
        }
    }
    return g_trooperArt.frames[p][0][std::clamp(t.timer / 20, 0, 31)];
}

} // namespace

void Trooper::drawUnder()
{
    if (!placed || !worldCanDraw())
        return;
    float half, back;
    const GTexture &frame = bodyFrame(*this, half, back);
    // A missing frame casts no shadow.
    if (frame.isNull())
        return;
    // A soft shadow of the body, cast down and to the left.
    WorldDrawScope scope;
    // The offset is applied before the rotation, so the shadow falls down-left in world axes
    // whichever way he faces.
    worldTranslate(-1.3f * 65536.0f, -1.3f * 65536.0f);
    worldRotate(heading);
    worldTranslate(back, 0.0f);
    worldColor(0.0f, 0.0f, 0.0f, hasItem(ItemInvisibility) ? 0.1f : 0.3f);
    worldQuad(frame, half);
}

void Trooper::draw()
{
    if (!placed || !worldCanDraw())
        return;
    float half, back;
    const GTexture &frame = bodyFrame(*this, half, back);
    {
        WorldDrawScope scope;
        worldTranslate(back, 0.0f);
        worldColor(1.0f, 1.0f, 1.0f, hasItem(ItemInvisibility) ? 0.5f : 1.0f);
        worldQuad(frame, half);
    }
    // The held gun is drawn only while firing and alive.
    if (firing && selectedSlot != 0 && health != 0.0f) {
        if (Gun *gun = selectedGun())
            gun->drawHeld();
    }
}

void Trooper::drawOver()
{
    if (!placed || !worldCanDraw())
        return;
    const float cell = 65536.0f;
    const float fp = float(footprint);
    worldColor(1.0f, 1.0f, 1.0f, 1.0f);
    // The glow's half-size is four times his footprint in cells.
    worldQuad(g_trooperArt.light, 4.0f * fp * cell);

    const int32_t n = perkLevel[PerkNightVision];
    if (n > 0) {
        // A 3000 ms cycle, visible for the first 1000 ms. p peaks at 1 at t = 500 and falls to 0
        // at t = 0 and 1000; for example, t = 250 gives p = 0.5.
        const int32_t t = g_gameTime % 3000;
        if (t < 1000) {
            const float p = 1.0f - float(std::abs(500 - t)) * 0.002f;
            worldColor(1.0f, 1.0f, 1.0f, float(n) * 0.25f + p);
            worldQuad(g_trooperArt.light, float(n + 2) * 4.0f * fp * p * 6.0f * cell);
        }
    }
    if (flashlight && health != 0.0f) {
        // The over-pass is not turned with the soldier: turn the cone here.
        // A dead soldier's light is out.
        const float s = n == 3 ? 1.4f : 1.0f;
        WorldDrawScope scope;
        worldRotate(heading);
        worldColor(1.0f, 1.0f, 1.0f, 1.0f);
        // The cone runs from 2 cells ahead to 2 + 80s cells, 20s cells to each side; s is 1.4 at
        // night vision level 3.
        worldRect(g_trooperArt.lightCone, 2.0f * cell, -20.0f * s * cell, (2.0f + 80.0f * s) * cell,
                  20.0f * s * cell);
    }
    if (firing && selectedSlot != 0 && health != 0.0f) {
        if (Gun *gun = selectedGun())
            gun->drawHeldFlash();
    }
}
