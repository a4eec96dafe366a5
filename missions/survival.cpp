/*
 * Runs the survival mission. The constructor places the players on four starts around the map
 * centre and arms them, then fills the per-minute loot table, the light colours and the zombie and
 * spider schedules, and starts a 10 ms timer. Each timer call raises the health factor and gives
 * the lightworm, zombie, spider and bat routines one chance each to place a creature 10 cells in
 * from a map edge, every chance scaled by playerFactor. Lightworms, zombies and spiders then go
 * through equip, which may hand them bullets and spreads each minute's loot row over the creatures
 * spawned in that minute.
 */
#include "missions/survival.h"

#include "engine/console.h"
#include "missions/missionworld.h"
#include "missions/mtimer.h"
#include "world/clocks.h"
#include "world/geometry.h"
#include "world/item.h"
#include "world/map.h"
#include "world/mapground.h"
#include "world/monster.h"
#include "world/random.h"
#include "world/worldobject.h"

#include <algorithm>

namespace {

// Spawn cells lie 10 cells in from each edge through gameRandom(w - 20), so at 21 cells that range
// is still at least 1.
constexpr int32_t MinimumSize = 21;
// MTimer::check catches up one interval at a time, so a 30 ms tick runs tmslot three times.
constexpr int32_t SpawnPeriod = 10; // ms

// The wave of a record at a time within it. A repeating window may end
// beyond the 32-bit clock: its times are taken in 64 bits.
Survival::Wave interpolate(const Survival::Record &r, int64_t from, int64_t to, int64_t time)
{
    Survival::Wave w;
    // t runs from 0 to 1 across the window; a window of zero length gives t = 1, the values at its
    // end.
    const float t = to > from ? float(time - from) / float(to - from) : 1.0f;
    w.rate = r.rateFrom + (r.rateTo - r.rateFrom) * t;
    w.share1 = r.share1From + (r.share1To - r.share1From) * t;
    w.share2 = r.share2From + (r.share2To - r.share2From) * t;
    w.edge = r.edge;
    return w;
}

// The record in force at a time: the first whose end has not passed; none
// before its start. past: the time lies beyond the last record.
const Survival::Record *current(const Survival::Record *records, int32_t count, int32_t time, bool &past)
{
    past = false;
    // Records must be in time order: the first one whose end has not passed decides, and a time in
    // the gap before its start yields none without looking further.
    for (int32_t i = 0; i < count; ++i) {
        if (time <= records[i].to)
            return time < records[i].from ? nullptr : &records[i];
    }
    past = true;
    return nullptr;
}

// A schedule at a time: the record in force, else, past the last record,
// the repeating window that starts at repeatStart every RepeatPeriod and
// lasts repeatLength (repeated is then set).
Survival::Wave scheduleWave(const Survival::Record *records, int32_t count, int32_t repeatStart,
                            int32_t repeatLength, int32_t time, bool &repeated)
{
    repeated = false;
    bool past = false;
    if (const Survival::Record *r = current(records, count, time, past))
        return interpolate(*r, r->from, r->to, time);
    // Inside a gap between records, or past the last record but before repeatStart, the result is
    // a default Wave.
    if (!past || time < repeatStart)
        return Survival::Wave();
    // Rounds down to the latest window start: with repeatStart S and period P, a time of S + 2.5P
    // gives a start of S + 2P.
    const int64_t start = repeatStart + int64_t(time - repeatStart) / Survival::RepeatPeriod * Survival::RepeatPeriod;
    if (time > start + repeatLength)
        return Survival::Wave();
    repeated = true;
    // The window replays the last record's ramp, stretched over repeatLength.
    return interpolate(records[count - 1], start, start + repeatLength, time);
}

} // namespace

