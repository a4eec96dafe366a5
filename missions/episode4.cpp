/*
 * Sets up the seven E4 missions. Each constructor places boxes, barrels and items, registers waves
 * scaled by n = p() and schedules the slots that start them; the wN slots spawn one monster per
 * call on a checked cell. Beyond plain waves, slots are chained through triggers, timers and
 * onEvent. E4M2 has a broken switch that leads to a second switch and a door. E4M3 has timed
 * lightning doors and a secret exit. E4M5 has two spawners that get their zombies through
 * spawnObject. E4M6 has a brain boss, and in E4M7 breaking a box starts everything. Several slots
 * weigh presets by remaining(N), so the mix of kinds shifts as a wave thins.
 */
#include "missions/episode4.h"

#include "world/effect.h"
#include "world/effectkinds.h"
#include "world/clocks.h"
#include "world/monster.h"
#include "world/region.h"
#include "world/spawner.h"
#include "world/worldobject.h"

namespace {

// Slot name given to spawned by E4M1, E4M2 and E4M5. E4M3, E4M4, E4M6 and E4M7 pass nullptr.
const char *const Death = "death";

} // namespace

// --- E4M1 --------------------------------------------------------------------------------

E4M1::E4M1() : CampaignMission(QStringLiteral("e4m1"))
{
    table({30.0f, {380, 40, 40, 40}, 2, {{45, 40}, {55, 40}, {45, 50}, {55, 50}}});
    const int32_t n = p();
    createBarrelFreeze(44, 148);
    box(194, 143, {Give::Grenades, Give::Grenades});
    box(194, 133, {Give::Grenades, Give::Bullets3});
    box(254, 161, {Give::Aid});
    createBarrelFire(314, 132);
    itemAt(Give::Bullets2, 330, 48);
    itemAt(Give::Bullets3, 336, 32);
    enemyWaves({1, 2, 3});
    addWave(1, 200 * n, 300);
    addWave(2, 500 * n, 200);
    addWave(3, 50 * n, 800);
    // 750 per n is 200 + 500 + 50, the sum of the three wave totals.
    killCounter = 750 * n;
    deathDelay = 2000;
    // No wave starts in the constructor. Wave 1 waits 5000, wave 2 waits 20000 and wave 3 waits
    // 60000.
    after(5000, "w1start");
    after(20000, "w2start");
    after(60000, "w3start");
}

void E4M1::w1()
{
    int32_t x = 0, y = 10;
    float heading = Pi / 4;
    if (rnd(3) != 0) {
        // rnd(3) != 0 takes the bottom edge, in one of two x spans chosen by rnd(2). Otherwise the
        // spawn is on the top edge near the left corner, facing π/4.
        x = rnd(2) != 0 ? 275 + rnd(45) : 110 + rnd(50);
        y = mapHeight() - 10;
        heading = 3 * Pi / 2;
    } else {
        x = 10 + rnd(40);
    }
    if (canPlaceGround(x, y, 2))
        spawned(1, createAlien(alienPair(5), heading, x, y), Death);
}

void E4M1::w2()
{
    int32_t x = 10, y = 10;
    float heading = 0.0f;
    if (rnd(3) == 0) {
        heading = 7 * Pi / 4;
        if (rnd(2) != 0) {
            y = 180 + rnd(50);
        } else {
            x = 10 + rnd(40);
            y = mapHeight() - 10;
        }
    } else if (rnd(2) != 0) {
        x = 220 + rnd(60);
        heading = Pi / 2;
    } else {
        x = mapWidth() - 10;
        y = 10 + rnd(90);
        heading = 3 * Pi / 4;
    }
    if (!canPlaceGround(x, y, 2))
        return;
    // Preset 1 unless rnd(3) == 0. In that case a second draw gives preset 3, or preset 2 when
    // rnd(4) == 0.
    int32_t preset = 1;
    if (rnd(3) == 0)
        preset = rnd(4) != 0 ? 3 : 2;
    spawned(2, createZombie(preset, heading, x, y), Death);
}

