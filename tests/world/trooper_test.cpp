/*
 * Tests drive soldiers in the SoldierWorld fixture: pick-ups, experience and perks, abilities,
 * weapon selection and auto-switch, movement, grenades, death, and restoring from a mission
 * record. Each test makes soldiers with soldier() or createSoldier, changes fields or calls
 * methods directly, steps the world with tick or run, and reads the fields back. The timings in
 * the expectations assume 25 ms per tick; for example, 160 ticks make 4000 ms. Hooks are set per
 * test, and the fixture clears them in its constructor and destructor. A final determinism test
 * checks that the same walk gives the same world digest with effects on and off.
 */
#include "trooper_fixture.h"

#include "world/random.h"

#include <climits>
#include <functional>
#include <vector>

using namespace troopertest;

namespace {

using TrooperTest = SoldierWorld;

// --- pick-ups ------------------------------------------------------------------------

struct TimedCase {
    const char *name;
    int32_t kind;
    // The bonus-save perk level given to the soldier before the pick-ups.
    int32_t bonusSave;
    std::vector<int32_t> times; // the item's time after each pick-up
};

TEST_F(TrooperTest, TimedItemsGrowToTwiceTheirDuration)
{
    // From the rows: two shields give 5000 then 10000, and a third stimpack stays at 8000, twice
    // 4000. With bonus save 2 a shield lasts 6250 and stops at 12500. Bonus save 3 makes a
    // stimpack last 5800.
    const TimedCase cases[] = {
        {"two shields", KindShield, 0, {5000, 10000}},
        {"bonussave 2 shields", KindShield, 2, {6250, 12500, 12500}},
        {"bonussave 3 stimpack", KindStimpack, 3, {5800}},
        {"two stimpacks", KindStimpack, 0, {4000, 8000, 8000}},
        {"detector", KindDetector, 1, {8800, 17600}},
        {"slow motion", KindSlowmo, 0, {4000}},
    };
    for (const TimedCase &c : cases) {
        SCOPED_TRACE(c.name);
        Trooper *t = soldier(0);
        t->perkLevel[PerkBonusSave] = c.bonusSave;
        // The item code is the kind's offset from KindStimpack, and itemIndex and itemTime look it
        // up by that code.
        const int32_t code = c.kind - KindStimpack;
        for (int32_t expected : c.times) {
            Item *item = pickUp(c.kind);
            ASSERT_TRUE(t->pickUp(item->id));
            EXPECT_TRUE(item->removeRequested);
            ASSERT_GE(t->itemIndex(code), 0);
            EXPECT_EQ(t->itemTime[t->itemIndex(code)], expected);
        }
        // Repeated pick-ups extend a single entry; they never add a second one.
        EXPECT_EQ(t->itemCount, 1);
        // The soldier is removed so that the next case starts with a new one.
        removeObject(t->id);
    }
}

TEST_F(TrooperTest, AidIsLeftAtFullHealth)
{
    Trooper *t = soldier(0);
    Item *aid = pickUp(KindAid);
    EXPECT_FLOAT_EQ(t->health, 100.0f);
    // At full health the aid kit is refused and stays on the ground; at 90 it is taken and fills
    // health to 100.
    EXPECT_FALSE(t->pickUp(aid->id));
    EXPECT_FALSE(aid->removeRequested);

    t->health = 90.0f;
    EXPECT_TRUE(t->pickUp(aid->id));
    EXPECT_FLOAT_EQ(t->health, 100.0f);
    EXPECT_TRUE(aid->removeRequested);
}

TEST_F(TrooperTest, WeaponPickUpGivesTheGunOfTheOwnPerson)
{
    // The same slot gives each person a different gun. Slot 2 is a rocket launcher for person 0
    // but a grenade launcher for person 4.
    const struct {
        int32_t person, slot, kind;
    } cases[] = {{0, 2, KindRocketLauncher}, {4, 2, KindGrenadeLauncher}, {1, 4, KindBfg},
                 {3, 3, KindPlasmaShotgun}, {4, 1, KindSword}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.person * 10 + c.slot);
        Trooper *t = soldier(c.person);
        Item *weapon = pickUp(KindWeapon, c.slot);
        ASSERT_TRUE(t->pickUp(weapon->id));
        EXPECT_TRUE(weapon->removeRequested);
        Gun *gun = t->slotWeapon(c.slot);
        ASSERT_NE(gun, nullptr);
        EXPECT_EQ(gun->kind, c.kind);
        EXPECT_EQ(gun->holder, t->id);
        EXPECT_FALSE(gun->placed);
        // Nothing was selected before, so the first gun taken becomes the selection.
        EXPECT_EQ(t->selectedSlot, c.slot); // nothing was selected before
        if (c.slot >= 2) {
            const GunRow *row = gunRow(c.kind);
            // A slot of 2 or above starts with two clips of spare rounds, capped at the gun's
            // maxSpare.
            EXPECT_EQ(t->spareRounds[c.slot], std::min(2 * row->clipSize, row->maxSpare));
        }

        // The slot is held now: a second pick-up of it stays on the ground
        // (slot 1 takes a second gun once).
        if (c.slot == 1) {
            // Slot 1 takes one extra gun, which sets secondGun; only after that is slot 1 full.
            Item *second = pickUp(KindWeapon, 1);
            EXPECT_TRUE(t->pickUp(second->id));
            EXPECT_TRUE(t->secondGun);
        }
        Item *again = pickUp(KindWeapon, c.slot);
        EXPECT_FALSE(t->pickUp(again->id));
        EXPECT_FALSE(again->removeRequested);
        removeObject(t->id);
    }
}

