// A scripted fight with every gun: the world must come out the same, bit for
// bit, whether visual effects are made or not.

#include "world/clocks.h"
#include "world/digest.h"
#include "world/gun.h"
#include "world/gunfx.h"
#include "world/harness.h"
#include "world/map.h"
#include "world/projectilekinds.h"
#include "world/random.h"
#include "world/trooper.h"
#include "world/trooperrestore.h"
#include "world/worldfx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

namespace {

// One map cell in the 16.16 fixed-point units of positions, so 60 * Cell is the left edge of cell
// 60; it equals the `<< 16` used in spawnCrawler.
constexpr int32_t Cell = 65536;

// A creature stand-in that wanders by random forces and is removed when it
// dies.
class Crawler : public Body {
public:
    Crawler()
        : Body(94, 2, 2)
    {
        flags |= ObjGrid | ObjFriction | ObjCreature | ObjLiving;
        gridLayer = 0;
        footprint = 1;
        friction = 0.004f;
        bounce = 0.5f;
        bleeds = 1;
        health = 150.0f;
        setMass(60.0f);
    }
    void killed(WorldObject *) override { requestRemoval(); }
    // The heading is re-rolled only while placed and alive, and only when gameRandom(10) returns
    // 0. It uses gameRandom, never std::rand, so the wandering is part of the world the digest
    // covers, while std::rand is seeded differently in the two runs. A constant force of 3 along
    // the heading is then set before the base update.
    int update() override
    {
        if (placed && health > 0.0f && gameRandom(10) == 0) {
            const float angle = gameRandomFloat(6.2831853f);
            heading = angle;
        }
        forceX = std::cos(heading) * 3.0f;
        forceY = std::sin(heading) * 3.0f;
        return Body::update();
    }
};

// A neutral thing that soaks up hits (side 0).
class Crate : public Body {
public:
    // A second target, so shots also meet a non-creature with more health and a 2-cell footprint.
    Crate()
        : Body(95, 1, 0)
    {
        flags |= ObjGrid | ObjFriction;
        gridLayer = 0;
        footprint = 2;
        friction = 0.004f;
        health = 400.0f;
        setMass(120.0f);
    }
    void killed(WorldObject *) override { requestRemoval(); }
};

// Tries at most four random cells, each offset by 48 from gameRandom(160). The crawler goes in at
// the first cell canPlace accepts, moved to the cell's centre by 0x8000, half a cell. If all four
// tries fail, nothing spawns, yet the random draws have still been made.
void spawnCrawler()
{
    for (int tries = 0; tries < 4; ++tries) {
        const int32_t cx = int32_t(gameRandom(160)) + 48;
        const int32_t cy = int32_t(gameRandom(160)) + 48;
        if (WorldObject::canPlace(cx << 16, cy << 16, 1, 0, 0)) {
            (new Crawler)->setPosition((cx << 16) + 0x8000, (cy << 16) + 0x8000);
            return;
        }
    }
}

// Returns the id of the closest living creature on the body list, or 0 when there is none. Ties
// keep the one found first because the test is a strict `<`. The next link is read before the skip
// so the walk continues past rejected bodies. Coordinates are turned into double before
// subtracting, so fixed-point differences cannot overflow int32.
int32_t nearestCreature(const WorldObject &from)
{
    int32_t best = 0;
    double bestD = 0.0;
    for (int32_t i = g_bodies.head; i;) {
        Body *b = static_cast<Body *>(objectById(i));
        // A missing object ends the walk early rather than being dereferenced.
        if (!b)
            break;
        i = b->bodyNext;
        if (!(b->flags & ObjCreature) || b->health <= 0.0f)
            continue;
        const double d = std::hypot(double(b->x) - from.x, double(b->y) - from.y);
        if (best == 0 || d < bestD) {
            best = b->id;
            bestD = d;
        }
    }
    return best;
}

// Counts what the picture is asked for.
int s_effects = 0;
// Stands in for the effect maker. Each request bumps the shared counter that the test reads to
// tell whether effects were asked for.
int32_t countEffect(const EffectRequest &)
{
    return ++s_effects;
}

// Every drawing callback only counts, so the on-run exercises the effect paths without drawing
// anything.
class CountingFx : public WorldFx {
public:
    void flame(int32_t, int32_t, float, float, float, float, float, float, const GColor &) override { ++s_effects; }
    void blood(int32_t, int32_t, float, float, const GColor &, bool) override { ++s_effects; }
    void splinter(int32_t, int32_t, float, float, float, const GColor &) override { ++s_effects; }
    void areaHit(int32_t, int32_t, int32_t) override { ++s_effects; }
    void crater(int32_t, float) override { ++s_effects; }
};

struct FightResult {
    uint64_t digest = 0;
    QString dump;
    std::set<int32_t> shotKinds;
    int gunsFired = 0;
    int kills = 0;
};

// Both calls build the same world from seed 777 and differ only in g_effectsOn and the std::rand
// seed. Equal digests then show that effect code, whatever it draws from std::rand, leaves the
// simulated world untouched.
FightResult fight(bool effects)
{
    FightResult result;
    WorldHarness world(256, 256, 777);
    g_effectsOn = effects;
    std::srand(effects ? 12345u : 1u); // the looks may draw what they like

    // Walls to bounce off.
    for (const auto &box : {std::vector<double>{30, 30, 34, 220}, std::vector<double>{220, 30, 224, 220},
                            std::vector<double>{120, 180, 150, 184}}) {
        // Each box is given as left, top, right, bottom in cells. Its four corners become
        // fixed-point map points, and their ids form the wall outline.
        std::vector<int32_t> outline;
        const double corners[4][2] = {{box[0], box[1]}, {box[2], box[1]}, {box[2], box[3]}, {box[0], box[3]}};
        for (const auto &c : corners) {
            const int32_t id = g_mapPoints.take();
            g_mapPoints[id].x = int32_t(c[0] * Cell);
            g_mapPoints[id].y = int32_t(c[1] * Cell);
            outline.push_back(id);
        }
        g_map.buildWall(outline, QString());
    }
    // Run once, after every wall exists, so the index covers all three walls.
    g_map.buildBlockIndex();

    std::vector<Trooper *> soldiers;
    // Each soldier is invulnerable so it keeps firing for all 960 ticks, and spaced 30 cells apart
    // on row 60. Perk levels vary with the person index, so different soldiers fire under
    // different perk mixes.
    for (int32_t person = 0; person < PersonCount; ++person) {
        Trooper *t = createSoldier(person + 1, person, GColor(1, 1, 1, 1), nullptr);
        t->setPosition((60 + 30 * person) * Cell, 60 * Cell);
        for (int32_t slot = 1; slot <= 4; ++slot)
            t->giveGun(slot);
        t->giveGun(1); // the second slot-1 gun: elemental rifle bullets
        t->grenades = 6;
        t->invulnerable = true;
        t->perkLevel[PerkFire + person % 3] = 2;
        t->perkLevel[PerkAdrenalin] = 5;
        t->perkLevel[PerkFireRate] = person % 4;
        soldiers.push_back(t);
    }
    for (int i = 0; i < 24; ++i)
        spawnCrawler();
    for (int i = 0; i < 4; ++i) {
        auto *crate = new Crate;
        crate->setPosition((70 + 25 * i) * Cell, 120 * Cell);
    }

    const int Ticks = 960; // four rounds of the four slots
    for (int tick = 0; tick < Ticks; ++tick) {
        if (tick % 40 == 0)
            spawnCrawler();
        for (size_t k = 0; k < soldiers.size(); ++k) {
            Trooper *t = soldiers[k];
            // The slot rotates every 60 ticks, offset by the soldier's index so soldiers hold
            // different guns at once. For example, tick 130 with k = 2 gives (2 + 2) % 4 + 1 = 1.
            const int32_t slot = int32_t((tick / 60 + int(k)) % 4) + 1;
            t->selectWeapon(slot);
            // Each soldier fires in ticks 0–44 of every 60. The grenade at tick 50 falls in the
            // pause.
            t->firing = tick % 60 < 45;
            t->elementActive = (tick / 120) % 2 == 1;
            t->adrenalinActive = (tick / 240) % 2 == 1;
            // Within each 120-tick block, a soldier moves left in ticks 30–59 and right in ticks
            // 90–119.
            t->moveLeft = (tick / 30) % 4 == 1;
            t->moveRight = (tick / 30) % 4 == 3;
            if (const WorldObject *target = objectById(nearestCreature(*t))) {
                t->aimX = target->x;
                t->aimY = target->y;
            } else {
                // With no creature left, the aim sweeps a circle of radius 40 cells so guns still
                // fire.
                t->aimX = t->x + int32_t(40 * Cell * std::cos(tick * 0.05));
                t->aimY = t->y + int32_t(40 * Cell * std::sin(tick * 0.05));
            }
            if (tick % 60 == 50)
                t->throwGrenade(); // a grenade, or the mines go off
        }
        world.tick();
        // Gathers the kinds of projectiles alive after this tick. Short-lived shots count only if
        // they survive to a tick's end.
        for (int32_t i = g_allObjects.head; i;) {
            WorldObject *o = objectById(i);
            i = o->allNext;
            if (o->flags & ObjProjectile)
                result.shotKinds.insert(o->kind);
        }
    }
    for (Trooper *t : soldiers) {
        result.kills += t->kills;
        for (int32_t slot = 1; slot <= 4; ++slot)
            if (const Gun *g = t->slotWeapon(slot))
                result.gunsFired += g->lastShotTime > 0;
    }
    result.digest = world.digest();
    result.dump = world.dump();
    // Cleared so a following test does not start with effects on.
    g_effectsOn = false;
    return result;
}

} // namespace

// The off-run goes first and must request no effect at all. The on-run must request more than
// 1000, which shows the comparison really covers effect code.
TEST(GunFight, EffectsOnAndOffGiveTheSameWorld)
{
    CountingFx fx;
    g_worldFx = &fx;
    g_effectMaker = countEffect;

    s_effects = 0;
    const FightResult off = fight(false);
    EXPECT_EQ(s_effects, 0);
    const FightResult on = fight(true);
    EXPECT_GT(s_effects, 1000);

    g_effectMaker = nullptr;
    g_worldFx = nullptr;

    EXPECT_EQ(on.digest, off.digest);
    EXPECT_EQ(on.dump, off.dump);

    // The fight used every gun and made every kind of shot.
    EXPECT_EQ(off.gunsFired, 20);
    const std::set<int32_t> allKinds = {16, 17, 18, 19, 20, 22, 23, 25, 26, 27, 28, 29, 30, 31, 32};
    EXPECT_EQ(off.shotKinds, allKinds);
    EXPECT_GT(off.kills, 10);
}
