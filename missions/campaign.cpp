/*
 * Helpers shared by campaign missions. Layout calls place exits, player starts, boxes, pick-ups,
 * trigger regions, timers and messages. Each wave keeps a count and a timer: the timer fires slot
 * "w<n>", that slot makes a creature, and spawned() gives it loot, routes its death, counts the
 * wave down and stops the timer at 0. Deaths and forgo() lower killCounter, and reaching 0
 * schedules endenable(). The choosers draw from the game generator in a fixed order, so the number
 * of rnd() calls matters as much as their results.
 */
#include "missions/campaign.h"

#include "missions/mtimer.h"
#include "world/clocks.h"
#include "world/effect.h"
#include "world/effectrandom.h"
#include "world/mapground.h"
#include "world/map.h"
#include "world/monster.h"
#include "world/random.h"
#include "world/region.h"
#include "world/spawner.h"
#include "world/worldobject.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdlib>

// Every enumerator has a case. A value outside the enum falls through to null. The pick-up is
// returned unplaced.
WorldObject *makeGive(Give what)
{
    switch (what) {
    case Give::Aid: return createAid();
    case Give::Grenades: return createGrenades();
    case Give::Stimpack: return newStimpack();
    case Give::Invisibility: return newInvisibility();
    case Give::Detector: return newDetector();
    case Give::Shield: return newShield();
    case Give::Slowmo: return newSlowmo();
    case Give::Bullets2: return newBullets(2);
    case Give::Bullets3: return newBullets(3);
    case Give::Bullets4: return newBullets(4);
    case Give::Weapon1: return newWeapon(1);
    case Give::Weapon2: return newWeapon(2);
    case Give::Weapon3: return newWeapon(3);
    case Give::Weapon4: return newWeapon(4);
    }
    return nullptr;
}

void ExperiencePool::spend(WorldObject *creature)
{
    if (!creature)
        return;
    // The budget counts as 0 when negative. Example: with left 30, a creature worth 50 is cut to
    // 30 and left becomes 0, so the next creature gets 0.
    const float value = std::min(creature->experienceValue, std::max(left, 0.0f));
    creature->experienceValue = value;
    left -= value;
}

CampaignMission::CampaignMission(const QString &key) : Mission(key)
{
}

// --- layout ------------------------------------------------------------------------------

void CampaignMission::table(const MissionRow &row)
{
    setViewScale(row.viewScale);
    // An exit width above 0 makes the exit region. Otherwise only the next mission is recorded.
    if (row.exit[2] > 0)
        setExit(row.exit[0], row.exit[1], row.exit[2], row.exit[3], row.next, row.stay);
    else
        nextMission = row.next;
    const int32_t players = p();
    for (int32_t n = 1; n <= players; ++n) {
        // Players beyond four reuse the starts: player 5 takes starts[0], player 6 starts[1]. A
        // player without a unit is skipped.
        const Cell &s = row.starts[(n - 1) % 4];
        if (WorldObject *unit = playerUnit(n))
            setObjectCell(unit, s.x, s.y);
    }
}

void CampaignMission::setShadow(const GColor &colour)
{
    g_shadowColor = colour;
}

void CampaignMission::setLoot(std::initializer_list<int32_t> counters)
{
    int32_t i = 0;
    for (int32_t c : counters) {
        // Counters beyond LootCounterCount are ignored.
        if (i < LootCounterCount)
            loot[i++] = c;
    }
}

void CampaignMission::carry(WorldObject *unit, std::initializer_list<Give> items)
{
    if (!unit)
        return;
    for (Give g : items)
        carryItem(unit, makeGive(g));
}

WorldObject *CampaignMission::box(int32_t x, int32_t y, std::initializer_list<Give> contents)
{
    WorldObject *b = createObjectAt(x, y);
    carry(b, contents);
    return b;
}

WorldObject *CampaignMission::itemAt(Give what, int32_t x, int32_t y)
{
    WorldObject *item = makeGive(what);
    // When placement fails, the item is taken out of the world again and null is returned. A null
    // item is returned as it is, without placement.
    if (item && !setObjectCell(item, x, y)) {
        removeObject(item->id);
        return nullptr;
    }
    return item;
}

Region *CampaignMission::trigger(int32_t x, int32_t y, int32_t w, int32_t h, const char *slot, int32_t stayMs)
{
    return createSoldierRegion(x, y, w, h, false, true, stayMs, slot, true);
}

void CampaignMission::after(int32_t ms, const char *slot)
{
    connectTimer(this, slot, ms);
}

void CampaignMission::say(const char *key, int32_t delayMs)
{
    // metaObject() gives the most-derived class, so each mission's keys are looked up under its
    // own class name.
    message(QCoreApplication::translate(metaObject()->className(), key), delayMs);
}

// --- waves -------------------------------------------------------------------------------

namespace {

bool validWave(int32_t n)
{
    // Shared bounds check: an out-of-range n makes the wave calls do nothing, return 0 or return
    // null.
    return n >= 0 && n < CampaignMission::MaxWaves;
}

} // namespace

