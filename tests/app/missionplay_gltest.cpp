// Missions and map scripts as a player meets them in the whole application
// under Xvfb, on a manual clock: what a failing map script tells him.
//
// PELTORIN_SHOTS=<folder> saves the screens there.

#include "engine/clock.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/messagebox.h"
#include "engine/widgets/page.h"
#include "engine/widgets/textview.h"
#include "game/client.h"
#include "game/clientstate.h"
#include "game/gamesetup.h"
#include "tests/app/app_window_fixture.h"
#include "tests/engine/shown_frame.h"
#include "tests/support/test_support.h"
#include "windows/loadingwindow.h"
#include "windows/mainwindow.h"

#include <QDir>

namespace {

class MissionPlay : public apptest::ClockedAppFixture {
protected:
    void TearDown() override
    {
        if (app && app->client && app->client->running)
            app->client->stopGame(-1);
        g_gameSetup = GameSetup();
        g_gameName.clear();
        g_episode = 0;
        g_missionNumber = 0;
    }
    QImage shot(const QString &name) { return gltest::shownFrame(*app, name); }
    // The texts of the message boxes on screen, the one on top last.
    QStringList boxTexts() const
    {
        QStringList texts;
        for (GWidget *w : qAsConst(app->windows)) {
            if (auto *box = qobject_cast<GMessageBox *>(w); box && box->isVisible())
                texts << box->textLabel()->text();
        }
        return texts;
    }
};

// A map script that fails while the game runs (a statement it cannot run, a
// loop that never ends) stops the game: the player is back in the main menu
// and a box there tells him where the script failed. One that fails as it
// starts leaves the map unloaded: "cannot load map" over the loading page,
// then, in the main menu, where the script failed. The loading page names
// the map, with no survival title nor briefing.
TEST_F(MissionPlay, AFailingMapScriptIsToldInABoxWhereverTheGameStops)
{
    struct Case {
        const char *name;
        const char *script;
        bool started;      // the map loaded and the game ran
        QStringList boxes; // one after the other, each answered
    };
    const QString cannotLoad = QStringLiteral("Cannot load the map");
    const Case cases[] = {
        {"a bad expression in a timer's function",
         "timer t\n"
         "slot onStart\n"
         "{\n"
         "Connect(t, timeout, boom)\n"
         "StartTimer(t, 500)\n"
         "}\n"
         "slot boom\n"
         "{\n"
         "int x = 1 /\n"
         "}\n",
         true, {QStringLiteral("error at line: 8")}},
        {"a loop without end",
         "timer t\n"
         "slot onStart\n"
         "{\n"
         "Connect(t, timeout, spin)\n"
         "StartTimer(t, 500)\n"
         "}\n"
         "slot spin\n"
         "{\n"
         "while (1)\n"
         "int y = 2\n"
         "}\n",
         true, {QStringLiteral("error at line: 8")}},
        {"a word that is nothing, in onStart",
         "slot onStart\n"
         "{\n"
         "foo bar\n"
         "}\n",
         false, {cannotLoad, QStringLiteral("error at line: 2")}},
    };
    start(false);
    QDir().mkpath(QStringLiteral("maps"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A loose script wins over the archive's.
        testsupport::writeFile(QStringLiteral("maps/scripttest.scr"), c.script);
        g_gameSetup.clear();
        g_gameSetup.addPlayer(1)->person = 0;
        g_gameName = QStringLiteral("scripttest");
        app->client->startGame(0, 0);
        auto *loading = qobject_cast<LoadingWindow *>(page(LoadingPage));
        ASSERT_NE(loading, nullptr);
        run(200);
        EXPECT_EQ(app->client->running, c.started);
        if (c.started) {
            click(loading->playButton);
            ASSERT_EQ(currentPage(), app->client);
            run(2000);
            EXPECT_FALSE(app->client->running);
        }
        for (const QString &box : c.boxes) {
            EXPECT_EQ(currentPage(), box == cannotLoad ? static_cast<GWidget *>(loading) : app->mainWindow);
            if (box == cannotLoad) {
                // The page names the map, not a game it is not.
                EXPECT_EQ(loading->episodeTitle->text().toStdString(), "scripttest");
                EXPECT_EQ(loading->missionTitle->text().toStdString(), "");
                EXPECT_EQ(loading->briefing->text().toStdString(), "");
            }
            shot(QStringLiteral("script-error-%1-%2").arg(int(&c - cases)).arg(c.boxes.indexOf(box)));
            EXPECT_EQ(boxTexts(), QStringList{box}) << qPrintable(boxTexts().join(QLatin1Char('|')));
            type(GKey::Return);
            run(100);
        }
        EXPECT_TRUE(boxTexts().isEmpty()) << qPrintable(boxTexts().join(QLatin1Char('|')));
        EXPECT_EQ(currentPage(), app->mainWindow);
    }
}

// The loading page's "press to play" takes the keys a player presses at
// it: Return, Enter and Space start the mission; other keys leave the
// briefing up.
TEST_F(MissionPlay, TheBriefingGoesOnToTheMissionOnReturnEnterOrSpace)
{
    start(false);
    g_gameSetup.clear();
    g_gameSetup.addPlayer(1)->person = 0;
    g_gameSetup.name = QStringLiteral("quest01");
    QDir().mkpath(QStringLiteral("replays/quest01"));
    for (const int key : {int(GKey::Return), int(GKey::Enter), int(' ')}) {
        SCOPED_TRACE(key);
        app->client->startGame(1, 1);
        auto *loading = qobject_cast<LoadingWindow *>(page(LoadingPage));
        ASSERT_NE(loading, nullptr);
        run(200);
        ASSERT_EQ(currentPage(), loading);
        type('A', QStringLiteral("a"));
        type(GKey::Escape);
        run(100);
        EXPECT_EQ(currentPage(), loading) << "a key other than the three started the mission";
        type(key, key == ' ' ? QStringLiteral(" ") : QString());
        run(200);
        EXPECT_EQ(currentPage(), app->client);
        EXPECT_TRUE(app->client->running);
        EXPECT_FALSE(app->client->paused);
        app->client->stopNetwork();
    }
}

} // namespace
