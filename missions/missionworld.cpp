/*
 * Provides the helpers missions call to query the game and to build things in the world: players,
 * difficulty, stat scaling, cell placement, walls, light effects, pick-ups, barrels and creatures.
 * Creatures come from fixed presets or from a size-driven recipe: newCreature makes the object,
 * giveRandomItem may hand it a pick-up, the values are written, and placeCreature puts it on its
 * cell or removes it again, then tells the creatureMade hook. Health and damage go through
 * scaledHealth, so player count, difficulty and the mission's healthFactor reach every creature.
 * Cells become position units through toCells.
 */
#include "missions/missionworld.h"

#include "engine/console.h"
#include "missions/mission.h"
#include "script/scriptengine.h"
#include "script/scriptworld.h"
#include "world/barrel.h"
#include "world/box.h"
#include "world/effectrandom.h"
#include "world/geometry.h"
#include "world/effectkinds.h"
#include "world/item.h"
#include "world/map.h"
#include "world/monster.h"
#include "world/monsterkinds.h"
#include "world/random.h"
#include "world/spawner.h"
#include "world/trooper.h"
#include "world/worldobject.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {


// The values a creation function gives a creature.
struct Preset {
    float health;
    float damage;
    float velocity;
    float mass;
    GColor colour; // null: the kind's own colour stays
    float experience;
    // Written to Monster::footprint; setObjectCell keeps the cell at least this far inside every
    // map edge.
    int32_t footprint;
    float size;
};

// Indexed by preset number minus one: preset 1 is the first row.
const Preset AlienPresets[3] = {
    {40, 6, 11, 80, GColor(1.0f, 0.4f, 0.4f, 1.0f), 8, 1, 0.6f},
    {140, 4, 8, 180, GColor(1.0f, 1.0f, 1.0f, 1.0f), 18, 2, 0.7333f},
    {60, 2, 7, 120, GColor(1.0f, 1.0f, 1.0f, 0.4f), 12, 1, 0.75f},
};
const Preset ZombiePresets[3] = {
    {20, 1.5f, 6, 60, GColor(0.7f, 1.0f, 0.8f, 1.0f), 8, 1, 0.75f},
    {80, 2, 5, 80, GColor(0.9f, 0.8f, 1.0f, 1.0f), 12, 1, 0.9f},
    {200, 3, 4.5f, 120, GColor(1.0f, 0.9f, 0.6f, 1.0f), 20, 2, 0.8f},
};
const Preset SpiderPresets[3] = {
    {40, 1.2f, 7, 35, GColor(0.4f, 0.6f, 1.0f, 1.0f), 4, 1, 0.55f},
    {120, 3, 9, 100, GColor(1.0f, 1.0f, 0.0f, 1.0f), 20, 1, 0.9f},
    {300, 6, 5, 200, GColor(0.4f, 1.0f, 0.0f, 1.0f), 50, 2, 0.8f},
};
// Four rows, so createLightworm takes presets 1 to 4 where the other tables take 1 to 3.
const Preset LightwormPresets[4] = {
    {20, 2, 7, 60, GColor(0.7f, 0.8f, 1.0f, 1.0f), 4, 0, 0.9f},
    {60, 3, 5, 60, GColor(0.7f, 1.0f, 0.8f, 1.0f), 6, 1, 0.8f},
    {80, 4, 4, 80, GColor(1.0f, 1.0f, 1.0f, 1.0f), 8, 2, 0.6667f},
    {100, 5, 4, 100, GColor(0.9f, 0.7f, 1.0f, 1.0f), 12, 2, 0.8f},
};
const Preset BugPreset = {4000, 15, 8, 300, GColor(), 200, 5, 0.8333f};
const Preset FarshmanPreset = {1500, 20, 8, 400, GColor(1.0f, 1.0f, 1.0f, 1.0f), 200, 4, 0.8f};
const Preset BrainPreset = {1500, 20, 6, 400, GColor(1.0f, 1.0f, 1.0f, 1.0f), 500, 4, 0.8f};
const Preset GeckoPreset = {1500, 5, 12, 500, GColor(1.0f, 1.0f, 1.0f, 1.0f), 2000, 7, 0.875f};

