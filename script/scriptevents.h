#pragma once
// Hands the world's named events to the script engine: "death" and "in"
// reach ScriptEngine::handleEvent, a dying object's connections are dropped.
// Installed (setWorldEvents) while a map runs its script rather than a
// compiled mission; the mission dispatch may forward to it instead.

#include "world/events.h"

class ScriptEngine;

class ScriptEventReceiver : public WorldEvents {
public:
    explicit ScriptEventReceiver(ScriptEngine &engine) : m_engine(engine) {}

    void emitEvent(int32_t objectId, const QString &event, const int32_t *first,
                   const int32_t *second) override;
    void dropObjectEvents(int32_t objectId) override;
    // Scripts have no use for these.
    void notifyItemTaken(int32_t itemId) override;
    void notifyElementBroken(const QString &wallName) override;
    WorldObject *queryMissionObject(int32_t spawnerId, int32_t kind) override;

private:
    ScriptEngine &m_engine;
};
