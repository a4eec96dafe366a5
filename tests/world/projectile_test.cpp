// Projectiles: pass-through rules, bounces, the grenade's height, mines,
// the Bfg's tethers, Shocker sparks, homing and its re-pick, owners and
// sides, and a full object table.

#include "tests/world/world_fixture.h"
#include "world/clocks.h"
#include "world/geometry.h"
#include "world/gun.h"
#include "world/harness.h"
#include "world/map.h"
#include "world/projectilekinds.h"
#include "world/trooper.h"
#include "world/trooperrestore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using namespace worldtest;

// Spawns a shot of type T with no owner (id 0) at the centre of cell (cx, cy), heading along
// angle, then gives it speed along that heading; any extra arguments go on to spawnShot for kinds
// that need them. If the spawn fails it records a non-fatal failure and returns null without
// moving anything.
template <class T, class... A>
T *shotAt(double cx, double cy, float angle, float speed, A... extra)
{
    // Cell / 2 puts the shot at the centre of the cell rather than on its corner, so a row of
    // shots and targets on the same cy share one line.
    T *s = spawnShot<T>(0, cells(cx) + Cell / 2, cells(cy) + Cell / 2, angle, extra...);
    EXPECT_NE(s, nullptr);
    if (s)
        s->moveAlongHeading(speed);
    return s;
}

} // namespace

// A shot flying along +x through a row of targets: the damage each takes.
TEST(Projectiles, PassThroughTable)
{
    // One row of the table: the shot to make, target positions in cells ahead of x = 50 on row
    // 128, the damage each target should have taken (same index as positions), and whether the
    // shot object is gone after the run.
    struct Case {
        const char *name;
        std::function<Projectile *()> make;
        std::vector<double> positions; // cells ahead of the start
        std::vector<float> damage;
        bool goneAfter;
    };
    // Worked numbers: a plain bullet deals 40 and stops. With fire and freeze loads of 0.2 each it
    // deals 40 × 1.4 = 56, then goes on with 60%: 56 × 0.6 = 33.6, then 33.6 × 0.6 = 20.16. Gauss
    // hits three bodies packed in one tick for 40 each and the fourth for nothing, but moving the
    // last two out to 30 and 32 gives them 40 too. Plasma's 160 covers four hits of 40, so the
    // fifth takes 0. Only the suriken is still present after the run.
    const Case cases[] = {
        {"bullet stops at the first",
         [] { return shotAt<Bullet>(50, 128, 0.0f, 20000.0f); },
         {10, 13, 16},
         {40.0f, 0.0f, 0.0f},
         true},
        {"bullet with loads goes on with 60%",
         [] {
             Bullet *b = shotAt<Bullet>(50, 128, 0.0f, 20000.0f);
             b->fireLoad = 0.2f;
             b->freezeLoad = 0.2f;
             return b;
         },
         {10, 13, 16},
         {56.0f, 33.6f, 20.16f},
         true},
        {"gauss through four bodies in one tick",
         [] { return shotAt<GaussRay>(50, 128, 0.0f, 60000.0f); },
         {5, 7, 9, 11},
         {40.0f, 40.0f, 40.0f, 0.0f},
         true},
        {"gauss gets a new budget every tick",
         [] { return shotAt<GaussRay>(50, 128, 0.0f, 60000.0f); },
         {5, 7, 30, 32},
         {40.0f, 40.0f, 40.0f, 40.0f},
         true},
        {"plasma 160 is four times 40",
         [] { return shotAt<PlasmaShot>(50, 128, 0.0f, 9000.0f); },
         {5, 7, 9, 11, 13},
         {40.0f, 40.0f, 40.0f, 40.0f, 0.0f},
         true},
        {"disk cuts through everything",
         [] { return shotAt<Disk>(50, 128, 0.0f, 10000.0f); },
         {5, 7, 9},
         {10.0f, 10.0f, 10.0f},
         true},
        {"suriken cuts and wears",
         [] { return shotAt<Suriken>(50, 128, 0.0f, 6000.0f); },
         {5, 7, 9},
         {10.0f, 10.0f, 10.0f},
         false},
    };
    // Each case gets a fresh world so targets, ids and the shot never carry over; SCOPED_TRACE
    // tags any failure with the case name.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WorldHarness world(256, 256, 9);
        std::vector<Target *> targets;
        for (double p : c.positions)
            targets.push_back(targetAt(50 + p, 128));
        Projectile *shot = c.make();
        ASSERT_NE(shot, nullptr);
        // The id is kept because the shot may be removed during the run; its presence is then
        // checked by id, not through the pointer.
        const int32_t shotId = shot->id;
        world.run(200);
        for (size_t i = 0; i < targets.size(); ++i)
            EXPECT_NEAR(targets[i]->taken(), c.damage[i], 1e-3f) << "target " << i;
        // goneAfter is compared to whether the id still resolves after 200 ticks.
        EXPECT_EQ(objectById(shotId) == nullptr, c.goneAfter);
    }
}

