/*
 * Tests single-creature behaviour in a fresh headless World per case: freezing, reach and swing
 * timing, blocking and forgetting, target choice and routing between regions, poison, dying,
 * per-kind constants and extreme velocities. Most tests place objects with the fixture helpers,
 * step the world tick by tick and read the creature's public fields (target, aim, timer,
 * attacking, health, velocity) between steps. Some tests set globals, such as map regions, walls,
 * branches or the medusa hook, and reset the hook afterwards. Timing checks count elapsed time in
 * TickPeriod steps.
 */
#include "monster_fixture.h"

#include "world/barrel.h"
#include "world/damage.h"
#include "world/geometry.h"
#include "world/monsterkinds.h"
#include "world/objectfactory.h"
#include "world/projectile.h"
#include "world/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

using namespace monstertest;

namespace {

// --- freezing ------------------------------------------------------------------

TEST(MonsterTest, FrozenCreatureNeitherTurnsNorWalksButStillMoves)
{
    struct Case {
        float freeze;
        bool frozen;
    };
    // The cases put the boundary at 1.0 inclusive: a freeze of exactly 1.0 already counts as
    // frozen, and 0 does not.
    for (const Case c : {Case{0.0f, false}, Case{1.0f, true}, Case{3.0f, true}}) {
        World w;
        soldierAt(100, 160);
        Monster *m = creatureAt(KindAlien, 100, 100, 0.0f);
        m->freeze = c.freeze;
        m->velocityX = 500.0f; // drifting east from an earlier push
        const int32_t x0 = m->x;
        w.run(1);
        if (c.frozen) {
            EXPECT_EQ(m->heading, 0.0f) << c.freeze;
            EXPECT_EQ(m->forceX, 0.0f);
            EXPECT_EQ(m->forceY, 0.0f);
            EXPECT_EQ(m->timer, 0) << "no animation";
        } else {
            EXPECT_GT(m->heading, 0.0f) << "turns toward the soldier to the north";
            // An unfrozen creature advances its animation timer by exactly one TickPeriod in a
            // single step.
            EXPECT_EQ(m->timer, TickPeriod);
        }
        // The 500 eastward velocity set above must still carry a frozen creature forward, so
        // freezing stops steering but not drift.
        EXPECT_GT(m->x, x0) << "the physics step still runs";
    }
}

TEST(MonsterTest, DeeplyFrozenCreatureStaysPutForSeconds)
{
    World w;
    soldierAt(100, 160);
    Monster *m = creatureAt(KindZombie, 100, 100, 0.0f);
    m->freeze = 5.0f; // stays above 1.0 for the whole run
    const int32_t x0 = m->x, y0 = m->y;
    // With no starting velocity and freeze still above 1.0 after 80 steps, neither heading nor
    // position may change.
    w.run(80);
    EXPECT_GT(m->freeze, 1.0f);
    EXPECT_EQ(m->heading, 0.0f);
    EXPECT_EQ(m->x, x0);
    EXPECT_EQ(m->y, y0);
}

// --- reach ---------------------------------------------------------------------

TEST(MonsterTest, ReachTable)
{
    // An alien (footprint 3) against a one-cell object: reach is 10 cells.
    struct Case {
        int dx, dy;
        bool inReach;
    };
    // The cases fit a square test: in reach when neither |dx| nor |dy| reaches 10 and they are not
    // both zero. So (9, -9) is in reach, while (10, 0), (3, 10) and the shared cell (0, 0) are
    // not.
    const Case cases[] = {
        {1, 1, true},  {-1, 1, true},  {0, 1, true}, {1, 0, true}, {0, 0, false},
        {9, 0, true},  {9, -9, true},  {10, 0, false}, {3, 10, false},
    };
    for (const Case &c : cases) {
        World w;
        Monster *m = creatureAt(KindAlien, 100, 100);
        Barrel *b = static_cast<Barrel *>(createBarrel(KindBarrelFire));
        // Footprint 0 makes the barrel a one-cell object, matching the setup the reach figure
        // describes.
        b->footprint = 0;
        b->setPosition((100 + c.dx) * Cell, (100 + c.dy) * Cell);
        EXPECT_EQ(m->inReach(b), c.inReach) << c.dx << "," << c.dy;
    }
}

TEST(MonsterTest, DiagonalNeighbourStartsSwingSameCellDoesNot)
{
    struct Case {
        int offset;
        bool swings;
    };
    for (const Case c : {Case{8, true}, Case{0, false}}) {
        World w;
        Monster *m = creatureAt(KindAlien, 100, 100);
        m->footprint = 0;
        // Taken off the grid and placed again so that its grid stamp matches the new zero
        // footprint.
        m->removeFromGrid();
        m->setPosition(100 * Cell, 100 * Cell);
        Trooper *s = soldierAt(100 + c.offset, 100 + c.offset);
        if (c.offset == 0) {
            // Both on one cell: the soldier's stamp shows there.
            s->removeFromGrid();
            // 100 units out of 65536 per cell keeps the soldier inside cell (100, 100) while
            // giving it a separate position.
            s->setPosition(100 * Cell + 100, 100 * Cell + 100);
        }
        w.run(1);
        EXPECT_EQ(m->target, s->id);
        // Both cases expect the soldier as target, but only the offset case (108, 108) is expected
        // to start a swing.
        EXPECT_EQ(m->attacking, c.swings) << c.offset;
    }
}

// --- the swing -----------------------------------------------------------------

TEST(MonsterTest, OneHitPerSwingAtHalfItsTime)
{
    World w;
    Monster *m = creatureAt(KindAlien, 100, 100, 0.0f);
    m->meleeDamage = 5.0f;
    // Nine cells east lies inside the 10-cell reach of the table above, so swings start without
    // walking.
    Trooper *s = soldierAt(109, 100);

    std::vector<int32_t> hitTimers;
    std::vector<int32_t> swingStarts;
    bool wasAttacking = false;
    float health = s->health;
    for (int i = 0; i < 52; ++i) { // two whole swings of 26 ticks
        w.run(1);
        if (m->attacking && !wasAttacking)
            swingStarts.push_back(i);
        wasAttacking = m->attacking;
        // Each drop in health is taken as one hit and must equal the meleeDamage of 5.
        if (s->health != health) {
            EXPECT_EQ(health - s->health, 5.0f);
            hitTimers.push_back(m->timer);
            health = s->health;
        }
    }
    ASSERT_EQ(swingStarts.size(), 2u);
    ASSERT_EQ(hitTimers.size(), 2u) << "one hit per swing";
    for (int32_t t : hitTimers) {
        // The hit lands on the first tick whose timer has reached half the swing, so the timer
        // lies in [half, half + TickPeriod).
        EXPECT_GE(t, m->swingDuration / 2);
        EXPECT_LT(t, m->swingDuration / 2 + TickPeriod) << "the first tick past half the swing";
    }
}

TEST(MonsterTest, SwingEndsAfterItsDurationAndWalkTimerWraps)
{
    World w;
    Monster *m = creatureAt(KindFarshman, 100, 100);
    soldierAt(180, 180); // far out of reach
    for (int i = 0; i < 100; ++i) {
        w.run(1);
        ASSERT_FALSE(m->attacking);
        // A timer held in [0, walkCycle) shows that the walk timer wraps instead of growing.
        ASSERT_LT(m->timer, m->walkCycle);
        ASSERT_GE(m->timer, 0);
    }
}

TEST(MonsterTest, BlockedMoreThanHundredTimesByABarrelAttacksTheBarrel)
{
    World w(200);
    Trooper *s = soldierAt(100, 160);
    // The barrel sits against a wall between the creature and the soldier.
    {
        // Four map points form the corners of a 40-by-5-cell rectangle from (80, 125) to (120,
        // 130). They are made into a wall before the block index is rebuilt.
        const int32_t ids[4] = {g_mapPoints.take(), g_mapPoints.take(), g_mapPoints.take(), g_mapPoints.take()};
        const double corners[4][2] = {{80, 125}, {120, 125}, {120, 130}, {80, 130}};
        for (int i = 0; i < 4; ++i) {
            g_mapPoints[ids[i]].x = int32_t(corners[i][0] * Cell);
            g_mapPoints[ids[i]].y = int32_t(corners[i][1] * Cell);
        }
        g_map.buildWall({ids[0], ids[1], ids[2], ids[3]}, QString());
        g_map.buildBlockIndex();
    }
    Barrel *b = static_cast<Barrel *>(createBarrel(KindBarrelFreeze));
    // At y 121 the barrel sits just north of the wall at y 125, between the creature at y 112 and
    // the soldier at y 160.
    b->setPosition(100 * Cell, 121 * Cell);
    Monster *m = creatureAt(KindAlien, 100, 112, Pi / 2.0f);
    m->meleeDamage = 30.0f;

    w.run(1);
    ASSERT_EQ(m->target, s->id);
    // No retarget meanwhile: they would restart the count.
    m->retargetTime = INT_MAX;
    int32_t attackedAt = -1;
    for (int i = 0; i < 400 && attackedAt < 0; ++i) {
        w.run(1);
        if (m->target == b->id)
            attackedAt = i;
    }
    // attackedAt counts loop steps after the first run, so a value of 99 or more means the switch
    // came on the hundredth blocked step or later.
    ASSERT_GE(attackedAt, 99) << "only after more than a hundred blocks";
    EXPECT_EQ(m->lastBlocker, b->id);
    const float before = b->health;
    // Sixty more steps give the 30-damage swing time to land on the barrel.
    w.run(60);
    EXPECT_LT(b->health, before) << "the swing lands on the barrel";
}

TEST(MonsterTest, ForgetDropsTargetAndLastBlocker)
{
    World w;
    Monster *m = creatureAt(KindAlien, 100, 100);
    Barrel *b = static_cast<Barrel *>(createBarrel(KindBarrelFire));
    b->setPosition(120 * Cell, 100 * Cell);
    const int32_t id = b->id;
    m->target = id;
    m->lastBlocker = id;
    // Removing the object is expected to clear both references held by the creature.
    removeObject(id);
    EXPECT_EQ(m->target, 0);
    EXPECT_EQ(m->lastBlocker, 0);
    // The id goes to the next object at once; the creature must not care.
    WorldObject *next = createBarrel(KindBarrelPoison);
    // Ids are reused at once, which is why a stale lastBlocker would point at the new barrel.
    EXPECT_EQ(next->id, id);
    EXPECT_EQ(m->lastBlocker, 0);
}

// --- steering ------------------------------------------------------------------

TEST(MonsterTest, InvisibleSoldiersSendCreaturesToRandomCells)
{
    for (int kind : {KindAlien, KindBat}) {
        for (bool hidden : {false, true}) {
            World w;
            Trooper *s = soldierAt(150, 150);
            if (hidden)
                makeInvisible(s);
            Monster *a = creatureAt(kind, 50, 50);
            Monster *b = creatureAt(kind, 60, 40);
            w.run(1);
            if (!hidden) {
                EXPECT_EQ(a->target, s->id) << kind;
                EXPECT_EQ(b->target, s->id);
                continue;
            }
            EXPECT_EQ(a->target, 0) << kind;
            EXPECT_EQ(b->target, 0);
            // Aim points are whole cells, drawn apart.
            EXPECT_EQ(a->aimX & 0xFFFF, 0);
            EXPECT_EQ(a->aimY & 0xFFFF, 0);
            // The two creatures must draw different points, and neither point may be the soldier's
            // position.
            EXPECT_TRUE(a->aimX != b->aimX || a->aimY != b->aimY);
            EXPECT_FALSE(a->aimX == s->x && a->aimY == s->y);
        }
    }
}

TEST(MonsterTest, NearestSoldierByRouteIsHunted)
{
    World w;
    // From (100, 100) the far soldier is about 99 cells away and the near one 20 cells away, in
    // the same region.
    Trooper *far = soldierAt(30, 30);
    Trooper *near = soldierAt(120, 100);
    Monster *m = creatureAt(KindMantis, 100, 100);
    w.run(1);
    EXPECT_EQ(m->target, near->id);
    EXPECT_NE(m->target, far->id);
}

// Two regions, left (x < 100) and right, joined by one branch.
void twoRegions(const Map::BranchSpec &branch)
{
    for (int32_t cy = 0; cy < g_map.height; ++cy)
        for (int32_t cx = 0; cx < g_map.width; ++cx)
            g_map.cell(cx, cy, 2) = cx < 100 ? 1 : 2;
    // Without a branch the two regions are separate; buildBranches adds the single joining branch.
    g_map.regionCount = 2;
    g_map.buildBranches({branch});
}

TEST(MonsterTest, RouteThroughBranchAimsAtCrossingWithOffset)
{
    struct Case {
        Map::BranchSpec branch;
        int creatureY, soldierY;
        int aimX, aimY; // cells, before the random offset
    };
    const Case cases[] = {
        // The line to the soldier crosses the branch at (100, 100).
        {{100, 80, 100, 120, 1, 2}, 100, 100, 100, 100},
        // The crossing lies beyond the branch's end: its end point.
        {{100, 80, 100, 90, 1, 2}, 100, 100, 100, 90},
        // The line runs parallel to the branch: no crossing, its middle.
        {{90, 100, 110, 100, 1, 2}, 100, 100, 100, 100},
        // A branch of one point (a one-cell door) is its own crossing, even
        // where the line to the soldier passes far from it.
        {{100, 130, 100, 130, 1, 2}, 100, 110, 100, 130},
    };
    for (const Case &c : cases) {
        // Four seeds vary the random offset, and each result must stay within 4 cells of the
        // expected crossing.
        for (uint32_t seed : {1u, 2u, 3u, 4u}) {
            World w(200, seed);
            twoRegions(c.branch);
            Trooper *s = soldierAt(150, c.soldierY);
            Monster *m = creatureAt(KindAlien, 60, c.creatureY);
            w.run(1);
            EXPECT_EQ(m->target, s->id);
            EXPECT_LE(std::abs(m->aimX - c.aimX * Cell), 4 * Cell) << c.aimX << "," << c.aimY;
            EXPECT_LE(std::abs(m->aimY - c.aimY * Cell), 4 * Cell);
            // The offset from the expected cell must be a multiple of Cell; with C++ signed %, a
            // negative multiple still gives 0.
            EXPECT_EQ((m->aimX - c.aimX * Cell) % Cell, 0) << "whole-cell offsets";
        }
    }
}

TEST(MonsterTest, SoldierInAnotherUnreachableRegionIsNotHunted)
{
    World w;
    for (int32_t cy = 0; cy < g_map.height; ++cy)
        for (int32_t cx = 0; cx < g_map.width; ++cx)
            g_map.cell(cx, cy, 2) = cx < 100 ? 1 : 2;
    g_map.regionCount = 2; // no branch joins them
    soldierAt(150, 100);
    Monster *m = creatureAt(KindAlien, 60, 100);
    w.run(1);
    // No route joins the regions, so the creature keeps target 0.
    EXPECT_EQ(m->target, 0);
}

TEST(MonsterTest, FlyerHuntsNearestLivingSoldierByStraightDistance)
{
    World w;
    Trooper *near = soldierAt(130, 100);
    Trooper *dead = soldierAt(105, 100);
    // The dead soldier is nearer, at 5 cells against 30, so the flyer must pass over it.
    dead->killed(nullptr);
    Monster *bat = creatureAt(KindBat, 100, 100);
    EXPECT_TRUE(bat->flies());
    w.run(1);
    EXPECT_EQ(bat->target, near->id);
    // A flyer aims straight at the soldier's exact position, with no route offset.
    EXPECT_EQ(bat->aimX, near->x);
}

TEST(MonsterTest, PoisonedCreatureTwitchesIntoSwings)
{
    for (float poison : {0.5f, 3.0f}) {
        World w;
        Monster *m = creatureAt(KindAlien, 100, 100);
        m->health = 1e9f; // the poison must not kill it
        int swings = 0;
        bool was = false;
        for (int i = 0; i < 200; ++i) {
            // Poison is set again before each step so that its level stays fixed for the whole
            // run. With no soldier present, any swing comes from the poison alone.
            m->poison = poison;
            w.run(1);
            swings += (m->attacking && !was) ? 1 : 0;
            was = m->attacking;
        }
        if (poison > 1.0f)
            EXPECT_GT(swings, 0);
        else
            EXPECT_EQ(swings, 0);
    }
}

// --- death -----------------------------------------------------------------------

TEST(MonsterTest, DeathLeavesTheGridAtHalfAndTheTableAtItsEnd)
{
    for (int kind : {KindAlien, KindMedusa, KindGecko, KindBat}) {
        World w;
        Monster *m = creatureAt(kind, 100, 100);
        const int layer = m->gridLayer;
        const int32_t id = m->id;
        const int32_t duration = m->deathDuration;
        ASSERT_GT(cellsHolding(id, layer), 0);
        applyDamage(0, id, 1000.0f, 0.0f, 0.0f);
        // A killing blow sets health to -1 while dying; it becomes 0 once the creature leaves the
        // grid at half its death.
        EXPECT_EQ(m->health, -1.0f);
        EXPECT_TRUE(m->placed);

        int32_t elapsed = 0;
        // If TickPeriod were 25, an alien's 640 gives a half of 320. The loop stops at elapsed
        // 300, since 325 is not below 320, and the next step crosses half.
        while (elapsed + TickPeriod < duration / 2) {
            w.run(1);
            elapsed += TickPeriod;
            ASSERT_EQ(objectById(id), m);
        }
        EXPECT_GT(cellsHolding(id, layer), 0) << "still on the grid before half its death";
        w.run(1);
        elapsed += TickPeriod;
        EXPECT_EQ(m->health, 0.0f);
        EXPECT_TRUE(m->placed) << "placed until removed";
        EXPECT_EQ(cellsHolding(id, layer), 0) << kind;
        // Leaving the grid also clears the ObjGrid flag, while placed stays set until removal.
        EXPECT_FALSE(m->flags & ObjGrid);
        while (elapsed + TickPeriod < duration) {
            w.run(1);
            elapsed += TickPeriod;
            ASSERT_EQ(objectById(id), m);
        }
        w.run(1);
        EXPECT_EQ(objectById(id), nullptr) << kind;
        // Both grid layers are checked, since flyers and walkers use different layers.
        EXPECT_EQ(cellsHolding(id, 0) + cellsHolding(id, 1), 0);
    }
}

TEST(MonsterTest, KilledCreatureIsThrownBackwards)
{
    World w;
    Monster *m = creatureAt(KindAlien, 100, 100, 0.0f);
    applyDamage(0, m->id, 500.0f, 0.0f, 0.0f);
    // With heading 0, the killing blow is expected to throw the creature west at 1000 along x.
    EXPECT_NEAR(m->velocityX, -1000.0f, 0.01f);
    EXPECT_NEAR(m->velocityY, 0.0f, 0.01f);
    const int32_t x0 = m->x;
    w.run(4);
    EXPECT_LT(m->x, x0);
}

TEST(MonsterTest, MedusaDeathAsksForTheSplit)
{
    World w;
    std::vector<int32_t> splits;
    // The hook records the id and checks that the creature is still placed when the split is asked
    // for.
    g_monsterHooks.medusaSplit = [&](int32_t id) {
        splits.push_back(id);
        EXPECT_TRUE(objectById(id)->placed);
    };
    Monster *m = creatureAt(KindMedusa, 100, 100);
    applyDamage(0, m->id, 1000.0f, 0.0f, 0.0f);
    applyDamage(0, m->id, 1000.0f, 0.0f, 0.0f); // already dead: no second split
    // Reset so that the global hook does not reach later tests.
    g_monsterHooks.medusaSplit = nullptr;
    ASSERT_EQ(splits.size(), 1u);
    EXPECT_EQ(splits[0], m->id);
}

// --- kinds ------------------------------------------------------------------------

TEST(MonsterTest, KindConstants)
{
    struct Case {
        int kind;
        float mass;
        int footprint;
        int layer;
        int gridLayer;
        int death;
        float health;
    };
    const Case cases[] = {
        {KindAlien, 40, 3, 2, 0, 640, 100},   {KindZombie, 40, 3, 2, 0, 640, 100},
        {KindSpider, 40, 3, 2, 0, 640, 500},  {KindMantis, 80, 2, 2, 0, 640, 100},
        {KindLightworm, 80, 3, 2, 0, 640, 100}, {KindMedusa, 1000, 0, 2, 0, 320, 100},
        {KindScorp, 100, 3, 2, 0, 680, 100},  {KindFarshman, 400, 7, 2, 0, 640, 100},
        {KindBug, 400, 6, 2, 0, 640, 100},    {KindBrain, 400, 1, 3, 0, 1280, 100},
        {KindGecko, 400, 7, 3, 0, 2000, 100}, {KindPtero, 100, 3, 2, 1, 960, 100},
        {KindBat, 40, 3, 2, 1, 1280, 100},
    };
    World w;
    for (const Case &c : cases) {
        WorldObject *o = createMonster(c.kind);
        ASSERT_NE(o, nullptr) << c.kind;
        Monster *m = static_cast<Monster *>(o);
        EXPECT_EQ(m->kind, c.kind);
        EXPECT_EQ(m->mass, c.mass) << c.kind;
        EXPECT_EQ(m->footprint, c.footprint) << c.kind;
        EXPECT_EQ(m->layer, c.layer) << c.kind;
        EXPECT_EQ(m->side, 2);
        EXPECT_EQ(m->gridLayer, c.gridLayer) << c.kind;
        EXPECT_EQ(m->deathDuration, c.death) << c.kind;
        EXPECT_EQ(m->health, c.health) << c.kind;
        // Mask 0xF84 picks the flag bits under test; exactly these five must be set among them.
        EXPECT_EQ(m->flags & 0xF84u, ObjCreature | ObjFriction | ObjGrid | ObjLiving | ObjMonster);
        EXPECT_EQ(m->bleeds, 1);
        EXPECT_FALSE(m->placed);
    }
    // The numbers 1, 15 and 16 are expected to name no creature kind and to give nullptr.
    EXPECT_EQ(createMonster(1), nullptr);
    EXPECT_EQ(createMonster(15), nullptr);
    EXPECT_EQ(createMonster(16), nullptr);
}

TEST(MonsterTest, SpiderVelocityAndBursts)
{
    World w;
    soldierAt(190, 190);
    Spider *s = static_cast<Spider *>(createMonster(KindSpider));
    s->setPosition(20 * Cell, 20 * Cell);
    s->setVelocity(7.0f);
    // A script velocity of 7 is expected to become 17.5, that is 2.5 times as much.
    EXPECT_EQ(s->travelVelocity, 17.5f);

    // The walk timer runs only in the runs; pauses last 400 to 599 ms.
    int pauseTicks = 0, longestPause = 0, runTicks = 0;
    int32_t last = s->timer;
    for (int i = 0; i < 400; ++i) {
        w.run(1);
        // An unchanged timer counts as a pause tick. The longest pause must last 16 to 24 ticks,
        // and more than 100 steps must move the timer.
        if (s->timer == last) {
            ++pauseTicks;
            longestPause = std::max(longestPause, pauseTicks);
        } else {
            pauseTicks = 0;
            ++runTicks;
        }
        last = s->timer;
    }
    EXPECT_GT(runTicks, 100);
    EXPECT_GE(longestPause, 16);
    EXPECT_LE(longestPause, 24);
}

TEST(MonsterTest, GeckoSweepMakesTwoMeleeHitsPerTickOfTheSweep)
{
    World w;
    Monster *g = creatureAt(KindGecko, 100, 100, 0.0f);
    g->meleeDamage = 5.0f;
    g->retargetTime = INT_MAX;
    // retargetTime at INT_MAX keeps the gecko from retargeting mid-sweep, and startSwing begins
    // the swing without a soldier.
    g->routeArea = 1;
    g->startSwing();
    for (int i = 0; i < 26; ++i) {
        w.run(1);
        int hits = 0;
        for (int32_t id = g_allObjects.head; id;) {
            WorldObject *o = objectById(id);
            id = o->allNext;
            // Made this tick (last tick's have flown and go next tick).
            if (o->kind == KindMeleeHit && !o->removeRequested) {
                ++hits;
                EXPECT_EQ(static_cast<Projectile *>(o)->owner, g->id);
                EXPECT_EQ(o->mass, 1.0f);
            }
        }
        // Outside a swing t takes 650, which lies past the 160–640 window, so that tick expects no
        // hits.
        const int32_t t = g->attacking ? g->timer : 650;
        const bool sweeping = t >= 160 && t <= 640;
        EXPECT_EQ(hits, sweeping ? 2 : 0) << "timer " << t;
    }
}

TEST(MonsterTest, AHugeScriptVelocityLeavesEveryBodyFinite)
{
    // A map script may give any number to SetUnitVelocity.
    for (const float v : {1.0e20f, 3.0e38f, -3.0e38f, std::numeric_limits<float>::quiet_NaN()}) {
        for (const int kind : {KindAlien, KindSpider}) {
            World w;
            Trooper *s = soldierAt(100, 100);
            // The creature starts 30 cells south of the soldier and is turned toward it, so the
            // two may collide under the extreme velocity.
            Monster *m = creatureAt(kind, 100, 130, -Pi / 2.0f);
            m->setVelocity(v);
            // Even a NaN input must not leave travelVelocity as NaN.
            EXPECT_FALSE(std::isnan(m->travelVelocity)) << kind << " " << v;
            for (int i = 0; i < 200; ++i) {
                w.run(1);
                ASSERT_TRUE(std::isfinite(m->velocityX) && std::isfinite(m->velocityY))
                    << kind << " " << v << " tick " << i;
                // The soldier is checked too, since a push from the creature could pass a
                // non-finite velocity on to it.
                ASSERT_TRUE(std::isfinite(s->velocityX) && std::isfinite(s->velocityY))
                    << kind << " " << v << " tick " << i;
            }
        }
    }
}

TEST(MonsterTest, CreaturesHuntAndHurtASoldierOverTime)
{
    World w;
    Trooper *s = soldierAt(150, 150);
    for (int kind : {KindAlien, KindZombie, KindScorp, KindPtero}) {
        Monster *m = creatureAt(kind, 40 + 20 * (kind % 5), 40);
        m->meleeDamage = 1.0f;
    }
    const float health = s->health;
    // 1200 steps give every creature time to reach the soldier and land at least one 1-damage hit.
    w.run(1200);
    EXPECT_LT(s->health, health);
}

} // namespace
