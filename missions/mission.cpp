/*
 * Implements the Mission base and the glue between the world and the running mission.
 * MissionEvents routes world events, pick-ups, wall breaks and spawner queries to g_mission, or to
 * the script engine when none runs. Each tick missionStep calls step, which drops event entries of
 * vanished objects, walks the timer list and hands due messages to g_missionHooks. Timers can
 * leave the list during a walk: m_walking and m_timerHoles turn their entries into null holes that
 * are compacted after the walk. Event entries map an object id and event name to a slot name that
 * handleEvent invokes by name, so each such slot is an argument-less slot of the mission class.
 */
#include "missions/mission.h"

#include "engine/console.h"
#include "missions/missionfactory.h"
#include "missions/missionworld.h"
#include "missions/mtimer.h"
#include "script/scriptengine.h"
#include "script/scriptworld.h"
#include "world/clocks.h"
#include "world/events.h"
#include "world/map.h"
#include "world/mapground.h"
#include "world/monster.h"
#include "world/random.h"
#include "world/region.h"
#include "world/spawner.h"
#include "world/worldobject.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

// Set by the Mission constructor and cleared by its destructor; MissionEvents reads it on every
// world event to choose between mission and script.
Mission *g_mission = nullptr;
// Each call site in this file checks that a hook is set before calling it.
MissionHooks g_missionHooks;