// A bullet with a poison load of 0.4 raises the target's poison above 0.3 and leaves fire at 0;
// the target is only 10 cells ahead, so two ticks at this speed reach it.
TEST(Projectiles, LoadsRaiseTheStatusOfWhatTheyHit)
{
    WorldHarness world(256, 256, 9);
    auto *a = targetAt(60, 128);
    Bullet *b = shotAt<Bullet>(50, 128, 0.0f, 20000.0f);
    b->poisonLoad = 0.4f;
    world.tick();
    world.tick();
    EXPECT_GT(a->poison, 0.3f);
    EXPECT_EQ(a->fire, 0.0f);
}

// Two walls one cell thick at x = 100 and x = 110 trap a disk fired from 105 between them. The
// last bounce count read before the disk disappears is 11, so the twelfth wall contact is what
// removes it; 400 ticks bound the loop.
TEST(Projectiles, DiskIsGoneAtTheTwelfthWallSegment)
{
    WorldHarness world(256, 256, 9);
    addBox(100, 60, 101, 200);
    addBox(110, 60, 111, 200);
    // Rebuilt after adding the boxes so the walls are in the index the shots collide against.
    g_map.buildBlockIndex();
    Disk *d = shotAt<Disk>(105, 128, 0.0f, 10000.0f);
    const int32_t id = d->id;
    int32_t lastBounces = 0;
    int ticks = 0;
    while (objectById(id) && ticks < 400) {
        // Read before the tick and only while the id still resolves, so d is never read after the
        // disk is removed.
        lastBounces = d->bounces;
        // It stays between the walls.
        EXPECT_GT(d->x, cells(101));
        EXPECT_LT(d->x, cells(110));
        world.tick();
        ++ticks;
    }
    EXPECT_EQ(objectById(id), nullptr);
    EXPECT_EQ(lastBounces, 11);
}

// A suriken fired from 90 toward the wall at 100 at 6000 is back on the near side after 6 ticks,
// moving in −x at 6000 × 0.8 = 4800.
TEST(Projectiles, SurikenBouncesOffWallsAtFourFifthsOfItsSpeed)
{
    WorldHarness world(256, 256, 9);
    addBox(100, 60, 101, 200);
    g_map.buildBlockIndex();
    Suriken *s = shotAt<Suriken>(90, 128, 0.0f, 6000.0f);
    world.run(6);
    ASSERT_NE(objectById(s->id), nullptr);
    EXPECT_LT(s->velocityX, 0.0f);
    EXPECT_NEAR(s->currentSpeed(), 4800.0f, 1.0f);
    EXPECT_LT(s->x, cells(100));
}

