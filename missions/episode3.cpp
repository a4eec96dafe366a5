/*
 * Sets up the six E3 missions. Each constructor places the map's table, shadow, boxes, barrels and
 * loot, registers numbered waves whose sizes scale with n = p(), and then starts the first wave
 * and schedules or triggers the slots that start the rest. Each wN slot picks an edge cell, checks
 * it with canPlaceGround and hands the new monster to spawned under wave N. Several wN slots read
 * remaining(N) to choose the edge, or to set the size arguments of a mantis. Where killCounter is
 * set it equals the sum of the wave totals, and timers or trigger areas, named by slot strings,
 * open doors and call endenable.
 */
#include "missions/episode3.h"

#include "world/clocks.h"
#include "world/monster.h"
#include "world/worldobject.h"

namespace {

// Slot name given as the last argument of spawned in E3M2, E3M3, E3M4 and E3M6. E3M1 and E3M5 pass
// nullptr instead.
const char *const Death = "death";

} // namespace

// --- E3M1 --------------------------------------------------------------------------------

E3M1::E3M1() : CampaignMission(QStringLiteral("e3m1"))
{
    table({30.0f, {380, 45, 40, 40}, 2, {{35, 150}, {35, 140}, {35, 160}, {35, 130}}});
    setShadow(GColor(0.5f, 0.3f, 1.0f, 1.0f));
    const int32_t n = p();
    box(77, 111, {Give::Grenades, Give::Bullets2});
    box(124, 199, {Give::Grenades, Give::Aid});
    createBarrelFire(227, 84);
    createBarrelPoison(242, 155);
    box(356, 138, {Give::Grenades, Give::Bullets2, Give::Aid});
    itemAt(Give::Bullets2, 288, 211);
    doorFx = doorEffect(379, 45, 379, 85, GColor(1.0f, 0.0f, 1.0f, 1.0f));
    setLoot({n, 3, n, 0, 0, 0, 0, n + 1});
    enemyWaves({1, 2, 3});
    // Wave sizes scale linearly with n. For n = 2, wave 1 holds 1200, wave 2 holds 400 and wave 3
    // holds 1000.
    addWave(1, 600 * n, 200);
    addWave(2, 200 * n, 200);
    addWave(3, 500 * n, 200);
    say("inside", 2000);
    startWave(1);
    // Waves 2 and 3 and the door all run on timers counted from construction (40000, 120000 and
    // 200000), not on kills.
    after(40000, "w2start");
    after(120000, "w3start");
    after(200000, "doorslot");
    // The exit is open from the start: the door keeps the players out.
    endenable();
}

// Reached by the 200000 timer. The call passes along the effect id that the constructor got from
// doorEffect.
void E3M1::doorslot()
{
    openDoor(QStringLiteral("door"), doorFx);
}

void E3M1::w1()
{
    // Spawns along the top edge at y = 10. A blocked cell makes this call spawn nothing; the next
    // call simply tries again.
    const int32_t x = 10 + rnd(200);
    if (canPlaceGround(x, 10, 4))
        spawned(1, createAlien(alienByWave(1), Pi / 2, x, 10), nullptr);
}

void E3M1::w2()
{
    int32_t x = 10, y = 0;
    float heading = 0.0f;
    // Chooses either the left edge (x = 10, heading 0) or the bottom edge (heading 3π/2). The
    // heading is always paired with the edge that was picked.
    if (rnd(2) != 0) {
        y = 100 + rnd(80);
    } else {
        x = 75 + rnd(55);
        y = mapHeight() - 10;
        heading = 3 * Pi / 2;
    }
    if (canPlaceGround(x, y, 2))
        spawned(2, createAlien(alienByWave(2), heading, x, y), nullptr);
}

void E3M1::w3()
{
    const int32_t x = mapWidth() - 10;
    const int32_t y = 140 + rnd(80);
    if (canPlaceGround(x, y, 2))
        spawned(3, createAlien(alienByWave(3), Pi, x, y), nullptr);
}

// --- E3M2 --------------------------------------------------------------------------------

