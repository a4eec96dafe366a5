// What the application's controller installs for the world: the missions'
// message and view-scale hooks and the soldier's effects, as the App it
// starts wires them; and the player's "scale" kept for "config.cfg" while a
// mission sets its own.

#include "tests/app/app_fixture.h"

#include "engine/pak.h"
#include "engine/widgets/textview.h"
#include "game/gamesetup.h"
#include "missions/mission.h"
#include "missions/missionworld.h"
#include "tests/support/test_support.h"
#include "world/clocks.h"
#include "world/trooper.h"

using apptest::AppFixture;
using apptest::fileLines;

namespace {

TEST_F(AppFixture, TheMissionsReachTheGameThroughTheApplicationsController)
{
    ASSERT_TRUE(g_missionHooks.showMessage);
    ASSERT_TRUE(g_missionHooks.setViewScale);
    g_missionHooks.showMessage(0, QStringLiteral("the gate is open"));
    EXPECT_TRUE(app->client->missionMessageShown());
    EXPECT_EQ(app->client->missionView()->text(), QStringLiteral("the gate is open"));
}

TEST_F(AppFixture, AMissionsViewScaleLeavesThePlayersScaleInTheConfiguration)
{
    run(QStringLiteral("scale 40"));
    setViewScale(30.0f);
    EXPECT_FLOAT_EQ(app->client->viewScale, 30.0f);
    ASSERT_TRUE(app->writeConfig(QStringLiteral("after.cfg")));
    EXPECT_TRUE(fileLines(QStringLiteral("after.cfg")).contains(QStringLiteral("scale 40")));
}

TEST_F(AppFixture, AGameWithEffectsHasTheSoldiersEffects)
{
    ASSERT_TRUE(openPak(testsupport::runFile(QStringLiteral("pak0.pak"))));
    app->client->effectsAllowed = true;
    g_gameSetup = GameSetup();
    SetupPlayer *p = g_gameSetup.addPlayer(1);
    p->name = QStringLiteral("alpha");
    p->person = 0;
    g_gameName = QStringLiteral("survival");
    g_episode = 0;
    app->client->startLocalGame();
    ASSERT_TRUE(app->client->running);
    EXPECT_NE(g_trooperFx, nullptr);
    app->client->stopGame(-1);
    g_effectsOn = false;
    g_gameName.clear();
    closeAllPaks();
}

} // namespace
