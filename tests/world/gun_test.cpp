// Guns: the gun table, the cadence of the trigger, reloads, the Wave cone,
// Lighting and the Sword.

#include "tests/world/world_fixture.h"
#include "world/clocks.h"
#include "world/game.h"
#include "world/geometry.h"
#include "world/gun.h"
#include "world/harness.h"
#include "world/item.h"
#include "world/objectfactory.h"
#include "world/trooper.h"
#include "world/trooperrestore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace worldtest;

// A soldier of the person at (cx, cy) cells aiming along +x, holding the
// gun of the slot (selected).
Trooper *armedSoldier(int32_t person, int32_t slot, double cx = 100, double cy = 100)
{
    // The helper always uses soldier slot 1. It aims 50 cells along +x with heading 0, so shots
    // leave along +x. Its EXPECTs record failures but let the caller go on.
    Trooper *t = createSoldier(1, person, GColor(1, 1, 1, 1), nullptr);
    EXPECT_NE(t, nullptr);
    t->setPosition(cells(cx), cells(cy));
    t->aimX = cells(cx + 50);
    t->aimY = cells(cy);
    t->heading = 0.0f;
    EXPECT_TRUE(t->giveGun(slot));
    EXPECT_TRUE(t->selectWeapon(slot));
    EXPECT_NE(t->selectedGun(), nullptr);
    return t;
}

} // namespace

TEST(GunTable, RowsAsTheGameDefinesThem)
{
    // kind, slot, texture, clip, interval, reload, reserve, spare
    const int32_t rows[][8] = {
        {38, 1, 0, 25, 150, 800, 0, 0},         {39, 2, 1, 4, 400, 1600, 4, 20},
        {40, 3, 2, 12, 100, 1200, 24, 120},     {41, 4, 3, 120, 40, 2000, 120, 600},
        {42, 2, 4, 180, 20, 2000, 180, 900},    {43, 3, 5, 16, 200, 2000, 16, 80},
        {44, 4, 6, 3, 1600, 4000, 3, 15},       {45, 2, 7, 10, 400, 1200, 10, 50},
        {46, 3, 8, 8, 400, 1600, 8, 32},        {47, 4, 9, 20, 120, 1200, 20, 100},
        {48, 2, 10, 60, 100, 1000, 120, 600},   {49, 3, 11, 12, 400, 1200, 24, 120},
        {50, 4, 12, 200, 20, 1200, 200, 1000},  {51, 1, 13, -1, 1, 1, 0, 0},
        {52, 2, 14, 12, 400, 1200, 24, 120},    {53, 3, 15, 4, 600, 1200, 8, 40},
        {54, 4, 16, 1, 1, 1000, 2, 10},
    };
    // There are 17 rows, for kinds 38 to 54, and kinds 37 and 55 just outside have no row. The
    // Sword (51) has clip -1, which matches its ammo of -1 further down.
    EXPECT_EQ(gunTable().size(), 17u);
    for (const auto &r : rows) {
        const GunRow *row = gunRow(r[0]);
        ASSERT_NE(row, nullptr) << r[0];
        EXPECT_EQ(row->slot, r[1]) << r[0];
        EXPECT_EQ(row->textureIndex, r[2]) << r[0];
        EXPECT_EQ(row->clipSize, r[3]) << r[0];
        EXPECT_EQ(row->fireInterval, r[4]) << r[0];
        EXPECT_EQ(row->reloadTime, r[5]) << r[0];
        EXPECT_EQ(row->reserve, r[6]) << r[0];
        EXPECT_EQ(row->maxSpare, r[7]) << r[0];
        // Each gun sits in the weapon slot that the persons' rows give it.
        bool found = false;
        // Each gun kind must be the kind of its slot for at least one person.
        for (int32_t p = 0; p < PersonCount; ++p)
            found = found || weaponSlotKind(p, row->slot) == r[0];
        EXPECT_TRUE(found) << r[0];
    }
    EXPECT_EQ(gunRow(37), nullptr);
    EXPECT_EQ(gunRow(55), nullptr);
}

