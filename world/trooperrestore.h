#pragma once
// Making the soldiers at a map load: one soldier per player slot, with the
// record of the running campaign mission restored (experience and levels,
// perks, guns and their rounds, grenades, the selected slot). A record comes
// from a quest save or a replay header and is hostile input: its values are
// bounded here, and a bad value never fails the load.

#include "engine/color.h"

#include <array>
#include <cstddef>
#include <cstdint>

class Trooper;

// The soldier's part of a mission record.
struct SoldierRecord {
    uint32_t experience = 0;
    uint32_t currentWeapon = 0; // the selected weapon slot
    std::array<uint32_t, 50> perks{};
    std::array<uint32_t, 10> weapons{}; // 1 when the slot is filled
    std::array<int32_t, 10> ammo{};     // rounds per slot
    uint8_t secondGun = 0;
    uint32_t grenades = 0;
};

// The soldier's part of any record with the fields of the mission record.
template <class Record>
SoldierRecord soldierRecordOf(const Record &r)
{
    SoldierRecord out;
    out.experience = r.experience;
    out.currentWeapon = r.currentWeapon;
    for (std::size_t i = 0; i < out.perks.size() && i < r.perks.size(); ++i)
        out.perks[i] = r.perks[i];
    for (std::size_t i = 0; i < out.weapons.size() && i < r.weapons.size(); ++i)
        out.weapons[i] = r.weapons[i];
    for (std::size_t i = 0; i < out.ammo.size() && i < r.ammo.size(); ++i)
        out.ammo[i] = r.ammo[i];
    out.secondGun = r.secondGun;
    out.grenades = r.grenades;
    return out;
}

// A new soldier of the person (out of range: 0) for the player slot, in the
// colour, with a carried-items group; the record restored when one is given
// (campaign missions only); unlimited slot-1 rounds; full health. Unplaced.
// Null when the object table is full.
Trooper *createSoldier(int32_t playerSlot, int32_t person, const GColor &colour,
                       const SoldierRecord *record);

// Restores a record into a fresh soldier: the guns of the filled slots join
// its group with their rounds (a clip takes what it holds, the rest is
// spare), the second gun and grenades, the experience, each perk taken as
// often as the record says but no more than the perk has levels (refused
// levels are skipped), and the selected slot when it holds a gun. Rounds and
// grenades are held within what the soldier can carry.
void restoreSoldier(Trooper &soldier, const SoldierRecord &record);
