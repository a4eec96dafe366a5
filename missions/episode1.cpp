/*
 * Builds the nine episode-1 missions on CampaignMission. Each constructor lays out the map with
 * table, shade, boxes, barrels and items, sets loot, and adds waves whose sizes are scaled by n =
 * p(). It then links trigger areas, timers and creature deaths to slots by their names. The wN
 * slots place creatures for wave N through spawned(N, ...), while start and death slots open later
 * waves and finally schedule "endenable". Where a killCounter is set, it equals the sum of the
 * counted wave sizes: for example, 380n = 60n + 80n + 140n + 100n in E1M2.
 */
#include "missions/episode1.h"

#include "missions/mtimer.h"
#include "world/clocks.h"
#include "world/effect.h"
#include "world/effectkinds.h"
#include "world/monster.h"
#include "world/random.h"
#include "world/worldobject.h"

namespace {

// Slot name handed to spawned and onEvent, so a counted creature's death reaches the mission's
// death slot; E1M4 and E1M5 override that slot to count kills down.
const char *const Death = "death";

} // namespace

// --- E1M1 --------------------------------------------------------------------------------

E1M1::E1M1() : CampaignMission(QStringLiteral("e1m1"))
{
    table({32.0f, {100, 180, 40, 40}, 2, {{116, 108}, {126, 108}, {116, 98}, {126, 98}}});
    setShadow(GColor(0.9f, 0.9f, 0.95f, 1.0f));
    setLoot({1, 2});
    // n scales every wave below and also numbers the player units 1 to n, each of which is given
    // Give::Weapon1.
    const int32_t n = p();
    enemyWaves({2, 3});
    addWave(2, 60 * n, 2200);
    addWave(3, 4 * n, 1000);
    // Wave 1 is not added with addWave: its size n is written straight into wave[1] and read back
    // by w1, which the 5 s timer calls once to place the whole wave in one loop.
    wave[1].count = n;
    // These counters mirror the wave sizes and are counted down by the wN death slots. w2Kills
    // reaching 5n opens wave 3, and both w2Kills and w3Kills at zero schedule the end.
    w1Deaths = n;
    w2Kills = 60 * n;
    w3Kills = 4 * n;
    for (int32_t i = 1; i <= n; ++i)
        carry(playerUnit(i), {Give::Weapon1});
    if (g_effectsOn) {
        const float values[5] = {0.0f, 0.0f, 2.0f, 4.0f, 4.0f};
        // Made only when g_effectsOn is set; its position is passed shifted left by 16 bits,
        // unlike the plain cell values used everywhere else in this file.
        makeEffectOf<SmokeEffect>(118 << 16, 157 << 16, values, GColor(0.4f, 0.4f, 0.4f, 1.0f), -1);
    }
    say("angry", 2000);
    say("zombie", 5000);
    after(5000, "w1");
}

// Wave 2 waits for the grenades carried by the last wave-1 zombie to be taken. Id 0 means no
// grenades are tracked, so it never matches. Clearing grenadeHolder after the first match keeps
// further calls from starting wave 2 and replaying the line again.
void E1M1::itemTaken(int32_t itemId)
{
    if (itemId == 0 || itemId != grenadeHolder)
        return;
    startWave(2);
    say("grenadetaken", 500);
    grenadeHolder = 0;
}

void E1M1::w1()
{
    // Counts down from wave[1].count, so y = h/2 + 7*count: with n = 2 the zombies stand at h/2+14
    // and h/2+7 on the east side.
    for (int32_t count = wave[1].count; count > 0; --count) {
        Monster *z = createZombie(2, Pi, mapWidth() - 10, mapHeight() / 2 + 7 * count);
        // A failed spawn lowers w1Deaths, so the counter holds only zombies that exist.
        if (!z) {
            --w1Deaths;
            continue;
        }
        // Each zombie that gets grenades overwrites grenadeHolder, so only the grenades of the
        // last one placed start wave 2 when taken.
        if (WorldObject *g = createGrenades()) {
            carryItem(z, g);
            grenadeHolder = g->id;
        }
        spawned(1, z, "w1death");
    }
}

// Called for each wave-1 zombie death through the slot name given to spawned, and each death
// repeats the grenade hint.
void E1M1::w1death()
{
    --w1Deaths;
    say("grenade", 500);
}

void E1M1::w2()
{
    // side picks a horizontal or vertical edge and edge picks which of the pair. Both stay fixed
    // for the whole call, so the zombies of one call come in a row.
    const int32_t side = rnd(2);
    const int32_t edge = rnd(2);
    const int32_t w = mapWidth(), h = mapHeight();
    // Up to three zombies per call at offsets -10, 0 and 10 along the edge, stopping early once
    // remaining(2) is no longer positive.
    for (int32_t offset = -10; offset <= 10 && remaining(2) > 0; offset += 10) {
        int32_t x = 0, y = 0;
        float heading = 0.0f;
        const float along = gameRandomFloat(1.0f);
        if (side == 1) {
            // along, a fraction from gameRandomFloat(1.0f), spreads x over w-40 cells plus the
            // offset and a margin of 20: with w = 200, along = 0.5 and offset 10, x = 80+10+20 =
            // 110. Edge 0 gives y = 10 and heading Pi/2; edge 1 gives y = h-10 and heading 3*Pi/2.
            x = int32_t(along * float(w - 40) + float(offset) + 20.0f);
            y = (h - 20) * edge + 10;
            heading = float(edge) * Pi + Pi / 2;
        } else {
            y = int32_t(along * float(h - 40) + float(offset) + 20.0f);
            // Vertical edges: x is 10 or w-10, with heading 0 or Pi to match.
            x = (w - 20) * edge + 10;
            heading = float(edge) * Pi;
        }
        // A nonzero rnd(3) gives preset 1 and zero gives preset 2.
        const int32_t preset = rnd(3) != 0 ? 1 : 2;
        spawned(2, createZombie(preset, heading, x, y), "w2death");
    }
}

