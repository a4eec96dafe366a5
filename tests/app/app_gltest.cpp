// The application started whole in its window under Xvfb: screenshots of the
// window, the console window open over the screen, and the font commands.

#include "app/app.h"
#include "app/consolewidget.h"
#include "engine/console.h"
#include "engine/font.h"
#include "engine/glwindow.h"
#include "engine/painter.h"
#include "engine/widget.h"
#include "game/commandline.h"
#include "engine/widgets/resources.h"
#include "engine/widgets/page.h"
#include "game/client.h"
#include "game/hud.h"
#include "windows/mainwindow.h"
#include "windows/questwindows.h"
#include "game/personlogo.h"
#include "tests/engine/shown_frame.h"
#include "tests/support/test_support.h"
#include "world/clocks.h"
#include "world/map.h"
#include "world/resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// A window whose upper half is red and lower half blue.
class Halves : public GWidget {
public:
    Halves() : GWidget(nullptr, 0) { setGeometry(0, 0, 4000, 3000); }
    void paintEvent(QPaintEvent *) override
    {
        GPainter p;
        p.setBlendMode(0);
        p.setColor(1.0f, 0.0f, 0.0f, 1.0f);
        p.fillRect(0, 0, 4000, 1500);
        p.setColor(0.0f, 0.0f, 1.0f, 1.0f);
        p.fillRect(0, 1500, 4000, 1500);
    }
};

class RunningApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The game's data beside it, as in its run directory.
        for (const char *file : {"pak0.pak", "lang"})
            ASSERT_TRUE(QFile::link(testsupport::runFile(QString::fromLatin1(file)), QString::fromLatin1(file)));
        testsupport::writeFile(QStringLiteral("autoexec"), "r_fullscreen 0\nr_mode 6\nplayMovie 0\n");
        app = std::make_unique<App>(argc, argv);
        ASSERT_TRUE(app->init());
        settle();
    }

    void TearDown() override
    {
        app.reset();
        // The painter state is the process's: the next test starts from the
        // first painter's.
        GPainterState &s = GPainter::state();
        GPainterState fresh;
        fresh.target = s.target;
        fresh.screen = s.screen;
        s = fresh;
    }

    void settle(int ms = 200)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    QString lastLine() const { return console->lines.isEmpty() ? QString() : console->lines.last(); }

    int argc = 1;
    char arg0[5] = "test";
    char *argv[2] = {arg0, nullptr};
    std::unique_ptr<App> app;
};

TEST_F(RunningApp, ScreenshotsAreNumberedJpegsOfTheWindowTheRightWayUp)
{
    ASSERT_EQ(app->glWindow->width(), 640);
    ASSERT_EQ(app->glWindow->height(), 480);
    Halves halves;
    halves.show();
    app->cursorVisible = false;

    execCommand(QStringLiteral("screenshot"));
    EXPECT_EQ(lastLine(), QStringLiteral("   saved in 'shot000001.jpg'"));
    execCommand(QStringLiteral("screenshot"));
    EXPECT_EQ(lastLine(), QStringLiteral("   saved in 'shot000002.jpg'"));
    for (const char *name : {"shot000001.jpg", "shot000002.jpg"}) {
        QImage shot(QString::fromLatin1(name), "JPEG");
        ASSERT_FALSE(shot.isNull()) << name;
        EXPECT_EQ(shot.size(), QSize(640, 480)) << name;
        const QColor top = shot.pixelColor(320, 20);
        const QColor bottom = shot.pixelColor(320, 460);
        EXPECT_GT(top.red(), 200) << name;
        EXPECT_LT(top.blue(), 60) << name;
        EXPECT_GT(bottom.blue(), 200) << name;
        EXPECT_LT(bottom.red(), 60) << name;
    }
    // The screenshot key works while a widget has the keyboard.
    QKeyEvent f12(QEvent::KeyPress, GKey::F1 + 11, Qt::NoModifier);
    app->keyPressFilter(&f12);
    EXPECT_TRUE(f12.isAccepted());
    EXPECT_TRUE(QFile::exists(QStringLiteral("shot000003.jpg")));

    execCommand(QStringLiteral("screenshot nosuchdir/x.jpg"));
    EXPECT_EQ(lastLine(), QStringLiteral("   can't save screenshot to 'nosuchdir/x.jpg'"));
}

