// Episode 1 scenarios: the moments the missions turn on, played headless
// and seeded, acting only through the world (kills by damage, pick-ups by
// standing on them, regions by walking in).

#include "missions/episode1.h"
#include "tests/missions/mission_driver.h"

#include <algorithm>

using namespace missiontest;

namespace {

bool waveRuns(const CampaignMission &m, int32_t n)
{
    const MTimer *t = m.waveTimer(n);
    return t && t->isRunning();
}

bool exitEnabled()
{
    const Region *exit = g_mission ? regionById(g_mission->exitRegion()) : nullptr;
    return exit && exit->enabled;
}

// The grenade pick-ups lying on the ground.
std::vector<const Item *> grenadesOnTheGround()
{
    std::vector<const Item *> out;
    for (int32_t i = g_items.head; i;) {
        const Item *it = itemById(i);
        if (!it)
            break;
        i = it->nextItem;
        const auto *b = dynamic_cast<const Bullets *>(it);
        if (b && b->value == 6 && it->placed)
            out.push_back(it);
    }
    return out;
}

class Episode1 : public CampaignFixture {};

} // namespace

// Two players: wave 1's two zombies carry grenades; only the kept grenade
// (the last zombie's) starts wave 2. Wave 3 starts when 10 wave-2 kills are
// left; the exit opens 1000 ms after both kill counts reach 0.
TEST_F(Episode1, E1M1OnlyTheKeptGrenadeStartsWave2AndTheExitFollowsTheLastKill)
{
    MissionDriver d(game, log, quiet("e1m1", 2));
    ASSERT_TRUE(d.load());
    auto *m = qobject_cast<E1M1 *>(g_mission);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(tickUntil(d, 6000, [] { return creatures().size() == 2; }));
    const int32_t kept = m->grenadeHolder;
    ASSERT_NE(kept, 0);
    Trooper *s = d.soldier(1);
    ASSERT_NE(s, nullptr);
    int32_t keeper = 0, other = 0;
    for (int32_t id : creatures()) {
        const CarriedGroup *g = groupById(objectById(id)->carriedGroup);
        const std::vector<int32_t> members = g ? g->members() : std::vector<int32_t>();
        (std::find(members.begin(), members.end(), kept) != members.end() ? keeper : other) = id;
    }
    ASSERT_NE(keeper, 0);
    ASSERT_NE(other, 0);
    // The other zombie's grenades first: taken, and nothing starts.
    kill(other);
    d.tick();
    std::vector<int32_t> others;
    for (const Item *g : grenadesOnTheGround())
        others.push_back(g->id);
    for (int32_t id : others) {
        ASSERT_NE(id, kept);
        const Item *g = itemById(id);
        if (!g || !g->placed)
            continue; // taken on the way to another
        setObjectCell(s, g->cellX, g->cellY);
        ASSERT_TRUE(tickUntil(d, g_gameTime + 500, [id] { return !itemById(id) || !itemById(id)->placed; }));
    }
    for (int i = 0; i < 10; ++i)
        d.tick();
    EXPECT_FALSE(waveRuns(*m, 2));
    EXPECT_EQ(m->grenadeHolder, kept);
    // The kept one.
    kill(keeper);
    d.tick();
    const Item *k = itemById(kept);
    ASSERT_NE(k, nullptr);
    ASSERT_TRUE(k->placed);
    setObjectCell(s, k->cellX, k->cellY);
    ASSERT_TRUE(tickUntil(d, g_gameTime + 500, [m] { return m->grenadeHolder == 0; }));
    EXPECT_TRUE(waveRuns(*m, 2));
    setObjectCell(s, 116, 108); // back out of the zombies' way

    // One kill a tick: wave 3 runs exactly from 10 wave-2 kills left.
    int32_t doneAt = -1;
    while (doneAt < 0 && g_gameTime < 600000) {
        const std::vector<int32_t> alive = creatures();
        if (!alive.empty())
            kill(alive.front());
        EXPECT_EQ(waveRuns(*m, 3) || m->remaining(3) < 8, m->w2Kills <= 10) << "w2 kills left " << m->w2Kills;
        if (m->w2Kills == 0 && m->w3Kills == 0)
            doneAt = g_gameTime;
        EXPECT_FALSE(exitEnabled());
        d.tick();
    }
    ASSERT_GE(doneAt, 0);
    ASSERT_TRUE(tickUntil(d, doneAt + 5000, [] { return exitEnabled(); }));
    EXPECT_EQ(g_gameTime, doneAt + 1025) << "the first tick past 1000 ms";
    d.finish();
}

