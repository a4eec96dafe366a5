// The effect pool without a window: ids and their reuse, the lists, the
// caps, the walk that lets effects make effects, wall stops, the map
// script's createEffect, and the ends of every timed kind.

#include "world_fixture.h"

#include "world/clocks.h"
#include "world/effect.h"
#include "world/effectkinds.h"
#include "world/game.h"
#include "world/geometry.h"
#include "world/gunfx.h"
#include "world/harness.h"
#include "world/worldfx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <vector>

using namespace worldtest;

namespace {

// Checks the effect pool through its global entry points (makeEffectOf, createEffect, makeEffect,
// removeEffect, updateAllEffects, clearEffects) by reading the shared global state they keep: the
// id-linked global list, the per-layer lists, the per-type live counts and the free list. The
// fixture empties the pool and turns effects on before each test and empties it again afterwards,
// so each test starts with ids from 1. Probe is a moving, colliding effect whose wall answer and
// per-update hook the tests set. The two list walkers follow the next-ids until id 0. Tests that
// call installEffects reset the hooks and interface pointers it sets before they end.
class EffectPool : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Emptying the pool first is what lets the tests below expect the first ids to be 1, 2, 3.
        resetEffectPool();
        g_effectsOn = true;
        // Each walk advances an effect's age by g_frameTime, as the bolt check against TickPeriod
        // shows, so the walk counts below are counts of ticks.
        g_frameTime = TickPeriod;
        g_effectsLevel = 5;
    }
    void TearDown() override
    {
        // Leaves the pool empty and effects off for whatever runs next.
        resetEffectPool();
        g_effectsOn = false;
    }
    // A 256 by 256 cell map; positions past cells(255) lie outside it, which the leave-the-map
    // test relies on.
    WorldHarness world{256, 256, 1};
};

// A plain effect that records its wall hits and answers as told.
class Probe : public Effect {
public:
    // Type 15 is one that neither createEffect nor makeEffect will make, as later tests check, so
    // probes only touch that type's count.
    Probe(int32_t x, int32_t y, float vx_, float vy_, int wallAnswer = 1, int32_t type = 15, int32_t layer = 2)
        : Effect(type, layer, x, y, 0.0f, GColor(1, 1, 1, 1)), answer(wallAnswer)
    {
        flags = EffectMoves | EffectCollides;
        vx = vx_;
        vy = vy_;
    }
    // The returned answer decides the outcome: WallRemoves deletes the effect, WallPasses lets it
    // move on, and any other value stops it short of the face, as the WallStops cases show.
    int hitWall(int32_t edge, int32_t hx, int32_t hy) override
    {
        hits.push_back(edge);
        hitX = hx;
        hitY = hy;
        return answer;
    }
    int update() override
    {
        // The hook runs before the base update, so it can remove or change other effects in the
        // middle of a walk.
        if (onUpdate)
            onUpdate(this);
        return Effect::update();
    }
    int answer;
    std::vector<int32_t> hits;
    int32_t hitX = 0, hitY = 0;
    std::function<void(Probe *)> onUpdate;
};

// Gives nullptr when the table is full or effects are off, which several tests check directly.
Probe *probe(int32_t x, int32_t y, float vx = 0, float vy = 0, int answer = 1)
{
    return makeEffectOf<Probe>(x, y, vx, vy, answer);
}

// The ids of a list, first to last.
std::vector<int32_t> globalIds()
{
    std::vector<int32_t> ids;
    // Id 0 ends a list; live ids start at 1, so 0 is free to mark the end.
    for (int32_t id = g_effectList.first; id; id = effectById(id)->nextEffect)
        ids.push_back(id);
    return ids;
}

std::vector<int32_t> layerIds(int32_t layer)
{
    std::vector<int32_t> ids;
    // Same walk as globalIds, but along the layer links, which are kept apart from the global
    // ones.
    for (int32_t id = g_effectLayers[layer].first; id; id = effectById(id)->nextInLayer)
        ids.push_back(id);
    return ids;
}

// Updates every effect until none is left; the number of walks, or -1.
int walksUntilEmpty(int limit)
{
    // Returns at the first walk that leaves the global count at zero; -1 means the limit ran out
    // with effects still alive.
    for (int i = 1; i <= limit; ++i) {
        updateAllEffects();
        if (g_effectList.count == 0)
            return i;
    }
    return -1;
}

} // namespace