TEST_F(RunningApp, ConsoleOpensOverTheUpperHalf)
{
    execCommand(QStringLiteral("con_speed 0"));
    for (int i = 0; i < 40; ++i)
        console->print(QStringLiteral("   line %1 of the console").arg(i));
    const QImage before = gltest::shownFrame(*app, QStringLiteral("menu"));
    app->consoleWidget->toggle();
    settle(50);
    const QImage open = gltest::shownFrame(*app, QStringLiteral("console"));
    ASSERT_EQ(open.size(), QSize(640, 480));

    // The console's upper half holds text (white on dark red), the lower
    // half of the screen stays as it was.
    int light = 0;
    int red = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 400; ++x) {
            const QColor c = open.pixelColor(x, y);
            light += (c.red() > 200 && c.green() > 200 && c.blue() > 200) ? 1 : 0;
            red += (c.red() > c.green() + 20 && c.green() < 40) ? 1 : 0;
        }
    }
    EXPECT_GT(light, 200);
    EXPECT_GT(red, 20000);
    const auto same = [](const QImage &a, const QImage &b, int x, int y) {
        const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
        return std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) < 24;
    };
    for (int x = 20; x < 640; x += 100)
        EXPECT_TRUE(same(before, open, x, 400)) << x;

    app->consoleWidget->toggle();
    settle(50);
    const QImage closed = gltest::shownFrame(*app);
    for (int x = 20; x < 640; x += 100)
        EXPECT_TRUE(same(before, closed, x, 100)) << x;
}

// A 900,000-character line dropped the open console to 14 frames per
// second: it is kept to a bounded length and drawn only as far as the
// screen shows, still reaching the right edge.
TEST_F(RunningApp, AHugeConsoleLineIsDrawnToTheRightEdge)
{
    execCommand(QStringLiteral("con_speed 0"));
    console->print(QString(900000, QLatin1Char('W')));
    ASSERT_EQ(console->lines.last().size(), Console::MaxLineLength);
    app->consoleWidget->toggle();
    settle(50);
    const QImage open = gltest::shownFrame(*app, QStringLiteral("console-long-line"));
    // The last line's row (the one above the line edit), right to the edge.
    int light = 0;
    for (int y = 190; y < 232; ++y) {
        for (int x = 560; x < 640; ++x) {
            const QColor c = open.pixelColor(x, y);
            light += (c.red() > 200 && c.green() > 200 && c.blue() > 200) ? 1 : 0;
        }
    }
    EXPECT_GT(light, 100);
    app->consoleWidget->toggle();
}

// The version line at the console's bottom right stays readable: the
// newest lines, however long, are not drawn over it, at any font size.
TEST_F(RunningApp, TheVersionLineIsNotDrawnOver)
{
    execCommand(QStringLiteral("con_speed 0"));
    for (const int size : {100, 60, 150}) {
        SCOPED_TRACE(size);
        execCommand(QStringLiteral("con_fontSize %1").arg(size));
        execCommand(QStringLiteral("clear"));
        app->consoleWidget->toggle();
        settle(50);
        const QImage alone = gltest::shownFrame(*app);
        app->consoleWidget->toggle();
        for (int i = 0; i < 5; ++i)
            console->print(QString(300, QLatin1Char('W')));
        app->consoleWidget->toggle();
        settle(50);
        const QImage under = gltest::shownFrame(*app, QStringLiteral("console-version-%1").arg(size));
        app->consoleWidget->toggle();
        settle(50);
        // Where the version line lies (640 x 480: 0.16 pixels a unit), from
        // the right edge to past its first letter, and between the line
        // edit and the row above the version.
        const int bottom = int((1500 - size - 10) * 0.16), top = int((1500 - size - 80) * 0.16) + 1;
        int differ = 0, light = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = 440; x < 637; ++x) {
                const QColor a = alone.pixelColor(x, y), b = under.pixelColor(x, y);
                differ += a != b ? 1 : 0;
                light += a.red() > 150 && a.green() > 150 ? 1 : 0;
            }
        }
        EXPECT_GT(light, 20) << "the version line is there";
        EXPECT_EQ(differ, 0);
    }
}

TEST_F(RunningApp, StartsOnTheMainMenuWithEveryPageMade)
{
    EXPECT_EQ(currentPage(), page(MainPage));
    EXPECT_EQ(page(MainPage), app->mainWindow);
    EXPECT_EQ(page(QuestPage), app->questWindow);
    EXPECT_NE(page(MultiPage), nullptr);
    EXPECT_EQ(page(GamePage), app->client);
    EXPECT_NE(app->mainWindow->replays, nullptr);
    EXPECT_EQ(app->intro, nullptr);
    // The console stays above every page.
    EXPECT_EQ(app->windows.last(), app->consoleWidget);
}

