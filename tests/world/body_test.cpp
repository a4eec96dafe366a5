#include "world_fixture.h"

#include "world/clocks.h"
#include "world/harness.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace worldtest;

namespace {

// A body that sets its force during its update, as walkers do (the step
// takes it: a force lasts one tick).
class Pusher : public Mover {
public:
    using Mover::Mover;
    int update() override
    {
        forceX = pushX;
        forceY = pushY;
        return Mover::update();
    }
    float pushX = 0.0f, pushY = 0.0f;
};

float speedOf(const Body *b)
{
    return std::sqrt(b->velocityX * b->velocityX + b->velocityY * b->velocityY);
}

} // namespace

TEST(Physics, ForceMovesTheBodyFromTheNextTick)
{
    WorldHarness world(256, 256, 1);
    auto *b = new Pusher(0, 1);
    b->setPosition(cells(100), cells(100));
    b->pushX = 2.0f;
    world.tick();
    EXPECT_EQ(b->x, cells(100));
    EXPECT_FLOAT_EQ(b->velocityX, 50.0f);
    world.tick();
    EXPECT_EQ(b->x, cells(100) + 25 * 50);
    EXPECT_FLOAT_EQ(b->velocityX, 100.0f);
    world.tick();
    EXPECT_EQ(b->x, cells(100) + 25 * 50 + 25 * 100);
    EXPECT_EQ(b->y, cells(100));
}

TEST(Physics, AForceLastsOneStepAlsoWhenAHitEndsTheStepEarly)
{
    // Pushes north in its first update only.
    class OncePusher : public Mover {
    public:
        using Mover::Mover;
        int update() override
        {
            if (!pushed) {
                forceY = 2.0f;
                pushed = true;
            }
            return Mover::update();
        }
        bool pushed = false;
    };
    for (const bool ended : {false, true}) {
        WorldHarness world(256, 256, 1);
        auto *b = new OncePusher(0, 0);
        b->setPosition(cells(100), cells(100));
        b->velocityX = 3000.0f; // a cell and more a tick
        b->objectResult = HitEnd;
        int32_t blocker = 0;
        if (ended) {
            auto *m = new Mover(1, 0);
            m->setPosition(cells(101), cells(100));
            blocker = m->id;
        }
        world.tick();
        EXPECT_EQ(b->velocityY, ended ? 0.0f : 50.0f) << ended;
        // The way is clear now; nothing pushes any more.
        if (blocker)
            removeObject(blocker);
        const float vy = b->velocityY;
        world.run(2);
        EXPECT_EQ(b->velocityY, vy) << ended;
    }
}

TEST(Physics, FrictionTakesAQuarterPerTickAndStopsBelowTen)
{
    WorldHarness world(256, 256, 1);
    auto *b = new Mover(0, 1);
    b->flags |= ObjFriction;
    b->friction = 0.01f;
    b->setPosition(cells(60), cells(60));
    b->velocityX = 600.0f;
    b->velocityY = 800.0f;
    float expected = 1000.0f;
    int ticks = 0;
    while (expected != 0.0f) {
        world.tick();
        ++ticks;
        expected *= 0.75f;
        if (expected < 10.0f)
            expected = 0.0f;
        ASSERT_NEAR(speedOf(b), expected, expected * 1e-5f + 1e-4f) << "tick " << ticks;
    }
    EXPECT_EQ(ticks, 17);
    EXPECT_EQ(b->velocityX, 0.0f);
    EXPECT_EQ(b->velocityY, 0.0f);
    const int32_t x = b->x, y = b->y;
    world.run(5);
    EXPECT_EQ(b->x, x);
    EXPECT_EQ(b->y, y);
}