TEST_F(EffectPool, IdsGoOutInOrderAndTheLastFreedComesBackFirst)
{
    Probe *a = probe(0, 0), *b = probe(0, 0), *c = probe(0, 0);
    EXPECT_EQ(a->id, 1);
    EXPECT_EQ(b->id, 2);
    EXPECT_EQ(c->id, 3);
    // Freeing 2 and then 1 puts 1 at the front of the free list, so 1 is handed out first, then 2,
    // and only then the untouched id 4.
    removeEffect(2);
    removeEffect(1);
    EXPECT_EQ(probe(0, 0)->id, 1);
    EXPECT_EQ(probe(0, 0)->id, 2);
    EXPECT_EQ(probe(0, 0)->id, 4);
    // Slot 0 is never handed out, so the table holds EffectTableSize - 1 ids; with four live,
    // EffectTableSize - 5 remain free.
    EXPECT_EQ(g_effectFreeList.count, EffectTableSize - 1 - 4);
}

TEST_F(EffectPool, ExhaustionRefusesAndAFreedIdIsReused)
{
    // Fills every usable id, 1 to EffectTableSize - 1.
    for (int32_t i = 1; i < EffectTableSize; ++i)
        ASSERT_NE(probe(0, 0), nullptr) << i;
    EXPECT_EQ(g_effectFreeList.count, 0);
    EXPECT_FALSE(canMakeEffect());
    EXPECT_EQ(probe(0, 0), nullptr);
    EXPECT_EQ(createEffect(22, 3, std::vector<double>{1, 1, 0}.data()), 0);

    // Freeing one arbitrary id gives exactly one free slot: it is reused at once, and the next
    // request fails again.
    removeEffect(4711);
    EXPECT_TRUE(canMakeEffect());
    EXPECT_EQ(probe(0, 0)->id, 4711);
    EXPECT_EQ(probe(0, 0), nullptr);

    // A direct construction without a free id stays out of every list.
    auto *stray = new Probe(0, 0, 0, 0);
    EXPECT_EQ(stray->id, 0);
    EXPECT_TRUE(stray->dead);
    EXPECT_EQ(g_effectList.count, EffectTableSize - 1);
    delete stray;
    EXPECT_EQ(g_effectList.count, EffectTableSize - 1);
    EXPECT_EQ(effectById(4711)->id, 4711);
}

