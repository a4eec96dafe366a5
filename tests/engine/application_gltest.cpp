// Start-up and the screen mode with a real window under Xvfb: the log of
// init(), windowed and full-screen placement, focus loss in full screen, the
// extension check, and keys entering through the window.

#include "engine/application.h"
#include "engine/glwindow.h"
#include "engine/platform_gl.h"
#include "engine/sound.h"
#include "engine/widget.h"
#include "tests/engine/fake_display_modes.h"
#include "tests/engine/widget_recorder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QKeyEvent>
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

QString g_log;
void captureLog(const QString &text)
{
    g_log += text;
}

class LoggingApp : public RecordingApp {
public:
    using RecordingApp::RecordingApp;
    void initialize() override { logPrint(QStringLiteral("initialize")); }
};

// The tests share one X display with the other tests running beside them,
// whose windows take the keyboard focus at any moment: the focus changes that
// come of the window system's activation are dropped, and the tests send
// their own.
class OwnFocusOnly : public QObject {
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut)
            return false;
        return event->spontaneous() || static_cast<QFocusEvent *>(event)->reason() == Qt::ActiveWindowFocusReason;
    }
};

class AppWindow : public ::testing::Test {
protected:
    void start(int modeIndex, int fullscreen)
    {
        auto fake = std::make_unique<FakeDisplayModes>(
            QVector<DisplayMode>{displayMode(800, 600, 32, 60, 1),
                                 displayMode(1024, 768, 32, 60, 2)});
        layer = fake.get();
        app->setDisplayModes(std::move(fake));
        app->modeIndex = modeIndex;
        app->fullscreen = fullscreen;
        QCoreApplication::instance()->installEventFilter(&ownFocusOnly);
        ASSERT_TRUE(app->init());
        settle();
    }

    void settle()
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // The window is mapped and some of it lies on the screen.
    bool shownOnScreen() const
    {
        const QRect shown = app->glWindow->geometry() & QGuiApplication::primaryScreen()->geometry();
        return app->glWindow->testAttribute(Qt::WA_Mapped) && !shown.isEmpty();
    }

    void sendKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent e(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(app->glWindow, &e);
    }

    EventLog log;
    OwnFocusOnly ownFocusOnly;
    std::unique_ptr<RecordingApp> app = std::make_unique<LoggingApp>(log);
    FakeDisplayModes *layer = nullptr;
};

} // namespace

TEST_F(AppWindow, InitLogsItsStepsInOrder)
{
    const LogSink previous = setLogSink(captureLog);
    g_log.clear();
    start(7, 0);
    setLogSink(previous);
    const QString expected = QStringLiteral(
        "\nlog started\n\n"
        "checking OpenGL support... done\n"
        "creating OpenGL window... done\n"
        "starting initializing OpenGL\n"
        "taking current DC... done\n"
        "taking current RC... done\n"
        "setting default params... done\n"
        "finished initializing OpenGL\n"
        "initializing rtt extensions... done\n"
        "capture default audio device... done\n" // the sound system's own line
        "creating fonts... done\n"
        "initialize\n");
    EXPECT_TRUE(g_log.startsWith(expected)) << g_log.left(600).toStdString();
    EXPECT_TRUE(app->autoRepaint);
    EXPECT_NE(soundSystem, nullptr);
    EXPECT_EQ(app->glWindow->windowTitle(), QStringLiteral("Zorvamet"));
    // restartVideo ran last, after the game's initialisation.
    EXPECT_EQ(app->aboutToChange, 1);
    EXPECT_EQ(app->changed, 1);
}

TEST_F(AppWindow, WindowedModeIsCentredOnTheDesktop)
{
    start(7, 0);
    EXPECT_FALSE(app->fullscreenActive);
    EXPECT_EQ(app->glWindow->geometry(), QRect(240, 212, 800, 600));
    EXPECT_FALSE(app->glWindow->isFullScreen());
}

TEST_F(AppWindow, FullScreenAndBackWithAltEnter)
{
    start(9, 1);
    EXPECT_TRUE(app->fullscreenActive);
    EXPECT_TRUE(app->glWindow->isFullScreen());
    // Started full screen, the window is on the screen, also where no
    // window manager sizes it (what size the screen gives a full-screen
    // window is the window system's).
    EXPECT_TRUE(shownOnScreen());
    ASSERT_EQ(layer->requested.size(), 1);
    EXPECT_EQ(layer->requested.first().nativeId, 2);

    sendKey(Qt::Key_Return, Qt::AltModifier);
    settle();
    EXPECT_EQ(app->fullscreen, 0);
    EXPECT_FALSE(app->fullscreenActive);
    EXPECT_FALSE(app->glWindow->isFullScreen());
    EXPECT_EQ(app->glWindow->geometry(), QRect(128, 128, 1024, 768));

    sendKey(Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier);
    EXPECT_EQ(app->fullscreen, 1);
    EXPECT_TRUE(app->fullscreenActive);
}

