// Episodes 5 to 7: every key's clear run (E7M6 ends toward no mission), then
// the scenarios the driver's clear policy does not show.

#include "engine/pak.h"
#include "missions/episode5.h"
#include "missions/episode6.h"
#include "missions/episode7.h"
#include "missions/missionfactory.h"
#include "tests/missions/mission_driver.h"
#include "tests/support/test_support.h"

using namespace missiontest;

namespace {

const KeyCase LateKeys[] = {
    {"e5m1", 2}, {"e5m2", 3}, {"e5m3", 4}, {"e5m4", 5}, {"e5m5", 6}, {"e5m6", 7}, {"e5m7", 8},
    {"e5m8", 9}, {"e5m9", 0}, {"e5m10", 5}, {"e6m1", 2}, {"e6m2", 3}, {"e6m3", 0}, {"e7m1", 2},
    {"e7m2", 3}, {"e7m3", 4}, {"e7m4", 5}, {"e7m5", 6}, {"e7m6", -1},
};

class LateFixture : public CampaignFixture {
protected:
    template <class T>
    static T *missionAs()
    {
        return qobject_cast<T *>(g_mission);
    }
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Episodes5To7, CampaignRun, ::testing::Combine(::testing::ValuesIn(LateKeys), ::testing::Values(1, 4)),
                         campaignRunName);

// --- scenarios ---------------------------------------------------------------------------

namespace {

// The ids of the objects of a kind, in table order.
std::vector<int32_t> objectsOfKind(int32_t kind)
{
    std::vector<int32_t> ids;
    for (int32_t id = g_allObjects.head; id;) {
        const WorldObject *o = objectById(id);
        if (!o)
            break;
        id = o->allNext;
        if (o->kind == kind && o->placed && !o->isDying() && o->health > 0.0f)
            ids.push_back(o->id);
    }
    return ids;
}

// The enabled region of the mission whose "in" calls the slot, or null.
const Region *regionWithSlot(const char *slot)
{
    for (int32_t id = g_allObjects.head; id;) {
        const WorldObject *o = objectById(id);
        if (!o)
            break;
        id = o->allNext;
        const Region *r = regionById(o->id);
        if (r && g_mission && g_mission->eventSlot(r->id, QStringLiteral("in")) == slot)
            return r;
    }
    return nullptr;
}

bool wallOpen(const char *name)
{
    for (int32_t id = g_wallRecords.firstUsed; id; id = g_wallRecords[id].next)
        if (g_wallRecords[id].name == QLatin1String(name))
            return g_wallRecords[id].closed == 0;
    return false;
}

bool exitEnabled()
{
    const Region *exit = g_mission ? regionById(g_mission->exitRegion()) : nullptr;
    return exit && exit->enabled;
}

class LateScenario : public LateFixture {
protected:
    // Loads the key without the clear policy.
    MissionDriver &open(const char *key, int32_t players = 1)
    {
        DriveOptions o;
        o.key = QLatin1String(key);
        o.players = players;
        o.seed = 77;
        o.clear = false;
        m_driver = std::make_unique<MissionDriver>(game, log, o);
        EXPECT_TRUE(m_driver->load());
        EXPECT_TRUE(m_driver->result().contract.isEmpty()) << qPrintable(m_driver->result().contract.join('\n'));
        return *m_driver;
    }
    void runFor(int32_t ms)
    {
        const int32_t until = g_gameTime + ms;
        while (g_gameTime < until && !m_driver->result().ended)
            m_driver->tick();
    }
    // Ticks until the predicate holds (at most `ms`); whether it did.
    bool runUntil(const std::function<bool()> &done, int32_t ms)
    {
        const int32_t until = g_gameTime + ms;
        while (!done() && g_gameTime < until)
            m_driver->tick();
        return done();
    }
    void TearDown() override
    {
        if (m_driver)
            m_driver->finish();
        m_driver.reset();
        LateFixture::TearDown();
    }
    std::unique_ptr<MissionDriver> m_driver;
};

} // namespace

// Crossing the three lines in turn starts the waves and opens the exit 40 s
// after the third; crossing the second again shuts it 3 s later. The lines
// switch each other: the one crossed goes off, the other two come on.
TEST_F(LateScenario, E5M1TheThreeLinesOpenTheExitAndTheSecondShutsItAgain)
{
    MissionDriver &d = open("e5m1");
    auto *m = missionAs<E5M1>();
    ASSERT_NE(m, nullptr);
    Trooper *t = d.soldier(1);
    auto enabledLines = [m] {
        QString s;
        for (int32_t id : m->line)
            s += regionById(id) && regionById(id)->enabled ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    };
    EXPECT_EQ(enabledLines(), QStringLiteral("111"));
    struct Cross {
        int32_t x;
        const char *lines;
        int32_t wave, count;
    } crossings[] = {{210, "011", 1, 500}, {260, "101", 2, 400}, {310, "110", 3, 300}};
    int32_t third = 0;
    for (const Cross &c : crossings) {
        SCOPED_TRACE(c.x);
        setObjectCell(t, c.x, 120);
        ASSERT_TRUE(runUntil([&] { return enabledLines() == QLatin1String(c.lines); }, 1000));
        EXPECT_EQ(m->remaining(c.wave), c.count);
        EXPECT_TRUE(m->waveTimer(c.wave)->isRunning());
        third = g_gameTime;
        setObjectCell(t, c.x + 30, 120); // out of the line again
    }
    runFor(third + 39500 - g_gameTime);
    EXPECT_FALSE(exitEnabled());
    runFor(1000);
    EXPECT_TRUE(exitEnabled());
    // Back over the second line: the exit shuts 3 s later.
    setObjectCell(t, 260, 120);
    ASSERT_TRUE(runUntil([&] { return enabledLines() == QLatin1String("101"); }, 1000));
    const int32_t back = g_gameTime;
    setObjectCell(t, 235, 120);
    runFor(back + 2500 - g_gameTime);
    EXPECT_TRUE(exitEnabled());
    runFor(1000);
    EXPECT_FALSE(exitEnabled());
    // The exit wants every player inside for 10 s.
    EXPECT_EQ(regionById(m->exitRegion())->stayDelay, 10000);
}

// Wave 0 holds back while 501 of its creatures live; waves 1 to 3 while the
// world holds more than 1000 objects.
TEST_F(LateScenario, E5M1WavesHoldBackAtTheirLimits)
{
    open("e5m1");
    auto *m = missionAs<E5M1>();
    ASSERT_NE(m, nullptr);
    auto scorps = [] { return objectsOfKind(KindScorp).size(); };
    m->w0Alive = 501;
    size_t before = scorps();
    for (int i = 0; i < 20; ++i)
        m->w0();
    EXPECT_EQ(scorps(), before);
    m->w0Alive = 0;
    for (int i = 0; i < 20; ++i)
        m->w0();
    EXPECT_GT(scorps(), before);
    EXPECT_EQ(m->w0Alive, int32_t(scorps() - before));

    m->r1slot();
    std::vector<WorldObject *> filler;
    while (g_objectCount <= 1000)
        filler.push_back(new WorldObject(0, 0, 0));
    before = scorps();
    const int32_t count = m->remaining(1);
    for (int i = 0; i < 20; ++i)
        m->w1();
    EXPECT_EQ(scorps(), before);
    EXPECT_EQ(m->remaining(1), count);
    removeObject(filler.back()->id);
    filler.pop_back();
    m->w1();
    EXPECT_EQ(scorps(), before + 1);
    EXPECT_EQ(m->remaining(1), count - 1);
    for (WorldObject *o : filler)
        removeObject(o->id);
}

// E5M4: the switches shorten wave 1's interval twice and stop it; the
// spawner's death opens the door and starts wave 2. Killed before the last
// switch it leaves a secret region 10 s after it, which ends the mission
// toward mission 10; killed after, there is no secret region.
TEST_F(LateScenario, E5M4TheSpawnerKilledBeforeTheLastSwitchOpensTheSecretWay)
{
    for (const bool spawnerFirst : {true, false}) {
        SCOPED_TRACE(spawnerFirst ? "spawner first" : "switch first");
        MissionDriver &d = open("e5m4");
        auto *m = missionAs<E5M4>();
        ASSERT_NE(m, nullptr);
        const std::vector<int32_t> spawners = objectsOfKind(KindSpawner);
        ASSERT_EQ(spawners.size(), 1u);
        EXPECT_FALSE(wallOpen("door"));
        m->switch0();
        const int32_t interval = m->waveTimer(1)->interval();
        EXPECT_TRUE(m->waveTimer(1)->isRunning());
        m->switch1();
        EXPECT_EQ(m->waveTimer(1)->interval(), int32_t(float(interval) * 0.8f));
        m->switch2();
        EXPECT_EQ(m->waveTimer(1)->interval(), int32_t(float(int32_t(float(interval) * 0.8f)) * 0.8f));
        if (spawnerFirst) {
            kill(spawners.front());
            runFor(100);
            EXPECT_TRUE(wallOpen("door"));
            EXPECT_TRUE(m->waveTimer(2)->isRunning());
        }
        m->switch3();
        EXPECT_FALSE(m->waveTimer(1)->isRunning());
        if (!spawnerFirst) {
            kill(spawners.front());
            runFor(100);
            EXPECT_TRUE(wallOpen("door"));
        }
        runFor(1500);
        EXPECT_TRUE(exitEnabled());
        runFor(9000);
        const Region *secret = regionWithSlot("gosecret");
        if (!spawnerFirst) {
            runFor(20000);
            EXPECT_EQ(regionWithSlot("gosecret"), nullptr);
            d.finish();
            continue;
        }
        ASSERT_NE(secret, nullptr);
        EXPECT_EQ(MissionDriver::regionRect(*secret).x, 90);
        EXPECT_EQ(MissionDriver::regionRect(*secret).y, 180);
        setObjectCell(d.soldier(1), 110, 200);
        runFor(2000);
        EXPECT_TRUE(d.result().ended);
        EXPECT_EQ(d.result().next, 10);
        d.finish();
    }
}

// An endless wave (E5M4's wave 1, E7M6's wave) sends nothing while the world
// holds too many objects.
TEST_F(LateScenario, EndlessWavesHoldBackWhileTheWorldIsFull)
{
    struct Case {
        const char *key;
        int32_t kinds[4];
    } cases[] = {{"e5m4", {KindPtero}}, {"e7m6", {KindZombie, KindBat, KindScorp, KindSpider}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        open(c.key);
        auto *m = missionAs<CampaignMission>();
        ASSERT_NE(m, nullptr);
        ASSERT_TRUE(m->wave[1].endless);
        auto creatures = [&c] {
            size_t n = 0;
            for (int32_t k : c.kinds)
                n += k ? objectsOfKind(k).size() : 0;
            return n;
        };
        std::vector<WorldObject *> filler;
        while (!tooManyObjects())
            filler.push_back(new WorldObject(0, 0, 0));
        const size_t before = creatures();
        for (int i = 0; i < 40; ++i)
            QMetaObject::invokeMethod(m, "w1");
        EXPECT_EQ(creatures(), before);
        for (WorldObject *o : filler)
            removeObject(o->id);
        for (int i = 0; i < 40; ++i)
            QMetaObject::invokeMethod(m, "w1");
        EXPECT_GT(creatures(), before);
        m_driver->finish();
        m_driver.reset();
        g_map.unload();
    }
}

// E6M3's bats and E7M1's scorps draw upper sizes far below 0 with several
// players: each is still made with health, and dies through "death", so the
// kill counter reaches 0 and the mission ends.
TEST_F(LateScenario, SizesBelowZeroStillMakeCreaturesThatDie)
{
    struct Case {
        const char *key;
        const char *wave;
        int32_t kind;
    } cases[] = {{"e6m3", "w4", KindBat}, {"e7m1", "w1", KindScorp}};
    for (const Case &c : cases) {
        for (const int32_t players : {2, 4}) {
            SCOPED_TRACE(std::string(c.key) + " " + std::to_string(players));
            open(c.key, players);
            auto *m = missionAs<CampaignMission>();
            ASSERT_NE(m, nullptr);
            std::vector<int32_t> made;
            g_missionHooks.creatureMade = [&made](WorldObject *o) { made.push_back(o->id); };
            for (int i = 0; i < 200; ++i)
                QMetaObject::invokeMethod(m, c.wave);
            int32_t ofKind = 0;
            for (int32_t id : made) {
                const Monster *o = monsterById(id);
                ASSERT_NE(o, nullptr);
                if (o->kind != c.kind)
                    continue;
                ++ofKind;
                EXPECT_GT(o->health, 0.0f);
            }
            EXPECT_GT(ofKind, 0);
            // Killed, each counts.
            const int32_t kills = m->killCounter;
            for (int32_t id : made)
                kill(id);
            runFor(200);
            EXPECT_EQ(m->killCounter, kills - int32_t(made.size()));
            m_driver->finish();
            m_driver.reset();
            g_map.unload();

            // And the whole mission is won.
            DriveOptions o;
            o.key = QLatin1String(c.key);
            o.players = players;
            o.seed = 5;
            o.boundMs = 30 * 60000;
            const DriveResult r = driveMission(game, log, o);
            EXPECT_TRUE(r.ended) << qPrintable(r.state);
            EXPECT_EQ(r.result, 1);
            g_map.unload();
        }
    }
}

// E7M4: the first spawner's death makes the other two and starts waves 2 and
// 3; the exit opens 30 s after the last spawner dies, not before.
TEST_F(LateScenario, E7M4TheSpawnerChainOpensTheExit30sAfterTheLast)
{
    open("e7m4");
    auto *m = missionAs<E7M4>();
    ASSERT_NE(m, nullptr);
    std::vector<int32_t> spawners = objectsOfKind(KindSpawner);
    ASSERT_EQ(spawners.size(), 1u);
    kill(spawners.front());
    runFor(100);
    spawners = objectsOfKind(KindSpawner);
    ASSERT_EQ(spawners.size(), 2u);
    EXPECT_EQ(m->spawnersLeft, 2);
    runFor(10500);
    EXPECT_TRUE(m->waveTimer(2)->isRunning());
    EXPECT_FALSE(m->waveTimer(3)->isRunning());
    kill(spawners[0]);
    runFor(40000);
    EXPECT_TRUE(m->waveTimer(3)->isRunning() || m->remaining(3) == 0);
    EXPECT_FALSE(exitEnabled());
    kill(spawners[1]);
    runFor(100);
    EXPECT_EQ(m->spawnersLeft, 0);
    runFor(29500);
    EXPECT_FALSE(exitEnabled());
    runFor(1000);
    EXPECT_TRUE(exitEnabled());
}

// A later spawner the full object table refuses cannot hold the exit shut:
// only the spawners made are counted.
TEST_F(LateScenario, E7M4CountsOnlyTheSpawnersMade)
{
    for (const int32_t free : {1, 0}) {
        SCOPED_TRACE(free);
        open("e7m4");
        auto *m = missionAs<E7M4>();
        ASSERT_NE(m, nullptr);
        const std::vector<int32_t> first = objectsOfKind(KindSpawner);
        ASSERT_EQ(first.size(), 1u);
        {
            TableFiller full(free);
            kill(first.front());
        }
        const std::vector<int32_t> made = objectsOfKind(KindSpawner);
        EXPECT_EQ(int32_t(made.size()), free);
        EXPECT_EQ(m->spawnersLeft, free);
        for (int32_t id : made)
            kill(id);
        runFor(29000);
        EXPECT_FALSE(exitEnabled());
        runFor(2000);
        EXPECT_TRUE(exitEnabled());
        m_driver->finish();
        m_driver.reset();
        g_map.unload();
    }
}

// E7M5 redraws its shadow colour from the game's random numbers every 6 s,
// with red + green + blue = S falling from 0.9 to 0.2 over ten minutes; the
// last death fades it to grey and stops the redrawing.
TEST_F(LateScenario, E7M5RecoloursEverySixSecondsUntilTheLastDeath)
{
    open("e7m5");
    auto *m = missionAs<E7M5>();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->shadeTimer, nullptr);
    EXPECT_EQ(m->shadeTimer->interval(), 6000);
    auto sum = [m] { return m->shadowTarget().r + m->shadowTarget().g + m->shadowTarget().b; };
    EXPECT_NEAR(sum(), 0.9f, 0.01f);
    GColor last = m->shadowTarget();
    int32_t changes = 0;
    for (int i = 0; i < 5; ++i) {
        runFor(6000);
        const float t = float(std::min(g_gameTime, 600000));
        EXPECT_NEAR(sum(), 0.2f + 0.7f * (1.0f - t / 600000.0f), 0.02f);
        changes += m->shadowTarget().r != last.r || m->shadowTarget().b != last.b ? 1 : 0;
        last = m->shadowTarget();
    }
    EXPECT_GE(changes, 4);
    m->killCounter = 1;
    m->death();
    EXPECT_FALSE(m->shadeTimer->isRunning());
    runFor(13000);
    EXPECT_EQ(m->shadowTarget().r, 0.8f);
    EXPECT_EQ(m->shadowTarget().g, 0.8f);
    EXPECT_EQ(m->shadowTarget().b, 0.8f);
    EXPECT_TRUE(exitEnabled());
}

// E7M6 has no exit: the game ends 5 s after the gecko's death, toward no
// mission; until then the wave runs on.
TEST_F(LateScenario, E7M6EndsFiveSecondsAfterTheGeckoTowardNoMission)
{
    MissionDriver &d = open("e7m6", 4);
    auto *m = missionAs<E7M6>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->exitRegion(), 0);
    EXPECT_EQ(m->nextMission, -1);
    EXPECT_EQ(g_map.width, 260);
    EXPECT_EQ(g_map.height, 260);
    const Monster *gecko = monsterById(m->boss);
    ASSERT_NE(gecko, nullptr);
    EXPECT_EQ(gecko->kind, KindGecko);
    EXPECT_FLOAT_EQ(gecko->health, float(scaledHealth(30000.0 * 4)));
    runFor(20000);
    EXPECT_FALSE(d.result().ended);
    EXPECT_TRUE(m->waveTimer(1)->isRunning());
    kill(m->boss);
    runFor(100);
    EXPECT_FALSE(m->waveTimer(1)->isRunning());
    const int32_t died = g_gameTime;
    runFor(10000);
    ASSERT_TRUE(d.result().ended);
    EXPECT_EQ(d.result().result, 1);
    EXPECT_EQ(d.result().next, -1);
    EXPECT_GE(d.result().timeMs - died, 4900);
    EXPECT_LE(d.result().timeMs - died, 5200);
}