// E1M2: wave 2 starts from its region or at 12 s, whichever comes first; the
// second start keeps the wave's count.
TEST_F(Episode1, E1M2Wave2StartsByItsRegionOrAt12Seconds)
{
    {
        MissionDriver d(game, log, quiet("e1m2", 1));
        ASSERT_TRUE(d.load());
        auto *m = mission();
        ASSERT_TRUE(tickUntil(d, 20000, [m] { return waveRuns(*m, 2); }));
        EXPECT_EQ(g_gameTime, 12025);
        d.finish();
    }
    {
        MissionDriver d(game, log, quiet("e1m2", 1));
        ASSERT_TRUE(d.load());
        auto *m = mission();
        const mapdesc::Rect region{80, 120, 80, 40};
        ASSERT_TRUE(tickUntil(d, 12000, [&] {
            d.walkTo(region, 1);
            return waveRuns(*m, 2);
        }));
        const int32_t startedAt = g_gameTime;
        EXPECT_LT(startedAt, 12000);
        ASSERT_TRUE(tickUntil(d, 11900, [] { return false; }) || g_gameTime >= 11900);
        const int32_t before = m->remaining(2);
        EXPECT_LT(before, 80);
        ASSERT_TRUE(tickUntil(d, 12100, [] { return false; }) || g_gameTime >= 12100);
        EXPECT_LE(m->remaining(2), before) << "the timed start keeps the count";
        EXPECT_TRUE(waveRuns(*m, 2));
        d.finish();
    }
}

// E1M4: the region at 230,230 re-arms one region at 170,150, which starts
// wave 4 once; neither makes a region or a start again.
TEST_F(Episode1, E1M4TheReArmedRegionFiresOnce)
{
    MissionDriver d(game, log, quiet("e1m4", 1));
    ASSERT_TRUE(d.load());
    auto *m = mission();
    auto regionsAt = [](int32_t x, int32_t y) {
        int32_t n = 0;
        for (int32_t id = g_allObjects.head; id;) {
            const WorldObject *o = objectById(id);
            id = o->allNext;
            const Region *r = regionById(o->id);
            n += r && !r->removeRequested && (r->x >> 16) == x && (r->y >> 16) == y ? 1 : 0;
        }
        return n;
    };
    EXPECT_EQ(regionsAt(230, 230), 1);
    EXPECT_EQ(regionsAt(170, 150), 0);
    ASSERT_TRUE(tickUntil(d, 60000, [&] {
        d.walkTo(mapdesc::Rect{235, 235, 10, 10}, 1);
        return regionsAt(170, 150) == 1;
    }));
    // Standing on in the first region makes nothing more.
    for (int i = 0; i < 80; ++i) {
        d.tick();
        EXPECT_EQ(regionsAt(170, 150), 1);
    }
    EXPECT_EQ(regionsAt(230, 230), 0);
    EXPECT_FALSE(waveRuns(*m, 4));
    ASSERT_TRUE(tickUntil(d, 120000, [&] {
        d.walkTo(mapdesc::Rect{185, 155, 10, 10}, 1);
        return waveRuns(*m, 4);
    }));
    const MTimer *t = m->waveTimer(4);
    const int32_t due = t->due();
    for (int i = 0; i < 80; ++i) {
        d.tick();
        EXPECT_EQ(regionsAt(170, 150), 0);
    }
    EXPECT_GT(t->due(), due);
    EXPECT_EQ((t->due() - due) % t->interval(), 0) << "never restarted";
    d.finish();
}

