/*
 * Sets up the ten missions E5M1 to E5M10. Each constructor lays out its map with boxes, items,
 * barrels and breakable walls, sets the loot and the waves, places any spawners, and then starts
 * waves at once, later through after(), or when the player steps into a trigger. Each wN slot
 * tries to place one creature for wave N, returns early when canPlaceGround or canPlaceFly refuses
 * the spot, and hands what it made to spawned(). spawnObject overrides choose the creature for a
 * spawner by its id, and elementBroken overrides add loot once a wall breaks. E5M1 and E5M4 also
 * keep state across calls: a live count in E5M1, and in E5M4 a chain of switch triggers whose last
 * step checks whether the spawner has already died.
 */
#include "missions/episode5.h"

#include "missions/mtimer.h"
#include "world/clocks.h"
#include "world/effect.h"
#include "world/monster.h"
#include "world/random.h"
#include "world/region.h"
#include "world/worldobject.h"

// --- E5M1 --------------------------------------------------------------------------------

E5M1::E5M1() : CampaignMission(QStringLiteral("e5m1"))
{
    table({30.0f, {380, 60, 40, 40}, 2, {{120, 205}, {130, 205}, {110, 205}, {100, 205}}, 10000});
    setShadow(GColor(0.2f, 0.6f, 0.1f, 1.0f));
    // Six cells, one grenade item on each.
    for (const Cell c : {Cell{151, 97}, Cell{156, 101}, Cell{160, 93}, Cell{179, 79}, Cell{185, 83}, Cell{160, 78}})
        itemAt(Give::Grenades, c.x, c.y);
    box(329, 165, {Give::Grenades, Give::Grenades, Give::Bullets3, Give::Bullets3});
    box(346, 163, {Give::Aid});
    // The budget is 10000 per p(); bigScorp and w0 spend from it for each scorpion they create.
    budget.left = 10000.0f * float(p());
    // Line regions sit at x = 200, 250 and 300 (200 + 50 * i). Each one is 20 wide and as tall as
    // the map, and its slot is r1slot, r2slot or r3slot. An id is stored only when
    // createSoldierRegion returns a region.
    const char *lineSlot[3] = {"r1slot", "r2slot", "r3slot"};
    for (int32_t i = 0; i < 3; ++i)
        if (Region *r = createSoldierRegion(200 + 50 * i, 0, 20, mapHeight(), false, true, 0, lineSlot[i], false))
            line[i] = r->id;
    // Wave 0 is endless and starts here. Waves 1 to 3 get a count of 0, which startLine replaces
    // when a line is reached.
    addWave(0, Endless, 100);
    for (int32_t n = 1; n <= 3; ++n)
        addWave(n, 0, 80);
    startWave(0);
}

void E5M1::w0()
{
    // Together with the ++ and the -- in w0death, this cap keeps at most 501 wave-0 scorpions
    // alive at one time.
    if (w0Alive >= 501)
        return;
    const int32_t x = rnd(220) + 10;
    if (!canPlaceGround(x, 10, 1))
        return;
    Monster *s = createScorp(1.4f, 1.9f, Pi / 2, x, 10);
    if (!s)
        return;
    // Only a draw of 0 from rnd(200) gives this scorpion a grenade to carry.
    if (rnd(200) == 0)
        carry(s, {Give::Grenades});
    budget.spend(s);
    // Registers w0death as the slot for this scorpion's death, so w0Alive goes down when it dies.
    spawned(0, s, "w0death");
    ++w0Alive;
}

void E5M1::w0death()
{
    --w0Alive;
}

void E5M1::bigScorp(int32_t n, float minSize, float maxSize, int32_t placement)
{
    // Creates nothing while the global object count is above 1000.
    if (g_objectCount > 1000)
        return;
    // Big scorpions enter at the right edge, 10 in from it, facing Pi. y is at least 30.
    const int32_t x = mapWidth() - 10;
    const int32_t y = rnd(110) + 30;
    if (!canPlaceGround(x, y, placement))
        return;
    Monster *s = createScorp(minSize, maxSize, Pi, x, y);
    budget.spend(s);
    // No loot (the mission counts no enemies) and no death registration.
    spawned(n, s, nullptr);
}

void E5M1::w1() { bigScorp(1, 2.4f, 2.8f, 2); }
void E5M1::w2() { bigScorp(2, 2.8f, 3.4f, 3); }
void E5M1::w3() { bigScorp(3, 3.5f, 3.9f, 3); }

