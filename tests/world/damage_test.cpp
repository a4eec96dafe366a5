/*
 * Tests who an area hit spares, how its damage, fire and push fall off with whole-cell distance,
 * and that a death inside one hit can start a second hit. Also checks single-hit death and kill
 * credit, empathy sharing between soldiers, and damage to map walls. Helpers place movers at cell
 * centres and fire hits there, and Broken records broken map elements while it lives.
 */
#include "world_fixture.h"

#include "engine/sound.h"
#include "world/events.h"
#include "world/game.h"
#include "world/harness.h"

#include <gtest/gtest.h>

using namespace worldtest;

namespace {

// A standing target on the ground layer at a cell.
Mover *standingAt(int32_t side, double cx, double cy, float health = 100.0f)
{
    // Centred in cell (cx, cy), so whole-cell offsets give exact distances: cells 60 and 63 are 3
    // apart.
    auto *m = new Mover(side, 0);
    m->health = health;
    m->setPosition(cells(cx + 0.5), cells(cy + 0.5));
    return m;
}

void areaHit(int32_t cx, int32_t cy, float damage, int32_t radius, int32_t force, int32_t attacker,
             float fire = 0.0f)
{
    applyAreaHit(cells(cx + 0.5), cells(cy + 0.5), damage, radius, force, attacker, fire, 0.0f, 0.0f, 0, 0, 0,
                 1.0f, SoundBuffer());
}

// Installs itself as the world's event sink on construction and removes itself on destruction. It
// keeps only the names of broken elements.
class Broken : public WorldEvents {
public:
    Broken() { setWorldEvents(this); }
    ~Broken() override { setWorldEvents(nullptr); }
    void emitEvent(int32_t, const QString &, const int32_t *, const int32_t *) override {}
    void dropObjectEvents(int32_t) override {}
    void notifyItemTaken(int32_t) override {}
    void notifyElementBroken(const QString &name) override { names.push_back(name); }
    WorldObject *queryMissionObject(int32_t, int32_t) override { return nullptr; }
    std::vector<QString> names;
};

} // namespace

// With a real attacker, the attacker and its side-1 friend are spared. With attacker 0, the
// attacker takes the full 40 at distance 0 and the friend takes 28 at 3 cells. The side-2 creature
// loses 28 and gets fire 2 x 0.7 = 1.4 either way, and the neutral at 4 cells loses 24.
TEST(AreaHit, SparesTheAttackerAndItsSideUnlessTheAttackerIsNone)
{
    for (bool anonymous : {false, true}) {
        SCOPED_TRACE(anonymous ? "attacker 0" : "attacker on side 1");
        WorldHarness world(128, 128, 1);
        Mover *attacker = standingAt(1, 60, 60);
        Mover *friendOf = standingAt(1, 63, 60);
        Mover *creature = standingAt(2, 57, 60);
        Mover *neutral = standingAt(0, 60, 64);
        areaHit(60, 60, 40.0f, 10, 0, anonymous ? 0 : attacker->id, 2.0f);
        EXPECT_FLOAT_EQ(attacker->health, anonymous ? 60.0f : 100.0f);
        EXPECT_FLOAT_EQ(friendOf->health, anonymous ? 100.0f - 40.0f * 0.7f : 100.0f);
        EXPECT_EQ(friendOf->statusSource, 0);
        EXPECT_FLOAT_EQ(creature->health, 100.0f - 40.0f * 0.7f);
        EXPECT_FLOAT_EQ(neutral->health, 100.0f - 40.0f * 0.6f);
        EXPECT_FLOAT_EQ(creature->fire, 2.0f * 0.7f);
        EXPECT_EQ(creature->statusSource, anonymous ? 0 : attacker->id);
    }
}

// The scale is 1 - whole cells / radius. At (7,7) the distance of 9.9 cells counts as 9, giving
// 0.1. At (-6,8) the distance is exactly 10, which gives nothing.
TEST(AreaHit, FallsOffToNothingAtTheRadius)
{
    WorldHarness world(128, 128, 1);
    const struct {
        int dx, dy;
        float k;
    } cases[] = {
        {0, 0, 1.0f}, {5, 0, 0.5f}, {0, -9, 0.1f}, {7, 7, 0.1f}, // 9.9 cells counts as 9
        {10, 0, 0.0f}, {-6, 8, 0.0f}, {0, 12, 0.0f},           // at and beyond the radius
    };
    std::vector<Mover *> targets;
    for (const auto &c : cases)
        targets.push_back(standingAt(2, 50 + c.dx, 50 + c.dy));
    areaHit(50, 50, 20.0f, 10, 0, 0);
    for (size_t i = 0; i < targets.size(); ++i) {
        SCOPED_TRACE(testing::Message() << cases[i].dx << "," << cases[i].dy);
        EXPECT_FLOAT_EQ(targets[i]->health, 100.0f - 20.0f * cases[i].k);
    }
}