namespace {

// shadowslot sizes its step from the frame time, not from this period.
constexpr int32_t ShadowPeriod = 100; // ms between fade steps
// The result code finishMission hands to endGame or to the script game's end request.
constexpr int32_t EndWon = 1;

// Null becomes empty, whitespace is trimmed and one trailing "()" is dropped, so " endslot() " and
// "endslot" both give "endslot"; callers add "()" back for the meta-object lookup.
QByteArray normalisedSlot(const char *slot)
{
    QByteArray name(slot ? slot : "");
    name = name.trimmed();
    if (name.endsWith("()"))
        name.chop(2);
    return name;
}

// Only a whole key matches: "e2m3" gives 2, while "e8m1", "E2M3" and "survival" give 0. The static
// pattern is compiled once.
int32_t episodeOfKey(const QString &key)
{
    static const QRegularExpression pattern(QStringLiteral("^e([1-7])m([0-9]+)$"));
    const QRegularExpressionMatch m = pattern.match(key);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// A region made by a mission: when it leaves the object table, by any path,
// its event entries go with it, so that its id (handed out again at once)
// never inherits them.
class MissionRegion : public Region {
public:
    using Region::Region;
    // An id of 0 means the region never got a place in the object table, so there are no entries
    // to drop.
    ~MissionRegion() override
    {
        if (id != 0)
            ::dropObjectEvents(id);
    }
};

// The world's events and notices go to the running mission, or to the
// script when none runs.
class MissionEvents : public WorldEvents {
public:
    // The two argument pointers pass through unchanged; Mission::handleEvent ignores them.
    void emitEvent(int32_t objectId, const QString &event, const int32_t *first,
                   const int32_t *second) override
    {
        if (g_mission)
            g_mission->handleEvent(objectId, event, first, second);
        else
            g_scriptEngine.handleEvent(objectId, event, first, second);
    }
    void dropObjectEvents(int32_t objectId) override
    {
        if (g_mission)
            g_mission->dropEvents(objectId);
        else
            g_scriptEngine.dropObjectEvents(objectId);
    }
    // Pick-ups and wall breaks have no script counterpart: with no mission they are ignored.
    void notifyItemTaken(int32_t itemId) override
    {
        if (g_mission)
            g_mission->itemTaken(itemId);
    }
    void notifyElementBroken(const QString &wallName) override
    {
        if (g_mission)
            g_mission->elementBroken(wallName);
    }
    // With no mission the answer is null, the same as the base Mission::spawnObject gives.
    WorldObject *queryMissionObject(int32_t spawnerId, int32_t kind) override
    {
        return g_mission ? g_mission->spawnObject(spawnerId, kind) : nullptr;
    }
};

// The one receiver installMissions registers and removeMissions compares against before
// unregistering.
MissionEvents s_events;

} // namespace

// --- Mission --------------------------------------------------------------------------

Mission::Mission(const QString &key) : m_key(key), m_episode(episodeOfKey(key))
{
    // An older registered mission is deleted before this one takes its place; its destructor
    // clears g_mission, which the next line sets again.
    if (g_mission && g_mission != this)
        delete g_mission;
    g_mission = this;
    // Made like any other timer but not started until fadeShadow; its timeout drives shadowslot.
    m_shadowTimer = new MTimer(this, ShadowPeriod);
    connect(m_shadowTimer, &MTimer::timeout, this, &Mission::shadowslot);
}

Mission::~Mission()
{
    // Set first so any enterTimer or leaveTimer call made while the timers are deleted below
    // leaves the list alone.
    m_destroying = true;
    // Timers deleted now must not walk the list they are in.
    std::vector<MTimer *> timers;
    timers.swap(m_timers);
    for (MTimer *t : timers) {
        if (t) {
            t->m_owner = nullptr;
            delete t;
        }
    }
    m_shadowTimer = nullptr;
    m_messages.clear();
    m_events.clear();
    // Only cleared when it still points here, so a mission already replaced leaves the newer one
    // registered.
    if (g_mission == this)
        g_mission = nullptr;
}

// With 0 dropLoot returns at once unless a derived class overrides this.
int32_t Mission::remainingEnemies()
{
    return 0;
}

void Mission::itemTaken(int32_t)
{
}

void Mission::elementBroken(const QString &)
{
}

// The base mission supplies no creature to any spawner.
WorldObject *Mission::spawnObject(int32_t, int32_t)
{
    return nullptr;
}

// --- timers ---------------------------------------------------------------------------

void Mission::enterTimer(MTimer *timer)
{
    // Ignored during destruction so the list being torn down does not grow.
    if (!m_destroying)
        m_timers.push_back(timer);
}

void Mission::leaveTimer(MTimer *timer)
{
    if (m_destroying)
        return;
    const auto it = std::find(m_timers.begin(), m_timers.end(), timer);
    if (it == m_timers.end())
        return;
    // While step walks the list, the entry becomes null instead of being erased, keeping the
    // walk's indices valid; compactTimers removes the holes once the walk ends.
    if (m_walking > 0) {
        *it = nullptr;
        m_timerHoles = true;
    } else {
        m_timers.erase(it);
    }
    // Losing the shadow timer clears m_shadowTimer, so fadeShadow and shadowslot stop using it.
    if (timer == m_shadowTimer)
        m_shadowTimer = nullptr;
}

void Mission::compactTimers()
{
    // Nothing to do without holes, and holes must stay while any walk is still on the stack.
    if (!m_timerHoles || m_walking > 0)
        return;
    m_timers.erase(std::remove(m_timers.begin(), m_timers.end(), nullptr), m_timers.end());
    m_timerHoles = false;
}

int32_t Mission::timerCount() const
{
    // Counts non-null entries, so timers that left during a walk stop counting before compaction.
    return int32_t(std::count_if(m_timers.begin(), m_timers.end(), [](MTimer *t) { return t != nullptr; }));
}

QByteArray Mission::checkedSlot(const char *slot, const char *what) const
{
    const QByteArray name = normalisedSlot(slot);
    // indexOfSlot needs the full signature, hence the added "()"; only argument-less slots can be
    // named.
    if (name.isEmpty() || metaObject()->indexOfSlot(name + "()") < 0) {
        consolePrint(QStringLiteral("   %1: %2 has no slot \"%3\"")
                         .arg(QLatin1String(what), QLatin1String(metaObject()->className()),
                              QString::fromLatin1(name)));
        return QByteArray();
    }
    return name;
}

MTimer *Mission::addTimer(const char *slot, int32_t interval)
{
    const QByteArray name = checkedSlot(slot, "addTimer");
    if (name.isEmpty())
        return nullptr;
    // Intervals below 1 are raised to 1.
    MTimer *timer = new MTimer(this, std::max(interval, 1));
    // The "1" prefix is what Qt's SLOT macro puts before a slot name, so this string connects as
    // SLOT(name()) would.
    QObject::connect(timer, SIGNAL(timeout()), this, QByteArray("1" + name + "()").constData());
    return timer;
}

MTimer *Mission::addPlayerScaledTimer(const char *slot, int32_t interval)
{
    // One player keeps the interval; 3 players divide by 1 + 0.5 x 2 = 2, so 6000 becomes 3000;
    // the cast truncates, so 1001 over 4 players (2.5) gives 400.
    const double scaled = double(interval) / (1.0 + 0.5 * (double(missionPlayerCount()) - 1.0));
    return addTimer(slot, int32_t(scaled));
}

bool Mission::step()
{
    // Entries of objects gone from the table are dropped before any timer slot runs.
    pruneEvents();

    ++m_walking;
    // Timers added by a slot join the walk; deleted ones leave a hole.
    for (size_t i = 0; i < m_timers.size(); ++i) {
        if (MTimer *t = m_timers[i])
            t->check();
    }
    --m_walking;
    // Removes the null holes left by timers deleted during the walk.
    compactTimers();

    for (size_t i = 0; i < m_messages.size();) {
        // The message is copied and erased before the hook runs, so the hook can queue new
        // messages; i stays put after an erase so the next message is not skipped.
        if (m_messages[i].due <= g_gameTime) {
            const Message m = m_messages[i];
            m_messages.erase(m_messages.begin() + std::ptrdiff_t(i));
            if (g_missionHooks.showMessage)
                g_missionHooks.showMessage(m.kind, m.text);
        } else {
            ++i;
        }
    }
    return true;
}

void Mission::message(const QString &text, int32_t delayMs)
{
    // With effects off the text is discarded, not deferred.
    if (!g_effectsOn)
        return;
    // Summed in 64 bits and clamped, so a huge delay saturates at INT32_MAX instead of wrapping to
    // a negative, already-due time.
    const int64_t due = int64_t(g_gameTime) + int64_t(delayMs);
    m_messages.push_back(Message{int32_t(std::clamp<int64_t>(due, INT32_MIN, INT32_MAX)), 0, text});
}

// --- events ---------------------------------------------------------------------------

void Mission::onEvent(int32_t objectId, const QString &event, const char *slot)
{
    // Dying objects are refused as well as missing ones.
    WorldObject *object = objectById(objectId);
    if (!object || object->isDying())
        return;
    const QByteArray name = checkedSlot(slot, "onEvent");
    if (name.isEmpty())
        return;
    // Assignment replaces any earlier slot for the same object and event.
    m_events[objectId][event] = name;
}

void Mission::onEvent(WorldObject *object, const QString &event, const char *slot)
{
    if (object)
        onEvent(object->id, event, slot);
}

QByteArray Mission::eventSlot(int32_t objectId, const QString &event) const
{
    const auto entry = m_events.find(objectId);
    if (entry == m_events.end())
        return QByteArray();
    const auto slot = entry->second.find(event);
    return slot == entry->second.end() ? QByteArray() : slot->second;
}

void Mission::handleEvent(int32_t objectId, const QString &event, const int32_t *, const int32_t *)
{
    // A copy: the slot may change the table.
    const QByteArray slot = eventSlot(objectId, event);
    if (slot.isEmpty())
        return;
    // A direct call: the slot runs before handleEvent returns; the invokeMethod result is not
    // checked.
    QMetaObject::invokeMethod(this, slot.constData(), Qt::DirectConnection);
}

void Mission::dropEvents(int32_t objectId)
{
    // Erasing an id with no entries does nothing.
    m_events.erase(objectId);
    // The exit id is forgotten too, so endenable and enddisable cannot reach a later object that
    // reuses the id.
    if (objectId == m_exitRegion)
        m_exitRegion = 0;
}

void Mission::pruneEvents()
{
    // Safety net for objects that left the table without dying and without
    // a word: their entries go before their ids can come back.
    for (auto it = m_events.begin(); it != m_events.end();) {
        if (objectById(it->first))
            ++it;
        else
            it = m_events.erase(it);
    }
    // The same check for the exit id, looked up as a region.
    if (m_exitRegion && !regionById(m_exitRegion))
        m_exitRegion = 0;
}

// --- regions and the exit ---------------------------------------------------------------

Region *Mission::makeRegion(int32_t x, int32_t y, int32_t w, int32_t h, bool everySoldier, bool visible,
                            bool enabled, int32_t stayMs, const char *slot, bool oneShot)
{
    const QByteArray name = checkedSlot(slot, "createRegion");
    if (name.isEmpty() || objectTableFull())
        return nullptr;
    // Cells become position units (x 65536) with clamping: a width of 40000 cells would exceed
    // int32_t and is held at INT32_MAX.
    auto cells = [](int32_t v) { return int32_t(std::clamp<int64_t>(int64_t(v) * 65536, INT32_MIN, INT32_MAX)); };
    // An all-player region keeps the player count as its required count,
    // but waits for every soldier still alive.
    const int32_t required = everySoldier ? missionPlayerCount() : 1;
    Region *region = new MissionRegion(cells(x), cells(y), cells(w), cells(h), WatchTroopers, required,
                                       visible, oneShot, stayMs);
    // No table place: the region is deleted here, and its destructor skips the event drop for id
    // 0.
    if (region->id == 0) {
        delete region;
        return nullptr;
    }
    region->everySoldier = everySoldier;
    region->setEnabled(enabled);
    // Entered directly, without onEvent's existence check, for the "in" event the region raises.
    m_events[region->id][QStringLiteral("in")] = name;
    return region;
}

Region *Mission::createRegion(int32_t x, int32_t y, int32_t w, int32_t h, bool visible, bool enabled,
                              int32_t stayMs, const char *slot, bool oneShot)
{
    // createRegion is the all-soldier kind, createSoldierRegion the one-soldier kind; both share
    // makeRegion.
    return makeRegion(x, y, w, h, true, visible, enabled, stayMs, slot, oneShot);
}

Region *Mission::createSoldierRegion(int32_t x, int32_t y, int32_t w, int32_t h, bool visible, bool enabled,
                                     int32_t stayMs, const char *slot, bool oneShot)
{
    return makeRegion(x, y, w, h, false, visible, enabled, stayMs, slot, oneShot);
}

void Mission::setExit(int32_t x, int32_t y, int32_t w, int32_t h, int32_t next, int32_t stayMs)
{
    // nextMission is stored even when the region cannot be made; then m_exitRegion keeps its
    // earlier value.
    nextMission = next;
    // Visible but disabled: endenable must run before the exit can fire, and it fires once.
    if (Region *exit = createRegion(x, y, w, h, true, false, stayMs, "endslot", true))
        m_exitRegion = exit->id;
}

void Mission::endslot()
{
    finishMission(nextMission);
}

void Mission::endenable()
{
    // Does nothing when the exit was never made or its region has gone.
    if (Region *exit = regionById(m_exitRegion))
        exit->setEnabled(true);
}

void Mission::enddisable()
{
    if (Region *exit = regionById(m_exitRegion))
        exit->setEnabled(false);
}

// --- shadow ---------------------------------------------------------------------------

void Mission::fadeShadow(const GColor &target, float speed)
{
    // Replaces any fade in progress; without a shadow timer the target is stored but nothing
    // moves.
    m_shadowTarget = target;
    m_fadeSpeed = speed;
    if (m_shadowTimer)
        m_shadowTimer->start();
}

void Mission::shadowslot()
{
    // Proportional to the last frame's length: speed 0.5 with 20 ms frames moves each channel 0.01
    // per step.
    const float step = float(g_frameTime) * m_fadeSpeed * 0.001f;
    // Within a hair of the target after rounding counts as there.
    auto approach = [step](float &value, float target) {
        // A value of 0.995 with step 0.01 toward 1.0 snaps to 1.0 instead of overshooting to
        // 1.005.
        if (std::fabs(target - value) <= step + 1e-5f)
            value = target;
        else if (value < target)
            value += step;
        else
            value -= step;
    };
    approach(g_shadowColor.r, m_shadowTarget.r);
    approach(g_shadowColor.g, m_shadowTarget.g);
    approach(g_shadowColor.b, m_shadowTarget.b);
    // Alpha is not faded: the fade ends when red, green and blue arrive.
    if (g_shadowColor.r == m_shadowTarget.r && g_shadowColor.g == m_shadowTarget.g
        && g_shadowColor.b == m_shadowTarget.b && m_shadowTimer)
        m_shadowTimer->stop();
}

// --- loot -----------------------------------------------------------------------------

void Mission::dropLoot(WorldObject *unit)
{
    if (!unit)
        return;
    // Zero or fewer enemies ends here, which also keeps the division below away from zero.
    const int32_t n = remainingEnemies();
    if (n <= 0)
        return;
    for (int32_t i = 0; i < LootCounterCount; ++i) {
        if (loot[i] <= 0)
            continue;
        // With 30 enemies and a counter of 4 the quotient is 7 and the item drops when
        // gameRandom(7) gives 0; with 3 enemies and a counter of 4 the quotient is 0 and it drops
        // for certain.
        const int32_t quotient = n / loot[i];
        // More of the item left than enemies: it drops for sure.
        bool drop = quotient == 0;
        if (!drop) {
            const uint32_t r = gameRandom(uint32_t(quotient));
            drop = r == 0;
        }
        if (!drop)
            continue;
        WorldObject *item = nullptr;
        // The counter index picks the item; the default branch is LootBullets4, slot-4 bullets.
        switch (i) {
        case LootAid: item = createAid(); break;
        case LootGrenades: item = createGrenades(); break;
        case LootStimpack: item = newStimpack(); break;
        case LootInvisibility: item = newInvisibility(); break;
        case LootDetector: item = newDetector(); break;
        case LootShield: item = newShield(); break;
        case LootSlowmo: item = newSlowmo(); break;
        case LootBullets2: item = newBullets(2); break;
        case LootBullets3: item = newBullets(3); break;
        default: item = newBullets(4); break;
        }
        // The counter drops by one whenever the draw succeeds, whatever the item creation
        // returned.
        carryItem(unit, item);
        --loot[i];
    }
}

// --- dispatch -------------------------------------------------------------------------

bool missionStep()
{
    if (g_mission)
        return g_mission->step();
    return g_scriptEngine.tick();
}

void stopMission()
{
    // Deleting null does nothing; the destructor clears g_mission.
    delete g_mission;
    g_scriptEngine.clear();
}

void finishMission(int32_t next)
{
    // With an endGame hook the next-mission number reaches it; otherwise only the win reaches the
    // script game, and with neither nothing happens.
    if (g_missionHooks.endGame) {
        g_missionHooks.endGame(EndWon, next);
        return;
    }
    if (ScriptGame *game = g_scriptEngine.game())
        game->requestEnd(EndWon);
}

MTimer *connectTimer(QObject *receiver, const char *slot, int32_t delayMs)
{
    // The timer is created under the running mission, so without one there is nothing to attach it
    // to.
    if (!g_mission || !receiver)
        return nullptr;
    const QByteArray name = normalisedSlot(slot);
    // Looked up on the receiver, not on the mission as checkedSlot does, so any QObject's
    // argument-less slot can be the target.
    if (name.isEmpty() || receiver->metaObject()->indexOfSlot(name + "()") < 0) {
        consolePrint(QStringLiteral("   connectTimer: no slot \"%1\"").arg(QString::fromLatin1(name)));
        return nullptr;
    }
    // The third argument true gives the single-shot timer; delays under 1 ms are raised to 1.
    MTimer *timer = new MTimer(g_mission, std::max(delayMs, 1), true);
    QObject::connect(timer, SIGNAL(timeout()), receiver, QByteArray("1" + name + "()").constData());
    timer->start();
    return timer;
}

int32_t currentEpisode()
{
    // The hook takes precedence over the mission's key-derived episode; with neither the answer is
    // 0.
    if (g_missionHooks.episode)
        return g_missionHooks.episode();
    return g_mission ? g_mission->episode() : 0;
}

void installMissions()
{
    setWorldEvents(&s_events);
    g_mapHooks.createMission = [](const QString &key) { return createMission(key); };
    g_mapHooks.stopMission = [] { stopMission(); };
    // An existing startScript hook is kept; only a missing one gets the script engine's start.
    if (!g_mapHooks.startScript)
        g_mapHooks.startScript = [](const QString &text) { return g_scriptEngine.start(text); };
    g_spawnerHooks.missionRunning = [] { return g_mission != nullptr; };
    g_monsterHooks.medusaSplit = [](int32_t medusaId) { splitMedusa(medusaId); };
}

void removeMissions()
{
    // Unset only when the receiver is still this file's, leaving one installed elsewhere in place.
    if (worldEvents() == &s_events)
        setWorldEvents(nullptr);
    g_mapHooks.createMission = nullptr;
    g_mapHooks.stopMission = nullptr;
    g_spawnerHooks.missionRunning = nullptr;
    g_monsterHooks.medusaSplit = nullptr;
}