void E5M1::lines(int32_t off)
{
    // Disables only line[off] and enables the other two. For example, off = 1 turns off the region
    // at x = 250.
    for (int32_t i = 0; i < 3; ++i)
        if (Region *r = regionById(line[i]))
            r->setEnabled(i != off);
}

void E5M1::startLine(int32_t n, int32_t count)
{
    // Line n is at index n - 1, so the region that was just reached switches off and the other two
    // stay on.
    lines(n - 1);
    // Sets the count before startWave so that the wave starts with the new value.
    wave[n].count = count;
    startWave(n);
}

void E5M1::r1slot()
{
    startLine(1, 500 * p());
}

void E5M1::r2slot()
{
    after(3000, "enddisable");
    startLine(2, 400 * p());
}

void E5M1::r3slot()
{
    after(40000, "endenable");
    startLine(3, 300 * p());
}

// --- E5M2 --------------------------------------------------------------------------------

E5M2::E5M2() : CampaignMission(QStringLiteral("e5m2"))
{
    table({30.0f, {380, 20, 40, 40}, 3, {{30, 120}, {30, 110}, {30, 130}, {30, 100}}});
    setShadow(GColor(0.8f, 0.5f, 0.5f, 1.0f));
    // The door takes 400 damage before it breaks. Breaking it runs elementBroken below.
    setWallHealth(QStringLiteral("door"), 400.0f, QStringLiteral("secret"));
    box(110, 188, {Give::Aid, Give::Aid});
    box(120, 188, {Give::Grenades, Give::Grenades});
    box(130, 188, {Give::Bullets3, Give::Bullets3});
    createBarrelPoison(140, 36);
    createBarrelFreeze(148, 45);
    createBarrelFire(174, 61);
    createBarrelFire(200, 46);
    const int32_t n = p();
    // With n = 2 the loot list is {6, 3, 3, 3, 0, 3, 2, 2, 2, 2}.
    setLoot({3 * n, n + 1, n + 1, n + 1, 0, n + 1, 2, 2, 2, 2});
    enemyWaves({1, 2});
    addWave(1, 1000 * n, 300);
    addWave(2, 1600 * n, 150);
    // Equals the two wave counts, 1000n + 1600n. Every mission in this file that sets killCounter
    // makes it the sum of its wave counts plus one for each countedSpawner.
    killCounter = 2600 * n;
    deathDelay = 2000;
    after(4000, "w1start");
    after(60000, "w2start");
}

// Ignores the wall name and adds this loot for any broken element. In this mission only the door
// is given wall health.
void E5M2::elementBroken(const QString &)
{
    createBarrelPoison(220, 150);
    box(352, 130, {Give::Bullets2, Give::Bullets2, Give::Bullets2, Give::Bullets2});
    box(323, 135, {Give::Bullets4, Give::Bullets3, Give::Bullets4, Give::Bullets3});
    box(374, 136, {Give::Grenades, Give::Grenades, Give::Grenades, Give::Grenades, Give::Grenades});
    box(300, 190, {Give::Bullets2, Give::Bullets2, Give::Bullets2, Give::Bullets3, Give::Bullets3});
    box(320, 192, {Give::Grenades, Give::Grenades});
}

void E5M2::w1()
{
    const Cell c = lineCell(3, {200, 10, 220}, {10, 10, 110});
    if (!canPlaceGround(c.x, c.y, 3))
        return;
    // k raises only the maximum size. With k = 0.5 the scorpion's size runs from 1.2 to 2.8.
    const float k = float(ranOut(remaining(1), 1000 * p()));
    spawned(1, createScorp(1.2f, 1.8f + 2.0f * k, Pi / 2, c.x, c.y));
}

void E5M2::w2()
{
    const int32_t x = rnd(420) + 10;
    const int32_t y = mapHeight() - 10;
    if (!canPlaceGround(x, y, 3))
        return;
    // The fixed threshold of 51 is compared with a draw whose bound is 200 * p() + remaining(2).
    // As the wave runs down, the bound shrinks and big pterosaurs become more likely. With p() = 1
    // the bound starts at 1800.
    const bool big = rnd(200 * p() + remaining(2)) < 51;
    spawned(2, big ? createPtero(3.4f, 3.8f, 3 * Pi / 2, x, y) : createPtero(1.2f, 1.8f, 3 * Pi / 2, x, y));
}