TEST_F(TrooperTest, BulletsFillSpareRoundsUpToTheStrengthLimit)
{
    Trooper *t = soldier(0);
    // giveGun(2) gives the rocket launcher 8 spare rounds, two clips of 4.
    ASSERT_TRUE(t->giveGun(2)); // rocket launcher: clip 4, spare 8
    EXPECT_EQ(t->spareRounds[2], 8);
    int32_t taken = 0;
    for (int i = 0; i < 10; ++i) {
        Item *b = pickUp(KindBullets, 2);
        taken += t->pickUp(b->id) ? 1 : 0;
    }
    // Three accepted pick-ups raise the spare rounds from 8 to 20, four each. At 20 the limit is
    // reached and the other seven are refused.
    EXPECT_EQ(t->spareRounds[2], 20);
    EXPECT_EQ(taken, 3);

    t->perkLevel[PerkStrength] = 3; // limit 40
    ASSERT_TRUE(t->giveAmmo(2));
    // At strength 3 the limit rises, so one more clip of 4 fits: 20 becomes 24.
    EXPECT_EQ(t->spareRounds[2], 24);

    // Grenades one by one up to 10 x the strength factor; slot 1 always takes.
    t->perkLevel[PerkStrength] = 0;
    for (int i = 0; i < 12; ++i)
        t->giveAmmo(GrenadeSlot);
    // Twelve calls stop at 10 grenades, the limit with no strength.
    EXPECT_EQ(t->grenades, 10);
    EXPECT_FALSE(t->giveAmmo(GrenadeSlot));
    // Slot 1 accepts ammo even though its spare rounds are unlimited at -1; slot 5 is refused.
    EXPECT_TRUE(t->giveAmmo(1));
    EXPECT_FALSE(t->giveAmmo(5));
}

TEST_F(TrooperTest, TheUpdatePicksUpWhatLiesWithinReach)
{
    Trooper *t = soldier(0);
    t->health = 50.0f;
    // Reach is 4 + 0 + 3 = 7 cells, so the kit 7 cells away is taken and the one at 8 is not.
    Item *near = pickUp(KindAid, 0, 107, 100); // within 4 + 0 + 3 cells
    Item *far = pickUp(KindAid, 0, 108, 100);
    const int32_t nearId = near->id;
    world.tick();
    EXPECT_TRUE(near->removeRequested);
    EXPECT_FALSE(far->removeRequested);
    // The aid kit heals 20: 50 becomes 70.
    EXPECT_FLOAT_EQ(t->health, 70.0f);
    world.tick();
    // Removal is requested on one tick and carried out on the next, when the id no longer
    // resolves.
    EXPECT_EQ(itemById(nearId), nullptr);
}

TEST_F(TrooperTest, TelekinesisTakesAnItemHeldUnderTheAim)
{
    Trooper *t = soldier(0);
    t->health = 50.0f;
    t->perkLevel[PerkTelekinetic] = 1; // 1800 ms
    // soldier() aims 30 cells to the right, at (130, 100), which is exactly where this kit lies.
    Item *aid = pickUp(KindAid, 0, 130, 100);
    Item *other = pickUp(KindAid, 0, 130, 150);
    int ticks = 0;
    while (!aid->removeRequested && ticks < 200) {
        world.tick();
        ++ticks;
    }
    // 72 ticks make exactly 1800 ms, which is not above the hold time; 73 ticks make 1825 ms, the
    // first count above it.
    EXPECT_EQ(ticks, 73); // 73 x 25 ms is the first time above 1800
    EXPECT_FALSE(other->removeRequested);
    world.tick();
    // The tick after the take, the taken item's entry is cleared from telekinesis.
    EXPECT_TRUE(t->telekinesis.empty());

    // Moving the aim away starts the count again.
    t->aimY = cells(150);
    world.run(40);
    // After 40 ticks under the aim the other kit has an entry, though 1000 ms is short of the hold
    // time.
    ASSERT_EQ(t->telekinesis.count(other->id), 1u);
    t->aimY = cells(100);
    world.tick();
    // Aiming back at empty ground drops the entry, so the count would start from zero again.
    EXPECT_TRUE(t->telekinesis.empty());
}

TEST_F(TrooperTest, TelekinesisTimeStopsAtTheLargestCount)
{
    // An aid kit under the aim of a soldier at full health is never taken:
    // its time may run for as long as the game lasts.
    Trooper *t = soldier(0);
    t->perkLevel[PerkTelekinetic] = 1;
    Item *aid = pickUp(KindAid, 0, 130, 100);
    // One tick of 25 ms would overflow INT32_MAX - 10. The count must stop at INT32_MAX instead of
    // wrapping negative.
    t->telekinesis[aid->id] = INT32_MAX - 10;
    world.tick();
    EXPECT_FALSE(aid->removeRequested);
    EXPECT_EQ(t->telekinesis[aid->id], INT32_MAX);
    // Hurt, he takes it at once.
    t->health = 50.0f;
    world.tick();
    EXPECT_TRUE(aid->removeRequested);
}