// A thrown grenade passes over targets at 45, 52 and 60 while high without touching them, then
// explodes once it rolls to a near stop and hits all three, while the target at 230 and the
// thrower are untouched.
TEST(Projectiles, GrenadePassesOverTargetsWhileHighAndExplodesWhenItStops)
{
    WorldHarness world(256, 256, 9);
    Trooper *thrower = createSoldier(1, 0, GColor(1, 1, 1, 1), nullptr);
    thrower->setPosition(cells(40), cells(128));
    std::vector<Target *> under;
    for (double p : {45.0, 52.0, 60.0})
        under.push_back(targetAt(p, 128));
    auto *farAway = targetAt(230, 128);
    // Spawned directly with the thrower as owner, unlike shotAt, so the grenade carries the
    // thrower's side.
    Grenade *g = spawnShot<Grenade>(thrower->id, cells(40), cells(128) + Cell / 2, 0.0f);
    ASSERT_NE(g, nullptr);
    g->moveAlongHeading(5000.0f);
    const int32_t id = g->id;

    bool passedOverAll = false;
    // Taken each tick before the tick runs, so after the loop it holds the speed from the
    // grenade's last tick.
    float lastSpeed = 0.0f;
    int ticks = 0;
    while (objectById(id) && ticks < 2000) {
        lastSpeed = std::fabs(g->velocityX) + std::fabs(g->velocityY);
        if (g->x > cells(61) && g->height >= 300)
            passedOverAll = true;
        for (Target *t : under)
            EXPECT_EQ(t->taken(), 0.0f);
        world.tick();
        ++ticks;
    }
    EXPECT_TRUE(passedOverAll);
    ASSERT_EQ(objectById(id), nullptr);
    // It went off once it had nearly stopped rolling.
    EXPECT_LT(lastSpeed * 0.6f, 10.0f);
    for (Target *t : under)
        EXPECT_GT(t->taken(), 0.0f);
    EXPECT_EQ(farAway->taken(), 0.0f);
    EXPECT_EQ(thrower->health, thrower->maxHealth()); // its own side is spared
}

// Held at height 100 with no vertical speed, the grenade stays low and goes off on touching the
// target 6 cells ahead within 5 ticks, dealing over 200.
TEST(Projectiles, GrenadeLowOverATargetExplodesOnTouch)
{
    WorldHarness world(256, 256, 9);
    auto *t = targetAt(46, 128);
    Grenade *g = spawnShot<Grenade>(0, cells(40), cells(128) + Cell / 2, 0.0f);
    g->height = 100;
    g->verticalSpeed = 0.0f;
    g->moveAlongHeading(5000.0f);
    const int32_t id = g->id;
    world.run(5);
    EXPECT_EQ(objectById(id), nullptr);
    EXPECT_GT(t->taken(), 200.0f);
}

// A mine thrown near a target lies still and harmless until armed, then explodes on a fuse and
// leaves its owner's list.
TEST(Projectiles, MineWaitsForItsSoldierAndGoesOffOnItsFuse)
{
    WorldHarness world(256, 256, 9);
    Trooper *owner = createSoldier(1, 2, GColor(1, 1, 1, 1), nullptr);
    owner->setPosition(cells(40), cells(128));
    auto *t = targetAt(70, 128);
    Mine *m = spawnShot<Mine>(owner->id, cells(60), cells(128), 0.0f);
    ASSERT_NE(m, nullptr);
    m->moveAlongHeading(1500.0f);
    // The mine is both head and tail of the owner's list of owned shots, so it is the only entry.
    EXPECT_EQ(owner->ownedHead, m->id);
    EXPECT_EQ(owner->ownedTail, m->id);
    const int32_t id = m->id;
    // 400 ticks are ten seconds, so one tick is 25 ms; the later 15-tick run is 375 ms by the same
    // count.
    world.run(400); // ten seconds: it lands, rolls to a stop and lies there
    ASSERT_NE(objectById(id), nullptr);
    EXPECT_EQ(m->velocityX, 0.0f);
    EXPECT_EQ(t->taken(), 0.0f);

    owner->selectedSlot = 0;
    m->arm();
    // The fuse lies in [200, 400) ms.
    EXPECT_GE(m->fuse, 200);
    EXPECT_LT(m->fuse, 400);
    world.run(15); // 375 ms
    // Two more ticks bring the total to 17 × 25 = 425 ms, past any fuse in that range.
    world.run(2);
    EXPECT_EQ(objectById(id), nullptr);
    EXPECT_GT(t->taken(), 0.0f);
    // After the explosion the owner's list is empty.
    EXPECT_EQ(owner->ownedHead, 0);
}