// --- E5M3 --------------------------------------------------------------------------------

E5M3::E5M3() : CampaignMission(QStringLiteral("e5m3"))
{
    table({30.0f, {240, 100, 40, 40}, 4, {{30, 70}, {30, 60}, {30, 80}, {30, 50}}});
    createBarrelFire(124, 127);
    itemAt(Give::Grenades, 181, 247);
    itemAt(Give::Grenades, 223, 241);
    itemAt(Give::Bullets4, 232, 230);
    itemAt(Give::Bullets4, 238, 238);
    createBarrelFreeze(244, 156);
    const int32_t n = p();
    setLoot({3 * n, 2 * n + 3, n + 3, n + 2, 0, 2, 2, 3, 3, 3});
    enemyWaves({1, 2});
    addWave(1, 2000 * n, 200);
    addWave(2, 1000 * n, 400);
    // Equals the two wave counts (2000n + 1000n) plus 1 for the countedSpawner.
    killCounter = 3000 * n + 1;
    deathDelay = 2000;
    // A zero id means no spawner was made. In that case no weapons are carried and the waves still
    // start.
    if (const int32_t id = countedSpawner(200.0, 200.0, 2, Pi / 6, 79, 181, 0.0, 8)) {
        // The spawner object carries one Weapon4 for each unit of p().
        for (int32_t i = 0; i < n; ++i)
            carry(objectById(id), {Give::Weapon4});
    }
    startWave(1);
    startWave(2);
}

WorldObject *E5M3::spawnObject(int32_t, int32_t)
{
    // Only one spawner exists here, so the id and kind are ignored.
    return createScorp(1.0f, 1.9f, 0.0f);
}

void E5M3::w1()
{
    const int32_t x = rnd(280) + 10;
    if (!canPlaceGround(x, 10, 1))
        return;
    spawned(1, createMantis(1.0f, 1.8f, Pi / 2, x, 10));
}

void E5M3::w2()
{
    // The second point passes false as its fourth field, unlike the first.
    const Cell c = lineCell(3, {170, mapHeight() - 10, 120}, {mapWidth() - 10, 240, 50, false});
    if (!canPlaceGround(c.x, c.y, 3))
        return;
    spawned(2, createMantis(2.4f, 3.4f, 5 * Pi / 4, c.x, c.y));
}

// --- E5M4 --------------------------------------------------------------------------------

E5M4::E5M4() : CampaignMission(QStringLiteral("e5m4"))
{
    table({30.0f, {310, 180, 40, 40}, 5, {{30, 70}, {30, 60}, {30, 80}, {30, 50}}});
    setShadow(GColor(0.4f, 0.4f, 0.6f, 1.0f));
    // healthFactor is 1.5 here, 1.2 in E5M5, 2.0 in E5M7 and E5M8, and 1.5 in E5M9.
    healthFactor = 1.5f;
    box(254, 211, {Give::Grenades, Give::Aid});
    box(254, 201, {Give::Bullets2, Give::Bullets2});
    box(254, 191, {Give::Bullets2, Give::Bullets3});
    itemAt(Give::Bullets3, 193, 197);
    // The first switch at (130, 109) runs switch0. Each later switch is set by nextSwitch, and the
    // chain goes switch0, switch1, switch2, switch3.
    trigger(130, 109, 10, 10, "switch0", 1000);
    // Wave 1 runs until the last switch; the endless rule holds it back.
    addWave(1, Endless, 300);
    addWave(2, 120 * p(), 300);
    // The spawner is registered with spawnerdeath, which opens the door and starts wave 2.
    spawnerAt(200.0, 1000.0, 2, Pi / 4, 71, 137, 8000.0 * p(), 8, "spawnerdeath");
    doorFx = doorEffect(148, 124, 193, 124, GColor(0.2f, 1.0f, 0.3f, 1.0f));
    switchFx = switchEffect(136, 114, 3 * Pi / 2, GColor(1.0f, 1.0f, 1.0f, 1.0f));
}

WorldObject *E5M4::spawnObject(int32_t, int32_t)
{
    return createScorp(1.4f, 2.8f, 0.0f);
}

// Removes the previous switch effect before drawing the next one, so only one switch glows at a
// time. The trigger is a 10x10 square centred on (x, y).
void E5M4::nextSwitch(int32_t x, int32_t y, float angle, const GColor &colour, const char *slot)
{
    dropEffect(switchFx);
    switchFx = switchEffect(x, y, angle, colour);
    trigger(x - 5, y - 5, 10, 10, slot, 4000);
}