void E4M1::w3()
{
    const int32_t x = 220 + rnd(60);
    if (canPlaceGround(x, 10, 2))
        spawned(3, createAlien(alienPair(3), Pi / 2, x, 10), Death);
}

// --- E4M2 --------------------------------------------------------------------------------

E4M2::E4M2() : CampaignMission(QStringLiteral("e4m2"))
{
    table({30.0f, {380, 142, 40, 40}, 3, {{38, 31}, {48, 31}, {38, 41}, {48, 41}}});
    const int32_t n = p();
    box(91, 67, {Give::Grenades, Give::Grenades, Give::Invisibility});
    createBarrelFire(103, 91);
    createBarrelFire(66, 152);
    createBarrelFire(360, 106);
    box(129, 196, {Give::Shield, Give::Aid});
    createBarrelPoison(175, 199);
    createBarrelPoison(205, 148);
    createBarrelFreeze(305, 136);
    createBarrelFreeze(295, 63);
    box(317, 174, {Give::Grenades, Give::Bullets3});
    setWallHealth(QStringLiteral("secretdoor"), 600.0f, QStringLiteral("secret"));
    switchFx = switchEffect(361, 78, Pi, GColor(0.0f, 1.0f, 0.0f, 1.0f));
    doorFx = doorEffect(324, 133, 347, 101, GColor(1.0f, 1.0f, 1.0f, 1.0f));
    // The periods are not shared out among the players here.
    enemyWaves({1, 2, 3, 4});
    addWave(1, 250 * n, 200, false);
    addWave(2, 600 * n, 200, false);
    addWave(3, 500 * n, 200, false);
    addWave(4, 800 * n, 200, false);
    // 2150 per n is 250 + 600 + 500 + 800, the sum of the four wave totals.
    killCounter = 2150 * n;
    deathDelay = 2000;
    // Only the first switch is armed here. firstSwitch arms the second one, which opens the door
    // and leads on to waves 3 and 4.
    trigger(353, 67, 10, 10, "firstSwitch", 2000);
    startWave(1);
    after(40000, "w2start");
}

void E4M2::elementBroken(const QString &wallName)
{
    if (wallName != QLatin1String("secretdoor"))
        return;
    box(192, 50, {Give::Grenades, Give::Grenades, Give::Grenades});
    box(176, 56, {Give::Bullets2, Give::Bullets3});
}

void E4M2::firstSwitch()
{
    if (g_effectsOn) {
        dropEffect(switchFx);
        // The positions for these two effects are shifted left 16 bits (361 << 16 is 361 · 65536),
        // unlike the plain cells passed to switchEffect.
        makeEffectOf<BrokenSparksEffect>(361 << 16, 78 << 16, Pi, 1000);
        const float smoke[5] = {0.0f, 0.0f, 2.0f, 4.0f, 4.0f};
        makeEffectOf<SmokeEffect>(361 << 16, 78 << 16, smoke, GColor(0.4f, 0.4f, 0.4f, 1.0f), 3000);
        // The new switch effect at (295, 205) marks where the second trigger is set below, at
        // (285, 195).
        switchFx = switchEffect(295, 205, 5 * Pi / 6, GColor(0.0f, 0.0f, 1.0f, 1.0f));
    }
    say("brokenswitch", 500);
    trigger(285, 195, 10, 10, "secondSwitch", 2000);
}

void E4M2::secondSwitch()
{
    // Drops whatever effect switchFx holds at this point, whether or not effects are on.
    dropEffect(switchFx);
    openDoor(QStringLiteral("door"), doorFx);
    // Wave 3 starts 4000 after the door opens, and the w3start override below then schedules wave
    // 4.
    after(4000, "w3start");
}

// Overrides the base w3start so that wave 4 follows wave 3 by 20000 instead of being started from
// the constructor.
void E4M2::w3start()
{
    startWave(3);
    after(20000, "w4start");
}

void E4M2::w1()
{
    const int32_t x = 205 + rnd(90);
    const int32_t y = mapHeight() - 10;
    if (canPlaceGround(x, y, 2))
        spawned(1, createSpider(oneInN(5), 3 * Pi / 2, x, y), Death);
}

