/*
 * Builds the seven episode-2 missions in the same way as episode 1. Each constructor places items,
 * boxes and barrels, adds waves scaled by n = p(), and links areas, timers, box deaths and broken
 * walls to slots by name; the wN slots spawn creatures for their wave. Several spawners read
 * remaining() so that creatures get stronger as their wave empties, either through a shrinking
 * random range or through ranOut. Two helpers in the unnamed namespace hold the preset rules used
 * by E2M4 and E2M6. E2M7 adds a repeating gate timer and schedules endenable only from its boss's
 * death.
 */
#include "missions/episode2.h"

#include "missions/mtimer.h"
#include "world/effectrandom.h"
#include "world/geometry.h"
#include "world/monster.h"
#include "world/worldobject.h"

#include <cstdlib>

namespace {

const char *const Death = "death";

// E2M4's zombies: r = rnd(10): 0 gives preset 3, 1 to 3 preset 2, else 1.
int32_t zombieOfTen()
{
    const int32_t r = CampaignMission::rnd(10);
    return r == 0 ? 3 : r <= 3 ? 2 : 1;
}

// E2M6's creatures grow stronger toward the end of their wave: 1 unless
// rnd(range) is below the limit, then 3 when a second draw is below it too,
// else 2.
int32_t twiceBelow(int32_t range, int32_t limit)
{
    if (CampaignMission::rnd(range) >= limit)
        return 1;
    return CampaignMission::rnd(range) < limit ? 3 : 2;
}

} // namespace

// --- E2M1 --------------------------------------------------------------------------------

E2M1::E2M1() : CampaignMission(QStringLiteral("e2m1"))
{
    table({32.0f, {180, 130, 40, 40}, 2, {{55, 160}, {55, 150}, {55, 170}, {55, 140}}});
    setShadow(GColor(0.6f, 0.7f, 0.2f, 1.0f));
    fadeShadow(GColor(0.5f, 0.6f, 0.4f, 1.0f), 0.3f);
    const int32_t n = p();
    itemAt(Give::Grenades, 27, 29);
    for (int32_t y : {157, 165, 173})
        itemAt(Give::Grenades, 24, y);
    itemAt(Give::Aid, 45, 29);
    for (int32_t y : {157, 165, 173})
        itemAt(Give::Bullets2, 34, y);
    createBarrelPoison(110, 178);
    createBarrelPoison(109, 187);
    createBarrelFire(105, 62);
    createBarrelFreeze(133, 99);
    // Reaching this area calls grenadeslot, which plays a line and drops one more grenade.
    trigger(210, 20, 10, 10, "grenadeslot");
    // Thirty zombies wait in the east.
    for (int32_t i = 0; i < 180; i += 6) {
        // i runs 0, 6, ... 174, so each zombie's y band starts 6 cells past the last. They are
        // made directly, without spawned, so no wave counts them.
        const int32_t x = 135 + rnd(40);
        const int32_t y = 10 + i + rnd(40);
        createZombie(oneIn(3, 2, 1), Pi, x, y);
    }
    setLoot({2 * n + 2, 3 * n + 2, n, 0, 0, 2, 0, 2 * n + 2});
    enemyWaves({1, 2, 3});
    addWave(1, 500 * n, 250);
    addWave(2, 500 * n, 250);
    addWave(3, 400 * n, 250);
    say("fucking", 2000);
    say("everywhere", 20000);
    startWave(1);
    after(40000, "w2start");
    after(100000, "w3start");
    // The end is timed at 180 s, and this mission counts no kills.
    after(180000, "endenable");
}

void E2M1::grenadeslot()
{
    say("grenadefound", 0);
    itemAt(Give::Grenades, 215, 25);
}