void E5M4::switch0()
{
    nextSwitch(264, 130, -Pi / 6, GColor(1.0f, 0.4f, 0.4f, 1.0f), "switch1");
    startWave(1);
    say("light", 3000);
}

void E5M4::switch1()
{
    nextSwitch(278, 169, 0.0f, GColor(0.4f, 1.0f, 0.4f, 1.0f), "switch2");
    // switch1 and switch2 each cut wave 1's timer interval to 80%, truncated by the int cast. An
    // interval of 300 becomes 240 and then 192.
    if (MTimer *t = waveTimer(1))
        t->setInterval(int32_t(float(t->interval()) * 0.8f));
}

void E5M4::switch2()
{
    nextSwitch(280, 215, 0.0f, GColor(0.4f, 0.4f, 1.0f, 1.0f), "switch3");
    if (MTimer *t = waveTimer(1))
        t->setInterval(int32_t(float(t->interval()) * 0.8f));
}

void E5M4::switch3()
{
    dropEffect(switchFx);
    stopWave(1);
    after(1000, "endenable");
    // The secret is enabled only if the spawner died before the last switch was hit. Killing the
    // spawner afterwards does not enable it.
    if (spawnerDead)
        after(10000, "secretenable");
}

void E5M4::spawnerdeath()
{
    spawnerDead = 1;
    // Places splinters at y = 123 for x = 140, 142 and so on up to 198, which is 30 positions
    // running along the door effect drawn at y = 124.
    for (int32_t x = 140; x <= 198; x += 2)
        splinterAt(x, 123);
    openDoor(QStringLiteral("door"), doorFx);
    startWave(2);
}

void E5M4::secretenable()
{
    // The region is 40x40 at (90, 180), and its slot is gosecret.
    createRegion(90, 180, 40, 40, true, true, 1000, "gosecret", true);
}

void E5M4::gosecret()
{
    // Finishes the mission with 10 rather than following the normal end.
    finishMission(10);
}

void E5M4::w1()
{
    if (holdBack(1))
        return;
    const int32_t x = mapWidth() - 10;
    // Pterosaurs enter at the right edge at a height between the top and bottom margins of 10,
    // facing Pi.
    const int32_t y = rnd(mapHeight() - 20) + 10;
    if (!canPlaceFly(x, y, 3))
        return;
    Monster *t = createPtero(2.0f, 3.0f, Pi, x, y);
    if (!t)
        return;
    rnd(20);
    // A grenade is carried only on a draw of 0 from rnd(40).
    if (rnd(40) == 0)
        carry(t, {Give::Grenades});
    spawned(1, t, nullptr);
}

void E5M4::w2()
{
    const int32_t x = rnd(180) + 70;
    const int32_t y = mapHeight() - 10;
    if (!canPlaceGround(x, y, 2))
        return;
    spawned(2, createScorp(1.8f, 2.8f, 3 * Pi / 2, x, y), nullptr);
}

// --- E5M5 --------------------------------------------------------------------------------

E5M5::E5M5() : CampaignMission(QStringLiteral("e5m5"))
{
    table({32.0f, {150, 380, 40, 40}, 6, {{35, 60}, {35, 50}, {35, 70}, {35, 40}}});
    setShadow(GColor(0.7f, 0.5f, 0.1f, 1.0f));
    healthFactor = 1.2f;
    // The tunnel wall takes 1000 damage, and the door wall is opened from the start.
    setWallHealth(QStringLiteral("tunnel"), 1000.0f, QStringLiteral("tunnel"));
    openWall(QStringLiteral("door"));
    box(67, 102, {Give::Grenades});
    box(100, 104, {Give::Bullets4});
    box(64, 170, {Give::Bullets2, Give::Bullets4, Give::Shield});
    box(133, 288, {Give::Bullets2, Give::Bullets4, Give::Invisibility});
    box(100, 154, {Give::Bullets3, Give::Aid});
    box(130, 400, {Give::Bullets3, Give::Grenades, Give::Grenades});
    createBarrelPoison(123, 145);
    createBarrelPoison(125, 381);
    createBarrelFreeze(51, 205);
    createBarrelFreeze(71, 298);
    createBarrelFire(166, 242);
    const int32_t n = p();
    setLoot({n + 1, 3 * n + 2, 2, 2, 0, 2, 2, 2, 2, 2});
    enemyWaves({1, 2});
    addWave(1, 400 * n, 400);
    addWave(2, 500 * n, 250);
    // Equals 400n + 500n plus 2, one for each countedSpawner.
    killCounter = 900 * n + 2;
    deathDelay = 2000;
    // The small spawner makes 1.2 to 1.6 scorpions, and the second makes 2.4 to 2.9 ones (see
    // spawnObject).
    spawner[0] = countedSpawner(200.0, 800.0, 2, 4 * Pi / 3, 84, 238, 10000.0 * n, 8);
    spawner[1] = countedSpawner(400.0, 1500.0, 2, Pi / 2, 91, 290, 10000.0 * n, 8);
    startWave(1);
    after(60000, "w2start");
}