TEST(Physics, BodiesStopAtTheirBorderMargin)
{
    const struct {
        const char *name;
        uint32_t flags;
        int32_t footprint;
        int32_t margin;
    } cases[] = {
        {"soldier", ObjSoldier, 4, 20},
        {"item", ObjItem, 1, 20},
        {"creature", ObjCreature, 2, 0},
        {"shot", ObjShot, 0, 0},
    };
    for (const auto &c : cases) {
        for (int dir = -1; dir <= 1; dir += 2) {
            SCOPED_TRACE(testing::Message() << c.name << " " << dir);
            WorldHarness world(256, 200, 1);
            auto *b = new Mover(0, c.footprint, c.flags != ObjShot);
            b->flags |= c.flags;
            b->setPosition(cells(128), cells(100));
            b->velocityX = 10000.0f * float(dir);
            b->velocityY = 7000.0f * float(dir);
            world.run(60);
            const int32_t lowX = (c.margin + c.footprint) << 16;
            const int32_t highX = ((256 - c.margin - c.footprint - 1) << 16) + 0xFFFF;
            const int32_t lowY = (c.margin + c.footprint) << 16;
            const int32_t highY = ((200 - c.margin - c.footprint - 1) << 16) + 0xFFFF;
            EXPECT_EQ(b->x, dir < 0 ? lowX : highX);
            EXPECT_EQ(b->y, dir < 0 ? lowY : highY);
            EXPECT_GT(b->wallHits, 0);
        }
    }
}

// A map no wider than twice a soldier's margin has no cell his centre may
// take: he stays where he was put. One cell wider, he keeps to that column.
TEST(Physics, ASoldierOnAMapNarrowerThanHisMarginsStaysPut)
{
    const int32_t inset = 20 + 4;
    for (const int32_t width : {2 * inset - 1, 2 * inset, 2 * inset + 1}) {
        SCOPED_TRACE(width);
        WorldHarness world(width, 200, 1);
        auto *b = new Mover(0, 4);
        b->flags |= ObjSoldier;
        b->setPosition(cells(inset), cells(100));
        b->velocityX = 3000.0f;
        b->velocityY = 3000.0f;
        world.run(10);
        if (width <= 2 * inset) {
            EXPECT_EQ(b->x, cells(inset));
            EXPECT_EQ(b->y, cells(100));
        } else {
            EXPECT_EQ(b->x >> 16, inset);
            EXPECT_GT(b->y, cells(100));
        }
    }
}

TEST(Physics, BorderHitCanRemoveOrEndTheStep)
{
    WorldHarness world(128, 128, 1);
    auto *gone = new Mover(0, 0, false);
    gone->flags |= ObjShot;
    gone->wallResult = HitRemove;
    gone->setPosition(cells(120), cells(60));
    gone->velocityX = 20000.0f;
    const int32_t goneId = gone->id;
    auto *held = new Mover(0, 0, false);
    held->wallResult = HitEnd;
    held->setPosition(cells(5), cells(60));
    held->velocityX = -20000.0f;
    world.run(3);
    EXPECT_EQ(objectById(goneId), nullptr);
    EXPECT_EQ(held->x, cells(5)); // its step ends at the border: it stays
    EXPECT_EQ(g_objectCount, 1);
}

TEST(Walls, SlideKeepsTheSetOff)
{
    WorldHarness world(256, 256, 1);
    addBox(100, 100, 160, 110);
    g_map.buildBlockIndex();
    auto *b = new Mover(0, 2);
    b->setPosition(cells(120.5), cells(118));
    b->velocityX = 2000.0f;
    b->velocityY = -20000.0f;
    // The top face is at y = 110; the footprint moves it out to 112, and the
    // body stops 0.15 cell (9830 units) above that.
    const int32_t restY = cells(112) + 9830;
    world.run(2);
    ASSERT_EQ(b->y, restY);
    EXPECT_GT(b->elementHits, 0);
    for (int i = 0; i < 20 && b->x + 25 * 2000 < cells(162); ++i) {
        const int32_t x = b->x;
        world.tick();
        EXPECT_EQ(b->y, restY);
        EXPECT_EQ(b->x, x + 25 * 2000);
    }
}

TEST(Walls, SlopedWallSetsOffAlongItsNormal)
{
    WorldHarness world(256, 256, 1);
    // A triangle whose long side runs from (100, 140) to (140, 100).
    addWall({{100, 100}, {140, 100}, {100, 140}});
    g_map.buildBlockIndex();
    auto *b = new Mover(0, 1);
    b->setPosition(cells(140), cells(140));
    b->velocityX = -5000.0f;
    b->velocityY = -5000.0f;
    world.run(40);
    // Signed distance from the line x + y = 240 (cells), outward positive:
    // the footprint (moved out by about 1 cell) plus 0.15 cell.
    const double d = ((double(b->x) + double(b->y)) / Cell - 240.0) / std::sqrt(2.0);
    EXPECT_NEAR(d, 1.15, 0.02);
    EXPECT_GT(b->elementHits, 0);
}