void E2M1::w1()
{
    const int32_t w = mapWidth(), h = mapHeight();
    int32_t x = 0, y = 0;
    // Two of the four rnd(4) results use the east edge, one uses row h-10 and one uses row 10.
    const int32_t r = rnd(4);
    if (r < 2) {
        x = w - 10;
        y = 60 + rnd(160);
    } else if (r == 2) {
        x = 110 + rnd(110);
        y = h - 10;
    } else {
        x = 110 + rnd(80);
        y = 10;
    }
    if (!canPlaceGround(x, y, 2))
        return;
    // Every wave-1 zombie faces the map centre: vectorAngle of the offset from its cell to (w/2,
    // h/2).
    const float heading = vectorAngle(float(w / 2 - x), float(h / 2 - y));
    spawned(1, createZombie(2, heading, x, y), nullptr);
}

void E2M1::w2()
{
    const int32_t y = 10 + rnd(mapHeight() - 20);
    if (!canPlaceGround(10, y, 2))
        return;
    int32_t preset = 1;
    // The range shrinks with remaining(2) while the cut stays at 201, so strong presets grow
    // common and are certain once 101 or fewer are left, as rnd(201) never reaches 201. With n = 1
    // at the start, 201 of 600 draws pass.
    if (rnd(remaining(2) + 100) < 201)
        preset = oneIn(3, 3, 2);
    spawned(2, createZombie(preset, 0.0f, 10, y), nullptr);
}

void E2M1::w3()
{
    const int32_t y = 10 + rnd(220);
    if (canPlaceFly(10, y, 2))
        spawned(3, createBat(2.2f, 2.8f, 0.0f, 10, y), nullptr);
}

// --- E2M2 --------------------------------------------------------------------------------

E2M2::E2M2() : CampaignMission(QStringLiteral("e2m2"))
{
    table({30.0f, {380, 180, 40, 40}, 3, {{38, 158}, {43, 148}, {32, 178}, {30, 130}}});
    setShadow(GColor(0.5f, 0.6f, 0.4f, 1.0f));
    const int32_t n = p();
    box(51, 83, {Give::Aid});
    box(70, 83, {Give::Grenades, Give::Bullets2});
    createBarrelFire(391, 93);
    createBarrelFire(111, 188);
    createBarrelPoison(248, 106);
    // Breaking this box opens the door through boxslot.
    onEvent(box(384, 47, {Give::Bullets2, Give::Bullets2}), QStringLiteral("death"), "boxslot");
    trigger(190, 75, 20, 20, "grenadeslot");
    // doorFx is handed to openDoor in boxslot along with the wall name.
    doorFx = doorEffect(211, 171, 242, 171, GColor(0.2f, 1.0f, 0.3f, 1.0f));
    setLoot({n, 1, 3, 0, 0, 1, 0, 3 * n + 1});
    enemyWaves({1, 2, 3, 4});
    addWave(1, 220 * n, 250);
    addWave(2, 300 * n, 250);
    addWave(3, 280 * n, 150);
    addWave(4, 600 * n, 250);
    after(2000, "w1start");
    after(20000, "w2start");
    after(50000, "w3start");
    after(100000, "w4start");
    // The end is timed at 240 s from the start.
    after(240000, "endenable");
}

void E2M2::grenadeslot()
{
    say("grenades", 500);
    itemAt(Give::Grenades, 172, 73);
    itemAt(Give::Grenades, 169, 81);
}

void E2M2::boxslot()
{
    openDoor(QStringLiteral("door"), doorFx);
}

void E2M2::w1()
{
    const Cell c = lineCell(2, {10, 70, 60, false}, {10, 180, 40, false});
    if (!canPlaceGround(c.x, c.y, 2))
        return;
    spawned(1, createZombie(oneInN(5), 0.0f, c.x, c.y), nullptr);
}

void E2M2::w2()
{
    const int32_t x = 210 + rnd(30);
    // Four of the five rnd(5) results put the zombie on row 10, and the fifth on row h-10.
    const int32_t y = rnd(5) != 0 ? 10 : mapHeight() - 10;
    if (!canPlaceGround(x, y, 2))
        return;
    rnd(1); // a draw that always gives 0: preset 1 never comes
    spawned(2, createZombie(oneIn(3, 3, 2), 0.0f, x, y), nullptr);
}

