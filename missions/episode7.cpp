/*
 * Defines the six episode-7 missions. Each constructor lays out items, barrels and boxes, sets
 * loot, wave sizes and kill totals scaled by the player count p(), and schedules wave starts or
 * triggers by slot name. Each wave slot picks a spawn cell, returns early when placement fails,
 * and passes the creature to spawned(). E7M4 chains its spawners through spawnersLeft and the
 * spawner ids that spawnObject matches. E7M5 recolours the shadow on a timer until its kill
 * counter runs out, and E7M6 keeps an endless wave going until its gecko dies.
 */
#include "missions/episode7.h"

#include "missions/mtimer.h"
#include "world/clocks.h"
#include "world/effect.h"
#include "world/effectkinds.h"
#include "world/effectrandom.h"
#include "world/game.h"
#include "world/monster.h"
#include "world/random.h"
#include "world/worldobject.h"

#include <algorithm>
#include <cstdlib>

// --- E7M1 --------------------------------------------------------------------------------

E7M1::E7M1() : CampaignMission(QStringLiteral("e7m1"))
{
    table({32.0f, {180, 180, 40, 40}, 2, {{61, 69}, {79, 67}, {56, 91}, {45, 110}}});
    setShadow(GColor(0.7f, 0.4f, 0.5f, 1.0f));
    for (int32_t x = 25; x <= 40; x += 5)
        itemAt(Give::Grenades, x, 25);
    itemAt(Give::Bullets2, 25, 30);
    itemAt(Give::Bullets3, 25, 35);
    itemAt(Give::Bullets4, 25, 40);
    const int32_t n = p();
    setLoot({2, 3, 2, 0, 0, 0, 0, 1, 1, 1});
    enemyWaves({1});
    addWave(1, 2000 * n, 100);
    killCounter = 2000 * n;
    say("fresh", 2000);
    after(4000, "w1start");
}

void E7M1::w1()
{
    const Cell c = lineCell(2, {10, 10, 70, false}, {10, 10, 55});
    if (!canPlaceGround(c.x, c.y, 3))
        return;
    // With several players k starts far below 0: the scorps' upper size
    // does too, and the creation raises it to the smallest creature.
    const int32_t n = p();
    // Example: one player with 600 left gives k = 0.5 and an upper scorp size of 2.3; k reaches 1
    // (upper 2.8) as the wave empties.
    const float k = 1.0f - float(n * remaining(1)) / 1200.0f;
    // Worm or scorp: draws up to 400 per player give a worm. A second draw under 121 upgrades the
    // plain preset 1: a nonzero rnd(3) gives 2; otherwise a nonzero second rnd(3) gives 3 and zero
    // gives 4.
    if (rnd(600 * n + remaining(1)) <= 400 * n) {
        int32_t preset = 1;
        if (rnd(200 * n + remaining(1)) < 121) {
            if (rnd(3) != 0)
                preset = 2;
            else
                preset = rnd(3) != 0 ? 3 : 4;
        }
        spawned(1, createLightworm(preset, Pi / 4, c.x, c.y));
    } else {
        spawned(1, createScorp(1.2f, k + 1.8f, Pi / 4, c.x, c.y));
    }
}

// --- E7M2 --------------------------------------------------------------------------------

E7M2::E7M2() : CampaignMission(QStringLiteral("e7m2"))
{
    table({30.0f, {380, 70, 40, 40}, 3, {{35, 120}, {35, 130}, {35, 110}, {35, 100}}});
    healthFactor = 2.0f;
    box(354, 200, {Give::Grenades, Give::Grenades, Give::Grenades, Give::Grenades});
    box(331, 202, {Give::Bullets4, Give::Bullets3, Give::Aid});
    box(282, 202, {Give::Shield});
    createBarrelFire(301, 200);
    createBarrelFire(310, 122);
    createBarrelPoison(362, 151);
    createBarrelPoison(219, 140);
    createBarrelFreeze(233, 59);
    box(244, 60, {Give::Bullets2, Give::Bullets2});
    box(374, 60, {Give::Grenades, Give::Aid});
    box(392, 64, {Give::Invisibility});
    const int32_t n = p();
    setLoot({2, n + 1, 2 * n + 2, n + 1, 0, 3, 3, 2, 2, 2});
    enemyWaves({1, 2});
    addWave(1, 600 * n, 300);
    addWave(2, 800 * n, 200);
    // The wave totals, 600 + 800 per player, plus one.
    killCounter = 1400 * n + 1;
    deathDelay = 2000;
    countedSpawner(400.0, 400.0, 2, 5 * Pi / 4, 254, 209, 10000.0, 8);
    // Wave 2 has two starters: this trigger area and the 80000 timer below both call w2start.
    trigger(310, 140, 30, 70, "w2start");
    say("monsters", 2000);
    after(20000, "w1start");
    after(80000, "w2start");
}