E3M2::E3M2() : CampaignMission(QStringLiteral("e3m2"))
{
    table({30.0f, {380, 160, 40, 40}, 3, {{35, 60}, {35, 70}, {35, 50}, {35, 80}}});
    setShadow(GColor(0.4f, 0.8f, 0.2f, 1.0f));
    const int32_t n = p();
    setWallHealth(QStringLiteral("door"), 400.0f, QStringLiteral("secret"));
    box(93, 108, {Give::Grenades, Give::Bullets2});
    box(60, 140, {Give::Grenades, Give::Aid});
    createBarrelFire(223, 43);
    createBarrelFreeze(326, 118);
    createBarrelFreeze(134, 212);
    createBarrelPoison(133, 77);
    setLoot({2, n, n, 0, 0, 0, 0, n + 2});
    enemyWaves({1, 2, 3});
    addWave(1, 320 * n, 250);
    addWave(2, 200 * n, 250);
    addWave(3, 700 * n, 250);
    // 1220 per n is 320 + 200 + 700, the sum of the three wave totals.
    killCounter = 1220 * n;
    // Wave 2 starts when the trigger area at (110, 20), 20 by 50, fires. Wave 3 has no timer and
    // is started from w2 instead.
    trigger(110, 20, 20, 50, "w2start");
    startWave(1);
}

void E3M2::elementBroken(const QString &wallName)
{
    // Only the wall named "door" (the one given 400 health in the constructor) drops these three
    // boxes. Any other broken wall is ignored.
    if (wallName != QLatin1String("door"))
        return;
    box(394, 66, {Give::Grenades, Give::Grenades, Give::Grenades});
    box(388, 49, {Give::Bullets2, Give::Bullets2, Give::Bullets2, Give::Bullets2});
    box(353, 47, {Give::Aid, Give::Aid});
}

void E3M2::w1()
{
    const int32_t y = 140 + rnd(80);
    if (canPlaceGround(10, y, 2))
        spawned(1, createAlien(alienByWave(1), 0.0f, 10, y), Death);
}

void E3M2::w2()
{
    const int32_t y = 20 + rnd(80);
    if (!canPlaceGround(10, y, 2))
        return;
    // The kind follows wave 1's count; wave 3 follows this one.
    spawned(2, createAlien(alienByWave(1), 0.0f, 10, y), Death);
    // remaining(2) is read after spawned, so the spawn that empties wave 2 is the one that starts
    // wave 3.
    if (remaining(2) == 0)
        startWave(3);
}

void E3M2::w3()
{
    const int32_t n = p();
    int32_t x = 0, y = 10;
    float heading = Pi / 2;
    // With n = 1, counts 10 to 39 out of every 40 come from the bottom edge facing 3π/2, and
    // counts 0 to 9 come from the top edge facing π/2.
    if (remaining(3) % (40 * n) >= 10) {
        x = 300 + rnd(120);
        y = mapHeight() - 10;
        heading = 3 * Pi / 2;
    } else {
        x = 130 + rnd(80);
    }
    if (!canPlaceGround(x, y, 2))
        return;
    // The second mantis argument rises as the wave runs down. For n = 1: 700 left gives 2.5 −
    // 700/300 ≈ 0.17, 300 left gives 1.5, and 0 left gives 2.5.
    const float top = float(2.5 - double(remaining(3)) / double(300 * n));
    spawned(3, createMantis(1.0f, top, heading, x, y), Death);
}

// --- E3M3 --------------------------------------------------------------------------------

E3M3::E3M3() : CampaignMission(QStringLiteral("e3m3"))
{
    table({30.0f, {220, 20, 40, 40}, 4, {{35, 150}, {35, 140}, {35, 160}, {35, 130}}});
    setShadow(GColor(0.6f, 1.0f, 0.3f, 1.0f));
    const int32_t n = p();
    createBarrelPoison(78, 173);
    createBarrelPoison(361, 99);
    createBarrelFire(90, 73);
    createBarrelFire(202, 136);
    box(276, 151, {Give::Grenades, Give::Grenades, Give::Bullets3, Give::Bullets3, Give::Aid});
    // box returns the object it made, so Weapon3 can be added to it once per player count, n times
    // in all.
    WorldObject *guns = box(358, 194, {Give::Bullets3, Give::Bullets3});
    for (int32_t i = 0; i < n; ++i)
        carry(guns, {Give::Weapon3});
    box(394, 147, {Give::Bullets3, Give::Bullets3, Give::Grenades, Give::Aid});
    // The door starts open. w2start shuts it behind lightning, and opendoorslot opens it again.
    openWall(QStringLiteral("door"));
    setLoot({n, 2, n + 1, 0, 0, 0, 0, 1, 1});
    enemyWaves({1, 2, 3});
    addWave(1, 800 * n, 250);
    addWave(2, 300 * n, 250);
    addWave(3, 520 * n, 200);
    // 1620 per n is 800 + 300 + 520, the sum of the three wave totals.
    killCounter = 1620 * n;
    trigger(268, 141, 240, 40, "w2start");
    startWave(1);
}

