/*
 * Tests a creature spawner in a headless world. They check which kinds it draws from its weighted
 * queue, that the seed fixes that sequence, when it releases, where a released creature stands on
 * the ring around it, and what stops it: death, a boxed-in ring, an empty queue, or a mission that
 * answers nothing. SpawnWorld builds the world, hooks the event recorder so that each query is
 * answered with a fresh Released body, and puts the spawner at the world's centre. Each test then
 * queues units with addUnit and steps the world with run.
 */
#include "monster_fixture.h"

#include "world/damage.h"
#include "world/geometry.h"
#include "world/monsterkinds.h"
#include "world/random.h"
#include "world/spawner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace monstertest;

namespace {

// A released creature stand-in: a body off the grid, so that the ring
// around the spawner never fills up.
class Released : public Body {
public:
    explicit Released(int32_t kind) : Body(kind, 2, 2) { setMass(40.0f); }
};

// The spawner world: a spawner in the middle whose mission answers every
// query with a stand-in of the asked kind, recording the kinds.
struct SpawnWorld {
    // The defaults are seed 7, a full-size spawner, interval 0 with no random part, and spawn
    // footprint 1. With interval 0 the tests expect one release per tick; for example, run(30)
    // gives 30 kinds.
    explicit SpawnWorld(uint32_t seed = 7, bool small = false, int32_t interval = 0,
                        int32_t intervalRandom = 0, int32_t spawnFootprint = 1)
        : world(200, seed)
    {
        // The answer checks that the query comes from this spawner, then records the asked kind
        // and the new body's id, so kinds and released stay in step index for index. The answer is
        // installed before the spawner exists, so it is in place for any query.
        events.answer = [this](int32_t spawnerId, int32_t kind) -> WorldObject * {
            EXPECT_EQ(spawnerId, spawner->id);
            kinds.push_back(kind);
            Released *r = new Released(kind);
            released.push_back(r->id);
            return r;
        };
        spawner = static_cast<Spawner *>(createSpawner(small, interval, intervalRandom, spawnFootprint));
        // At 100 x 100 cells the spawner sits in the middle of the 200-cell world, far from every
        // edge.
        spawner->setPosition(100 * Cell, 100 * Cell);
    }