void E2M2::w3()
{
    const Cell c = lineCell(3, {mapWidth() - 10, 10, 35, false}, {410, 10, 20});
    if (!canPlaceGround(c.x, c.y, 2))
        return;
    int32_t preset = 1;
    if (rnd(4) == 0)
        preset = rnd(remaining(3) + 40) > 20 ? 2 : 3;
    spawned(3, createSpider(preset, 3 * Pi / 4, c.x, c.y), nullptr);
}

void E2M2::w4()
{
    const int32_t x = 10 + rnd(420);
    if (canPlaceFly(x, 10, 2))
        spawned(4, createBat(1.2f, 1.8f, Pi / 2, x, 10), nullptr);
}

// --- E2M3 --------------------------------------------------------------------------------

E2M3::E2M3() : CampaignMission(QStringLiteral("e2m3"))
{
    table({32.0f, {380, 140, 40, 40}, 4, {{30, 150}, {30, 140}, {30, 160}, {30, 130}}});
    setShadow(GColor(0.6f, 0.4f, 0.5f, 1.0f));
    const int32_t n = p();
    createBarrelPoison(148, 128);
    createBarrelFire(235, 139);
    createBarrelFire(278, 144);
    createBarrelFreeze(360, 104);
    itemAt(Give::Grenades, 392, 38);
    itemAt(Give::Grenades, 400, 38);
    // The wall "door" gets 1000 health here; breaking it reaches elementBroken, which places two
    // supply boxes.
    setWallHealth(QStringLiteral("door"), 1000.0f, QStringLiteral("secret"));
    setLoot({n + 1, n, 1, 0, 0, 1, 0, 2 * n + 2});
    enemyWaves({1, 2, 3, 4});
    addWave(1, 400 * n, 200);
    addWave(2, 650 * n, 300);
    addWave(3, 250 * n, 250);
    addWave(4, 500 * n, 150);
    // 400n+650n+250n+500n = 1800n.
    killCounter = 1800 * n;
    startWave(1);
    trigger(150, 110, 80, 50, "w2start");
    after(100000, "w3start");
    after(200000, "w4start");
}

void E2M3::elementBroken(const QString &wallName)
{
    // Any other broken wall is ignored.
    if (wallName != QLatin1String("door"))
        return;
    box(61, 47, {Give::Grenades, Give::Grenades, Give::Grenades});
    box(78, 39, {Give::Aid, Give::Bullets2, Give::Bullets2, Give::Bullets2});
}

void E2M3::w1()
{
    const int32_t y = 90 + rnd(120);
    if (!canPlaceGround(10, y, 2))
        return;
    spawned(1, createZombie(oneInN(4), 0.0f, 10, y), Death);
}

void E2M3::w2()
{
    const int32_t x = 10 + rnd(420);
    if (canPlaceGround(x, 10, 2))
        spawned(2, createBat(1.2f, 2.8f, Pi / 2, x, 10), Death);
}

void E2M3::w3()
{
    bool south = true;
    const Cell c = lineCell(3, {10, mapHeight() - 10, 180}, {10, 90, 120, false}, &south);
    const int32_t x = c.x, y = c.y;
    const float heading = south ? 3 * Pi / 2 : 0.0f;
    if (!canPlaceGround(x, y, 2))
        return;
    // One mantis in eight gets the larger pair of values.
    Monster *m = rnd(8) == 0 ? createMantis(2.6f, 2.9f, heading, x, y) : createMantis(1.2f, 1.8f, heading, x, y);
    spawned(3, m, Death);
}

