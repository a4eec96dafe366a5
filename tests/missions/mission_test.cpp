// The mission framework: game-time timers, player and difficulty scaling,
// the shadow fade, loot, named events, the exit, walls, placement, the
// creature presets and the factory with its fall-through to the script.

#include "missions/missionfactory.h"
#include "missions/missionworld.h"
#include "missions/mtimer.h"
#include "missions/survival.h"
#include "tests/missions/mission_fixture.h"
#include "tests/support/test_support.h"
#include "world/box.h"
#include "world/effectkinds.h"
#include "world/events.h"
#include "world/item.h"
#include "world/mapground.h"
#include "world/monster.h"
#include "world/region.h"
#include "world/spawner.h"
#include "world/trooper.h"
#include "world/trooperrestore.h"

#include <QPointer>
#include <cmath>
#include <functional>
#include <memory>

using namespace missiontest;

namespace {

// A Mission whose slots only record what happened: each call logs the game time or bumps a
// counter. Tests can then compare the recorded times with the times they expect timers and events
// to fire.
class TestMission : public Mission {
    Q_OBJECT
public:
    TestMission() : Mission(QStringLiteral("test")) {}
    // dropLoot reads this override, so tests choose the enemy count that sets the loot odds by
    // writing `remaining` directly.
    int32_t remainingEnemies() override { return remaining; }

    int32_t remaining = 0;
    std::vector<int32_t> fired; // game times of tick()
    int32_t deaths = 0;
    int32_t entered = 0;
    // Set by addOne so a test can confirm that a timer created during the timer walk exists and
    // later fires.
    MTimer *added = nullptr;

public slots:
    // Because the game clock only moves in ticks, the recorded times are tick times, such as 1025
    // for a timer due at 1000.
    void tick() { fired.push_back(g_gameTime); }
    void death() { ++deaths; }
    void in() { ++entered; }
    // Adds a started timer while the list is being walked.
    void addOne()
    {
        fired.push_back(g_gameTime);
        // The new timer is due 50 ms after the current game time. Added at 125 it is due at 175,
        // and that tick does not fire it, so the first firing is recorded at 200.
        added = addTimer("tick", 50);
        added->start();
    }
    // Unsets the interval of the timer that called it.
    void unsetCaller()
    {
        fired.push_back(g_gameTime);
        // Clears the interval of the running timer from inside its own callback. The timer then
        // has no next due time, so it must stop rather than fire again.
        qobject_cast<MTimer *>(sender())->setInterval(-1);
    }
    // Deletes the timer that called it.
    void deleteCaller()
    {
        fired.push_back(g_gameTime);
        // Deletes the sender while the mission is still walking its timer list. The walk has to
        // survive losing the current entry.
        delete qobject_cast<MTimer *>(sender());
    }
};

// A bare map of the given size, the clocks at 0, the random state seeded.
void bareMap(int32_t w, int32_t h, uint32_t seed = 11)
{
    // Clears the objects before the map is reallocated, so no object keeps a cell on the old grid.
    clearObjectTable();
    Map::resetRecords();
    g_map.allocate(w, h);
    // Game time restarts at 0, so every expected firing time in these tests counts from the start
    // of the map.
    resetGameClocks();
    // While effects are off, effect creation returns 0 and messages are dropped. Tests that need
    // them turn them on explicitly.
    g_effectsOn = false;
    // A fixed seed makes every gameRandom draw repeat from run to run, which keeps the loot and
    // size expectations stable.
    g_randomState = seed;
}

void runUntil(int32_t time)
{
    // Ticks until game time reaches `time`, so the clock can end past it. With 25 ms ticks,
    // runUntil(3100) stops at 3100, and runUntil(6666) would stop at 6675.
    while (g_gameTime < time)
        gameTick();
}

Trooper *soldierAt(int32_t x, int32_t y)
{
    Trooper *t = createSoldier(1, 0, GColor(1, 1, 1, 1), nullptr);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // The function may therefore return null, and callers assert on the result.
    EXPECT_NE(t, nullptr);
    if (t)
        t->setPosition(x << 16, y << 16);
    return t;
}

class MissionTest : public MissionFixture {
protected:
    // Every test starts on a fresh 64 by 64 map with zeroed clocks and the fixed seed.
    MissionTest() { bareMap(64, 64); }
};

} // namespace

// --- timers -----------------------------------------------------------------------------

TEST_F(MissionTest, TimersFireStrictlyAfterTheirDueTimeOnTheGameClock)
{
    // One timer scenario: the interval and player count it is made with, whether it uses player
    // scaling or fires once, how long to run, and the firing times and effective interval
    // expected.
    struct Case {
        const char *what;
        int32_t interval;
        int32_t players;
        bool scaled;
        bool singleShot;
        int32_t until;
        std::vector<int32_t> fired;
        int32_t expectedInterval;
    };
    // The scaled intervals fit interval × 2 / (players + 1), rounded down. For 3 players that is
    // 20000 / 4 = 5000; for 4 players, 4000; for 2 players, 20000 / 3 = 6666, which first fires at
    // the tick at 6675.
    const Case cases[] = {
        // Due at 1000, which equals the game time of a tick: it waits one more.
        {"1000 ms", 1000, 1, false, false, 3100, {1025, 2025, 3025}, 1000},
        {"single shot", 1000, 1, false, true, 5000, {1025}, 1000},
        {"10000 ms for 3 players", 10000, 3, true, false, 11000, {5025, 10025}, 5000},
        {"10000 ms for 4 players", 10000, 4, true, false, 9000, {4025, 8025}, 4000},
        {"10000 ms for 2 players", 10000, 2, true, false, 7000, {6675}, 6666},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case restarts the clock, because runUntil in the previous case left it thousands of
        // milliseconds ahead.
        resetGameClocks();
        // The player count is set before the timer is added, and the interval is checked right
        // after adding.
        g_playerCount = c.players;
        auto *m = new TestMission;
        // A QPointer becomes null if the timer deletes itself. That lets the single-shot case
        // detect the deletion without touching freed memory.
        QPointer<MTimer> timer = c.scaled ? m->addPlayerScaledTimer("tick", c.interval) : m->addTimer("tick", c.interval);
        ASSERT_TRUE(timer);
        EXPECT_EQ(timer->interval(), c.expectedInterval);
        timer->setSingleShot(c.singleShot);
        timer->start();
        // Counted after creation, so a single shot that deletes itself must leave exactly one
        // fewer timer.
        const int32_t timers = m->timerCount();
        runUntil(c.until);
        EXPECT_EQ(m->fired, c.fired);
        if (c.singleShot) {
            EXPECT_TRUE(timer.isNull()) << "a single-shot timer deletes itself";
            EXPECT_EQ(m->timerCount(), timers - 1);
        }
        // Deleting the mission is expected to clear g_mission. Otherwise the next case would step
        // two missions at once.
        delete m;
        EXPECT_EQ(g_mission, nullptr);
    }
}