// Both arguments are ignored: every spawn from any spawner is a scorp, large when rnd(4) is 0 and
// small otherwise.
WorldObject *E7M2::spawnObject(int32_t, int32_t)
{
    if (rnd(4) == 0)
        return createScorp(2.4f, 2.6f, 0.0f);
    return createScorp(1.0f, 1.8f, 0.0f);
}

void E7M2::w1()
{
    const int32_t y = rnd(220) + 10;
    if (!canPlaceGround(10, y, 3))
        return;
    const int32_t preset = rnd(3) != 0 ? 1 : lightwormChoice();
    spawned(1, createLightworm(preset, 0.0f, 10, y));
}

void E7M2::w2()
{
    const int32_t x = rnd(420) + 10;
    if (!canPlaceFly(x, 10, 3))
        return;
    const bool small = rnd(5) != 0;
    spawned(2, small ? createPtero(1.2f, 1.6f, Pi / 2, x, 10) : createPtero(3.2f, 3.6f, Pi / 2, x, 10));
}

// --- E7M3 --------------------------------------------------------------------------------

E7M3::E7M3() : CampaignMission(QStringLiteral("e7m3"))
{
    table({30.0f, {200, 20, 40, 40}, 4, {{35, 90}, {35, 80}, {35, 100}, {35, 70}}});
    setWallHealth(QStringLiteral("door"), 400.0f, QStringLiteral("secret"));
    box(59, 48, {Give::Grenades, Give::Grenades});
    box(66, 43, {Give::Bullets3, Give::Bullets4});
    for (const Cell c : {Cell{120, 35}, Cell{268, 46}, Cell{351, 134}})
        createBarrelFire(c.x, c.y);
    for (const Cell c : {Cell{70, 78}, Cell{53, 163}, Cell{305, 197}})
        createBarrelPoison(c.x, c.y);
    for (const Cell c : {Cell{53, 144}, Cell{225, 175}, Cell{227, 161}})
        createBarrelFreeze(c.x, c.y);
    box(112, 199, {Give::Aid, Give::Bullets2});
    box(295, 77, {Give::Bullets2, Give::Bullets2});
    const int32_t n = p();
    setLoot({n + 2, 2 * n + 1, n, n + 1, 0, 3, n + 2, 0, 0, 0});
    addWave(1, 1000 * n, 200);
    // No killCounter is set; the end comes only from w1 scheduling endenable once wave 1 is spent.
    startWave(1);
}

// Any broken element, whatever its name, adds one fire barrel and three boxes.
void E7M3::elementBroken(const QString &)
{
    createBarrelFire(341, 45);
    box(366, 40, {Give::Bullets4});
    box(384, 42, {Give::Grenades, Give::Grenades});
    box(391, 59, {Give::Bullets2, Give::Bullets2});
}

void E7M3::w1()
{
    const int32_t n = p();
    // The remaining count modulo 30 per player rotates spawns over three bands along the bottom.
    // For one player, 995 left gives m = 5 (west), 975 gives 15 (middle) and 985 gives 25 (east).
    const int32_t m = remaining(1) % (30 * n);
    int32_t x = 0;
    if (m < 10 * n)
        x = rnd(65) + 35;
    else if (m >= 20 * n)
        x = rnd(90) + 320;
    else
        x = rnd(70) + 160;
    const int32_t y = mapHeight() - 10;
    if (!canPlaceGround(x, y, 3))
        return;
    const float k = float(ranOut(remaining(1), 1000 * n));
    // endenable is scheduled only by a tick whose creature spawned() accepts and that leaves the
    // wave at zero remaining.
    if (spawned(1, createScorp(2.0f * k + 1.0f, 2.0f * k + 1.6f, 3 * Pi / 2, x, y), nullptr) && remaining(1) == 0)
        after(10000, "endenable");
}