void E2M3::w4()
{
    bool east = true;
    const Cell c = lineCell(3, {mapWidth() - 10, 100, 130, false}, {10, 90, 120, false}, &east);
    if (!canPlaceGround(c.x, c.y, 2))
        return;
    int32_t preset = 1;
    // Strong presets when the draw is below 81; with none left, 81 of 100 draws pass.
    if (rnd(remaining(4) + 100) < 81)
        preset = oneIn(3, 2, 3);
    spawned(4, createZombie(preset, east ? Pi : 0.0f, c.x, c.y), Death);
}

// --- E2M4 --------------------------------------------------------------------------------

E2M4::E2M4() : CampaignMission(QStringLiteral("e2m4"))
{
    table({32.0f, {70, 380, 40, 40}, 5, {{35, 160}, {35, 150}, {35, 170}, {35, 140}}});
    setShadow(GColor(0.5f, 0.2f, 0.4f, 1.0f));
    const int32_t n = p();
    // This door has 600 health; breaking it places three boxes through elementBroken.
    setWallHealth(QStringLiteral("door"), 600.0f, QStringLiteral("secret"));
    box(108, 183, {Give::Aid});
    box(109, 195, {Give::Grenades, Give::Grenades});
    box(172, 86, {Give::Grenades, Give::Bullets2, Give::Bullets2});
    createBarrelPoison(147, 223);
    setLoot({2, n, 2, 0, 3, 1, 0, 2 * n + 1, n});
    addWave(1, 250 * n, 4000);
    addWave(2, 240 * n, 200);
    addWave(3, 150 * n, 300);
    addWave(4, 300 * n, 250);
    // 250n+240n+150n+300n = 940n.
    killCounter = 940 * n;
    trigger(130, 270, 60, 90, "messageslot");
    trigger(110, 20, 40, 140, "w2start");
    trigger(150, 170, 70, 20, "w3start");
    startWave(1);
}

// Wave 2 counts twice, waves 3 and 4 once and wave 1 not at all: with them at 240, 150 and 300,
// the result is 930.
int32_t E2M4::remainingEnemies()
{
    return 2 * remaining(2) + remaining(3) + remaining(4);
}

void E2M4::elementBroken(const QString &wallName)
{
    if (wallName != QLatin1String("door"))
        return;
    box(157, 395, {Give::Grenades, Give::Grenades});
    box(169, 396, {Give::Aid, Give::Aid});
    box(180, 390, {Give::Bullets2, Give::Bullets2, Give::Bullets2, Give::Bullets2});
}

void E2M4::messageslot()
{
    say("cave", 500);
}

void E2M4::w3start()
{
    startWave(3);
    // Wave 4 can also start earlier from death(), once 150p counted kills are left.
    after(20000, "w4start");
}

void E2M4::death()
{
    --killCounter;
    // Wave 4 starts here when 150p kills are left, in addition to the timer in w3start; the end
    // follows deathDelay after the last kill.
    if (killCounter == 150 * p())
        startWave(4);
    if (killCounter == 0)
        after(deathDelay, "endenable");
}

void E2M4::w1()
{
    // Up to eight tries per call, each at a fresh cell with y from h-14 to h-3; the loop stops
    // once remaining(1) reaches zero.
    for (int32_t tries = 0; tries < 8; ++tries) {
        const int32_t x = 20 + rnd(90);
        const int32_t y = mapHeight() - 3 - rnd(12);
        if (!canPlaceGround(x, y, 2))
            continue;
        spawned(1, createZombie(zombieOfTen(), 3 * Pi / 2, x, y), Death);
        if (remaining(1) == 0)
            return;
    }
}

void E2M4::w2()
{
    bool north = true;
    const Cell c = lineCell(2, {70, 10, 90}, {mapWidth() - 10, 80, 90, false}, &north);
    if (canPlaceGround(c.x, c.y, 2))
        spawned(2, createMantis(1.4f, 1.8f, north ? Pi / 2 : Pi, c.x, c.y), Death);
}

void E2M4::w3()
{
    const int32_t x = mapWidth() - 10;
    const int32_t y = 230 + rnd(80);
    if (!canPlaceGround(x, y, 2))
        return;
    spawned(3, createZombie(zombieOfTen(), Pi, x, y), Death);
}

