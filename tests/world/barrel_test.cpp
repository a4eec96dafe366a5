/*
 * Tests barrels and boxes as world objects. Each test builds a fresh World, places objects in
 * whole cells, damages them through applyDamage from a soldier's id, and steps the world with run.
 * It then checks when an object leaves objectById, the health and element status left on its
 * neighbours, and the kills the soldier is credited with.
 */
#include "monster_fixture.h"

#include "world/barrel.h"
#include "world/box.h"
#include "world/damage.h"
#include "world/game.h"
#include "world/monsterkinds.h"

#include <gtest/gtest.h>

using namespace monstertest;

namespace {

Barrel *barrelAt(int32_t kind, int32_t cx, int32_t cy)
{
    // createBarrel returns the base object type, so the cast relies on the kind passed in being a
    // barrel kind.
    Barrel *b = static_cast<Barrel *>(createBarrel(kind));
    b->setPosition(cx * Cell, cy * Cell);
    return b;
}

float elementStatus(const WorldObject *o, int32_t kind)
{
    // Freeze is the fallback branch, so any kind other than fire or poison reads the freeze
    // status.
    return kind == KindBarrelFire ? o->fire : kind == KindBarrelPoison ? o->poison : o->freeze;
}

TEST(BarrelTest, FuseRunsTwoHundredMillisecondsAndCreditsTheKiller)
{
    World w(300);
    Trooper *s = soldierAt(250, 250);
    Barrel *b = barrelAt(KindBarrelFire, 100, 100);
    Monster *victim = creatureAt(KindAlien, 110, 100); // 10 cells: k = 5/6
    victim->health = 50.0f;
    victim->travelVelocity = 0.0f; // stays where it stands
    const int32_t id = b->id;
    applyDamage(s->id, id, 500.0f, 0.0f, 0.0f);
    EXPECT_EQ(b->fuse, Barrel::FuseTime);
    EXPECT_EQ(b->statusSource, s->id);
    // Seven ticks reach 175 ms, so a tick is 25 ms and the eighth tick reaches FuseTime's 200 ms.
    w.run(7);
    EXPECT_EQ(objectById(id), b) << "still waiting at 175 ms";
    EXPECT_EQ(victim->fire, 0.0f);
    w.run(1);
    EXPECT_EQ(objectById(id), nullptr) << "exploded at 200 ms";
    // Kills: the barrel, then the creature its blast killed.
    EXPECT_EQ(s->kills, 2) << "the explosion's kill is the soldier's";
    // The status falls off linearly over the 60-cell blast radius: 3 × (1 − 10/60) = 2.5.
    EXPECT_FLOAT_EQ(victim->fire, 3.0f * (1.0f - 10.0f / 60.0f));
    EXPECT_EQ(victim->statusSource, s->id);
}

TEST(BarrelTest, BlastLeavesTheOtherAtSeventyWithHalfStatus)
{
    for (int32_t kind : {KindBarrelFire, KindBarrelPoison, KindBarrelFreeze}) {
        World w(300);
        Trooper *s = soldierAt(250, 250);
        Barrel *first = barrelAt(kind, 100, 100);
        Barrel *second = barrelAt(kind, 130, 100);
        const int32_t firstId = first->id;
        applyDamage(s->id, firstId, 500.0f, 0.0f, 0.0f);
        // Ticking one step at a time stops the loop at the explosion itself, before later ticks
        // can change the second barrel.
        while (objectById(firstId))
            w.run(1);
        // A blast 30 cells away takes 50 of the 120 health and gives 3 × (1 − 30/60) = 1.5 status.
        EXPECT_FLOAT_EQ(second->health, 70.0f) << kind;
        EXPECT_FLOAT_EQ(elementStatus(second, kind), 1.5f) << kind;
        EXPECT_EQ(second->statusSource, s->id);
    }
}

TEST(BarrelTest, BurningOrPoisonedBarrelExplodesLaterFreezeNeverChains)
{
    for (int32_t kind : {KindBarrelFire, KindBarrelPoison, KindBarrelFreeze}) {
        World w(300);
        Trooper *s = soldierAt(280, 280);
        Barrel *first = barrelAt(kind, 60, 100);
        Barrel *second = barrelAt(kind, 90, 100);
        const int32_t secondId = second->id;
        // Beyond the first blast (radius 60), inside the second's.
        Monster *victim = creatureAt(KindAlien, 140, 100);
        victim->health = 1.0f;
        victim->travelVelocity = 0.0f;
        const int32_t victimId = victim->id;
        applyDamage(s->id, first->id, 500.0f, 0.0f, 0.0f);
        // At 25 ms a tick, 400 ticks give fire and poison time to burn the damaged second barrel
        // down.
        w.run(400); // 10 s
        if (kind == KindBarrelFreeze) {
            ASSERT_EQ(objectById(secondId), second) << "freezing does no damage";
            EXPECT_FLOAT_EQ(second->health, 70.0f);
            EXPECT_EQ(objectById(victimId), victim);
            EXPECT_EQ(s->kills, 1) << "the first barrel only";
        } else {
            EXPECT_EQ(objectById(secondId), nullptr) << kind << " burnt down and exploded";
            EXPECT_EQ(objectById(victimId), nullptr) << "killed by the second blast";
            // The first barrel, the second (burnt by the soldier's blast) and
            // the creature: all credited through the status source.
            EXPECT_EQ(s->kills, 3) << kind;
        }
    }
}

TEST(BarrelTest, ConstructionValues)
{
    World w;
    for (int32_t kind : {KindBarrelFire, KindBarrelPoison, KindBarrelFreeze}) {
        Barrel *b = static_cast<Barrel *>(createBarrel(kind));
        EXPECT_EQ(b->kind, kind);
        EXPECT_EQ(b->layer, 1);
        EXPECT_EQ(b->side, 0);
        EXPECT_EQ(b->footprint, 3);
        EXPECT_EQ(b->mass, 120.0f);
        EXPECT_EQ(b->health, 120.0f);
        EXPECT_EQ(b->gridLayer, 0);
        EXPECT_EQ(b->fuse, 0);
        EXPECT_TRUE(b->flags & ObjGrid);
    }
    // Kinds that are not barrel kinds yield no object.
    EXPECT_EQ(createBarrel(36), nullptr);
    EXPECT_EQ(createBarrel(32), nullptr);
}

TEST(BoxTest, KilledBoxGoesWithDebrisOnlyWithEffects)
{
    for (bool effects : {false, true}) {
        World w;
        FxRecorder fx;
        g_effectsOn = effects;
        Box *box = static_cast<Box *>(createBox());
        box->setPosition(100 * Cell, 100 * Cell);
        EXPECT_EQ(box->footprint, 4);
        EXPECT_EQ(box->health, 100.0f);
        const int32_t id = box->id;
        applyDamage(0, id, 150.0f, 0.0f, 0.0f);
        w.run(1);
        EXPECT_EQ(objectById(id), nullptr);
        EXPECT_EQ(cellsHolding(id), 0);
        // Both counts scale with g_effectsLevel and are zero while effects are off.
        EXPECT_EQ(fx.madeOfType(EffectDebris), effects ? 7 * g_effectsLevel : 0);
        EXPECT_EQ(fx.splinters, effects ? 10 * g_effectsLevel : 0);
        // The flag is global, so it is reset after each pass to keep later tests running without
        // effects.
        g_effectsOn = false;
    }
}

} // namespace