void E4M2::w2()
{
    int32_t x = 10, y = 10;
    float heading = 0.0f;
    if (rnd(2) != 0) {
        y = 10 + rnd(150);
    } else {
        x = 260 + rnd(140);
        heading = Pi / 2;
    }
    if (canPlaceGround(x, y, 2))
        spawned(2, createZombie(oneInN(5), heading, x, y), Death);
}

void E4M2::w3()
{
    int32_t x = 0, y = 0;
    float heading = 3 * Pi / 2;
    if (rnd(2) != 0) {
        x = 330 + rnd(50);
        y = mapHeight() - 10;
    } else {
        x = mapWidth() - 10;
        y = 142 + rnd(45);
        heading = Pi;
    }
    if (!canPlaceGround(x, y, 2))
        return;
    if (rnd(2) != 0)
        spawned(3, createSpider(oneInN(5), heading, x, y), Death);
    else
        spawned(3, createZombie(oneInN(5), heading, x, y), Death);
}

void E4M2::w4()
{
    const int32_t y = 10 + rnd(220);
    if (!canPlaceFly(10, y, 3))
        return;
    // rnd(5) != 0 gives the 1.0/1.8 bat; otherwise it gives the 3.2/3.4 bat. Both start at the
    // left edge facing 0.
    Monster *bat = rnd(5) != 0 ? createBat(1.0f, 1.8f, 0.0f, 10, y) : createBat(3.2f, 3.4f, 0.0f, 10, y);
    spawned(4, bat, Death);
}

// --- E4M3 --------------------------------------------------------------------------------

E4M3::E4M3() : CampaignMission(QStringLiteral("e4m3"))
{
    table({32.0f, {20, 156, 40, 40}, 4, {{35, 240}, {35, 250}, {35, 230}, {35, 260}}});
    const int32_t n = p();
    box(108, 194, {Give::Grenades, Give::Bullets2, Give::Bullets2});
    box(255, 134, {Give::Grenades, Give::Aid});
    box(129, 43, {Give::Grenades, Give::Bullets3, Give::Bullets3});
    box(83, 177, {Give::Grenades, Give::Bullets2, Give::Bullets3});
    createBarrelPoison(221, 42);
    createBarrelPoison(121, 116);
    // Three doors, each with its own effect id, opened in turn by d1open, d2open and d3open on the
    // timers below.
    doorFx[0] = doorEffect(216, 149, 256, 149, GColor(0.0f, 0.0f, 1.0f, 1.0f));
    doorFx[1] = doorEffect(246, 47, 259, 73, GColor(0.0f, 1.0f, 0.0f, 1.0f));
    doorFx[2] = doorEffect(41, 146, 81, 147, GColor(1.0f, 0.0f, 0.0f, 1.0f));
    enemyWaves({1, 2, 3, 4});
    addWave(1, 120 * n, 250);
    addWave(2, 160 * n, 250);
    addWave(3, 1200 * n, 250);
    addWave(4, 400 * n, 350);
    // Timeline: wave 1 at 2000, wave 2 at 30000, door 1 at 70000, wave 3 at 75000, door 2 at
    // 80000, wave 4 at 120000 and door 3 at 180000.
    after(2000, "w1start");
    after(30000, "w2start");
    after(70000, "d1open");
    after(75000, "w3start");
    after(80000, "d2open");
    after(120000, "w4start");
    after(180000, "d3open");
    // Open from the start, behind the three doors.
    endenable();
}

void E4M3::d1open()
{
    openDoor(QStringLiteral("door1"), doorFx[0]);
}

void E4M3::d2open()
{
    openDoor(QStringLiteral("door2"), doorFx[1]);
    if (g_effectsOn) {
        // Thirteen splinters (i from 0 to 12) from (246, 47) to (258, 71), following the door2
        // effect line from (246, 47) to (259, 73).
        for (int32_t i = 0; i <= 12; ++i)
            splinterAt(246 + i, 47 + 2 * i);
    }
}

void E4M3::d3open()
{
    openDoor(QStringLiteral("door3"), doorFx[2]);
}

