#pragma once
// CampaignMission: what the mission classes of every episode share.
//
// A campaign mission derives from CampaignMission, passes its key ("e1m1")
// and lays itself out in its constructor in this order: table() (view scale,
// exit, next mission, player starts), setShadow() / fadeShadow(), boxes,
// barrels and pick-ups, setLoot(), enemyWaves() (the waves the loot chance
// counts), addWave() per wave, trigger regions, timed starts (after()) and
// messages (say()). Its slots w1() .. w7() (w0() where a Part has a wave 0)
// run the waves; w<n>start() start them.
//
//   E1M2::E1M2() : CampaignMission(QStringLiteral("e1m2"))
//   {
//       table({32.0f, {28, 380, 40, 40}, 3, {{90, 35}, {80, 35}, {160, 35}, {170, 35}}});
//       box(49, 173, {Give::Aid, Give::Grenades});
//       addWave(1, 60 * p(), 300);
//       trigger(80, 120, 80, 40, "w2start");
//       after(12000, "w2start");
//   }
//   void E1M2::w1()                                   // the wave tick
//   {
//       const int32_t x = rnd(30) + 100;              // 1. the cell, one draw a statement
//       const int32_t y = rnd(30) + 220;
//       if (!canPlaceGround(x, y, 2))                 // 2. a failed test uses nothing up
//           return;
//       const int32_t preset = rnd(3) == 0 ? 2 : 1;   // 3. the kind, drawn after the test
//       spawned(1, createZombie(preset, 3 * Pi / 2, x, y)); // 4-6. loot, "death", count
//   }
//
// Conventions:
// - Randomness: rnd(n) is gameRandom(n), gameRandomFloat as it is; draws in
//   the order the Parts give, one draw a statement, float maths only.
// - A creation that returns null (full object table, cell off the map) uses
//   up no wave count and no kill-counter entry: spawned() returns false and
//   counts nothing. Batches made once (not by a wave tick) call forgo() for
//   each creature that was not made, so the kill counter can still reach 0.
// - Endless waves (addWave with Endless) hold back while tooManyObjects(): a
//   wave slot starts with `if (holdBack(n)) return;`.
// - A trigger region (trigger()) is invisible, enabled, single-shot, for one
//   soldier and without stay unless the Part says otherwise; other regions
//   through Mission::createRegion / createSoldierRegion.
// - Messages are translation keys, translated with the class name as the
//   context (data/lang.ts holds their English texts).
// - death() is the common death slot: the kill counter drops and at 0
//   endenable() follows after deathDelay ms. A mission with its own rule
//   overrides it (slots are virtual).
// - The sized creatures (createMantis, createScorp, createBat, createPtero,
//   createMedusa), the presets (createZombie and so on) and the spawner
//   (createSpawnerUnit) live in missions/missionworld.h; the choosers below
//   return a preset number for them.

#include "missions/mission.h"
#include "missions/missionworld.h"
#include "world/geometry.h"

#include <cstdint>
#include <initializer_list>

class MTimer;
class Monster;
class Region;
class WorldObject;

// What a box, a creature or the ground holds: the ten loot counters' items
// in their order, then the guns of weapon slots 1 to 4.
enum class Give : int32_t {
    Aid,
    Grenades,
    Stimpack,
    Invisibility,
    Detector,
    Shield,
    Slowmo,
    Bullets2,
    Bullets3,
    Bullets4,
    Weapon1,
    Weapon2,
    Weapon3,
    Weapon4,
};

// A new, unplaced pick-up of that kind; null when the object table is full.
WorldObject *makeGive(Give what);

// A cell pair.
struct Cell {
    int32_t x = 0, y = 0;
};

// Where a wave enters: from the cell (x, y) onward along x (alongX) or y,
// a random offset below span added.
struct SpawnLine {
    int32_t x = 0, y = 0;
    int32_t span = 1;
    bool alongX = true;
};

// One row of a mission table.
struct MissionRow {
    float viewScale = 32.0f;
    int32_t exit[4] = {0, 0, 0, 0}; // x, y, w, h in cells; w 0: no exit region
    int32_t next = 0;               // the mission the exit leads to (0: end of the episode)
    Cell starts[4];                 // players 1 to 4
    int32_t stay = 1000;            // ms every player must stand in the exit
};

// A float experience budget that the creatures made from it share.
struct ExperiencePool {
    float left = 0.0f;
    // Cuts the creature's experience to what is left and takes that much.
    void spend(WorldObject *creature);
};

class CampaignMission : public Mission {
    Q_OBJECT
public:
    static constexpr int32_t MaxWaves = 8; // w0 .. w7
    static constexpr int32_t Endless = -1;

    struct Wave {
        int32_t count = 0;      // creatures still to send
        MTimer *timer = nullptr;
        bool endless = false;   // no count: runs until stopped
    };

    explicit CampaignMission(const QString &key);

    // --- layout ------------------------------------------------------------------------
    // View scale, exit (disabled, visible, every player for the stay) and
    // the starts of players 1 .. 4 (players beyond share them in turn).
    void table(const MissionRow &row);
    // Writes the shadow colour straight into the global one.
    void setShadow(const GColor &colour);
    // The ten loot counters in LootCounter order (missing ones stay 0).
    void setLoot(std::initializer_list<int32_t> counters);
    // A box at the cell holding the items, in order.
    WorldObject *box(int32_t x, int32_t y, std::initializer_list<Give> contents = {});
    // A pick-up lying at the cell.
    WorldObject *itemAt(Give what, int32_t x, int32_t y);
    // Gives the unit new items to carry, in order.
    void carry(WorldObject *unit, std::initializer_list<Give> items);
    // The trigger region of the convention above; stay in ms.
    Region *trigger(int32_t x, int32_t y, int32_t w, int32_t h, const char *slot, int32_t stayMs = 0);
    // The slot runs once after ms (connectTimer).
    void after(int32_t ms, const char *slot);
    // A translated message shown after the delay.
    void say(const char *key, int32_t delayMs);