void E1M1::w2death()
{
    --w2Kills;
    // Wave 3 opens when 5p wave-2 kills are left: with p = 1, after the 55th of 60 kills.
    if (w2Kills == 5 * p())
        startWave(3);
    // At zero, wave 2 is stopped outright. endenable is scheduled here only if wave 3 is already
    // done; otherwise w3death does it, so the later of the two counters to reach zero schedules
    // it.
    if (w2Kills == 0) {
        stopWave(2);
        if (w3Kills == 0)
            after(1000, "endenable");
    }
}

void E1M1::w3()
{
    float heading = 0.0f;
    const Cell c = edgeCell(50, heading);
    // A refused cell skips this call without calling spawned.
    if (canPlaceGround(c.x, c.y, 2))
        spawned(3, createZombie(3, heading, c.x, c.y), "w3death");
}

void E1M1::w3death()
{
    --w3Kills;
    // Mirrors the check in w2death, so the end is scheduled by whichever counter reaches zero
    // last.
    if (w2Kills == 0 && w3Kills == 0)
        after(1000, "endenable");
}

// --- E1M2 --------------------------------------------------------------------------------

E1M2::E1M2() : CampaignMission(QStringLiteral("e1m2"))
{
    table({32.0f, {28, 380, 40, 40}, 3, {{90, 35}, {80, 35}, {160, 35}, {170, 35}}});
    setShadow(GColor(0.95f, 0.95f, 1.0f, 1.0f));
    fadeShadow(GColor(0.9f, 0.9f, 0.95f, 1.0f), 0.05f);
    const int32_t n = p();
    // In this mission, only this box's death calls w3start, so wave 3 waits until the box is
    // broken.
    onEvent(box(182, 312, {Give::Grenades}), QStringLiteral("death"), "w3start");
    box(191, 314);
    box(200, 308);
    createBarrelFire(202, 355);
    createBarrelFire(68, 277);
    box(49, 173, {Give::Aid, Give::Grenades});
    box(45, 184);
    box(56, 181);
    itemAt(Give::Grenades, 193, 405);
    setLoot({2, n + 1, 2});
    addWave(1, 60 * n, 300);
    addWave(2, 80 * n, 300);
    addWave(3, 140 * n, 300);
    addWave(4, 100 * n, 300);
    // Sum of the four waves: 60n+80n+140n+100n = 380n.
    killCounter = 380 * n;
    // Both this area and the 12 s timer below call w2start. Wave 4 opens only on its own area.
    trigger(80, 120, 80, 40, "w2start");
    trigger(40, 230, 50, 20, "w4start");
    startWave(1);
    after(12000, "w2start");
}

// Steps down from shadowTarget, the last fade target rather than the shade on screen, so wave
// starts stack: 0.9 becomes 0.85, 0.8 and 0.75 as waves 2 to 4 each start once. Alpha is kept.
void E1M2::darken(float by)
{
    const GColor &t = shadowTarget();
    fadeShadow(GColor(t.r - by, t.g - by, t.b - by, t.a), 0.05f);
}

void E1M2::w2start()
{
    // Both the trigger and the timer reach this slot. Once remaining(2) is 0 or below, the wave is
    // not started again and the shade does not darken again.
    if (remaining(2) <= 0)
        return;
    startWave(2);
    darken(0.05f);
}

void E1M2::w3start()
{
    startWave(3);
    darken(0.05f);
}

void E1M2::w4start()
{
    startWave(4);
    darken(0.05f);
}

void E1M2::w1()
{
    const int32_t x = rnd(30) + 100;
    const int32_t y = rnd(30) + 220;
    if (!canPlaceGround(x, y, 2))
        return;
    // Spawn square of 30 by 30 cells from x 100, y 220, facing 3*Pi/2; a refused cell skips the
    // call.
    spawned(1, createZombie(oneIn(3, 2, 1), 3 * Pi / 2, x, y), Death);
}

void E1M2::w2()
{
    const Cell c = lineCell(2, {180, 10, 20}, {46, 10, 20});
    spawned(2, createZombie(oneInN(3, 5), Pi / 2, c.x, c.y), Death);
}

