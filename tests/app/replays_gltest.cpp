// Replays as a player meets them in the whole application under Xvfb, on a
// manual clock: a survival game played and ended, what becomes of its
// recording when the player leaves the next game before it starts, and the
// replay browser the main menu shows on the way back.
//
// PELTORIN_SHOTS=<folder> saves a screenshot of every step there.

#include "engine/clock.h"
#include "engine/codec.h"
#include "engine/files.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/listbox.h"
#include "engine/widgets/messagebox.h"
#include "engine/widgets/page.h"
#include "game/client.h"
#include "game/gamesetup.h"
#include "game/replayfile.h"
#include "tests/app/app_window_fixture.h"
#include "tests/engine/shown_frame.h"
#include "tests/support/test_support.h"
#include "windows/gamewindows.h"
#include "windows/loadingwindow.h"
#include "windows/lobbywindows.h"
#include "windows/mainwindow.h"
#include "windows/questwindows.h"
#include "windows/replaywidget.h"
#include "windows/statswindow.h"

#include <GL/gl.h>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QImage>
#include <cstdio>
#include <sys/stat.h>

namespace {

// The frames a replay file plays, -1 when it does not open.
int framesIn(const QString &path)
{
    ReplayReader reader;
    if (reader.open(path) != ReplayNoError)
        return -1;
    CommandList commands;
    while (reader.readFrame(commands) == ReplayReader::Frame::Ok) {
    }
    return reader.frameCount();
}

class ReplaysInTheApp : public apptest::AppWindowFixture {
protected:
    // Runs the game for ms of game-clock time in 50 ms steps.
    void run(int ms)
    {
        for (int step = 0; step * 50 < ms; ++step) {
            clock.advance(50);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        app->glWindow->repaint();
    }
    void shot(const char *name) { gltest::shownFrame(*app, QString::fromLatin1(name)); }
    StatsWindow *stats() const { return qobject_cast<StatsWindow *>(page(StatsPage)); }
    LoadingWindow *loading() const { return qobject_cast<LoadingWindow *>(page(LoadingPage)); }

    // Survival from the main menu, person 0, up to its loading page; the
    // player's name typed in when given.
    void survivalToLoading(const QString &player = QString())
    {
        click(app->mainWindow->buttons[1]);
        NewQuestWindow *quest = app->mainWindow->newQuest;
        ASSERT_NE(quest, nullptr);
        if (!player.isEmpty()) {
            for (int i = 0; i < 20; ++i)
                type(GKey::Backspace);
            typeText(player);
        }
        type(GKey::Return);
        ASSERT_NE(quest->singleWindow, nullptr);
        click(quest->singleWindow->personButtons[0]);
        ASSERT_EQ(currentPage(), loading());
        run(200);
    }
    // A few seconds of survival, given up through the pause windows'
    // suicide: the statistics page.
    void playSurvivalToStats(const QString &player = QString())
    {
        survivalToLoading(player);
        click(loading()->playButton);
        ASSERT_TRUE(app->client->running);
        moveTo(QPoint(2600, 1000));
        app->glWindow->input.mousePress(Qt::LeftButton);
        run(3000);
        app->glWindow->input.mouseRelease(Qt::LeftButton);
        type(' ');
        run(500);
        ASSERT_TRUE(app->client->paused);
        click(app->lobbyWindows->gameWindows()->suicideButton());
        for (int i = 0; i < 40 && currentPage() != stats(); ++i) {
            run(500);
            if (app->client->endRequest != Client::NoEnd)
                type(GKey::Return); // the defeat box
        }
        ASSERT_EQ(currentPage(), stats());
    }

    // The replay browser opened from the main menu, on its "else" list.
    ReplayWidget *openOtherReplays()
    {
        click(app->mainWindow->buttons[5]);
        ReplayWidget *replays = app->lobbyWindows->replayWidget();
        click(replays->otherButton());
        return replays;
    }
    // The statistics' "menu": the main menu is back.
    void statsToMenu()
    {
        click(stats()->menuButton());
        run(200);
        ASSERT_EQ(currentPage(), app->mainWindow);
    }

    ManualClock clock{1000};
};

// The statistics' "replay" opens the loading page of a new game; the player
// goes back to the menu from there instead. Nothing was played, so the game
// just finished stays the last replay, whole.
TEST_F(ReplaysInTheApp, AGameLeftOnItsLoadingPageKeepsTheLastReplay)
{
    start(false);
    playSurvivalToStats();
    const int played = framesIn(lastReplayPath());
    ASSERT_GT(played, 100);

    click(stats()->replayButton());
    ASSERT_EQ(currentPage(), loading());
    run(200);
    shot("replay-again-loading");
    click(loading()->menuButton);
    run(200);
    ASSERT_EQ(currentPage(), app->mainWindow);
    EXPECT_EQ(framesIn(lastReplayPath()), played) << "the last game's replay was replaced by one of nothing";

    // The same from the main menu's own survival button.
    survivalToLoading();
    click(loading()->menuButton);
    run(200);
    EXPECT_EQ(framesIn(lastReplayPath()), played);
}

// The browser was open in the menu when the game began: back from the
// statistics, it lists the replay just saved, without a click on its mode.
TEST_F(ReplaysInTheApp, TheBrowserOpenInTheMenuListsTheReplayJustSaved)
{
    start(false);
    click(app->mainWindow->buttons[5]);
    ReplayWidget *replays = app->lobbyWindows->replayWidget();
    ASSERT_TRUE(replays->isVisible());
    click(replays->otherButton());
    EXPECT_TRUE(replays->lines().isEmpty()) << qPrintable(replays->lines().join(QLatin1Char('|')));

    playSurvivalToStats();
    click(stats()->continueButton()); // "save replay"
    for (int i = 0; i < 40; ++i)
        type(GKey::Backspace);
    typeText(QStringLiteral("mine"));
    type(GKey::Return);
    ASSERT_TRUE(QFile::exists(QStringLiteral("replays/mine.zvr")));
    ASSERT_NO_FATAL_FAILURE(statsToMenu());
    ASSERT_TRUE(replays->isVisible());
    shot("replays-back-from-game");
    EXPECT_EQ(replays->lines().join(QLatin1Char('|')).toStdString(), "last|mine");
}

// A long list scrolled down and a line chosen, the credits seen and the
// menu back: the list shows the same lines at the same place.
TEST_F(ReplaysInTheApp, TheBrowserKeepsItsPlaceWhenTheMenuComesBack)
{
    for (int i = 0; i < 40; ++i)
        testsupport::writeFile(QStringLiteral("replays/r%1.zvr").arg(i, 2, 10, QLatin1Char('0')), "x");
    start(false);
    ReplayWidget *replays = openOtherReplays();
    GListBox *list = replays->list();
    ASSERT_EQ(list->count(), 40);
    const QPoint over = list->viewport()->globalRect().center();
    for (int i = 0; i < 10; ++i)
        app->glWindow->input.wheel(QPoint(over.x() / 5, over.y() / 5), -120);
    const int scrolled = list->contentsY();
    ASSERT_GT(scrolled, 0);
    GListBoxItem *line = list->itemAt(scrolled + 150);
    ASSERT_NE(line, nullptr);
    const QString chosen = line->text();
    moveTo(list->viewport()->globalRect().topLeft() + QPoint(200, list->itemTop(line) - scrolled + 50));
    app->glWindow->input.mousePress(Qt::LeftButton);
    app->glWindow->input.mouseRelease(Qt::LeftButton);
    ASSERT_EQ(list->currentItem(), line);

    click(app->mainWindow->buttons[6]); // the credits
    run(200);
    ASSERT_NE(currentPage(), app->mainWindow);
    showPage(MainPage);
    run(200);
    ASSERT_TRUE(replays->isVisible());
    EXPECT_EQ(list->count(), 40);
    EXPECT_EQ(list->contentsY(), scrolled);
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_EQ(list->currentItem()->text(), chosen);
}

// The window closed during a benchmark run: the run stops there, as a key
// would stop it, instead of running the rest of the replay out of sight
// before the game can quit.
TEST_F(ReplaysInTheApp, ClosingTheWindowEndsABenchmarkRun)
{
    start(false);
    playSurvivalToStats();
    ASSERT_GT(framesIn(lastReplayPath()), 100);
    ASSERT_NO_FATAL_FAILURE(statsToMenu());
    ReplayWidget *replays = openOtherReplays();
    click(replays->benchmarkButton());
    ASSERT_TRUE(replays->benchmarkButton()->isOn);
    GListBox *list = replays->list();
    ASSERT_EQ(list->count(), 1);

    app->client->timedRunFrame = [this](int frame) {
        if (frame == 20)
            QCoreApplication::postEvent(app->glWindow, new QCloseEvent);
    };
    doubleClickAt(list->viewport()->globalRect().topLeft() + QPoint(200, 50));
    app->client->timedRunFrame = nullptr;
    ASSERT_TRUE(app->quitAsked());
    const TimedRunResult &bench = app->client->lastTimedRun();
    EXPECT_GE(bench.frames, 20);
    EXPECT_LT(bench.frames, 30) << "the benchmark ran on after the window closed";
    EXPECT_EQ(bench.badFrame, 0) << "a run stopped by the player is no damaged replay";
    EXPECT_FALSE(app->client->running);
}

// A cursor no game draws: a magenta square, 300 units wide.
void magentaCursor()
{
    glDisable(GL_TEXTURE_2D);
    glColor4f(1.0f, 0.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    glVertex2f(-150.0f, -150.0f);
    glVertex2f(150.0f, -150.0f);
    glVertex2f(150.0f, 150.0f);
    glVertex2f(-150.0f, 150.0f);
    glEnd();
}

// The pixels of a picture that are plainly magenta.
int magentaPixels(const QImage &picture)
{
    int n = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (c.red() > 180 && c.blue() > 180 && c.green() < 90)
                ++n;
        }
    }
    return n;
}

// The replay's "screenshot" keeps the picture of the game, as its hidden
// controls do: the mouse pointer left on the button is not in it either.
TEST_F(ReplaysInTheApp, AReplaysScreenshotLeavesOutTheMousePointer)
{
    start(false);
    app->defaultCursorDraw = magentaCursor;
    playSurvivalToStats();
    ASSERT_NO_FATAL_FAILURE(statsToMenu());
    ReplayWidget *replays = openOtherReplays();
    GListBox *list = replays->list();
    ASSERT_EQ(list->count(), 1);
    doubleClickAt(list->viewport()->globalRect().topLeft() + QPoint(200, 50));
    run(200);
    ASSERT_EQ(app->client->mode, Client::ReplayMode);
    ASSERT_EQ(currentPage(), app->client);
    run(1000);

    GameWindows *windows = app->lobbyWindows->gameWindows();
    click(windows->replayControl(GameWindows::ScreenshotControl));
    const QImage picture(QStringLiteral("shot000001.jpg"));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(magentaPixels(picture), 0) << "the mouse pointer is in the screenshot";
    // The game goes on with its controls and the pointer.
    EXPECT_TRUE(windows->replayControl(GameWindows::ScreenshotControl)->isVisible());
    EXPECT_GT(magentaPixels(app->grabScreen()), 0);
}

// Replays and folders named as players name them come in the order a
// player reads: capitals among the small letters, numbers by their value.
TEST_F(ReplaysInTheApp, TheBrowserListsNamesInReadingOrder)
{
    for (const char *name : {"game10", "game2", "Zed", "apple", "Game1", "last", "game02b"})
        testsupport::writeFile(QStringLiteral("replays/%1.zvr").arg(QLatin1String(name)), "x");
    for (const char *folder : {"week 10", "Week 9", "old"})
        testsupport::writeFile(QStringLiteral("replays/%1/a.zvr").arg(QLatin1String(folder)), "x");
    start(false);
    ReplayWidget *replays = openOtherReplays();
    shot("replays-reading-order");
    EXPECT_EQ(replays->lines().join(QLatin1Char('|')).toStdString(),
              "[ old ]|[ Week 9 ]|[ week 10 ]|apple|Game1|game2|game02b|game10|last|Zed");
}

// The name the save dialog offers is made of the player's name, the date
// and the time; a player's name with a character no file name may hold
// ("AC/DC") still gives a name that saves, at once.
TEST_F(ReplaysInTheApp, TheOfferedReplayNameSavesWhateverThePlayersName)
{
    start(false);
    playSurvivalToStats(QStringLiteral("A.C/DC:1"));
    ASSERT_EQ(g_gameSetup.player(1)->name, QStringLiteral("A.C/DC:1"));
    click(stats()->continueButton()); // "save replay"
    type(GKey::Return);
    run(100);
    const QStringList saved = QDir(QStringLiteral("replays")).entryList({QStringLiteral("A*.zvr")}, QDir::Files);
    ASSERT_EQ(saved.size(), 1) << "the offered name was refused";
    EXPECT_TRUE(saved.first().startsWith(QStringLiteral("A.C_DC_1-"))) << qPrintable(saved.first());
    EXPECT_FALSE(stats()->continueButton()->isEnabled());
}

// A replay whose map is not there, played at its pace and as a benchmark:
// one box says so, over the menu the replay was chosen in, and its answer
// leaves the menu as it is.
TEST_F(ReplaysInTheApp, AReplayWhoseMapIsMissingIsToldOnceOverTheMenu)
{
    ReplayHeader header;
    header.gameName = QStringLiteral("nosuchmap");
    SetupPlayer *ida = header.setup.addPlayer(1);
    ida->name = QStringLiteral("Ida");
    ida->person = 0;
    testsupport::writeFile(QStringLiteral("replays/nomap.zvr"), encodeReplayHeader(header));
    start(false);
    ReplayWidget *replays = openOtherReplays();
    for (const bool benchmark : {false, true}) {
        if (replays->benchmarkButton()->isOn != benchmark)
            click(replays->benchmarkButton());
        GListBox *list = replays->list();
        ASSERT_EQ(list->count(), 1);
        doubleClickAt(list->viewport()->globalRect().topLeft() + QPoint(200, 50));
        run(300);
        shot(benchmark ? "replay-no-map-benchmark" : "replay-no-map");
        QStringList boxes;
        for (GWidget *w : qAsConst(app->windows)) {
            if (auto *box = qobject_cast<GMessageBox *>(w); box && box->isVisible())
                boxes << box->textLabel()->text();
        }
        EXPECT_EQ(boxes.join(QLatin1Char('|')).toStdString(), "Error: the replay's map cannot be loaded")
            << "benchmark " << benchmark;
        EXPECT_EQ(currentPage(), app->mainWindow) << "benchmark " << benchmark;
        EXPECT_FALSE(app->client->running);
        type(GKey::Return);
        run(200);
        EXPECT_EQ(currentPage(), app->mainWindow) << "benchmark " << benchmark;
        EXPECT_TRUE(replays->isVisible());
    }
}

} // namespace

