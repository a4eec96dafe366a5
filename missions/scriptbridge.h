#pragma once
// The map scripts' way into the world: the script engine's ScriptWorld over
// the object factory, the effect pool, regions and spawners. The engine has
// checked every argument before it calls (kinds, counts, the object's class);
// the bridge still looks each object up and does nothing for one that is
// gone.

#include "script/scriptworld.h"

class ScriptBridge : public ScriptWorld {
public:
    // The factory's object of the kind from the values; its id, 0 when none
    // was made (a full object table, a refused value).
    int32_t createObject(int32_t kind, const std::vector<double> &values) override;
    // An effect of the pool (positions in cells); 0 while effects are off.
    int32_t createEffect(int32_t type, const std::vector<double> &values) override;
    void removeEffect(int32_t effectId) override;
    // The flag of RegionFunc's fourth argument shows or hides the region's
    // circling particles (-1 leaves them as they are).
    void setRegionWatch(int32_t regionId, int32_t watchMode, int32_t count, int32_t flag) override;
    void setRegionEnabled(int32_t regionId, bool enabled) override;
    void moveRegion(int32_t regionId, int32_t x, int32_t y) override;
    void spawnerAddUnit(int32_t spawnerId, int32_t kind, int32_t count) override;
};

// The one bridge of the game.
extern ScriptBridge g_scriptBridge;

// Gives g_scriptEngine the bridge as its world; removeScriptBridge takes it
// out again when it is still installed.
void installScriptBridge();
void removeScriptBridge();
