#pragma once
// The compiled missions: the Mission base, the running mission and the
// dispatch between the world and whatever drives the map.
//
// A campaign map and the survival map are driven by a class derived from
// Mission (made by createMission, missions/missionfactory.h); any other map
// by its script. One mission exists at a time: it registers itself as
// g_mission while it lives. Every tick the controller calls missionStep():
// the mission checks its timers and hands due messages on, or, without a
// mission, the script engine runs its timers.
//
// The world raises its named events ("death" of a dying object, "in" of a
// region) through the WorldEvents receiver that installMissions() puts in
// place: they reach the slot the running mission entered for that object and
// event, or the script's connected function when no mission runs.
//
// Slots are named without parentheses ("endslot"); a name with a trailing
// "()" is taken as well.

#include "engine/color.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class MTimer;
class Region;
class WorldObject;

// The ten loot counters of a mission, in the order dropLoot walks them.
enum LootCounter : int32_t {
    LootAid = 0,
    LootGrenades,
    LootStimpack,
    LootInvisibility,
    LootDetector,
    LootShield,
    LootSlowmo,
    LootBullets2,
    LootBullets3,
    LootBullets4,
    LootCounterCount,
};

class Mission : public QObject {
    Q_OBJECT
public:
    // Registers as the running mission (replacing none: createMission
    // deletes an older one first). key: the map key ("e2m3", "survival"),
    // which gives the episode (0 for anything but "e<n>m<m>").
    explicit Mission(const QString &key = QString());
    // Deletes the timers, messages and event entries; no mission runs after.
    ~Mission() override;

    // --- virtual operations, in this order ---------------------------------
    // The enemies still to come and alive: what dropLoot divides by.
    virtual int32_t remainingEnemies();
    // A soldier took a pick-up.
    virtual void itemTaken(int32_t itemId);
    // A destructible wall broke.
    virtual void elementBroken(const QString &wallName);
    // The creature a spawner of the mission releases next, or null.
    virtual WorldObject *spawnObject(int32_t spawnerId, int32_t kind);

    // --- the tick and the events ---------------------------------------------
    // Every timer in list order (timers deleted meanwhile are skipped), then
    // every queued message that is due goes to the controller. True.
    bool step();
    // Calls the slot entered for the object and event; nothing without one.
    void handleEvent(int32_t objectId, const QString &event, const int32_t *first,
                     const int32_t *second);
    // Forgets every event entry of the object (it dies or leaves the table).
    void dropEvents(int32_t objectId);
    // The slot entered for (object, event), empty when none.
    QByteArray eventSlot(int32_t objectId, const QString &event) const;

    // --- operations ----------------------------------------------------------------
    // A new timer connected to this mission's slot; not started. Null (with a
    // console line) for a slot the mission does not have.
    MTimer *addTimer(const char *slot, int32_t interval);
    // The same with interval / (1 + 0.5 (players - 1)), truncated.
    MTimer *addPlayerScaledTimer(const char *slot, int32_t interval);
    // The exit: a disabled, one-shot, visible region for all players that
    // calls endslot() after the stay time; the next-mission number is kept.
    void setExit(int32_t x, int32_t y, int32_t w, int32_t h, int32_t next, int32_t stayMs);
    // Fades the shadow colour toward the target (red, green and blue move by
    // tick length x speed x 0.001 every 100 ms of game time).
    void fadeShadow(const GColor &target, float speed);
    // With visual effects on, a kind-0 message shown at game time + delay;
    // dropped at once while they are off.
    void message(const QString &text, int32_t delayMs);
    // Enters (object, event) -> slot; a later entry for the pair takes over.
    // Nothing for an object that does not exist or a slot the mission lacks.
    void onEvent(int32_t objectId, const QString &event, const char *slot);
    void onEvent(WorldObject *object, const QString &event, const char *slot);
    // The loot chance: for each non-zero counter in order, the unit carries
    // that item when gameRandom(remaining / counter) is 0 (or the quotient is
    // 0: more of it left than enemies), and the counter drops by one.
    void dropLoot(WorldObject *unit);
    // A region (cells) for the soldiers, waiting for every living soldier
    // (or, for the one-soldier kind, for at least one); its "in" calls the
    // slot. Null when the object table is full.
    Region *createRegion(int32_t x, int32_t y, int32_t w, int32_t h, bool visible, bool enabled,
                         int32_t stayMs, const char *slot, bool oneShot);
    Region *createSoldierRegion(int32_t x, int32_t y, int32_t w, int32_t h, bool visible, bool enabled,
                                int32_t stayMs, const char *slot, bool oneShot);