Survival::Survival() : Mission(QStringLiteral("survival"))
{
    setViewScale(30.0f);
    // This shadow's r + g + b is 2.8, above lightwormRoutine's 1.8 limit, so no lightworms come
    // while it lasts.
    g_shadowColor = GColor(0.9f, 0.9f, 1.0f, 1.0f);

    const int32_t w = mapWidth(), h = mapHeight();
    // Starts lie 5 cells diagonally off the centre: on a 21 x 21 map they are (5,5), (15,5),
    // (5,15) and (15,15).
    const int32_t starts[4][2] = {
        {w / 2 - 5, h / 2 - 5}, {w / 2 + 5, h / 2 - 5}, {w / 2 - 5, h / 2 + 5}, {w / 2 + 5, h / 2 + 5}};
    const int32_t players = missionPlayerCount();
    // Players beyond the fourth share the four starts in turn.
    for (int32_t n = 1; n <= players; ++n) {
        const int32_t *s = starts[(n - 1) % 4];
        setObjectCell(playerUnit(n), s[0], s[1]);
    }
    for (int32_t n = 1; n <= players; ++n) {
        if (WorldObject *unit = playerUnit(n))
            carryItem(unit, newWeapon(1));
    }

    spawnTimer = addTimer("tmslot", SpawnPeriod);
    if (spawnTimer)
        spawnTimer->start();
    // Every spawn draw is divided by this, and only a result of at most 1 spawns: 1 player gives
    // 1.0, 2 give 1.5, 4 give 2.5.
    playerFactor = float(players + 1) * 0.5f;

    // Row m holds what creatures spawned in minute m hand out (see equip). Each p - 1 entry gives
    // every extra player the same weapon one minute after the first one comes.
    const int32_t p = players;
    lootTable[0][ColAid] = 1;
    lootTable[0][ColGrenades] = 1;
    lootTable[1][ColAid] = 2;
    lootTable[1][ColGrenades] = 1;
    lootTable[1][ColBullets2] = 2;
    lootTable[2][ColBullets2] = 1;
    lootTable[2][ColWeapon2] = 1;
    lootTable[3][ColGrenades] = 2;
    lootTable[3][ColBullets2] = 1;
    lootTable[3][ColWeapon2] = p - 1;
    lootTable[6][ColWeapon3] = 1;
    lootTable[7][ColWeapon3] = p - 1;
    lootTable[11][ColWeapon4] = 1;
    lootTable[12][ColWeapon4] = p - 1;
    lootTable[18][ColWeapon1] = 1;
    lootTable[19][ColWeapon1] = p - 1;

    // One colour for each two-minute stretch of the first 16 minutes. Once the shadow has faded to
    // a colour, its r + g + b gates the lightworms: [7] sums to 0.5, while [2] sums to 3.0 and
    // keeps them away.
    lightColours[0] = GColor(0.4f, 0.4f, 7.0f, 1.0f);
    lightColours[1] = GColor(0.3f, 0.8f, 0.4f, 1.0f);
    lightColours[2] = GColor(1.0f, 1.0f, 1.0f, 1.0f);
    lightColours[3] = GColor(0.5f, 0.5f, 0.0f, 1.0f);
    lightColours[4] = GColor(0.2f, 0.7f, 0.8f, 1.0f);
    lightColours[5] = GColor(1.0f, 1.0f, 1.0f, 1.0f);
    lightColours[6] = GColor(0.2f, 1.0f, 0.2f, 1.0f);
    lightColours[7] = GColor(0.1f, 0.1f, 0.3f, 1.0f);

    // from, to, rate at from, at to, preset 1 share at from, preset 2 share
    // at from, preset 1 share at to, preset 2 share at to, edge.
    const Record zombieTable[ZombieRecords] = {
        {0, 100000, 1.0f, 2.0f, 90, 10, 70, 28, 0},
        {130000, 250000, 1.0f, 2.0f, 80, 15, 80, 15, 0},
        {280000, 460000, 2.0f, 3.0f, 20, 70, 70, 10, 0},
        {520000, 610000, 1.0f, 4.0f, 40, 10, 60, 30, 0},
        {700000, 820000, 4.0f, 5.0f, 80, 15, 40, 50, 0},
    };
    // The last column picks the spiders' edge for edgePlace; zombieRoutine chooses its own edge
    // and never reads it.
    const Record spiderTable[SpiderRecords] = {
        {0, 150000, 1.0f, 3.0f, 90, 10, 70, 28, 3},
        {230000, 290000, 2.0f, 3.0f, 99, 0, 90, 5, 2},
        {420000, 510000, 3.0f, 5.0f, 95, 0, 50, 50, 0},
        {600000, 700000, 4.0f, 7.0f, 70, 25, 50, 40, 1},
    };
    std::copy(zombieTable, zombieTable + ZombieRecords, zombies);
    std::copy(spiderTable, spiderTable + SpiderRecords, spiders);
}

Mission *makeSurvival()
{
    // Returns null when no map is loaded as well, so no survival mission is made.
    if (!g_map.loaded() || g_map.width < MinimumSize || g_map.height < MinimumSize) {
        consolePrint(QStringLiteral("   survival needs a map of at least %1 x %1 cells").arg(MinimumSize));
        return nullptr;
    }
    return new Survival;
}