WorldObject *E5M5::spawnObject(int32_t spawnerId, int32_t)
{
    // countedSpawner gives 0 when it makes nothing, as the check in E5M3 treats it. Without this
    // guard, an id of 0 would match an empty slot and create a creature.
    if (spawnerId == 0)
        return nullptr;
    if (spawnerId == spawner[0])
        return createScorp(1.2f, 1.6f, 0.0f);
    if (spawnerId == spawner[1])
        return createScorp(2.4f, 2.9f, 0.0f);
    return nullptr;
}

void E5M5::w1()
{
    const int32_t x = mapWidth() - 10;
    const int32_t y = rnd(150) + 10;
    if (!canPlaceGround(x, y, 2))
        return;
    // k raises both bounds together. With k = 0.5 the size runs from 1.5 to 2.3.
    const float k = float(ranOut(remaining(1), 400 * p()));
    spawned(1, createScorp(1.0f + k, 1.8f + k, Pi, x, y));
}

void E5M5::w2()
{
    const int32_t x = rnd(220) + 10;
    const int32_t y = mapHeight() - 10;
    if (!canPlaceFly(x, y, 3))
        return;
    // The pterosaur is small unless the draw is at most 40 * p(). With p() = 1 and 500 remaining,
    // that is 41 outcomes out of a bound of 600, and the share grows as the wave runs down.
    const bool small = rnd(100 * p() + remaining(2)) > 40 * p();
    spawned(2, small ? createPtero(1.0f, 1.6f, 3 * Pi / 2, x, y) : createPtero(3.2f, 3.6f, 3 * Pi / 2, x, y));
}

// --- E5M6 --------------------------------------------------------------------------------

E5M6::E5M6() : CampaignMission(QStringLiteral("e5m6"))
{
    table({30.0f, {100, 380, 40, 40}, 7, {{180, 35}, {190, 35}, {170, 35}, {200, 35}}});
    box(165, 67, {Give::Grenades, Give::Grenades});
    createBarrelFire(142, 158);
    createBarrelFire(116, 204);
    createBarrelFire(123, 390);
    createBarrelFreeze(174, 230);
    createBarrelFreeze(79, 220);
    box(56, 267, {Give::Aid, Give::Invisibility});
    box(57, 284, {Give::Grenades, Give::Bullets4});
    // Only doorsecret adds loot when it breaks, because elementBroken filters on that name.
    // Breaking doortunnel adds nothing.
    setWallHealth(QStringLiteral("doorsecret"), 400.0f, QStringLiteral("secret"));
    setWallHealth(QStringLiteral("doortunnel"), 400.0f, QStringLiteral("tunnel"));
    const int32_t n = p();
    setLoot({2 * n + 1, 2 * n + 1, 1, 2, 0, n + 1, 3, 2, 2, 2});
    enemyWaves({1});
    addWave(1, 1400 * n, 200);
    killCounter = 1400 * n + 2;
    deathDelay = 2000;
    // The first spawner releases aliens and the second releases scorpions, as set out in
    // spawnObject.
    spawner[0] = countedSpawner(600.0, 1000.0, 2, Pi / 3, 145, 368, 10000.0 * n, 2);
    spawner[1] = countedSpawner(200.0, 600.0, 2, 4 * Pi / 3, 104, 330, 10000.0 * n, 8);
    startWave(1);
}

WorldObject *E5M6::spawnObject(int32_t spawnerId, int32_t)
{
    // An id of 0 is rejected for the same reason as in E5M5.
    if (spawnerId == 0)
        return nullptr;
    if (spawnerId == spawner[0])
        return createAlien(3, 0.0f);
    if (spawnerId == spawner[1])
        return createScorp(1.2f, 1.8f, 0.0f);
    return nullptr;
}

