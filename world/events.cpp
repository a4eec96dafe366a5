/*
 * Holds one installed WorldEvents receiver in a file-level pointer and forwards each free function
 * to it. Every forwarder checks the pointer first, so with none installed the calls do nothing and
 * queryMissionObject returns null.
 */
#include "world/events.h"

namespace {
WorldEvents *s_receiver = nullptr;
}

// A receiver destroyed while installed clears the pointer itself, so no forwarder reaches a dead
// object.
WorldEvents::~WorldEvents()
{
    if (s_receiver == this)
        s_receiver = nullptr;
}

void setWorldEvents(WorldEvents *receiver)
{
    s_receiver = receiver;
}

WorldEvents *worldEvents()
{
    return s_receiver;
}

void emitEvent(int32_t objectId, const QString &event, const int32_t *first, const int32_t *second)
{
    if (s_receiver)
        s_receiver->emitEvent(objectId, event, first, second);
}

void dropObjectEvents(int32_t objectId)
{
    if (s_receiver)
        s_receiver->dropObjectEvents(objectId);
}

void notifyItemTaken(int32_t itemId)
{
    if (s_receiver)
        s_receiver->notifyItemTaken(itemId);
}

void notifyElementBroken(const QString &wallName)
{
    if (s_receiver)
        s_receiver->notifyElementBroken(wallName);
}

WorldObject *queryMissionObject(int32_t spawnerId, int32_t kind)
{
    return s_receiver ? s_receiver->queryMissionObject(spawnerId, kind) : nullptr;
}