// Sized kinds: the factors on s of health, damage, mass and experience, and
// the velocity a + b s.
struct SizedPreset {
    int32_t kind;
    float health, damage, velocityBase, velocityFactor, mass, experience;
};
// A mantis of size 2 gets health 100 and mass 50 before scaling, velocity 6 + 1 x 2 = 8 and
// experience 16.
const SizedPreset MantisSized = {KindMantis, 50, 0.8f, 6, 1, 25, 8};
const SizedPreset ScorpSized = {KindScorp, 50, 0.8f, 5, 1, 30, 8};
const SizedPreset BatSized = {KindBat, 30, 0.6f, 8, 1, 40, 8};
// Negative velocity factors make larger creatures slower: a ptero of size 2 moves at 16 - 3 x 2 =
// 10.
const SizedPreset PteroSized = {KindPtero, 80, 0.8f, 16, -3, 40, 8};
const SizedPreset MedusaSized = {KindMedusa, 60, 0.8f, 10, -1, 40, 5};

ScriptGame *game()
{
    return g_scriptEngine.game();
}

// Multiplied in 64 bits, then narrowed without a clamp.
int32_t toCells(int32_t v)
{
    return int32_t(int64_t(v) * 65536);
}

bool cellInside(int32_t x, int32_t y)
{
    // Coordinates are also held below 32768, since 32768 x 65536 would not fit toCells' int32_t
    // result.
    return g_map.loaded() && x >= 0 && y >= 0 && x < g_map.width && y < g_map.height
        && x < 32768 && y < 32768;
}

Wall *wallNamed(const QString &name, const char *what)
{
    // The name gives an id and the id the record; the console line names the calling operation.
    const int32_t id = g_walls.value(name, 0);
    Wall *wall = g_wallRecords.get(id);
    if (!wall)
        consolePrint(QStringLiteral("   %1: no wall \"%2\"").arg(QLatin1String(what), name));
    return wall;
}

// The creature of the kind, or null (table full).
Monster *newCreature(int32_t kind)
{
    WorldObject *made = createMonster(kind);
    // Re-read as a Monster by id; null when creation failed.
    return made ? monsterById(made->id) : nullptr;
}

// Places a new creature, or removes it again when the cell is off the map.
Monster *placeCreature(Monster *m, int32_t x, int32_t y)
{
    if (!m)
        return nullptr;
    // An x of -1 means no placement: the creature stays without a cell and is still reported to
    // creatureMade.
    if (x != -1 && !setObjectCell(m, x, y)) {
        // A failed placement removes the new creature, so no unplaced creature stays in the table.
        removeObject(m->id);
        return nullptr;
    }
    if (g_missionHooks.creatureMade)
        g_missionHooks.creatureMade(m);
    return m;
}

void applyPreset(Monster &m, const Preset &p)
{
    // Only health and damage scale with players, difficulty and healthFactor; velocity, mass and
    // the rest are taken as they are.
    m.health = float(scaledHealth(p.health));
    m.meleeDamage = float(scaledDamage(p.damage));
    m.setVelocity(p.velocity);
    m.setMass(p.mass);
    if (!p.colour.isNull)
        m.color = p.colour;
    m.experienceValue = p.experience;
    m.footprint = p.footprint;
    m.size = p.size;
}

Monster *makePreset(int32_t kind, const Preset &p, float heading, int32_t x, int32_t y)
{
    Monster *m = newCreature(kind);
    if (!m)
        return nullptr;
    giveRandomItem(m);
    m->heading = heading;
    applyPreset(*m, p);
    return placeCreature(m, x, y);
}