void E5M6::elementBroken(const QString &wallName)
{
    if (wallName != QLatin1String("doorsecret"))
        return;
    createBarrelPoison(106, 129);
    createBarrelPoison(80, 189);
    box(70, 56, {Give::Grenades, Give::Grenades, Give::Shield});
    box(88, 54, {Give::Bullets2, Give::Bullets2, Give::Bullets3});
    box(52, 78, {Give::Bullets3, Give::Bullets4, Give::Bullets4});
}

void E5M6::w1()
{
    const int32_t x = rnd(220) + 10;
    const int32_t y = mapHeight() - 10;
    if (!canPlaceFly(x, y, 2))
        return;
    // The pterosaur is big when the draw is below 41. With p() = 1 the bound starts at 100 + 1400.
    const bool big = rnd(100 * p() + remaining(1)) < 41;
    spawned(1, big ? createPtero(2.2f, 2.8f, 3 * Pi / 2, x, y) : createPtero(1.0f, 1.4f, 3 * Pi / 2, x, y));
}

// --- E5M7 --------------------------------------------------------------------------------

E5M7::E5M7() : CampaignMission(QStringLiteral("e5m7"))
{
    table({30.0f, {20, 120, 40, 40}, 8, {{280, 30}, {290, 30}, {270, 30}, {260, 30}}});
    healthFactor = 2.0f;
    box(236, 29, {Give::Grenades, Give::Bullets4});
    createBarrelPoison(223, 74);
    createBarrelPoison(156, 86);
    createBarrelFreeze(220, 133);
    createBarrelFire(67, 97);
    box(97, 54, {Give::Bullets2, Give::Grenades, Give::Shield});
    box(78, 55, {Give::Bullets3, Give::Aid, Give::Invisibility});
    box(40, 170, {Give::Grenades, Give::Grenades, Give::Slowmo});
    const int32_t n = p();
    setLoot({3, 3 * n + 2, 2, 2, 0, 1, 2, 3, 3, 3});
    enemyWaves({1});
    addWave(1, 800 * n, 300);
    // Equals the wave count of 800n plus 1 for the single countedSpawner. That spawner's id is not
    // kept because spawnObject ignores it.
    killCounter = 800 * n + 1;
    deathDelay = 2000;
    countedSpawner(100.0, 200.0, 2, Pi / 3, 145, 36, 12000.0 * n, 2);
    after(2000, "w1start");
}

WorldObject *E5M7::spawnObject(int32_t, int32_t)
{
    return createScorp(1.4f, 2.4f, 0.0f);
}

void E5M7::w1()
{
    bool fromTop = false;
    // lineCell sets fromTop, and w1 uses it to choose the heading: 3*Pi/2 when it is set and 0
    // otherwise.
    const Cell c = lineCell(2, {10, mapHeight() - 10, 120}, {10, 130, 60, false}, &fromTop);
    if (!canPlaceGround(c.x, c.y, 2))
        return;
    // strongPreset receives whether the draw is at most 120 * p(). The draw's bound shrinks as
    // remaining(1) falls, so this becomes true more often late in the wave.
    const int32_t preset = strongPreset(rnd(200 * p() + remaining(1)) <= 120 * p());
    spawned(1, createSpider(preset, fromTop ? 3 * Pi / 2 : 0.0f, c.x, c.y));
}

// --- E5M8 --------------------------------------------------------------------------------

E5M8::E5M8() : CampaignMission(QStringLiteral("e5m8"))
{
    table({32.0f, {60, 180, 40, 40}, 9, {{205, 150}, {205, 140}, {205, 160}, {205, 170}}});
    setShadow(GColor(0.2f, 0.2f, 0.6f, 1.0f));
    healthFactor = 2.0f;
    box(186, 129, {Give::Grenades, Give::Grenades, Give::Bullets3});
    createBarrelFreeze(119, 141);
    setWallHealth(QStringLiteral("door"), 600.0f, QStringLiteral("secret"));
    const int32_t n = p();
    // The last three loot entries grow as 4n + 1, 4n + 2 and 4n + 3. With n = 2 they are 9, 10 and
    // 11.
    setLoot({3 * n + 1, 2 * n + 4, 3, 3, 0, 2, 3, 4 * n + 1, 4 * n + 2, 4 * n + 3});
    enemyWaves({1, 2});
    addWave(1, 800 * n, 400);
    addWave(2, 800 * n, 400);
    killCounter = 1600 * n + 2;
    deathDelay = 2000;
    spawner[0] = countedSpawner(400.0, 400.0, 2, 4 * Pi / 3, 177, 90, 15000.0 * n, 8);
    // The second spawner makes spiders with createSpider(1, 0.0f), and the first makes scorpions
    // (see spawnObject).
    spawner[1] = countedSpawner(200.0, 200.0, 2, Pi / 3, 132, 37, 18000.0 * n, 4);
    startWave(1);
    startWave(2);
}