TEST_F(EffectPool, ListsFollowCreationAndRemoval)
{
    // Layers 2 and 3 keep their own order while the global list keeps creation order across both.
    auto *a = makeEffectOf<Probe>(0, 0, 0.0f, 0.0f, 1, 15, 2);
    auto *b = makeEffectOf<Probe>(0, 0, 0.0f, 0.0f, 1, 15, 3);
    auto *c = makeEffectOf<Probe>(0, 0, 0.0f, 0.0f, 1, 15, 2);
    EXPECT_EQ(globalIds(), (std::vector<int32_t>{a->id, b->id, c->id}));
    EXPECT_EQ(layerIds(2), (std::vector<int32_t>{a->id, c->id}));
    EXPECT_EQ(layerIds(3), (std::vector<int32_t>{b->id}));
    EXPECT_EQ(g_effectTypeCounts[15], 3);
    removeEffect(a->id);
    // With a (id 1) gone, b and c keep ids 2 and 3; the layer's last link moves to c.
    EXPECT_EQ(globalIds(), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(layerIds(2), (std::vector<int32_t>{3}));
    EXPECT_EQ(g_effectLayers[2].last, 3);
    removeEffect(3);
    EXPECT_EQ(g_effectLayers[2].count, 0);
    EXPECT_EQ(g_effectLayers[2].first, 0);
    // The type count spans layers: three probes of type 15, two removed, one (b, in layer 3) left.
    EXPECT_EQ(g_effectTypeCounts[15], 1);
}

TEST_F(EffectPool, TheHundredAndTwentyFirstBloodDropVanishesAtItsFirstUpdate)
{
    std::vector<int32_t> ids;
    // Blood (type 1) is capped at 120 live drops: the 121st is still made and counted, but dead
    // from the start.
    for (int i = 0; i < 121; ++i) {
        BloodEffect *b = makeEffectOf<BloodEffect>(cells(100), cells(100), 0.0f, 0.0f, GColor(1, 0, 0, 1), false);
        ASSERT_NE(b, nullptr);
        ids.push_back(b->id);
    }
    EXPECT_TRUE(effectById(ids[120])->dead);
    EXPECT_FALSE(effectById(ids[119])->dead);
    EXPECT_EQ(g_effectTypeCounts[1], 121);
    // The dead drop is removed at the first walk, bringing the count from 121 back to 120.
    updateAllEffects();
    EXPECT_EQ(effectById(ids[120]), nullptr);
    EXPECT_EQ(g_effectTypeCounts[1], 120);
    for (int i = 0; i < 120; ++i)
        EXPECT_NE(effectById(ids[size_t(i)]), nullptr);
    // Still full: the next one goes too.
    const int32_t next = makeEffectOf<BloodEffect>(cells(100), cells(100), 0.0f, 0.0f, GColor(), false)->id;
    updateAllEffects();
    EXPECT_EQ(effectById(next), nullptr);
}

TEST_F(EffectPool, FlameAndTrailParticlesAreCappedAtTwoHundred)
{
    for (int32_t type : {TypeRing, TypeTrail}) {
        // Each type gets an empty pool so its own 200 cap is what counts.
        resetEffectPool();
        std::vector<Effect *> made;
        for (int i = 0; i < 201; ++i) {
            if (type == TypeRing)
                made.push_back(makeEffectOf<RingEffect>(cells(50), cells(50), 0.0f, 0.0f, 0.0f, 9.0f, 0, 1.0f, GColor()));
            else
                made.push_back(makeEffectOf<TrailEffect>(cells(50), cells(50), 0.0f, 0.0f, 9.0f, 0, 1.0f, GColor()));
        }
        EXPECT_FALSE(made[199]->dead) << type;
        EXPECT_TRUE(made[200]->dead) << type;
        updateAllEffects();
        EXPECT_EQ(g_effectTypeCounts[type], 200) << type;
    }
}

TEST_F(EffectPool, EffectsOffMakeNothing)
{
    // With effects off, the direct maker, the script's createEffect and the request path all
    // return nothing and the list stays empty.
    g_effectsOn = false;
    EXPECT_EQ(probe(0, 0), nullptr);
    const double smoke[7] = {10, 10, 0, 0, 1, 2, 3};
    EXPECT_EQ(createEffect(16, 7, smoke), 0);
    EffectRequest r;
    r.type = 12;
    r.size = 1.0f;
    r.fadeRate = 1.0f;
    EXPECT_EQ(makeEffect(r), 0);
    EXPECT_EQ(g_effectList.count, 0);
}

TEST_F(EffectPool, CreateEffectRefusesTooFewValuesPerKind)
{
    // Values of 5.0 put every effect at cells(5), within the 256-cell map.
    installEffects();
    const std::vector<double> values(12, 5.0); // all within the map
    struct Case {
        int32_t kind;
        int32_t minimum;
        int32_t type;
    };
    const Case cases[] = {{16, 7, TypeSmoke},       {19, 5, TypeSplinter},      {21, 4, TypeLightingDoor},
                          {22, 3, TypeLightingSwitch}, {23, 4, TypeBrokenSparks}, {24, 3, TypeCrater}};
    for (const Case &c : cases) {
        EXPECT_EQ(createEffectMinimum(c.kind), c.minimum);
        // Every count below the kind's minimum is refused; exactly the minimum succeeds and yields
        // the matching type.
        for (int32_t n = 0; n < c.minimum; ++n)
            EXPECT_EQ(createEffect(c.kind, n, values.data()), 0) << "kind " << c.kind << " with " << n;
        const int32_t id = createEffect(c.kind, c.minimum, values.data());
        ASSERT_NE(id, 0) << c.kind;
        EXPECT_EQ(effectById(id)->type, c.type);
        EXPECT_EQ(effectById(id)->x, cells(5));
    }
    // Kinds the script does not make, and no values at all.
    for (int32_t kind : {-1, 0, 9, 15, 17, 18, 20, 25, 1000})
        EXPECT_EQ(createEffect(kind, 12, values.data()), 0) << kind;
    // A null value array is refused even for a known kind with enough values claimed.
    EXPECT_EQ(createEffect(24, 3, nullptr), 0);
}

TEST_F(EffectPool, CreateEffectClampsPositionsAndReadsOptionalColours)
{
    // Out-of-range doubles are clamped: 1e12 to INT32_MAX, -1e12 to INT32_MIN, and a 1e300 size to
    // INT32_MAX.
    const double far[3] = {1e12, -1e12, 1e300};
    const int32_t crater = createEffect(24, 3, far);
    ASSERT_NE(crater, 0);
    EXPECT_EQ(effectById(crater)->x, INT32_MAX);
    EXPECT_EQ(effectById(crater)->y, INT32_MIN);
    EXPECT_EQ(static_cast<CraterEffect *>(effectById(crater))->size, INT32_MAX);
    // Without colour values a crater is opaque black.
    EXPECT_EQ(effectById(crater)->color, GColor(0, 0, 0, 1));
    const double nan = std::nan("");
    const double odd[3] = {nan, 2.0, 1.0};
    // A NaN coordinate becomes 0.
    EXPECT_EQ(effectById(createEffect(24, 3, odd))->x, 0);

    struct Case {
        int32_t kind;
        std::vector<double> values;
        GColor colour;
    };
    // For craters and kind 22 the colour starts at the fourth value, for kind 21 at the fifth and
    // for smoke at the eighth; a fourth colour value sets alpha, otherwise alpha is 1, and kinds
    // 16, 21 and 22 default to opaque white.
    const Case cases[] = {
        {24, {1, 1, 2, 0.5, 0.25, 0.125}, GColor(0.5f, 0.25f, 0.125f, 1.0f)},
        {24, {1, 1, 2, 0.5, 0.25, 0.125, 0.75}, GColor(0.5f, 0.25f, 0.125f, 0.75f)},
        {16, {1, 1, 0, 0, 1, 2, 3}, GColor(1, 1, 1, 1)},
        {16, {1, 1, 0, 0, 1, 2, 3, 0.5, 0.25, 0.125}, GColor(0.5f, 0.25f, 0.125f, 1.0f)},
        {16, {1, 1, 0, 0, 1, 2, 3, 0.5, 0.25, 0.125, 0.5}, GColor(0.5f, 0.25f, 0.125f, 0.5f)},
        {21, {1, 1, 2, 2}, GColor(1, 1, 1, 1)},
        {21, {1, 1, 2, 2, 0.5, 0.25, 0.125}, GColor(0.5f, 0.25f, 0.125f, 1.0f)},
        {22, {1, 1, 90}, GColor(1, 1, 1, 1)},
        {22, {1, 1, 90, 0.5, 0.25, 0.125}, GColor(0.5f, 0.25f, 0.125f, 1.0f)},
    };
    for (const Case &c : cases) {
        const int32_t id = createEffect(c.kind, int32_t(c.values.size()), c.values.data());
        ASSERT_NE(id, 0) << c.kind;
        EXPECT_EQ(effectById(id)->color, c.colour) << c.kind << " with " << c.values.size();
    }
    // The angle 180 becomes Pi, so angles arrive in degrees; the 1e20 duration clamps to
    // INT32_MAX.
    const double sparks[4] = {3, 4, 180, 1e20};
    auto *broken = static_cast<BrokenSparksEffect *>(effectById(createEffect(23, 4, sparks)));
    EXPECT_NEAR(broken->angle, Pi, 1e-6);
    EXPECT_EQ(broken->duration, INT32_MAX);
}

TEST_F(EffectPool, LeavingTheMapRemovesTheEffectInTheSameUpdate)
{
    // Starting near the right edge, one step of 25 * 1000 units carries the probe off the map; the
    // second probe starts at 10000 and steps to -15000.
    Probe *p = probe(cells(255) + 60000, cells(100), 1000.0f, 0.0f);
    const int32_t id = p->id;
    updateAllEffects();
    // Gone after the very walk that moved it out, not one later.
    EXPECT_EQ(effectById(id), nullptr);
    Probe *q = probe(10000, cells(100), -1000.0f, 0.0f);
    const int32_t id2 = q->id;
    updateAllEffects();
    EXPECT_EQ(effectById(id2), nullptr);
}

TEST_F(EffectPool, WallStops)
{
    // A solid box from (100, 100) to (110, 140) cells; its left face has the
    // normal (-1, 0).
    addBox(100, 100, 110, 140);
    g_map.buildBlockIndex();
    // The point where a stopped effect is left on its side of the face.
    const int32_t stopX = cells(100) - int32_t(WallStopDistance);
    struct Case {
        const char *what;
        double x, y;
        float vx, vy;
        int answer;
        bool hits;
        bool removed;
        // Most cases expect the full unobstructed step, which the check below works out as startX
        // + 25 * vx.
        int32_t endX; // -1: x + step
    };
    const Case cases[] = {
        {"toward the face stops 0.15 cells before it", 99.9, 120, 1000, 0, 1, true, false, stopX},
        {"any answer but 4 and 8 stops", 99.9, 120, 1000, 0, 2, true, false, stopX},
        {"4 removes", 99.9, 120, 1000, 0, WallRemoves, true, true, 0},
        {"8 passes", 99.9, 120, 1000, 0, WallPasses, true, false, -1},
        {"parallel to the face", 99.9, 120, 0, 1000, 1, false, false, -1},
        {"away from the face", 100.1, 120, -1000, 0, 1, false, false, -1},
        {"short of the face", 99.0, 120, 1000, 0, 1, false, false, -1},
        {"beside the wall", 99.9, 99, 1000, 0, 1, false, false, -1},
    };
    for (const Case &c : cases) {
        // From 99.9 cells one step crosses x = 100 cells; from 99.0 it ends short, and at y = 99
        // it passes above the box's top edge at 100.
        Probe *p = probe(cells(c.x), cells(c.y), c.vx, c.vy, c.answer);
        const int32_t id = p->id;
        const int32_t startX = p->x, startY = p->y;
        updateAllEffects();
        Probe *after = static_cast<Probe *>(effectById(id));
        if (c.removed) {
            EXPECT_EQ(after, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(after, nullptr) << c.what;
        EXPECT_EQ(!after->hits.empty(), c.hits) << c.what;
        const int32_t expectedX = c.endX >= 0 ? c.endX : startX + int32_t(25 * c.vx);
        EXPECT_NEAR(after->x, expectedX, 1) << c.what;
        if (c.hits) {
            // The hit point reported to hitWall lies on the face, at the probe's starting y since
            // it moves only along x.
            EXPECT_NEAR(after->hitX, cells(100), 1) << c.what;
            EXPECT_EQ(after->hitY, startY) << c.what;
        }
        // Removing each probe keeps later cases from meeting earlier ones.
        removeEffect(id);
    }

    // An open wall stops nothing.
    const int32_t door = addBox(60, 100, 70, 140, QStringLiteral("door"));
    g_map.buildBlockIndex();
    // An open wall is skipped by the collision test, so the probe makes its whole 25000-unit step
    // with no hitWall call.
    g_wallRecords[door].setOpen(true);
    Probe *p = probe(cells(59.9), cells(120), 1000.0f, 0.0f);
    updateAllEffects();
    EXPECT_TRUE(p->hits.empty());
    EXPECT_EQ(p->x, cells(59.9) + 25000);
}

TEST_F(EffectPool, BouncingKindsReflectOffWallsAndDropsVanish)
{
    addBox(100, 100, 110, 140);
    g_map.buildBlockIndex();
    // A casing flying right at the face comes back moving left.
    GunEffect *casing = makeEffectOf<GunEffect>(cells(99.9), cells(120), 0.0f, 1000.0f, 1.0f, GColor());
    updateAllEffects();
    // The casing is reflected: vx flips sign with its speed of about 1000 kept, and it is left at
    // the stop distance from the face.
    EXPECT_LT(casing->vx, 0.0f);
    EXPECT_NEAR(casing->vx, -1000.0f, 1.0f);
    EXPECT_NEAR(casing->vy, 0.0f, 1.0f);
    EXPECT_NEAR(casing->x, cells(100) - WallStopDistance, 2);
    // A blood drop that reaches the wall disappears there.
    BloodEffect *drop = makeEffectOf<BloodEffect>(cells(99.9), cells(120), 0.0f, 1000.0f, GColor(), false);
    const int32_t dropId = drop->id;
    updateAllEffects();
    EXPECT_EQ(effectById(dropId), nullptr);
}

TEST_F(EffectPool, EffectsMadeDuringTheWalkJoinItsEnd)
{
    // A door bolt makes a bolt every tick; made while the walk runs, it is
    // updated in the same walk unless its maker was the last effect.
    const double door[4] = {10, 10, 20, 10};
    installEffects();
    // Kind 21 with four values is the door lighting effect made through the script path.
    const int32_t doorId = createEffect(21, 4, door);
    updateAllEffects();
    // One walk leaves the door and one bolt.
    ASSERT_EQ(g_effectList.count, 2);
    const Effect *bolt = effectById(g_effectList.last);
    EXPECT_EQ(bolt->type, TypeBolt);
    EXPECT_EQ(bolt->age, TickPeriod); // updated in the walk that made it
    updateAllEffects();
    updateAllEffects();
    updateAllEffects();
    // Bolts live 81 ms: at most four are there at once.
    EXPECT_LE(g_effectTypeCounts[TypeBolt], 4);
    EXPECT_GE(g_effectTypeCounts[TypeBolt], 3);
    removeEffect(doorId);
    // Without the door no new bolts appear and the remaining ones expire within ten walks.
    EXPECT_GT(walksUntilEmpty(10), 0);
}

TEST_F(EffectPool, RemovingTheNextEffectDuringTheWalkSkipsIt)
{
    Probe *a = probe(cells(10), cells(10));
    Probe *b = probe(cells(10), cells(10));
    Probe *c = probe(cells(10), cells(10));
    int bUpdates = 0, cUpdates = 0;
    const int32_t bId = b->id;
    // a runs first and removes b before the walk reaches it; the walk still goes on to c.
    a->onUpdate = [bId](Probe *) { removeEffect(bId); };
    b->onUpdate = [&bUpdates](Probe *) { ++bUpdates; };
    c->onUpdate = [&cUpdates](Probe *) { ++cUpdates; };
    updateAllEffects();
    EXPECT_EQ(bUpdates, 0);
    EXPECT_EQ(cUpdates, 1);
    // Only a and c remain.
    EXPECT_EQ(g_effectList.count, 2);
}

TEST_F(EffectPool, ClearingWalksTheListAndLeavesEveryCountAtZero)
{
    // Fifty glows then thirty drops take ids 1 to 80.
    for (int i = 0; i < 50; ++i)
        makeEffectOf<GlowEffect>(cells(10), cells(10), 0.0f, 0.0f, 2.0f, 100, 1.0f, GColor());
    for (int i = 0; i < 30; ++i)
        makeEffectOf<BloodEffect>(cells(10), cells(10), 0.0f, 0.0f, GColor(), false);
    // Two ids are freed before the clear, so 78 are live when it runs.
    removeEffect(7);
    removeEffect(40);
    clearEffects();
    EXPECT_EQ(g_effectList.count, 0);
    EXPECT_EQ(g_effectList.first, 0);
    for (const EffectList &l : g_effectLayers)
        EXPECT_EQ(l.count, 0);
    for (int32_t c : g_effectTypeCounts)
        EXPECT_EQ(c, 0);
    // Every usable id is free again after the clear.
    EXPECT_EQ(g_effectFreeList.count, EffectTableSize - 1);
    // Freed last to first... the list goes from the front, so the last one
    // removed (the newest) is handed out first.
    EXPECT_EQ(probe(0, 0)->id, 80);

    // The map's unload empties the table through its hook.
    installEffects();
    makeEffectOf<GlowEffect>(cells(10), cells(10), 0.0f, 0.0f, 2.0f, 0, 1.0f, GColor());
    g_map.unload();
    EXPECT_EQ(g_effectList.count, 0);
    // Resetting the hooks keeps later map unloads from reaching the pool.
    g_mapHooks = MapHooks();
}

TEST_F(EffectPool, TimedKindsEndEvenWithRatesThatCannotEndThem)
{
    const float nan = std::nanf("");
    struct Case {
        const char *what;
        std::function<Effect *()> make;
        int maxWalks;
    };
    // Effects whose rates cannot end them are still removed after a fixed life; one walk beyond
    // that life is allowed.
    const int stuck = StuckEffectLife / TickPeriod + 1;
    const Case cases[] = {
        {"area hit", [] { return makeEffectOf<AreaHitEffect>(cells(9), cells(9), 40); }, 800 / 25},
        {"sparks", [] { return makeEffectOf<SparkEffect>(cells(9), cells(9), 0.0f, 1.0f, 10, 1.0f, GColor()); }, 24},
        {"muzzle flash", [] { return makeEffectOf<MuzzleFlashEffect>(5, cells(9), cells(9), 0.0f); }, 4},
        {"ion flash", [] { return makeEffectOf<MuzzleFlashEffect>(7, cells(9), cells(9), 0.0f); }, 6},
        {"scatter", [] { return makeEffectOf<ScatterEffect>(cells(9), cells(9), 0.0f, 0.0f, 1.0f, 2.0f, 0, 10.0f, GColor()); }, 5},
        {"scatter growth 0", [] { return makeEffectOf<ScatterEffect>(cells(9), cells(9), 0.0f, 0.0f, 1.0f, 2.0f, 0, 0.0f, GColor()); }, stuck},
        {"wave growth < 0", [] { return makeEffectOf<WaveEffect>(cells(9), cells(9), 0.0f, 0.0f, 1.0f, 2.0f, 0, -5.0f, GColor()); }, stuck},
        {"ring end size nan", [nan] { return makeEffectOf<RingEffect>(cells(9), cells(9), 0.0f, 0.0f, 1.0f, nan, 0, 1.0f, GColor()); }, 1},
        {"glow", [] { return makeEffectOf<GlowEffect>(cells(9), cells(9), 0.0f, 0.0f, 2.0f, 0, 4.0f, GColor()); }, 21},
        {"glow fade 0", [] { return makeEffectOf<GlowEffect>(cells(9), cells(9), 0.0f, 0.0f, 2.0f, 0, 0.0f, GColor()); }, stuck},
        {"trail", [] { return makeEffectOf<TrailEffect>(cells(9), cells(9), 0.0f, 0.0f, 0.6f, 800, 2.0f, GColor()); }, 13},
        {"trail growth 0", [] { return makeEffectOf<TrailEffect>(cells(9), cells(9), 0.0f, 0.0f, 0.6f, 0, 0.0f, GColor()); }, stuck},
        {"bullet trail", [] { return makeEffectOf<BulletTrailEffect>(cells(9), cells(9), 0.0f, 1.0f, 2.0f, 20.0f); }, 3},
        {"bullet trail growth 0", [] { return makeEffectOf<BulletTrailEffect>(cells(9), cells(9), 0.0f, 1.0f, 2.0f, 0.0f); }, stuck},
        {"detector ping", [] { return makeEffectOf<TrooperEffect>(cells(9), cells(9), 8.0f, 0.016f, GColor()); }, 41},
        {"ping b 0", [] { return makeEffectOf<TrooperEffect>(cells(9), cells(9), 8.0f, 0.0f, GColor()); }, stuck},
        {"bolt", [] { return makeEffectOf<BoltEffect>(cells(9), cells(9), cells(19), cells(9), GColor()); }, 4},
        {"casing", [] { return makeEffectOf<GunEffect>(cells(90), cells(90), 0.0f, 500.0f, 1.0f, GColor()); }, 5000 / 25 + 1},
        {"splinter", [] { return makeEffectOf<SplinterEffect>(cells(90), cells(90), 0.0f, 500.0f, 3.0f, GColor()); }, 5000 / 25 + 1},
        {"debris", [] { return makeEffectOf<DebrisEffect>(cells(90), cells(90), 2, 0.0f); }, 2000 / 25 + 1},
        {"broken sparks for 100 ms", [] { return makeEffectOf<BrokenSparksEffect>(cells(90), cells(90), 0.0f, 100); }, 6},
        {"crater", [] { return makeEffectOf<CraterEffect>(cells(9), cells(9), 65536, GColor()); }, 1},
    };
    for (const Case &c : cases) {
        resetEffectPool();
        Effect *e = c.make();
        ASSERT_NE(e, nullptr) << c.what;
        // Ids are reused at once (an effect may make others as it goes):
        // watch the type's live count.
        const int32_t type = e->type;
        int walks = 0;
        // Stops as soon as the type's live count reaches zero, or once the walk limit is passed,
        // so a kind that never ends fails the check below.
        while (g_effectTypeCounts[type] > 0 && walks <= c.maxWalks) {
            updateAllEffects();
            ++walks;
        }
        EXPECT_EQ(g_effectTypeCounts[type], 0) << c.what << " still there after " << walks << " walks";
    }
}

TEST_F(EffectPool, JitterOfZeroOrLessIsNone)
{
    for (int32_t n : {0, -1, -1000}) {
        // Zero or negative ranges give no jitter, and a wave made with one keeps its velocity
        // exactly.
        EXPECT_EQ(effectJitter(n), 0);
        auto *wave = makeEffectOf<WaveEffect>(cells(9), cells(9), 1000.0f, 2000.0f, 1.0f, 10.0f, n, 35.0f, GColor());
        EXPECT_EQ(wave->vx, 1000.0f);
        EXPECT_EQ(wave->vy, 2000.0f);
    }
    // A range of 800 gives values from -400 up to, but not including, 400.
    for (int i = 0; i < 200; ++i) {
        const int32_t j = effectJitter(800);
        EXPECT_GE(j, -400);
        EXPECT_LT(j, 400);
    }
}

TEST_F(EffectPool, SourcesEmitTheirEffects)
{
    // Smoke emits a puff per tick until its duration; broken sparks emit
    // sparks and end in smoke; a splinter leaves glows.
    const float values[5] = {-1000.0f, 500.0f, 0.2f, 1.0f, 4.0f};
    const int32_t smoke = makeEffectOf<SmokeEffect>(cells(50), cells(50), values, GColor(0.3f, 0.3f, 0.3f, 1.0f), 60)->id;
    for (int i = 0; i < 2; ++i)
        updateAllEffects();
    // One puff per walk: two walks, two scatter effects.
    EXPECT_EQ(g_effectTypeCounts[TypeScatter], 2);
    for (int i = 0; i < 2; ++i)
        updateAllEffects();
    // After four walks the 60 ms smoke source is gone.
    EXPECT_EQ(effectById(smoke), nullptr);

    resetEffectPool();
    // Broken sparks lasting 40 ms.
    makeEffectOf<BrokenSparksEffect>(cells(50), cells(50), 1.0f, 40);
    updateAllEffects();
    EXPECT_EQ(g_effectTypeCounts[TypeSpark], 1);
    // Each spark effect carries its own list of sparks, two here.
    EXPECT_EQ(static_cast<SparkEffect *>(effectById(g_effectList.last))->sparks.size(), 2u);
    updateAllEffects();
    // The second walk ends the source; it adds one more spark effect and leaves one smoke behind.
    EXPECT_EQ(g_effectTypeCounts[TypeBrokenSparks], 0);
    EXPECT_EQ(g_effectTypeCounts[TypeSpark], 2);
    EXPECT_EQ(g_effectTypeCounts[TypeSmoke], 1);

    resetEffectPool();
    makeEffectOf<SplinterEffect>(cells(50), cells(50), 0.0f, 1000.0f, 3.0f, GColor(1, 0, 0, 1));
    updateAllEffects();
    // A splinter's glow takes the splinter's colour.
    EXPECT_EQ(g_effectTypeCounts[TypeGlow], 1);
    EXPECT_EQ(effectById(g_effectList.last)->color, GColor(1, 0, 0, 1));
}

TEST_F(EffectPool, TheWorldsRequestsReachThePool)
{
    installEffects();
    // The world's interface: flame particles, blood, splinters, area hits.
    ASSERT_NE(g_worldFx, nullptr);
    g_worldFx->flame(cells(9), cells(9), -1000, 500, 3.3f, 4.8f, 500, 1.5f, GColor(1, 1, 1, 0.4f));
    g_worldFx->blood(cells(9), cells(9), 0.0f, 1000.0f, GColor(1, 0, 0, 1), true);
    g_worldFx->splinter(cells(9), cells(9), 0.0f, 1000.0f, 3.0f, GColor(0, 1, 0, 1));
    g_worldFx->areaHit(cells(9), cells(9), 40);
    // A flame request shows up as one ring effect.
    EXPECT_EQ(g_effectTypeCounts[TypeRing], 1);
    EXPECT_EQ(g_effectTypeCounts[TypeBlood], 1);
    EXPECT_EQ(g_effectTypeCounts[TypeSplinter], 1);
    EXPECT_EQ(g_effectTypeCounts[TypeAreaHit], 1);

    // The guns', projectiles', soldier's and boxes' requests.
    const int32_t types[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 20};
    for (int32_t t : types) {
        EffectRequest r;
        r.type = t;
        r.x = cells(9);
        r.y = cells(9);
        r.x2 = cells(19);
        r.y2 = cells(9);
        r.size = 2.0f;
        r.count = 3;
        r.startSize = 1.0f;
        r.endSize = 5.0f;
        r.growth = 5.0f;
        r.fadeRate = 4.0f;
        const int32_t id = makeEffect(r);
        ASSERT_NE(id, 0) << t;
        EXPECT_EQ(effectById(id)->type, t);
    }
    // Types outside that set are refused, among them the script-only kinds 16, 19, 21 and 24.
    for (int32_t t : {0, 15, 16, 19, 21, 24, 99}) {
        EffectRequest r;
        r.type = t;
        EXPECT_EQ(makeEffect(r), 0) << t;
    }
    // Clears what installEffects set so later tests start without hooks or interfaces.
    g_effectMaker = nullptr;
    g_worldFx = nullptr;
    g_mapHooks = MapHooks();
}