void E1M2::w3()
{
    const int32_t bottom = mapHeight() - 10;
    Cell c{0, bottom};
    bool south = true;
    // One call in six uses a single line on the bottom row. south then keeps its true default, so
    // those creatures face 3*Pi/2, the same as the first lineCell line, which also lies on that
    // row.
    if (rnd(6) == 0)
        c = onLine({185, bottom, 50});
    else
        c = lineCell(2, {30, bottom, 30}, {160, 10, 70}, &south);
    spawned(3, createZombie(oneInN(6), south ? 3 * Pi / 2 : Pi / 2, c.x, c.y), Death);
}

void E1M2::w4()
{
    bool north = true;
    const Cell c = lineCell(3, {20, 10, 70}, {30, mapHeight() - 10, 30}, &north);
    spawned(4, createZombie(oneInN(4), north ? Pi / 2 : 3 * Pi / 2, c.x, c.y), Death);
}

// --- E1M3 --------------------------------------------------------------------------------

E1M3::E1M3() : CampaignMission(QStringLiteral("e1m3"))
{
    table({30.0f, {380, 20, 40, 40}, 4, {{50, 30}, {70, 30}, {55, 40}, {65, 40}}});
    setShadow(GColor(0.75f, 0.75f, 0.85f, 1.0f));
    fadeShadow(GColor(0.65f, 0.65f, 0.75f, 1.0f), 0.05f);
    const int32_t n = p();
    box(49, 182, {Give::Grenades, Give::Aid});
    box(70, 177, {Give::Grenades});
    createBarrelFire(99, 93);
    createBarrelFire(181, 147);
    createBarrelPoison(275, 106);
    box(276, 97, {Give::Aid, Give::Aid, Give::Grenades});
    itemAt(Give::Grenades, 363, 188);
    itemAt(Give::Grenades, 373, 188);
    itemAt(Give::Grenades, 260, 55);
    itemAt(Give::Aid, 261, 63);
    itemAt(Give::Aid, 286, 50);
    box(295, 29, {Give::Aid, Give::Grenades});
    setLoot({n + 3, n + 2, 2, n, 0, 0, 2});
    addWave(1, 80 * n, 350);
    addWave(2, 180 * n, 350);
    addWave(3, 120 * n, 500, false);
    addWave(4, 60 * n, 350, false);
    addWave(5, 200 * n, 40, false);
    // All five waves: 80n+180n+120n+60n+200n = 640n.
    killCounter = 640 * n;
    // Waves 3 to 5 each have an area here and a timer below, and both call the same wNstart, which
    // startDarker guards.
    trigger(184, 122, 50, 36, "w3start");
    trigger(330, 85, 20, 60, "w4start");
    trigger(280, 20, 20, 60, "w5start");
    startWave(1);
    after(8000, "w2start");
    after(80000, "w3start");
    after(100000, "w4start");
    after(110000, "w5start");
}

// Starts wave n and lowers the shade target by 0.1 per channel. With onlyWithCount, a wave whose
// remaining() is 0 or below is neither started nor darkened for, since waves 3 to 5 can be reached
// twice. From 0.65, 0.65, 0.75, four passing starts lead to 0.25, 0.25, 0.35.
void E1M3::startDarker(int32_t n, bool onlyWithCount)
{
    if (onlyWithCount && remaining(n) <= 0)
        return;
    startWave(n);
    const GColor &t = shadowTarget();
    fadeShadow(GColor(t.r - 0.1f, t.g - 0.1f, t.b - 0.1f, t.a), 0.05f);
}

// Wave 2 comes only from the 8 s timer, so it starts with no count check.
void E1M3::w2start() { startDarker(2, false); }
void E1M3::w3start() { startDarker(3, true); }
void E1M3::w4start() { startDarker(4, true); }
void E1M3::w5start() { startDarker(5, true); }

void E1M3::w1()
{
    // Enters on the west edge at x 10, with y from 70 to 129, facing 0.
    const int32_t y = rnd(60) + 70;
    spawned(1, createZombie(oneInN(4, 2), 0.0f, 10, y), Death);
}

void E1M3::w2()
{
    bool north = true;
    const Cell c = lineCell(3, {44, 10, 28}, {160, mapHeight() - 10, 80}, &north);
    spawned(2, createZombie(oneInN(6, 2), north ? Pi / 2 : 3 * Pi / 2, c.x, c.y), Death);
}

void E1M3::w3()
{
    bool north = true;
    const Cell c = lineCell(4, {330, 10, 100}, {140, mapHeight() - 10, 100}, &north);
    const float heading = north ? Pi / 2 : 3 * Pi / 2;
    // An even split between zombie and spider, from the same cell and with the same heading.
    if (rnd(2) != 0)
        spawned(3, createZombie(oneIn(5, 3, 2), heading, c.x, c.y), Death);
    else
        spawned(3, createSpider(oneIn(8, 3, 2), heading, c.x, c.y), Death);
}

void E1M3::w4()
{
    const int32_t x = rnd(25) + 360;
    const int32_t y = rnd(20) + 170;
    if (canPlaceGround(x, y, 3))
        spawned(4, createSpider(2, 3 * Pi / 2, x, y), Death);
}

void E1M3::w5()
{
    // Every wave-5 creature uses the single cell 264, 58; while that cell is refused, calls spawn
    // nothing.
    if (!canPlaceGround(264, 58, 2))
        return;
    spawned(5, createZombie(oneIn(3, 2, 1), 0.0f, 264, 58), Death);
}

