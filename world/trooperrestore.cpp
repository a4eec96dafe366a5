/*
 * Builds a soldier for a map load and, when a mission record is given, restores its guns, rounds,
 * perks, experience and grenades. createSoldier makes the carried-items group before calling
 * restoreSoldier, so restored guns have a group to join. Spare rounds and grenades are capped by
 * strength only after every perk is taken.
 */
#include "world/trooperrestore.h"

#include "world/game.h"
#include "world/gun.h"
#include "world/item.h"
#include "world/objectfactory.h"
#include "world/trooper.h"

#include <algorithm>

namespace {

int32_t strengthIndex(const Trooper &t)
{
    // Index into g_strengthAmmoFactor; a perk level outside 0..3 is clamped to the nearest end.
    return std::clamp(t.perkLevel[PerkStrength], 0, 3);
}

} // namespace

void restoreSoldier(Trooper &t, const SoldierRecord &r)
{
    for (int32_t k = 1; k <= 4; ++k) {
        const int32_t rounds = std::max(r.ammo[size_t(k)], 0);
        Gun *gun = nullptr;
        if (r.weapons[size_t(k)] != 0) {
            if (WorldObject *made = createObject(weaponSlotKind(t.person, k))) {
                gun = gunById(made->id);
                if (!gun)
                    removeObject(made->id);
                else if (!carryItem(&t, made))
                    gun = nullptr;
            }
        }
        // Slot 1's rounds are not restored here; createSoldier later sets its spare rounds to -1.
        if (k == 1)
            continue;
        if (gun) {
            // The clip keeps what it already holds, up to the record's rounds: a clip of 30 with
            // 45 recorded gives 30 loaded and 15 spare.
            const int32_t loaded = std::min(gun->ammo, rounds);
            gun->ammo = loaded;
            t.spareRounds[k] = rounds - loaded;
        } else {
            t.spareRounds[k] = rounds;
        }
    }
    t.secondGun = r.secondGun != 0;
    t.gainExperience(float(r.experience));
    for (int32_t p = 0; p < PerkCount; ++p) {
        const uint32_t times = std::min<uint32_t>(r.perks[size_t(p)], uint32_t(g_perkLevels[p]));
        for (uint32_t i = 0; i < times; ++i) {
            if (!t.takePerk(p))
                break;
        }
    }

    // Nothing beyond what the soldier could have carried.
    const float strength = g_strengthAmmoFactor[strengthIndex(t)];
    // Capped after the perk loop, since taken perks may raise the strength level; a slot without a
    // gun row gets a limit of 0.
    for (int32_t k = 2; k <= 4; ++k) {
        const GunRow *row = gunRow(weaponSlotKind(t.person, k));
        const int32_t limit = row ? int32_t(float(row->maxSpare) * strength) : 0;
        t.spareRounds[k] = std::clamp(t.spareRounds[k], 0, limit);
    }
    const int32_t grenadeLimit = int32_t(float(GrenadeLimit) * strength);
    t.grenades = int32_t(std::min<uint32_t>(r.grenades, uint32_t(grenadeLimit)));

    if (r.currentWeapon >= 1 && r.currentWeapon <= 4)
        t.selectWeapon(int32_t(r.currentWeapon));
}

Trooper *createSoldier(int32_t playerSlot, int32_t person, const GColor &colour,
                       const SoldierRecord *record)
{
    if (objectTableFull())
        return nullptr;
    auto *t = new Trooper(person >= 0 && person < PersonCount ? person : 0);
    // An id of 0 means the constructor found no free slot.
    if (t->id == 0) {
        delete t;
        return nullptr;
    }
    t->playerSlot = playerSlot;
    t->color = colour;
    if (WorldObject *group = g_carriedGroups ? g_carriedGroups->makeGroup() : nullptr)
        t->setCarriedGroup(group->id);
    if (record)
        restoreSoldier(*t, *record);
    t->spareRounds[1] = -1;
    t->resetHealth();
    return t;
}
