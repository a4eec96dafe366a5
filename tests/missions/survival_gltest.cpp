// Survival as a game that draws: a GL context, the world's pictures loaded
// for the survival map, visual effects on and every update stamping into the
// ground target as the controller's tick does. It plays the same game as
// the headless run of the same seed.

#include "engine/pak.h"
#include "tests/missions/survival_run.h"
#include "tests/support/gl_setup.h"
#include "tests/support/test_support.h"
#include "world/mapground.h"
#include "world/resources.h"

using namespace missiontest;

namespace {

class SurvivalDrawn : public MissionFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.makeCurrent());
        ASSERT_TRUE(openPak(testsupport::runFile(QStringLiteral("pak0.pak"))));
        clearWorldResources();
        installWorldResources();
        installEffects();
        installMissions();
    }
    void TearDown() override
    {
        g_map.unload();
        resetEffectPool();
        clearWorldResources();
        g_mapHooks = MapHooks();
        g_effectsOn = false;
        closeAllPaks();
        gl.doneCurrent();
    }

    testsupport::OffscreenGl gl;
};

} // namespace

TEST_F(SurvivalDrawn, PlaysTheSameGameAsTheHeadlessRun)
{
    const RunResult drawn = playSurvival(game, 2024, 200000, true, true);
    ASSERT_FALSE(g_groundTarget.isNull()) << "the survival ground was built";
    EXPECT_GT(g_resourceReads.family(QStringLiteral("zombie")), 0);
    EXPECT_GT(g_resourceReads.family(QStringLiteral("spider")), 0);
    EXPECT_GT(g_resourceReads.family(QStringLiteral("lightworm")), 0);
    EXPECT_GT(g_resourceReads.family(QStringLiteral("bat")), 0);
    EXPECT_GT(g_effectList.count, 0) << "effects were made";
    g_map.unload();
    resetEffectPool();

    const RunResult headless = playSurvival(game, 2024, 200000, false);
    ASSERT_GT(headless.log.size(), 100u);
    EXPECT_TRUE(drawn.log == headless.log);
    EXPECT_EQ(drawn.digests, headless.digests);
}