TEST(Walls, FastBodiesNeverCrossAWall)
{
    // Start cell and wall position: the wall lies up to 24 cells before the
    // end of the first move, further than a block lists its edges.
    const struct {
        double start, wall, speed; // cells, cells per tick
    } cases[] = {
        {77.5, 79, 25}, {60.2, 84, 25}, {50, 74.5, 25}, {95.9, 97, 23}, {64, 65, 25}, {30, 54.9, 25},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " -> wall " << c.wall);
        WorldHarness world(256, 256, 1);
        addBox(c.wall, 60, c.wall + 1, 200);
        g_map.buildBlockIndex();
        auto *b = new Mover(0, 0, false);
        b->setPosition(cells(c.start), cells(128.5));
        b->velocityX = float(c.speed * Cell / 25.0);
        for (int i = 0; i < 10; ++i) {
            world.tick();
            ASSERT_LT(b->x, cells(c.wall));
        }
        EXPECT_EQ(b->x, cells(c.wall) - 9830);
    }
}

TEST(Walls, TheNearestOfTwoWallsInOneMoveStopsTheBody)
{
    WorldHarness world(256, 256, 1);
    // The far wall is built last, so the block lists name its edges first.
    addBox(100, 60, 101, 200);
    addBox(110, 60, 111, 200);
    g_map.buildBlockIndex();
    auto *b = new Mover(0, 0, false);
    b->setPosition(cells(88), cells(128));
    b->velocityX = float(25 * Cell / 25);
    world.tick();
    EXPECT_EQ(b->x, cells(100) - 9830);
    EXPECT_EQ(b->elementHits, 1);
}

TEST(Walls, PassedAndOpenWallsLetTheBodyThrough)
{
    WorldHarness world(256, 256, 1);
    addBox(100, 60, 101, 120);
    const int32_t open = addBox(100, 130, 101, 200);
    g_map.buildBlockIndex();
    g_wallRecords[open].closed = 0;
    auto *passing = new Mover(0, 0, false);
    passing->elementResult = HitPass;
    passing->setPosition(cells(95), cells(100));
    passing->velocityX = 20000.0f;
    auto *second = new Mover(0, 0, false);
    second->setPosition(cells(95), cells(150));
    second->velocityX = 20000.0f;
    world.run(3);
    EXPECT_GT(passing->x, cells(101));
    EXPECT_EQ(passing->elementHits, 1);
    EXPECT_GT(second->x, cells(101));
    EXPECT_EQ(second->elementHits, 0);
}

TEST(Walls, FlyingBodiesPassOverWallsButMeetOtherFlyers)
{
    WorldHarness world(256, 256, 1);
    addBox(100, 60, 101, 200);
    g_map.buildBlockIndex();
    auto *flyer = new Mover(0, 1, true, 1);
    flyer->setMass(10.0f);
    flyer->setPosition(cells(95), cells(100));
    flyer->velocityX = 20000.0f;
    world.run(4);
    EXPECT_GT(flyer->x, cells(101));
    EXPECT_EQ(flyer->elementHits, 0);

    auto *other = new Mover(0, 1, true, 1);
    other->setMass(10.0f);
    other->setPosition(flyer->x + cells(12), flyer->y);
    auto *walker = new Mover(0, 1, true, 0);
    walker->setPosition(flyer->x + cells(6), flyer->y);
    world.run(4);
    EXPECT_EQ(flyer->objectHits, 1);
    EXPECT_EQ(flyer->lastObject, other->id);
}

TEST(Collisions, Collide1DRules)
{
    const struct {
        float ma, va, mb, vb, ra, rb;
    } cases[] = {
        {1, 10, 1, 0, 0, 10},      // equal masses swap
        {3, 4, 1, 0, 2, 6},        // heavier keeps going
        {1, 4, 3, 0, -2, 2},       // lighter bounces back
        {-1, 5, 2, 0, 5, 5},       // immovable imposes its velocity
        {2, 5, -1, 0, 0, 0},
        {1, 1, 1, -3, 1, -3},      // |vb| > |va|: nothing changes
        {0, 5, 0, 0, 5, 0},        // no mass at all: nothing changes
        {0, 5, 2, 0, -5, 0},       // a massless body bounces off
        {2, 5, 0, 0, 5, 10},       // and is thrown by a massive one
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.ma << " " << c.va << " " << c.mb << " " << c.vb);
        float ra = -99, rb = -99;
        collide1D(c.ma, c.va, c.mb, c.vb, ra, rb);
        EXPECT_FLOAT_EQ(ra, c.ra);
        EXPECT_FLOAT_EQ(rb, c.rb);
        float ma = -99, mb = -99;
        collide1D(c.ma, -c.va, c.mb, -c.vb, ma, mb);
        EXPECT_EQ(ma, -ra);
        EXPECT_EQ(mb, -rb);
    }
}