WorldObject *E5M8::spawnObject(int32_t spawnerId, int32_t)
{
    if (spawnerId == 0)
        return nullptr;
    if (spawnerId == spawner[0])
        return createScorp(1.8f, 2.4f, 0.0f);
    if (spawnerId == spawner[1])
        return createSpider(1, 0.0f);
    return nullptr;
}

// As in E5M2, this runs for any broken element, and only the door has wall health here.
void E5M8::elementBroken(const QString &)
{
    createBarrelPoison(59, 171);
    box(72, 114, {Give::Grenades, Give::Grenades, Give::Grenades});
    box(50, 122, {Give::Bullets2, Give::Bullets4, Give::Bullets4});
    box(43, 156, {Give::Invisibility});
}

void E5M8::w1()
{
    const int32_t x = rnd(220) + 10;
    const int32_t y = mapHeight() - 10;
    if (!canPlaceGround(x, y, 2))
        return;
    spawned(1, createScorp(1.6f, 2.6f, 3 * Pi / 2, x, y));
}

void E5M8::w2()
{
    // Spiders come from lineCell with the first point's fourth field set to false. They all face
    // Pi/4.
    const Cell c = lineCell(3, {10, 10, 60, false}, {10, 10, 30});
    if (!canPlaceGround(c.x, c.y, 2))
        return;
    const int32_t preset = strongPreset(rnd(200 * p() + remaining(2)) <= 100 * p());
    spawned(2, createSpider(preset, Pi / 4, c.x, c.y));
}

// --- E5M9 --------------------------------------------------------------------------------

E5M9::E5M9() : CampaignMission(QStringLiteral("e5m9"))
{
    table({30.0f, {196, 44, 40, 40}, 0, {{245, 180}, {245, 170}, {245, 190}, {245, 160}}});
    setShadow(GColor(1.0f, 0.6f, 0.4f, 1.0f));
    healthFactor = 1.5f;
    box(177, 53, {Give::Grenades, Give::Aid});
    createBarrelFreeze(165, 64);
    createBarrelPoison(215, 115);
    createBarrelFire(117, 188);
    createBarrelFire(42, 97);
    box(85, 96, {Give::Aid, Give::Grenades});
    box(109, 99, {Give::Grenades, Give::Bullets2});
    box(132, 85, {Give::Bullets3, Give::Bullets4});
    const int32_t n = p();
    setLoot({n + 2, 3 * n + 4, 3, n, 0, n + 2, n + 1, 2 * n, 2 * n, 2 * n});
    // No killCounter is set here. The creatures of all three waves are registered without a death
    // slot, and endenable is simply scheduled 240000 after the other starts.
    enemyWaves({1, 2, 3});
    addWave(1, 500 * n, 250);
    addWave(2, 300 * n, 350);
    addWave(3, 800 * n, 200);
    startWave(1);
    after(40000, "w2start");
    after(120000, "w3start");
    after(240000, "endenable");
}

void E5M9::w1()
{
    const int32_t x = rnd(130) + 20;
    if (!canPlaceGround(x, 10, 1))
        return;
    spawned(1, createScorp(1.0f, 1.8f, Pi / 2, x, 10), nullptr);
}

void E5M9::w2()
{
    const Cell c = lineCell(2, {230, 10, 40}, {mapWidth() - 10, 10, 35, false});
    if (!canPlaceGround(c.x, c.y, 2))
        return;
    spawned(2, createScorp(2.0f, 2.8f, 3 * Pi / 4, c.x, c.y), nullptr);
}

void E5M9::w3()
{
    const int32_t x = rnd(260) + 10;
    const int32_t y = mapHeight() - 10;
    if (!canPlaceFly(x, y, 3))
        return;
    // About one draw in five, a 0 from rnd(5), makes a big pterosaur.
    const bool big = rnd(5) == 0;
    spawned(3, big ? createPtero(3.2f, 3.6f, 3 * Pi / 2, x, y) : createPtero(1.2f, 1.8f, 3 * Pi / 2, x, y), nullptr);
}

