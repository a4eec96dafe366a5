#pragma once
// Named events and notices from the world to the running mission or, without
// one, the map script. The world raises them through the free functions
// below; the mission layer implements WorldEvents and installs it. With no
// receiver installed every call does nothing.
//
// Exactly two named events exist: "death", raised by a dying world object
// with a reference to its own id as the first parameter and none as the
// second, and "in", raised by a region with no parameters.

#include <QString>
#include <cstdint>

class WorldObject;

class WorldEvents {
public:
    virtual ~WorldEvents();

    // A named event of an object; a parameter may be null (absent).
    virtual void emitEvent(int32_t objectId, const QString &event, const int32_t *first,
                           const int32_t *second) = 0;
    // Forgets every event connection of the object (it is dying).
    virtual void dropObjectEvents(int32_t objectId) = 0;
    // A soldier took a pick-up.
    virtual void notifyItemTaken(int32_t itemId) = 0;
    // A destructible wall broke (its name).
    virtual void notifyElementBroken(const QString &wallName) = 0;
    // Lets the mission supply the creature that a spawner releases; null for
    // none.
    virtual WorldObject *queryMissionObject(int32_t spawnerId, int32_t kind) = 0;
};

// Installs the receiver (null removes it); the caller keeps ownership.
void setWorldEvents(WorldEvents *receiver);
WorldEvents *worldEvents();

void emitEvent(int32_t objectId, const QString &event, const int32_t *first, const int32_t *second);
void dropObjectEvents(int32_t objectId);
void notifyItemTaken(int32_t itemId);
void notifyElementBroken(const QString &wallName);
WorldObject *queryMissionObject(int32_t spawnerId, int32_t kind);
