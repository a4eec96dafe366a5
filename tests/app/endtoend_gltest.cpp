// A player's first session, end to end: the whole application from a clean
// folder under Xvfb, driven only by synthetic keys and mouse clicks on a
// manual clock (a minute of play takes seconds). Start, skip the intro with
// a key, the main menu; a new single-player quest and a minute of e1m1 with
// the soldier moving and firing; pause, win through the chat line, the
// statistics; the quest's replay played back at 2x, then run as a benchmark,
// which must end on the live game's digest; then a minute of survival from
// the menu, its statistics and its replay saved under a name. Every text
// shown on the way must have an English text in "lang".
//
// PELTORIN_SHOTS=<folder> saves a screenshot of every step there.

#include "engine/application.h"
#include "engine/clock.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/lineedit.h"
#include "engine/widgets/listbox.h"
#include "engine/widgets/page.h"
#include "engine/widgets/scrollview.h"
#include "game/client.h"
#include "game/clientstate.h"
#include "game/gamesetup.h"
#include "tests/app/app_window_fixture.h"
#include "tests/engine/shown_frame.h"
#include "tests/support/translation_recorder.h"
#include "windows/gamewindows.h"
#include "windows/loadingwindow.h"
#include "windows/connectwindow.h"
#include "windows/lobbywindows.h"
#include "windows/multiwindow.h"
#include "windows/mainwindow.h"
#include "windows/moviewindow.h"
#include "windows/questwindows.h"
#include "windows/replaywidget.h"
#include "windows/statswindow.h"
#include "world/digest.h"
#include "world/map.h"
#include "world/trooper.h"

#include <QDir>
#include <QFile>