// Overrides the base w2start and is reached through the trigger at (268, 141). It starts wave 2,
// shuts the door with a green effect, starts wave 3 after 12000 and reopens the door after 16000.
void E3M3::w2start()
{
    startWave(2);
    after(12000, "w3start");
    after(16000, "opendoorslot");
    closeWall(QStringLiteral("door"));
    doorFx = doorEffect(293, 120, 340, 93, GColor(0.0f, 1.0f, 0.0f, 1.0f));
}

void E3M3::opendoorslot()
{
    // With effects off nothing is dropped or drawn, but the wall still opens below.
    if (g_effectsOn) {
        dropEffect(doorFx);
        // Places twenty splinters from (293, 120) toward (340, 93). Step i adds 47·i/20 to x and
        // subtracts 27·i/20 from y in integer division, so i = 10 lands at (316, 107).
        for (int32_t i = 0; i < 20; ++i)
            splinterAt(293 + 47 * i / 20, 120 - 27 * i / 20);
    }
    openWall(QStringLiteral("door"));
}

// Splits each block of 40·p() remaining counts: the upper 20·p() go to the bottom edge, the rest
// to the top. Example: with p() = 2 and 100 left, 100 % 80 = 20, which is below 40, so the top is
// used.
void E3M3::cellByCount(int32_t n, int32_t &x, int32_t &y, float &heading)
{
    const int32_t players = p();
    if (remaining(n) % (40 * players) >= 20 * players) {
        x = 60 + rnd(180);
        y = mapHeight() - 10;
        heading = 3 * Pi / 2;
    } else {
        x = 140 + rnd(180);
        y = 10;
        heading = Pi / 2;
    }
}

void E3M3::w1()
{
    int32_t x = 0, y = 0;
    float heading = 0.0f;
    cellByCount(1, x, y, heading);
    if (!canPlaceGround(x, y, 3))
        return;
    // The growth follows wave 3's count, as the mission always had it.
    const float k = float(ranOut(remaining(3), 300 * p()));
    spawned(1, createMantis(1.0f, 1.5f + 2.0f * k, heading, x, y), Death);
}

void E3M3::w2()
{
    int32_t x = 0, y = 0;
    float heading = 0.0f;
    if (rnd(2) != 0) {
        x = 275 + rnd(70);
        y = mapHeight() - 10;
        heading = 3 * Pi / 2;
    } else {
        x = mapWidth() - 10;
        y = 90 + rnd(90);
        heading = Pi;
    }
    if (canPlaceGround(x, y, 2))
        spawned(2, createSpider(presetWithLimit(2, 60), heading, x, y), Death);
}

void E3M3::w3()
{
    int32_t x = 0, y = 0;
    float heading = 0.0f;
    cellByCount(3, x, y, heading);
    spawned(3, createZombie(presetWithLimit(3, 60), heading, x, y), Death);
}

// --- E3M4 --------------------------------------------------------------------------------

E3M4::E3M4() : CampaignMission(QStringLiteral("e3m4"))
{
    // Among the E3 constructors, only this one sets healthFactor.
    healthFactor = 1.2f;
    table({32.0f, {20, 20, 40, 40}, 5, {{70, 405}, {80, 405}, {60, 405}, {90, 405}}});
    setShadow(GColor(1.0f, 0.7f, 0.3f, 1.0f));
    const int32_t n = p();
    box(112, 386, {Give::Bullets3, Give::Bullets3});
    box(208, 356, {Give::Bullets2, Give::Grenades});
    box(41, 224, {Give::Bullets3, Give::Bullets3});
    createBarrelFire(161, 250);
    box(60, 176, {Give::Grenades, Give::Bullets3, Give::Bullets3});
    box(188, 183, {Give::Grenades, Give::Bullets2, Give::Bullets2});
    openWall(QStringLiteral("door"));
    setLoot({n + 2, n, n + 2, 0, 0, 0, 0, 2, 2});
    enemyWaves({1, 2, 3, 4});
    addWave(1, 500 * n, 300);
    addWave(2, 800 * n, 250);
    addWave(3, 350 * n, 200);
    addWave(4, 200 * n, 100);
    // 1850 per n is 500 + 800 + 350 + 200, the sum of the four wave totals.
    killCounter = 1850 * n;
    // Wave 3 starts from this trigger area. Waves 2 and 4 start on timers at 20000 and 100000.
    trigger(100, 180, 50, 30, "w3start");
    startWave(1);
    after(20000, "w2start");
    after(100000, "w4start");
}

