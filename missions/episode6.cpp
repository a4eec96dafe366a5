/*
 * Builds the three episode-6 missions. Each constructor places barrels and boxes, sets loot and
 * wave sizes scaled by the player count p(), and starts or schedules its waves by slot name. Each
 * wave slot picks one spawn cell and returns without spawning if ground or air placement fails
 * there; otherwise it hands the new creature to spawned() with its wave number. Creature strength
 * comes from a draw over 400 per player plus the wave's remaining count, through belowLimit or an
 * inline comparison. E6M3 adds a bug whose death runs the shared death slot.
 */
#include "missions/episode6.h"

#include "world/monster.h"
#include "world/worldobject.h"

namespace {

// Spiders or zombies: r = rnd(range) below the limit gives 2 (3 one time in
// four); otherwise 1.
int32_t belowLimit(int32_t range, int32_t limit)
{
    // Only the comparison's outcome reaches strongPreset. Example: one player with 100 left makes
    // the range 500, and only draws under 201 count as below the limit (E6M3 passes 301).
    return CampaignMission::strongPreset(CampaignMission::rnd(range) < limit);
}

} // namespace

// --- E6M1 --------------------------------------------------------------------------------

E6M1::E6M1() : CampaignMission(QStringLiteral("e6m1"))
{
    table({30.0f, {130, 20, 40, 40}, 2, {{75, 430}, {85, 430}, {75, 420}, {85, 420}}});
    setShadow(GColor(0.6f, 0.6f, 0.8f, 1.0f));
    setWallHealth(QStringLiteral("door"), 400.0f, QStringLiteral("secret"));
    for (const Cell c : {Cell{102, 376}, Cell{57, 288}, Cell{425, 396}, Cell{263, 326}, Cell{318, 228}, Cell{181, 86}})
        createBarrelPoison(c.x, c.y);
    for (const Cell c : {Cell{57, 278}, Cell{173, 295}, Cell{93, 89}, Cell{386, 152}, Cell{310, 75}})
        createBarrelFreeze(c.x, c.y);
    for (const Cell c : {Cell{213, 385}, Cell{402, 354}, Cell{147, 202}})
        createBarrelFire(c.x, c.y);
    box(51, 408, {Give::Grenades, Give::Bullets2});
    box(128, 353, {Give::Aid});
    box(323, 372, {Give::Bullets3});
    box(340, 364, {Give::Aid, Give::Bullets4});
    box(420, 342, {Give::Bullets2, Give::Bullets3, Give::Bullets4});
    box(95, 271, {Give::Aid, Give::Bullets2});
    box(91, 36, {Give::Bullets4});
    box(61, 38, {Give::Aid});
    box(332, 227, {Give::Bullets2});
    box(406, 298, {Give::Grenades});
    box(414, 96, {Give::Aid});
    box(228, 122, {Give::Bullets3});
    box(213, 125, {Give::Aid, Give::Bullets2});
    for (const Cell c : {Cell{403, 332}, Cell{388, 336}, Cell{94, 183}, Cell{395, 94}})
        box(c.x, c.y);
    const int32_t n = p();
    setLoot({2, n + 1, n + 1, 0, 0, 0, 0, n + 1, n, 2});
    enemyWaves({1, 2, 3});
    addWave(1, 1000 * n, 250);
    addWave(2, 800 * n, 250);
    addWave(3, 600 * n, 250);
    // Equals the waves' second arguments summed: 1000 + 800 + 600 = 2400 per player.
    killCounter = 2400 * n;
    deathDelay = 2000;
    // Wave 1 runs at once; waves 2 and 3 join 30000 and 60000 later through their start slots.
    startWave(1);
    after(30000, "w2start");
    after(60000, "w3start");
}

// The wall name is ignored, so whichever element breaks, these same three boxes are placed.
void E6M1::elementBroken(const QString &)
{
    box(303, 193, {Give::Aid});
    box(306, 173, {Give::Bullets3, Give::Bullets4});
    box(304, 166, {Give::Grenades});
}

void E6M1::w1()
{
    const Cell c = lineCell(4, {370, 10, 80}, {mapWidth() - 10, 10, 30, false});
    // No placement test: the worms crawl out of the corner wherever it is.
    const int32_t preset = rnd(400 * p() + remaining(1)) >= 301 ? 1 : lightwormChoice();
    spawned(1, createLightworm(preset, 3 * Pi / 4, c.x, c.y));
}

void E6M1::w2()
{
    const Cell c = lineCell(2, {420, mapHeight() - 10, 30}, {mapWidth() - 10, 425, 25, false});
    if (!canPlaceGround(c.x, c.y, 2))
        return;
    spawned(2, createSpider(belowLimit(400 * p() + remaining(2), 201), 5 * Pi / 4, c.x, c.y));
}

void E6M1::w3()
{
    const int32_t x = rnd(24) + 67;
    const int32_t y = mapHeight() - 10;
    if (!canPlaceGround(x, y, 2))
        return;
    spawned(3, createScorp(1.2f, 1.9f, 3 * Pi / 2, x, y));
}

// --- E6M2 --------------------------------------------------------------------------------

E6M2::E6M2() : CampaignMission(QStringLiteral("e6m2"))
{
    table({30.0f, {420, 20, 40, 40}, 3, {{70, 230}, {80, 230}, {60, 230}, {90, 230}}});
    setShadow(GColor(0.6f, 0.4f, 0.2f, 1.0f));
    createBarrelPoison(106, 86);
    createBarrelPoison(314, 114);
    for (const Cell c : {Cell{246, 81}, Cell{255, 72}, Cell{249, 173}, Cell{353, 67}})
        createBarrelFreeze(c.x, c.y);
    createBarrelFire(176, 178);
    const int32_t n = p();
    setLoot({3, 5, 0, 2, 0, 1, 2, 3, 3, 3});
    enemyWaves({1, 2});
    addWave(1, 1000 * n, 200);
    addWave(2, 1000 * n, 200);
    killCounter = 2000 * n;
    deathDelay = 2000;
    // No wave starts in the constructor; both wait until this trigger area fires start.
    trigger(220, 100, 30, 40, "start");
}