// The owner is on side 1, so the side-1 target at 120 is spared while the enemy at 140, the one at
// (128, 100) and the side-0 target are tethered; the target at 160, 32 cells out, is beyond reach.
TEST(Projectiles, BfgTethersEveryEnemyBodyInReach)
{
    WorldHarness world(256, 256, 9);
    Trooper *owner = createSoldier(1, 1, GColor(1, 1, 1, 1), nullptr);
    owner->setPosition(cells(40), cells(40));
    BfgBall *ball = spawnShot<BfgBall>(owner->id, cells(128), cells(128), 0.0f);
    ASSERT_NE(ball, nullptr);
    auto *a = targetAt(140, 128);
    auto *b = targetAt(128, 100);
    auto *neutral = targetAt(110, 120, 0, 0);
    auto *beyond = targetAt(160, 128);
    auto *friendly = targetAt(120, 128, 1);
    // 5 ticks: the first ties the tethers, the next four are 4 × 25 = 100 ms at 1 per ms, which is
    // the 100 each tethered target has taken.
    world.run(5);
    // Tethered on the first tick, drained from the second: 1 per ms.
    EXPECT_FLOAT_EQ(a->taken(), 100.0f);
    EXPECT_FLOAT_EQ(b->taken(), 100.0f);
    EXPECT_FLOAT_EQ(neutral->taken(), 100.0f);
    EXPECT_EQ(beyond->taken(), 0.0f);
    EXPECT_EQ(friendly->taken(), 0.0f);
    EXPECT_EQ(ball->tethers.size(), 3u);

    // A target that goes loses its tether, which fades for 300 ms.
    const int32_t gone = a->id;
    // Removing a target keeps its tether but marks it lost; after 12 ticks (300 ms) it is dropped
    // from the map.
    removeObject(gone);
    ASSERT_EQ(ball->tethers.count(gone), 1u);
    EXPECT_TRUE(ball->tethers.at(gone).lost);
    world.run(12);
    EXPECT_EQ(ball->tethers.count(gone), 0u);
}

TEST(Projectiles, ShockerSparksCircleTheBoltAndVanishWithIt)
{
    WorldHarness world(256, 256, 9);
    ShockerBolt *bolt = shotAt<ShockerBolt>(100, 128, 0.0f, 4000.0f);
    ASSERT_NE(bolt, nullptr);
    std::vector<int32_t> sparks;
    // Walks the list of all objects by id; allNext is read before the kind check so the walk goes
    // on regardless of kind.
    for (int32_t id = g_allObjects.head; id;) {
        WorldObject *o = objectById(id);
        id = o->allNext;
        if (o->kind == KindShockerSpark)
            sparks.push_back(o->id);
    }
    ASSERT_EQ(sparks.size(), size_t(ShockerBolt::SparkCount));
    // After 20 ticks each spark still exists and lies within 20 cells of the bolt.
    world.run(20);
    for (int32_t s : sparks) {
        const WorldObject *o = objectById(s);
        ASSERT_NE(o, nullptr);
        // Homing on the bolt keeps them near it.
        EXPECT_LT(std::hypot(double(o->x) - bolt->x, double(o->y) - bolt->y), 20.0 * Cell);
    }
    // One tick after the bolt is removed, every one of its sparks is gone.
    removeObject(bolt->id);
    world.tick();
    for (int32_t s : sparks)
        EXPECT_EQ(objectById(s), nullptr);
}