Monster *makePresetOf(int32_t kind, const Preset *presets, int32_t count, int32_t preset, float heading,
                      int32_t x, int32_t y)
{
    // Presets are 1-based; 0 or a number past the table's count is reported and creates nothing.
    if (preset < 1 || preset > count) {
        consolePrint(QStringLiteral("   no preset %1 of creature kind %2").arg(preset).arg(kind));
        return nullptr;
    }
    return makePreset(kind, presets[preset - 1], heading, x, y);
}

Monster *makeSized(const SizedPreset &p, float s, float heading, int32_t x, int32_t y, Monster *m)
{
    // A size range that ends below 0 (the upper size of some waves falls
    // with the players and the remaining count) would make a creature born
    // with no health, one that leaves without dying: the smallest creature
    // instead.
    s = std::max(s, MinCreatureSize);
    m->heading = heading;
    m->health = float(scaledHealth(double(p.health) * s));
    m->meleeDamage = float(scaledDamage(double(p.damage) * s));
    m->setVelocity(p.velocityBase + p.velocityFactor * s);
    m->setMass(p.mass * s);
    m->color = GColor(1.0f, 1.0f, 1.0f, 1.0f);
    m->experienceValue = p.experience * s;
    // The footprint is the whole part of s, clamped to 0..64, and size spreads s over footprint +
    // 1: s = 2.5 gives footprint 2 and size 0.833, and medusaSize recovers 2.5.
    m->footprint = std::clamp(int32_t(s), 0, 64);
    m->size = s / float(m->footprint + 1);
    return placeCreature(m, x, y);
}

Monster *makeSizedRange(const SizedPreset &p, float minSize, float maxSize, float heading, int32_t x,
                        int32_t y)
{
    Monster *m = newCreature(p.kind);
    if (!m)
        return nullptr;
    giveRandomItem(m);
    // The extra size is drawn from the game's random sequence, up to maxSize - minSize.
    const float extra = gameRandomFloat(maxSize - minSize);
    return makeSized(p, minSize + extra, heading, x, y, m);
}

WorldObject *placedThing(WorldObject *thing, int32_t x, int32_t y)
{
    // A null thing passes through as null; a thing that cannot be placed is removed.
    if (thing && !setObjectCell(thing, x, y)) {
        removeObject(thing->id);
        return nullptr;
    }
    return thing;
}

} // namespace

// --- the game --------------------------------------------------------------------------

int32_t mapWidth()
{
    return g_map.width;
}

int32_t mapHeight()
{
    return g_map.height;
}

int32_t missionPlayerCount()
{
    // Never below 1, which keeps divisors such as 1 + 0.5 (players - 1) at 1 or more.
    return std::max(1, playerCount());
}

int32_t missionDifficulty()
{
    if (ScriptGame *g = game())
        return std::clamp(g->difficulty(), 0, 2);
    return 0;
}

WorldObject *playerUnit(int32_t n)
{
    if (n < 1)
        return nullptr;
    // With a game its soldier for player n is used; otherwise soldiers in the trooper list are
    // sorted by player slot and the n-th taken, so slots 1, 3 and 4 give player 2 the slot-3
    // soldier.
    if (ScriptGame *g = game())
        return objectById(g->playerSoldier(n));
    // Without a game: the soldiers by player slot.
    std::vector<std::pair<int32_t, int32_t>> bySlot;
    for (int32_t id = g_troopers.head; id;) {
        const Trooper *t = trooperById(id);
        if (!t)
            break;
        if (t->playerSlot > 0)
            bySlot.emplace_back(t->playerSlot, t->id);
        id = t->trooperNext;
    }
    std::sort(bySlot.begin(), bySlot.end());
    return n <= int32_t(bySlot.size()) ? objectById(bySlot[size_t(n - 1)].second) : nullptr;
}