void E4M3::gosecret()
{
    // Leaves this mission through finishMission with 7, unlike the normal exit opened by
    // endenable.
    finishMission(7);
}

void E4M3::w1()
{
    const int32_t x = 222 + rnd(35);
    const int32_t y = mapHeight() - 10;
    if (!canPlaceGround(x, y, 2))
        return;
    // rnd(3) != 0 picks preset 1; otherwise preset 2.
    const int32_t preset = rnd(3) != 0 ? 1 : 2;
    spawned(1, createSpider(preset, 3 * Pi / 2, x, y), nullptr);
}

void E4M3::w2()
{
    int32_t x = 10, y = 0;
    if (rnd(3) != 0) {
        x = 10 + rnd(100);
        y = mapHeight() - 10;
    } else {
        y = 230 + rnd(60);
    }
    if (canPlaceGround(x, y, 2))
        spawned(2, createSpider(oneInN(4), 7 * Pi / 4, x, y), nullptr);
}

void E4M3::w3()
{
    const int32_t n = p();
    int32_t x = 0, y = 10;
    float heading = Pi / 2;
    if (rnd(3) != 0) {
        x = mapWidth() - 10;
        y = 10 + rnd(80);
        heading = Pi;
    } else {
        x = 250 + rnd(50);
    }
    if (!canPlaceGround(x, y, 2))
        return;
    // The range shrinks as the wave thins. For n = 1 it goes from 1300 (1200 left) to 100 (0
    // left), so the first draw falls at or below 80 more and more often and moves the preset off
    // 3. The second draw then picks 1 or 2 against the same 80.
    const int32_t range = 100 * n + remaining(3);
    int32_t preset = 3;
    if (rnd(range) <= 80 * n)
        preset = rnd(range) > 80 * n ? 1 : 2;
    spawned(3, createAlien(preset, heading, x, y), nullptr);
    // The secret region is made once, after the spawn that empties wave 3. secretRegion guards
    // against making it a second time.
    if (remaining(3) == 0 && secretRegion == 0) {
        // The way to the secret mission.
        Region *secret = createRegion(240, 20, 40, 40, true, true, 1000, "gosecret", true);
        // A null region leaves secretRegion at 0.
        secretRegion = secret ? secret->id : 0;
    }
}

void E4M3::w4()
{
    int32_t x = 10, y = 10;
    float heading = 0.0f;
    // rnd(5) < 2 picks the bottom edge. Otherwise rnd(3) == 0 picks the left edge low, rnd(2) != 0
    // picks the top edge, and the remaining case picks the left edge higher up.
    if (rnd(5) < 2) {
        x = 10 + rnd(110);
        y = mapHeight() - 10;
        heading = 3 * Pi / 2;
    } else if (rnd(3) == 0) {
        y = 230 + rnd(60);
    } else if (rnd(2) != 0) {
        x = 40 + rnd(25);
        heading = Pi / 2;
    } else {
        y = 160 + rnd(35);
    }
    if (canPlaceGround(x, y, 2))
        spawned(4, createSpider(oneInN(4), heading, x, y), nullptr);
}

// --- E4M4 --------------------------------------------------------------------------------

E4M4::E4M4() : CampaignMission(QStringLiteral("e4m4"))
{
    table({32.0f, {60, 20, 40, 40}, 5, {{205, 310}, {205, 300}, {205, 320}, {205, 330}}});
    const int32_t n = p();
    createBarrelFire(154, 397);
    box(80, 354, {Give::Aid, Give::Bullets3});
    box(60, 119, {Give::Grenades, Give::Bullets2});
    createBarrelPoison(110, 221);
    createBarrelPoison(120, 221);
    setLoot({n, 3 * n, n + 1, 2, 0, 3, 2, 3 * n, 3 * n});
    enemyWaves({1, 2, 3, 4, 5});
    addWave(1, 500 * n, 200);
    addWave(2, 280 * n, 300);
    addWave(3, 260 * n, 250);
    addWave(4, 220 * n, 250);
    addWave(5, 400 * n, 150);
    // Wave 2 starts from this trigger area. Every other wave, including wave 1 at 2000, starts on
    // a timer.
    trigger(80, 155, 40, 80, "w2start");
    after(2000, "w1start");
    after(60000, "w3start");
    after(90000, "w4start");
    after(110000, "w5start");
}

