#pragma once
// What the script engine needs from the layers above the world core. The
// built-ins that only touch the object table, the map, the clocks and the
// random generator work on their own; the ones below go through these two
// interfaces, which the game installs with ScriptEngine::setWorld() and
// ScriptEngine::setGame(). While one is not installed, a built-in that needs
// it is a script error ("   Create not available"), never a crash.
//
// The engine validates everything before it calls: argument counts, the
// object's class (a live Region for the region calls, a live Spawner for
// spawnerAddUnit), kinds, weapon slots, counts and ranges.

#include <QString>
#include <cstdint>
#include <vector>

// The world classes: the object factory, the effects, regions and spawners.
class ScriptWorld {
public:
    virtual ~ScriptWorld();

    // A new object of the kind (one of the kinds the factory makes: 2..15,
    // 33..36, 38..64) from the values in order; not placed. Answers its id, or
    // 0 when nothing was made (a full object table).
    virtual int32_t createObject(int32_t kind, const std::vector<double> &values) = 0;
    // A new effect of the type (16, 19, 21..24) from the values in order;
    // called only while visual effects are on. Answers its id, 0 for none.
    virtual int32_t createEffect(int32_t type, const std::vector<double> &values) = 0;
    // Removes the effect of that id when it still exists.
    virtual void removeEffect(int32_t effectId) = 0;

    // The Region of that id watches the group (1 "troopers", 2 "monsters",
    // 0 "all") and fires when count of them are inside; flag is -1 when not
    // given, else 0 or 1 for the region's flag.
    virtual void setRegionWatch(int32_t regionId, int32_t watchMode, int32_t count, int32_t flag) = 0;
    virtual void setRegionEnabled(int32_t regionId, bool enabled) = 0;
    // The Region of that id moves its corner to (x, y), 16.16, keeping its
    // size (the engine has checked the corner lies on the map).
    virtual void moveRegion(int32_t regionId, int32_t x, int32_t y) = 0;
    // The Spawner of that id weighs the kind (2..14) with count in its draw.
    virtual void spawnerAddUnit(int32_t spawnerId, int32_t kind, int32_t count) = 0;
};

// The running game: players, difficulty, the end of the game and the error
// box.
class ScriptGame {
public:
    virtual ~ScriptGame();

    // The number of players (at least 1) and the difficulty (0..2).
    virtual int32_t playerCount() = 0;
    virtual int32_t difficulty() = 0;
    // The soldier id of the n-th present player, counting occupied player
    // slots 1 to 15 in order; 0 when there are fewer (or n < 1).
    virtual int32_t playerSoldier(int32_t n) = 0;
    // Asks the controller to end the game with that result at its next check.
    virtual void requestEnd(int32_t result) = 0;
    // A failed script: shows the message ("error at line: N") in a box. The
    // engine has already set its abort request; the controller stops the game
    // once the tick has unwound.
    virtual void showScriptError(const QString &text) = 0;
};