TEST_F(TrooperTest, ItemEntriesStayUntilTheGracePeriodEnds)
{
    Trooper *t = soldier(0);
    t->pickUp(pickUp(KindInvisibility)->id);
    t->pickUp(pickUp(KindSlowmo)->id);
    // Both items last 4000 ms, and 160 ticks bring them to 0. Invisibility then no longer counts
    // as held, but both entries remain.
    world.run(160); // 4000 ms: both at 0
    EXPECT_FALSE(t->hasItem(ItemInvisibility));
    EXPECT_EQ(t->itemCount, 2);
    world.run(39);
    EXPECT_EQ(t->itemCount, 2);
    // After 39 more ticks the time reads -975. Entries are kept until the time reaches -1000.
    EXPECT_EQ(t->itemTime[0], -975);
    world.tick();
    // On the next tick, at -1000, both entries go, and the freed code slot reads -1.
    EXPECT_EQ(t->itemCount, 0);
    EXPECT_EQ(t->itemCode[0], -1);
}

// --- experience and levels ---------------------------------------------------------

TEST_F(TrooperTest, LevelTable)
{
    // Each row gives a starting level and experience, a gain, and the level, experience and perk
    // points expected after it. Level 45 is the top, and reaching it sets experience to 1035000
    // (rows 1 and 5). One point is given per level gained: from level 1 to 3 gives 2, and from
    // level 40 to 45 gives 5.
    const struct {
        int32_t level;
        float experience, gain;
        int32_t newLevel;
        float newExperience;
        int32_t points;
    } cases[] = {
        {44, 989999.0f, 1.0f, 45, 1035000.0f, 1},
        {44, 989998.0f, 1.0f, 44, 989999.0f, 0},
        {1, 0.0f, 3000.0f, 3, 3000.0f, 2},
        {1, 0.0f, 999.0f, 1, 999.0f, 0},
        {40, 820000.0f, 5000000.0f, 45, 1035000.0f, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.level);
        Trooper *t = soldier(0);
        t->level = c.level;
        t->experience = c.experience;
        t->addExperience(c.gain);
        EXPECT_EQ(t->level, c.newLevel);
        EXPECT_FLOAT_EQ(t->experience, c.newExperience);
        EXPECT_EQ(t->perkPoints, c.points);
        removeObject(t->id);
    }
}

TEST_F(TrooperTest, NoExperienceAtTheTopLevel)
{
    Trooper *t = soldier(0);
    t->level = 45;
    t->experience = 1035000.0f;
    // At the top level a gain is dropped entirely.
    t->addExperience(500.0f);
    EXPECT_FLOAT_EQ(t->experience, 1035000.0f);
}

TEST_F(TrooperTest, SharedExperienceIsSplitAmongTheSoldiers)
{
    Trooper *a = soldier(0, 60, 60);
    Trooper *b = soldier(1, 100, 100);
    Trooper *c = soldier(2, 140, 140);
    g_sharedExperience = true;
    // With sharing on, 90 is split evenly among the three soldiers, 30 each, whichever soldier
    // earned it.
    b->addExperience(90.0f);
    EXPECT_FLOAT_EQ(a->experience, 30.0f);
    EXPECT_FLOAT_EQ(b->experience, 30.0f);
    EXPECT_FLOAT_EQ(c->experience, 30.0f);

    g_sharedExperience = false;
    // With sharing off, the whole 90 goes to b alone.
    b->addExperience(90.0f);
    EXPECT_FLOAT_EQ(a->experience, 30.0f);
    EXPECT_FLOAT_EQ(b->experience, 120.0f);
}

TEST_F(TrooperTest, PerksNeedPointsLevelsAndTheirConditions)
{
    Trooper *t = soldier(0);
    // Experience equal to g_levelThresholds[5] gives level 6 and 5 perk points.
    t->gainExperience(float(g_levelThresholds[5])); // level 6, 5 points
    ASSERT_EQ(t->level, 6);
    t->health = 100.0f;
    // The first health level raises the maximum by 20, and current health rises with it to 120.
    EXPECT_TRUE(t->takePerk(PerkHealth));
    EXPECT_FLOAT_EQ(t->maxHealth(), 120.0f);
    EXPECT_FLOAT_EQ(t->health, 120.0f);
    EXPECT_FALSE(t->takePerk(PerkHealth)); // level 2 needs character level 10
    EXPECT_TRUE(t->takePerk(PerkFire));
    // Poison is refused once fire is taken. Empathy is refused because the fixture sets
    // g_playerCount to 0. Indices -1 and 15 are out of range.
    EXPECT_FALSE(t->takePerk(PerkPoison)); // one element only
    EXPECT_FALSE(t->takePerk(PerkEmpathy)); // one player
    EXPECT_FALSE(t->takePerk(-1));
    EXPECT_FALSE(t->takePerk(15));
    // Two perks were taken out of 5 points, leaving 3.
    EXPECT_EQ(t->perkPoints, 3);
}

// --- abilities -------------------------------------------------------------------------