TEST_F(AppWindow, LosingTheFocusInFullScreenMinimisesAndComesBack)
{
    start(9, 1);
    const int restoresBefore = layer->restores;
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(app->glWindow, &out);
    EXPECT_TRUE(soundSystem->isPaused());
    EXPECT_TRUE(app->glWindow->isMinimized());
    EXPECT_EQ(layer->restores, restoresBefore + 1);
    EXPECT_TRUE(app->fullscreenActive); // so that the focus coming back re-applies it
    EXPECT_EQ(app->aboutToChange, 2);
    EXPECT_EQ(app->changed, 2);

    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(app->glWindow, &in);
    EXPECT_FALSE(soundSystem->isPaused());
    EXPECT_EQ(layer->requested.size(), 2);
    EXPECT_TRUE(app->fullscreenActive);
    settle();
    EXPECT_TRUE(shownOnScreen());
}

TEST_F(AppWindow, LosingTheFocusInAWindowOnlyPausesTheSound)
{
    start(7, 0);
    const int restoresBefore = layer->restores;
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(app->glWindow, &out);
    EXPECT_TRUE(soundSystem->isPaused());
    EXPECT_FALSE(app->glWindow->isMinimized());
    EXPECT_EQ(layer->restores, restoresBefore);
    EXPECT_EQ(app->aboutToChange, 1);
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(app->glWindow, &in);
    EXPECT_FALSE(soundSystem->isPaused());
    EXPECT_TRUE(layer->requested.isEmpty());
}

TEST_F(AppWindow, KeysReachWidgetsInTheStoredForm)
{
    start(7, 0);
    auto *window = makeWindow(log, "w", QRect(0, 0, 4000, 3000));
    ASSERT_TRUE(window->hasFocus());
    log.clear();
    sendKey(Qt::Key_Escape);
    sendKey(Qt::Key_Tab); // a key like any other, not focus navigation
    sendKey(Qt::Key_A);
    EXPECT_EQ(log.lines, QStringList({"w:key 1000", "app:key 1000", "w:key 1001",
                                      "app:key 1001", "w:key 41", "app:key 41"}));
}

TEST_F(AppWindow, ExtensionCheckKnowsFramebufferObjects)
{
    start(7, 0);
    app->glWindow->makeCurrent();
    EXPECT_TRUE(checkExtensions(renderTargetExtensions));
    EXPECT_NE(extensionEntryPoint("glGenFramebuffers"), nullptr);
    EXPECT_TRUE(checkExtensions("GL_VERSION_1_2\tGL_VERSION_1_1\n"));
    EXPECT_FALSE(checkExtensions("GL_ARB_framebuffer_object GL_PELTORIN_no_such_thing "
                                 "GL_VERSION_99_0"));
    EXPECT_EQ(unsupportedExtensions(), QByteArray("GL_PELTORIN_no_such_thing GL_VERSION_99_0 "));
}

TEST_F(AppWindow, TimerPaintsFramesOnItsOwn)
{
    start(7, 0);
    int painted = 0;
    const LogSink previous = setLogSink([](const QString &text) {
        if (text == QStringLiteral("paint... "))
            g_log += QLatin1Char('p');
    });
    g_log.clear();
    settle();
    setLogSink(previous);
    painted = g_log.size();
    EXPECT_GT(painted, 5);
    EXPECT_GT(app->fps, 0.0f);
}

// A missing OpenGL, or a context without framebuffer objects, ends start-up:
// the line on standard error, the message box with the same text, exit code 1.
// Each case runs init() in a child process started with an environment that
// takes the capability away; the box only reports what it would show.
namespace {

class BoxReportingApp : public GApplication {
protected:
    void showStartupError(const QString &text) override
    {
        std::fprintf(stderr, "message box: %s\n", text.toLocal8Bit().constData());
    }
};

void startUp()
{
    BoxReportingApp app;
    app.setDisplayModes(std::make_unique<FakeDisplayModes>(QVector<DisplayMode>{displayMode(800, 600, 32, 60, 1)}));
    app.init();
    std::exit(0);
}

} // namespace

TEST(StartupFailure, ReportsOnStandardErrorInAMessageBoxAndExitsWithOne)
{
    // The child starts afresh from the test program, so it reads the
    // environment before its toolkit and OpenGL come up.
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    struct Case {
        const char *what;
        std::vector<std::pair<const char *, const char *>> environment;
        const char *text;
    };
    const Case cases[] = {
        {"no OpenGL", {{"QT_XCB_GL_INTEGRATION", "none"}}, "This system has no OpenGL support"},
        // An old GL without the framebuffer-object extension.
        {"no framebuffer objects",
         {{"MESA_GL_VERSION_OVERRIDE", "2.1"}, {"MESA_EXTENSION_OVERRIDE", "-GL_ARB_framebuffer_object"}},
         "Can't initialize OpenGL extensions\\. Minimum requiments GeForce\\."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto &[name, value] : c.environment)
            setenv(name, value, 1);
        const std::string expected = std::string(c.text) + "\nmessage box: " + c.text + "\n";
        EXPECT_EXIT(startUp(), ::testing::ExitedWithCode(1), expected);
        for (const auto &[name, value] : c.environment)
            unsetenv(name);
    }
}