bool tooManyObjects()
{
    // Strictly greater: exactly MissionObjectLimit objects is not too many.
    return g_objectCount > MissionObjectLimit;
}

double scaledHealth(double base)
{
    const double players = missionPlayerCount();
    const double difficulty = missionDifficulty();
    const double factor = g_mission ? double(g_mission->healthFactor) : 1.0;
    // Base 100 with 3 players on difficulty 2 and factor 1: 100 x 1.2 x 2.0 = 240.
    return base * (1.0 + 0.1 * (players - 1.0)) * (1.0 + 0.5 * difficulty) * factor;
}

double scaledDamage(double base)
{
    // Damage uses exactly the health formula.
    return scaledHealth(base);
}

void setViewScale(float scale)
{
    if (g_missionHooks.setViewScale)
        g_missionHooks.setViewScale(scale);
}

// --- placement -------------------------------------------------------------------------

bool setObjectCell(WorldObject *object, int32_t x, int32_t y)
{
    if (!object || object->isDying())
        return false;
    // The whole footprint must lie inside: footprint 2 needs 2 <= x < width - 2, and the same for
    // y.
    const int64_t reach = object->footprint;
    if (!g_map.loaded() || x - reach < 0 || y - reach < 0 || x + reach >= g_map.width
        || y + reach >= g_map.height) {
        consolePrint(QStringLiteral("   setObjectCell: cell %1, %2 is off the map").arg(x).arg(y));
        return false;
    }
    object->removeFromGrid();
    object->setPosition(toCells(x), toCells(y));
    return true;
}

bool canPlaceGround(int32_t x, int32_t y, int32_t size)
{
    // The ground and flying checks differ only in canPlace's fourth argument.
    return cellInside(x, y) && WorldObject::canPlace(toCells(x), toCells(y), size, 0, 0);
}

bool canPlaceFly(int32_t x, int32_t y, int32_t size)
{
    return cellInside(x, y) && WorldObject::canPlace(toCells(x), toCells(y), size, 1, 0);
}

// --- walls -----------------------------------------------------------------------------

bool setWallHealth(const QString &name, float health, const QString &hiddenArea)
{
    Wall *wall = wallNamed(name, "setWallHealth");
    if (!wall)
        return false;
    wall->health = health;
    wall->hiddenArea = hiddenArea;
    return true;
}

bool openWall(const QString &name)
{
    Wall *wall = wallNamed(name, "openWall");
    if (!wall)
        return false;
    wall->setOpen(true);
    return true;
}

bool closeWall(const QString &name)
{
    Wall *wall = wallNamed(name, "closeWall");
    if (!wall)
        return false;
    wall->closed = 1;
    return true;
}

// --- effects ---------------------------------------------------------------------------

int32_t createRectEffect(int32_t x, int32_t y, int32_t x2, int32_t y2, const GColor &colour)
{
    Effect *e = makeEffectOf<LightingDoorEffect>(toCells(x), toCells(y), toCells(x2), toCells(y2), colour);
    return e ? e->id : 0;
}

int32_t createSwitchEffect(int32_t x, int32_t y, float angle, const GColor &colour)
{
    Effect *e = makeEffectOf<LightingSwitchEffect>(toCells(x), toCells(y), angle, colour);
    return e ? e->id : 0;
}

int32_t createSplinterEffect(int32_t x, int32_t y, float angle)
{
    // Checked first, so no effectRandom draw is spent when no effect can be made.
    if (!canMakeEffect())
        return 0;
    // The picture's own randomness (effectRandom): no part of the game's
    // random sequence.
    const float speed = float(1000 + effectRandom() % 2000);
    Effect *e = makeEffectOf<SplinterEffect>(toCells(x), toCells(y), angle, speed, 1.0f,
                                             GColor(1.0f, 1.0f, 1.0f, 1.0f));
    return e ? e->id : 0;
}

// --- items -----------------------------------------------------------------------------