TEST(Collisions, MirroredCollisionsGiveMirroredVelocities)
{
    for (bool living : {false, true}) {
        SCOPED_TRACE(living ? "along the centres" : "per axis");
        // The exact mirror of a position: cell c becomes 255 - c.
        const auto mirror = [](int32_t x, int side) { return side == 0 ? x : (256 << 16) - 1 - x; };
        std::vector<std::pair<float, float>> velocities[2];
        std::vector<std::pair<int32_t, int32_t>> positions[2];
        for (int side = 0; side < 2; ++side) {
            WorldHarness world(256, 256, 1);
            auto *a = new Mover(0, 2);
            auto *b = new Mover(0, 3);
            if (living) {
                a->flags |= ObjLiving;
                b->flags |= ObjLiving;
            }
            a->setMass(100.0f);
            b->setMass(40.0f);
            a->bounce = 0.5f;
            a->setPosition(mirror(cells(155.5), side), cells(128.5));
            b->setPosition(mirror(cells(140.5), side), cells(128.5));
            a->velocityX = side == 0 ? -9000.0f : 9000.0f;
            for (int t = 0; t < 40; ++t) {
                world.tick();
                velocities[side].push_back({a->velocityX, b->velocityX});
                positions[side].push_back({mirror(a->x, side), mirror(b->x, side)});
            }
            EXPECT_GT(a->collisionCount, 0);
            EXPECT_EQ(a->lastBlocker, b->id);
        }
        for (size_t t = 0; t < velocities[0].size(); ++t) {
            EXPECT_EQ(velocities[0][t].first, -velocities[1][t].first) << t;
            EXPECT_EQ(velocities[0][t].second, -velocities[1][t].second) << t;
            EXPECT_EQ(positions[0][t], positions[1][t]) << t;
        }
        // Momentum went over to the struck body, in the push's direction.
        EXPECT_LT(velocities[0].back().second, 0.0f);
    }
}

TEST(Collisions, BlockedBodyStaysOutsideTheOtherFootprint)
{
    WorldHarness world(256, 256, 1);
    auto *a = new Mover(0, 2);
    auto *wall = new Mover(0, 3);
    a->setMass(100.0f);
    wall->setMass(-1.0f);
    a->setPosition(cells(100.5), cells(100.5));
    wall->setPosition(cells(120.5), cells(101.5));
    a->velocityX = 8000.0f;
    for (int t = 0; t < 30; ++t) {
        world.tick();
        ASSERT_GT(std::abs(wall->cellX - a->cellX), 5) << t;
    }
    EXPECT_EQ(a->cellX, 120 - 3 - 2 - 1);
    EXPECT_GT(a->collisionCount, 0);
    EXPECT_EQ(a->lastBlocker, wall->id);
    // The immovable body imposed its velocity (0) on both.
    EXPECT_EQ(a->velocityX, 0.0f);
    EXPECT_EQ(wall->velocityX, 0.0f);
    EXPECT_EQ(wall->x, cells(120.5));
}

TEST(Collisions, ShotsMeetEachObjectOnceAndSeeBothLayers)
{
    WorldHarness world(256, 256, 1);
    auto *shot = new Mover(0, 0, false);
    shot->flags |= ObjShot;
    shot->objectResult = HitPass;
    shot->setPosition(cells(50.5), cells(80.5));
    shot->velocityX = 30.0f * Cell / 25.0f;
    auto *ground = new Mover(0, 3, true, 0);
    auto *flyer = new Mover(0, 2, true, 1);
    ground->setPosition(cells(60.5), cells(80.5));
    flyer->setPosition(cells(70.5), cells(81.5));
    world.tick();
    EXPECT_EQ(shot->objectHits, 2);
    EXPECT_EQ(shot->x, cells(80.5));
    // Stepping out of the map removes a shot.
    shot->velocityX = 0.0f;
    shot->velocityY = -100.0f * Cell / 25.0f;
    shot->wallResult = HitPass;
    const int32_t id = shot->id;
    world.tick();
    world.tick();
    EXPECT_NE(objectById(id), nullptr); // passing the border clamps it
}