TEST_F(TrooperTest, AbilitiesDrainOverTheirDurationAndRechargeToExactlyOne)
{
    Trooper *t = soldier(0);
    // Each ability's charge drains from 1 to 0 over its duration, here 5000 ms and 6000 ms.
    t->perkLevel[PerkFreeze] = 1;    // 5000 ms
    t->perkLevel[PerkAdrenalin] = 2; // 6000 ms, +2 health per second
    t->activateAbility(0);
    t->activateAbility(1);
    ASSERT_TRUE(t->elementActive);
    ASSERT_TRUE(t->adrenalinActive);
    world.run(100); // 2500 ms
    // After 2500 ms freeze is half spent: 1 - 2500/5000. Adrenalin at 2 per second has added 5
    // health: 100 + 2.5 x 2 = 105.
    EXPECT_NEAR(t->elementCharge, 0.5f, 1e-3);
    EXPECT_NEAR(t->adrenalinCharge, 1.0f - 2500.0f / 6000.0f, 1e-3);
    EXPECT_NEAR(t->health, 105.0f, 1e-2);
    // 201 ticks make 5025 ms, past the 5000 ms duration, since the drain is in floats.
    world.run(101); // the float drain ends within a tick of the duration
    EXPECT_FALSE(t->elementActive);
    EXPECT_EQ(t->elementCharge, 0.0f);
    // Not charged: no new start.
    t->activateAbility(0);
    // An ability with a partial charge cannot start; it must be fully recharged first.
    EXPECT_FALSE(t->elementActive);
    world.run(900); // 20 s from empty to full, and adrenalin ran out at 6 s
    // The recharge takes 20 s from empty and stops at exactly 1.0, with no overshoot.
    EXPECT_EQ(t->elementCharge, 1.0f);
    EXPECT_EQ(t->adrenalinCharge, 1.0f);
    // Health raised above the maximum by adrenalin falls back to 100 once it ends.
    EXPECT_FLOAT_EQ(t->health, 100.0f); // above the maximum it fell back
    t->activateAbility(0);
    EXPECT_TRUE(t->elementActive);
}

TEST_F(TrooperTest, AbilitiesNeedTheirPerks)
{
    Trooper *t = soldier(0);
    t->activateAbility(0);
    t->activateAbility(1);
    // Without the perks, indices 0 and 1 do nothing, and index 7 is ignored.
    t->activateAbility(7);
    EXPECT_FALSE(t->elementActive);
    EXPECT_FALSE(t->adrenalinActive);
    t->perkLevel[PerkAdrenalin] = 5;
    t->activateAbility(1);
    // Adrenalin level 5 adds 50 health at once on activation: 100 becomes 150.
    EXPECT_FLOAT_EQ(t->health, 150.0f);
}

// --- weapons -----------------------------------------------------------------------

TEST_F(TrooperTest, SelectWeaponRefusesSlotsOutsideOneToFour)
{
    Trooper *t = soldier(0);
    ASSERT_TRUE(t->giveGun(1));
    ASSERT_TRUE(t->giveGun(3));
    // Every slot outside 1 to 4, including the int extremes, is refused, and the selection stays
    // on slot 1, the first gun given.
    for (int32_t n : {0, -1, 5, 9, 10, 100, INT_MIN, INT_MAX}) {
        EXPECT_FALSE(t->selectWeapon(n)) << n;
        EXPECT_EQ(t->selectedSlot, 1);
    }
    // A slot in range that holds no gun is refused as well.
    EXPECT_FALSE(t->selectWeapon(2)); // no gun there
    EXPECT_TRUE(t->selectWeapon(3));
    EXPECT_EQ(t->selectedSlot, 3);
}

TEST_F(TrooperTest, NextAndPreviousWeaponSkipEmptySlots)
{
    Trooper *t = soldier(0);
    ASSERT_TRUE(t->giveGun(1));
    // Spare rounds of -1 mean unlimited; ammo(1) reports -1 below.
    t->spareRounds[1] = -1;
    t->nextWeapon();
    // With one gun, nextWeapon stays on slot 1.
    EXPECT_EQ(t->selectedSlot, 1); // only slot 1 holds a gun
    ASSERT_TRUE(t->giveGun(2));
    ASSERT_TRUE(t->giveGun(4));
    t->nextWeapon();
    // The cycle 1, 2, 4, 1 skips the empty slot 3, and previousWeapon wraps backwards from 1 to 4.
    EXPECT_EQ(t->selectedSlot, 2);
    t->nextWeapon();
    EXPECT_EQ(t->selectedSlot, 4);
    t->nextWeapon();
    EXPECT_EQ(t->selectedSlot, 1);
    t->previousWeapon();
    EXPECT_EQ(t->selectedSlot, 4);
    // An empty gun without spare rounds is skipped.
    t->slotWeapon(2)->ammo = 0;
    t->spareRounds[2] = 0;
    t->selectWeapon(4);
    t->previousWeapon();
    // Going back from 4 skips slot 2, because its gun has no rounds in the clip and none spare.
    EXPECT_EQ(t->selectedSlot, 1);
    EXPECT_EQ(t->ammo(1), -1);
    EXPECT_EQ(t->ammo(2), 0);
    // ammo counts the clip plus the spare rounds. A slot beyond 4, like 6, reports 0.
    EXPECT_EQ(t->ammo(4), gunRow(KindMinigun)->clipSize + t->spareRounds[4]);
    EXPECT_EQ(t->ammo(6), 0);
}