TEST_F(MissionTest, ZeroIntervalIsOneMillisecondAndTheCheckEnds)
{
    // A 0 ms interval cannot schedule a later due time, so it is raised to 1 ms both when the
    // timer is created and when setInterval is called.
    auto *m = new TestMission;
    MTimer *t = m->addTimer("tick", 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->interval(), 1);
    t->setInterval(0);
    EXPECT_EQ(t->interval(), 1);
    t->start();
    // The first tick moves the clock to 25. A 1 ms timer then catches up by firing once for each
    // due time strictly before 25, which is 24 times.
    gameTick();
    // Due 1, 2, ..., 24 lie before 25.
    EXPECT_EQ(m->fired.size(), 24u);
    gameTick();
    // The second tick covers due times 25 through 49, 25 more firings, for a total of 49. This
    // shows the catch-up loop ends at the current time instead of spinning.
    EXPECT_EQ(m->fired.size(), 49u);
}

TEST_F(MissionTest, ATimerWhoseIntervalIsUnsetStops)
{
    // Without an interval there is no next due time: the timer stops, as one
    // that was never given an interval cannot start.
    auto *m = new TestMission;
    // Due at 10 and again at 20, both before the first tick at 25. Still only one firing is
    // recorded, because the first callback removes the interval and the catch-up loop stops.
    MTimer *t = m->addTimer("unsetCaller", 10);
    t->start();
    runUntil(100);
    EXPECT_EQ(m->fired, std::vector<int32_t>{25});
    EXPECT_FALSE(t->isRunning());
    // start() on a timer without an interval leaves it stopped, the same as a timer that never had
    // one.
    t->start();
    EXPECT_FALSE(t->isRunning());
}

TEST_F(MissionTest, TimersAddedOrDeletedDuringTheWalkAreSafe)
{
    auto *m = new TestMission;
    // Single-shot and due at 100. That equals a tick time, so it fires at 125 and adds its 50 ms
    // timer during the walk.
    MTimer *adder = m->addTimer("addOne", 100);
    adder->setSingleShot(true);
    adder->start();
    // Fires at 50 for its due time of 30 and deletes itself there. The QPointer shows it is gone
    // afterwards.
    QPointer<MTimer> deleter = m->addTimer("deleteCaller", 30);
    deleter->start();
    // Added after the deleter, so the walk must still reach it in the same tick after the deleter
    // removes itself.
    MTimer *after = m->addTimer("tick", 40);
    after->start();

    runUntil(200);
    EXPECT_TRUE(deleter.isNull());
    ASSERT_NE(m->added, nullptr);
    // deleteCaller at 50 (then gone), tick at 50, 100, 125 and 175 (due 40,
    // 80, 120, 160), addOne at 125, which adds a 50 ms timer due at 175:
    // that one fires at 200.
    const std::vector<int32_t> expected = {50, 50, 100, 125, 125, 175, 200};
    EXPECT_EQ(m->fired, expected);
    // Every mission carries its own shadow-fade timer, so the count includes one timer the test
    // never added.
    EXPECT_EQ(m->timerCount(), 3); // shadow, "after", the added one
}

TEST_F(MissionTest, ConnectTimerRunsTheReceiversSlotOnceAfterTheDelay)
{
    auto *m = new TestMission;
    // A one-shot timer bound by slot signature. Due at 300, it runs at the tick at 325 and then
    // deletes itself.
    QPointer<MTimer> t = connectTimer(m, "tick()", 300);
    ASSERT_TRUE(t);
    runUntil(1000);
    EXPECT_EQ(m->fired, std::vector<int32_t>{325});
    EXPECT_TRUE(t.isNull());
    // A slot name the receiver lacks yields no timer instead of a timer that can never fire.
    EXPECT_EQ(connectTimer(m, "noSuchSlot", 10), nullptr);
}

// --- scaling ------------------------------------------------------------------------------

TEST_F(MissionTest, ScaledHealthByPlayersDifficultyAndTheMissionFactor)
{
    // One scaling scenario: players, difficulty, whether a mission exists, the mission's health
    // factor, and the expected result for a base of 100.
    struct Case {
        int32_t players;
        int32_t difficulty;
        bool mission;
        float factor;
        double expected; // for a base of 100
    };
    // The expected values fit base × (1 + 0.1 × (players − 1)) × (1 + 0.5 × difficulty) × factor.
    // For 4 players at difficulty 1 with factor 4: 100 × 1.3 × 1.5 × 4 = 780.
    const Case cases[] = {
        {2, 2, true, 1.0f, 220.0},
        {1, 0, true, 1.0f, 100.0},
        {4, 1, true, 4.0f, 780.0},
        // A scripted map has no mission: the factor is 1.0.
        {2, 2, false, 4.0f, 220.0},
        {3, 0, false, 1.0f, 120.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.players << " players, difficulty " << c.difficulty);
        g_playerCount = c.players;
        game.level = c.difficulty;
        // The unique_ptr deletes the mission at the end of each iteration. Cases without one
        // therefore really run with g_mission null.
        std::unique_ptr<TestMission> m;
        if (c.mission) {
            m = std::make_unique<TestMission>();
            m->healthFactor = c.factor;
        }
        EXPECT_NEAR(scaledHealth(100.0), c.expected, 1e-9);
        // Damage follows the same formula as health, so one expected value covers both.
        EXPECT_NEAR(scaledDamage(100.0), c.expected, 1e-9);
    }
}