void CampaignMission::addWave(int32_t n, int32_t count, int32_t period, bool playerScaled)
{
    if (!validWave(n))
        return;
    // Wave 3 gets slot "w3", the slot its timer calls.
    const QByteArray slot = "w" + QByteArray::number(n);
    Wave &w = wave[n];
    // Endless (-1) stores count 0, so such a wave adds nothing to remainingEnemies().
    w.endless = count == Endless;
    w.count = w.endless ? 0 : count;
    // The timer is only created here. startWave() starts it.
    w.timer = playerScaled ? addPlayerScaledTimer(slot.constData(), period) : addTimer(slot.constData(), period);
}

void CampaignMission::enemyWaves(std::initializer_list<int32_t> waves)
{
    // Out-of-range numbers are skipped. Naming a wave twice sets the same bit.
    for (int32_t n : waves)
        if (validWave(n))
            enemyWaveMask |= 1u << n;
}

int32_t CampaignMission::remainingEnemies()
{
    int32_t sum = 0;
    // Example: mask holds waves 1 and 3 with counts 10 and 5, giving 15.
    for (int32_t n = 0; n < MaxWaves; ++n)
        if (enemyWaveMask & (1u << n))
            sum += wave[n].count;
    return sum;
}

int32_t CampaignMission::remaining(int32_t n) const
{
    return validWave(n) ? wave[n].count : 0;
}

MTimer *CampaignMission::waveTimer(int32_t n) const
{
    return validWave(n) ? wave[n].timer : nullptr;
}

void CampaignMission::startWave(int32_t n)
{
    // A wave whose count is used up stays over: started again (by a second
    // region, a timer or a death rule) it would send one creature more than
    // its count, one the kill counter does not hold.
    if (!validWave(n) || (!wave[n].endless && wave[n].count <= 0))
        return;
    // A wave never added has no timer and does nothing.
    if (MTimer *t = waveTimer(n))
        t->start();
}

void CampaignMission::stopWave(int32_t n)
{
    if (MTimer *t = waveTimer(n))
        t->stop();
}

bool CampaignMission::holdBack(int32_t n) const
{
    return validWave(n) && wave[n].endless && tooManyObjects();
}

bool CampaignMission::spawned(int32_t n, Monster *creature, const char *deathSlot)
{
    if (!creature || !validWave(n))
        return false;
    // Loot comes first, then the death hook, then the count.
    dropLoot(creature);
    if (deathSlot)
        onEvent(creature, QStringLiteral("death"), deathSlot);
    Wave &w = wave[n];
    // Endless waves never count down. Example: count 1 becomes 0, and the timer stops at once. The
    // clamp keeps the count from going negative.
    if (!w.endless && --w.count <= 0) {
        w.count = 0;
        stopWave(n);
    }
    return true;
}

void CampaignMission::forgo()
{
    // Only the step to exactly 0 schedules endenable(). Further decrements below 0 never schedule
    // it again.
    if (--killCounter == 0)
        after(deathDelay, "endenable");
}

void CampaignMission::death()
{
    if (--killCounter == 0)
        after(deathDelay, "endenable");
}

// Fixed-index forwarders, so that regions and timers can start a wave by slot name.
void CampaignMission::w0start() { startWave(0); }
void CampaignMission::w1start() { startWave(1); }
void CampaignMission::w2start() { startWave(2); }
void CampaignMission::w3start() { startWave(3); }
void CampaignMission::w4start() { startWave(4); }
void CampaignMission::w5start() { startWave(5); }
void CampaignMission::w6start() { startWave(6); }
void CampaignMission::w7start() { startWave(7); }

// --- choosers ----------------------------------------------------------------------------

int32_t CampaignMission::rnd(int32_t n)
{
    // n <= 0 makes no draw. This keeps the draw sequence equal to the Parts' order.
    return n > 0 ? int32_t(gameRandom(uint32_t(n))) : 0;
}

int32_t CampaignMission::p()
{
    return missionPlayerCount();
}

double CampaignMission::ranOut(int32_t remaining, int32_t total)
{
    // A total of 0 counts as fully run out. Example: remaining 15 of 60 gives 0.75.
    return total != 0 ? 1.0 - double(remaining) / double(total) : 1.0;
}

void CampaignMission::splinterAt(int32_t x, int32_t y)
{
    if (!g_effectsOn)
        return;
    // The angle, 0 to 6.282 radians, comes from the effect generator, so game draws stay
    // untouched.
    createSplinterEffect(x, y, float(effectRandom() % 6283) * 0.001f);
}

int32_t CampaignMission::alienByWave(int32_t n)
{
    // Example: p 2 and remaining(n) 40 draw rnd(240). Values 161..239 give 3 with one draw. Lower
    // values draw again: 1 three times in four, else 2.
    const int32_t r = rnd(100 * p() + remaining(n));
    if (r > 80 * p())
        return 3;
    return rnd(4) != 0 ? 1 : 2;
}

