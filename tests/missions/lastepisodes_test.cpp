// Episodes 5 to 7 played by the mission driver: every key ends won toward
// its next mission (E7M6 toward none) with 1 and 4 players and keeps its
// map contract; then the scenarios the driver's clear policy does not show.

#include "engine/pak.h"
#include "missions/episode5.h"
#include "missions/episode6.h"
#include "missions/episode7.h"
#include "missions/missionfactory.h"
#include "tests/missions/mission_driver.h"
#include "tests/support/test_support.h"

using namespace missiontest;

namespace {

struct KeyCase {
    const char *key;
    int32_t next;
};

const KeyCase LateKeys[] = {
    {"e5m1", 2}, {"e5m2", 3}, {"e5m3", 4}, {"e5m4", 5}, {"e5m5", 6}, {"e5m6", 7}, {"e5m7", 8},
    {"e5m8", 9}, {"e5m9", 0}, {"e5m10", 5}, {"e6m1", 2}, {"e6m2", 3}, {"e6m3", 0}, {"e7m1", 2},
    {"e7m2", 3}, {"e7m3", 4}, {"e7m4", 5}, {"e7m5", 6}, {"e7m6", -1},
};

class LateFixture : public MissionFixture {
protected:
    void SetUp() override { ASSERT_TRUE(openPak(testsupport::runFile(QStringLiteral("pak0.pak")))); }
    void TearDown() override
    {
        g_map.unload();
        if (g_effectsOn)
            resetEffectPool();
        g_effectsOn = false;
        closeAllPaks();
    }
    template <class T>
    T *mission() const
    {
        return qobject_cast<T *>(g_mission);
    }
};

class LateRun : public LateFixture, public ::testing::WithParamInterface<std::tuple<KeyCase, int32_t>> {
};

} // namespace

TEST_P(LateRun, EndsWonTowardItsNextMissionAndKeepsTheMapContract)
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
    std::printf("%s, %d players: ended at %d ms\n", c.key, players, r.timeMs);
}

INSTANTIATE_TEST_SUITE_P(Episodes5To7, LateRun, ::testing::Combine(::testing::ValuesIn(LateKeys), ::testing::Values(1, 4)),
                         [](const ::testing::TestParamInfo<std::tuple<KeyCase, int32_t>> &info) {
                             return std::string(std::get<0>(info.param).key) + "_" + std::to_string(std::get<1>(info.param)) + "p";
                         });