void E2M4::w4()
{
    int32_t x = 10, y = 10;
    float heading = 0.0f;
    // Three strips with equal weight: r 0 is the west edge with y 330 to 419 facing 0, r 1 is row
    // h-10 facing 3*Pi/2, and r 2 is row 10 facing Pi/2.
    const int32_t r = rnd(3);
    if (r == 0) {
        y = 330 + rnd(90);
    } else if (r == 1) {
        x = 10 + rnd(100);
        y = mapHeight() - 10;
        heading = 3 * Pi / 2;
    } else {
        x = 130 + rnd(90);
        heading = Pi / 2;
    }
    if (canPlaceGround(x, y, 2))
        spawned(4, createMantis(2.6f, 2.95f, heading, x, y), Death);
}

// --- E2M5 --------------------------------------------------------------------------------

E2M5::E2M5() : CampaignMission(QStringLiteral("e2m5"))
{
    table({32.0f, {180, 290, 40, 40}, 6, {{100, 35}, {90, 35}, {110, 35}, {80, 35}}});
    setShadow(GColor(0.3f, 0.1f, 0.5f, 1.0f));
    const int32_t n = p();
    createBarrelFire(175, 70);
    box(199, 98, {Give::Grenades, Give::Grenades});
    box(70, 342, {Give::Bullets2, Give::Bullets2});
    createBarrelPoison(175, 356);
    box(36, 316, {Give::Shield, Give::Invisibility, Give::Grenades});
    setLoot({n, n + 1, n, 0, 0, 0, 0, n + 3});
    enemyWaves({1, 2, 3, 4});
    addWave(1, 300 * n, 250);
    addWave(2, 280 * n, 400);
    addWave(3, 600 * n, 200);
    // Seven farshmen per player, the size that ranOut measures against in w4.
    addWave(4, 7 * n, 15000);
    // 300n+280n+600n+7n = 1187n.
    killCounter = 1187 * n;
    deathDelay = 2000;
    trigger(35, 220, 15, 15, "grenadeslot");
    say("forrest", 2000);
    startWave(1);
    after(40000, "w2start");
    // Wave 4 comes at 80 s, before wave 3 at 150 s.
    after(80000, "w4start");
    after(150000, "w3start");
}

void E2M5::w4start()
{
    startWave(4);
    say("farshman", 5000);
}

void E2M5::grenadeslot()
{
    itemAt(Give::Grenades, 25, 205);
    itemAt(Give::Bullets2, 25, 215);
    itemAt(Give::Aid, 25, 225);
}

void E2M5::w1()
{
    const int32_t x = mapWidth() - 10;
    const int32_t y = 100 + rnd(110);
    if (!canPlaceGround(x, y, 2))
        return;
    int32_t preset = 2;
    // Preset 2 by default; one call in four uses oneIn(2, 3, 1) instead.
    if (rnd(4) == 0)
        preset = oneIn(2, 3, 1);
    spawned(1, createZombie(preset, Pi, x, y), Death);
}

void E2M5::w2()
{
    const Cell c = lineCell(3, {10, 10, 110}, {10, 10, 40, false});
    const int32_t x = c.x, y = c.y;
    if (!canPlaceGround(x, y, 3))
        return;
    // One mantis in eight gets the larger pair of values.
    Monster *m = rnd(8) == 0 ? createMantis(2.8f, 3.6f, Pi / 4, x, y) : createMantis(1.2f, 1.8f, Pi / 4, x, y);
    spawned(2, m, Death);
}

void E2M5::w3()
{
    bool west = true;
    const Cell c = lineCell(2, {10, 265, 50, false}, {mapWidth() - 10, 265, 100, false}, &west);
    if (!canPlaceGround(c.x, c.y, 2))
        return;
    spawned(3, createSpider(oneIn(5, 2, 1), west ? 3 * Pi / 2 : Pi, c.x, c.y), Death);
}