// --- E1M4 --------------------------------------------------------------------------------

E1M4::E1M4() : CampaignMission(QStringLiteral("e1m4"))
{
    table({30.0f, {85, 22, 50, 50}, 5, {{30, 75}, {30, 95}, {40, 80}, {40, 90}}});
    setShadow(GColor(0.1f, 0.1f, 0.3f, 1.0f));
    const int32_t n = p();
    box(87, 57, {Give::Grenades, Give::Grenades});
    box(71, 239, {Give::Grenades, Give::Aid});
    createBarrelPoison(89, 228);
    createBarrelFire(231, 192);
    createBarrelFire(176, 188);
    createBarrelFreeze(91, 175);
    createBarrelFreeze(70, 74);
    setLoot({n, n + 1, 0, 0, 3 * n + 1, 1, 2});
    enemyWaves({1, 2, 3, 4, 5, 6, 7});
    addWave(1, 80 * n, 500);
    addWave(2, 160 * n, 250);
    addWave(3, 80 * n, 200);
    addWave(4, 100 * n, 100);
    addWave(5, 40 * n, 200);
    addWave(6, 60 * n, 200);
    addWave(7, 120 * n, 300);
    // 80n+160n+80n+100n+40n+60n+120n = 640n, counted down by death().
    killCounter = 640 * n;
    // death() waits 2 s after the last counted kill before endenable.
    deathDelay = 2000;
    // Waves 2, 3 and 5 open on these areas. Wave 4 takes two steps, since this area only arms the
    // one set in w4regenable. Waves 6 and 7 open from death().
    trigger(80, 90, 80, 20, "w2start");
    trigger(90, 170, 20, 70, "w3start");
    trigger(230, 230, 30, 30, "w4regenable");
    trigger(200, 80, 20, 60, "w5start");
    after(5000, "w1start");
    say("night", 2000);
    say("caves", 20000);
}

void E1M4::w1()
{
    const int32_t y = rnd(260) + 10;
    // Bats enter on the west edge; a cell refused by canPlaceFly skips the call.
    if (canPlaceFly(10, y, 2))
        spawned(1, createBat(2.0f, 2.8f, 0.0f, 10, y), Death);
}

void E1M4::w7()
{
    const int32_t x = rnd(260) + 10;
    const int32_t y = mapHeight() - 10;
    if (canPlaceFly(x, y, 1))
        spawned(7, createBat(1.2f, 1.9f, 3 * Pi / 2, x, y), Death);
}

// Shared tail of waves 2 to 6: the ground check with 2, then the preset. toughest switches from
// oneIn(8, 2, 1) to oneIn(12, 3, 1), and only wave 6 asks for it.
void E1M4::spider(int32_t n, int32_t x, int32_t y, float heading, bool toughest)
{
    if (!canPlaceGround(x, y, 2))
        return;
    const int32_t preset = toughest ? oneIn(12, 3, 1) : oneIn(8, 2, 1);
    spawned(n, createSpider(preset, heading, x, y), Death);
}

namespace {

// A spot the spider waves come from, with the way they face.
struct E1M4Spot {
    SpawnLine line;
    float heading;
};

} // namespace

void E1M4::w2()
{
    const E1M4Spot top{{10, 10, 170}, Pi / 2}, cave{{245, 47, 15}, 3 * Pi / 4};
    const E1M4Spot bottom{{115, mapHeight() - 10, 30}, 3 * Pi / 2};
    // Three of the five rnd(5) results use the top line. The rest choose between the bottom line
    // and the cave line, and the flag picks the matching heading.
    if (rnd(5) < 3) {
        const Cell c = onLine(top.line);
        spider(2, c.x, c.y, top.heading, false);
        return;
    }
    bool south = true;
    const Cell c = lineCell(2, bottom.line, cave.line, &south);
    spider(2, c.x, c.y, south ? bottom.heading : cave.heading, false);
}

void E1M4::w3()
{
    bool south = true;
    const Cell c = lineCell(3, {115, mapHeight() - 10, 30}, {10, 10, 90, false}, &south);
    spider(3, c.x, c.y, south ? 3 * Pi / 2 : 0.0f, false);
}

void E1M4::w4()
{
    bool corner = true;
    const Cell c = lineCell(3, {235, 247, 25}, {70, 10, 90}, &corner);
    spider(4, c.x, c.y, corner ? 5 * Pi / 4 : Pi / 2, false);
}

void E1M4::w5()
{
    bool cave = true;
    const Cell c = lineCell(3, {245, 47, 15}, {10, 10, 80}, &cave);
    spider(5, c.x, c.y, cave ? 3 * Pi / 4 : Pi / 4, false);
}

void E1M4::w6()
{
    // The five spots mostly repeat the lines of waves 2 to 5. rnd(5) picks one with equal weight,
    // and wave 6 always asks spider() for the toughest presets.
    const E1M4Spot spots[5] = {
        {{10, 10, 100, false}, 0.0f},
        {{10, 10, 170}, Pi / 2},
        {{115, mapHeight() - 10, 30}, 3 * Pi / 2},
        {{235, 247, 25}, 5 * Pi / 4},
        {{245, 47, 15}, 3 * Pi / 4},
    };
    const E1M4Spot &spot = spots[rnd(5)];
    const Cell c = onLine(spot.line);
    spider(6, c.x, c.y, spot.heading, true);
}