void E6M2::start()
{
    startWave(1);
    startWave(2);
}

void E6M2::w1()
{
    const int32_t x = rnd(40) + 65;
    const int32_t y = mapHeight() - 10;
    if (!canPlaceGround(x, y, 2))
        return;
    spawned(1, createSpider(belowLimit(400 * p() + remaining(1), 201), 3 * Pi / 2, x, y));
}

void E6M2::w2()
{
    const int32_t x = rnd(60) + 410;
    if (!canPlaceGround(x, 10, 2))
        return;
    // Same split as E6M1's worms, since for integers "above 300" equals "301 or more".
    const int32_t preset = rnd(400 * p() + remaining(2)) > 300 ? 1 : lightwormChoice();
    spawned(2, createLightworm(preset, 3 * Pi / 4, x, 10));
}

// --- E6M3 --------------------------------------------------------------------------------

E6M3::E6M3() : CampaignMission(QStringLiteral("e6m3"))
{
    table({30.0f, {180, 30, 40, 40}, 0, {{120, 230}, {135, 230}, {120, 220}, {135, 220}}});
    box(128, 128, {Give::Grenades, Give::Grenades, Give::Grenades});
    box(118, 128, {Give::Bullets2, Give::Bullets3, Give::Stimpack});
    box(138, 128, {Give::Bullets2, Give::Bullets4, Give::Shield});
    box(128, 118, {Give::Bullets3, Give::Bullets4, Give::Invisibility});
    box(128, 138, {Give::Aid, Give::Slowmo, Give::Grenades});
    for (const Cell c : {Cell{99, 54}, Cell{162, 48}, Cell{205, 98}, Cell{225, 153}, Cell{191, 190}, Cell{152, 199},
                         Cell{91, 191}, Cell{45, 145}, Cell{35, 65}})
        createBarrelPoison(c.x, c.y);
    for (const Cell c : {Cell{167, 95}, Cell{164, 166}, Cell{83, 158}, Cell{99, 95}})
        createBarrelFreeze(c.x, c.y);
    const int32_t n = p();
    setLoot({2 * n, 4 * n, 0, 2, 0, 3, 2, 4 * n, 4 * n, 4 * n});
    enemyWaves({1, 2, 3, 4});
    addWave(1, 1200 * n, 300);
    addWave(2, 1000 * n, 300);
    addWave(3, 800 * n, 300);
    addWave(4, 600 * n, 300);
    killCounter = 3600 * n + 1; // and the bug
    deathDelay = 2000;
    // Starts are staggered from 6000 to 40000, with the bug at 15000 and the spiders of wave 2
    // last.
    after(6000, "w1start");
    after(8000, "w3start");
    after(12000, "w4start");
    after(15000, "bossstart");
    after(40000, "w2start");
}

void E6M3::bossstart()
{
    Monster *bug = createBug(3 * Pi / 2, 126, mapHeight() - 10);
    // Returns right after forgo(), so nothing is carried by or hooked to a null bug.
    if (!bug) {
        forgo();
        return;
    }
    // One weapon per player, then a fixed set of supplies.
    for (int32_t i = 0; i < p(); ++i)
        carry(bug, {Give::Weapon1});
    carry(bug, {Give::Aid, Give::Grenades, Give::Bullets3, Give::Bullets4});
    bug->health = float(scaledHealth(6000.0 * p()));
    // Its death runs the same death slot as the wave creatures.
    onEvent(bug, QStringLiteral("death"), "death");
}

void E6M3::w1()
{
    const Cell c = lineCell(2, {10, 10, 35, false}, {10, 10, 45});
    if (!canPlaceGround(c.x, c.y, 2))
        return;
    const int32_t preset = rnd(400 * p() + remaining(1)) >= 301 ? 1 : lightwormChoice(3);
    spawned(1, createLightworm(preset, Pi / 4, c.x, c.y));
}

void E6M3::w2()
{
    const Cell c = lineCell(2, {215, mapHeight() - 10, 35}, {mapWidth() - 10, 210, 40, false});
    if (!canPlaceGround(c.x, c.y, 2))
        return;
    // The limit here is 301, above the 201 used in E6M1 and E6M2.
    spawned(2, createSpider(belowLimit(400 * p() + remaining(2), 301), 5 * Pi / 4, c.x, c.y));
}

void E6M3::w3()
{
    const Cell c = lineCell(2, {215, 10, 35}, {mapWidth() - 10, 10, 35, false});
    if (!canPlaceGround(c.x, c.y, 2))
        return;
    spawned(3, createZombie(belowLimit(400 * p() + remaining(3), 301), 3 * Pi / 4, c.x, c.y));
}

void E6M3::w4()
{
    const Cell c = lineCell(2, {10, 10, 240, false}, {10, mapHeight() - 10, 240});
    if (!canPlaceFly(c.x, c.y, 2))
        return;
    // With several players the upper size starts below the lower one (even
    // below 0); the creation raises such sizes to the smallest creature.
    const float upper = 2.8f - float(p() * remaining(4)) / 600.0f;
    spawned(4, createBat(1.0f, upper, 7 * Pi / 4, c.x, c.y));
}
