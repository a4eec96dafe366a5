// The campaign missions played by the mission driver: every key with a
// class ends won toward its next mission within the bound, with 1 and 4
// players, and keeps the map contract on the way.

#include "engine/pak.h"
#include "missions/missionfactory.h"
#include "tests/missions/mission_driver.h"
#include "tests/support/test_support.h"

using namespace missiontest;

TEST_P(CampaignRun, EndsWonTowardItsNextMissionAndKeepsTheMapContract)
{
    const KeyCase c = std::get<0>(GetParam());
    const int32_t players = std::get<1>(GetParam());
    DriveOptions options;
    options.key = QLatin1String(c.key);
    options.players = players;
    options.seed = 4242;
    // E7M5 sends 5300 creatures a player, one every 120 ms with 4 players.
    options.boundMs = 30 * 60000;
    const DriveResult r = driveMission(game, log, options);
    ASSERT_TRUE(r.loaded);
    EXPECT_TRUE(r.ended) << c.key << " did not end within " << options.boundMs << " ms: " << qPrintable(r.state);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.next, c.next);
    EXPECT_TRUE(r.contract.isEmpty()) << qPrintable(r.contract.join(QLatin1Char('\n')));
    EXPECT_TRUE(r.errorLines.isEmpty()) << qPrintable(r.errorLines.join(QLatin1Char('\n')));
    std::printf("%s, %d players: ended at %d ms, digest %016llx\n", c.key, players, r.timeMs,
                static_cast<unsigned long long>(r.digest));
}

namespace {

const KeyCase Episode1[] = {
    {"e1m1", 2}, {"e1m2", 3}, {"e1m3", 4}, {"e1m4", 5}, {"e1m5", 6},
    {"e1m6", 7}, {"e1m7", 8}, {"e1m8", 9}, {"e1m9", 0},
};

// E4M3's clear run ends through its exit (mission 4); its secret end is a
// scenario of its own. E4M7 leads back to mission 4.
const KeyCase Episode2[] = {{"e2m1", 2}, {"e2m2", 3}, {"e2m3", 4}, {"e2m4", 5}, {"e2m5", 6}, {"e2m6", 7}, {"e2m7", 0}};
const KeyCase Episode3[] = {{"e3m1", 2}, {"e3m2", 3}, {"e3m3", 4}, {"e3m4", 5}, {"e3m5", 6}, {"e3m6", 0}};
const KeyCase Episode4[] = {{"e4m1", 2}, {"e4m2", 3}, {"e4m3", 4}, {"e4m4", 5}, {"e4m5", 6}, {"e4m6", 0}, {"e4m7", 4}};

} // namespace

INSTANTIATE_TEST_SUITE_P(Episode1, CampaignRun, ::testing::Combine(::testing::ValuesIn(Episode1), ::testing::Values(1, 4)),
                         campaignRunName);
INSTANTIATE_TEST_SUITE_P(Episode2, CampaignRun, ::testing::Combine(::testing::ValuesIn(Episode2), ::testing::Values(1, 4)),
                         campaignRunName);
INSTANTIATE_TEST_SUITE_P(Episode3, CampaignRun, ::testing::Combine(::testing::ValuesIn(Episode3), ::testing::Values(1, 4)),
                         campaignRunName);
INSTANTIATE_TEST_SUITE_P(Episode4, CampaignRun, ::testing::Combine(::testing::ValuesIn(Episode4), ::testing::Values(1, 4)),
                         campaignRunName);

