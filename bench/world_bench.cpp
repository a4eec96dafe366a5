// The world's hot paths: one tick with 1200 live objects on a 256 x 256 map
// (physics, walls, grid walk, collisions, status decay), an area hit of the
// barrels' size, and the destruction of an object (every live object forgets
// its id).
//
//   cmake --build build --target peltorin-world-bench && build/bench/peltorin-world-bench

#include "world/body.h"
#include "world/damage.h"
#include "world/harness.h"
#include "world/map.h"
#include "world/random.h"
#include "world/worldobject.h"

#include "engine/sound.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// A creature-like walker: grid body with friction that turns now and then and
// walks by a force along its heading.
class Walker : public Body {
public:
    Walker(int32_t side, int32_t fp) : Body(92, 2, side)
    {
        flags |= ObjGrid | ObjFriction | ObjCreature | ObjLiving;
        gridLayer = 0;
        footprint = fp;
        friction = 0.005f;
        bounce = 0.4f;
        health = 100.0f;
        setMass(80.0f);
    }
    int update() override
    {
        if (gameRandom(16) == 0) {
            const float angle = gameRandomFloat(6.2831853f);
            heading = angle;
        }
        forceX = std::cos(heading) * 6.0f;
        forceY = std::sin(heading) * 6.0f;
        return Body::update();
    }
};

// A standing neutral thing (a box or a pick-up lying around).
class Prop : public Body {
public:
    Prop() : Body(36, 1, 0)
    {
        flags |= ObjGrid | ObjFriction;
        gridLayer = 0;
        footprint = 1;
        setMass(-1.0f);
        health = 50.0f;
    }
};

int32_t cellPos(int32_t c)
{
    return (c << 16) + 0x8000;
}

// 1200 live objects: 1000 walkers (a few soldier-sized), 200 props, and some
// walls with a 16 x 16 block index.
std::unique_ptr<WorldHarness> makeWorld()
{
    auto world = std::make_unique<WorldHarness>(256, 256, 12345);
    const double boxes[][4] = {{60, 60, 70, 200}, {100, 30, 200, 36}, {120, 120, 160, 130},
                               {200, 150, 206, 230}, {30, 220, 90, 226}};
    for (const auto &b : boxes) {
        std::vector<int32_t> outline;
        const double corners[4][2] = {{b[0], b[1]}, {b[2], b[1]}, {b[2], b[3]}, {b[0], b[3]}};
        for (const auto &c : corners) {
            const int32_t id = g_mapPoints.take();
            g_mapPoints[id].x = int32_t(c[0] * 65536);
            g_mapPoints[id].y = int32_t(c[1] * 65536);
            outline.push_back(id);
        }
        g_map.buildWall(outline, QString());
    }
    g_map.buildBlockIndex();

    int made = 0;
    while (made < 1200) {
        const int32_t cx = int32_t(gameRandom(216)) + 20;
        const int32_t cy = int32_t(gameRandom(216)) + 20;
        const bool prop = made >= 1000;
        const int32_t fp = prop ? 1 : (made % 50 == 0 ? 4 : 1 + int32_t(made % 2));
        if (!WorldObject::canPlace(cellPos(cx), cellPos(cy), fp, 0, 0))
            continue;
        WorldObject *o;
        if (prop) {
            o = new Prop;
        } else {
            auto *w = new Walker(1 + made % 2, fp);
            w->heading = gameRandomFloat(6.2831853f);
            o = w;
        }
        o->setPosition(cellPos(cx), cellPos(cy));
        ++made;
    }
    return world;
}

void BM_WorldTick(benchmark::State &state)
{
    auto world = makeWorld();
    world->run(40); // into a steady state
    for (auto _ : state)
        world->tick();
    state.counters["objects"] = g_objectCount;
    state.counters["ticks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WorldTick)->Unit(benchmark::kMicrosecond);

void BM_AreaHitRadius60(benchmark::State &state)
{
    auto world = makeWorld();
    const SoundBuffer silence;
    for (auto _ : state)
        applyAreaHit(cellPos(128), cellPos(128), 0.0f, 60, 0, 0, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0.0f, silence);
}
BENCHMARK(BM_AreaHitRadius60)->Unit(benchmark::kMicrosecond);

void BM_DestroyAndMake(benchmark::State &state)
{
    auto world = makeWorld();
    for (auto _ : state) {
        removeObject(g_allObjects.tail);
        auto *p = new Prop;
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_DestroyAndMake)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