// --- shadow fade ------------------------------------------------------------------------------

TEST_F(MissionTest, ShadowFadesByTheTickLengthEvery100MsAndStops)
{
    auto *m = new TestMission;
    // Starts from white, so a fade to half grey has 0.5 to cover in each channel.
    g_shadowColor = GColor(1.0f, 1.0f, 1.0f, 1.0f);
    m->fadeShadow(GColor(0.5f, 0.5f, 0.5f, 1.0f), 1.0f);
    ASSERT_TRUE(m->shadowTimer()->isRunning());

    int32_t steps = 0;
    float last = g_shadowColor.r;
    // The 10000 ms cap ends the loop even if the shadow timer never stopped, so a failure is
    // reported instead of hanging.
    while (m->shadowTimer()->isRunning() && g_gameTime < 10000) {
        gameTick();
        if (g_shadowColor.r != last) {
            ++steps;
            // Each change is 0.025. Twenty steps of that cover the 0.5 gap from 1.0 to 0.5
            // exactly.
            EXPECT_NEAR(last - g_shadowColor.r, 0.025f, 1e-5f);
            EXPECT_EQ(g_shadowColor.r, g_shadowColor.g);
            last = g_shadowColor.r;
        }
    }
    // The fade is expected to land exactly on the target and then stop its timer rather than keep
    // running.
    EXPECT_EQ(steps, 20);
    EXPECT_EQ(g_shadowColor, GColor(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_FALSE(m->shadowTimer()->isRunning());
}

// --- loot -----------------------------------------------------------------------------------

TEST_F(MissionTest, LootDropsByTheRemainingCountPerCounter)
{
    // One loot scenario: the enemies left, three loot counters, and how many items a single
    // dropLoot call is expected to produce.
    struct Case {
        const char *what;
        int32_t remaining;
        int32_t aid, grenades, bullets4;
        int32_t expectedItems; // of one call
    };
    // With 3 enemies and counters 5, 4 and 9, every quotient is 0. All three counters drop at once
    // and give 3 items.
    const Case cases[] = {
        // More of an item left than enemies: the quotient is 0 and it drops.
        {"counter above remaining", 2, 3, 0, 0, 1},
        // remaining / counter = 1: gameRandom(1) is always 0.
        {"counter equal to remaining", 2, 2, 0, 0, 1},
        {"nothing remaining", 0, 5, 5, 5, 0},
        {"all counters zero", 30, 0, 0, 0, 0},
        {"several counters at once", 3, 5, 4, 9, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto *m = new TestMission;
        m->remaining = c.remaining;
        m->loot[LootAid] = c.aid;
        m->loot[LootGrenades] = c.grenades;
        m->loot[LootBullets4] = c.bullets4;
        // A plain box serves as the carrier; dropped items go into its carried group.
        WorldObject *unit = createBox();
        ASSERT_NE(unit, nullptr);
        m->dropLoot(unit);
        const CarriedGroup *group = groupById(unit->carriedGroup);
        EXPECT_EQ(group ? group->memberCount : 0, c.expectedItems);
        // A counter drops by one only when an item of that kind was made. With nothing remaining,
        // or a zero counter, the aid count stays as it was.
        const int32_t left = (c.remaining > 0 && c.aid > 0) ? c.aid - 1 : c.aid;
        EXPECT_EQ(m->loot[LootAid], left);
        // The box is removed each iteration so the carried groups of different cases do not mix.
        removeObject(unit->id);
        delete m;
    }
}

TEST_F(MissionTest, LootChanceIsOneInRemainingOverCounter)
{
    // 30 enemies left and an aid counter of 3: one in ten.
    auto *m = new TestMission;
    // 30 enemies over an aid counter of 3 gives a quotient of 10, so roughly one call in ten drops
    // an aid.
    m->remaining = 30;
    WorldObject *unit = createBox();
    ASSERT_NE(unit, nullptr);
    int32_t drops = 0;
    for (int32_t i = 0; i < 3000; ++i) {
        // The counter is reset every round so the quotient stays at 10. Otherwise each drop would
        // shift the odds.
        m->loot[LootAid] = 3;
        m->dropLoot(unit);
        if (m->loot[LootAid] == 2) {
            ++drops;
            EXPECT_EQ(itemById(groupById(unit->carriedGroup)->firstMember)->kind, KindAid);
            // The dropped item is removed again so the box's group holds at most one item, and
            // firstMember is the aid just dropped.
            removeObject(groupById(unit->carriedGroup)->firstMember);
        }
    }
    // About 300 drops are expected in 3000 tries. The 240 to 360 window tolerates the spread of
    // the seeded draws.
    EXPECT_GT(drops, 240);
    EXPECT_LT(drops, 360);
}

// --- events -----------------------------------------------------------------------------------

TEST_F(MissionTest, DeathRunsTheEnteredSlotOnceAndOnlyThenIsForgotten)
{
    auto *m = new TestMission;
    WorldObject *plain = createBox();
    WorldObject *watched = createBox();
    ASSERT_TRUE(plain && watched);
    // Registers the mission's "death" slot for this object's death event only. Other objects have
    // no entry.
    m->onEvent(watched, QStringLiteral("death"), "death");
    EXPECT_EQ(m->eventSlot(watched->id, QStringLiteral("death")), QByteArray("death"));

    plain->die(nullptr); // no entry: nothing happens
    EXPECT_EQ(m->deaths, 0);

    const int32_t id = watched->id;
    // The entry is used once: it runs the slot and is then erased, so a second death event on the
    // same id calls nothing.
    watched->die(nullptr);
    EXPECT_EQ(m->deaths, 1);
    EXPECT_TRUE(m->eventSlot(id, QStringLiteral("death")).isEmpty());
    emitEvent(id, QStringLiteral("death"), &id, nullptr);
    EXPECT_EQ(m->deaths, 1);

    // Unknown slots are not entered.
    WorldObject *other = createBox();
    // "missing" is not a slot of TestMission, so onEvent does not record it.
    m->onEvent(other, QStringLiteral("death"), "missing");
    EXPECT_TRUE(m->eventSlot(other->id, QStringLiteral("death")).isEmpty());
}

TEST_F(MissionTest, EntriesLeaveWithTheirObjectSoAReusedIdInheritsNothing)
{
    auto *m = new TestMission;
    // The region's "in" entry is registered under its object id at creation.
    Region *region = m->createSoldierRegion(10, 10, 5, 5, false, true, 0, "in", false);
    ASSERT_NE(region, nullptr);
    const int32_t id = region->id;
    EXPECT_EQ(m->eventSlot(id, QStringLiteral("in")), QByteArray("in"));
    // removeObject alone, with no death, must still erase the entry. Otherwise the next object
    // given this id would inherit it.
    removeObject(id); // leaves without dying
    EXPECT_TRUE(m->eventSlot(id, QStringLiteral("in")).isEmpty());

    // The id goes to the next object at once.
    WorldObject *box = createBox();
    // The freed id is reused at once by the next created object. That is why the entry has to be
    // gone before this point.
    ASSERT_EQ(box->id, id);
    box->die(nullptr);
    EXPECT_EQ(m->entered, 0);
    EXPECT_EQ(m->deaths, 0);

    // Any other object that goes without a word is forgotten by the next step.
    WorldObject *crate = createBox();
    m->onEvent(crate, QStringLiteral("death"), "death");
    const int32_t crateId = crate->id;
    removeObject(crateId);
    // This object had a death entry but left without dying. The mission step sweeps the entry, so
    // one tick is enough.
    gameTick();
    EXPECT_TRUE(m->eventSlot(crateId, QStringLiteral("death")).isEmpty());
}

TEST_F(MissionTest, ScriptedMapsGetTheirEventsWithoutAMission)
{
    WorldObject *box = createBox();
    ASSERT_NE(box, nullptr);
    // The script connects its `died` slot to the box's death event in onStart. The %1 placeholder
    // is replaced with the box's id.
    ASSERT_TRUE(g_scriptEngine.start(QStringLiteral("int deaths = 0\n"
                                                    "slot died\n"
                                                    "{\n"
                                                    "  deaths++\n"
                                                    "}\n"
                                                    "slot onStart\n"
                                                    "{\n"
                                                    "  Connect(%1, death, died)\n"
                                                    "}\n")
                                         .arg(box->id)));
    // The script runs alone, so the script engine itself must deliver the death event.
    ASSERT_EQ(g_mission, nullptr);
    EXPECT_EQ(g_scriptEngine.objectConnection(box->id, QStringLiteral("death")), QStringLiteral("died"));
    box->die(nullptr);
    const ScriptValue *deaths = g_scriptEngine.variable(QStringLiteral("deaths"));
    ASSERT_NE(deaths, nullptr);
    EXPECT_EQ(deaths->number(), 1.0);
    // Like a mission entry, the script's connection is used once and then erased.
    EXPECT_TRUE(g_scriptEngine.objectConnection(box->id, QStringLiteral("death")).isEmpty());
    // With no mission, missionStep does nothing and reports success, so the tick carries on.
    EXPECT_TRUE(missionStep());
    // The script is cleared here so the fixture's teardown and later tests start without it.
    g_scriptEngine.clear();
}

// --- the exit ---------------------------------------------------------------------------------

TEST_F(MissionTest, ExitWinsTowardTheNextMissionOnceEnabledAndReached)
{
    std::vector<std::pair<int32_t, int32_t>> ends;
    // The controller's hook records each (result, next mission) pair the exit reports.
    g_missionHooks.endGame = [&ends](int32_t result, int32_t next) { ends.emplace_back(result, next); };
    auto *m = new TestMission;
    Trooper *t = soldierAt(32, 32);
    ASSERT_NE(t, nullptr);
    // Registers the trooper as player 1's soldier in the fake game.
    game.soldiers = {t->id};
    // The exit region is at 30,30, size 5 by 5, so the soldier at 32,32 stands inside it. The next
    // mission is 7.
    m->setExit(30, 30, 5, 5, 7, 1000);
    ASSERT_NE(m->exitRegion(), 0);
    EXPECT_EQ(m->nextMission, 7);

    runUntil(3000);
    EXPECT_TRUE(ends.empty()) << "the exit starts disabled";
    // Only after endenable does standing in the region end the game. Before that, 3000 ms inside
    // it did nothing.
    m->endenable();
    runUntil(6000);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], std::make_pair(1, 7));
    EXPECT_EQ(regionById(m->exitRegion()), nullptr) << "a one-shot exit goes";

    // Without the controller's hook the game's end request is won.
    g_missionHooks.endGame = nullptr;
    // Without the hook, the end goes to the game's requestEnd, and the test expects it to receive
    // 1.
    finishMission(3);
    EXPECT_EQ(game.ends, std::vector<int32_t>{1});
}

// --- messages ------------------------------------------------------------------------------------

TEST_F(MissionTest, MessagesQueueOnlyWithEffectsAndShowWhenDue)
{
    std::vector<std::pair<int32_t, QString>> shown;
    // Records when each message reaches the hook. Messages are expected to arrive with kind 0.
    g_missionHooks.showMessage = [&shown](int32_t kind, const QString &text) {
        shown.emplace_back(g_gameTime, text);
        EXPECT_EQ(kind, 0);
    };
    auto *m = new TestMission;
    // Effects are off at this point, so the message is dropped rather than queued.
    m->message(QStringLiteral("dropped"), 0);
    EXPECT_EQ(m->queuedMessages(), 0);
    g_effectsOn = true;
    m->message(QStringLiteral("later"), 100);
    // Queued after "later" but shown first: messages come out by due time, not by the order they
    // were queued.
    m->message(QStringLiteral("now"), 0);
    runUntil(200);
    ASSERT_EQ(shown.size(), 2u);
    // A delay of 0 is shown at the first tick (25). A delay of 100 is shown at the tick that
    // reaches 100.
    EXPECT_EQ(shown[0], std::make_pair(25, QStringLiteral("now")));
    EXPECT_EQ(shown[1], std::make_pair(100, QStringLiteral("later")));
}

// --- walls and placement ------------------------------------------------------------------------

TEST_F(MissionTest, WallFunctionsWorkByNameAndIgnoreUnknownNames)
{
    // The map file defines one wall named "door" through three points, so the wall functions have
    // a name to find.
    testsupport::writeFile(QStringLiteral("maps/walled.map"),
                           "<map><settings width=\"64\" height=\"64\" texture=\"t.jpg\"/>"
                           "<point id=\"1\" x=\"30\" y=\"30\"/><point id=\"2\" x=\"34\" y=\"30\"/>"
                           "<point id=\"3\" x=\"34\" y=\"34\"/>"
                           "<wall name=\"door\"><p id=\"1\" n=\"0\"/><p id=\"2\" n=\"1\"/><p id=\"3\" n=\"2\"/></wall>"
                           "</map>");
    testsupport::writeFile(QStringLiteral("maps/walled.scr"), "slot onStart\n{\n}\n");
    ASSERT_TRUE(g_map.load(QStringLiteral("walled")));
    // g_walls maps the name to a record handle, and g_wallRecords resolves the handle to the Wall
    // itself.
    Wall *door = g_wallRecords.get(g_walls.value(QStringLiteral("door")));
    ASSERT_NE(door, nullptr);

    // Sets the wall's health and the name of the area it hides in one call.
    EXPECT_TRUE(setWallHealth(QStringLiteral("door"), 50.0f, QStringLiteral("secret")));
    EXPECT_EQ(door->health, 50.0f);
    EXPECT_EQ(door->hiddenArea, QStringLiteral("secret"));
    EXPECT_TRUE(openWall(QStringLiteral("door")));
    EXPECT_EQ(door->closed, 0);
    EXPECT_TRUE(closeWall(QStringLiteral("door")));
    EXPECT_EQ(door->closed, 1);

    // The log is cleared so the three failed calls below must each add exactly one line.
    log.clear();
    EXPECT_FALSE(setWallHealth(QStringLiteral("gate"), 1.0f, QString()));
    EXPECT_FALSE(openWall(QStringLiteral("gate")));
    // An empty name is treated as an unknown wall: it returns false and logs a line.
    EXPECT_FALSE(closeWall(QString()));
    ASSERT_EQ(log.lines.size(), 3);
    for (const QString &line : log.lines)
        EXPECT_TRUE(line.startsWith(QStringLiteral("   ")) && line.contains(QStringLiteral("no wall"))) << line.toStdString();
}

TEST_F(MissionTest, SetObjectCellKeepsTheFootprintOnTheMap)
{
    WorldObject *box = createBox(); // footprint 4
    ASSERT_NE(box, nullptr);
    struct Case {
        int32_t x, y;
        bool placed;
    };
    // With footprint 4 on a 64 by 64 map, cells 4 through 59 are accepted. At 3 the footprint
    // would reach −1; at 60 it would reach 64, one past the last index.
    const Case cases[] = {{-1, 10, false}, {10, 3, false}, {60, 10, false}, {10, 59, true}, {4, 4, true}, {20, 30, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        log.clear();
        EXPECT_EQ(setObjectCell(box, c.x, c.y), c.placed);
        if (c.placed) {
            EXPECT_EQ(box->cellX, c.x);
            EXPECT_EQ(box->cellY, c.y);
            // A placed object writes its id into layer 0 of its cell on the map.
            EXPECT_EQ(g_map.cell(c.x, c.y, 0), box->id);
        } else {
            // Each refused placement logs one line starting with three spaces and the function
            // name.
            ASSERT_EQ(log.lines.size(), 1);
            EXPECT_TRUE(log.lines[0].startsWith(QStringLiteral("   setObjectCell")));
        }
    }
    EXPECT_FALSE(setObjectCell(nullptr, 10, 10));
    // A creation that cannot be placed must remove the object it made instead of leaving it in the
    // table.
    EXPECT_EQ(createObjectAt(70, 10), nullptr) << "a box off the map is not left behind";
}

// --- effects --------------------------------------------------------------------------------

TEST_F(MissionTest, EffectsAreMadeOnlyWhileVisualEffectsAreOn)
{
    resetEffectPool();
    // While effects are off, every effect creator returns 0 and allocates nothing.
    EXPECT_EQ(createRectEffect(10, 10, 20, 10, GColor(0.5f, 0.5f, 1.0f, 1.0f)), 0);
    EXPECT_EQ(createSwitchEffect(10, 10, 0.0f, GColor(0.8f, 0.0f, 0.0f, 1.0f)), 0);
    EXPECT_EQ(createSplinterEffect(10, 10, 1.0f), 0);
    // The state is saved before any effect is made, to show afterwards that making effects draws
    // no game random numbers.
    const uint32_t state = g_randomState;
    g_effectsOn = true;
    const int32_t door = createRectEffect(10, 10, 20, 10, GColor(0.5f, 0.5f, 1.0f, 1.0f));
    ASSERT_NE(door, 0);
    EXPECT_EQ(effectById(door)->type, int32_t(TypeLightingDoor));
    // Effect positions are stored in 16.16 fixed point, like object positions.
    EXPECT_EQ(effectById(door)->x, 10 << 16);
    const int32_t lever = createSwitchEffect(12, 14, 1.5f, GColor(0.8f, 0.0f, 0.0f, 1.0f));
    ASSERT_NE(lever, 0);
    EXPECT_EQ(effectById(lever)->type, int32_t(TypeLightingSwitch));
    EXPECT_EQ(effectById(lever)->color, GColor(0.8f, 0.0f, 0.0f, 1.0f)) << "the switch takes the mission's colour";
    const int32_t splinter = createSplinterEffect(10, 10, 1.0f);
    ASSERT_NE(splinter, 0);
    EXPECT_EQ(effectById(splinter)->color, GColor(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(g_randomState, state) << "effects take no part in the game's random sequence";
    resetEffectPool();
}

// --- creatures -------------------------------------------------------------------------------

TEST_F(MissionTest, CreaturePresetsAreScaledAndCarryTheirValues)
{
    // 2 players, difficulty 1 and factor 2 give 1.1 × 1.5 × 2.0 = 3.3, the multiplier the scaled
    // columns below are checked against.
    g_playerCount = 2;
    game.level = 1;
    auto *m = new TestMission;
    m->healthFactor = 2.0f;
    const double scale = 1.1 * 1.5 * 2.0;
    // One creature preset: its maker, kind and base values. Only health and damage are expected to
    // be scaled; velocity, mass, experience, footprint, size and colour are expected exactly as
    // listed.
    struct Case {
        const char *what;
        Monster *(*make)();
        int32_t kind;
        float health, damage, velocity, mass, experience;
        int32_t footprint;
        float size;
        GColor colour;
    };
    // Each maker is a lambda without captures, so it converts to the plain function pointer stored
    // in the case.
    const Case cases[] = {
        {"alien 1", [] { return createAlien(1, 0.5f, 20, 20); }, KindAlien, 40, 6, 11, 80, 8, 1, 0.6f, GColor(1, 0.4f, 0.4f, 1)},
        {"alien 3", [] { return createAlien(3, 0.5f, 20, 20); }, KindAlien, 60, 2, 7, 120, 12, 1, 0.75f, GColor(1, 1, 1, 0.4f)},
        {"zombie 3", [] { return createZombie(3, 0.5f, 20, 20); }, KindZombie, 200, 3, 4.5f, 120, 20, 2, 0.8f, GColor(1, 0.9f, 0.6f, 1)},
        // The spider runs at 2.5 times the velocity it is given.
        {"spider 2", [] { return createSpider(2, 0.5f, 20, 20); }, KindSpider, 120, 3, 22.5f, 100, 20, 1, 0.9f, GColor(1, 1, 0, 1)},
        {"lightworm 1", [] { return createLightworm(1, 0.5f, 20, 20); }, KindLightworm, 20, 2, 7, 60, 4, 0, 0.9f, GColor(0.7f, 0.8f, 1, 1)},
        {"lightworm 4", [] { return createLightworm(4, 0.5f, 20, 20); }, KindLightworm, 100, 5, 4, 100, 12, 2, 0.8f, GColor(0.9f, 0.7f, 1, 1)},
        {"farshman", [] { return createFarshman(0.5f, 20, 20); }, KindFarshman, 1500, 20, 8, 400, 200, 4, 0.8f, GColor(1, 1, 1, 1)},
        {"gecko", [] { return createGecko(0.5f, 20, 20); }, KindGecko, 1500, 5, 12, 500, 2000, 7, 0.875f, GColor(1, 1, 1, 1)},
        {"medusa 1.5", [] { return createMedusa(1.5f, 0.5f, 20, 20); }, KindMedusa, 90, 1.2f, 8.5f, 60, 7.5f, 1, 0.75f, GColor(1, 1, 1, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Monster *made = c.make();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->kind, c.kind);
        EXPECT_FLOAT_EQ(made->health, float(c.health * scale));
        EXPECT_FLOAT_EQ(made->meleeDamage, float(c.damage * scale));
        EXPECT_FLOAT_EQ(made->travelVelocity, c.velocity);
        EXPECT_FLOAT_EQ(made->mass, c.mass);
        EXPECT_FLOAT_EQ(made->experienceValue, c.experience);
        EXPECT_EQ(made->footprint, c.footprint);
        EXPECT_FLOAT_EQ(made->size, c.size);
        EXPECT_EQ(made->color, c.colour);
        EXPECT_FLOAT_EQ(made->heading, 0.5f);
        EXPECT_TRUE(made->placed);
        // All makers place the creature at cell 20,20. A placed creature must report that cell.
        EXPECT_EQ(made->cellX, 20);
        removeObject(made->id);
    }
    // Level 4 for a zombie and level 0 for a lightworm are outside the presets, so neither is
    // made.
    EXPECT_EQ(createZombie(4, 0.0f), nullptr);
    EXPECT_EQ(createLightworm(0, 0.0f), nullptr);
    // Without a position the bug exists but is not placed on the map.
    Monster *unplaced = createBug(1.0f);
    ASSERT_NE(unplaced, nullptr);
    EXPECT_FALSE(unplaced->placed);
    // A footprint-2 zombie at x = 63 on a 64-wide map would extend past the edge, so it is
    // refused.
    EXPECT_EQ(createZombie(1, 0.0f, 63, 10), nullptr) << "off the map";
}

TEST_F(MissionTest, SizedCreaturesDrawTheirSizeFromTheRange)
{
    // Fifty draws exercise the random size across its range.
    for (int32_t i = 0; i < 50; ++i) {
        Monster *bat = createBat(1.2f, 1.6f, 0.0f, 30, 30);
        ASSERT_NE(bat, nullptr);
        // The stored size is per footprint step, so the drawn size s is size × (footprint + 1). It
        // must fall in [1.2, 1.6).
        const float s = bat->size * float(bat->footprint + 1);
        EXPECT_GE(s, 1.2f - 1e-5f);
        EXPECT_LT(s, 1.6f);
        EXPECT_EQ(bat->footprint, 1);
        EXPECT_FLOAT_EQ(bat->health, 30.0f * s);
        // Health and velocity follow the drawn size: health 30 × s and velocity s + 8.
        EXPECT_FLOAT_EQ(bat->travelVelocity, s + 8.0f);
        removeObject(bat->id);
        Monster *ptero = createPtero(2.0f, 2.0f, 0.0f, 30, 30);
        ASSERT_NE(ptero, nullptr);
        // With a fixed size of 2.0, velocity is 2 + 8 = 10 and the footprint is 2.
        EXPECT_FLOAT_EQ(ptero->travelVelocity, 10.0f);
        EXPECT_EQ(ptero->footprint, 2);
        removeObject(ptero->id);
    }
}

TEST_F(MissionTest, MedusaSplitsIntoTwoHalvesDownToSize06)
{
    // Collects the living medusas, skipping the one passed in. The next id is read before the body
    // tests, so walking g_allObjects does not depend on o's later state.
    auto medusas = [](const WorldObject *except) {
        std::vector<WorldObject *> found;
        for (int32_t id = g_allObjects.head; id;) {
            WorldObject *o = objectById(id);
            id = o->allNext;
            if (o->kind == KindMedusa && o != except && o->health > 0.0f)
                found.push_back(o);
        }
        return found;
    };
    auto *m = new TestMission;
    // Size 0.9 stands on one cell: both halves, 2 cells away on either side, fit.
    Monster *medusa = createMedusa(0.9f, 0.0f, 30, 30);
    ASSERT_NE(medusa, nullptr);
    medusa->die(nullptr);
    const std::vector<WorldObject *> halves = medusas(medusa);
    ASSERT_EQ(halves.size(), 2u);
    for (const WorldObject *h : halves) {
        // Each half has half the parent's size: 0.9 / 2 = 0.45, with health 27.
        EXPECT_FLOAT_EQ(medusaSize(h), 0.45f);
        EXPECT_FLOAT_EQ(h->health, 60.0f * 0.45f);
        EXPECT_LE(std::abs(h->cellX - 30), 2);
        EXPECT_LE(std::abs(h->cellY - 30), 2);
        // The halves are placed around the parent's cell, never on it and never on each other.
        EXPECT_NE(std::make_pair(h->cellX, h->cellY), std::make_pair(30, 30));
    }
    EXPECT_NE(std::make_pair(halves[0]->cellX, halves[0]->cellY), std::make_pair(halves[1]->cellX, halves[1]->cellY));

    // Below 0.6 a medusa does not split.
    const int32_t before = g_objectCount;
    const_cast<WorldObject *>(halves[0])->die(nullptr);
    EXPECT_EQ(g_objectCount, before);
    // One half is now dead; only the other is alive.
    EXPECT_EQ(medusas(nullptr).size(), 1u);
    delete m;
}

TEST_F(MissionTest, SpawnerUnitsAreSmallAndScaledByPlayers)
{
    g_playerCount = 3;
    // Intervals of 200 and 300 become 100 and 150 for 3 players, matching the player scaling of
    // timers: 200 × 2 / 4.
    Monster *made = createSpawnerUnit(200.0, 300.0, 2, 1.0f, 30, 30);
    ASSERT_NE(made, nullptr);
    Spawner *s = spawnerById(made->id);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->small);
    EXPECT_EQ(s->interval, 100);
    EXPECT_EQ(s->intervalRandom, 150);
    EXPECT_EQ(s->spawnFootprint, 2);
    // 1.2 is the 3-player health factor; the 3000 × 3 base is checked as given.
    EXPECT_FLOAT_EQ(s->health, float(3000.0 * 3 * 1.2));
    EXPECT_EQ(s->footprint, 3);
    EXPECT_FLOAT_EQ(s->size, 0.875f);
    EXPECT_FLOAT_EQ(s->experienceValue, 500.0f);
}

TEST_F(MissionTest, OneOffCreationsSurviveAFullObjectTable)
{
    auto *m = new TestMission;
    // Created before the table fills, so its later death has to split with no free id.
    Monster *medusa = createMedusa(1.5f, 0.0f, 30, 30);
    ASSERT_NE(medusa, nullptr);
    // Holds every free id until the end of the test, when the filler's destructor releases them.
    const TableFiller filler;
    EXPECT_TRUE(tooManyObjects());
    EXPECT_EQ(createBug(0.0f, 20, 20), nullptr);
    EXPECT_EQ(createSpawnerUnit(100, 100, 2, 0.0f, 20, 20), nullptr);
    EXPECT_EQ(createMedusa(1.0f, 0.0f, 20, 20), nullptr);
    EXPECT_EQ(createObjectAt(20, 20), nullptr);
    // Timers live outside the object table, so they can still be added.
    EXPECT_EQ(m->addTimer("tick", 10) != nullptr, true);
    // The split finds no ids, and death must not fail because of it.
    medusa->die(nullptr); // the split finds no room in the table
    giveRandomItem(medusa);
    m->remaining = 1;
    m->loot[LootAid] = 5;
    m->dropLoot(medusa);
    // The aid counter drops even though no item could be created.
    EXPECT_EQ(m->loot[LootAid], 4);
}

TEST_F(MissionTest, AnItemNoCarrierCanTakeIsNotLeftLooseInTheTable)
{
    // With one free id the item is made but the carrier's group is not: the
    // item must not stay behind, unplaced and carried by nobody.
    struct Case {
        const char *what;
        std::function<void(WorldObject *)> give;
    };
    const Case cases[] = {
        {"dropLoot",
         [](WorldObject *unit) {
             auto *owner = new TestMission;
             owner->remaining = 1;
             owner->loot[LootAid] = 3;
             owner->dropLoot(unit);
             delete owner;
         }},
        {"giveRandomItem",
         [](WorldObject *unit) {
             // A state whose first draw of 220 is 0: the aid.
             uint32_t seed = 0;
             // Searches for a seed whose first draw of gameRandom(220) is 0. The state is then
             // restored so giveRandomItem makes that same draw.
             for (;; ++seed) {
                 g_randomState = seed;
                 if (gameRandom(220) == 0)
                     break;
             }
             g_randomState = seed;
             giveRandomItem(unit);
         }},
        {"survival equip",
         [](WorldObject *unit) {
             ASSERT_TRUE(createMission(QStringLiteral("survival")));
             auto *survival = static_cast<Survival *>(g_mission);
             // The last second of minute 3: the grenades go without a draw.
             g_gameTime = 239500;
             survival->lootTable[2][Survival::ColGiven] = 1;
             survival->lootTable[3][Survival::ColGrenades] = 1;
             survival->lootTable[3][Survival::ColBullets2] = 0;
             survival->equip(unit);
             // Stops the survival mission so the next case and the fixture teardown start without
             // it.
             stopMission();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WorldObject *unit = createBox();
        ASSERT_NE(unit, nullptr);
        ASSERT_EQ(unit->carriedGroup, 0);
        {
            const TableFiller filler(1);
            const int32_t before = g_objectCount;
            c.give(unit);
            EXPECT_EQ(unit->carriedGroup, 0);
            // Object count must be unchanged: an item that was made but could not be carried has
            // to be removed again.
            EXPECT_EQ(g_objectCount, before) << "a loose item holds an id until the map goes";
        }
        removeObject(unit->id);
    }
}

TEST_F(MissionTest, RandomItemsLastTenSecondsOutsideTheCampaign)
{
    struct Case {
        int32_t episode;
        int32_t lifetime;
    };
    // Episode 0 stands outside the campaign, and its items get SurvivalItemLifetime. Episode 3
    // items get -1.
    for (const Case &c : {Case{0, SurvivalItemLifetime}, Case{3, -1}}) {
        SCOPED_TRACE(c.episode);
        g_missionHooks.episode = [&c] { return c.episode; };
        int32_t items = 0;
        std::map<int32_t, int32_t> kinds;
        // Stops at 40 items, or after 2000 boxes if items are rare.
        for (int32_t i = 0; i < 2000 && items < 40; ++i) {
            WorldObject *box = createBox();
            giveRandomItem(box);
            if (const CarriedGroup *g = groupById(box->carriedGroup)) {
                for (int32_t member : g->members()) {
                    const Item *item = itemById(member);
                    ASSERT_NE(item, nullptr);
                    EXPECT_EQ(item->lifetime, c.lifetime);
                    ++kinds[item->kind];
                    ++items;
                }
                // giveRandomItem gives a box at most one item.
                EXPECT_EQ(g->memberCount, 1);
            }
            removeObject(box->id);
        }
        EXPECT_GT(items, 0);
        for (const auto &k : kinds)
            EXPECT_TRUE(k.first == KindAid || k.first == KindBullets || (k.first >= KindStimpack && k.first <= KindSlowmo && k.first != KindDetector)) << k.first;
    }
}

// --- the factory -------------------------------------------------------------------------------

TEST_F(MissionTest, FactoryMakesEveryExistingKeyAndNothingElse)
{
    // 49 keys in order, starting at e1m1 and ending with survival.
    ASSERT_EQ(missionKeys().size(), 49);
    EXPECT_EQ(missionKeys().first(), QStringLiteral("e1m1"));
    EXPECT_EQ(missionKeys().last(), QStringLiteral("survival"));
    EXPECT_TRUE(missionKeys().contains(QStringLiteral("e5m10")));
    EXPECT_TRUE(missionClassExists(QStringLiteral("survival")));

    // A 100 by 100 map satisfies survival's minimum size, so every existing class can be created.
    bareMap(100, 100);
    for (const QString &key : missionKeys()) {
        SCOPED_TRACE(key.toStdString());
        const bool exists = missionClassExists(key);
        EXPECT_EQ(createMission(key), exists);
        if (exists) {
            ASSERT_NE(g_mission, nullptr);
            EXPECT_EQ(g_mission->key(), key);
            // The episode is the digit after the first letter: "e5m10".mid(1, 1) is "5". Survival
            // is episode 0.
            EXPECT_EQ(g_mission->episode(), key == QLatin1String("survival") ? 0 : key.mid(1, 1).toInt());
        } else {
            EXPECT_EQ(g_mission, nullptr);
        }
        // Stops each mission before the next key, so g_mission is null at the start of every
        // iteration.
        stopMission();
    }
    // Keys are matched exactly: a wrong case, an episode or mission out of range, an extra suffix,
    // an empty key or the class name "test" all create nothing.
    for (const char *key : {"e8m1", "e1m10", "E1M1", "survival2", "", "test"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(createMission(QString::fromLatin1(key)));
        EXPECT_EQ(g_mission, nullptr);
    }
}

TEST_F(MissionTest, SurvivalRefusesMapsUnder21Cells)
{
    // Width 20 is below the 21-cell minimum. Creation fails, and the last log line names survival.
    bareMap(20, 40);
    EXPECT_FALSE(createMission(QStringLiteral("survival")));
    EXPECT_EQ(g_mission, nullptr);
    ASSERT_FALSE(log.lines.isEmpty());
    EXPECT_TRUE(log.lines.last().startsWith(QStringLiteral("   survival")));
    bareMap(21, 21);
    // 21 by 21 is accepted.
    EXPECT_TRUE(createMission(QStringLiteral("survival")));
    // 400 ticks, 10000 ms of game time, check that survival runs on the smallest map it accepts.
    for (int32_t i = 0; i < 400; ++i)
        gameTick();
}

TEST_F(MissionTest, KeysOutsideTheListFallThroughToTheScript)
{
    testsupport::writeFile(QStringLiteral("maps/custom.map"),
                           "<map><settings width=\"48\" height=\"48\" texture=\"t.jpg\"/></map>");
    testsupport::writeFile(QStringLiteral("maps/custom.scr"), "int started\nslot onStart\n{\nstarted = 1\n}\n");
    // "custom" is not a mission key, so loading the map starts its script and no mission.
    ASSERT_TRUE(g_map.load(QStringLiteral("custom")));
    EXPECT_EQ(g_mission, nullptr);
    EXPECT_TRUE(g_scriptEngine.loaded());
    const ScriptValue *started = g_scriptEngine.variable(QStringLiteral("started"));
    ASSERT_NE(started, nullptr);
    // Unloading the map also unloads its script.
    g_map.unload();
    EXPECT_FALSE(g_scriptEngine.loaded());

    // A mission key never reads a script.
    testsupport::writeFile(QStringLiteral("maps/survival.map"),
                           "<map><settings width=\"48\" height=\"48\" texture=\"t.jpg\"/></map>");
    // A mission key creates the mission and loads no script, even with a map of that name.
    ASSERT_TRUE(g_map.load(QStringLiteral("survival")));
    ASSERT_NE(g_mission, nullptr);
    EXPECT_EQ(g_mission->key(), QStringLiteral("survival"));
    EXPECT_FALSE(g_scriptEngine.loaded());
    // Unloading the map ends the mission and clears g_mission.
    g_map.unload();
    EXPECT_EQ(g_mission, nullptr);
}

#include "mission_test.moc"