void E4M4::w1()
{
    int32_t x = 0, y = 0;
    float heading = 3 * Pi / 2;
    if (rnd(3) != 0) {
        x = 75 + rnd(60);
        y = mapHeight() - 10;
    } else {
        x = mapWidth() - 10;
        y = 275 + rnd(80);
        heading = Pi;
    }
    if (canPlaceGround(x, y, 2))
        spawned(1, createSpider(oneInN(4), heading, x, y), nullptr);
}

void E4M4::w2()
{
    const int32_t x = mapWidth() - 10;
    const int32_t y = 140 + rnd(60);
    if (canPlaceGround(x, y, 2))
        spawned(2, createZombie(oneInN(4), Pi, x, y), nullptr);
}

void E4M4::w3()
{
    const int32_t y = 280 + rnd(50);
    if (canPlaceGround(10, y, 2))
        spawned(3, createAlien(alienPair(6), 0.0f, 10, y), nullptr);
}

void E4M4::w4()
{
    const int32_t y = 60 + rnd(40);
    if (canPlaceGround(10, y, 2))
        spawned(4, createSpider(oneInN(3), 0.0f, 10, y), nullptr);
}

void E4M4::w5()
{
    const int32_t n = p();
    const int32_t y = 180 + rnd(60);
    if (!canPlaceGround(10, y, 3))
        return;
    int32_t preset = 1;
    // For n = 1 with 400 left, the draw is over 500 and must be at most 80 to move the preset off
    // 1. With 0 left the draw is over 100, so most draws move it.
    if (rnd(100 * n + remaining(5)) <= 80 * n)
        preset = rnd(3) != 0 ? 2 : 3;
    // spawned's result gates the check, so endenable is scheduled only after a spawn that
    // succeeded and left wave 5 empty.
    if (spawned(5, createZombie(preset, Pi, 10, y), nullptr) && remaining(5) == 0)
        after(2000, "endenable");
}

// --- E4M5 --------------------------------------------------------------------------------

E4M5::E4M5() : CampaignMission(QStringLiteral("e4m5"))
{
    table({32.0f, {180, 80, 40, 40}, 6, {{80, 205}, {90, 205}, {100, 205}, {110, 205}}});
    const int32_t n = p();
    box(148, 206, {Give::Grenades, Give::Bullets3});
    // Each spawner's id is kept so that spawnObject can tell the two apart. A null spawner leaves
    // its slot at 0.
    if (Monster *s = spawnerAt(200.0, 300.0, 2, 5 * Pi / 4, 157, 178, 10000.0 * n, KindZombie, "death"))
        spawners[0] = s->id;
    if (Monster *s = spawnerAt(300.0, 400.0, 2, 4 * Pi / 3, 170, 159, 15000.0 * n, KindZombie, "death")) {
        s->color = GColor(0.7f, 1.0f, 0.6f, 1.0f);
        spawners[1] = s->id;
    }
    pool.left = 5000.0f;
    setLoot({2 * n + 2, 3 * (n + 1), 2 * n + 2, n + 2, 0, 2, 2, 3 * n + 2, 3 * n + 2, 3 * n + 2});
    enemyWaves({1});
    addWave(1, 2000 * n, 150);
    // 2000·n for the wave plus 2 for the spawners. The loop below takes one off for each spawner
    // that was never made.
    killCounter = 2000 * n + 2;
    deathDelay = 2000;
    // A spawner the table had no room for cannot die: it leaves the count.
    for (int32_t id : spawners)
        if (id == 0)
            forgo();
    after(2000, "w1start");
}

