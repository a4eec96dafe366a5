/*
 * Runs one scripted fight three times and checks that the world digests do not depend on whether
 * effects are on. fight() builds a 240-cell world with seed 4242 and places two soldiers, a
 * creature of each listed kind, a spawner, three barrels, a box and a region. It then steps 1200
 * ticks and records a digest every 100. The test compares the effects-off and effects-on runs
 * digest by digest, then repeats the off run to check that the same inputs give the same digests.
 */
#include "monster_fixture.h"

#include "world/barrel.h"
#include "world/box.h"
#include "world/damage.h"
#include "world/digest.h"
#include "world/monsterkinds.h"
#include "world/region.h"
#include "world/spawner.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace monstertest;

namespace {

// digests gets one entry per 100 ticks, so a full run yields 12; effects sums what FxRecorder
// counted and is expected to be zero when effects are off.
struct FightResult {
    std::vector<uint64_t> digests;
    int effects = 0;
};

// Two soldiers against creatures of every moving kind, a spawner releasing
// more, barrels and a box in the way and a region watching it all; the
// soldiers set off a barrel and hit the nearest creatures now and then.
FightResult fight(bool effectsOn)
{
    FightResult result;
    World w(240, 4242);
    EventRecorder events;
    // Each spawner query is answered with a fresh creature of the asked kind, so the released
    // units are real monsters.
    events.answer = [](int32_t, int32_t kind) { return createMonster(kind); };
    FxRecorder fx;
    std::srand(effectsOn ? 1 : 2); // pictures may differ; the game may not
    // Set before any object is made so that every code path under the switch sees the same value
    // for the whole run.
    g_effectsOn = effectsOn;

    Trooper *a = soldierAt(120, 120);
    Trooper *b = soldierAt(140, 110);
    const int kinds[] = {KindAlien,  KindZombie, KindSpider, KindMantis, KindLightworm,
                         KindMedusa, KindScorp,  KindFarshman, KindBug,  KindBrain,
                         KindGecko,  KindPtero,  KindBat};
    int i = 0;
    for (int kind : kinds) {
        // Five creatures to a row: i = 7 lands at (30 + 2*40, 30 + 1*80) = (110, 110), and the
        // thirteen kinds fill rows at y 30, 110 and 190.
        Monster *m = creatureAt(kind, 30 + (i % 5) * 40, 30 + (i / 5) * 80);
        m->meleeDamage = 4.0f;
        if (kind == KindSpider)
            m->setVelocity(7.0f);
        ++i;
    }
    Spawner *spawner = static_cast<Spawner *>(createSpawner(false, 300, 400, 3));
    spawner->setPosition(200 * Cell, 200 * Cell);
    spawner->addUnit(KindAlien, 6);
    spawner->addUnit(KindBat, 3);
    spawner->addUnit(KindGecko, 1);
    const int barrelKinds[] = {KindBarrelFire, KindBarrelPoison, KindBarrelFreeze};
    std::vector<int32_t> barrels;
    for (int k = 0; k < 3; ++k) {
        WorldObject *barrel = createBarrel(barrelKinds[k]);
        barrel->setPosition((100 + 20 * k) * Cell, 90 * Cell);
        barrels.push_back(barrel->id);
    }
    WorldObject *box = createBox();
    box->setPosition(160 * Cell, 140 * Cell);
    createRegion(100 * Cell, 100 * Cell, 60 * Cell, 40 * Cell, WatchAll, 3, true, false, 400);

    for (int tick = 1; tick <= 1200; ++tick) {
        if (tick == 100)
            applyDamage(a->id, barrels[0], 500.0f, 0.0f, 0.0f);
        if (tick % 40 == 0) {
            // Each living soldier strikes the nearest creature within 80 cells.
            for (Trooper *s : {a, b}) {
                if (s->health <= 0.0f)
                    continue;
                // An id of 0 ends the object list, so best == 0 means no living creature has been
                // found yet.
                int32_t best = 0;
                int64_t bestD = 0;
                for (int32_t id = g_allObjects.head; id;) {
                    WorldObject *o = objectById(id);
                    id = o->allNext;
                    if (!(o->flags & ObjMonster) || o->health <= 0.0f)
                        continue;
                    const int64_t dx = int64_t(o->x) - s->x, dy = int64_t(o->y) - s->y;
                    // Shifting the 65536-per-cell coordinates down by 8 measures in 1/256 cells:
                    // 10 cells gives 2560, squared 6553600, well under the 80-cell limit of 20480
                    // squared.
                    const int64_t d = (dx >> 8) * (dx >> 8) + (dy >> 8) * (dy >> 8);
                    if (best == 0 || d < bestD) {
                        best = o->id;
                        bestD = d;
                    }
                }
                if (best && bestD < (int64_t(80 * 256) * (80 * 256)))
                    applyDamage(s->id, best, 25.0f, s->heading, 3000.0f);
            }
        }
        // The strikes for a tick are applied before the step, and the digest is taken after it.
        w.run(1);
        if (tick % 100 == 0)
            result.digests.push_back(worldDigest());
    }
    result.effects = fx.made() + fx.bloods + fx.splinters + fx.areaHits;
    // Clears the global so that later tests start with effects off.
    g_effectsOn = false;
    return result;
}

TEST(MonsterFightTest, SameFightWithEffectsOnAndOffGivesTheSameDigest)
{
    const FightResult off = fight(false);
    const FightResult on = fight(true);
    EXPECT_EQ(off.effects, 0);
    EXPECT_GT(on.effects, 0) << "the effect paths ran";
    ASSERT_EQ(off.digests.size(), on.digests.size());
    for (size_t i = 0; i < off.digests.size(); ++i)
        EXPECT_EQ(off.digests[i], on.digests[i]) << "after " << (i + 1) * 100 << " ticks";
    EXPECT_EQ(fight(false).digests, off.digests) << "and the same run twice";
}

} // namespace
