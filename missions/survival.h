#pragma once
// Survival: the mission of the key "survival". It has no exit: lightworms,
// zombies, spiders and bats come in from the map edges without end, by
// schedules on the game clock whose rates rise as the game goes on, and
// creatures grow tougher once the game has lasted 15 minutes. Every
// creature but the bats is equipped from a per-minute loot schedule.
//
// All randomness comes from gameRandom, drawn in a fixed order, so every
// peer and every replay makes the same creatures in the same places.

#include "engine/color.h"
#include "missions/mission.h"

#include <cstdint>

class MTimer;
class WorldObject;

class Survival : public Mission {
    Q_OBJECT
public:
    // One record of a creature schedule: from `from` to `to` (game ms) the
    // rate (creatures a second for one player) and the shares of presets 1
    // and 2 (percent) move linearly from their first to their second value.
    struct Record {
        int32_t from;
        int32_t to;
        float rateFrom, rateTo;
        float share1From, share2From, share1To, share2To;
        int32_t edge; // spiders: 0 left, 1 right, 2 top, 3 bottom
    };
    // What a schedule gives at one moment; rate 0 makes nothing.
    struct Wave {
        float rate = 0.0f;
        float share1 = 0.0f, share2 = 0.0f;
        int32_t edge = 0;
    };

    // Columns of a loot row.
    enum LootColumn : int32_t {
        ColGiven = 0,
        ColAid = 1,
        ColGrenades = 2,
        ColBullets2 = 8,
        ColBullets3 = 9,
        ColBullets4 = 10,
        ColWeapon2 = 11,
        ColWeapon3 = 12,
        ColWeapon4 = 13,
        ColWeapon1 = 14,
        LootColumns = 15,
    };
    static constexpr int32_t LootRows = 20;
    static constexpr int32_t ZombieRecords = 5;
    static constexpr int32_t SpiderRecords = 4;

    // Past the schedules: zombies come 120 s in every 180 s from minute 15,
    // spiders 60 s in every 180 s from minute 20, each window on an edge
    // drawn when it opens; both at the last record's rates and shares.
    static constexpr int32_t ZombieRepeatStart = 900000;
    static constexpr int32_t SpiderRepeatStart = 1200000;
    static constexpr int32_t RepeatPeriod = 180000;
    static constexpr int32_t ZombieRepeatLength = 120000;
    static constexpr int32_t SpiderRepeatLength = 60000;
    // The health factor grows after 15 minutes by 0.3 a minute.
    static constexpr int32_t ToughnessStart = 900000;

    // The map must be at least 21 x 21 cells (makeSurvival checks).
    Survival();

    // The schedules at a game time (no draws; the spiders' repeating window
    // edge is the one drawn last).
    Wave zombieWave(int32_t time) const;
    Wave spiderWave(int32_t time) const;

    // --- the routines of the spawn timer, in the order it runs them ---------
    void lightwormRoutine();
    void zombieRoutine();
    void spiderRoutine();
    void batRoutine();
    // The survival loot for a new creature (bats are not equipped).
    void equip(WorldObject *creature);

    // --- fields, in declared order --------------------------------------------------
    MTimer *spawnTimer = nullptr; // 10 ms, tmslot()
    float playerFactor = 1.0f;    // (players + 1) x 0.5
    int32_t lootTable[LootRows][LootColumns] = {};
    GColor lightColours[8];
    int32_t lightIndex = -1; // the two-minute period last faded to
    Record zombies[ZombieRecords] = {};
    Record spiders[SpiderRecords] = {};
    int32_t batFrom = 260000;
    int32_t batTo = 320000;
    int32_t batEdge = 3;
    int32_t spiderWindow = -1;   // the repeating spider window last opened
    int32_t spiderWindowEdge = 0; // and its edge

public slots:
    // Every 10 ms of game time: the health factor, then the four routines.
    void tmslot();

private:
    // The edge cell and heading of a creature coming in on an edge, the
    // free coordinate drawn along it.
    void edgePlace(int32_t edge, int32_t &x, int32_t &y, float &heading);
    // Gives an item the creature carries; survival items last 10 s on the
    // ground when asked.
    void carry(WorldObject *creature, WorldObject *item, bool limited);
};

// A Survival for the loaded map, or null (with a console line) when the map
// is smaller than 21 x 21 cells.
Mission *makeSurvival();
