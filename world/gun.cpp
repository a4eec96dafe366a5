/*
 * Keeps the figures of each gun kind in a function-local map that is filled on the first gunTable
 * or gunRow call, and implements the behaviour shared by every kind of Gun. Each holder-dependent
 * method first resolves the holder by id, treats a dying trooper as no holder, and falls back when
 * there is none. trigger spends ammo at the row's fire interval, and update refills the clip from
 * the holder's spare rounds. The position helpers turn the person's muzzle offsets into world
 * points, and createGun maps each kind to its subclass.
 */
#include "world/gun.h"

#include "world/clocks.h"
#include "world/game.h"
#include "world/geometry.h"
#include "world/gunfx.h"
#include "world/random.h"
#include "world/resources.h"
#include "world/trooper.h"

#include <algorithm>
#include <cmath>

// --- the gun table ----------------------------------------------------------------

namespace {

std::map<int32_t, GunRow> &table()
{
    static std::map<int32_t, GunRow> rows;
    return rows;
}

void ensureTable()
{
    static bool filled = false;
    if (!filled) {
        filled = true;
        fillGunTable();
    }
}

// A perk level as an index of the four-entry factor tables.
int32_t factorIndex(int32_t level)
{
    return std::clamp(level, 0, 3);
}

} // namespace

void addGunRow(int32_t kind, int32_t textureIndex, int32_t slot, int32_t clipSize,
               int32_t fireInterval, int32_t reloadTime, int32_t reserve, int32_t maxSpare)
{
    GunRow row;
    row.slot = slot;
    row.textureIndex = textureIndex;
    row.clipSize = clipSize;
    row.fireInterval = fireInterval;
    row.reloadTime = reloadTime;
    row.reserve = reserve;
    row.maxSpare = maxSpare;
    table()[kind] = row;
}

void fillGunTable()
{
    //         kind                     tex slot clip  fire  reload reserve spare
    addGunRow(KindAk,                    0, 1,   25,  150,  800,    0,    0);
    addGunRow(KindRocketLauncher,        1, 2,    4,  400, 1600,    4,   20);
    addGunRow(KindWave,                  2, 3,   12,  100, 1200,   24,  120);
    addGunRow(KindMinigun,               3, 4,  120,   40, 2000,  120,  600);
    addGunRow(KindFlamethrower,          4, 2,  180,   20, 2000,  180,  900);
    addGunRow(KindReaper,                5, 3,   16,  200, 2000,   16,   80);
    addGunRow(KindBfg,                   6, 4,    3, 1600, 4000,    3,   15);
    addGunRow(KindGauss,                 7, 2,   10,  400, 1200,   10,   50);
    addGunRow(KindMineLauncher,          8, 3,    8,  400, 1600,    8,   32);
    addGunRow(KindSmartRocketLauncher,   9, 4,   20,  120, 1200,   20,  100);
    addGunRow(KindIonRifle,             10, 2,   60,  100, 1000,  120,  600);
    addGunRow(KindPlasmaShotgun,        11, 3,   12,  400, 1200,   24,  120);
    addGunRow(KindLighting,             12, 4,  200,   20, 1200,  200, 1000);
    // A clip of -1 turns off ammo counting: trigger never decrements it, it never reads as empty,
    // and update skips reloading.
    addGunRow(KindSword,                13, 1,   -1,    1,    1,    0,    0);
    addGunRow(KindGrenadeLauncher,      14, 2,   12,  400, 1200,   24,  120);
    addGunRow(KindSurikenLauncher,      15, 3,    4,  600, 1200,    8,   40);
    addGunRow(KindShocker,              16, 4,    1,    1, 1000,    2,   10);
}

const std::map<int32_t, GunRow> &gunTable()
{
    ensureTable();
    return table();
}

const GunRow *gunRow(int32_t kind)
{
    ensureTable();
    const auto &rows = table();
    const auto it = rows.find(kind);
    return it == rows.end() ? nullptr : &it->second;
}

// --- Gun ---------------------------------------------------------------------------

Gun::Gun(int32_t kind_)
    : Item(kind_)
{
    flags |= ObjGun;
    const GunRow *r = gunRow(kind_);
    // A fresh gun starts with a full clip. The sword starts at -1, and a kind with no row starts
    // at 0.
    ammo = r ? r->clipSize : 0;
    // Lying on the ground it shows its own picture, as the HUD does held.
    if (r && r->textureIndex >= 0 && r->textureIndex < GunTextureCount)
        texture = g_itemArt.weapons[r->textureIndex];
}