TEST_F(RunningApp, TheApplicationsCursorIsDrawnAtTheMouse)
{
    app->glWindow->input.setWindowSize(app->glWindow->size());
    app->glWindow->input.mouseMove(QPoint(320, 240));
    ASSERT_EQ(app->cursorDraw, &App::drawCursor);
    app->cursorVisible = false;
    const QImage without = gltest::shownFrame(*app);
    app->cursorVisible = true;
    const QImage with = gltest::shownFrame(*app, QStringLiteral("cursor"));
    // 256 units are 41 pixels at 640 x 480, centred on the mouse: the cursor
    // changes pixels there and nowhere far from it.
    int near = 0;
    int far = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (with.pixel(x, y) == without.pixel(x, y))
                continue;
            const bool inside = x >= 297 && x < 344 && y >= 217 && y < 264;
            (inside ? near : far) += 1;
        }
    }
    EXPECT_GT(near, 100);
    EXPECT_EQ(far, 0);
}

TEST_F(RunningApp, AVideoRestartKeepsWhatTheGroundHolds)
{
    testsupport::writeFile(QStringLiteral("maps/test.scr"), "slot onStart\n{\n}\n");
    g_effectsOn = true;
    ASSERT_TRUE(g_map.loadByName(QStringLiteral("test")));
    app->client->running = true;
    ASSERT_FALSE(g_groundTarget.isNull());
    {
        GPainter p;
        p.setTarget(g_groundTarget);
        p.setBlendMode(0);
        p.setColor(1.0f, 0.0f, 1.0f, 1.0f);
        p.fillRect(10, 10, 50, 50);
        p.setTarget(GTexture());
    }
    const QByteArray stamped = g_groundTarget.readPixels();

    // The hooks around a mode change let the ground go and come back.
    app->videoModeAboutToChange();
    EXPECT_TRUE(g_groundTarget.isNull());
    app->videoModeChanged();
    ASSERT_FALSE(g_groundTarget.isNull());
    EXPECT_EQ(g_groundTarget.readPixels(), stamped);

    execCommand(QStringLiteral("vid_restart"));
    ASSERT_FALSE(g_groundTarget.isNull());
    EXPECT_EQ(g_groundTarget.readPixels(), stamped);

    app->client->running = false;
    g_map.unload();
    g_effectsOn = false;
}

TEST_F(RunningApp, FontCommandsKnowTheLoadedFonts)
{
    execCommand(QStringLiteral("con_font"));
    EXPECT_EQ(lastLine(), QStringLiteral("   console font is Arial"));
    execCommand(QStringLiteral("con_font VQ"));
    execCommand(QStringLiteral("con_font"));
    EXPECT_EQ(lastLine(), QStringLiteral("   console font is VQ"));
    execCommand(QStringLiteral("h_messageFont"));
    EXPECT_EQ(lastLine(), QStringLiteral("   message font is Arial"));
    const int before = console->lines.size();
    execCommand(QStringLiteral("fonts"));
    EXPECT_EQ(console->lines.mid(before), (QStringList{"   Arial", "   VQ"}));
}

TEST_F(RunningApp, StartUpLoadsTheCursorAndTheWidgetPictures)
{
    EXPECT_EQ(app->defaultCursorDraw, &App::drawCursor);
    EXPECT_FALSE(g_cursorArt.frames[0].isNull());
    EXPECT_FALSE(g_sphereArt.metal.isNull());
    EXPECT_FALSE(frameTexture(FrameTopLeft).isNull());
    EXPECT_FALSE(tickTexture().isNull());
    EXPECT_FALSE(buttonClickSound().isEmpty());
    EXPECT_TRUE(QDir(QStringLiteral("replays")).exists());
    // The HUD pieces and the person logos, indexed by person.
    for (int piece = 0; piece < HudPieceCount; ++piece)
        EXPECT_FALSE(g_hudPieces[piece].isNull()) << piece;
    for (int person = 0; person < PersonFamilyCount; ++person)
        EXPECT_FALSE(personLogo(person).isNull()) << person;
    // The loaders ran with effects on only for themselves.
    EXPECT_FALSE(g_effectsOn);
}

} // namespace