// What the layouts hold: E6M1's barrels and boxes, E6M3's kill counter with
// its bug, E5M6's reward only behind "doorsecret".
TEST_F(LateScenario, LayoutsHoldWhatTheMissionsPromise)
{
    open("e6m1");
    EXPECT_EQ(objectsOfKind(KindBarrelFire).size() + objectsOfKind(KindBarrelPoison).size()
                  + objectsOfKind(KindBarrelFreeze).size(),
              14u);
    EXPECT_EQ(objectsOfKind(KindBox).size(), 17u);
    m_driver->finish();
    g_map.unload();

    open("e6m3", 3);
    auto *e6m3 = missionAs<E6M3>();
    ASSERT_NE(e6m3, nullptr);
    EXPECT_EQ(e6m3->killCounter, 3600 * 3 + 1);
    runFor(15100);
    const std::vector<int32_t> bugs = objectsOfKind(KindBug);
    ASSERT_EQ(bugs.size(), 1u);
    EXPECT_EQ(e6m3->eventSlot(bugs.front(), QStringLiteral("death")), QByteArray("death"));
    const int32_t kills = e6m3->killCounter;
    kill(bugs.front());
    runFor(100);
    EXPECT_EQ(e6m3->killCounter, kills - 1);
    m_driver->finish();
    g_map.unload();

    open("e5m6");
    auto *e5m6 = missionAs<E5M6>();
    ASSERT_NE(e5m6, nullptr);
    const size_t boxes = objectsOfKind(KindBox).size();
    e5m6->elementBroken(QStringLiteral("doortunnel"));
    EXPECT_EQ(objectsOfKind(KindBox).size(), boxes);
    e5m6->elementBroken(QStringLiteral("doorsecret"));
    EXPECT_EQ(objectsOfKind(KindBox).size(), boxes + 3);
}