// Velocity points away from the centre. Light, 4 cells out: 4 x 80 x 10000 x 0.6 / (4 + 4) =
// 240000. Mass 3 scales the push by 1/4, mass -1 stops it, and zero damage leaves health alone.
TEST(AreaHit, PushesAwayByForceAndMobility)
{
    WorldHarness world(128, 128, 1);
    Mover *light = standingAt(2, 54, 50);
    Mover *heavy = standingAt(2, 50, 47);
    Mover *fixed = standingAt(2, 46, 50);
    heavy->setMass(3.0f);
    fixed->setMass(-1.0f);
    areaHit(50, 50, 0.0f, 10, 80, 0);
    // k = 0.6 at 4 cells: 80 * 10000 * 0.6 / (4 + 4) = 60000 per cell of offset.
    EXPECT_FLOAT_EQ(light->velocityX, 4 * 60000.0f);
    EXPECT_FLOAT_EQ(light->velocityY, 0.0f);
    // 3 cells: k = 0.7, 80 * 10000 * 0.7 / 7 = 80000, times mobility 1/4.
    EXPECT_FLOAT_EQ(heavy->velocityY, -3 * 80000.0f * 0.25f);
    EXPECT_FLOAT_EQ(fixed->velocityX, 0.0f);
    EXPECT_EQ(light->health, 100.0f);
}

// The barrel dies from the first hit, and its killed() fires 30 over 20 cells. That hit reaches
// near a second time, and far, at 12 cells, only once. The barrel dies once and is removed at the
// next tick, leaving two objects.
TEST(AreaHit, NestedAreaHitsFromKilledKeepTheirOwnHitSet)
{
    WorldHarness world(128, 128, 1);
    // A barrel that explodes when it dies.
    class Barrel : public Mover {
    public:
        Barrel() : Mover(0, 1) {}
        void killed(WorldObject *) override
        {
            ++deaths;
            applyAreaHit(x, y, 30.0f, 20, 0, statusSource, 0, 0, 0, 0, 0, 0, 1.0f, SoundBuffer());
            requestRemoval();
        }
    };
    auto *barrel = new Barrel;
    barrel->health = 1.0f;
    barrel->setPosition(cells(50.5), cells(50.5));
    Mover *near = standingAt(2, 50, 53);
    Mover *far = standingAt(2, 50, 62); // beyond the first hit, inside the barrel's
    areaHit(50, 50, 10.0f, 10, 0, 0);
    EXPECT_EQ(barrel->deaths, 1);
    // Hit by the first area hit (k 0.7) and the barrel's (k = 1 - 3/20).
    EXPECT_FLOAT_EQ(near->health, 100.0f - 10.0f * 0.7f - 30.0f * 0.85f);
    EXPECT_FLOAT_EQ(far->health, 100.0f - 30.0f * 0.4f);
    world.tick();
    EXPECT_EQ(g_objectCount, 2);
}