void E2M5::w4()
{
    const int32_t x = 80 + rnd(80);
    const int32_t y = mapHeight() - 10;
    if (!canPlaceGround(x, y, 4))
        return;
    Monster *f = createFarshman(3 * Pi / 2, x, y);
    if (f) {
        // Stronger as the wave runs out.
        const double k = ranOut(remaining(4), 7 * p());
        // With k = 0 the sizes stay and health is scaledHealth(1000); with k = 1 the sizes double
        // and health is scaledHealth(4000).
        f->walkSize *= float(1.0 + k);
        f->swingSize *= float(1.0 + k);
        f->health = float(scaledHealth(1000.0 + 3000.0 * k));
    }
    spawned(4, f, Death);
}

// --- E2M6 --------------------------------------------------------------------------------

E2M6::E2M6() : CampaignMission(QStringLiteral("e2m6"))
{
    table({32.0f, {180, 90, 40, 40}, 7, {{70, 35}, {80, 35}, {60, 35}, {90, 35}}});
    setShadow(GColor(0.2f, 0.9f, 0.7f, 1.0f));
    const int32_t n = p();
    createBarrelFire(178, 66);
    box(153, 185, {Give::Grenades, Give::Grenades, Give::Grenades});
    box(156, 197, {Give::Aid, Give::Bullets2, Give::Bullets2, Give::Bullets2});
    box(169, 143, {Give::Grenades, Give::Bullets2});
    createBarrelFreeze(35, 169);
    setLoot({n, n, 0, 0, 0, 0, 0, 3 * n + 2});
    enemyWaves({1, 2, 3});
    addWave(1, 800 * n, 300);
    addWave(2, 1000 * n, 250);
    addWave(3, 400 * n, 400);
    // 800n+1000n+400n = 2200n.
    killCounter = 2200 * n;
    deathDelay = 2000;
    after(5000, "w1start");
    after(20000, "w2start");
    after(80000, "w3start");
}

// Wave 1 comes over the north edge, wave 3 over the east edge; wave 2 from
// the west edge or the south edge.
void E2M6::w1()
{
    const int32_t x = 10 + rnd(mapWidth() - 20);
    const int32_t y = mapHeight() - 10;
    if (!canPlaceGround(x, y, 2))
        return;
    // twiceBelow over remaining(1)+200 with limit 181: at 800 left, each draw passes on 181 of
    // 1000, and near the end on 181 of 200. Since preset 3 needs two passes, it grows much
    // likelier late.
    spawned(1, createZombie(twiceBelow(remaining(1) + 200, 181), 3 * Pi / 2, x, y), Death);
}

void E2M6::w2()
{
    bool west = true;
    const Cell c = lineCell(2, {10, 10, 120, false}, {10, 10, 130}, &west);
    if (!canPlaceGround(c.x, c.y, 3))
        return;
    // k from ranOut over 800p is added to both mantis values, so the late mantises of wave 2 get
    // larger values.
    const float k = float(ranOut(remaining(2), 800 * p()));
    spawned(2, createMantis(0.8f + k, 2.0f + k, west ? 0.0f : Pi / 2, c.x, c.y), Death);
}

void E2M6::w3()
{
    const int32_t x = mapWidth() - 10;
    const int32_t y = 10 + rnd(mapHeight() - 20);
    if (!canPlaceGround(x, y, 2))
        return;
    // The same rule as wave 1, here over remaining(3)+100 with limit 81.
    spawned(3, createSpider(twiceBelow(remaining(3) + 100, 81), Pi, x, y), Death);
}

// --- E2M7 --------------------------------------------------------------------------------

