#pragma once
// The whole application under Xvfb in an 800 x 600 window (5 drawing units a
// pixel), started in a clean folder that holds only the generated archives and
// "lang", and driven by synthetic input through its GL window.

#include "app/app.h"
#include "engine/clock.h"
#include "engine/displaymodes.h"
#include "engine/glwindow.h"
#include "engine/pak.h"
#include "engine/widget.h"
#include "engine/widgets/button.h"
#include "engine/widgets/page.h"
#include "game/client.h"
#include "game/gamesetup.h"
#include "engine/events.h"
#include "tests/support/test_support.h"
#include "windows/loadingwindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace apptest {

class AppWindowFixture : public ::testing::Test {
protected:
    // The archives the application opened stay registered after it; the
    // next test starts without them.
    ~AppWindowFixture() override
    {
        app.reset();
        closeAllPaks();
    }

    // Starts the application; without the intro the main menu is up at once.
    void start(bool intro, const QByteArray &autoexec = QByteArray())
    {
        for (const char *file : {"pak0.pak", "movie.pak", "music.pak", "lang"}) {
            if (!leaveOut.contains(QString::fromLatin1(file))) {
                ASSERT_TRUE(QFile::link(testsupport::runFile(QString::fromLatin1(file)), QString::fromLatin1(file)));
            }
        }
        testsupport::writeFile(QStringLiteral("autoexec"),
                               QByteArray("r_fullscreen 0\nr_mode 7\n") + (intro ? "" : "playMovie 0\n") + autoexec);
        app = std::make_unique<App>(argc, argv);
        if (displayLayer)
            app->setDisplayModes(std::move(displayLayer));
        ASSERT_TRUE(app->init());
        settle(200);
        ASSERT_EQ(app->glWindow->size(), QSize(800, 600));
    }

    // Runs the event loop for ms of wall-clock time.
    void settle(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    void moveTo(const QPoint &p) { app->glWindow->input.mouseMove(QPoint(p.x() / 5, p.y() / 5)); }
    void click(const GWidget *w, Qt::MouseButton button = Qt::LeftButton)
    {
        moveTo(w->globalRect().center());
        app->glWindow->input.mousePress(button);
        app->glWindow->input.mouseRelease(button);
    }
    // A double click at p, as the window system gives it: a click, then the
    // double click's press and its release.
    void doubleClickAt(const QPoint &p)
    {
        moveTo(p);
        app->glWindow->input.mousePress(Qt::LeftButton);
        app->glWindow->input.mouseRelease(Qt::LeftButton);
        app->glWindow->input.mouseDoubleClick(Qt::LeftButton);
        app->glWindow->input.mouseRelease(Qt::LeftButton);
    }
    void key(QEvent::Type type, int storedKey, const QString &text = QString())
    {
        QKeyEvent e(type, storedKey, Qt::NoModifier, text);
        app->glWindow->input.key(&e);
    }
    void type(int storedKey, const QString &text = QString())
    {
        key(QEvent::KeyPress, storedKey, text);
        key(QEvent::KeyRelease, storedKey, text);
    }
    // Types a word of letters and digits.
    void typeText(const QString &text)
    {
        for (const QChar c : text)
            type(c.toUpper().unicode(), QString(c));
    }

    int argc = 1;
    char arg0[5] = "test";
    char *argv[2] = {arg0, nullptr};
    std::unique_ptr<App> app;
    // The files of the run directory start() does not put beside the game.
    QStringList leaveOut;
    // The display-mode layer start() gives the application instead of the
    // display's own, when set.
    std::unique_ptr<DisplayModes> displayLayer;
};

// The application on a manual game clock, for tests that play: the game
// advances only as run() moves the clock.
class ClockedAppFixture : public AppWindowFixture {
protected:
    // Runs the game for ms of game-clock time in 25 ms steps.
    void run(int ms)
    {
        for (int t = 0; t < ms; t += 25) {
            clock.advance(25);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        app->glWindow->repaint();
    }
    // Runs the game in 25 ms steps until the condition holds, for at most
    // limitMs of game-clock time.
    template <typename Condition> bool runUntil(Condition done, int limitMs = 2000)
    {
        for (int t = 0; t < limitMs && !done(); t += 25)
            run(25);
        return done();
    }
    // A one-player quest ("quest01") whose player may play the mission,
    // started as the loading window's button starts it. Episode 0 is
    // survival.
    void playQuestMission(int episode, int mission, const QString &name = QStringLiteral("Trooper"))
    {
        g_gameSetup.clear();
        SetupPlayer *p = g_gameSetup.addPlayer(1);
        p->name = name;
        p->person = 0;
        if (episode > 0)
            p->mission(episode * 100 + mission)->available = 1;
        g_gameSetup.name = QStringLiteral("quest01");
        QDir().mkpath(QStringLiteral("replays/quest01"));
        app->client->startGame(episode, mission);
        auto *loading = qobject_cast<LoadingWindow *>(page(LoadingPage));
        ASSERT_NE(loading, nullptr);
        ASSERT_EQ(currentPage(), loading);
        run(200);
        ASSERT_TRUE(loading->playButton->isVisible()) << loading->playButton->text().toStdString();
        click(loading->playButton);
        ASSERT_EQ(currentPage(), app->client) << currentPage()->metaObject()->className() << " "
                                              << loading->playButton->text().toStdString() << " windows "
                                              << app->windows.size();
        ASSERT_TRUE(app->client->running);
    }

    ManualClock clock{1000};
};

} // namespace apptest