    World world;
    EventRecorder events;
    Spawner *spawner = nullptr;
    std::vector<int32_t> kinds;
    std::vector<int32_t> released;
};

// Runs a fresh world with weights 500, 300 and 200 until spawns kinds are recorded, giving up
// after 1000 ticks. A short result then fails the size check in the caller.
std::vector<int32_t> kindSequence(uint32_t seed, int spawns)
{
    SpawnWorld w(seed);
    w.spawner->addUnit(KindAlien, 500);
    w.spawner->addUnit(KindZombie, 300);
    w.spawner->addUnit(KindBat, 200);
    for (int i = 0; i < 1000 && int(w.kinds.size()) < spawns; ++i)
        w.world.run(1);
    return w.kinds;
}

TEST(SpawnerTest, SameSeedSameKindSequence)
{
    const std::vector<int32_t> a = kindSequence(99, 100);
    const std::vector<int32_t> b = kindSequence(99, 100);
    ASSERT_EQ(a.size(), 100u);
    EXPECT_EQ(a, b);
    // Only the seed differs from the runs above, so the draw must depend on the world's random
    // state.
    EXPECT_NE(a, kindSequence(100, 100)) << "another seed, another sequence";
}

TEST(SpawnerTest, QueueCountsAreWeightsThatReleasesDoNotLower)
{
    // Queue counts act as weights. Releasing twice the queued total must leave every count as it
    // was.
    SpawnWorld w(3);
    w.spawner->addUnit(KindZombie, 100);
    w.spawner->addUnit(KindAlien, 300);
    EXPECT_EQ(w.spawner->queued, 400);
    for (int i = 0; i < 2000 && w.kinds.size() < 800; ++i)
        w.world.run(1);
    ASSERT_EQ(w.kinds.size(), 800u) << "twice the queue and still releasing";
    EXPECT_EQ(w.spawner->queued, 400);
    EXPECT_EQ(w.spawner->queuedCount(KindAlien), 300);
    EXPECT_EQ(w.spawner->queuedCount(KindZombie), 100);

    // Three aliens to one zombie, in the first hundred as in all of them.
    std::map<int32_t, int> first, all;
    for (size_t i = 0; i < w.kinds.size(); ++i) {
        ++all[w.kinds[i]];
        if (i < 100)
            ++first[w.kinds[i]];
    }
    // At weight 300 out of 400, the expected number of aliens in 100 draws is 75. The window from
    // 62 to 88 is 75 plus or minus 13.
    EXPECT_GE(first[KindAlien], 62);
    EXPECT_LE(first[KindAlien], 88);
    // Over 800 draws the expected number of aliens is 600. The window from 540 to 660 allows 10
    // percent either way.
    EXPECT_GE(all[KindAlien], 540);
    EXPECT_LE(all[KindAlien], 660);
    // No kind outside the queue is ever drawn.
    EXPECT_EQ(all[KindAlien] + all[KindZombie], 800);
}

TEST(SpawnerTest, OneQueuedCreatureKeepsComingUntilTheSpawnerDies)
{
    // A mission spawner queues its kind once: it releases again and again,
    // one per interval, and only its death stops it.
    SpawnWorld w(6, false, 0, 0, 1);
    // A count of 1 is not used up. With interval 0, 30 ticks give 30 releases and the queue still
    // reads 1.
    w.spawner->addUnit(KindBat, 1);
    w.world.run(30);
    EXPECT_EQ(w.kinds.size(), 30u);
    EXPECT_EQ(w.spawner->queued, 1);
    // A damage of 5000 is enough to kill the spawner here, and from then on the recorded kinds
    // stop growing.
    applyDamage(0, w.spawner->id, 5000.0f, 0.0f, 0.0f);
    const size_t before = w.kinds.size();
    w.world.run(30);
    EXPECT_EQ(w.kinds.size(), before);
}

TEST(SpawnerTest, OnlyQueuedKindWithWeightIsDrawn)
{
    SpawnWorld w;
    w.spawner->addUnit(KindAlien, 5);
    // A count of 0 removes the kind from the queue, so only geckos may come out.
    w.spawner->addUnit(KindAlien, 0); // takes it off again
    w.spawner->addUnit(KindGecko, 2);
    w.world.run(10);
    ASSERT_EQ(w.kinds.size(), 10u);
    for (int32_t kind : w.kinds)
        EXPECT_EQ(kind, KindGecko);
}

TEST(SpawnerTest, AddUnitArgumentTable)
{
    struct Case {
        int32_t kind, count;
        bool accepted;
        int32_t queuedAfter;
    };
    // Each row gives a kind, a count, whether addUnit accepts it, and the queued total afterwards.
    // Refused rows are a negative count, kind 1, the spawner's own kind, and kind 33. A count of 1
    // << 30 is accepted but clamped to Spawner::MaxQueued.
    const Case cases[] = {
        {KindAlien, 3, true, 3},    {KindAlien, 0, true, 0},     {KindAlien, -5, false, 0},
        {1, 3, false, 0},           {KindCreatureSpawner, 1, false, 0}, {33, 1, false, 0},
        {KindBat, 1 << 30, true, Spawner::MaxQueued},
    };
    for (const Case &c : cases) {
        // Each case builds a fresh world, so queued starts from zero.
        SpawnWorld w;
        EXPECT_EQ(w.spawner->addUnit(c.kind, c.count), c.accepted) << c.kind << " " << c.count;
        EXPECT_EQ(w.spawner->queued, c.queuedAfter);
        // The count is set, not added.
        if (c.accepted && c.count > 0) {
            // After any accepted positive count, adding 1 of the same kind leaves queued at 1, so
            // the call replaces the kind's count instead of adding to it.
            w.spawner->addUnit(c.kind, 1);
            EXPECT_EQ(w.spawner->queued, 1);
        }
    }
}

TEST(SpawnerTest, EmptyOrZeroQueueWaitsWithoutDrawing)
{
    SpawnWorld w;
    w.spawner->addUnit(KindAlien, 0);
    // The refused negative count must leave the queue as the zero count left it.
    EXPECT_FALSE(w.spawner->addUnit(KindZombie, -1));
    w.world.run(100);
    EXPECT_TRUE(w.kinds.empty());
    EXPECT_EQ(w.spawner->queued, 0);
}

TEST(SpawnerTest, IntervalRandomZeroDoesNotCrash)
{
    for (int32_t interval : {0, 100}) {
        // With no random part, the next release is set exactly interval after the tick that
        // released: 0 or 100.
        SpawnWorld w(5, false, interval, 0);
        w.spawner->addUnit(KindAlien, 3);
        w.world.run(1);
        ASSERT_EQ(w.kinds.size(), 1u);
        EXPECT_EQ(w.spawner->nextSpawn, g_gameTime + interval);
        w.world.run(20);
        EXPECT_GE(w.kinds.size(), 3u);
    }
}

TEST(SpawnerTest, NextReleaseAfterIntervalAndItsRandomPart)
{
    // The next release falls between 500 and 799 after the releasing tick: interval 500 plus a
    // random part below 300.
    SpawnWorld w(11, false, 500, 300);
    w.spawner->addUnit(KindAlien, 10);
    w.world.run(1);
    ASSERT_EQ(w.kinds.size(), 1u);
    EXPECT_GE(w.spawner->nextSpawn, g_gameTime + 500);
    EXPECT_LT(w.spawner->nextSpawn, g_gameTime + 800);
    const int32_t next = w.spawner->nextSpawn;
    // The loop asserts that nothing more comes out before nextSpawn, then that exactly one more
    // release arrives on reaching it.
    while (g_gameTime < next) {
        ASSERT_EQ(w.kinds.size(), 1u);
        w.world.run(1);
    }
    EXPECT_EQ(w.kinds.size(), 2u);
}

TEST(SpawnerTest, RingPointsOfFirstReleases)
{
    // A unit released this tick has not moved yet: it sits on the ring of
    // d = footprint 0 + spawn footprint 2 + 1 cells, facing and pushed out.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SpawnWorld w(seed, false, 0, 0, 2);
        w.spawner->addUnit(KindAlien, 1);
        w.world.run(1);
        ASSERT_EQ(w.kinds.size(), 1u);
        Released *r = static_cast<Released *>(objectById(w.released[0]));
        // Dividing the offset by Cell gives whole cells.
        const int32_t dx = (r->x - w.spawner->x) / Cell, dy = (r->y - w.spawner->y) / Cell;
        const int32_t d = 3;
        // The ring of distance d is read half-open along the other axis, from -d to d-1. For d =
        // 3, the offset (3, -3) passes but (3, 3) fails, because dy must be below 3.
        EXPECT_TRUE((std::abs(dx) == d && dy >= -d && dy < d) || (std::abs(dy) == d && dx >= -d && dx < d))
            << dx << "," << dy;
        const float away = vectorAngle(float(r->x - w.spawner->x), float(r->y - w.spawner->y));
        // The heading is exactly the angle from the spawner to the released body.
        EXPECT_FLOAT_EQ(r->heading, away);
        // The push goes outward, along the heading.
        EXPECT_GT(r->velocityX * std::cos(away) + r->velocityY * std::sin(away), 0.0f);
    }
}