E2M7::E2M7() : CampaignMission(QStringLiteral("e2m7"))
{
    healthFactor = 1.2f;
    table({30.0f, {300, 140, 40, 40}, 0, {{35, 45}, {35, 35}, {35, 55}, {35, 65}}});
    setShadow(GColor(0.3f, 0.8f, 0.5f, 1.0f));
    const int32_t n = p();
    box(130, 70, {Give::Aid, Give::Grenades});
    createBarrelFire(97, 98);
    createBarrelFire(213, 97);
    createBarrelFire(315, 96);
    createBarrelFreeze(332, 75);
    box(37, 98, {Give::Grenades, Give::Grenades, Give::Bullets2, Give::Bullets2, Give::Bullets3});
    itemAt(Give::Aid, 90, 160);
    itemAt(Give::Aid, 100, 160);
    itemAt(Give::Grenades, 110, 160);
    itemAt(Give::Grenades, 120, 160);
    itemAt(Give::Bullets2, 129, 175);
    setLoot({2 * n + 1, n + 2, 0, 0, 0, 2, 0, 2 * n + 2});
    enemyWaves({1, 2, 3});
    addWave(1, 500 * n, 300);
    addWave(2, 600 * n, 300);
    addWave(3, 200 * n, 400);
    // The gate toggles on a plain timer, whatever the number of players.
    gateTimer = addTimer("gateslot", 4000);
    // When addTimer gives null, the timer is not started and the gate stays as it is.
    if (gateTimer)
        gateTimer->start();
    trigger(220, 100, 30, 80, "w3start");
    startWave(1);
    after(30000, "w2start");
}

void E2M7::gateslot()
{
    // The state is kept apart from the lightning: with effects off (or no
    // room for the effect) the gate toggles all the same.
    if (gateShut) {
        dropEffect(gateFx);
        gateShut = false;
        openWall(QStringLiteral("door"));
        return;
    }
    // Each channel is 0.4 plus effectRandom() % 600 thousandths, so it lies from 0.4 to 0.999: a
    // draw of 1234 leaves 34, giving 0.434.
    const float r = 0.4f + float(effectRandom() % 600) * 0.001f;
    const float g = 0.4f + float(effectRandom() % 600) * 0.001f;
    const float b = 0.4f + float(effectRandom() % 600) * 0.001f;
    gateFx = doorEffect(256, 83, 296, 83, GColor(r, g, b, 1.0f));
    // Recording the shut state and the effect id lets the next call drop the effect before
    // opening.
    gateShut = true;
    closeWall(QStringLiteral("door"));
}

void E2M7::w3start()
{
    startWave(3);
    // The boss comes 40 s after wave 3, which starts only on its area.
    after(40000, "bossstart");
}

void E2M7::bossstart()
{
    Monster *bug = createBug(3 * Pi / 2, 100, 190);
    if (!bug)
        return;
    // 8000 health per player, passed through scaledHealth.
    bug->health = float(scaledHealth(8000.0 * p()));
    carry(bug, {Give::Aid, Give::Grenades});
    onEvent(bug, QStringLiteral("death"), "bossdeath");
    boss = bug->id;
}

void E2M7::bossdeath()
{
    // The only place in E2M7 that schedules endenable.
    after(12000, "endenable");
}

void E2M7::w1()
{
    const int32_t y = 10 + rnd(70);
    // The range grows with remaining(1) while the cut is 140p, so preset 3 grows likelier as the
    // wave empties: with p = 1 and 500 left, draws 0 to 140 of 700 give preset 3; with none left,
    // 141 of 200 do.
    const int32_t preset = rnd(200 * p() + remaining(1)) > 140 * p() ? 2 : 3;
    spawned(1, createZombie(preset, Pi, mapWidth() - 10, y), nullptr);
}

void E2M7::w2()
{
    const int32_t x = mapWidth() - 10;
    const int32_t y = 10 + rnd(180);
    if (canPlaceFly(x, y, 2))
        spawned(2, createBat(2.0f, 2.8f, Pi, x, y), nullptr);
}

void E2M7::w3()
{
    const int32_t y = 100 + rnd(90);
    if (!canPlaceGround(10, y, 2))
        return;
    spawned(3, createSpider(oneInN(4, 4), 0.0f, 10, y), nullptr);
}