// The first area only plays "nothing" and arms a second area; wave 4 starts when that second area
// is reached.
void E1M4::w4regenable()
{
    say("nothing", 0);
    trigger(170, 150, 50, 30, "w4start");
}

void E1M4::w4start()
{
    startWave(4);
    say("sudden", 0);
}

// Waves 6 and 7 have no area or timer. They start when the counter equals their combined
// remaining(), that is, when only their own kills are left: with them at the added 60n and 120n,
// after 460n kills. At zero, endenable follows after deathDelay.
void E1M4::death()
{
    --killCounter;
    if (killCounter == 0)
        after(deathDelay, "endenable");
    if (killCounter == remaining(6) + remaining(7)) {
        startWave(6);
        startWave(7);
    }
}

// --- E1M5 --------------------------------------------------------------------------------

E1M5::E1M5() : CampaignMission(QStringLiteral("e1m5"))
{
    table({32.0f, {180, 20, 40, 40}, 6, {{80, 187}, {100, 187}, {85, 177}, {95, 177}}});
    setShadow(GColor(0.8f, 0.7f, 0.7f, 1.0f));
    const int32_t n = p();
    box(155, 185, {Give::Grenades, Give::Grenades});
    box(160, 174, {Give::Aid});
    box(196, 156);
    box(149, 87, {Give::Grenades});
    box(46, 75, {Give::Aid, Give::Grenades});
    createBarrelFreeze(172, 95);
    createBarrelFreeze(95, 188);
    createBarrelPoison(49, 74);
    createBarrelPoison(68, 116);
    setLoot({n + 2, 2, n + 1, 0, 0, 1, n + 1, 2});
    addWave(2, 350 * n, 300);
    addWave(3, 150 * n, 400);
    addWave(4, 150 * n, 400);
    addWave(5, 4 * n, 200);
    // Waves 6 and 7 never run out; w6 and w7 gate them with holdBack and charge them to budget.
    addWave(6, Endless, 500);
    addWave(7, Endless, 200);
    w5Deaths = 4 * n;
    // 80n zombies placed below, plus 350n+150n+150n from waves 2 to 4, gives 730n. Wave 5 reports
    // to w5death instead, and the endless waves are not counted.
    killCounter = 730 * n;
    budget.left = 1000.0f;
    // Wave 1 stands on the field from the start.
    for (int32_t i = 0; i < 80 * n; ++i) {
        const int32_t x = rnd(120) + 80;
        const int32_t y = rnd(100) + 35;
        Monster *z = createZombie(oneInN(6), Pi / 2, x, y);
        if (!z) {
            forgo();
            continue;
        }
        dropLoot(z);
        // These zombies are not handed to spawned, so their loot and death hook are set here,
        // which is how they count toward killCounter.
        onEvent(z, QStringLiteral("death"), Death);
    }
    startWave(2);
    after(60000, "w3start");
}

void E1M5::w2()
{
    bool north = true;
    const Cell c = lineCell(3, {180, 10, 50}, {mapWidth() - 10, 20, 80, false}, &north);
    if (!canPlaceGround(c.x, c.y, 2))
        return;
    const float heading = north ? Pi / 2 : 3 * Pi / 4;
    // One call in three places a zombie, otherwise a spider, with both using the cell's heading.
    if (rnd(3) == 0)
        spawned(2, createZombie(oneInN(6), heading, c.x, c.y), Death);
    else
        spawned(2, createSpider(oneIn(5, 2, 1), heading, c.x, c.y), Death);
}

void E1M5::w3()
{
    bool south = true;
    const Cell c = lineCell(2, {10, mapHeight() - 10, 100}, {100, 10, 100}, &south);
    if (canPlaceGround(c.x, c.y, 2))
        spawned(3, createSpider(2, south ? 3 * Pi / 2 : Pi / 2, c.x, c.y), Death);
}

void E1M5::w4()
{
    bool west = true;
    const Cell c = lineCell(2, {10, 100, 40, false}, {mapWidth() - 10, 90, 40, false}, &west);
    if (!canPlaceGround(c.x, c.y, 3))
        return;
    spawned(4, createZombie(oneIn(12, 3, 1), west ? 0.0f : Pi, c.x, c.y), Death);
}

void E1M5::w5()
{
    const int32_t x = rnd(90) + 75;
    const int32_t y = mapHeight() - 10;
    // Wave-5 aliens report to w5death, not death, so they leave killCounter alone.
    if (canPlaceGround(x, y, 2))
        spawned(5, createAlien(2, 3 * Pi / 2, x, y), "w5death");
}

void E1M5::w6()
{
    // When holdBack(6) holds, nothing is spawned or charged this call.
    if (holdBack(6))
        return;
    const int32_t x = rnd(110) + 100;
    if (!canPlaceGround(x, 10, 2))
        return;
    Monster *a = createAlien(3, Pi / 2, x, 10);
    // budget is shared with wave 7, whose odds read budget.left.
    budget.spend(a);
    spawned(6, a, Death);
}