// A target 12 cells ahead of a bolt takes spark damage within 30 ticks, always in whole multiples
// of 40.
TEST(Projectiles, ShockerSparksDamageWhatTheyTouch)
{
    WorldHarness world(256, 256, 9);
    auto *t = targetAt(112, 128);
    shotAt<ShockerBolt>(100, 128, 0.0f, 4000.0f);
    world.run(30);
    EXPECT_GT(t->taken(), 0.0f);
    EXPECT_EQ(std::fmod(t->taken(), 40.0f), 0.0f);
}

TEST(Projectiles, HomingShotDoesNotFollowTheIdOfADeadTarget)
{
    // Runs once with a target set by setTarget and once with one picked by homing.
    for (bool fixed : {true, false}) {
        SCOPED_TRACE(fixed ? "fixed target" : "picked target");
        WorldHarness world(256, 256, 9);
        auto *first = targetAt(150, 128);
        Rocket *r = shotAt<Rocket>(100, 128, 0.0f, 3000.0f);
        r->keepSpeed = true;
        r->turnRate = 1.0f;
        if (fixed)
            r->setTarget(first->id);
        else
            r->homing = true;
        world.tick();
        EXPECT_EQ(r->target, first->id);

        // The target dies and goes; the next object takes its id at once.
        const int32_t reused = first->id;
        removeObject(reused);
        // Removal clears the rocket's target at once, before the id is reused.
        EXPECT_EQ(r->target, 0);
        auto *next = new Target(2, 0); // not a creature: never a pick
        ASSERT_EQ(next->id, reused);
        next->setPosition(cells(100), cells(200));
        const float heading = r->heading;
        world.run(3);
        EXPECT_NE(r->target, reused);
        // Over 3 ticks the rocket neither takes the reused id nor turns toward the new object at
        // (100, 200).
        EXPECT_EQ(r->heading, heading);
    }
}

TEST(Projectiles, HomingRePickTakesTheNearestCreature)
{
    WorldHarness world(256, 256, 3);
    auto *farOne = targetAt(200, 128);
    auto *nearOne = targetAt(110, 60);
    targetAt(105, 128, 2, 0); // not a creature
    Rocket *r = shotAt<Rocket>(100, 128, 0.0f, 3000.0f);
    r->homing = true;
    r->keepSpeed = true;
    r->turnRate = 0.001f;
    // A pick is taken with a chance of one in three per nearer body (the last
    // of the list always): within a few ticks the nearest one is found.
    for (int i = 0; i < 30 && r->target != nearOne->id; ++i) {
        // Both are reset before every tick to force a fresh pick each time, for up to 30 tries.
        r->retargetTime = 0;
        r->target = 0;
        world.tick();
    }
    EXPECT_EQ(r->target, nearOne->id);
    EXPECT_NE(r->target, farOne->id);
}

TEST(Projectiles, HomingSteersThroughTheRoutingPortal)
{
    struct Case {
        bool portal;
        int doorFrom, doorTo; // the door's rows at x = 100
        int targetY;
        double aimX, aimY; // where it turns to, cells
    };
    for (const Case &c : {Case{true, 130, 120, 60, 100, 120}, Case{false, 0, 0, 60, 150.5, 60.5},
                          // A door of one cell: the rocket heads for it, not for
                          // the row it lies on far along the line to the target.
                          Case{true, 120, 120, 70, 100, 120}}) {
        // Each case builds its own world: two rooms joined by a door, or one open room.
        WorldHarness world(256, 256, 3);
        if (c.portal) {
            // Two rooms split at x = 100, joined by a door.
            g_map.regionCount = 2;
            for (int cy = 0; cy < 256; ++cy)
                for (int cx = 0; cx < 256; ++cx)
                    g_map.cell(cx, cy, 2) = cx < 100 ? 1 : 2;
            // One door on column 100 from row doorFrom to row doorTo, joining rooms 1 and 2.
            g_map.buildBranches({{100, c.doorFrom, 100, c.doorTo, 1, 2}});
        }
        auto *target = targetAt(150, c.targetY);
        // At speed 1 the rocket barely moves in one tick, and a turn rate of 10 lets it reach its
        // new heading within that tick, so the heading shows the aim point alone.
        Rocket *r = shotAt<Rocket>(60, 60, 0.0f, 1.0f);
        r->keepSpeed = true;
        r->turnRate = 10.0f;
        r->setTarget(target->id);
        world.tick();
        // Heading from the rocket's start at the centre of cell (60, 60). In the open room the aim
        // is the target's centre (150.5, 60.5), giving 0; through a door the aim is (100, 120),
        // giving atan2(60 cells, 40 cells).
        const double expected = std::atan2(cells(c.aimY) - (cells(60) + Cell / 2.0),
                                           cells(c.aimX) - (cells(60) + Cell / 2.0));
        EXPECT_NEAR(r->heading, expected, 0.01) << (c.portal ? "portal" : "one room");
    }
}