    // --- waves -------------------------------------------------------------------------
    // remainingEnemies() (the enemies the loot chance divides by) is the sum
    // of what these waves have left to send; a mission naming none has 0.
    void enemyWaves(std::initializer_list<int32_t> waves);
    int32_t remainingEnemies() override;
    // Wave n (0..7) of `count` creatures (Endless: no count) sent by the
    // slot "w<n>" every period ms, divided by 1 + 0.5 (players - 1) unless
    // playerScaled is false. The timer is made, not started; the kill
    // counter is not touched.
    void addWave(int32_t n, int32_t count, int32_t period, bool playerScaled = true);
    int32_t remaining(int32_t n) const;
    MTimer *waveTimer(int32_t n) const;
    // Starts the wave's timer; a wave with its count used up stays stopped.
    void startWave(int32_t n);
    void stopWave(int32_t n);
    // An endless wave holds back while the world holds too many objects.
    bool holdBack(int32_t n) const;
    // The end of a wave tick: loot for the creature, its "death" to the slot
    // (none for a null slot), wave n's count down and its timer stopped at 0.
    // A null creature uses nothing up: false.
    bool spawned(int32_t n, Monster *creature, const char *deathSlot = "death");
    // A creature of a batch that was not made: its kill-counter entry goes.
    void forgo();

    // --- choosers (each returns a preset number; draws in the Parts' order) ------------
    // r = rnd(100p + remaining(n)): r > 80p gives 3, else 1 when rnd(4) is
    // not 0, else 2.
    int32_t alienByWave(int32_t n);
    // r = rnd(100p + remaining(n)): r <= limit p gives 2 when rnd(sub) is not
    // 0, else 3; otherwise 1 (zombies or spiders).
    int32_t presetWithLimit(int32_t n, int32_t limit, int32_t sub = 3);
    // 1 unless rnd(n) is 0, then 2 when rnd(sub) is not 0, else 3.
    static int32_t oneInN(int32_t n, int32_t sub = 3);
    // One in n: rare when rnd(n) is 0, else usual.
    static int32_t oneIn(int32_t n, int32_t rare, int32_t usual);
    // 2 unless rnd(n) is 0, then 1 (aliens).
    static int32_t alienPair(int32_t n);
    // 2 when rnd(first) is not 0, else 3 when rnd(2) is not 0, else 4.
    static int32_t lightwormChoice(int32_t first = 2);
    // When strong: 2 unless rnd(4) is 0, then 3; otherwise 1 without a draw.
    static int32_t strongPreset(bool strong);

    // --- door and switch effects (0 while effects are off) ------------------------------
    static int32_t doorEffect(int32_t x, int32_t y, int32_t x2, int32_t y2, const GColor &colour);
    static int32_t switchEffect(int32_t x, int32_t y, float angle, const GColor &colour);
    // Removes a kept effect (when effects are on) and clears the handle.
    static void dropEffect(int32_t &handle);
    // dropEffect, then opens the wall.
    static void openDoor(const QString &wall, int32_t &effectHandle);

    // --- spawners ------------------------------------------------------------------------
    // createSpawnerUnit(a, b, footprint, heading, x, y); health
    // scaledHealth(health) unless health <= 0 (the spawner's own); queues
    // `kind` once (Spawner::addUnit(kind, 1)), which it then releases until
    // it dies; its "death" to the slot.
    Monster *spawnerAt(double a, double b, int32_t footprint, float heading, int32_t x, int32_t y, double health,
                       int32_t kind, const char *deathSlot);
    // spawnerAt with its "death" to death(), for a spawner the kill counter
    // holds: a refused one gives its entry up (forgo). Its id, 0 when refused.
    int32_t countedSpawner(double a, double b, int32_t footprint, float heading, int32_t x, int32_t y,
                           double health, int32_t kind);

    // 1 - remaining / total in floating point: how far a wave has run out
    // (what growing creatures scale with).
    static double ranOut(int32_t remaining, int32_t total);
    // A white splinter at the cell flying a way the library generator picks
    // (no game draw); nothing while effects are off.
    static void splinterAt(int32_t x, int32_t y);
    // The cell of the first line when rnd(odds) is not 0, else of the
    // second (the choice drawn first, then the offset); `first` tells which.
    static Cell lineCell(int32_t odds, const SpawnLine &firstLine, const SpawnLine &secondLine,
                         bool *first = nullptr);
    // The cell of the line at a random offset (one draw).
    static Cell onLine(const SpawnLine &line);
    // A cell 10 cells inside one of the map's four edges: the top or bottom
    // edge when rnd(2) is not 0, else a side; along it rnd(size - 2 margin)
    // + margin; then rnd(2) picks the far edge (1) or the near one (0). The
    // heading faces into the map.
    static Cell edgeCell(int32_t margin, float &heading);

    // gameRandom(n) as a signed number (n <= 0 draws nothing and gives 0).
    static int32_t rnd(int32_t n);
    // The number of players, at least 1.
    static int32_t p();

    Wave wave[MaxWaves];
    uint32_t enemyWaveMask = 0; // bit n: wave n counts in remainingEnemies()
    int32_t killCounter = 0;
    int32_t deathDelay = 1000; // ms from the last death to endenable()

public slots:
    // The common death: the kill counter drops; at 0 endenable() after deathDelay.
    virtual void death();
    virtual void w0start();
    virtual void w1start();
    virtual void w2start();
    virtual void w3start();
    virtual void w4start();
    virtual void w5start();
    virtual void w6start();
    virtual void w7start();
};
