// Whole fights of real soldiers and creatures: what the grid holds once every
// creature is dead, and a map unloaded in the middle of a fight.

#include "engine/console.h"
#include "tests/support/test_support.h"
#include "world/barrel.h"
#include "world/body.h"
#include "world/box.h"
#include "world/clocks.h"
#include "world/damage.h"
#include "world/effect.h"
#include "world/gun.h"
#include "world/gunfx.h"
#include "world/harness.h"
#include "world/item.h"
#include "world/map.h"
#include "world/monster.h"
#include "world/objectfactory.h"
#include "world/projectile.h"
#include "world/random.h"
#include "world/region.h"
#include "world/spawner.h"
#include "world/trooper.h"
#include "world/trooperrestore.h"
#include "world/worldfx.h"
#include "world/worldobject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

namespace {

constexpr int32_t Cell = 65536;

// Every cell of the map in region 1: the creatures walk straight at the soldiers.
void oneRegion()
{
    for (int32_t cy = 0; cy < g_map.height; ++cy)
        for (int32_t cx = 0; cx < g_map.width; ++cx)
            g_map.cell(cx, cy, 2) = 1;
    g_map.regionCount = 1;
}

// The nearest thing on the grid that can still be killed (a creature, a
// barrel, a box), or 0.
int32_t nearestTarget(const WorldObject &from)
{
    int32_t best = 0;
    double bestD = 0.0;
    for (int32_t i = g_allObjects.head; i;) {
        const WorldObject *o = objectById(i);
        i = o->allNext;
        if (!(o->flags & ObjGrid) || (o->flags & ObjSoldier) || !o->placed || o->health <= 0.0f
            || o->isDying() || o->removeRequested)
            continue;
        const double d = std::hypot(double(o->x) - from.x, double(o->y) - from.y);
        if (best == 0 || d < bestD) {
            best = o->id;
            bestD = d;
        }
    }
    return best;
}

// A soldier of the person at a cell with the four guns of its row.
Trooper *armedSoldier(int32_t slot, int32_t person, int32_t cx, int32_t cy)
{
    Trooper *t = createSoldier(slot, person, GColor(1, 1, 1, 1), nullptr);
    t->setPosition(cx * Cell, cy * Cell);
    for (int32_t k = 1; k <= 4; ++k)
        t->giveGun(k);
    t->grenades = 5;
    return t;
}

// The soldier aims at the nearest target and fires the gun of the moment
// (the rifle when that one is empty).
void shootNearest(Trooper *t, int tick)
{
    int32_t slot = (tick / 100) % 4 + 1;
    if (t->ammo(slot) == 0)
        slot = 1;
    t->selectWeapon(slot);
    const WorldObject *target = objectById(nearestTarget(*t));
    t->firing = target != nullptr;
    if (target) {
        t->aimX = target->x;
        t->aimY = target->y;
    }
}

int livingCreatures()
{
    int n = 0;
    for (int32_t i = g_allObjects.head; i;) {
        const WorldObject *o = objectById(i);
        i = o->allNext;
        n += (o->flags & ObjMonster) != 0;
    }
    return n;
}

TEST(Fight, WhenEveryCreatureIsDeadOnlySoldiersHoldGridCells)
{
    WorldHarness world(160, 160, 9090);
    oneRegion();
    g_sharedExperience = false;
    g_trooperHooks = TrooperHooks();

    // Two invulnerable soldiers with every gun of their rows, and one without
    // a gun and nearly dead, standing in the creatures' way.
    Trooper *a = armedSoldier(1, 0, 70, 80);
    Trooper *b = armedSoldier(2, 3, 90, 80);
    a->invulnerable = b->invulnerable = true;
    Trooper *victim = createSoldier(3, 1, GColor(1, 1, 1, 1), nullptr);
    victim->setPosition(80 * Cell, 110 * Cell);
    victim->health = 5.0f;

    int i = 0;
    for (int32_t kind = KindAlien; kind <= KindBat; ++kind, ++i) {
        WorldObject *m = createMonster(kind);
        ASSERT_NE(m, nullptr) << kind;
        m->setPosition((30 + (i % 5) * 25) * Cell, (i < 5 ? 130 : i < 10 ? 40 : 145) * Cell);
        m->meleeDamage = 3.0f;
        if (kind == KindSpider)
            static_cast<Body *>(m)->setVelocity(6.0f);
        if (WorldObject *aid = createPickUp(KindAid, 0))
            m->addCarried(aid); // dropped where it dies
    }
    Spawner *spawner = static_cast<Spawner *>(createSpawner(false, 300, 300, 3));
    spawner->setPosition(130 * Cell, 130 * Cell);
    spawner->addUnit(KindZombie, 4);
    spawner->addUnit(KindPtero, 2);
    for (int32_t k = 0; k < 3; ++k)
        createBarrel(KindBarrelFire + k)->setPosition((60 + 20 * k) * Cell, 60 * Cell);
    createBox()->setPosition(110 * Cell, 60 * Cell);
    createRegion(60 * Cell, 70 * Cell, 40 * Cell, 20 * Cell, WatchAll, 2, false, false, 0);

    // A spawner releases until it dies: after its first six creatures it is
    // blown up.
    const int32_t spawnerId = spawner->id;
    std::set<int32_t> released;
    int tick = 0;
    for (; tick < 6000 && (livingCreatures() > 0 || nearestTarget(*a) != 0); ++tick) {
        shootNearest(a, tick);
        shootNearest(b, tick + 200);
        world.tick();
        for (int32_t i = g_allObjects.head; i;) {
            const WorldObject *o = objectById(i);
            i = o->allNext;
            if (o->kind == KindZombie || o->kind == KindPtero)
                released.insert(o->id);
        }
        if (released.size() >= 6 && spawnerById(spawnerId))
            applyDamage(a->id, spawnerId, 1.0e6f, 0.0f, 0.0f);
    }
    EXPECT_GE(released.size(), 6u);
    ASSERT_EQ(livingCreatures(), 0) << "the fight did not end in " << tick << " ticks";
    EXPECT_LE(victim->health, 0.0f) << "the creatures killed the unarmed soldier";
    a->firing = b->firing = false;
    world.run(400); // the last shots land, corpses and explosions go

    std::set<int32_t> holders;
    for (int32_t cy = 0; cy < g_map.height; ++cy) {
        for (int32_t cx = 0; cx < g_map.width; ++cx) {
            for (int layer = 0; layer < 2; ++layer) {
                const int32_t id = g_map.cell(cx, cy, layer);
                if (id == 0)
                    continue;
                const WorldObject *o = objectById(id);
                ASSERT_TRUE(o && (o->flags & ObjSoldier))
                    << "cell " << cx << "," << cy << " layer " << layer << " holds " << id << " (kind "
                    << (o ? o->kind : -1) << ")";
                holders.insert(id);
            }
        }
    }
    EXPECT_EQ(holders, (std::set<int32_t>{a->id, b->id, victim->id})) << "the dead soldier keeps its place";
}

// --- unloading in the middle of a fight ---------------------------------------------------

const char *fightMap()
{
    return "<map>\n"
           "  <settings width=\"120\" height=\"120\" texture=\"textures/test/ground.jpg\"/>\n"
           "  <point id=\"1\" x=\"0\" y=\"0\"/><point id=\"2\" x=\"119\" y=\"0\"/>\n"
           "  <point id=\"3\" x=\"119\" y=\"119\"/><point id=\"4\" x=\"0\" y=\"119\"/>\n"
           "  <region id=\"1\"><p id=\"1\" n=\"0\"/><p id=\"2\" n=\"1\"/><p id=\"3\" n=\"2\"/><p id=\"4\" n=\"3\"/></region>\n"
           "  <point id=\"5\" x=\"56\" y=\"30\"/><point id=\"6\" x=\"64\" y=\"30\"/>\n"
           "  <point id=\"7\" x=\"64\" y=\"36\"/><point id=\"8\" x=\"56\" y=\"36\"/>\n"
           "  <wall name=\"pillar\"><p id=\"5\" n=\"0\"/><p id=\"6\" n=\"1\"/><p id=\"7\" n=\"2\"/><p id=\"8\" n=\"3\"/></wall>\n"
           "</map>\n";
}

void checkEmptyWorld()
{
    EXPECT_EQ(g_allObjects.count, 0);
    EXPECT_EQ(g_allObjects.head, 0);
    EXPECT_EQ(g_objectCount, 0);
    EXPECT_EQ(g_troopers.count, 0);
    EXPECT_EQ(g_bodies.count, 0);
    EXPECT_EQ(g_items.count, 0);
    for (const IdList &l : g_layerLists)
        EXPECT_EQ(l.count, 0);
    for (const IdList &l : g_sideLists)
        EXPECT_EQ(l.count, 0);
    EXPECT_EQ(g_effectList.count, 0);
    for (int32_t id = 1; id < ObjectTableSize; ++id)
        ASSERT_EQ(objectById(id), nullptr) << id;
}

// Soldiers of every person with all their guns, a second rifle, grenades and
// carried items; creatures carrying items; a spawner, barrels, a box and a
// region; rockets, mines, grenades and bullets in the air: the map unloads
// with all of it, one object at a time (clean under AddressSanitizer).
TEST(Fight, UnloadingTheMapInTheMiddleOfAFightIsClean)
{
    Console log;
    testsupport::writeFile(QStringLiteral("maps/fight.map"), fightMap());
    for (bool effects : {false, true}) {
        SCOPED_TRACE(effects ? "effects on" : "effects off");
        resetEffectPool();
        installEffects(); // the maker of the guns' effects, and the unload's clearEffects
        g_effectsOn = effects;
        g_trooperHooks = TrooperHooks();
        resetGameClocks();
        g_randomState = 31337;
        ASSERT_TRUE(g_map.load(QStringLiteral("fight"))) << log.lines.join('\n').toStdString();
        oneRegion();

        std::vector<Trooper *> soldiers;
        for (int32_t person = 0; person < PersonCount; ++person) {
            Trooper *t = armedSoldier(person + 1, person, 30 + 14 * person, 60);
            t->giveGun(1); // the second rifle
            t->invulnerable = true;
            for (int32_t kind : {KindAid, KindStimpack, KindShield})
                t->addCarried(createPickUp(kind, 0));
            t->aimX = t->x;
            t->aimY = t->y + 40 * Cell;
            soldiers.push_back(t);
        }
        for (int32_t k = 0; k < 8; ++k) {
            WorldObject *m = createMonster(KindAlien + k);
            m->setPosition((20 + 11 * k) * Cell, 100 * Cell);
            m->addCarried(createPickUp(KindBullets, 2));
            m->addCarried(createGun(KindAk));
        }
        auto *spawner = static_cast<Spawner *>(createSpawner(false, 100, 100, 2));
        spawner->setPosition(100 * Cell, 20 * Cell);
        spawner->addUnit(KindBat, 5);
        createBarrel(KindBarrelPoison)->setPosition(60 * Cell, 80 * Cell);
        createBox()->setPosition(40 * Cell, 80 * Cell);
        createRegion(20 * Cell, 50 * Cell, 80 * Cell, 20 * Cell, WatchTroopers, 1, true, false, 0);
        createPickUp(KindWeapon, 3)->setPosition(50 * Cell, 50 * Cell);

        std::set<int32_t> kindsInFlight;
        int inFlight = 0;
        for (int tick = 0; tick < 160; ++tick) {
            for (size_t s = 0; s < soldiers.size(); ++s) {
                Trooper *t = soldiers[s];
                t->selectWeapon(int32_t((tick / 40 + s) % 4) + 1);
                t->firing = true;
                t->moveLeft = (tick / 20) % 2 == 0;
                t->moveRight = !t->moveLeft;
                if (tick % 40 == 10)
                    t->throwGrenade();
            }
            runWorldTick();
            if (effects)
                updateAllEffects();
        }
        inFlight = 0;
        for (int32_t i = g_allObjects.head; i;) {
            const WorldObject *o = objectById(i);
            i = o->allNext;
            if (o->flags & ObjProjectile) {
                ++inFlight;
                kindsInFlight.insert(o->kind);
            }
        }
        EXPECT_GT(inFlight, 10);
        EXPECT_GE(kindsInFlight.size(), 3u);
        if (effects) {
            EXPECT_GT(g_effectList.count, 0);
        }

        g_map.unload();
        EXPECT_FALSE(g_map.loaded());
        checkEmptyWorld();

        // The next map starts from a clean table: ids from 1 again.
        ASSERT_TRUE(g_map.load(QStringLiteral("fight")));
        Trooper *again = createSoldier(1, 0, GColor(1, 1, 1, 1), nullptr);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->id, 1);
        EXPECT_EQ(again->carriedGroup, 2);
        runWorldTick();
        g_map.unload();
        checkEmptyWorld();
    }
    g_effectsOn = false;
    g_mapHooks = MapHooks();
    g_effectMaker = nullptr;
    g_worldFx = nullptr;
}

} // namespace