// The bullet takes side 1 from its owner. When the owner is removed the bullet's owner and its
// nextShot link are cleared.
TEST(Projectiles, OwnerIsForgottenAndTheSideStays)
{
    WorldHarness world(256, 256, 9);
    Trooper *owner = createSoldier(1, 0, GColor(1, 1, 1, 1), nullptr);
    owner->setPosition(cells(40), cells(40));
    Bullet *b = spawnShot<Bullet>(owner->id, cells(50), cells(128) + Cell / 2, 0.0f);
    ASSERT_NE(b, nullptr);
    b->moveAlongHeading(20000.0f);
    EXPECT_EQ(b->side, 1);
    EXPECT_EQ(owner->ownedHead, b->id);
    const int32_t ownerId = owner->id;
    removeObject(ownerId);
    EXPECT_EQ(b->owner, 0);
    EXPECT_EQ(b->nextShot, 0);
    // A soldier takes the freed id: the bullet neither credits nor spares
    // it by id, but still passes its own side and strikes the other.
    Trooper *other = createSoldier(2, 0, GColor(1, 1, 1, 1), nullptr);
    ASSERT_EQ(other->id, ownerId);
    other->setPosition(cells(60), cells(128));
    auto *creature = targetAt(75, 128);
    // A new soldier takes the freed id and stands in the path at 60. After 10 ticks that soldier
    // is unharmed and credited nothing, while the target at 75 takes one bullet's 40.
    world.run(10);
    EXPECT_EQ(other->health, other->maxHealth());
    EXPECT_FLOAT_EQ(creature->taken(), 40.0f);
    EXPECT_EQ(other->damageDealt, 0.0f);
}

// A disk with owner 0 spares no side: the side-0 target takes its 10 and the soldier at 70 is hurt
// too.
TEST(Projectiles, AShotWithoutOwnerCountsNothingAsItsSide)
{
    WorldHarness world(256, 256, 9);
    Trooper *soldier = createSoldier(1, 0, GColor(1, 1, 1, 1), nullptr);
    soldier->setPosition(cells(70), cells(128));
    auto *neutral = targetAt(60, 128, 0, 0);
    Disk *d = shotAt<Disk>(50, 128, 0.0f, 10000.0f);
    EXPECT_EQ(d->owner, 0);
    world.run(6);
    EXPECT_FLOAT_EQ(neutral->taken(), 10.0f);
    EXPECT_LT(soldier->health, soldier->maxHealth());
}

// From 1.6 the flame's age grows 6 per second and it goes once above 10. At 55 ticks = 1375 ms it
// is 1.6 + 8.25 = 9.85. At 1400 ms it is exactly 10.0, not above. At 57 ticks = 1425 ms it is
// 10.15, so it is gone.
TEST(Projectiles, FlameBurnsOutAfter1400Ms)
{
    WorldHarness world(256, 256, 9);
    Flame *f = spawnShot<Flame>(0, cells(100), cells(100), 0.0f, 1.6f, 10.0f, 6.0f);
    ASSERT_NE(f, nullptr);
    f->moveAlongHeading(100.0f);
    const int32_t id = f->id;
    world.run(55); // 1375 ms: 1.6 + 8.25 is not above 10
    EXPECT_NE(objectById(id), nullptr);
    world.run(2);
    EXPECT_EQ(objectById(id), nullptr);
}