TEST_F(TrooperTest, AutoSwitchAsksOnceAndWaitsForTheSlotToChange)
{
    std::vector<int32_t> commands;
    // Returning true means the command was queued, so the soldier waits for the slot to change
    // instead of asking again.
    g_trooperHooks.nextWeaponCommand = [&](int32_t id) {
        commands.push_back(id);
        return true;
    };
    Trooper *t = soldier(0);
    ASSERT_TRUE(t->giveGun(1));
    ASSERT_TRUE(t->giveGun(2));
    ASSERT_TRUE(t->selectWeapon(2));
    t->slotWeapon(2)->ammo = 0;
    t->spareRounds[2] = 0;
    t->firing = true;
    world.run(20);
    // Twenty ticks of firing an empty gun ask exactly once.
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], t->id);

    // The command arrives: the slot changes; an empty slot asks again later.
    t->nextWeapon();
    EXPECT_EQ(t->selectedSlot, 1);
    world.tick();
    // After the slot has changed, selecting the empty slot again lets a new request go out.
    t->selectWeapon(2);
    world.run(5);
    EXPECT_EQ(commands.size(), 2u);

    // With spare rounds, or with the setting off, nothing is asked.
    commands.clear();
    // From here on, with auto-switch off, reselecting the empty slot asks nothing.
    g_weaponAutoSwitch = false;
    t->selectWeapon(1);
    world.tick();
    t->selectWeapon(2);
    world.run(5);
    EXPECT_TRUE(commands.empty());
}

TEST_F(TrooperTest, AutoSwitchWithoutAQueuedCommandAsksAgain)
{
    int asked = 0;
    // Returning false means nothing was queued, so autoSwitchSlot stays 0 and the soldier asks
    // again on every tick: 3 ticks, 3 requests.
    g_trooperHooks.nextWeaponCommand = [&](int32_t) {
        ++asked;
        return false; // not the local player, or a replay
    };
    Trooper *t = soldier(0);
    ASSERT_TRUE(t->giveGun(2));
    t->slotWeapon(2)->ammo = 0;
    t->spareRounds[2] = 0;
    t->firing = true;
    world.run(3);
    EXPECT_EQ(t->autoSwitchSlot, 0);
    EXPECT_EQ(asked, 3);
}

// --- movement ------------------------------------------------------------------------

// The direction flags and where they take the soldier: world y grows upward,
// as the view draws it, so "up" raises y and "down" lowers it.
TEST_F(TrooperTest, DirectionFlagsMoveTheSoldierTheirWay)
{
    struct Case {
        const char *name;
        bool up, down, left, right;
        int dx, dy; // the sign of the position change
    };
    const Case cases[] = {
        {"up", true, false, false, false, 0, 1},
        {"down", false, true, false, false, 0, -1},
        {"left", false, false, true, false, -1, 0},
        {"right", false, false, false, true, 1, 0},
        {"up and right", true, false, false, true, 1, 1},
        {"down and left", false, true, true, false, -1, -1},
        {"up and down cancel", true, true, false, false, 0, 0},
        {"left and right cancel", false, false, true, true, 0, 0},
        {"none", false, false, false, false, 0, 0},
    };
    // Only the direction of each move is compared, as -1, 0 or 1.
    const auto sign = [](int64_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Trooper *t = soldier(0);
        t->moveUp = c.up;
        t->moveDown = c.down;
        t->moveLeft = c.left;
        t->moveRight = c.right;
        // The positions are widened to 64 bits so that the differences cannot overflow.
        const int64_t x = t->x, y = t->y;
        world.run(20);
        EXPECT_EQ(sign(int64_t(t->x) - x), c.dx);
        EXPECT_EQ(sign(int64_t(t->y) - y), c.dy);
        // A walk, not a nudge.
        EXPECT_GE(std::abs(int64_t(t->x) - x), c.dx != 0 ? cells(1) : 0);
        EXPECT_GE(std::abs(int64_t(t->y) - y), c.dy != 0 ? cells(1) : 0);
        removeObject(t->id);
    }
}

TEST_F(TrooperTest, GrenadesAreThrownTowardTheAim)
{
    Trooper *t = soldier(0);
    EXPECT_EQ(g_troopers.count, 1);
    // This first throw uses the soldier's starting grenades. The count is then set to 2, and
    // before is taken only after that, so only the second throw is measured.
    t->throwGrenade();
    t->grenades = 2;
    const int32_t before = g_objectCount;
    t->throwGrenade();
    EXPECT_EQ(t->grenades, 1);
    // One throw uses one grenade and adds one object, which becomes the soldier's ownedHead.
    EXPECT_EQ(g_objectCount, before + 1);
    ASSERT_NE(t->ownedHead, 0);
    WorldObject *g = objectById(t->ownedHead);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->kind, 22);
    // The aim is to the right, so the thrown body moves toward +x.
    EXPECT_GT(static_cast<Body *>(g)->velocityX, 0.0f);
}