TEST(GunTable, AddGunRowTakesTheTextureBeforeTheSlot)
{
    // The arguments go kind, texture, slot, clip, so texture 5 comes before slot 3.
    addGunRow(70, 5, 3, 7, 11, 13, 17, 19);
    const GunRow *row = gunRow(70);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->textureIndex, 5);
    EXPECT_EQ(row->slot, 3);
    EXPECT_EQ(row->clipSize, 7);
}

TEST(Guns, FactoryMakesEveryGunKindWithAFullClip)
{
    WorldHarness world(128, 128, 1);
    for (int32_t kind = KindFirstGun; kind <= KindLastGun; ++kind) {
        WorldObject *o = createObject(kind);
        ASSERT_NE(o, nullptr) << kind;
        EXPECT_EQ(o->kind, kind);
        EXPECT_TRUE(o->flags & ObjGun);
        EXPECT_TRUE(o->flags & ObjItem);
        EXPECT_FALSE(o->placed);
        Gun *g = gunById(o->id);
        ASSERT_NE(g, nullptr);
        // A new gun starts with its clip full, and for the Sword that value is -1.
        EXPECT_EQ(g->ammo, gunRow(kind)->clipSize);
        EXPECT_FALSE(g->triggerHeld);
        EXPECT_EQ(g->lastShotTime, 0);
    }
    EXPECT_EQ(createGun(37), nullptr);
    EXPECT_EQ(createGun(55), nullptr);
}

// Ticks between two shots by (person, slot, fire-rate level, adrenalin level
// running or 0).
TEST(Guns, CadenceByFireRateAndAdrenalin)
{
    struct Case {
        int32_t person, slot, fireRate, adrenalin, ticks;
    };
    // The expected tick counts fit the interval rounded up to whole 25 ms ticks: 150 → 6, 135 →
    // 5.4 → 6, 120 → 4.8 → 5, 320 → 12.8 → 13. Fire-rate levels 1 to 3 scale the interval by 0.9,
    // 0.8 and 0.7. Adrenalin scales it only from level 4 on (0.7, then 0.4 at level 5), and the
    // two factors multiply.
    const Case cases[] = {
        {0, 1, 0, 0, 6},  // Ak 150 ms
        {0, 1, 1, 0, 6},  // 135 ms
        {0, 1, 2, 0, 5},  // 120 ms
        {0, 1, 3, 0, 5},  // 105 ms: every fifth tick
        {0, 1, 0, 3, 6},  // adrenalin 3 does not speed the trigger
        {0, 1, 0, 4, 5},  // 150 x 0.7 = 105 ms
        {0, 1, 0, 5, 3},  // 150 x 0.4 = 60 ms: every third tick
        {0, 1, 3, 5, 2},  // 150 x 0.7 x 0.4 = 42 ms
        {0, 4, 0, 0, 2},  // Minigun 40 ms
        {1, 2, 0, 0, 1},  // Flamethrower 20 ms: every tick
        {0, 2, 0, 0, 16}, // RocketLauncher 400 ms
        {2, 2, 2, 0, 13}, // Gauss 400 x 0.8 = 320 ms
        {1, 4, 0, 0, 64}, // Bfg 1600 ms
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "person " << c.person << " slot " << c.slot << " firerate "
                                        << c.fireRate << " adrenalin " << c.adrenalin);
        WorldHarness world(256, 256, 5);
        Trooper *t = armedSoldier(c.person, c.slot, 60, 128);
        t->perkLevel[PerkFireRate] = c.fireRate;
        t->perkLevel[PerkAdrenalin] = c.adrenalin;
        t->adrenalinActive = c.adrenalin > 0;
        t->firing = true;
        Gun *gun = t->selectedGun();
        std::vector<int32_t> shotTimes;
        int32_t last = gun->ammo;
        // The Bfg clip holds only 3 rounds, so at most the clip size is measured. A shot is
        // counted whenever ammo drops between two ticks.
        const int32_t wanted = std::min(4, gunRow(gun->kind)->clipSize);
        for (int i = 0; i < 400 && int(shotTimes.size()) < wanted; ++i) {
            world.tick();
            if (gun->ammo < last)
                shotTimes.push_back(g_gameTime);
            last = gun->ammo;
        }
        ASSERT_EQ(int(shotTimes.size()), wanted);
        for (size_t i = 1; i < shotTimes.size(); ++i)
            EXPECT_EQ(shotTimes[i] - shotTimes[i - 1], c.ticks * TickPeriod);
    }
}