void E1M5::w7()
{
    if (holdBack(7))
        return;
    const int32_t x = rnd(110) + 10;
    const int32_t y = mapHeight() - 10;
    if (!canPlaceGround(x, y, 2))
        return;
    Monster *m = nullptr;
    // The range grows with budget.left while the cut stays at 400, so as budget.left falls, aliens
    // and spiders take a larger share: at 1000 the cut covers 400 of 1500, and at 0 it covers 400
    // of 500. Of these picks, one in three is an alien.
    if (gameRandomFloat(budget.left + 500.0f) <= 400.0f) {
        if (rnd(3) == 0)
            m = createAlien(2, 3 * Pi / 2, x, y);
        else
            m = createSpider(2, 3 * Pi / 2, x, y);
    } else {
        m = createZombie(1, 3 * Pi / 2, x, y);
    }
    budget.spend(m);
    spawned(7, m, Death);
}

void E1M5::death()
{
    // Only counted deaths reach this slot. At zero the field is announced clear and wave 5 follows
    // 4 s later.
    if (--killCounter != 0)
        return;
    say("looksclear", 2000);
    after(4000, "w5start");
}

void E1M5::w5death()
{
    // When every wave-5 alien is dead, the end is scheduled 30 s out, and the endless waves 6 and
    // 7 open at 2 s and 7 s in the meantime.
    if (--w5Deaths != 0)
        return;
    after(30000, "endenable");
    after(2000, "w6start");
    after(7000, "w7start");
}

// Wave 3 is timed at 60 s in the constructor, and wave 4 follows it by 20 s.
void E1M5::w3start()
{
    startWave(3);
    after(20000, "w4start");
}

// --- E1M6 --------------------------------------------------------------------------------

E1M6::E1M6() : CampaignMission(QStringLiteral("e1m6"))
{
    table({30.0f, {300, 20, 40, 40}, 7, {{160, 170}, {170, 170}, {180, 170}, {190, 170}}});
    setShadow(GColor(0.9f, 0.9f, 0.9f, 1.0f));
    const int32_t n = p();
    // The box carries one Weapon2 per player. Its death starts the rest of the mission through
    // weapondropped.
    WorldObject *b = box(190, 61);
    for (int32_t i = 0; i < n; ++i)
        carry(b, {Give::Weapon2});
    onEvent(b, QStringLiteral("death"), "weapondropped");
    setLoot({n + 2, n + 2, n + 2, 0, 0, 2, 0, 2 * n + 1});
    enemyWaves({1, 2});
    addWave(1, 300 * n, 100);
    addWave(2, 800 * n, 200);
    // Endless and metered by budget in w3.
    addWave(3, Endless, 150);
    budget.left = 1000.0f;
    after(2000, "w1start");
}

void E1M6::w1()
{
    const int32_t x = rnd(170) + 80;
    const int32_t y = mapHeight() - 10;
    if (!canPlaceGround(x, y, 3))
        return;
    // No death slot is given, so E1M6 keeps no kill count and its end comes from the timer set in
    // weapondropped.
    spawned(1, createSpider(oneInN(10, 4), 3 * Pi / 2, x, y), nullptr);
}

void E1M6::w2()
{
    // Twelve of every 40p come in the west, the others in the east.
    const bool west = remaining(2) % (40 * p()) < 12;
    // By the rule above, with p = 1: at 800 left, 800 % 40 = 0 gives west; at 788 left, 788 % 40 =
    // 28 gives east.
    bool side = true;
    const Cell c = west ? lineCell(2, {10, 20, 70, false}, {20, 10, 130}, &side)
                        : lineCell(2, {mapWidth() - 10, 20, 100, false}, {250, 10, 90}, &side);
    const int32_t x = c.x, y = c.y;
    // When side is set, heading is 0 in the west and Pi in the east; when it is not, heading is
    // Pi/2 on either side.
    const float heading = !side ? Pi / 2 : west ? 0.0f : Pi;
    if (!canPlaceGround(x, y, 3))
        return;
    // The range shrinks with remaining(2), so tough presets grow common. At 800 left, only draws
    // below 31 of 860 give preset 3. With none left, the range is 60: draws 0 to 30 give preset 3,
    // draws 31 to 59 give preset 2, and preset 1 can no longer come.
    const int32_t r = rnd(remaining(2) + 60);
    const int32_t preset = r < 31 ? 3 : r < 81 ? 2 : 1;
    spawned(2, createSpider(preset, heading, x, y), nullptr);
}

void E1M6::w3()
{
    if (holdBack(3))
        return;
    const int32_t y = rnd(70) + 20;
    if (!canPlaceGround(10, y, 2))
        return;
    int32_t preset = 1;
    // Tough presets come when the draw is at or below 80. The range shrinks as budget.left falls,
    // so they grow likelier late.
    if (gameRandomFloat(budget.left + 300.0f) <= 80.0f)
        preset = oneIn(5, 3, 2);
    Monster *s = createSpider(preset, 0.0f, 10, y);
    budget.spend(s);
    spawned(3, s, nullptr);
}

