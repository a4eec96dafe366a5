// One run of the whole application under Xvfb in which a player does the
// same thing again and again: starts a mission and leaves it, changes the
// video mode in a game. Each round must leave the application as the first
// one did: no GL textures, sounds or windows left over from the rounds
// before.

#include "engine/clock.h"
#include "engine/sound.h"
#include "engine/widgets/button.h"
#include "engine/widgets/page.h"
#include "game/client.h"
#include "game/gamesetup.h"
#include "tests/app/app_window_fixture.h"
#include "game/commandline.h"
#include "windows/gamewindows.h"
#include "windows/loadingwindow.h"
#include "windows/lobbywindows.h"
#include "windows/statswindow.h"
#include "world/game.h"

#include <QDir>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <functional>

namespace {

class RepeatedPlay : public apptest::ClockedAppFixture {
protected:
    void TearDown() override
    {
        if (app && app->client && app->client->running)
            app->client->stopGame(-1);
    }
    // A quest's mission played (see playQuestMission) in the application
    // already running.
    void play(int episode, int mission)
    {
        ASSERT_NO_FATAL_FAILURE(playQuestMission(episode, mission));
        run(1000);
    }
    // The soldier dies, the defeat box is answered and the statistics page
    // goes back to the menu.
    void loseAndLeave()
    {
        app->client->suicide();
        ASSERT_TRUE(runUntil([&] { return app->client->endRequest == Client::EndLost; }, 4000));
        run(500);
        type(GKey::Return);
        run(200);
        auto *stats = qobject_cast<StatsWindow *>(currentPage());
        ASSERT_NE(stats, nullptr);
        click(stats->menuButton());
        run(300);
        ASSERT_FALSE(app->client->running);
    }
    // The GL texture names alive in the window's context.
    int liveTextures()
    {
        app->glWindow->makeCurrent();
        QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
        int n = 0;
        for (GLuint id = 1; id < 20000; ++id)
            n += gl->glIsTexture(id) ? 1 : 0;
        return n;
    }
};

// A mission started and left, a mode change inside a running game: the
// second and later rounds hold no more textures than the first left.
TEST_F(RepeatedPlay, RoundsLeaveNoTexturesBehind)
{
    struct Case {
        const char *name;
        bool inMission; // the rounds run inside one mission
        std::function<void()> round;
    };
    const Case cases[] = {
        {"a quest mission lost and left to the menu", false,
         [this] {
             play(1, 1);
             loseAndLeave();
         }},
        {"survival lost and left to the menu", false,
         [this] {
             play(0, 1);
             loseAndLeave();
         }},
        {"the video mode changed in a mission", true,
         [this] {
             app->videoModeAboutToChange();
             app->videoModeChanged();
             run(100);
         }},
    };
    start(false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.inMission) {
            ASSERT_NO_FATAL_FAILURE(play(1, 1));
        }
        ASSERT_NO_FATAL_FAILURE(c.round());
        const int afterFirst = liveTextures();
        for (int round = 2; round <= 4; ++round)
            ASSERT_NO_FATAL_FAILURE(c.round());
        EXPECT_EQ(liveTextures(), afterFirst);
        if (c.inMission) {
            ASSERT_NO_FATAL_FAILURE(loseAndLeave());
        }
    }
}

// A game left while paused, from the console: the next game's pause slides
// its windows in from their hidden places as the first pause did, instead
// of showing them at once where the last game left them.
TEST_F(RepeatedPlay, ThePauseWindowsSlideInAgainAfterAGameLeftPaused)
{
    start(false);
    const GameWindows::Slide person = app->lobbyWindows->gameWindows()->slides().first();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(play(1, 1));
        type(' ');
        ASSERT_TRUE(runUntil([&] { return app->client->paused; }, 4000));
        // A tick into the pause the person window is on its way in.
        run(25);
        EXPECT_TRUE(person.widget->isVisible());
        EXPECT_LT(person.widget->geometry().topLeft().x(), person.shown.x()) << "already in place";
        ASSERT_TRUE(runUntil([&] { return person.widget->geometry().topLeft() == person.shown; }, 4000));
        execCommand(QStringLiteral("disconnect"));
        run(300);
        ASSERT_FALSE(app->client->running);
        EXPECT_FALSE(person.widget->isVisible());
    }
}

} // namespace