TEST(Guns, AkRefillsItsClip800MsAfterTheLastShot)
{
    WorldHarness world(256, 256, 5);
    Trooper *t = armedSoldier(0, 1, 60, 128);
    Gun *ak = t->selectedGun();
    t->firing = true;
    int32_t lastShot = -1;
    for (int i = 0; i < 400 && ak->ammo > 0; ++i) {
        world.tick();
        lastShot = g_gameTime;
    }
    ASSERT_EQ(ak->ammo, 0);
    // Held with an empty clip: no shot, no refill yet.
    world.run(4);
    EXPECT_EQ(ak->ammo, 0);
    t->firing = false;
    // The clock runs to one tick before lastShot + 800, so the next tick shows that the refill
    // lands exactly 800 ms after the last shot.
    while (g_gameTime < lastShot + 800 - TickPeriod)
        world.tick();
    EXPECT_EQ(ak->ammo, 0);
    world.tick();
    EXPECT_EQ(g_gameTime, lastShot + 800);
    EXPECT_EQ(ak->ammo, 25);
    // The Ak's unlimited spare rounds (-1) are not used up by a refill.
    EXPECT_EQ(t->spareRounds[1], -1);
    // The refill lets the next shot follow at once.
    t->firing = true;
    world.tick();
    EXPECT_EQ(ak->ammo, 24);
}

TEST(Guns, ReloadTakesWhatTheSpareRoundsHold)
{
    struct Case {
        int32_t person, slot, loaded, spare, ammo, spareAfter;
    };
    const Case cases[] = {
        {1, 3, 10, 3, 13, 0},    // Reaper: clip 16
        {1, 3, 10, 100, 16, 94},
        {1, 3, 16, 5, 16, 5},    // a full clip takes nothing
        {1, 3, 0, 0, 0, 0},
        {0, 1, 3, -1, 25, -1},   // unlimited spare rounds
        {4, 1, -1, -1, -1, -1},  // the Sword never reloads
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "loaded " << c.loaded << " spare " << c.spare);
        WorldHarness world(256, 256, 5);
        Trooper *t = armedSoldier(c.person, c.slot, 60, 128);
        Gun *gun = t->selectedGun();
        gun->ammo = c.loaded;
        t->spareRounds[c.slot] = c.spare;
        const int32_t reload = gunRow(gun->kind)->reloadTime;
        // A fresh gun has lastShotTime 0, so a reload counted from that time falls due at
        // reloadTime.
        while (g_gameTime < reload - TickPeriod)
            world.tick();
        EXPECT_EQ(gun->ammo, c.loaded);
        world.tick();
        EXPECT_EQ(gun->ammo, c.ammo);
        EXPECT_EQ(t->spareRounds[c.slot], c.spareAfter);
    }
}

TEST(Guns, AnEmptyClipAsksOnceForTheNextWeapon)
{
    WorldHarness world(256, 256, 5);
    int requests = 0;
    // The hook counts requests. Ten ticks with an empty clip and no spare rounds must ask only
    // once, not on every tick.
    g_trooperHooks.nextWeaponCommand = [&requests](int32_t) {
        ++requests;
        return true;
    };
    Trooper *t = armedSoldier(1, 3, 60, 128);
    Gun *gun = t->selectedGun();
    gun->ammo = 0;
    t->spareRounds[3] = 0;
    t->firing = true;
    world.run(10);
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(gun->ammo, 0);
    g_trooperHooks.nextWeaponCommand = nullptr;
}