// --- E5M10 -------------------------------------------------------------------------------

E5M10::E5M10() : CampaignMission(QStringLiteral("e5m10"))
{
    table({30.0f, {180, 50, 40, 40}, 5, {{100, 35}, {110, 35}, {90, 35}, {120, 35}}});
    box(55, 43, {Give::Grenades, Give::Grenades, Give::Grenades});
    box(55, 56, {Give::Bullets2, Give::Bullets3, Give::Bullets3});
    createBarrelFire(162, 38);
    createBarrelPoison(177, 44);
    createBarrelPoison(186, 154);
    createBarrelPoison(96, 149);
    createBarrelPoison(119, 261);
    createBarrelFreeze(177, 259);
    box(117, 314, {Give::Grenades, Give::Grenades, Give::Grenades, Give::Grenades});
    box(134, 316, {Give::Bullets2, Give::Bullets2, Give::Bullets2, Give::Bullets2});
    box(146, 317, {Give::Bullets3, Give::Bullets3, Give::Bullets3, Give::Bullets3});
    box(172, 316, {Give::Bullets4, Give::Bullets4, Give::Bullets4, Give::Bullets4});
    box(163, 305, {Give::Aid, Give::Stimpack, Give::Shield, Give::Invisibility});
    const int32_t n = p();
    // With n = 2 the loot list is {16, 13, 8, 6, 0, 0, 6, 9, 9, 9}.
    setLoot({8 * n, 5 * n + 3, 3 * n + 2, 2 * n + 2, 0, 0, 6, 3 * (n + 1), 3 * (n + 1), 3 * (n + 1)});
    enemyWaves({1, 2, 3});
    addWave(1, 1000 * n, 200);
    addWave(2, 1000 * n, 200);
    addWave(3, 1000 * n, 200);
    killCounter = 3000 * n;
    deathDelay = 2000;
    // All three waves wait until the player enters the 100x60 area at (100, 260), and then start
    // together in start().
    trigger(100, 260, 100, 60, "start");
}

void E5M10::start()
{
    startWave(1);
    startWave(2);
    startWave(3);
}

// A random item is given only when spawned() reports success, so a creature it refuses gets
// nothing.
void E5M10::sent(int32_t n, Monster *creature)
{
    if (spawned(n, creature))
        giveRandomItem(creature);
}

void E5M10::w1()
{
    bool fromBottom = false;
    const Cell c = lineCell(3, {35, 10, 75}, {45, mapHeight() - 10, 35}, &fromBottom);
    if (!canPlaceGround(c.x, c.y, 2))
        return;
    // With p() = 1 the condition holds for draws up to 250 out of a bound of 400 + remaining(1).
    const int32_t preset = strongPreset(rnd(400 * p() + remaining(1)) <= 250 * p());
    sent(1, createZombie(preset, fromBottom ? Pi / 2 : 3 * Pi / 2, c.x, c.y));
}

void E5M10::w2()
{
    int32_t x = 0, y = 0;
    float heading = 0.0f;
    // Half the draws use the right edge, with y of at least 40 and heading Pi. The rest use the
    // left edge at x = 10, heading 0, with y split evenly between a band starting at 110 and one
    // starting at 255.
    if (rnd(2) != 0) {
        x = mapWidth() - 10;
        y = rnd(60) + 40;
        heading = Pi;
    } else {
        x = 10;
        if (rnd(2) != 0)
            y = rnd(30) + 110;
        else
            y = rnd(15) + 255;
    }
    if (!canPlaceGround(x, y, 2))
        return;
    const int32_t preset = strongPreset(rnd(400 * p() + remaining(2)) <= 250 * p());
    sent(2, createSpider(preset, heading, x, y));
}

void E5M10::w3()
{
    const int32_t x = rnd(220) + 10;
    const int32_t y = mapHeight() - 10;
    if (!canPlaceFly(x, y, 3))
        return;
    // Bats are big when the draw is below 201. The draw's bound is 400 * p() + remaining(3), so
    // big bats become more common as the wave empties.
    const bool big = rnd(400 * p() + remaining(3)) < 201;
    sent(3, big ? createBat(2.8f, 3.6f, 3 * Pi / 2, x, y) : createBat(1.2f, 1.8f, 3 * Pi / 2, x, y));
}