    // The map key and its episode (1..7 for "e<n>m<m>", else 0).
    const QString &key() const { return m_key; }
    int32_t episode() const { return m_episode; }
    // Timers in the list (deleted ones no longer count).
    int32_t timerCount() const;
    int32_t queuedMessages() const { return int32_t(m_messages.size()); }
    const GColor &shadowTarget() const { return m_shadowTarget; }
    float fadeSpeed() const { return m_fadeSpeed; }
    MTimer *shadowTimer() const { return m_shadowTimer; }
    int32_t exitRegion() const { return m_exitRegion; }

    // The mission factor of scaledHealth and scaledDamage.
    float healthFactor = 1.0f;
    // Items still to drop (see dropLoot), in LootCounter order.
    int32_t loot[LootCounterCount] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The mission that follows a win through the exit.
    int32_t nextMission = 0;

signals:
    void activate();

public slots:
    // One fade step (the shadow timer).
    void shadowslot();
    // The exit was reached: the game is won toward the next mission.
    void endslot();
    void endenable();
    void enddisable();

private:
    friend class MTimer;

    struct Message {
        int32_t due = 0;
        int32_t kind = 0;
        QString text;
    };

    void enterTimer(MTimer *timer);
    void leaveTimer(MTimer *timer);
    void compactTimers();
    // The normalised slot name when this object has such a slot; else empty
    // after a console line.
    QByteArray checkedSlot(const char *slot, const char *what) const;
    Region *makeRegion(int32_t x, int32_t y, int32_t w, int32_t h, bool everySoldier, bool visible,
                       bool enabled, int32_t stayMs, const char *slot, bool oneShot);
    void pruneEvents();

    // Fields in declared order.
    std::vector<MTimer *> m_timers; // owned; null where a timer left during a walk
    std::vector<Message> m_messages;
    std::map<int32_t, std::map<QString, QByteArray>> m_events; // id -> event -> slot
    GColor m_shadowTarget;
    float m_fadeSpeed = 0.0f;
    MTimer *m_shadowTimer = nullptr;
    int32_t m_exitRegion = 0;

    QString m_key;
    int32_t m_episode = 0;
    int32_t m_walking = 0;     // timer walks on the stack
    bool m_timerHoles = false; // null entries to compact
    bool m_destroying = false;
};

// The running mission, null when none runs.
extern Mission *g_mission;

// What the missions ask of the game above them; an unset hook is skipped.
struct MissionHooks {
    // Shows a mission message (kind 0: the text with the followed unit's
    // portrait) in the in-game view.
    std::function<void(int32_t kind, const QString &text)> showMessage;
    // The scale of the in-game view (the console's "scale").
    std::function<void(float scale)> setViewScale;
    // Ends the game with the result (1 won) and, with a win, the next
    // mission. Unset: the script game's end request, without the number.
    std::function<void(int32_t result, int32_t next)> endGame;
    // The running game's episode (0 outside the campaign). Unset: the
    // running mission's own.
    std::function<int32_t()> episode;
    // Told of every creature the creation functions make, before it is
    // equipped (logs and tools).
    std::function<void(WorldObject *creature)> creatureMade;
};
extern MissionHooks g_missionHooks;

// --- dispatch ------------------------------------------------------------------------

// The per-tick step: the running mission's step, else the script's tick.
bool missionStep();

// Installs the mission layer into the world and the map loader: the world
// event receiver, the loader's createMission and stopMission hooks (and a
// script start when none is set), the spawners' question whether a mission
// runs and the medusa split. The controller calls it once at start-up and
// sets its mission step to missionStep().
void installMissions();
// Takes every hook installMissions() set out again (tests).
void removeMissions();

// Deletes the running mission and clears the script engine (a map unload).
void stopMission();
// Ends the running game as won, toward the next mission number (0 the next
// episode, n mission n, -1 none).
void finishMission(int32_t next);
// A single-shot timer of the running mission connected to the receiver's
// slot, started at once: the slot runs once after the delay. Null without a
// running mission or for a slot the receiver lacks.
MTimer *connectTimer(QObject *receiver, const char *slot, int32_t delayMs);
// The running game's episode (see MissionHooks::episode).
int32_t currentEpisode();