TEST(Guns, WaveConeDamage)
{
    // (distance in cells, angle in degrees from the heading) -> damage.
    struct Case {
        double distance, degrees;
        float damage;
    };
    // Both damage and reach scale by 1 − |angle| / 180. At 0° the gun deals 25 up to 60 cells. At
    // 90° it deals 12.5 up to 30 cells, at 45° it deals 18.75 up to 45 cells, and at 135° it deals
    // 6.25 up to 15 cells. Nothing is struck straight behind.
    const Case cases[] = {
        {59, 0, 25.0f},   {60, 0, 25.0f},     {62, 0, 0.0f},     {29, 90, 12.5f},
        {31, 90, 0.0f},   {29, -90, 12.5f},   {40, 45, 18.75f},  {46, 45, 0.0f},
        {10, 180, 0.0f},  {5, 135, 6.25f},    {16, 135, 0.0f},
    };
    WorldHarness world(256, 256, 5);
    Trooper *t = armedSoldier(0, 3, 128, 128);
    Gun *wave = t->selectedGun();
    ASSERT_EQ(wave->kind, KindWave);
    std::vector<Target *> targets;
    for (const Case &c : cases) {
        const double a = c.degrees * Pi / 180.0;
        // The targets are on side 2, and the friendly target below is on side 1, the soldier's
        // own.
        auto *target = new Target(2);
        target->setPosition(t->x + int32_t(c.distance * std::cos(a) * Cell),
                            t->y + int32_t(c.distance * std::sin(a) * Cell));
        targets.push_back(target);
    }
    // Neither the own side nor items are struck.
    auto *friendly = targetAt(140, 128, 1);
    WorldObject *aid = createObject(KindAid);
    ASSERT_NE(aid, nullptr);
    aid->setPosition(cells(140), cells(129));
    aid->health = 50.0f;

    // fire() is called directly, so no trigger timing comes into it.
    wave->fire();
    for (size_t i = 0; i < targets.size(); ++i)
        EXPECT_NEAR(targets[i]->taken(), cases[i].damage, 0.05f)
            << cases[i].distance << " cells at " << cases[i].degrees << " degrees";
    EXPECT_EQ(friendly->taken(), 0.0f);
    EXPECT_EQ(aid->health, 50.0f);
}

TEST(Guns, WavePassesTheElementToItsTargetsWhileTheAbilityRuns)
{
    WorldHarness world(256, 256, 5);
    Trooper *t = armedSoldier(0, 3, 128, 128);
    t->perkLevel[PerkPoison] = 3;
    t->elementActive = true;
    auto *ahead = targetAt(148, 128);
    auto *beside = targetAt(128, 148);
    t->selectedGun()->fire();
    // Poison equals perk level × cone factor × 0.2, and the same factor halves it at 90°.
    EXPECT_NEAR(ahead->poison, 0.6f, 1e-2f);  // 3 x 1.0 x 0.2
    EXPECT_NEAR(beside->poison, 0.3f, 1e-2f); // 3 x 0.5 x 0.2
    EXPECT_EQ(ahead->statusSource, t->id);
    EXPECT_EQ(ahead->fire, 0.0f);
}