TEST(Walls, DegenerateEdgesAreSkippedAndBadOffsetsIgnored)
{
    WorldHarness world(256, 256, 1);
    const int32_t broken = addBox(100, 20, 101, 100);
    const int32_t odd = addBox(100, 140, 101, 230);
    // Every edge of the first wall loses its normal (as a zero-length edge
    // would); the corners of the second get offsets that are no numbers.
    // Then the block index is built, as the loader does after the walls.
    for (int32_t e = g_wallRecords[broken].firstEdge; e; e = g_wallEdges[e].nextInWall) {
        g_wallEdges[e].normalX = std::nanf("");
        g_wallEdges[e].normalY = 0.0f;
    }
    for (int32_t e = g_wallRecords[odd].firstEdge; e; e = g_wallEdges[e].nextInWall) {
        g_mapPoints[g_wallEdges[e].pointA].offsetX = INFINITY;
        g_mapPoints[g_wallEdges[e].pointA].offsetY = std::nanf("");
    }
    g_map.buildBlockIndex();
    auto *through = new Mover(0, 2);
    through->setPosition(cells(90), cells(60));
    through->velocityX = 20000.0f;
    auto *stopped = new Mover(0, 2);
    stopped->setPosition(cells(90), cells(180));
    stopped->velocityX = 20000.0f;
    world.run(4);
    EXPECT_GT(through->x, cells(101));
    EXPECT_EQ(through->elementHits, 0);
    EXPECT_EQ(stopped->x, cells(100) - 9830);
}

TEST(Walls, FarFromWallsMovesEndAsTheFullScanEnds)
{
    // Moves of every direction and length from spots near and far from a
    // box and a sharp spike (whose corners shift far out): the same ends,
    // hits and blocking with the distance field as with the full scan of
    // the wall edges (the field dropped).
    WorldHarness world(256, 256, 1);
    addBox(60, 60, 100, 70);
    addWall({{140, 120}, {200, 126}, {140, 123}});
    g_map.buildBlockIndex();
    ASSERT_GT(g_map.wallOffsetMax, 2.0f);
    const std::vector<uint8_t> field = g_map.wallDistance;

    uint32_t seed = 99;
    const auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % uint32_t(n));
    };
    struct End {
        int32_t x, y, hits, collisions;
        float vx, vy;
    };
    const auto run = [](int32_t fp, int32_t x, int32_t y, float vx, float vy) {
        auto *b = new Mover(0, fp);
        b->setPosition(x, y);
        b->velocityX = vx;
        b->velocityY = vy;
        b->update();
        const End end{b->x, b->y, b->elementHits, b->collisionCount, b->velocityX, b->velocityY};
        removeObject(b->id);
        return end;
    };
    int stopped = 0;
    for (int i = 0; i < 6000; ++i) {
        // Half of the spots around the walls, half anywhere.
        const int32_t fp = next(4);
        const bool near = i % 2 == 0;
        const int32_t x = cells(near ? 50 + next(160) : 20 + next(216)) + next(65536);
        const int32_t y = cells(near ? (i % 4 == 0 ? 52 + next(26) : 112 + next(22)) : 20 + next(216)) + next(65536);
        // Up to a cell and a half per tick, either way.
        const float vx = float(next(7865) - 3932);
        const float vy = float(next(7865) - 3932);
        if (!WorldObject::canPlace(x, y, fp, 0, 0))
            continue;
        g_map.wallDistance = field;
        const End fast = run(fp, x, y, vx, vy);
        g_map.wallDistance.clear();
        const End full = run(fp, x, y, vx, vy);
        SCOPED_TRACE(testing::Message() << "fp " << fp << " at " << x << "," << y << " v " << vx << "," << vy);
        ASSERT_EQ(fast.x, full.x);
        ASSERT_EQ(fast.y, full.y);
        ASSERT_EQ(fast.hits, full.hits);
        ASSERT_EQ(fast.collisions, full.collisions);
        ASSERT_EQ(fast.vx, full.vx);
        ASSERT_EQ(fast.vy, full.vy);
        stopped += full.hits > 0 || full.collisions > 0;
    }
    // The spots reach the walls often enough to mean something.
    EXPECT_GT(stopped, 20);
}