// --- schedules --------------------------------------------------------------------------

Survival::Wave Survival::zombieWave(int32_t time) const
{
    bool repeated = false;
    return scheduleWave(zombies, ZombieRecords, ZombieRepeatStart, ZombieRepeatLength, time, repeated);
}

Survival::Wave Survival::spiderWave(int32_t time) const
{
    bool repeated = false;
    Wave w = scheduleWave(spiders, SpiderRecords, SpiderRepeatStart, SpiderRepeatLength, time, repeated);
    // In a repeating window the edge comes from the draw spiderRoutine made when that window
    // opened, not from the last record.
    if (repeated)
        w.edge = spiderWindowEdge;
    return w;
}

// --- the spawn timer ----------------------------------------------------------------------

void Survival::tmslot()
{
    // The factor grows 0.5% per second after ToughnessStart: 100 s past it gives 1.5, which
    // scaledHealth then multiplies in.
    healthFactor = float(1.0 + 0.000005 * double(std::max(0, g_gameTime - ToughnessStart)));
    lightwormRoutine();
    zombieRoutine();
    spiderRoutine();
    batRoutine();
}

void Survival::lightwormRoutine()
{
    // q counts two-minute stretches. A new stretch fades toward its table colour, or from the
    // ninth stretch on toward a random colour.
    const int32_t q = g_gameTime / 120000;
    if (q != lightIndex) {
        if (q >= 0 && q < 8) {
            fadeShadow(lightColours[q], 0.01f);
        } else {
            const float r = gameRandomFloat(1.0f);
            const float g = gameRandomFloat(1.0f);
            const float b = gameRandomFloat(1.0f);
            fadeShadow(GColor(r, g, b, 1.0f), 0.01f);
        }
        lightIndex = q;
    }

    if (tooManyObjects())
        return;
    const float light = g_shadowColor.r + g_shadowColor.g + g_shadowColor.b;
    if (light > 1.8f)
        return; // bright light keeps the lightworms away
    const float chance = gameRandomFloat(60.0f * light + 30.0f);
    // Light 0.5 with one player draws below 60, so a lightworm comes about once in 60 calls.
    if (chance / playerFactor > 1.0f)
        return;

    const int32_t w = mapWidth(), h = mapHeight();
    int32_t x = 0, y = 0;
    float heading = 0.0f;
    // Picks an axis, then one of its two edges: a cell 10 in from that edge at a random place
    // along it. The heading is 0 or pi on the x edges and pi/2 or 3pi/2 on the y edges.
    const uint32_t side = gameRandom(2);
    if (side == 0) {
        y = int32_t(gameRandom(uint32_t(h - 20))) + 10;
        const uint32_t e = gameRandom(2);
        x = (w - 20) * int32_t(e) + 10;
        heading = float(e) * Pi;
    } else {
        x = int32_t(gameRandom(uint32_t(w - 20))) + 10;
        const uint32_t e = gameRandom(2);
        y = (h - 20) * int32_t(e) + 10;
        heading = float(e) * Pi + Pi / 2.0f;
    }
    // An occupied cell skips this chance without a retry.
    if (!canPlaceGround(x, y, 2))
        return;

    // Darker light gives tougher lightworms.
    int32_t preset = 4;
    // Each stage stops at its preset when its draw exceeds 1. At light 0.3 the first draw lies
    // below 5, giving preset 1 four times in five; the second (below 0.9) and the third (below
    // 0.6) can never exceed 1, so the rest are preset 4.
    const float first = gameRandomFloat(10.0f * light + 2.0f);
    if (first > 1.0f) {
        preset = 1;
    } else {
        const float second = gameRandomFloat(3.0f * light);
        if (second > 1.0f) {
            preset = 2;
        } else {
            const float third = gameRandomFloat(2.0f * light);
            if (third > 1.0f)
                preset = 3;
        }
    }
    if (Monster *m = createLightworm(preset, heading, x, y))
        equip(m);
}