TEST(Guns, LightingStrikesEveryEnemyInReachAndAMissCostsNothing)
{
    WorldHarness world(256, 256, 5);
    Trooper *t = armedSoldier(3, 4, 60, 128);
    Gun *lighting = t->selectedGun();
    ASSERT_EQ(lighting->kind, KindLighting);
    t->firing = true;
    world.run(10);
    // Ten ticks of a held trigger with no enemy in reach leave the clip at its full 200.
    EXPECT_EQ(lighting->ammo, 200);

    // The muzzle is 0.328 x 15 cells ahead: 30 cells from it reach to ~35.
    auto *near1 = targetAt(80, 128);
    auto *near2 = targetAt(70, 140);
    auto *far = targetAt(100, 128);
    auto *friendly = targetAt(75, 128, 1);
    const int32_t before = lighting->ammo;
    world.run(8); // a shot every tick (20 ms)
    // There are 8 shots in 8 ticks, each striking both near targets for 5, so each takes 8 × 5 =
    // 40.
    EXPECT_EQ(lighting->ammo, before - 8);
    EXPECT_FLOAT_EQ(near1->taken(), 40.0f);
    EXPECT_FLOAT_EQ(near2->taken(), 40.0f);
    EXPECT_EQ(far->taken(), 0.0f);
    EXPECT_EQ(friendly->taken(), 0.0f);
}

TEST(Guns, SwordStrikesWithoutCountingShots)
{
    WorldHarness world(256, 256, 5);
    Trooper *t = armedSoldier(4, 1, 60, 128);
    Gun *sword = t->selectedGun();
    ASSERT_EQ(sword->kind, KindSword);
    EXPECT_EQ(sword->ammo, -1);
    auto *target = targetAt(70, 128);
    t->firing = true;
    int meleeHits = 0;
    for (int i = 0; i < 60; ++i) {
        world.tick();
        for (int32_t id = g_allObjects.head; id;) {
            WorldObject *o = objectById(id);
            id = o->allNext;
            // Objects of kind 32 are counted as the sword's strikes.
            meleeHits += o->kind == 32;
        }
    }
    EXPECT_EQ(sword->ammo, -1);
    EXPECT_GT(meleeHits, 0);
    EXPECT_GT(target->taken(), 0.0f);
    // The damage taken is a whole multiple of 20 per strike.
    EXPECT_EQ(std::fmod(target->taken(), 20.0f), 0.0f);
    // Released, the blade returns and stops.
    t->firing = false;
    world.run(40);
    EXPECT_EQ(static_cast<Sword *>(sword)->swingTime, 0);
    EXPECT_FALSE(static_cast<Sword *>(sword)->swinging);
}

TEST(Guns, MuzzleGeometry)
{
    WorldHarness world(256, 256, 5);
    Trooper *t = armedSoldier(1, 1, 100, 100);
    t->heading = Pi / 2.0f;
    const Gun *ak = t->selectedGun();
    int32_t x, y;
    // 983040 is 15 × 65536. The true argument scales the forward part by 0.3.
    ak->muzzlePosition(x, y, false);
    // Forward 0.34, sideways 0.132 for person 1, 15 cells per unit, turned by
    // a quarter: forward goes up, sideways goes left.
    EXPECT_NEAR(x, t->x - 0.132 * 983040, 2);
    EXPECT_NEAR(y, t->y + 0.34 * 983040, 2);
    ak->muzzlePosition(x, y, true);
    EXPECT_NEAR(y, t->y + 0.34 * 0.3 * 983040, 2);
    ak->sidePosition(x, y);
    EXPECT_NEAR(x, t->x - 0.132 * 983040, 2);
    EXPECT_NEAR(y, t->y, 2);
    // heldOffset ignores the heading and uses 20 cells per unit (1310720 = 20 × 65536).
    ak->heldOffset(x, y);
    EXPECT_EQ(x, int32_t(0.34f * 1310720.0f));
    EXPECT_EQ(y, int32_t(0.132f * 1310720.0f));
}

TEST(Guns, DrawsWithoutPicturesDrawNothing)
{
    WorldHarness world(256, 256, 5);
    for (int32_t person = 0; person < PersonCount; ++person) {
        for (int32_t slot = 1; slot <= 4; ++slot) {
            Trooper *t = armedSoldier(person, slot, 60 + 30 * person, 60 + 30 * slot);
            Gun *g = t->selectedGun();
            // No pictures are loaded, so the test passes as long as none of the draw calls fails
            // for any person and slot.
            g->drawHeld();
            g->drawHeldFlash();
            g->draw();
        }
    }
    SUCCEED();
}
