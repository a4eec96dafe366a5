/*
 * Checks that a world run depends only on its seed, and that the state digest changes with every
 * kind of state change. Wanderers steer, explode and spawn using the game's random source only.
 * populate lays walls and scatters wanderers, and runWorld runs a seeded harness and returns its
 * digest, dump and object count.
 */
#include "world_fixture.h"

#include "engine/sound.h"
#include "world/clocks.h"
#include "world/digest.h"
#include "world/harness.h"
#include "world/random.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace worldtest;

namespace {

// A creature stand-in that wanders by random forces, bumps into others and
// walls, sometimes explodes (an area hit) and sometimes spawns a new one.
class Wanderer : public Body {
public:
    // Random draws happen only while placed, so same-seed runs draw identical sequences.
    explicit Wanderer(int32_t side) : Body(92, 2, side)
    {
        flags |= ObjGrid | ObjFriction | ObjCreature | ObjLiving;
        gridLayer = 0;
        footprint = 1;
        friction = 0.004f;
        bounce = 0.5f;
        health = 60.0f;
        setMass(80.0f);
    }
    void killed(WorldObject *) override { requestRemoval(); }
    int update() override
    {
        if (placed && gameRandom(8) == 0) {
            const float angle = gameRandomFloat(6.2831853f);
            heading = angle;
        }
        forceX = std::cos(heading) * 4.0f;
        forceY = std::sin(heading) * 4.0f;
        if (placed && gameRandom(400) == 0)
            applyAreaHit(x, y, 30.0f, 12, 40, id, 1.0f, 0.5f, 0.0f, 0, 0, 0, 1.0f, SoundBuffer());
        if (placed && gameRandom(300) == 0) {
            const int32_t cx = int32_t(gameRandom(200)) + 28;
            const int32_t cy = int32_t(gameRandom(200)) + 28;
            // A new wanderer goes to the corner of a random cell from 28 to 227, and only if
            // canPlace allows.
            if (WorldObject::canPlace(cx << 16, cy << 16, 1, 0, 0))
                (new Wanderer(1 + int32_t(gameRandom(2))))->setPosition(cx << 16, cy << 16);
        }
        return Body::update();
    }
};

void populate(int count)
{
    addBox(60, 60, 70, 200);
    addWall({{120, 100}, {180, 90}, {150, 160}});
    addBox(190, 30, 240, 34);
    g_map.buildBlockIndex();
    // Blocked cells are skipped, not retried, so fewer than count wanderers may exist. Each one is
    // centred in its cell by the added 0x8000.
    for (int i = 0; i < count; ++i) {
        const int32_t cx = int32_t(gameRandom(220)) + 18;
        const int32_t cy = int32_t(gameRandom(220)) + 18;
        if (!WorldObject::canPlace(cx << 16, cy << 16, 1, 0, 0))
            continue;
        auto *w = new Wanderer(1 + int32_t(gameRandom(2)));
        w->heading = gameRandomFloat(6.2831853f);
        w->setPosition((cx << 16) + 0x8000, (cy << 16) + 0x8000);
    }
}

struct RunResult {
    uint64_t digest;
    QString text;
    int32_t objects;
};

RunResult runWorld(uint32_t seed, int ticks)
{
    WorldHarness world(256, 256, seed);
    populate(300);
    world.run(ticks);
    return {world.digest(), world.dump(), g_objectCount};
}

} // namespace

// More than 100 objects means a populated world is compared. A changed seed must change the
// digest.
TEST(Determinism, SameSeedSameDigest)
{
    const RunResult a = runWorld(4242, 300);
    const RunResult b = runWorld(4242, 300);
    EXPECT_EQ(a.digest, b.digest);
    EXPECT_EQ(a.text, b.text);
    EXPECT_GT(a.objects, 100);
    const RunResult c = runWorld(4243, 300);
    EXPECT_NE(a.digest, c.digest);
}

TEST(Determinism, DigestSeesEveryStateChange)
{
    WorldHarness world(64, 64, 7);
    auto *b = new Mover(0, 1);
    b->setPosition(cells(20), cells(20));
    const uint64_t base = world.digest();
    const std::function<void()> changes[] = {
        [b] { b->x += 1; },
        [b] { b->velocityY = 0.5f; },
        [b] { b->health = 1.0f; },
        [b] { b->fire = 0.25f; },
        [b] { b->freeze = 0.25f; },
        [b] { b->heading = 1.0f; },
        [] { gameRandom(3); },
        [] { g_gameTime += 25; },
        [] { new Mover; },
    };
    uint64_t previous = base;
    // Each step is compared with the digest after the previous one, so each change must move the
    // digest by itself.
    for (const auto &change : changes) {
        change();
        const uint64_t now = world.digest();
        EXPECT_NE(now, previous);
        previous = now;
    }
    EXPECT_TRUE(world.dump().contains(QStringLiteral("velocity 0,0.5")));
}