TEST_F(TrooperTest, ADeadSoldierThrowsNoGrenade)
{
    Trooper *t = soldier(0);
    t->grenades = 2;
    t->killed(nullptr);
    const int32_t before = g_objectCount;
    t->throwGrenade();
    // A dead soldier's throw changes nothing: no grenade is used, no object is made, and it owns
    // nothing.
    EXPECT_EQ(t->grenades, 2);
    EXPECT_EQ(g_objectCount, before);
    EXPECT_EQ(t->ownedHead, 0);
}

// --- death -------------------------------------------------------------------------

TEST_F(TrooperTest, DeathMovesToLayerZeroAndTellsTheControllerAfterTwoSeconds)
{
    std::vector<int32_t> dead;
    g_trooperHooks.soldierDead = [&](int32_t id) { dead.push_back(id); };
    Trooper *t = soldier(4);
    ASSERT_TRUE(t->giveGun(1));
    const int32_t living = g_livingTroopers;
    t->killed(nullptr);
    // Death sets health to 0 and moves the soldier to layer 0.
    EXPECT_EQ(t->health, 0.0f);
    EXPECT_EQ(t->layer, 0);
    EXPECT_EQ(g_livingTroopers, living - 1);
    t->killed(nullptr);
    // A second kill must not lower the living count again.
    EXPECT_EQ(g_livingTroopers, living - 1);
    world.run(79);
    // After 79 ticks (1975 ms) nothing is reported; the 80th tick reaches 2000 ms and reports
    // once.
    EXPECT_TRUE(dead.empty());
    world.tick();
    EXPECT_EQ(dead.size(), 1u);
    // resetHealth revives the soldier: the living count, layer 2 and health 100 all come back.
    t->resetHealth();
    EXPECT_EQ(g_livingTroopers, living);
    EXPECT_EQ(t->layer, 2);
    EXPECT_FLOAT_EQ(t->health, 100.0f);
}

TEST_F(TrooperTest, ASoldierDeadForAVeryLongTimeIsStillReported)
{
    std::vector<int32_t> dead;
    g_trooperHooks.soldierDead = [&](int32_t id) { dead.push_back(id); };
    Trooper *t = soldier(0);
    t->killed(nullptr);
    // From INT32_MAX - 10, one tick would overflow. The timer stops at INT32_MAX, and the soldier
    // is still reported on each of the 3 ticks.
    t->timer = INT32_MAX - 10;
    world.run(3);
    EXPECT_EQ(t->timer, INT32_MAX);
    EXPECT_EQ(dead.size(), 3u);
}