WorldObject *createGrenades()
{
    // Grenades go into GrenadeSlot; the other single pick-ups pass slot 0, while bullets and
    // weapons pass the caller's slot.
    return createPickUp(KindGrenades, GrenadeSlot);
}

WorldObject *createAid()
{
    return createPickUp(KindAid, 0);
}

WorldObject *newStimpack()
{
    return createPickUp(KindStimpack, 0);
}

WorldObject *newInvisibility()
{
    return createPickUp(KindInvisibility, 0);
}

WorldObject *newDetector()
{
    return createPickUp(KindDetector, 0);
}

WorldObject *newShield()
{
    return createPickUp(KindShield, 0);
}

WorldObject *newSlowmo()
{
    return createPickUp(KindSlowmo, 0);
}

WorldObject *newBullets(int32_t slot)
{
    return createPickUp(KindBullets, slot);
}

WorldObject *newWeapon(int32_t slot)
{
    return createPickUp(KindWeapon, slot);
}

void giveRandomItem(WorldObject *creature)
{
    if (!creature)
        return;
    int32_t pick = -1;
    // Up to six draws of gameRandom(220); the first to give 0 picks index i, so aid is a little
    // more likely than the later items and most calls give nothing.
    for (int32_t i = 0; i < 6; ++i) {
        const uint32_t r = gameRandom(220);
        if (r == 0) {
            pick = i;
            break;
        }
    }
    WorldObject *item = nullptr;
    switch (pick) {
    case 0: item = createAid(); break;
    case 1: item = createGrenades(); break;
    case 2: item = newStimpack(); break;
    case 3: item = newInvisibility(); break;
    case 4: item = newShield(); break;
    case 5: item = newSlowmo(); break;
    // No draw hit: nothing is made.
    default: return;
    }
    if (!item)
        return;
    // When currentEpisode is 0 the item gets SurvivalItemLifetime.
    if (currentEpisode() == 0) {
        if (Item *i = itemById(item->id))
            i->lifetime = SurvivalItemLifetime;
    }
    carryItem(creature, item);
}

// --- things ----------------------------------------------------------------------------

WorldObject *createObjectAt(int32_t x, int32_t y)
{
    return placedThing(createBox(), x, y);
}

WorldObject *createBarrelFire(int32_t x, int32_t y)
{
    return placedThing(createBarrel(KindBarrelFire), x, y);
}

WorldObject *createBarrelPoison(int32_t x, int32_t y)
{
    return placedThing(createBarrel(KindBarrelPoison), x, y);
}

WorldObject *createBarrelFreeze(int32_t x, int32_t y)
{
    return placedThing(createBarrel(KindBarrelFreeze), x, y);
}

// --- creatures -------------------------------------------------------------------------

Monster *createAlien(int32_t preset, float heading, int32_t x, int32_t y)
{
    return makePresetOf(KindAlien, AlienPresets, 3, preset, heading, x, y);
}

Monster *createZombie(int32_t preset, float heading, int32_t x, int32_t y)
{
    return makePresetOf(KindZombie, ZombiePresets, 3, preset, heading, x, y);
}

Monster *createSpider(int32_t preset, float heading, int32_t x, int32_t y)
{
    return makePresetOf(KindSpider, SpiderPresets, 3, preset, heading, x, y);
}

Monster *createLightworm(int32_t preset, float heading, int32_t x, int32_t y)
{
    return makePresetOf(KindLightworm, LightwormPresets, 4, preset, heading, x, y);
}

Monster *createBug(float heading, int32_t x, int32_t y)
{
    return makePreset(KindBug, BugPreset, heading, x, y);
}

Monster *createFarshman(float heading, int32_t x, int32_t y)
{
    return makePreset(KindFarshman, FarshmanPreset, heading, x, y);
}

Monster *createBrain(float heading, int32_t x, int32_t y)
{
    return makePreset(KindBrain, BrainPreset, heading, x, y);
}

