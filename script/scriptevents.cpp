/*
 * Passes the world's named events and each dropped object's connections straight to the script
 * engine it was built with; item, wall and mission-object notifications do nothing, and the query
 * answers null.
 */
#include "script/scriptevents.h"

#include "script/scriptengine.h"

void ScriptEventReceiver::emitEvent(int32_t objectId, const QString &event, const int32_t *first,
                                    const int32_t *second)
{
    m_engine.handleEvent(objectId, event, first, second);
}

void ScriptEventReceiver::dropObjectEvents(int32_t objectId)
{
    m_engine.dropObjectEvents(objectId);
}

void ScriptEventReceiver::notifyItemTaken(int32_t) {}

void ScriptEventReceiver::notifyElementBroken(const QString &) {}

WorldObject *ScriptEventReceiver::queryMissionObject(int32_t, int32_t)
{
    return nullptr;
}