TEST(SpawnerTest, BoxedInSpawnsNothingAndKeepsTrying)
{
    SpawnWorld w(4, false, 0, 0, 1);
    w.spawner->addUnit(KindAlien, 2);
    // A blocker's id on every cell around the spawner.
    const int32_t blocker = 9999;
    // The blocked square reaches 10 cells each way, well beyond the ring at distance 2 for spawn
    // footprint 1, and it leaves only the spawner's own cell free.
    for (int32_t cy = 90; cy <= 110; ++cy)
        for (int32_t cx = 90; cx <= 110; ++cx)
            if (cx != 100 || cy != 100)
                g_map.cell(cx, cy, 0) = blocker;
    uint32_t state = g_randomState;
    for (int i = 0; i < 50; ++i) {
        w.world.run(1);
        // A changed random state on every tick shows that the spawner keeps drawing points while
        // nothing can be placed.
        EXPECT_NE(g_randomState, state) << "it draws a new point every tick";
        state = g_randomState;
    }
    EXPECT_TRUE(w.kinds.empty());
    // Failed placements leave the queue untouched.
    EXPECT_EQ(w.spawner->queued, 2);
    for (int32_t cy = 90; cy <= 110; ++cy)
        for (int32_t cx = 90; cx <= 110; ++cx)
            if (cx != 100 || cy != 100)
                g_map.cell(cx, cy, 0) = 0;
    // Once the cells are cleared, releases resume at once: one per tick.
    w.world.run(5);
    EXPECT_EQ(w.kinds.size(), 5u);
}