// A small spawner releases only on the part of its square ring within pi/4
// of its facing, and the placement test there does not see walls: every
// such point must be clear of walls on the map (E7M4's later two spawners
// are checked once the first has died).
TEST_F(LateScenario, SpawnerReleaseRingsAreClearOfWalls)
{
    for (const char *key : {"e5m3", "e5m4", "e5m5", "e5m6", "e5m7", "e5m8", "e7m2", "e7m4"}) {
        SCOPED_TRACE(key);
        MissionDriver &d = open(key);
        auto checkRings = [&d](int32_t expected) {
            const std::vector<int32_t> ids = objectsOfKind(KindSpawner);
            EXPECT_EQ(int32_t(ids.size()), expected);
            for (int32_t id : ids) {
                const Spawner *s = spawnerById(id);
                ASSERT_NE(s, nullptr);
                ASSERT_TRUE(s->small);
                const int32_t ring = s->footprint + s->spawnFootprint + 1;
                int32_t points = 0;
                for (int32_t ox = -ring; ox <= ring; ++ox)
                    for (int32_t oy = -ring; oy <= ring; ++oy) {
                        if (std::max(std::abs(ox), std::abs(oy)) != ring)
                            continue;
                        const float a = std::atan2(float(oy), float(ox));
                        float diff = std::fabs(a - s->heading);
                        while (diff > Pi)
                            diff = std::fabs(diff - 2 * Pi);
                        if (diff > Pi / 4)
                            continue;
                        ++points;
                        EXPECT_TRUE(d.grid().fits(s->cellX + ox, s->cellY + oy, s->spawnFootprint))
                            << "spawner at " << s->cellX << "," << s->cellY << " offset " << ox << "," << oy;
                    }
                EXPECT_GT(points, 0);
            }
        };
        checkRings(1 + (QLatin1String(key) == QLatin1String("e5m5") || QLatin1String(key) == QLatin1String("e5m6")
                        || QLatin1String(key) == QLatin1String("e5m8")));
        if (QLatin1String(key) == QLatin1String("e7m4")) {
            kill(objectsOfKind(KindSpawner).front());
            runFor(100);
            checkRings(2);
        }
        m_driver->finish();
        m_driver.reset();
        g_map.unload();
    }
}