// The box's death starts the clock: wave 2 at 5 s, wave 3 at 120 s, and the end enabled 180 s
// after the box breaks.
void E1M6::weapondropped()
{
    say("weapon", 1000);
    after(5000, "w2start");
    after(120000, "w3start");
    after(180000, "endenable");
}

// --- E1M7 --------------------------------------------------------------------------------

E1M7::E1M7() : CampaignMission(QStringLiteral("e1m7"))
{
    table({30.0f, {380, 80, 40, 40}, 8, {{35, 70}, {35, 80}, {35, 90}, {35, 100}}});
    setShadow(GColor(0.8f, 0.9f, 0.8f, 1.0f));
    const int32_t n = p();
    createBarrelFire(122, 167);
    createBarrelFire(112, 172);
    createBarrelFire(102, 177);
    createBarrelPoison(232, 94);
    box(141, 78, {Give::Grenades, Give::Grenades});
    box(87, 182, {Give::Aid});
    box(290, 43, {Give::Grenades, Give::Grenades});
    setLoot({0, n + 1, 0, 2, 0, n + 2, 0, n + 2});
    enemyWaves({1, 2, 3, 4});
    addWave(1, 150 * n, 300);
    addWave(2, 400 * n, 200);
    addWave(3, 400 * n, 250);
    addWave(4, 400 * n, 200);
    say("generators", 2000);
    // Timeline from the start: wave 1 at 5 s, the farshman at 30 s and wave 2 at 50 s. w2start
    // then adds waves 3 and 4 and enables the end at 170 s.
    after(5000, "w1start");
    after(30000, "farshmanstart");
    after(50000, "w2start");
}

void E1M7::w1()
{
    const int32_t y = rnd(140) + 10;
    spawned(1, createSpider(oneIn(5, 2, 1), 0.0f, 10, y), nullptr);
}

void E1M7::w2()
{
    bool west = true;
    // When the flag is set, heading is 0; for the bottom line it is 3*Pi/2.
    const Cell c = lineCell(3, {10, 10, 140, false}, {140, mapHeight() - 10, 200}, &west);
    spawned(2, createSpider(oneInN(5, 5), west ? 0.0f : 3 * Pi / 2, c.x, c.y), nullptr);
}

void E1M7::w3()
{
    const int32_t y = rnd(200) + 20;
    // Waves 3 and 4 use the same bats from opposite sides: wave 3 from the east edge facing Pi,
    // and wave 4 from x 10 facing 0.
    spawned(3, createBat(1.2f, 1.9f, Pi, mapWidth() - 10, y), nullptr);
}

void E1M7::w4()
{
    const int32_t y = rnd(200) + 20;
    spawned(4, createBat(1.2f, 1.9f, 0.0f, 10, y), nullptr);
}

void E1M7::farshmanstart()
{
    // A single farshman that belongs to no wave; if creation fails, nothing is given.
    Monster *f = createFarshman(Pi / 2, 263, 10);
    if (!f)
        return;
    // 3000 health per player, passed through scaledHealth.
    f->health = float(scaledHealth(3000.0 * p()));
    carry(f, {Give::Grenades, Give::Aid, Give::Aid, Give::Grenades, Give::Aid, Give::Bullets2});
}

void E1M7::w2start()
{
    startWave(2);
    after(20000, "w3start");
    after(40000, "w4start");
    after(120000, "endenable");
}

// --- E1M8 --------------------------------------------------------------------------------

E1M8::E1M8() : CampaignMission(QStringLiteral("e1m8"))
{
    table({32.0f, {180, 20, 40, 40}, 9, {{30, 120}, {30, 110}, {30, 100}, {30, 90}}});
    setShadow(GColor(0.2f, 0.8f, 0.3f, 1.0f));
    const int32_t n = p();
    // The effect ids are kept so switcherslot can drop both when the door opens.
    doorFx = doorEffect(73, 127, 81, 98, GColor(0.2f, 0.2f, 1.0f, 1.0f));
    switchFx = switchEffect(196, 61, 3 * Pi / 2, GColor(0.8f, 0.0f, 0.0f, 1.0f));
    trigger(190, 50, 10, 10, "switcherslot", 200);
    itemAt(Give::Grenades, 142, 215);
    itemAt(Give::Grenades, 130, 215);
    // Entering this region calls locslot, which starts the escape waves and the end timer.
    createRegion(180, 180, 40, 40, true, true, 2000, "locslot", true);
    // Both this area and the 20 s timer call w2start.
    trigger(78, 97, 20, 40, "w2start");
    setLoot({n, n + 1, 2, 0, 2 * n + 1, 1, n + 1, 2});
    enemyWaves({1, 2, 3, 4});
    addWave(1, 120 * n, 300);
    addWave(2, 200 * n, 250);
    addWave(3, 220 * n, 200);
    addWave(4, 200 * n, 300);
    say("gate", 2000);
    after(2000, "w1start");
    after(20000, "w2start");
}