void E3M4::w1()
{
    bool fromBottom = false;
    // The flag that lineCell sets chooses the heading: 3π/2 for the bottom-edge line and π for the
    // right-edge line.
    const Cell c = lineCell(2, {150, mapHeight() - 10, 70}, {mapWidth() - 10, 360, 60, false}, &fromBottom);
    if (canPlaceGround(c.x, c.y, 2))
        spawned(1, createZombie(presetWithLimit(1, 70), fromBottom ? 3 * Pi / 2 : Pi, c.x, c.y), Death);
}

void E3M4::w2()
{
    bool fromLeft = false;
    const Cell c = lineCell(3, {10, 240, 120, false}, {mapWidth() - 10, 250, 60, false}, &fromLeft);
    if (canPlaceGround(c.x, c.y, 2))
        spawned(2, createZombie(presetWithLimit(2, 70), fromLeft ? 0.0f : Pi, c.x, c.y), Death);
}

void E3M4::w3()
{
    bool fromLeft = false;
    const Cell c = lineCell(2, {10, 20, 140, false}, {mapWidth() - 10, 20, 170, false}, &fromLeft);
    if (canPlaceGround(c.x, c.y, 2))
        spawned(3, createSpider(presetWithLimit(3, 70), fromLeft ? 0.0f : Pi, c.x, c.y), Death);
}

void E3M4::w4()
{
    // Spawns on the bottom edge near the left corner, facing 3π/2.
    const int32_t x = 30 + rnd(80);
    const int32_t y = mapHeight() - 10;
    if (canPlaceGround(x, y, 2))
        spawned(4, createSpider(presetWithLimit(4, 70), 3 * Pi / 2, x, y), Death);
}

// --- E3M5 --------------------------------------------------------------------------------

E3M5::E3M5() : CampaignMission(QStringLiteral("e3m5"))
{
    table({32.0f, {180, 110, 40, 40}, 6, {{40, 405}, {200, 405}, {50, 405}, {190, 405}}});
    setShadow(GColor(0.2f, 0.8f, 1.0f, 1.0f));
    const int32_t n = p();
    box(98, 378, {Give::Bullets2, Give::Bullets2, Give::Bullets3, Give::Bullets3});
    createBarrelFreeze(179, 315);
    createBarrelFreeze(130, 170);
    createBarrelFreeze(169, 396);
    createBarrelFire(74, 278);
    box(40, 67, {Give::Grenades, Give::Bullets2, Give::Bullets2});
    itemAt(Give::Grenades, 131, 28);
    itemAt(Give::Grenades, 189, 279);
    itemAt(Give::Bullets3, 184, 38);
    itemAt(Give::Bullets3, 165, 45);
    setLoot({n + 1, n + 1, n + 2, 0, 0, 0, 0, n + 1, n + 1});
    enemyWaves({1, 2, 3, 4});
    addWave(1, 120 * n, 600);
    addWave(2, 600 * n, 2000);
    addWave(3, 400 * n, 250);
    addWave(4, 160 * n, 300);
    startWave(1);
    // Wave 1 starts at once, wave 3 next at 10000, then wave 2 at 20000 and wave 4 at 100000.
    after(10000, "w3start");
    after(20000, "w2start");
    after(100000, "w4start");
}

void E3M5::w1()
{
    const int32_t x = mapWidth() - 10;
    const int32_t y = 255 + rnd(30);
    if (!canPlaceGround(x, y, 2))
        return;
    // rnd(5) != 0 picks preset 2; otherwise preset 3.
    const int32_t preset = rnd(5) != 0 ? 2 : 3;
    spawned(1, createSpider(preset, Pi, x, y), nullptr);
}

void E3M5::w2()
{
    // Each call makes up to 16 placement attempts and spawns at every free cell, so one call can
    // add several spiders. The loop stops early only when the wave is used up.
    for (int32_t tries = 0; tries < 16; ++tries) {
        const int32_t x = 120 + rnd(100);
        if (!canPlaceGround(x, 10, 2))
            continue;
        spawned(2, createSpider(presetWithLimit(2, 50, 4), Pi / 2, x, 10), nullptr);
        if (remaining(2) == 0) {
            // The last of the wave opens the exit.
            after(5000, "endenable");
            return;
        }
    }
}