int32_t CampaignMission::presetWithLimit(int32_t n, int32_t limit, int32_t sub)
{
    // Example: limit 50, p 1, remaining 0: r above 50 gives 1 after one draw. Otherwise rnd(sub)
    // decides between 2 and 3.
    const int32_t r = rnd(100 * p() + remaining(n));
    if (r > limit * p())
        return 1;
    return rnd(sub) != 0 ? 2 : 3;
}

int32_t CampaignMission::oneInN(int32_t n, int32_t sub)
{
    if (rnd(n) != 0)
        return 1;
    return rnd(sub) != 0 ? 2 : 3;
}

int32_t CampaignMission::oneIn(int32_t n, int32_t rare, int32_t usual)
{
    return rnd(n) == 0 ? rare : usual;
}

int32_t CampaignMission::alienPair(int32_t n)
{
    return rnd(n) != 0 ? 2 : 1;
}

int32_t CampaignMission::lightwormChoice(int32_t first)
{
    if (rnd(first) != 0)
        return 2;
    return rnd(2) != 0 ? 3 : 4;
}

Cell CampaignMission::lineCell(int32_t odds, const SpawnLine &firstLine, const SpawnLine &secondLine, bool *first)
{
    // The line is chosen before the offset is drawn, one draw each.
    const bool one = rnd(odds) != 0;
    if (first)
        *first = one;
    return onLine(one ? firstLine : secondLine);
}

Cell CampaignMission::onLine(const SpawnLine &l)
{
    // A span of 0 or less gives offset 0 without a draw.
    const int32_t offset = rnd(l.span);
    return l.alongX ? Cell{l.x + offset, l.y} : Cell{l.x, l.y + offset};
}

Cell CampaignMission::edgeCell(int32_t margin, float &heading)
{
    const int32_t w = mapWidth(), h = mapHeight();
    // Three draws in this order: axis, position along the edge, edge. The position lies in
    // [margin, size - margin).
    if (rnd(2) != 0) {
        const int32_t x = rnd(w - 2 * margin) + margin;
        const int32_t edge = rnd(2);
        heading = float(edge) * Pi + Pi / 2;
        // Edge 0 puts y at 10 with heading Pi/2. Edge 1 puts y at h - 10 (h 200 gives 190) with
        // heading 3Pi/2.
        return Cell{x, (h - 20) * edge + 10};
    }
    const int32_t y = rnd(h - 2 * margin) + margin;
    const int32_t edge = rnd(2);
    heading = float(edge) * Pi;
    // On the sides, edge 0 gives x 10 with heading 0, and edge 1 gives x w - 10 with heading Pi.
    return Cell{(w - 20) * edge + 10, y};
}

int32_t CampaignMission::strongPreset(bool strong)
{
    // Not strong returns without drawing.
    if (!strong)
        return 1;
    return rnd(4) != 0 ? 2 : 3;
}

// --- effects, doors and spawners -----------------------------------------------------------

int32_t CampaignMission::doorEffect(int32_t x, int32_t y, int32_t x2, int32_t y2, const GColor &colour)
{
    return createRectEffect(x, y, x2, y2, colour);
}

int32_t CampaignMission::switchEffect(int32_t x, int32_t y, float angle, const GColor &colour)
{
    return createSwitchEffect(x, y, angle, colour);
}

void CampaignMission::dropEffect(int32_t &handle)
{
    // The handle is zeroed either way, so a second call does nothing.
    if (g_effectsOn && handle > 0)
        removeEffect(handle);
    handle = 0;
}

void CampaignMission::openDoor(const QString &wall, int32_t &effectHandle)
{
    // The effect goes before the wall opens.
    dropEffect(effectHandle);
    openWall(wall);
}

Monster *CampaignMission::spawnerAt(double a, double b, int32_t footprint, float heading, int32_t x, int32_t y,
                                    double health, int32_t kind, const char *deathSlot)
{
    Monster *s = createSpawnerUnit(a, b, footprint, heading, x, y);
    if (!s)
        return nullptr;
    // Health 0 or below keeps the spawner's own value.
    if (health > 0.0)
        s->health = float(scaledHealth(health));
    // The kind is queued only when a spawner record exists for the unit's id.
    if (Spawner *sp = spawnerById(s->id))
        sp->addUnit(kind, 1);
    if (deathSlot)
        onEvent(s, QStringLiteral("death"), deathSlot);
    return s;
}

int32_t CampaignMission::countedSpawner(double a, double b, int32_t footprint, float heading, int32_t x, int32_t y,
                                        double health, int32_t kind)
{
    // Routing its death to death() makes the spawner count toward killCounter. A refused spawner
    // gives up its entry through forgo(), so the counter can still reach 0.
    if (Monster *s = spawnerAt(a, b, footprint, heading, x, y, health, kind, "death"))
        return s->id;
    forgo();
    return 0;
}