// Within 8 ticks the ion shot has stopped and begun fading, and both targets near its path are
// hit; 45 more ticks (1125 ms) end the fade and remove it.
TEST(Projectiles, IonShotBurstsAndFades)
{
    WorldHarness world(256, 256, 9);
    std::vector<Target *> around = {targetAt(112, 128), targetAt(115, 135)};
    IonShot *s = shotAt<IonShot>(100, 128, 0.0f, 6000.0f, int32_t(5));
    const int32_t id = s->id;
    world.run(8);
    ASSERT_NE(objectById(id), nullptr);
    EXPECT_NE(s->fadeTime, 0);
    EXPECT_EQ(s->velocityX, 0.0f);
    for (Target *t : around)
        EXPECT_GT(t->taken(), 0.0f);
    world.run(45);
    EXPECT_EQ(objectById(id), nullptr);
}

TEST(Projectiles, CreationFailsCleanlyWhenTheTableIsFull)
{
    WorldHarness world(256, 256, 9);
    Trooper *t = createSoldier(1, 3, GColor(1, 1, 1, 1), nullptr);
    t->setPosition(cells(60), cells(128));
    t->aimX = cells(120);
    t->aimY = cells(128);
    ASSERT_TRUE(t->giveGun(3));
    ASSERT_TRUE(t->selectWeapon(3));
    // Filled with targets until no object can be created, so every later creation fails.
    while (!objectTableFull())
        new Target(2, 0);
    EXPECT_EQ(spawnShot<Bullet>(0, cells(10), cells(10), 0.0f), nullptr);
    EXPECT_EQ(spawnShot<ShockerBolt>(0, cells(10), cells(10), 0.0f), nullptr);
    EXPECT_EQ(createGun(KindAk), nullptr);
    // A gun that fires into a full table makes nothing and goes on.
    t->firing = true;
    const int32_t count = g_objectCount;
    world.run(20);
    EXPECT_EQ(g_objectCount, count);
    EXPECT_LT(t->selectedGun()->ammo, 12);
}

// Calls all three draw passes on each projectile kind in a world with no pictures set; the test
// passes as long as none of the calls fails.
TEST(Projectiles, DrawsWithoutPicturesDrawNothing)
{
    WorldHarness world(256, 256, 9);
    std::vector<Projectile *> shots = {
        shotAt<Bullet>(10, 10, 0.0f, 1.0f),      shotAt<PlasmaShot>(10, 20, 0.0f, 1.0f),
        shotAt<IonShot>(10, 30, 0.0f, 1.0f, 5),  shotAt<Rocket>(10, 40, 0.0f, 1.0f),
        shotAt<Grenade>(10, 50, 0.0f, 1.0f),     shotAt<Capsule>(10, 60, 0.0f, 1.0f),
        shotAt<Mine>(10, 70, 0.0f, 1.0f),        shotAt<Disk>(10, 80, 0.0f, 1.0f),
        shotAt<BfgBall>(10, 90, 0.0f, 1.0f),     shotAt<Suriken>(10, 100, 0.0f, 1.0f),
        shotAt<GaussRay>(10, 110, 0.0f, 1.0f),   shotAt<ShockerBolt>(10, 120, 0.0f, 1.0f),
    };
    // Flame and MeleeHit are spawned directly with their extra arguments instead of through
    // shotAt.
    shots.push_back(spawnShot<Flame>(0, cells(10), cells(130), 0.0f, 1.6f, 10.0f, 6.0f));
    shots.push_back(spawnShot<MeleeHit>(0, cells(10), cells(140), 0.0f, 1.0f, 20.0f));
    for (Projectile *p : shots) {
        ASSERT_NE(p, nullptr);
        p->drawUnder();
        p->draw();
        p->drawOver();
    }
    SUCCEED();
}
