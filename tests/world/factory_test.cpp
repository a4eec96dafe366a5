/*
 * Exercises createObject on the SoldierWorld fixture: which kinds it builds at all, how it checks
 * the numeric arguments of weapon and bullet pickups, how a region turns its four arguments into a
 * 16.16 rectangle, and how the factory and the soldier code that calls it behave once the object
 * table is full. Most objects are removed by id right after their checks, so one test does not
 * fill the table for the next loop pass.
 */
#include "trooper_fixture.h"

#include "world/region.h"

#include <cmath>
#include <limits>

using namespace troopertest;

namespace {

using FactoryTest = SoldierWorld;

TEST_F(FactoryTest, MakesExactlyTheFactoryKindsUnplaced)
{
    const double args[4] = {1.0, 2.0, 3.0, 4.0};
    // The range starts below and ends above the factory ranges, so the kinds on both sides of each
    // range are also checked for a nullptr result.
    for (int32_t kind = -2; kind <= 70; ++kind) {
        SCOPED_TRACE(kind);
        const bool factoryKind = (kind >= 2 && kind <= 15) || (kind >= 33 && kind <= 36)
                                 || (kind >= 38 && kind <= 64);
        EXPECT_EQ(isFactoryKind(kind), factoryKind);
        WorldObject *o = createObject(kind, 0, args, 4);
        if (!factoryKind) {
            EXPECT_EQ(o, nullptr);
            continue;
        }
        ASSERT_NE(o, nullptr);
        // A grenades pickup is built as a bullets object, so its kind reads KindBullets.
        EXPECT_EQ(o->kind, kind == KindGrenades ? KindBullets : kind);
        // Only a region has a place of its own: its rectangle.
        EXPECT_EQ(o->placed, kind == KindRegion);
        EXPECT_NE(o->id, 0);
        if (kind >= 38 && kind <= 54) {
            EXPECT_TRUE(o->flags & ObjGun);
        }
        if (kind >= 2 && kind <= 15) {
            EXPECT_TRUE(o->flags & ObjMonster);
            EXPECT_EQ(o->side, 2);
        }
        // Removing each object right away keeps over seventy creations from using up table slots.
        removeObject(o->id);
    }
}

TEST_F(FactoryTest, WeaponAndBulletsSlotsAreChecked)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        int32_t kind;
        int32_t count;
        double arg;
        int32_t value; // -1: refused
    } cases[] = {
        {KindWeapon, 1, 1.0, 1},    {KindWeapon, 1, 4.9, 4},    {KindWeapon, 1, 0.0, -1},
        {KindWeapon, 1, 5.0, -1},   {KindWeapon, 1, 6.0, -1},   {KindWeapon, 1, -1.0, -1},
        {KindWeapon, 0, 2.0, -1},   {KindWeapon, 1, nan, -1},   {KindWeapon, 1, 1e300, -1},
        {KindBullets, 1, 3.0, 3},   {KindBullets, 1, 6.0, 6},   {KindBullets, 1, 5.0, -1},
        {KindBullets, 1, 0.5, -1},  {KindBullets, 0, 6.0, -1},  {KindBullets, 1, 7.0, -1},
        {KindGrenades, 1, 2.0, 6},  {KindGrenades, 0, 0.0, 6},
    };
    // Weapon values are truncated and must lie in 1 to 4 (4.9 gives 4, but 5.0, 0, -1, NaN and
    // 1e300 are refused). Bullets take 3 and 6 but not 5, 0.5 or 7. Grenades always give 6, even
    // with no argument. A count of 0 makes the argument unread.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.count << " " << c.arg);
        WorldObject *o = createObject(c.kind, 0, &c.arg, c.count);
        if (c.value < 0) {
            EXPECT_EQ(o, nullptr);
            continue;
        }
        ASSERT_NE(o, nullptr);
        if (c.kind == KindWeapon)
            EXPECT_EQ(static_cast<Weapon *>(o)->value, c.value);
        else
            EXPECT_EQ(static_cast<Bullets *>(o)->value, c.value);
    }
    // A null argument array with a count of 3 is refused and not read.
    EXPECT_EQ(createObject(KindWeapon, 0, nullptr, 3), nullptr);
}

TEST_F(FactoryTest, ARegionCoversWholeCellsFromItsCorner)
{
    const double args[4] = {2.9, 3.0, 4.0, 5.0};
    Region *r = regionById(createObject(KindRegion, 0, args, 4)->id);
    ASSERT_NE(r, nullptr);
    // Coordinates are 16.16 cells: 2.9 truncates to cell 2, and x2 = 2 + 4 = 6 and y2 = 3 + 5 = 8.
    // The last two arguments therefore act as a width and height added to the corner.
    EXPECT_EQ(r->x, 2 << 16);
    EXPECT_EQ(r->y, 3 << 16);
    EXPECT_EQ(r->x2, 6 << 16);
    EXPECT_EQ(r->y2, 8 << 16);
    EXPECT_EQ(r->watchMode, 0);
    EXPECT_EQ(r->requiredCount, 1);
    EXPECT_FALSE(r->singleShot);
    EXPECT_FALSE(r->showParticles);
    EXPECT_EQ(r->stayDelay, 0);

    // Missing arguments read 0; values too large for a position are held.
    Region *empty = regionById(createObject(KindRegion, 0, args, 1)->id);
    // With one argument only x is read; the width reads 0, so x2 equals x.
    EXPECT_EQ(empty->x, 2 << 16);
    EXPECT_EQ(empty->x2, 2 << 16);
    const double huge[4] = {1e9, -1e9, 1e12, 40000};
    Region *held = regionById(createObject(KindRegion, 0, huge, 4)->id);
    ASSERT_NE(held, nullptr);
    // -1e9 is held at cell -16384, and 1e9 + 1e12 at cell 16383, so region edges stay within that
    // cell range.
    EXPECT_EQ(held->y, -16384 * 65536);
    EXPECT_EQ(held->x2, 16383 * 65536);
}

TEST_F(FactoryTest, AFullObjectTableMakesNothingAndCallersCope)
{
    Trooper *t = soldier(0);
    // The soldier gets its slot-1 gun before the table fills, so the later refusal comes only from
    // the full table.
    ASSERT_TRUE(t->giveGun(1));
    std::vector<WorldObject *> fillers;
    while (!objectTableFull())
        fillers.push_back(createObject(KindAid));
    ASSERT_NE(fillers.back(), nullptr);
    const int32_t count = g_objectCount;
    for (int32_t kind : {38, 51, 54, 55, 56, 57, 58, 63})
        EXPECT_EQ(createObject(kind), nullptr) << kind;
    // Each refused kind leaves g_objectCount unchanged, so a failed creation takes no slot.
    EXPECT_EQ(g_objectCount, count);

    // The soldier cannot get a new gun, a grenade or a group.
    EXPECT_FALSE(t->giveGun(2));
    EXPECT_EQ(t->spareRounds[2], 0);
    t->grenades = 1;
    t->throwGrenade();
    // When the grenade object cannot be made, no grenade is spent.
    EXPECT_EQ(t->grenades, 1);
    EXPECT_EQ(createSoldier(2, 1, GColor(), nullptr), nullptr);

    // Freeing one id lets the next one be made.
    removeObject(fillers.back()->id);
    EXPECT_NE(createObject(KindShield), nullptr);
}

} // namespace