// A creation the full object table refuses uses up neither the wave's count
// nor a kill-counter entry (else the exit would never open).
TEST_F(CampaignFixture, ACreationRefusedAtAFullTableChangesNoCount)
{
    struct Case {
        const char *key;
        int32_t wave;
    } cases[] = {{"e1m1", 2}, {"e1m2", 2}, {"e1m3", 1}, {"e1m4", 2}, {"e1m5", 3}, {"e1m7", 1}, {"e1m9", 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        DriveOptions options;
        options.key = QLatin1String(c.key);
        options.players = 2;
        options.clear = false;
        MissionDriver driver(game, log, options);
        ASSERT_TRUE(driver.load());
        CampaignMission *m = mission();
        ASSERT_NE(m, nullptr);
        const int32_t count = m->remaining(c.wave), kills = m->killCounter;
        ASSERT_GT(count, 0);
        {
            TableFiller full;
            for (int i = 0; i < 20; ++i)
                QMetaObject::invokeMethod(m, QByteArray("w" + QByteArray::number(c.wave)).constData());
        }
        EXPECT_EQ(m->remaining(c.wave), count);
        EXPECT_EQ(m->killCounter, kills);
        // With room again the same tick sends creatures.
        for (int i = 0; i < 20; ++i)
            QMetaObject::invokeMethod(m, QByteArray("w" + QByteArray::number(c.wave)).constData());
        EXPECT_LT(m->remaining(c.wave), count);
        driver.finish();
    }
}

// E1M5's first wave stands on the field from the start: the zombies the
// table has no room for leave the kill counter, so it can still reach 0.
TEST_F(CampaignFixture, ABatchCutShortByAFullTableLeavesTheKillCounterReachable)
{
    std::vector<WorldObject *> filler;
    DriveOptions options;
    options.key = QStringLiteral("e1m5");
    options.clear = false;
    options.afterSoldiers = [&filler] {
        while (!objectTableFull())
            filler.push_back(new WorldObject(0, 0, 0));
        for (int i = 0; i < 60; ++i) { // the boxes, barrels, items, and some of the 80 zombies
            removeObject(filler.back()->id);
            filler.pop_back();
        }
    };
    MissionDriver driver(game, log, options);
    ASSERT_TRUE(driver.load());
    CampaignMission *m = mission();
    ASSERT_NE(m, nullptr);
    int32_t zombies = 0;
    for (int32_t id = g_allObjects.head; id;) {
        const WorldObject *o = objectById(id);
        id = o->allNext;
        zombies += o->kind == KindZombie ? 1 : 0;
    }
    EXPECT_GT(zombies, 0);
    EXPECT_LT(zombies, 80);
    EXPECT_EQ(m->killCounter, zombies + m->remaining(2) + m->remaining(3) + m->remaining(4));
    for (WorldObject *o : filler)
        removeObject(o->id);
    driver.finish();
}

// The driver's map contract notices a thing made inside rock and a gate
// line that does not hold.
TEST_F(CampaignFixture, TheMapContractCatchesThingsInRockAndFalseGates)
{
    DriveOptions options;
    options.key = QStringLiteral("e1m1");
    options.clear = false;
    MissionDriver driver(game, log, options);
    ASSERT_TRUE(driver.load());
    EXPECT_TRUE(driver.result().contract.isEmpty()) << qPrintable(driver.result().contract.join('\n'));
    ASSERT_NE(createObjectAt(55, 55), nullptr); // inside the block 40..70 x 40..70
    driver.tick();
    ASSERT_EQ(driver.result().contract.size(), 1);
    EXPECT_TRUE(driver.result().contract.first().contains(QLatin1String("meets a closed wall")));
    driver.finish();

    // E1M8: the gate cuts the short way east; with it closed the way round
    // the wall's south end is longer.
    options.key = QStringLiteral("e1m8");
    MissionDriver gated(game, log, options);
    ASSERT_TRUE(gated.load());
    EXPECT_TRUE(gated.result().contract.isEmpty()) << qPrintable(gated.result().contract.join('\n'));
    const mapdesc::Rect east{86, 110, 3, 3};
    const size_t closed = gated.grid().path(30, 112, east, 1).size();
    ASSERT_TRUE(openWall(QStringLiteral("door")));
    CellGrid open;
    open.build();
    const size_t opened = open.path(30, 112, east, 1).size();
    EXPECT_GT(opened, 0u);
    EXPECT_GT(closed, opened + 40);
    gated.finish();
}