// --- E7M4 --------------------------------------------------------------------------------

E7M4::E7M4() : CampaignMission(QStringLiteral("e7m4"))
{
    table({32.0f, {180, 20, 40, 40}, 5, {{35, 225}, {45, 225}, {35, 215}, {45, 215}}});
    box(118, 208, {Give::Grenades, Give::Bullets3});
    box(138, 191, {Give::Aid, Give::Bullets4});
    box(211, 110, {Give::Grenades, Give::Bullets2});
    box(215, 98, {Give::Grenades, Give::Bullets4});
    box(66, 101, {Give::Aid});
    for (const Cell c : {Cell{118, 133}, Cell{54, 117}, Cell{212, 145}, Cell{148, 186}, Cell{138, 73}})
        createBarrelFreeze(c.x, c.y);
    const int32_t n = p();
    setLoot({2 * n + 1, 2 * n + 2, n, n + 2, 0, 3, n + 1, n + 1, n + 1, n + 1});
    enemyWaves({1, 2, 3});
    addWave(1, 200 * n, 200);
    addWave(2, 500 * n, 150);
    addWave(3, 300 * n, 150);
    after(6000, "w1start");
    // spawner[0] keeps its id so that spawnObject can tell this spawner's scorps apart from the
    // mantis spawners.
    if (Monster *s = spawnerAt(1000.0, 600.0, 2, Pi / 4, 59, 108, 0.0, 8, "spawnerdeath"))
        spawner[0] = s->id;
    else
        spawnerdeath(); // the chain goes on without it
}

WorldObject *E7M4::spawnObject(int32_t spawnerId, int32_t)
{
    // Spawners that could not be made are stored as 0, so an id of 0 is answered first and never
    // matches them.
    if (spawnerId == 0)
        return nullptr;
    if (spawnerId == spawner[0])
        return createScorp(2.4f, 2.9f, 0.0f);
    if (spawnerId == spawner[1])
        return createMantis(1.2f, 1.8f, 0.0f);
    if (spawnerId == spawner[2])
        return createMantis(1.8f, 1.95f, 0.0f);
    return nullptr;
}

int32_t E7M4::grow(double a, double b, int32_t footprint, float heading, int32_t x, int32_t y)
{
    Monster *s = spawnerAt(a, b, footprint, heading, x, y, 0.0, 5, "spawnerdeath");
    // Returns 0 on failure; spawnerdeath then counts such a spawner as gone.
    if (!s)
        return 0;
    // Visual only: 10 particles per effects level, each offset by effectRandom() % 9 - 4 on both
    // axes around the spawner, with positions passed shifted left 16 bits.
    if (g_effectsOn) {
        for (int32_t i = 0; i < 10 * g_effectsLevel; ++i) {
            const int32_t dx = effectRandom() % 9 - 4;
            const int32_t dy = effectRandom() % 9 - 4;
            const float start = float(effectRandom() % 6);
            const float end = float(effectRandom() % 16);
            makeEffectOf<ScatterEffect>((x + dx) << 16, (y + dy) << 16, -200.0f, 100.0f, start, end, 200, 8.0f,
                                        GColor(1.0f, 0.9f, 0.8f, 0.6f));
        }
    }
    return s->id;
}

void E7M4::spawnerdeath()
{
    // Counted down once per spawner death, and once more when the constructor's first spawner
    // could not be made.
    --spawnersLeft;
    // Landing on 2 opens the second stage: two mantis spawners plus waves 2 and 3.
    if (spawnersLeft == 2) {
        spawner[1] = grow(400.0, 200.0, 1, Pi, 211, 121);
        spawner[2] = grow(400.0, 600.0, 2, 7 * Pi / 6, 220, 94);
        after(10000, "w2start");
        after(50000, "w3start");
        // A spawner that could not be made cannot die: it leaves the count.
        spawnersLeft -= (spawner[1] == 0 ? 1 : 0) + (spawner[2] == 0 ? 1 : 0);
    }
    // Example: if both grow calls return 0, the count drops from 2 to 0 in that same call and the
    // end is scheduled at once.
    if (spawnersLeft == 0)
        after(30000, "endenable");
}