TEST_F(TrooperTest, ADeadSoldierStaysDeadWhateverItTakes)
{
    // A dead soldier may still take perks and use abilities (the commands
    // reach it), but neither brings it back to life.
    const struct {
        const char *name;
        std::function<void(Trooper &)> act;
    } cases[] = {
        {"health perk", [](Trooper &t) { EXPECT_TRUE(t.takePerk(PerkHealth)); }},
        {"adrenalin 5", [](Trooper &t) {
             t.perkLevel[PerkAdrenalin] = 5;
             t.activateAbility(1);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Trooper *t = soldier(0);
        t->gainExperience(float(g_levelThresholds[5]));
        const int32_t living = g_livingTroopers;
        t->killed(nullptr);
        // The action is taken after death. Health must stay 0 at once and after 10 ticks.
        c.act(*t);
        EXPECT_EQ(t->health, 0.0f);
        world.run(10);
        EXPECT_EQ(t->health, 0.0f);
        // A further kill leaves the living count one below where it started.
        t->killed(nullptr);
        EXPECT_EQ(g_livingTroopers, living - 1);
        removeObject(t->id);
    }
}

TEST_F(TrooperTest, ARestoredSoldierWithTheHealthPerkCountsAsLiving)
{
    SoldierRecord r;
    // 3000000 experience is enough to reach level 10 and above, so health perk level 3 survives
    // the restore.
    r.experience = 3000000;
    r.perks[PerkHealth] = 3;
    const int32_t living = g_livingTroopers;
    Trooper *t = createSoldier(1, 0, GColor(1, 1, 1, 1), &r);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->perkLevel[PerkHealth], 3);
    // Three health levels add 20 each: 100 + 60 = 160.
    EXPECT_FLOAT_EQ(t->health, 160.0f);
    // The restored soldier counts as living, and its death takes that back.
    EXPECT_EQ(g_livingTroopers, living + 1);
    t->killed(nullptr);
    EXPECT_EQ(g_livingTroopers, living);
}

TEST_F(TrooperTest, TheItemsOfADeadSoldierRunOut)
{
    // The controller slows the game while any soldier holds slow motion: a
    // soldier that dies holding it must not slow the game for good.
    Trooper *t = soldier(0);
    t->pickUp(pickUp(KindSlowmo)->id);
    // 10 ticks use 250 ms of the 4000, leaving 3750.
    world.run(10);
    t->killed(nullptr);
    // 189 ticks make 4725 ms, so the time reaches -975 and the entry stays. The next tick reaches
    // -1000 and removes it.
    world.run(189); // 4000 - 250 ms left, listed down to -1000
    EXPECT_EQ(t->itemIndex(ItemSlowmo), 0);
    world.tick();
    EXPECT_EQ(t->itemIndex(ItemSlowmo), -1);
    EXPECT_EQ(t->itemCount, 0);
}

TEST_F(TrooperTest, ASwordStopsSwingingWhenItsHolderDies)
{
    Trooper *t = soldier(4);
    ASSERT_TRUE(t->giveGun(1));
    auto *sword = dynamic_cast<Sword *>(t->slotWeapon(1));
    ASSERT_NE(sword, nullptr);
    ASSERT_EQ(t->selectedSlot, 1);
    t->firing = true;
    world.run(5);
    // Five ticks of firing with the sword selected start a swing.
    ASSERT_NE(sword->swingTime, 0);
    t->killed(nullptr);
    for (int i = 0; i < 40; ++i) {
        world.tick();
        // After death every tick must show the swing cleared, checked over 40 ticks.
        ASSERT_EQ(sword->swingTime, 0) << "tick " << i;
        ASSERT_FALSE(sword->swinging);
    }
}

TEST_F(TrooperTest, ASoldierWhoBurnsToDeathPullsNoTriggerAfterwards)
{
    // The burn of the status update kills him inside his own update, before
    // his guns get the fire control: a dead hand neither shoots nor swings.
    const struct {
        const char *name;
        int32_t person;
    } cases[] = {{"rifle", 0}, {"sword", 4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Trooper *t = soldier(c.person);
        ASSERT_TRUE(t->giveGun(1));
        Gun *gun = t->slotWeapon(1);
        ASSERT_NE(gun, nullptr);
        t->firing = true;
        world.run(5);
        // With 1 health and set on fire, the burn in his own update kills him on the next tick.
        t->health = 1.0f;
        t->setFire(10.0f, 0);
        // Setting the last shot 1000 ms back makes the gun due to fire on that same tick.
        gun->lastShotTime = g_gameTime - 1000; // the rifle is due to fire
        const int32_t shots = g_objectCount;
        world.tick();
        ASSERT_EQ(t->health, 0.0f);
        auto *sword = dynamic_cast<Sword *>(gun);
        if (!sword) {
            // No new object may appear on the tick he dies: no shot from the rifle.
            EXPECT_EQ(g_objectCount, shots) << "a shot left the dead hand";
        }
        for (int i = 0; i < 40; ++i) {
            world.tick();
            if (sword) {
                ASSERT_EQ(sword->swingTime, 0) << "tick " << i;
                ASSERT_FALSE(sword->triggerHeld);
            }
        }
        removeObject(t->id);
        // Ten ticks let shots fired before death leave the world before the next case.
        world.run(10); // the last shots fly off
    }
}

TEST_F(TrooperTest, RemovingTheSoldierRemovesWhatItCarries)
{
    Trooper *t = soldier(0);
    ASSERT_TRUE(t->giveGun(1));
    ASSERT_TRUE(t->giveGun(2));
    const int32_t gun = t->slotGun[2];
    const int32_t group = t->carriedGroup;
    const int32_t items = g_items.count;
    removeObject(t->id);
    EXPECT_EQ(objectById(gun), nullptr);
    EXPECT_EQ(objectById(group), nullptr);
    // Removing the soldier takes three entries from g_items and leaves no soldier, living or
    // counted.
    EXPECT_EQ(g_items.count, items - 3);
    EXPECT_EQ(g_troopers.count, 0);
    EXPECT_EQ(g_livingTroopers, 0);
}

// --- restoring a soldier from its mission record ------------------------------------------

TEST_F(TrooperTest, RestoreBoundsTheRecordsValues)
{
    // Every value in this record is out of bounds or refused, and the restore must clamp or drop
    // each one.
    SoldierRecord r;
    r.experience = 100000000; // far beyond level 45
    r.perks[PerkFire] = 9;    // fire has 5 levels
    r.perks[PerkStrength] = 1;
    r.perks[PerkEmpathy] = 3; // one player: refused
    r.perks[40] = 7;          // no such perk
    r.weapons[1] = 1;
    r.weapons[2] = 1;
    r.weapons[3] = 1;
    r.ammo[2] = 1000000; // rocket launcher: clip 4, spare at most 20 x 1.2
    r.ammo[3] = -50;
    r.ammo[4] = 7;       // no gun in slot 4: all spare
    r.grenades = 4000000000u;
    r.currentWeapon = 7;
    Trooper *t = createSoldier(1, 0, GColor(1, 0, 0, 1), &r);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->level, 45);
    EXPECT_EQ(t->perkLevel[PerkFire], 5);
    EXPECT_EQ(t->perkLevel[PerkStrength], 1);
    EXPECT_EQ(t->perkLevel[PerkEmpathy], 0);
    EXPECT_EQ(t->perkLevel[40], 0);
    ASSERT_NE(t->slotWeapon(2), nullptr);
    // A million rounds for the rocket launcher fill the clip of 4 and cap the spare at 24, which
    // is 20 x 1.2 with strength 1.
    EXPECT_EQ(t->slotWeapon(2)->ammo, 4);
    EXPECT_EQ(t->spareRounds[2], 24);
    EXPECT_EQ(t->slotWeapon(3)->ammo, 0);
    EXPECT_EQ(t->spareRounds[3], 0);
    EXPECT_EQ(t->spareRounds[4], 7);
    // Slot 1 keeps unlimited spare rounds (-1).
    EXPECT_EQ(t->spareRounds[1], -1);
    // Grenades clamp to 12, which is 10 x 1.2 with strength 1.
    EXPECT_EQ(t->grenades, 12);
    EXPECT_EQ(t->selectedSlot, 1); // the first gun taken; 7 is refused
    EXPECT_FLOAT_EQ(t->health, 100.0f);
    // playerSlot comes from createSoldier's first argument, 1.
    EXPECT_EQ(t->playerSlot, 1);
}

TEST_F(TrooperTest, RestoreSplitsRoundsIntoClipAndSpareAndSelects)
{
    SoldierRecord r;
    r.weapons[2] = 1;
    r.weapons[4] = 1;
    // Three rounds fit in the clip, so none are spare.
    r.ammo[2] = 3;  // less than a clip
    // 150 rounds split into a full clip of 120 and 30 spare.
    r.ammo[4] = 150; // minigun: clip 120
    r.secondGun = 1;
    r.currentWeapon = 4;
    r.grenades = 3;
    // 3000 experience gives level 3 and 2 points, as in the level table. Speed needs level 4, so
    // it is refused, and the points stay unspent.
    r.experience = 3000;
    r.perks[PerkSpeed] = 1; // needs level 4: refused at level 3
    Trooper *t = createSoldier(2, 0, GColor(), &r);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->slotWeapon(1), nullptr);
    EXPECT_EQ(t->slotWeapon(2)->ammo, 3);
    EXPECT_EQ(t->spareRounds[2], 0);
    EXPECT_EQ(t->slotWeapon(4)->ammo, 120);
    EXPECT_EQ(t->spareRounds[4], 30);
    EXPECT_EQ(t->selectedSlot, 4);
    EXPECT_TRUE(t->secondGun);
    EXPECT_EQ(t->grenades, 3);
    EXPECT_EQ(t->level, 3);
    EXPECT_EQ(t->perkPoints, 2);
    EXPECT_EQ(t->perkLevel[PerkSpeed], 0);
}

