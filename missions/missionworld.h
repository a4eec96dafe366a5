#pragma once
// What the missions do to the world: facts about the game (map size,
// players, difficulty), placement, walls, effects, items, and the creatures
// with their presets, scaled by the number of players, the difficulty and
// the running mission's health factor. Cells are map cells; headings are
// radians. Positions given as x = -1 leave the object unplaced.
//
// Every creature made here carries a random item first (giveRandomItem),
// then gets its heading and its preset's values.

#include "engine/color.h"

#include <QString>
#include <cstdint>

class Monster;
class WorldObject;

// --- the game --------------------------------------------------------------------------

int32_t mapWidth();
int32_t mapHeight();
// Players of the running game: playerCount() of world/trooper.h (the
// controller's count, else the soldiers). The difficulty (0..2) of the
// running game.
int32_t playerCount();
// playerCount(), at least 1: what the scaling divides and multiplies by.
int32_t missionPlayerCount();
int32_t missionDifficulty();
// The soldier of the n-th present player (occupied player slots 1..15 in
// order), null when there are fewer.
WorldObject *playerUnit(int32_t n);
// More than 1200 world objects exist: waves hold back.
bool tooManyObjects();
constexpr int32_t MissionObjectLimit = 1200;

// base x (1 + 0.1 (players - 1)) x (1 + 0.5 difficulty) x the running
// mission's health factor (1.0 without a mission). The script's own health
// scaling is different (1 + 0.3 difficulty) and lives with the script.
double scaledHealth(double base);
double scaledDamage(double base);

// The in-game view's scale.
void setViewScale(float scale);

// --- placement -------------------------------------------------------------------------

// Moves the object to the cell, its footprint wholly on the map. A cell off
// the map is refused with a console line (false; the object stays where it
// was). Nothing for null.
bool setObjectCell(WorldObject *object, int32_t x, int32_t y);
// A square footprint of that size is free at the cell on the ground (fly) layer.
bool canPlaceGround(int32_t x, int32_t y, int32_t size);
bool canPlaceFly(int32_t x, int32_t y, int32_t size);

// --- walls (by name) -------------------------------------------------------------------
// An unknown name prints a console line and does nothing (false).

// Health (-1 indestructible) and the hidden area that opening reveals.
bool setWallHealth(const QString &wall, float health, const QString &hiddenArea);
// Opens the wall, revealing its hidden area.
bool openWall(const QString &wall);
// Sets the wall's closed flag and nothing else.
bool closeWall(const QString &wall);

// --- effects (only while visual effects are on; 0 otherwise) ---------------------------

// A lightning door between two cells.
int32_t createRectEffect(int32_t x, int32_t y, int32_t x2, int32_t y2, const GColor &colour);
// A glowing switch of that colour at a cell.
int32_t createSwitchEffect(int32_t x, int32_t y, float angle, const GColor &colour);
// A white splinter at the cell flying along the angle.
int32_t createSplinterEffect(int32_t x, int32_t y, float angle);

// --- items (unplaced; null when the object table is full) ------------------------------

WorldObject *createGrenades();
WorldObject *createAid();
WorldObject *newStimpack();
WorldObject *newInvisibility();
WorldObject *newDetector();
WorldObject *newShield();
WorldObject *newSlowmo();
// Spare rounds of a weapon slot (1..4; 6 a grenade).
WorldObject *newBullets(int32_t slot);
// The gun of a weapon slot (1..4).
WorldObject *newWeapon(int32_t slot);

// At most one item for the creature: gameRandom(220) drawn up to six times,
// the first 0 giving aid, grenades, stimpack, invisibility, shield or
// slow motion. Outside the campaign the item lasts 10000 ms once dropped.
void giveRandomItem(WorldObject *creature);
// Lifetime of the items the survival game hands out (ms once dropped).
constexpr int32_t SurvivalItemLifetime = 10000;

// --- things ----------------------------------------------------------------------------

// A box at the cell.
WorldObject *createObjectAt(int32_t x, int32_t y);
// Barrels of fire (33), poison (34) and freeze (35) at the cell.
WorldObject *createBarrelFire(int32_t x, int32_t y);
WorldObject *createBarrelPoison(int32_t x, int32_t y);
WorldObject *createBarrelFreeze(int32_t x, int32_t y);

// --- creatures -------------------------------------------------------------------------
// Null when the object table is full, for a preset outside the kind's range,
// or when the cell is off the map (the creature is not left behind).

Monster *createAlien(int32_t preset, float heading, int32_t x = -1, int32_t y = -1);      // presets 1..3
Monster *createZombie(int32_t preset, float heading, int32_t x = -1, int32_t y = -1);     // 1..3
Monster *createSpider(int32_t preset, float heading, int32_t x = -1, int32_t y = -1);     // 1..3
Monster *createLightworm(int32_t preset, float heading, int32_t x = -1, int32_t y = -1);  // 1..4
Monster *createBug(float heading, int32_t x = -1, int32_t y = -1);
Monster *createFarshman(float heading, int32_t x = -1, int32_t y = -1);
Monster *createBrain(float heading, int32_t x = -1, int32_t y = -1);
Monster *createGecko(float heading, int32_t x = -1, int32_t y = -1);

// Sized creatures: size s = min + gameRandomFloat(max - min), raised to
// MinCreatureSize when below it; white; the footprint is s truncated and
// the size factor s / (footprint + 1).
constexpr float MinCreatureSize = 0.2f;
Monster *createMantis(float minSize, float maxSize, float heading, int32_t x = -1, int32_t y = -1);
Monster *createScorp(float minSize, float maxSize, float heading, int32_t x = -1, int32_t y = -1);
Monster *createBat(float minSize, float maxSize, float heading, int32_t x = -1, int32_t y = -1);
Monster *createPtero(float minSize, float maxSize, float heading, int32_t x = -1, int32_t y = -1);
// A medusa of the given size (no draw).
Monster *createMedusa(float size, float heading, int32_t x = -1, int32_t y = -1);
// The size a medusa was made with.
float medusaSize(const WorldObject *medusa);

// A small spawner releasing every first x f ms plus up to second x f ms
// (f = 1 / (1 + 0.5 (players - 1))), creatures of footprint `footprint`,
// with scaledHealth(3000 x players).
Monster *createSpawnerUnit(double firstPeriod, double secondPeriod, int32_t footprint, float heading,
                           int32_t x = -1, int32_t y = -1);

// A dying medusa of size 0.6 or more splits: from a random angle a, twice,
// a medusa of half its size 2 cells away along a (where its footprint is
// free on the ground), then a turns by pi.
void splitMedusa(int32_t medusaId);