void E3M5::w3()
{
    const int32_t y = 330 + rnd(100);
    if (canPlaceGround(10, y, 2))
        spawned(3, createSpider(presetWithLimit(3, 50, 4), 0.0f, 10, y), nullptr);
}

void E3M5::w4()
{
    int32_t x = 10, y = 0;
    float heading = 0.0f;
    // rnd(2) != 0 picks the left edge. Otherwise rnd(3) != 0 picks the right edge, and the
    // remaining case picks the bottom edge.
    if (rnd(2) != 0) {
        y = 100 + rnd(130);
    } else if (rnd(3) != 0) {
        x = mapWidth() - 10;
        y = 340 + rnd(80);
        heading = Pi;
    } else {
        x = 180 + rnd(40);
        y = mapHeight() - 10;
        heading = 3 * Pi / 2;
    }
    if (canPlaceGround(x, y, 2))
        spawned(4, createSpider(presetWithLimit(4, 50, 4), heading, x, y), nullptr);
}

// --- E3M6 --------------------------------------------------------------------------------

E3M6::E3M6() : CampaignMission(QStringLiteral("e3m6"))
{
    table({30.0f, {380, 20, 40, 40}, 0, {{35, 120}, {35, 110}, {35, 130}, {35, 100}}});
    const int32_t n = p();
    setWallHealth(QStringLiteral("door"), 400.0f, QStringLiteral("secret"));
    // The trigger area at (28, 52) leads to grenadeslot, which places two grenade pickups nearby.
    trigger(28, 52, 20, 10, "grenadeslot");
    createBarrelFire(156, 113);
    createBarrelFire(176, 123);
    createBarrelFreeze(186, 46);
    createBarrelFreeze(200, 42);
    createBarrelPoison(59, 41);
    createBarrelPoison(60, 58);
    box(363, 104, {Give::Grenades, Give::Aid, Give::Bullets2, Give::Bullets3});
    setLoot({n + 1, 2 * n, 2 * n, 0, 0, 0, 0, 3, 3});
    enemyWaves({1});
    addWave(1, 1600 * n, 200);
    // Matches the single wave of 1600 per n. The death override below counts it down.
    killCounter = 1600 * n;
    deathDelay = 2000;
    startWave(1);
}

void E3M6::elementBroken(const QString &wallName)
{
    if (wallName != QLatin1String("door"))
        return;
    box(388, 149, {Give::Bullets3, Give::Bullets3, Give::Bullets3});
    box(393, 163, {Give::Bullets2, Give::Bullets2, Give::Bullets2});
    box(385, 195, {Give::Grenades, Give::Grenades});
}

void E3M6::grenadeslot()
{
    say("grenades", 200);
    itemAt(Give::Grenades, 27, 40);
    itemAt(Give::Grenades, 36, 43);
}

void E3M6::death()
{
    // Only the kill that brings killCounter to exactly zero schedules endenable, deathDelay (2000)
    // later. Any further kills push the counter below zero and do nothing.
    if (--killCounter != 0)
        return;
    after(deathDelay, "endenable");
    say("fuuuuh", 1000);
}

void E3M6::w1()
{
    const int32_t n = p();
    int32_t x = 10, y = 10;
    float heading = Pi / 2;
    // For n = 1, counts 0 to 11 out of every 20 spawn on the top edge. The rest go to the bottom
    // edge, or to the left edge when rnd(3) == 0.
    if (remaining(1) % (20 * n) < 12 * n) {
        x = 60 + rnd(360);
    } else if (rnd(3) != 0) {
        x = 20 + rnd(160);
        y = mapHeight() - 10;
        heading = 3 * Pi / 2;
    } else {
        y = 160 + rnd(60);
        heading = 0.0f;
    }
    if (!canPlaceGround(x, y, 3))
        return;
    // k comes from ranOut over the wave's full 1600·n. Both mantis arguments grow by 2.9·k; for
    // example, k = 0.5 gives 2.25 and 2.45.
    const float k = float(ranOut(remaining(1), 1600 * n));
    spawned(1, createMantis(0.8f + 2.9f * k, 1.0f + 2.9f * k, heading, x, y), Death);
}