void E1M8::w1()
{
    bool south = true;
    const Cell c = lineCell(2, {10, mapHeight() - 10, 45}, {mapWidth() - 10, 10, 45, false}, &south);
    const float heading = south ? 3 * Pi / 2 : Pi;
    // One creature in eight is an alien, and the rest are zombies.
    if (rnd(8) == 0)
        spawned(1, createAlien(oneIn(3, 1, 3), heading, c.x, c.y), nullptr);
    else
        spawned(1, createZombie(oneInN(5, 4), heading, c.x, c.y), nullptr);
}

void E1M8::w2()
{
    bool south = true;
    const Cell c = lineCell(2, {105, mapHeight() - 10, 55}, {mapWidth() - 10, 85, 45, false}, &south);
    const float heading = south ? 3 * Pi / 2 : Pi;
    if (rnd(6) == 0)
        spawned(2, createAlien(3, heading, c.x, c.y), nullptr);
    else
        spawned(2, createZombie(1, heading, c.x, c.y), nullptr);
}

void E1M8::w3()
{
    bool south = true;
    const Cell c = lineCell(2, {170, mapHeight() - 10, 50}, {mapWidth() - 10, 160, 60, false}, &south);
    spawned(3, createZombie(oneInN(5), south ? 3 * Pi / 2 : Pi, c.x, c.y), nullptr);
}

void E1M8::w4()
{
    const int32_t x = rnd(220) + 10;
    const int32_t y = mapHeight() - 10;
    if (canPlaceFly(x, y, 2))
        spawned(4, createBat(1.2f, 2.4f, 3 * Pi / 2, x, y), nullptr);
}

// Drops both effects kept by the constructor together with opening the wall named "door".
void E1M8::switcherslot()
{
    dropEffect(doorFx);
    dropEffect(switchFx);
    openWall(QStringLiteral("door"));
}

// Escape phase: wave 3 now, wave 4 20 s later, and the end enabled after 60 s.
void E1M8::locslot()
{
    say("escape", 0);
    startWave(3);
    after(20000, "w4start");
    after(60000, "endenable");
}

void E1M8::w4start()
{
    startWave(4);
    say("bats", 2000);
}

// --- E1M9 --------------------------------------------------------------------------------

E1M9::E1M9() : CampaignMission(QStringLiteral("e1m9"))
{
    table({32.0f, {68, 77, 80, 80}, 0, {{110, 205}, {120, 205}, {100, 205}, {130, 205}}});
    setShadow(GColor(0.7f, 0.8f, 0.15f, 1.0f));
    const int32_t n = p();
    box(102, 144, {Give::Bullets2, Give::Grenades, Give::Aid, Give::Grenades});
    createBarrelFire(128, 107);
    setLoot({n + 1, n + 2, n, n, 0, 2, 0, 3 * n + 2});
    addWave(1, 360 * n, 200);
    addWave(2, 120 * n, 150);
    addWave(3, 600 * n, 300);
    addWave(4, 80 * n, 400);
    say("needclear", 1000);
    // Order: wave 1 at 2 s, wave 2 at 50 s, wave 3 at 80 s, the boss at 90 s and wave 4 at 120 s.
    // endenable is scheduled only from bossdeath.
    after(90000, "bossstart");
    after(2000, "w1start");
    after(50000, "w2start");
    after(80000, "w3start");
    after(120000, "w4start");
}

void E1M9::w1()
{
    const int32_t y = rnd(60) + 110;
    const int32_t x = mapWidth() - 10;
    // One call in six places an alien. Of the zombies, half get preset oneIn(6, 3, 2) and the rest
    // preset 1.
    if (rnd(6) == 0) {
        spawned(1, createAlien(1, Pi, x, y), nullptr);
        return;
    }
    int32_t preset = 1;
    if (rnd(2) == 0)
        preset = oneIn(6, 3, 2);
    spawned(1, createZombie(preset, Pi, x, y), nullptr);
}

void E1M9::w2()
{
    const int32_t y = rnd(60) + 100;
    spawned(2, createZombie(1, 0.0f, 10, y), nullptr);
}

void E1M9::w3()
{
    const int32_t x = rnd(220) + 10;
    spawned(3, createBat(1.2f, 2.9f, Pi / 2, x, 10), nullptr);
}

void E1M9::w4()
{
    const int32_t x = rnd(220) + 10;
    int32_t preset = 3;
    // Preset 3 in most calls; when rnd(4) gives zero, oneIn(4, 1, 2) is used instead.
    if (rnd(4) == 0)
        preset = oneIn(4, 1, 2);
    spawned(4, createAlien(preset, 3 * Pi / 2, x, mapHeight() - 10), nullptr);
}

void E1M9::bossstart()
{
    say("boss", 2000);
    Monster *bug = createBug(Pi / 4, 9, 9);
    // If creation fails, no death hook is set and boss stays 0.
    if (!bug)
        return;
    // 5000 health per player, passed through scaledHealth.
    bug->health = float(scaledHealth(5000.0 * p()));
    carry(bug, {Give::Grenades, Give::Grenades, Give::Aid});
    onEvent(bug, QStringLiteral("death"), "bossdeath");
    boss = bug->id;
}

void E1M9::bossdeath()
{
    say("bossdead", 2000);
    after(10000, "endenable");
}