// Maps the asking spawner to a zombie preset: 1 for the first spawner, 2 for the second. Any other
// id gets nullptr. Each zombie made is spent from pool, which the constructor sets to 5000.
WorldObject *E4M5::spawnObject(int32_t spawnerId, int32_t)
{
    int32_t preset = 0;
    // The id != 0 test keeps an unmade spawner, whose slot is 0, from matching a spawnerId of 0.
    if (spawnerId != 0 && spawnerId == spawners[0])
        preset = 1;
    else if (spawnerId != 0 && spawnerId == spawners[1])
        preset = 2;
    else
        return nullptr;
    Monster *z = createZombie(preset, 0.0f);
    pool.spend(z);
    return z;
}

void E4M5::w1()
{
    const int32_t n = p();
    int32_t x = 10, y = 10;
    float heading = 0.0f;
    if (rnd(2) != 0) {
        y = 10 + rnd(220);
    } else {
        x = 10 + rnd(220);
        heading = Pi / 2;
    }
    if (!canPlaceGround(x, y, 2))
        return;
    // For n = 1, the range falls from 2200 to 200 as the wave runs out. A first draw at or below
    // 160 moves the preset off 1, and a second draw against 160 picks 2 or 3.
    const int32_t range = 200 * n + remaining(1);
    int32_t preset = 1;
    if (rnd(range) <= 160 * n)
        preset = rnd(range) > 160 * n ? 2 : 3;
    spawned(1, createSpider(preset, heading, x, y), Death);
}

// --- E4M6 --------------------------------------------------------------------------------

E4M6::E4M6() : CampaignMission(QStringLiteral("e4m6"))
{
    table({32.0f, {80, 20, 40, 40}, 0, {{100, 400}, {110, 400}, {120, 400}, {130, 400}}});
    const int32_t n = p();
    createBarrelFire(86, 340);
    createBarrelFire(92, 331);
    box(106, 259, {Give::Grenades, Give::Bullets2, Give::Bullets2});
    createBarrelPoison(122, 160);
    box(114, 129, {Give::Grenades, Give::Aid, Give::Bullets3});
    itemAt(Give::Bullets3, 207, 33);
    itemAt(Give::Bullets3, 207, 43);
    enemyWaves({1, 2, 3, 4, 5});
    addWave(1, 500 * n, 150);
    addWave(2, 600 * n, 150);
    addWave(3, 800 * n, 100);
    addWave(4, 300 * n, 300);
    addWave(5, 700 * n, 150);
    // The boss sequence starts from whichever comes first, the trigger area or the 80000 timer.
    // bossFlag makes sure it runs once.
    trigger(20, 120, 80, 30, "bossslot");
    after(80000, "bossslot");
    startWave(1);
    after(30000, "w2start");
    after(60000, "w3start");
}

void E4M6::bossslot()
{
    if (bossFlag)
        return;
    bossFlag = true;
    startWave(4);
    // Waves 4 and 5 start with the boss call and have no timers of their own.
    startWave(5);
    after(20000, "bossstart");
    say("boss", 22000);
}

void E4M6::bossstart()
{
    Monster *brain = createBrain(Pi, mapWidth() - 10, 100);
    if (!brain) {
        // A full object table: with no boss to kill the exit would never
        // open; the mission goes on as if it had died.
        bossdeath();
        return;
    }
    // The brain's health scales with p() through scaledHealth: 15000 for one, 30000 before scaling
    // for two.
    brain->health = float(scaledHealth(15000.0 * p()));
    onEvent(brain, QStringLiteral("death"), "bossdeath");
    // The exit opens only through the death event wired just above, or through the null branch.
    boss = brain->id;
}

void E4M6::bossdeath()
{
    // The exit opens 2000 after the boss dies.
    after(2000, "endenable");
}

void E4M6::w1()
{
    const int32_t x = mapWidth() - 10;
    const int32_t y = 160 + rnd(200);
    if (canPlaceGround(x, y, 2))
        spawned(1, createZombie(oneInN(4), Pi, x, y), nullptr);
}

void E4M6::w2()
{
    const int32_t x = 10 + rnd(130);
    const int32_t y = mapHeight() - 10;
    if (!canPlaceGround(x, y, 2))
        return;
    const int32_t preset = rnd(3) != 0 ? 2 : 3;
    spawned(2, createZombie(preset, 3 * Pi / 2, x, y), nullptr);
}