// Replays and folders whose names are in the game's code page (saved so on
// a system whose encoding is that code page, or brought from one) are
// listed by their names beside those the game saves now, and play from the
// list.
TEST_F(ReplaysInTheApp, ReplaysNamedInTheGamesCodePageAreListedAndPlay)
{
    const QByteArray codePageName = toCp1251(QString::fromUtf8("Старая"));
    const QByteArray codePageFolder = toCp1251(QString::fromUtf8("Папка"));
    QDir().mkpath(QStringLiteral("replays"));
    ::mkdir(("replays/" + codePageFolder).constData(), 0755);
    start(false);
    playSurvivalToStats();
    click(stats()->continueButton()); // "save replay"
    for (int i = 0; i < 40; ++i)
        type(GKey::Backspace);
    typeText(QString::fromUtf8("Игра"));
    type(GKey::Return);
    run(100);
    ASSERT_TRUE(QFile::exists(QString::fromUtf8("replays/Игра.zvr")));
    QByteArray recorded;
    ASSERT_TRUE(readRegularFile(lastReplayPath(), 1 << 24, recorded));
    const QByteArray oldPath = "replays/" + codePageName + ".zvr";
    FILE *old = std::fopen(oldPath.constData(), "wb");
    ASSERT_NE(old, nullptr);
    std::fwrite(recorded.constData(), 1, size_t(recorded.size()), old);
    std::fclose(old);
    ASSERT_NO_FATAL_FAILURE(statsToMenu());

    ReplayWidget *replays = openOtherReplays();
    shot("replays-code-page-names");
    EXPECT_EQ(replays->lines().join(QLatin1Char('|')), QString::fromUtf8("[ Папка ]|last|Игра|Старая"));

    GListBox *list = replays->list();
    GListBoxItem *line = list->firstItem();
    while (line && line->text() != QString::fromUtf8("Старая"))
        line = line->next();
    ASSERT_NE(line, nullptr);
    doubleClickAt(list->viewport()->globalRect().topLeft() + QPoint(200, list->itemTop(line) - list->contentsY() + line->height() / 2));
    run(200);
    QStringList boxes;
    for (GWidget *w : qAsConst(app->windows)) {
        if (auto *box = qobject_cast<GMessageBox *>(w); box && box->isVisible())
            boxes << box->textLabel()->text();
    }
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join(QLatin1Char('|')));
    EXPECT_TRUE(app->client->running && app->client->mode == Client::ReplayMode) << "the replay did not play";
}