TEST_F(TrooperTest, WithoutARecordASoldierGetsOnlyItsGroupAndUnlimitedRounds)
{
    // Without a record, person 17 comes out as person 0. The soldier gets only its carried group
    // and no gun, so nothing is selected, and it is not yet placed.
    Trooper *t = createSoldier(3, 17, GColor(0, 1, 0, 1), nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->person, 0);
    EXPECT_NE(t->carriedGroup, 0);
    EXPECT_EQ(t->spareRounds[1], -1);
    EXPECT_EQ(t->selectedSlot, 0);
    EXPECT_EQ(t->detectorTimer, 0);
    EXPECT_EQ(t->shieldTimer, 0);
    EXPECT_FALSE(t->placed);
}

} // namespace

namespace {

// Counts the effects asked for.
class CountingFx : public TrooperFx {
public:
    void pickUpRing(int32_t, int32_t, const GColor &) override { ++rings; }
    void detectorPing(int32_t) override { ++pings; }
    int rings = 0, pings = 0;
};

// A walk over pick-ups with the detector and the shield pushing a crate.
uint64_t walkDigest(bool effects, CountingFx &fx)
{
    WorldHarness world(200, 200, 11);
    g_effectsOn = effects;
    g_trooperFx = &fx;
    Trooper *t = createSoldier(1, 2, GColor(1, 0, 0, 1), nullptr);
    t->setPosition(cells(60), cells(100));
    t->aimX = cells(150);
    t->aimY = cells(100);
    t->moveRight = true;
    t->health = 40.0f;
    const double slot[1] = {2};
    const int32_t kinds[] = {KindDetector, KindShield, KindAid, KindWeapon, KindStimpack};
    for (int i = 0; i < 5; ++i) {
        WorldObject *o = createObject(kinds[i], 0, slot, 1);
        o->setPosition(cells(70 + 8 * i), cells(100 + (i % 2)));
    }
    auto *crate = new Body(90, 1, 0);
    crate->flags |= ObjGrid | ObjFriction;
    crate->gridLayer = 0;
    crate->footprint = 1;
    crate->setMass(10.0f);
    crate->setPosition(cells(120), cells(110));
    world.run(240);
    const uint64_t digest = world.digest();
    EXPECT_GT(t->x, cells(110));
    // Three timed items remain: detector, shield and stimpack. The aid kit heals, and the weapon
    // becomes the slot-2 gun.
    EXPECT_EQ(t->itemCount, 3);
    EXPECT_NE(t->slotWeapon(2), nullptr);
    // The globals are reset so that the next walk, and later tests, start with effects off and no
    // sink.
    g_trooperFx = nullptr;
    g_effectsOn = false;
    return digest;
}

TEST(TrooperDeterminism, EffectsOnAndOffGiveTheSameWorld)
{
    CountingFx on, off;
    const uint64_t withEffects = walkDigest(true, on);
    const uint64_t without = walkDigest(false, off);
    // The effect settings may change only the effects asked for, never the world. One ring is
    // counted per pick-up, 5 in all, and the effects-off run counts nothing.
    EXPECT_EQ(withEffects, without);
    EXPECT_EQ(on.rings, 5);
    EXPECT_GT(on.pings, 2);
    EXPECT_EQ(off.rings + off.pings, 0);
}

} // namespace