void Survival::zombieRoutine()
{
    if (tooManyObjects())
        return;
    const Wave wave = zombieWave(g_gameTime);
    if (wave.rate <= 0.0f)
        return;
    // A rate of 2 with two players draws below 50, and chance / 1.5 <= 1 needs a draw of at most
    // 1.5: about 3 calls in 100 spawn.
    const float chance = gameRandomFloat(100.0f / wave.rate);
    if (chance / playerFactor > 1.0f)
        return;

    const int32_t w = mapWidth(), h = mapHeight();
    int32_t x = 0, y = 0;
    float heading = 0.0f;
    const uint32_t side = gameRandom(2);
    if (side != 0) {
        x = int32_t(gameRandom(uint32_t(w - 20))) + 10;
        const uint32_t e = gameRandom(2);
        y = (h - 20) * int32_t(e) + 10;
        heading = float(e) * Pi + Pi / 2.0f;
    } else {
        y = int32_t(gameRandom(uint32_t(h - 20))) + 10;
        const uint32_t e = gameRandom(2);
        x = (w - 20) * int32_t(e) + 10;
        heading = float(e) * Pi;
    }
    if (!canPlaceGround(x, y, 2))
        return;

    const float r = float(gameRandom(100));
    // r runs 0..99: below share1 gives preset 1, the next share2 values give preset 2, the rest
    // give 3. Shares 80 and 19 give 80, 19 and 1 chances in 100.
    const int32_t preset = r < wave.share1 ? 1 : (r < wave.share1 + wave.share2 ? 2 : 3);
    if (Monster *m = createZombie(preset, heading, x, y))
        equip(m);
}

void Survival::spiderRoutine()
{
    if (tooManyObjects())
        return;
    // A repeating window draws its edge when it opens.
    if (g_gameTime > spiders[SpiderRecords - 1].to && g_gameTime >= SpiderRepeatStart) {
        const int32_t window = (g_gameTime - SpiderRepeatStart) / RepeatPeriod;
        const int64_t start = SpiderRepeatStart + int64_t(window) * RepeatPeriod;
        if (window != spiderWindow && g_gameTime <= start + SpiderRepeatLength) {
            spiderWindow = window;
            spiderWindowEdge = int32_t(gameRandom(4));
        }
    }
    const Wave wave = spiderWave(g_gameTime);
    if (wave.rate <= 0.0f)
        return;
    const float chance = gameRandomFloat(100.0f / wave.rate);
    if (chance / playerFactor > 1.0f)
        return;

    int32_t x = 0, y = 0;
    float heading = 0.0f;
    // The wave's edge is the record's, or the window's draw while repeating.
    edgePlace(wave.edge, x, y, heading);
    if (!canPlaceGround(x, y, 2))
        return;

    const float r = float(gameRandom(100));
    const int32_t preset = r < wave.share1 ? 1 : (r < wave.share1 + wave.share2 ? 2 : 3);
    if (Monster *m = createSpider(preset, heading, x, y))
        equip(m);
}

void Survival::batRoutine()
{
    // batFrom..batTo is the open bat window; before batFrom nothing happens.
    if (tooManyObjects() || g_gameTime < batFrom)
        return;
    if (g_gameTime <= batTo) {
        // One player draws below 66.7, so about 1.5 calls in 100 spawn a bat.
        const float chance = gameRandomFloat(100.0f / (playerFactor * 1.5f));
        if (chance > 1.0f)
            return;
        int32_t x = 0, y = 0;
        float heading = 0.0f;
        edgePlace(batEdge, x, y, heading);
        // Bats fly: their footprint must be free in the air.
        if (!canPlaceFly(x, y, 2))
            return;
        // One bat in five is large (2.6 to 2.9); bats never go through equip.
        const uint32_t big = gameRandom(5);
        if (big != 0)
            createBat(1.2f, 1.6f, heading, x, y);
        else
            createBat(2.6f, 2.9f, heading, x, y);
        return;
    }
    // The window has closed: the next one opens 100 to 140 s from now, or
    // at the clock's last millisecond.
    const uint32_t later = gameRandom(40000);
    batFrom = int32_t(std::min<int64_t>(int64_t(g_gameTime) + 100000 + later, INT32_MAX));
    // The window lasts 60 s, and both ends are clamped so they cannot wrap past INT32_MAX. Every
    // bat of this window comes from batEdge.
    batTo = int32_t(std::min<int64_t>(int64_t(batFrom) + 60000, INT32_MAX));
    batEdge = int32_t(gameRandom(4));
}

