/*
 * Implements the script engine's world interface by forwarding each call to the object factory,
 * the effect pool, or a region or spawner found by id. A region or spawner that is missing or
 * dying is ignored. installScriptBridge and removeScriptBridge swap the one global bridge in and
 * out of g_scriptEngine.
 */
#include "missions/scriptbridge.h"

#include "script/scriptengine.h"
#include "world/effect.h"
#include "world/objectfactory.h"
#include "world/region.h"
#include "world/spawner.h"
#include "world/worldobject.h"

#include <limits>

ScriptBridge g_scriptBridge;

namespace {

int32_t valueCount(const std::vector<double> &values)
{
    // Caps the vector's size at the largest int32, so the count handed to the factory and the
    // effect pool cannot wrap to a negative number.
    return int32_t(std::min<size_t>(values.size(), size_t(std::numeric_limits<int32_t>::max())));
}

// A live object of the id (not being destroyed), or null.
template <class T>
T *live(T *object)
{
    return object && !object->isDying() ? object : nullptr;
}

} // namespace

int32_t ScriptBridge::createObject(int32_t kind, const std::vector<double> &values)
{
    WorldObject *object = ::createObject(kind, 0, values.data(), valueCount(values));
    // The engine gets 0 when no object was made; otherwise it gets the new object's id.
    return object ? object->id : 0;
}

int32_t ScriptBridge::createEffect(int32_t type, const std::vector<double> &values)
{
    return ::createEffect(type, valueCount(values), values.data());
}

void ScriptBridge::removeEffect(int32_t effectId)
{
    ::removeEffect(effectId);
}

void ScriptBridge::setRegionWatch(int32_t regionId, int32_t watchMode, int32_t count, int32_t flag)
{
    Region *region = live(regionById(regionId));
    if (!region)
        return;
    region->setWatch(watchMode, count);
    // A negative flag leaves showParticles as it is; any other flag sets it to flag != 0.
    if (flag >= 0)
        region->showParticles = flag != 0;
}

void ScriptBridge::setRegionEnabled(int32_t regionId, bool enabled)
{
    if (Region *region = live(regionById(regionId)))
        region->setEnabled(enabled);
}

void ScriptBridge::moveRegion(int32_t regionId, int32_t x, int32_t y)
{
    if (Region *region = live(regionById(regionId)))
        region->moveTo(x, y);
}

void ScriptBridge::spawnerAddUnit(int32_t spawnerId, int32_t kind, int32_t count)
{
    if (Spawner *spawner = live(spawnerById(spawnerId)))
        spawner->addUnit(kind, count);
}

void installScriptBridge()
{
    g_scriptEngine.setWorld(&g_scriptBridge);
}

void removeScriptBridge()
{
    // The engine's world is cleared only while it still points at this bridge, so a world
    // installed by other code stays in place.
    if (g_scriptEngine.world() == &g_scriptBridge)
        g_scriptEngine.setWorld(nullptr);
}