void E7M4::w1()
{
    const Cell c = lineCell(2, {210, mapHeight() - 10, 40}, {mapWidth() - 10, 210, 40, false});
    if (!canPlaceGround(c.x, c.y, 2))
        return;
    spawned(1, createScorp(1.8f, 2.4f, 5 * Pi / 4, c.x, c.y), nullptr);
}

void E7M4::w2()
{
    const int32_t x = rnd(240) + 10;
    if (!canPlaceGround(x, 10, 2))
        return;
    spawned(2, createMantis(1.4f, 1.8f, Pi / 2, x, 10), nullptr);
}

void E7M4::w3()
{
    const Cell c = lineCell(2, {10, mapHeight() - 10, 100}, {10, 160, 90, false});
    if (!canPlaceGround(c.x, c.y, 2))
        return;
    spawned(3, createMantis(1.9f, 2.6f, 7 * Pi / 4, c.x, c.y), nullptr);
}

// --- E7M5 --------------------------------------------------------------------------------

E7M5::E7M5() : CampaignMission(QStringLiteral("e7m5"))
{
    table({30.0f, {380, 100, 40, 40}, 6, {{35, 50}, {35, 60}, {35, 40}, {35, 70}}});
    setShadow(GColor(1.0f, 1.0f, 1.0f, 1.0f));
    const int32_t n = p();
    addWave(1, 2000 * n, 300);
    addWave(2, 1500 * n, 350);
    addWave(3, 1000 * n, 300);
    addWave(4, 800 * n, 250);
    killCounter = 5300 * n;
    deathDelay = 2000;
    // If addTimer returns null, the colour is set once below and then never changes.
    shadeTimer = addTimer("shslot", 6000);
    if (shadeTimer)
        shadeTimer->start();
    // Called directly so the first colour appears without waiting 6000 for the timer.
    shslot();
    after(10000, "w1start");
    after(120000, "w2start");
    after(240000, "w3start");
    after(480000, "w4start");
}

void E7M5::shslot()
{
    const float t = float(std::min(g_gameTime, 600000));
    // s, the total shadow brightness, falls linearly from 0.9 at game time 0 to 0.55 at 300000,
    // and stays at 0.2 from 600000 on.
    const float s = 0.2f + 0.7f * (1.0f - t / 600000.0f);
    const float a = gameRandomFloat(s);
    float red = 0.0f, green = 0.0f, blue = 0.0f;
    // These draws pick red, green or blue to take a; a second channel takes a random share of s -
    // a and the third takes the rest, so the three always sum to s.
    if (rnd(3) == 0) {
        red = a;
        green = gameRandomFloat(s - a);
        blue = s - red - green;
    } else if (rnd(2) == 0) {
        green = a;
        red = gameRandomFloat(s - a);
        blue = s - red - green;
    } else {
        blue = a;
        red = gameRandomFloat(s - a);
        green = s - red - blue;
    }
    fadeShadow(GColor(red, green, blue), 0.1f);
}

void E7M5::death()
{
    // Each call takes one off killCounter; only the call that reaches zero goes on.
    if (--killCounter != 0)
        return;
    after(deathDelay, "endenable");
    // The last enemy is dead: the light stops changing and turns grey.
    if (shadeTimer)
        shadeTimer->stop();
    fadeShadow(GColor(0.8f, 0.8f, 0.8f, 1.0f), 0.08f);
}

int32_t E7M5::twoDrawPreset(int32_t n)
{
    // A first draw above 160 per player gives 1; otherwise a second draw above 100 per player
    // gives 2, else 3. Example: one player with 300 left draws twice from 500.
    if (rnd(200 * p() + remaining(n)) > 160 * p())
        return 1;
    return rnd(200 * p() + remaining(n)) > 100 * p() ? 2 : 3;
}