Gun *gunById(int32_t id)
{
    WorldObject *o = objectById(id);
    return (o && (o->flags & ObjGun)) ? static_cast<Gun *>(o) : nullptr;
}

Trooper *Gun::holderTrooper() const
{
    Trooper *t = trooperById(holder);
    // A holder for which isDying is true counts as none, so the gun stops firing, stops reloading
    // and uses its own position.
    return (t && !t->isDying()) ? t : nullptr;
}

const GunRow *Gun::row() const
{
    return gunRow(kind);
}

void Gun::drawHeld()
{
}

void Gun::drawHeldFlash()
{
}

void Gun::fire()
{
}

void Gun::trigger(bool pressed)
{
    triggerHeld = pressed;
    if (!pressed)
        return;
    Trooper *h = holderTrooper();
    const GunRow *r = row();
    if (!h || !r)
        return;
    // An empty clip never fires; instead, the holder is asked to switch away from this slot.
    if (ammo == 0) {
        h->requestAutoSwitch(r->slot);
        return;
    }
    const int32_t adrenalinLevel = h->perkLevel[PerkAdrenalin];
    // Adrenalin speeds firing only from perk level 4: level 4 takes 30% off the interval and level
    // 5 takes 60%.
    const float adrenalin =
        (h->adrenalinActive && adrenalinLevel > 3) ? float(adrenalinLevel - 3) * 0.3f : 0.0f;
    const float interval = float(r->fireInterval) * g_fireRateFactor[factorIndex(h->perkLevel[PerkFireRate])]
        * (1.0f - adrenalin);
    // A call fires at most one shot. Example: the minigun's 40 ms at fire-rate level 2 becomes 32
    // ms, and with adrenalin level 5 active it becomes 12.8 ms.
    if (float(int64_t(g_gameTime) - lastShotTime) >= interval) {
        fire();
        lastShotTime = g_gameTime;
        if (r->clipSize != -1)
            --ammo;
    }
}

int Gun::update()
{
    Trooper *h = holderTrooper();
    const GunRow *r = row();
    if (h && r && r->clipSize != -1) {
        const int32_t adrenalinLevel = h->perkLevel[PerkAdrenalin];
        // For reloading, adrenalin counts from level 3: levels 3, 4 and 5 take 30%, 60% and 90%
        // off the reload time.
        const float adrenalin =
            (h->adrenalinActive && adrenalinLevel > 2) ? float(adrenalinLevel - 2) * 0.3f : 0.0f;
        const float wait = float(r->reloadTime) * g_reloadFactor[factorIndex(h->perkLevel[PerkReload])]
            * (1.0f - adrenalin);
        const bool slotValid = r->slot >= 1 && r->slot <= 4;
        // Reloading needs no request. Once the reload time has passed since the last shot and the
        // clip is not full, the clip refills. The slot check keeps spareRounds indexed inside
        // 1..4. Example: the Bfg's 4000 ms at reload level 3 becomes 2800 ms.
        if (slotValid && float(int64_t(g_gameTime) - lastShotTime) >= wait && ammo != r->clipSize) {
            // The gun may fire at once after the refill.
            lastShotTime = g_gameTime - r->fireInterval;
            const int32_t needed = r->clipSize - ammo;
            int32_t &spare = h->spareRounds[r->slot];
            int32_t take = needed;
            // A spare count of -1 means the supply is unlimited: the whole need is taken and
            // nothing is deducted. Otherwise at most the spare count is moved.
            if (spare != -1) {
                take = std::min(needed, spare);
                spare -= take;
            }
            if (take != 0) {
                ammo += take;
                // The sound plays only while effects are on and the gun sits in the holder's
                // selected slot.
                if (g_effectsOn && h->selectedSlot == r->slot)
                    playWeaponSound(g_weaponSounds.reload, 1.0f);
            }
        }
    }
    return Item::update();
}

void Gun::muzzlePosition(int32_t &mx, int32_t &my, bool near) const
{
    const Trooper *h = holderTrooper();
    if (!h) {
        mx = x;
        my = y;
        return;
    }
    const int32_t p = std::clamp(h->person, 0, PersonCount - 1);
    const float forward = g_muzzleOffsets[p][0];
    const float side = g_muzzleOffsets[p][1];
    const float a = forward * (near ? 0.3f : 1.0f);
    const float c = std::cos(h->heading), s = std::sin(h->heading);
    const float dx = c * a - s * side;
    const float dy = s * a + c * side;
    // The offset is rotated by the holder's heading, scaled by 983040 and truncated toward zero.
    // Example: person 0 at heading 0 puts the muzzle 471859 ahead on x and 53673 aside on y.
    mx = h->x + int32_t(dx * 983040.0f);
    my = h->y + int32_t(dy * 983040.0f);
}