void E4M6::w3()
{
    const int32_t y = 140 + rnd(130);
    if (canPlaceGround(10, y, 2))
        spawned(3, createZombie(1, 0.0f, 10, y), nullptr);
}

void E4M6::w4()
{
    const int32_t n = p();
    const int32_t x = mapWidth() - 10;
    const int32_t y = 10 + rnd(110);
    if (!canPlaceGround(x, y, 3))
        return;
    int32_t preset = 1;
    // For n = 1 the draw is over 100 plus what is left; a result at or below 50 moves the preset
    // off 1, to 2 or 3.
    if (rnd(100 * n + remaining(4)) <= 50 * n)
        preset = rnd(3) != 0 ? 2 : 3;
    spawned(4, createZombie(preset, Pi, x, y), nullptr);
}

void E4M6::w5()
{
    const int32_t n = p();
    const int32_t x = 10 + rnd(220);
    const int32_t y = mapHeight() - 10;
    if (!canPlaceFly(x, y, 3))
        return;
    // The 3.2/3.6 bat is chosen when the draw is at or below 40·n. That happens more often as
    // remaining(5) falls toward 0.
    Monster *bat = rnd(100 * n + remaining(5)) > 40 * n ? createBat(1.2f, 1.6f, 3 * Pi / 2, x, y)
                                                         : createBat(3.2f, 3.6f, 3 * Pi / 2, x, y);
    spawned(5, bat, nullptr);
}

// --- E4M7 --------------------------------------------------------------------------------

E4M7::E4M7() : CampaignMission(QStringLiteral("e4m7"))
{
    table({40.0f, {20, 47, 40, 40}, 4, {{30, 70}, {30, 60}, {30, 80}, {30, 50}}});
    const int32_t n = p();
    // The door's health is -1 and it is named "secret". fslot opens it later with openWall.
    setWallHealth(QStringLiteral("door"), -1.0f, QStringLiteral("secret"));
    box(60, 97, {Give::Bullets2, Give::Bullets2});
    box(100, 40, {Give::Bullets2, Give::Bullets2});
    box(70, 97, {Give::Bullets3, Give::Bullets3});
    box(110, 40, {Give::Bullets3, Give::Bullets3});
    box(80, 97, {Give::Grenades, Give::Grenades});
    box(120, 40, {Give::Grenades, Give::Grenades});
    // An empty box whose only contents are Weapon4, added once per n.
    WorldObject *guns = box(150, 62);
    for (int32_t i = 0; i < n; ++i)
        carry(guns, {Give::Weapon4});
    // Breaking this box is what starts the mission: boxslot runs on its death event.
    onEvent(guns, QStringLiteral("death"), "boxslot");
    // Wave 1 is registered but not started; boxslot starts it.
    addWave(1, 400 * n, 200);
}

void E4M7::boxslot()
{
    startWave(1);
    // After the box breaks, the door opens at 10000 and the exit at 80000, whether or not the
    // farshman has been killed.
    after(10000, "fslot");
    after(80000, "endenable");
}

void E4M7::fslot()
{
    openWall(QStringLiteral("door"));
    box(55, 149, {Give::Grenades, Give::Grenades, Give::Grenades});
    box(49, 135, {Give::Bullets4, Give::Bullets3, Give::Bullets2});
    // A null farshman is skipped. Otherwise its health scales like the E4M6 boss, from 7000 per
    // p().
    if (Monster *f = createFarshman(0.0f, 73, 143))
        f->health = float(scaledHealth(7000.0 * p()));
}

void E4M7::w1()
{
    const int32_t y = 40 + rnd(50);
    if (!canPlaceGround(10, y, 3))
        return;
    int32_t preset = 2;
    // Preset 2 unless rnd(4) == 0. In that case rnd(2) picks preset 1 or 3.
    if (rnd(4) == 0)
        preset = rnd(2) != 0 ? 1 : 3;
    spawned(1, createZombie(preset, 0.0f, 10, y), nullptr);
}