namespace {

class FirstSession : public apptest::AppWindowFixture {
protected:
    // Runs the game for ms of game-clock time in 50 ms steps, the event loop
    // (timers, painting) turning between them; input() runs every step.
    void run(int ms, const std::function<void(int step)> &input = nullptr)
    {
        for (int step = 0; step * 50 < ms; ++step) {
            if (input)
                input(step);
            clock.advance(50);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        app->glWindow->repaint();
    }
    void shot(const char *name)
    {
        gltest::shownFrame(*app, QString::fromLatin1(name));
    }
    // Moving in a square and firing at a turning aim point.
    void fight(int step)
    {
        static const int moves[4] = {'W', 'D', 'S', 'A'};
        if (step % 40 == 0) {
            key(QEvent::KeyRelease, moves[(step / 40 + 3) % 4]);
            key(QEvent::KeyPress, moves[(step / 40) % 4]);
        }
        if (step % 10 == 0) {
            moveTo(QPoint(2000 + (step % 20 ? 900 : -900), 1500 + (step % 30 ? 600 : -600)));
            app->glWindow->input.mousePress(Qt::LeftButton);
        }
        if (step % 10 == 7)
            app->glWindow->input.mouseRelease(Qt::LeftButton);
    }
    void stopFighting()
    {
        for (int k : {'W', 'D', 'S', 'A'})
            key(QEvent::KeyRelease, k);
        app->glWindow->input.mouseRelease(Qt::LeftButton);
    }
    // Double-clicks the replay browser's line whose path ends with the text.
    bool choose(GListBox *list, const QString &text)
    {
        for (GListBoxItem *it = list->firstItem(); it; it = it->next()) {
            if (!static_cast<ReplayListItem *>(it)->path.endsWith(text))
                continue;
            const QPoint top = list->viewport()->globalRect().topLeft();
            doubleClickAt(top + QPoint(200, list->itemTop(it) - list->contentsY() + it->height() / 2));
            return true;
        }
        QStringList lines;
        for (GListBoxItem *it = list->firstItem(); it; it = it->next())
            lines << static_cast<ReplayListItem *>(it)->path;
        ADD_FAILURE() << "no line " << text.toStdString() << " in: " << lines.join(QLatin1Char('|')).toStdString();
        return false;
    }
    // From the new-game dialog to the running game, person 0.
    void newGame(GButton *menuButton)
    {
        click(menuButton);
        NewQuestWindow *quest = app->mainWindow->newQuest;
        ASSERT_NE(quest, nullptr);
        ASSERT_TRUE(quest->isVisible());
        shot("newquest");
        type(GKey::Return);
        ASSERT_NE(quest->singleWindow, nullptr);
        ASSERT_TRUE(quest->singleWindow->isVisible());
        moveTo(quest->singleWindow->personButtons[1]->globalRect().center());
        shot("person");
        click(quest->singleWindow->personButtons[0]);
        auto *loading = qobject_cast<LoadingWindow *>(page(LoadingPage));
        ASSERT_EQ(currentPage(), loading);
        run(200);
        click(loading->playButton);
        ASSERT_EQ(currentPage(), app->client);
        ASSERT_TRUE(app->client->running);
    }
    // Pause, a chat word typed into the pause windows' chat line, and on.
    void pauseAndSay(const QString &word, const char *screen = nullptr)
    {
        type(' ');
        run(500);
        ASSERT_TRUE(app->client->paused);
        GameWindows *windows = app->lobbyWindows->gameWindows();
        ASSERT_TRUE(windows->chatLine()->isVisible());
        if (screen)
            shot(screen);
        click(windows->chatLine());
        typeText(word);
        type(GKey::Return);
        // Back to the game view (a corner no window covers), which takes the key.
        moveTo(QPoint(3900, 2900));
        app->glWindow->input.mousePress(Qt::LeftButton);
        app->glWindow->input.mouseRelease(Qt::LeftButton);
        EXPECT_EQ(gApp->focusWidget, app->client);
        type(' ');
        run(500);
    }
    StatsWindow *stats() const { return qobject_cast<StatsWindow *>(page(StatsPage)); }
    // The statistics' one row: the player's frags, and damage dealt by them.
    void expectOwnRowCounts(int32_t kills) const
    {
        ASSERT_EQ(stats()->statsList()->count(), 1);
        const auto *row = static_cast<const StatsListItem *>(stats()->statsList()->item(0));
        EXPECT_EQ(row->values().frags, kills);
        EXPECT_GT(row->values().dealt, 0);
    }

    ManualClock clock{1000};
};

TEST_F(FirstSession, IntroMenuQuestReplayBenchmarkAndSurvival)
{
    // 1. Start; a key ends the intro; the main menu.
    start(true);
    testsupport::TranslationRecorder texts;
    ASSERT_NE(app->intro, nullptr);
    run(3000);
    shot("intro");
    type(GKey::Escape);
    run(200);
    ASSERT_EQ(app->intro, nullptr);
    MainWindow *menu = app->mainWindow;
    ASSERT_EQ(currentPage(), menu);
    EXPECT_EQ(app->music.streamState(), Sound::Playing);
    shot("menu");

    // 2. A new single-player quest: e1m1 for a minute, moving and firing.
    newGame(menu->buttons[0]);
    ASSERT_EQ(g_gameName, QStringLiteral("e1m1"));
    const QString quest = g_gameSetup.name;
    ASSERT_FALSE(quest.isEmpty());
    // The game's seed comes from the clock: invulnerable, the soldier lives
    // through the minute whatever the creatures do.
    pauseAndSay(QStringLiteral("/zun"));
    ASSERT_FALSE(app->client->paused);
    run(60000, [this](int step) { fight(step); });
    stopFighting();
    shot("e1m1");
    ASSERT_TRUE(app->client->running) << "the soldier did not live through the minute";
    EXPECT_GE(app->client->frameCount, 60000 / 25 - 50);
    const Trooper *soldier = trooperById(int32_t(g_players.entry(1)->unit));
    ASSERT_NE(soldier, nullptr);
    EXPECT_GT(soldier->kills, 0) << "a minute of firing killed nothing";

    // 3. Pause; the won mission's statistics; its replay is kept in the quest.
    pauseAndSay(QStringLiteral("/qev"), "pause"); // the chat word that wins the mission
    ASSERT_EQ(app->client->endRequest, Client::EndWon);
    const uint64_t liveDigest = worldDigest();
    const int liveFrames = app->client->frameCount;
    type(GKey::Return); // the victory box
    run(300);
    ASSERT_EQ(currentPage(), stats());
    EXPECT_EQ(stats()->resultLabel()->text(), QStringLiteral("Victory"));
    expectOwnRowCounts(soldier->kills);
    shot("stats");
    const QString replay = QStringLiteral("replays/%1/e1m1.zvr").arg(quest);
    ASSERT_TRUE(QFile::exists(replay));

    // 4. The replay from the menu's replay browser at 2x, then as a benchmark.
    click(stats()->menuButton());
    ASSERT_EQ(currentPage(), page(QuestPage));
    shot("quest");
    click(qobject_cast<QuestWindow *>(page(QuestPage))->mainButton);
    ASSERT_EQ(currentPage(), menu);
    click(menu->buttons[5]);
    ReplayWidget *replays = app->lobbyWindows->replayWidget();
    ASSERT_TRUE(replays->isVisible());
    if (replays->benchmarkButton()->isOn)
        click(replays->benchmarkButton());
    ASSERT_TRUE(choose(replays->list(), quest));
    ASSERT_TRUE(choose(replays->list(), QStringLiteral("e1m1.zvr")));
    ASSERT_EQ(app->client->mode, Client::ReplayMode);
    GameWindows *windows = app->lobbyWindows->gameWindows();
    click(windows->replayControl(GameWindows::FasterControl));
    EXPECT_EQ(g_replaySpeed, 2);
    EXPECT_EQ(windows->replayControl(GameWindows::SpeedControl)->text(), QStringLiteral("2x"));
    run(2000); // past the pause at the start, which the playback skips
    const int before = app->client->frameCount;
    run(4000);
    shot("replay");
    EXPECT_NEAR(app->client->frameCount - before, 4000 * 2 / 25, 16) << "not played at 2x";
    run(liveFrames * 25 / 2 + 5000);
    EXPECT_EQ(app->client->frameCount, liveFrames);
    EXPECT_EQ(worldDigest(), liveDigest) << "the replay played back ends elsewhere than the live game";
    type(GKey::Return);
    run(300);
    ASSERT_EQ(currentPage(), stats());
    click(stats()->menuButton());
    run(100);
    showPage(MainPage);
    click(menu->buttons[5]);
    click(replays->benchmarkButton());
    ASSERT_TRUE(replays->benchmarkButton()->isOn);
    ASSERT_EQ(replays->chosenQuest(), quest); // the browser stays in the quest
    ASSERT_TRUE(choose(replays->list(), QStringLiteral("e1m1.zvr")));
    run(300);
    const TimedRunResult &bench = app->client->lastTimedRun();
    EXPECT_EQ(bench.frames, liveFrames);
    EXPECT_EQ(bench.badFrame, 0);
    EXPECT_EQ(bench.digest, liveDigest) << "the benchmark ends elsewhere than the live game";
    click(replays->benchmarkButton());
    showPage(MainPage);
    run(100);

    // 5. A minute of survival from the menu, its statistics and its replay saved.
    newGame(menu->buttons[1]);
    ASSERT_EQ(g_gameName, QStringLiteral("survival"));
    pauseAndSay(QStringLiteral("/zun")); // invulnerable: the swarm would end the minute early
    ASSERT_FALSE(app->client->paused);
    run(60000, [this](int step) { fight(step); });
    stopFighting();
    shot("survival");
    EXPECT_GE(app->client->frameCount, 60000 / 25 - 50);
    const Trooper *survivor = trooperById(int32_t(g_players.entry(1)->unit));
    ASSERT_NE(survivor, nullptr);
    const int32_t survivalKills = survivor->kills;
    EXPECT_GT(survivalKills, 0) << "a minute of firing killed nothing";
    if (app->client->endRequest == Client::NoEnd) { // still alive: pause and give up
        type(' ');
        run(500);
        click(windows->suicideButton());
        type(' ');
    }
    for (int i = 0; i < 40 && currentPage() != stats(); ++i) {
        run(500);
        if (app->client->endRequest != Client::NoEnd)
            type(GKey::Return); // the defeat box
    }
    ASSERT_EQ(currentPage(), stats()) << "page " << (currentPage() ? currentPage()->metaObject()->className() : "none")
                                      << " end " << app->client->endRequest << " running " << app->client->running
                                      << " paused " << app->client->paused;
    EXPECT_EQ(stats()->resultLabel()->text(), QStringLiteral("Defeat"));
    expectOwnRowCounts(survivalKills);
    EXPECT_EQ(stats()->continueButton()->text(), QStringLiteral("Save replay"));
    click(stats()->continueButton());
    for (int i = 0; i < 30; ++i)
        type(GKey::Backspace);
    typeText(QStringLiteral("firstsurvival"));
    type(GKey::Return);
    run(100);
    EXPECT_TRUE(QFile::exists(QStringLiteral("replays/firstsurvival.zvr")));
    shot("survivalstats");

    const QStringList missing = texts.missing();
    EXPECT_TRUE(missing.isEmpty()) << "no English text for: " << qPrintable(missing.join(QStringLiteral(", ")));
}

} // namespace