void Survival::edgePlace(int32_t edge, int32_t &x, int32_t &y, float &heading)
{
    const int32_t w = mapWidth(), h = mapHeight();
    // Edges 0 and 1 sit at x = 10 and x = w - 10 with headings 0 and pi; edge 2 sits at y = 10
    // with pi/2. Edge 3 and any other value sit at y = h - 10 with 3pi/2. Along the edge, the cell
    // stays 10 cells from either corner.
    switch (edge) {
    case 0:
        x = 10;
        heading = 0.0f;
        y = int32_t(gameRandom(uint32_t(h - 20))) + 10;
        break;
    case 1:
        x = w - 10;
        heading = Pi;
        y = int32_t(gameRandom(uint32_t(h - 20))) + 10;
        break;
    case 2:
        y = 10;
        heading = Pi / 2.0f;
        x = int32_t(gameRandom(uint32_t(w - 20))) + 10;
        break;
    default:
        y = h - 10;
        heading = 3.0f * Pi / 2.0f;
        x = int32_t(gameRandom(uint32_t(w - 20))) + 10;
        break;
    }
}

// --- loot ------------------------------------------------------------------------------------

void Survival::carry(WorldObject *creature, WorldObject *item, bool limited)
{
    // A null item (full object table) is skipped.
    if (!item)
        return;
    // Limited items get SurvivalItemLifetime once dropped; weapons are passed as unlimited.
    if (limited) {
        if (Item *i = itemById(item->id))
            i->lifetime = SurvivalItemLifetime;
    }
    carryItem(creature, item);
}

void Survival::equip(WorldObject *creature)
{
    if (!creature)
        return;
    const int32_t m = g_gameTime / 60000;

    if (m >= 1) {
        // level is 1 before minute 5, 2 before minute 10, then 3, so the bullet slot is 2, then
        // 2..3, then 2..4.
        const int32_t level = m < 5 ? 1 : (m < 10 ? 2 : 3);
        // x reaches 1 at 1,200,000 ms, where the draw's range has shrunk from 120 to 60.
        const double x = std::min(double(g_gameTime) * 0.00000083333333, 1.0);
        const float chance = gameRandomFloat(float(120.0 - 60.0 * x));
        if (chance == 0.0f) {
            const uint32_t slot = gameRandom(uint32_t(level)) + 2;
            carry(creature, newBullets(int32_t(slot)), true);
        }
    }

    // Past the last loot row only the bullet draw above remains.
    if (m < 0 || m >= LootRows)
        return;
    // Only the weapon columns carry over; aid, grenades and bullets left in the previous row are
    // never given. ColGiven makes this happen once per row.
    if (m > 0 && lootTable[m - 1][ColGiven] == 0) {
        // What the last minute did not hand out comes with this creature.
        int32_t *previous = lootTable[m - 1];
        const int32_t columns[4] = {ColWeapon1, ColWeapon2, ColWeapon3, ColWeapon4};
        const int32_t weaponSlots[4] = {1, 2, 3, 4};
        for (int32_t k = 0; k < 4; ++k) {
            for (; previous[columns[k]] > 0; --previous[columns[k]])
                carry(creature, newWeapon(weaponSlots[k]), false);
        }
        previous[ColGiven] = 1;
    }

    int32_t *row = lootTable[m];
    // The seconds left in minute m: at 90 s, (120000 - 90000) / 1000 gives 30.
    const int32_t seconds = ((m + 1) * 60000 - g_gameTime) / 1000;
    struct Column {
        int32_t column;
        int32_t what; // 0 aid, 1 grenades, 2..4 Bullets(slot), 11..14 Weapon(slot - 10)
    };
    const Column columns[9] = {
        {ColAid, 0},      {ColGrenades, 1}, {ColBullets2, 2}, {ColBullets3, 3}, {ColBullets4, 4},
        {ColWeapon1, 11}, {ColWeapon2, 12}, {ColWeapon3, 13}, {ColWeapon4, 14},
    };
    for (const Column &c : columns) {
        int32_t &count = row[c.column];
        if (count <= 0)
            continue;
        // Seconds left per item still owed: 30 s and 3 items give odds of 10, so each creature has
        // a 1 in 10 chance.
        const int32_t odds = seconds / count;
        // More left than seconds to give it in: it goes now.
        bool give = odds <= 0;
        if (!give) {
            const uint32_t r = gameRandom(uint32_t(odds));
            give = r == 0;
        }
        if (!give)
            continue;
        if (c.what == 0)
            carry(creature, createAid(), true);
        else if (c.what == 1)
            carry(creature, createGrenades(), true);
        else if (c.what <= 4)
            carry(creature, newBullets(c.what), true);
        else
            carry(creature, newWeapon(c.what - 10), false);
        // The count drops whenever an item was chosen, including when carry skipped a null item.
        --count;
    }
}