TEST(SpawnerTest, SmallSpawnerReleasesOnlyAhead)
{
    SpawnWorld w(8, true, 0, 0, 1);
    // The heading points along +y. Every release must come out within a quarter turn of it.
    w.spawner->heading = Pi / 2.0f;
    w.spawner->addUnit(KindAlien, 1);
    // The 400-tick cap leaves room for ticks that release nothing.
    for (int i = 0; i < 400 && w.kinds.size() < 20; ++i)
        w.world.run(1);
    ASSERT_EQ(w.kinds.size(), 20u);
    for (int32_t id : w.released) {
        // Reconstruct where it stood: its heading is its direction from the spawner.
        const float h = static_cast<Released *>(objectById(id))->heading;
        EXPECT_LE(std::fabs(h - Pi / 2.0f), Pi / 4.0f + 1e-5f) << h;
    }
}

TEST(SpawnerTest, QueryAnsweringNoneReleasesNothing)
{
    // A mission runs and answers none: nothing comes out, nothing breaks.
    SpawnWorld w;
    // With no answer installed and a mission reported as running, no query is answered.
    w.events.answer = nullptr;
    g_spawnerHooks.missionRunning = [] { return true; };
    w.spawner->addUnit(KindAlien, 3);
    const int32_t objects = g_objectCount;
    w.world.run(20);
    // The hook is reset right after the run so that later tests see no mission.
    g_spawnerHooks.missionRunning = nullptr;
    EXPECT_EQ(g_objectCount, objects);
    // The unanswered queries leave both the object count and the queue unchanged.
    EXPECT_EQ(w.spawner->queued, 3);
}

// This test builds no SpawnWorld, so there is no recorder answer, and the creature must come from
// the object factory.
TEST(SpawnerTest, ScriptedMapFallsBackToTheObjectFactory)
{
    // No mission at all: the factory makes the creature.
    World world;
    Spawner *s = static_cast<Spawner *>(createSpawner(false, 0, 0, 3));
    s->setPosition(100 * Cell, 100 * Cell);
    s->addUnit(KindZombie, 1);
    const auto zombies = [] {
        int n = 0;
        // The list of all objects runs through allNext and ends at id 0. The next id is read
        // before the object is examined, and only placed zombies are counted.
        for (int32_t id = g_allObjects.head; id;) {
            WorldObject *o = objectById(id);
            id = o->allNext;
            if (o->kind == KindZombie && o->placed)
                ++n;
        }
        return n;
    };
    world.run(1);
    EXPECT_EQ(zombies(), 1);
    EXPECT_EQ(s->queued, 1);
    for (int i = 0; i < 50 && zombies() < 3; ++i)
        world.run(1);
    EXPECT_EQ(zombies(), 3) << "a script spawner keeps releasing too";
    EXPECT_EQ(s->queued, 1);
}

TEST(SpawnerTest, DeadSpawnerReleasesNothing)
{
    SpawnWorld w;
    w.spawner->addUnit(KindAlien, 5);
    // Killed before its first tick, the spawner never releases even once.
    applyDamage(0, w.spawner->id, 5000.0f, 0.0f, 0.0f);
    w.world.run(5);
    EXPECT_TRUE(w.kinds.empty());
}

} // namespace
