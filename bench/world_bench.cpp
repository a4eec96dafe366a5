// The world's hot paths: one tick with 1200 live objects on a 256 x 256 map
// (physics, walls, grid walk, collisions, status decay), an area hit of the
// barrels' size, and the destruction of an object (every live object forgets
// its id), and a fight at the object cap: creatures of every kind chasing two
// invulnerable soldiers that fire, on a walled 256 x 256 map of two regions;
// and route queries on a map with as many branches as a map file may hold.
//
//   cmake --build build --target peltorin-world-bench && build/bench/peltorin-world-bench
//
// With "--digest TICKS" it runs the two scenarios that long instead and
// prints their world digests every 1000 ticks (before/after checks of
// changes that must not alter the game).

#include "world/body.h"
#include "world/damage.h"
#include "world/harness.h"
#include "world/gun.h"
#include "world/map.h"
#include "world/monster.h"
#include "world/random.h"
#include "world/trooper.h"
#include "world/trooperrestore.h"
#include "world/worldobject.h"

#include "engine/sound.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>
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

void buildWalls()
{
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
}

// 1200 live objects: 1000 walkers (a few soldier-sized), 200 props, and some
// walls with a 16 x 16 block index.
std::unique_ptr<WorldHarness> makeWorld()
{
    auto world = std::make_unique<WorldHarness>(256, 256, 12345);
    buildWalls();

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

// The fight: the walls above, the left half region 1 and the right half
// region 2 joined by one branch, two invulnerable soldiers firing at the
// nearest creature, and creatures of kinds 2..14 kept coming so that about
// 1200 objects live.
class Fight {
public:
    static constexpr int32_t ObjectCap = 1200;

    Fight() : m_world(256, 256, 4242)
    {
        buildWalls();
        for (int32_t cy = 0; cy < g_map.height; ++cy)
            for (int32_t cx = 0; cx < g_map.width; ++cx)
                g_map.cell(cx, cy, 2) = cx < 128 ? 1 : 2;
        g_map.regionCount = 2;
        g_map.buildBranches({{128, 90, 128, 170, 1, 2}});
        for (int32_t person = 0; person < 2; ++person) {
            Trooper *t = createSoldier(person + 1, person, GColor(1, 1, 1, 1), nullptr);
            t->setPosition(cellPos(100 + 60 * person), cellPos(140));
            for (int32_t slot = 1; slot <= 4; ++slot)
                t->giveGun(slot);
            t->invulnerable = true;
            m_soldiers.push_back(t->id);
        }
        refill();
        m_world.run(200); // into the fight
    }

    // One tick. The players' part (aiming at the nearest creature, which
    // walks every object) runs between `pause` and `resume` when given: a
    // player's input costs the game nothing.
    void tick(const std::function<void()> &pause = {}, const std::function<void()> &resume = {})
    {
        if (m_ticks % 10 == 0)
            refill();
        if (m_ticks % 5 == 0 && pause)
            pause();
        for (size_t k = 0; k < m_soldiers.size(); ++k) {
            auto *t = static_cast<Trooper *>(objectById(m_soldiers[k]));
            if (!t)
                continue;
            t->selectWeapon(int32_t((m_ticks / 200 + int32_t(k)) % 4) + 1);
            t->firing = true;
            t->moveLeft = (m_ticks / 50) % 4 == 1;
            t->moveRight = (m_ticks / 50) % 4 == 3;
            if (m_ticks % 5 == 0)
                aimAtNearest(*t);
        }
        if (m_ticks % 5 == 0 && resume)
            resume();
        m_world.tick();
        ++m_ticks;
    }

    uint64_t digest() const { return m_world.digest(); }

private:
    static void aimAtNearest(Trooper &t)
    {
        double best = -1.0;
        for (int32_t i = g_allObjects.head; i;) {
            WorldObject *o = objectById(i);
            if (!o)
                break;
            i = o->allNext;
            if (!(o->flags & ObjMonster) || o->health <= 0.0f)
                continue;
            const double d = std::hypot(double(o->x) - t.x, double(o->y) - t.y);
            if (best < 0.0 || d < best) {
                best = d;
                t.aimX = o->x;
                t.aimY = o->y;
            }
        }
    }

    void refill()
    {
        for (int tries = 0; tries < 100 && g_objectCount < ObjectCap; ++tries) {
            const int32_t kind = KindAlien + int32_t(gameRandom(13));
            const int32_t cx = 16 + int32_t(gameRandom(224));
            const int32_t cy = 16 + int32_t(gameRandom(224));
            auto *m = static_cast<Monster *>(createMonster(kind));
            if (!m)
                return;
            if (!WorldObject::canPlace(cellPos(cx), cellPos(cy), m->footprint, m->gridLayer, 0)) {
                removeObject(m->id);
                continue;
            }
            const float heading = gameRandomFloat(6.2831853f);
            m->heading = heading;
            m->setPosition(cellPos(cx), cellPos(cy));
        }
    }

    WorldHarness m_world;
    std::vector<int32_t> m_soldiers;
    int32_t m_ticks = 0;
};

void BM_FightTick(benchmark::State &state)
{
    Fight fight;
    const std::function<void()> pause = [&state] { state.PauseTiming(); };
    const std::function<void()> resume = [&state] { state.ResumeTiming(); };
    for (auto _ : state)
        fight.tick(pause, resume);
    state.counters["objects"] = g_objectCount;
    state.counters["ticks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FightTick)->Unit(benchmark::kMicrosecond)->Iterations(3000);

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

// Route queries on a 1024 x 1024 map with as many branches as a map file
// may hold (512): with range 0, doors all joining the left and right halves;
// with range 1, a left region whose 256 doors lead into a middle one with 256
// doors to the right. Creatures ask on every retarget, homing shots on every
// tick, once per soldier or target.
void BM_RouteQuery(benchmark::State &state)
{
    const bool hub = state.range(0) != 0;
    g_map.allocate(1024, 1024);
    for (int32_t cy = 0; cy < 1024; ++cy)
        for (int32_t cx = 0; cx < 1024; ++cx)
            g_map.cell(cx, cy, 2) = hub ? (cx < 300 ? 1 : cx < 600 ? 3 : 2) : (cx < 512 ? 1 : 2);
    g_map.regionCount = hub ? 3 : 2;
    std::vector<Map::BranchSpec> doors;
    for (int32_t k = 0; k < 512; ++k) {
        if (!hub)
            doors.push_back({512, 1022 - 2 * k, 512, 1023 - 2 * k, 1, 2});
        else if (k < 256)
            doors.push_back({300, 500, 300, 502, 1, 3});
        else
            doors.push_back({600, (k - 256) * 4, 600, (k - 256) * 4 + 2, 3, 2});
    }
    g_map.buildBranches(doors);
    int32_t from = 0;
    for (auto _ : state) {
        int32_t first = -1, length = -1;
        const int32_t fx = (10 + from) << 16, fy = (from * 7 % 1024) << 16;
        benchmark::DoNotOptimize(g_map.findRoute(fx, fy, 900 << 16, 500 << 16, first, length));
        benchmark::DoNotOptimize(length);
        from = (from + 1) % 256;
    }
    g_map.unload();
}
BENCHMARK(BM_RouteQuery)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void printDigests(int32_t ticks)
{
    {
        auto world = makeWorld();
        for (int32_t t = 1; t <= ticks; ++t) {
            world->tick();
            if (t % 1000 == 0 || t == ticks)
                std::printf("walkers %6d %016" PRIx64 " objects %d\n", t, world->digest(), g_objectCount);
        }
    }
    Fight fight;
    for (int32_t t = 1; t <= ticks; ++t) {
        fight.tick();
        if (t % 1000 == 0 || t == ticks)
            std::printf("fight   %6d %016" PRIx64 " objects %d\n", t, fight.digest(), g_objectCount);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--digest") == 0) {
        printDigests(std::max(std::atoi(argv[2]), 1));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