void Gun::sidePosition(int32_t &sx, int32_t &sy) const
{
    const Trooper *h = holderTrooper();
    if (!h) {
        sx = x;
        sy = y;
        return;
    }
    const int32_t p = std::clamp(h->person, 0, PersonCount - 1);
    const float side = g_muzzleOffsets[p][1];
    // Only the sideways offset is used, along (-sin, cos) of the heading, so the point sits beside
    // the holder with no forward part.
    sx = h->x - int32_t(std::sin(h->heading) * side * 983040.0f);
    sy = h->y + int32_t(std::cos(h->heading) * side * 983040.0f);
}

void Gun::heldOffset(int32_t &ox, int32_t &oy) const
{
    const Trooper *h = holderTrooper();
    // With no holder, person 0's offsets are used. The result is not rotated and is scaled by
    // 1310720.
    const int32_t p = h ? std::clamp(h->person, 0, PersonCount - 1) : 0;
    ox = int32_t(g_muzzleOffsets[p][0] * 1310720.0f);
    oy = int32_t(g_muzzleOffsets[p][1] * 1310720.0f);
}

void Gun::passHolderStatus(WorldObject *object, float factor) const
{
    const Trooper *h = holderTrooper();
    // Nothing is passed unless the holder's element state is active. Each element receives perk
    // level × factor × 0.2: fire level 5 at factor 1 sets 1.0, and a level of 0 passes 0.
    if (!object || !h || !h->elementActive)
        return;
    object->setFire(float(h->perkLevel[PerkFire]) * factor * 0.2f, h->id);
    object->setPoison(float(h->perkLevel[PerkPoison]) * factor * 0.2f, h->id);
    object->setFreeze(float(h->perkLevel[PerkFreeze]) * factor * 0.2f, h->id);
}

float Gun::spreadAngle(float k) const
{
    const Trooper *h = holderTrooper();
    if (!h)
        return heading;
    const float spread = (1.0f - h->sharpness) * Pi / k;
    float offset = 0.0f;
    // With zero spread no number is drawn from the game generator, so perfect sharpness does not
    // advance its sequence.
    if (spread != 0.0f) {
        const float r = gameRandomFloat(spread);
        // Subtracting half the spread centres the draw on the holder's heading. Example: sharpness
        // 0.5 with k 10 gives a spread of about 0.157.
        offset = r - spread / 2.0f;
    }
    return h->heading + offset;
}

void Gun::lowerSharpness(float step) const
{
    if (Trooper *h = holderTrooper())
        h->sharpness = std::max(0.0f, h->sharpness - step);
}

// --- making guns ----------------------------------------------------------------------

namespace {

template <class T>
T *spawnGun()
{
    // A full object table is refused before construction. A gun whose id is 0 was not registered
    // and is deleted at once.
    if (objectTableFull())
        return nullptr;
    T *gun = new T();
    if (gun->id == 0) {
        delete gun;
        return nullptr;
    }
    return gun;
}

} // namespace

WorldObject *createGun(int32_t kind)
{
    switch (kind) {
    case KindAk:
        return spawnGun<Ak>();
    case KindRocketLauncher:
        return spawnGun<RocketLauncher>();
    case KindWave:
        return spawnGun<Wave>();
    case KindMinigun:
        return spawnGun<Minigun>();
    case KindFlamethrower:
        return spawnGun<Flamethrower>();
    case KindReaper:
        return spawnGun<Reaper>();
    case KindBfg:
        return spawnGun<Bfg>();
    case KindGauss:
        return spawnGun<Gauss>();
    case KindMineLauncher:
        return spawnGun<MineLauncher>();
    case KindSmartRocketLauncher:
        return spawnGun<SmartRocketLauncher>();
    case KindIonRifle:
        return spawnGun<IonRifle>();
    case KindPlasmaShotgun:
        return spawnGun<PlasmaShotgun>();
    case KindLighting:
        return spawnGun<Lighting>();
    case KindSword:
        return spawnGun<Sword>();
    case KindGrenadeLauncher:
        return spawnGun<GrenadeLauncher>();
    case KindSurikenLauncher:
        return spawnGun<SurikenLauncher>();
    case KindShocker:
        return spawnGun<Shocker>();
    default:
        return nullptr;
    }
}