// E1M5: the creatures of waves 6 and 7 share at most 1000 experience; the
// exit opens 30 s after the last wave-5 death.
TEST_F(Episode1, E1M5LateWavesShareTheirExperienceAndTheExitFollowsWave5)
{
    DriveOptions o = quiet("e1m5", 2);
    o.clear = true;
    MissionDriver d(game, log, o);
    ASSERT_TRUE(d.load());
    auto *m = qobject_cast<E1M5 *>(g_mission);
    ASSERT_NE(m, nullptr);
    int32_t lastW5Death = -1;
    double lateExperience = 0.0;
    int32_t late = 0;
    while (!d.result().ended && g_gameTime < 900000) {
        const int32_t now = g_gameTime;
        const int32_t w5Before = m->w5Deaths;
        d.tick();
        // The driver kills every creature at the start of a tick: those alive
        // now were made in it. Waves 6 and 7 run after wave 5 is over.
        if (lastW5Death >= 0) {
            for (int32_t id : creatures()) {
                lateExperience += objectById(id)->experienceValue;
                ++late;
            }
        }
        if (w5Before > 0 && m->w5Deaths == 0) {
            lastW5Death = now;
            EXPECT_FALSE(exitEnabled());
        }
        if (lastW5Death >= 0 && g_gameTime < lastW5Death + 30025) {
            EXPECT_FALSE(exitEnabled()) << g_gameTime;
        }
        if (lastW5Death >= 0 && g_gameTime == lastW5Death + 30025) {
            EXPECT_TRUE(exitEnabled());
        }
    }
    EXPECT_TRUE(d.result().ended);
    ASSERT_GE(lastW5Death, 0);
    EXPECT_GT(late, 10);
    EXPECT_LE(lateExperience, 1000.0 + 1e-3);
    EXPECT_GE(m->budget.left, 0.0f);
    EXPECT_NEAR(lateExperience, 1000.0 - m->budget.left, 0.5);
    d.finish();
}

// E1M9 with 4 players: the bug has scaledHealth(20000) at each difficulty.
TEST_F(Episode1, E1M9TheBossHealthAtEachDifficulty)
{
    const float expected[3] = {26000.0f, 39000.0f, 52000.0f}; // 20000 x 1.3 x (1 + 0.5 d)
    for (int32_t level = 0; level < 3; ++level) {
        SCOPED_TRACE(level);
        DriveOptions o = quiet("e1m9", 4);
        o.difficulty = level;
        MissionDriver d(game, log, o);
        ASSERT_TRUE(d.load());
        auto *m = qobject_cast<E1M9 *>(g_mission);
        ASSERT_NE(m, nullptr);
        ASSERT_TRUE(tickUntil(d, 91000, [m] { return m->boss != 0; }));
        EXPECT_EQ(g_gameTime, 90025);
        const WorldObject *bug = objectById(m->boss);
        ASSERT_NE(bug, nullptr);
        EXPECT_EQ(bug->kind, KindBug);
        EXPECT_FLOAT_EQ(bug->health, expected[level]);
        d.finish();
    }
}

// Endless waves (E1M5's 6 and 7, E1M6's 3) hold back while the world holds
// more than 1200 objects, drawing nothing: an idle player cannot fill the
// id table and leave the guns without ids.
TEST_F(Episode1, EndlessWavesHoldBackWhileTheWorldIsFull)
{
    struct Case {
        const char *key;
        int32_t wave;
    } cases[] = {{"e1m5", 6}, {"e1m5", 7}, {"e1m6", 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " w" << c.wave);
        MissionDriver d(game, log, quiet(c.key, 1));
        ASSERT_TRUE(d.load());
        auto *m = mission();
        const QByteArray slot = "w" + QByteArray::number(c.wave);
        std::vector<WorldObject *> crowd;
        while (g_objectCount <= MissionObjectLimit)
            crowd.push_back(new WorldObject(0, 0, 0));
        const int32_t objects = g_objectCount;
        const uint32_t state = g_randomState;
        for (int i = 0; i < 50; ++i)
            QMetaObject::invokeMethod(m, slot.constData());
        EXPECT_EQ(g_objectCount, objects);
        EXPECT_EQ(g_randomState, state);
        // Room again: the wave sends.
        removeObject(crowd.back()->id);
        crowd.pop_back();
        for (int i = 0; i < 50; ++i)
            QMetaObject::invokeMethod(m, slot.constData());
        EXPECT_GT(g_objectCount, objects - 1);
        EXPECT_NE(g_randomState, state);
        for (WorldObject *o : crowd)
            removeObject(o->id);
        d.finish();
    }
}