bool E7M5::westOrNorth(int32_t &x, int32_t &y, float &heading, int32_t size)
{
    bool west = false;
    // lineCell reports through west which line it used, and the heading follows: 0 on the west
    // line, 3π/2 otherwise. Coordinates and heading are written even when placement then fails.
    const Cell c = lineCell(2, {10, 10, 80, false}, {80, mapHeight() - 10, 80}, &west);
    x = c.x;
    y = c.y;
    heading = west ? 0.0f : 3 * Pi / 2;
    return canPlaceGround(x, y, size);
}

void E7M5::w1()
{
    int32_t x = 0, y = 0;
    float heading = 0.0f;
    if (!westOrNorth(x, y, heading, 2))
        return;
    spawned(1, createZombie(twoDrawPreset(1), heading, x, y));
}

void E7M5::w2()
{
    const int32_t x = mapWidth() - 10;
    const int32_t y = rnd(220) + 10;
    if (!canPlaceGround(x, y, 2))
        return;
    spawned(2, createSpider(twoDrawPreset(2), Pi, x, y));
}

void E7M5::w3()
{
    int32_t x = 0, y = 0;
    float heading = 0.0f;
    if (!westOrNorth(x, y, heading, 3))
        return;
    // The upper size grows as the wave empties: one player with 1000 left gets 2.0, with none left
    // 3.0.
    spawned(3, createScorp(1.0f, 3.0f - float(remaining(3)) / float(1000 * p()), heading, x, y));
}

void E7M5::w4()
{
    const int32_t x = mapWidth() - 10;
    const int32_t y = rnd(220) + 10;
    if (!canPlaceGround(x, y, 2))
        return;
    int32_t preset = 3;
    // Draws up to 160 per player give 2, or 1 when rnd(5) is 0; larger draws keep preset 3.
    if (rnd(200 * p() + remaining(2)) <= 160 * p())
        preset = rnd(5) != 0 ? 2 : 1;
    spawned(4, createAlien(preset, Pi, x, y));
}

// --- E7M6 --------------------------------------------------------------------------------

E7M6::E7M6() : CampaignMission(QStringLiteral("e7m6"))
{
    table({32.0f, {0, 0, 0, 0}, -1, {{125, 225}, {135, 225}, {115, 225}, {145, 225}}});
    healthFactor = 1.8f;
    // Endless, so only stopWave in bossdeath ends the spawning.
    addWave(1, Endless, 150);
    startWave(1);
    Monster *gecko = createGecko(Pi / 2, 127, 15);
    if (!gecko) {
        bossdeath(); // nothing left to fight
        return;
    }
    gecko->health = float(scaledHealth(30000.0 * p()));
    boss = gecko->id;
    onEvent(gecko, QStringLiteral("death"), "bossdeath");
}

void E7M6::bossdeath()
{
    stopWave(1);
    // The mission ends 5000 after the wave stops, whether the gecko died or was never made.
    after(5000, "endslot");
}

void E7M6::w1()
{
    // holdBack(1) can skip a tick before any cell is chosen.
    if (holdBack(1))
        return;
    float heading = 0.0f;
    const Cell cell = edgeCell(10, heading);
    const int32_t x = cell.x, y = cell.y;
    if (!canPlaceGround(x, y, 3))
        return;
    Monster *c = nullptr;
    // rnd(4) of 0 gives a zombie; otherwise a nonzero rnd(3) gives a bat or a scorp by rnd(2), and
    // zero gives a spider.
    if (rnd(4) == 0) {
        c = createZombie(oneInN(4), heading, x, y);
    } else if (rnd(3) != 0) {
        if (rnd(2) != 0)
            c = createBat(1.2f, 3.2f, 1.0f, x, y);
        else
            c = createScorp(1.2f, 3.2f, heading, x, y);
    } else {
        c = createSpider(oneInN(4), heading, x, y);
    }
    if (!c)
        return;
    const Give prizes[4] = {Give::Grenades, Give::Bullets2, Give::Bullets3, Give::Bullets4};
    // Each of the four items is drawn on its own, so one creature can carry several.
    for (Give g : prizes)
        if (rnd(80) == 0)
            carry(c, {g});
    // No loot (the mission counts no enemies) and no death registration.
    spawned(1, c, nullptr);
}