// The second hit lowers health again but adds no death, kill or damage dealt. The whole killing 25
// counts as dealt, although only 10 health remained.
TEST(Damage, CreatureDiesOnceAndCreditsItsKiller)
{
    WorldHarness world(64, 64, 1);
    auto *soldier = new Soldier;
    auto *creature = new Mover(2, 1);
    creature->flags |= ObjCreature;
    creature->health = 10.0f;
    creature->experienceValue = 120.0f;
    applyDamage(soldier->id, creature->id, 25.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(creature->health, -15.0f);
    EXPECT_EQ(creature->deaths, 1);
    applyDamage(soldier->id, creature->id, 10.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(creature->health, -25.0f);
    EXPECT_EQ(creature->deaths, 1);
    EXPECT_EQ(soldier->kills, 1);
    EXPECT_FLOAT_EQ(soldier->experience, 120.0f);
    // The whole of the killing hit counts as dealt; the hit on the dead body
    // does not.
    EXPECT_FLOAT_EQ(soldier->damageDealt, 25.0f);
}

// Neither the invulnerable mover nor the soldier at health 0 loses health or moves from a damaging
// hit carrying push 1000.
TEST(Damage, InvulnerableAndDeadSoldiersTakeNothing)
{
    WorldHarness world(64, 64, 1);
    auto *shielded = new Mover(2, 1);
    shielded->health = 50.0f;
    shielded->invulnerable = true;
    applyDamage(0, shielded->id, 20.0f, 0.0f, 1000.0f);
    EXPECT_EQ(shielded->health, 50.0f);
    EXPECT_EQ(shielded->velocityX, 0.0f);

    auto *dead = new Soldier;
    dead->health = 0.0f;
    applyDamage(0, dead->id, 20.0f, 0.0f, 1000.0f);
    EXPECT_EQ(dead->health, 0.0f);
    EXPECT_EQ(dead->velocityX, 0.0f);
    EXPECT_EQ(dead->damageTaken, 0.0f);

    // A push without damage still moves it, by force x mobility.
    dead->setMass(4.0f);
    // Mass 4 gives 1000 x 1/5 = 200.
    applyDamage(0, dead->id, 0.0f, 0.0f, 1000.0f);
    EXPECT_FLOAT_EQ(dead->velocityX, 200.0f);
}

// A soldier killed by a soldier counts only its remaining 30 as taken. The attacker gets no kill
// and no damage dealt.
TEST(Damage, FatalHitOnASoldierRunsItsKilledWithoutCredit)
{
    WorldHarness world(64, 64, 1);
    auto *attacker = new Soldier;
    auto *soldier = new Soldier;
    soldier->health = 30.0f;
    applyDamage(attacker->id, soldier->id, 40.0f, 0.0f, 0.0f);
    EXPECT_EQ(soldier->deaths, 1);
    EXPECT_FLOAT_EQ(soldier->damageTaken, 30.0f);
    EXPECT_EQ(attacker->kills, 0);
    EXPECT_EQ(attacker->damageDealt, 0.0f);
}

// The share is half the hit times 0.25, 0.6 or 1 for empathy 1, 2 or 3. The other keeps at least 1
// health, and the rest falls back on the target: with 10 health the other takes 9 and the target
// 31.
TEST(Damage, EmpathySharesTheHit)
{
    const struct {
        int32_t empathy;
        float otherHealth;
        float targetAfter, otherAfter;
    } cases[] = {
        {3, 100, 80, 80},   // 40 split evenly
        {3, 10, 69, 1},     // the other keeps 1; the rest comes back
        {1, 100, 65, 95},   // share 40 / 2 * 0.25 = 5; the target keeps 35
        {2, 100, 72, 88},   // share 12
        {0, 100, 60, 100},
        {3, 0, 60, 0},      // a dead soldier takes no share
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.empathy << " " << c.otherHealth);
        WorldHarness world(64, 64, 1);
        auto *other = new Soldier;
        auto *target = new Soldier;
        other->health = c.otherHealth;
        target->empathy = c.empathy;
        applyDamage(0, target->id, 40.0f, 0.0f, 0.0f);
        EXPECT_FLOAT_EQ(target->health, c.targetAfter);
        EXPECT_FLOAT_EQ(other->health, c.otherAfter);
        EXPECT_FLOAT_EQ(target->damageTaken, 100.0f - c.targetAfter);
        EXPECT_FLOAT_EQ(other->damageTaken, c.otherHealth - c.otherAfter);
    }
}

// The wall ending at -1 after 1000 damage stays closed. The door at 5 health ends at 0 after 7
// damage and is no longer closed, and after two hits its name is recorded exactly once. Edges 0
// and 5000 are called with no expectation.
TEST(Damage, MapElements)
{
    WorldHarness world(64, 64, 1);
    Broken broken;
    const int32_t hard = addBox(10, 10, 12, 20, QStringLiteral("hard"));
    const int32_t door = addBox(30, 10, 32, 20, QStringLiteral("door"));
    g_map.buildBlockIndex();
    const int32_t hardEdge = g_wallRecords[hard].firstEdge;
    const int32_t doorEdge = g_wallRecords[door].lastEdge;
    g_wallRecords[door].health = 5.0f;
    damageMapElement(hardEdge, 1000.0f);
    EXPECT_EQ(g_wallRecords[hard].health, -1.0f);
    EXPECT_EQ(g_wallRecords[hard].closed, 1);
    damageMapElement(doorEdge, 7.0f);
    EXPECT_EQ(g_wallRecords[door].health, 0.0f);
    EXPECT_EQ(g_wallRecords[door].closed, 0);
    damageMapElement(doorEdge, 7.0f);
    EXPECT_EQ(broken.names, std::vector<QString>{QStringLiteral("door")});
    damageMapElement(0, 1.0f);
    damageMapElement(5000, 1.0f);
}