Monster *createGecko(float heading, int32_t x, int32_t y)
{
    return makePreset(KindGecko, GeckoPreset, heading, x, y);
}

Monster *createMantis(float minSize, float maxSize, float heading, int32_t x, int32_t y)
{
    return makeSizedRange(MantisSized, minSize, maxSize, heading, x, y);
}

Monster *createScorp(float minSize, float maxSize, float heading, int32_t x, int32_t y)
{
    return makeSizedRange(ScorpSized, minSize, maxSize, heading, x, y);
}

Monster *createBat(float minSize, float maxSize, float heading, int32_t x, int32_t y)
{
    return makeSizedRange(BatSized, minSize, maxSize, heading, x, y);
}

Monster *createPtero(float minSize, float maxSize, float heading, int32_t x, int32_t y)
{
    return makeSizedRange(PteroSized, minSize, maxSize, heading, x, y);
}

Monster *createMedusa(float size, float heading, int32_t x, int32_t y)
{
    Monster *m = newCreature(KindMedusa);
    if (!m)
        return nullptr;
    giveRandomItem(m);
    // Unlike the ranged kinds, a medusa takes its size exactly.
    return makeSized(MedusaSized, size, heading, x, y, m);
}

float medusaSize(const WorldObject *medusa)
{
    // The inverse of makeSized's split: size times (footprint + 1).
    return medusa ? medusa->size * float(medusa->footprint + 1) : 0.0f;
}

Monster *createSpawnerUnit(double firstPeriod, double secondPeriod, int32_t footprint, float heading,
                           int32_t x, int32_t y)
{
    const int32_t players = missionPlayerCount();
    // Both periods shrink with players as in addPlayerScaledTimer: 2 players divide by 1.5; the
    // results are clamped into the int32_t range.
    const double f = 1.0 / (1.0 + 0.5 * (double(players) - 1.0));
    auto period = [f](double p) { return int32_t(std::clamp(p * f, 0.0, 2147483647.0)); };
    WorldObject *made = createSpawner(true, period(firstPeriod), period(secondPeriod), footprint);
    Monster *m = made ? monsterById(made->id) : nullptr;
    if (!m)
        return nullptr;
    giveRandomItem(m);
    m->heading = heading;
    // Health grows with players twice: 3000 per player, then scaledHealth's own factor; two
    // players at difficulty 0 give 6000 x 1.1 = 6600.
    m->health = float(scaledHealth(3000.0 * players));
    m->color = GColor(1.0f, 1.0f, 1.0f, 1.0f);
    m->experienceValue = 500.0f;
    m->footprint = 3;
    m->size = 0.875f;
    return placeCreature(m, x, y);
}

void splitMedusa(int32_t medusaId)
{
    const Monster *medusa = monsterById(medusaId);
    if (!medusa || medusa->kind != KindMedusa)
        return;
    const float s = medusaSize(medusa);
    // Under 0.6 nothing splits, so a chain ends: 2.4 splits into 1.2s, those into 0.6s, and those
    // into 0.3s that stop.
    if (s < 0.6f)
        return;
    const int32_t cx = medusa->cellX, cy = medusa->cellY;
    const float half = s * 0.5f;
    // Two children on opposite sides, 2 cells from the parent along a random angle, each heading
    // along its own angle.
    float a = gameRandomFloat(2.0f * Pi);
    for (int32_t i = 0; i < 2; ++i) {
        const int32_t x = int32_t(float(cx) + 2.0f * std::cos(a));
        const int32_t y = int32_t(float(cy) + 2.0f * std::sin(a));
        // int32_t(half) truncates the fit size: half 1.2 checks size 1, half 0.3 checks size 0; a
        // blocked side gets no child.
        if (canPlaceGround(x, y, int32_t(half)))
            createMedusa(half, a, x, y);
        a += Pi;
    }
}
