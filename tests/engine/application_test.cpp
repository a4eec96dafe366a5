// The application shell without a window: the video-mode table, applying a
// mode, the window list, the plug-in entry points, URL opening and the log.

#include "engine/application.h"
#include "engine/console.h"
#include "engine/platform_plugin.h"
#include "engine/widget.h"
#include "tests/engine/fake_display_modes.h"
#include "tests/engine/widget_recorder.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace {

// Searches the static resolution table for an exact width and height match and turns its row into
// a mode-table entry for the given depth; returns -1 when the size is not in the table, which the
// callers assert against.
int entryOf(int width, int height, int depthIndex)
{
    for (int r = 0; r < GApplication::ResolutionCount; ++r) {
        if (GApplication::resolutions[r].width == width &&
            GApplication::resolutions[r].height == height)
            return GApplication::modeEntry(r, depthIndex);
    }
    return -1;
}

void processDeferredDeletes()
{
    // Destroys the objects queued with deleteLater now, without running an event loop, so a test
    // can check a deferred deletion both before and after it happens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// ---- mode table ----

struct ModeCase {
    const char *name;
    // The modes the fake display layer reports, in the order it reports them; ties and
    // replacements depend on this order.
    QVector<DisplayMode> offered;
    // Entries expected supported, with the native id and rate they must hold.
    struct Expect {
        int width, height, depthIndex, rate, id;
    };
    // Every table entry not listed here must end up unsupported, so an empty list means nothing at
    // all gets marked.
    QVector<Expect> supported;
};

// Turns the case name into an identifier for gtest's printout: each run of characters other than
// letters and digits becomes one underscore, e.g. "best rate, later wins a tie" becomes
// "best_rate_later_wins_a_tie".
void PrintTo(const ModeCase &c, std::ostream *os)
{
    *os << QString::fromLatin1(c.name).replace(QRegularExpression("[^A-Za-z0-9]+"), "_").toStdString();
}

class ModeTable : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ModeTable, FillsFromTheDisplayLayer)
{
    const ModeCase &c = GetParam();
    GApplication app;
    app.setDisplayModes(std::make_unique<FakeDisplayModes>(c.offered));
    // Fills the table from the layer; the checks below only read its result.
    app.enumerateModes();

    QVector<int> expectedEntries;
    for (const ModeCase::Expect &e : c.supported) {
        const int entry = entryOf(e.width, e.height, e.depthIndex);
        ASSERT_GE(entry, 0);
        expectedEntries.append(entry);
        EXPECT_EQ(app.modeSupported[entry], 1) << c.name << " entry " << entry;
        EXPECT_EQ(app.modes[entry].refreshRate, e.rate) << c.name << " entry " << entry;
        EXPECT_EQ(app.modes[entry].nativeId, e.id) << c.name << " entry " << entry;
        // Depth index 0 stands for 16 bits per pixel and 1 for 32, matching how the offered modes
        // are built.
        EXPECT_EQ(app.modes[entry].bitsPerPixel, e.depthIndex ? 32 : 16);
    }
    // The table holds two entries per resolution, so entry i belongs to resolution i / 2; each
    // entry carries its size whether or not the display offers it.
    for (int i = 0; i < GApplication::ModeCount; ++i) {
        EXPECT_EQ(GApplication::resolutions[i / 2].width, app.modes[i].width);
        EXPECT_EQ(GApplication::resolutions[i / 2].height, app.modes[i].height);
        if (!expectedEntries.contains(i)) {
            EXPECT_EQ(app.modeSupported[i], 0) << c.name << " entry " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModeTable,
    ::testing::Values(
        // Entry 19 takes the second of two 75 Hz modes.
        ModeCase{"best rate, later wins a tie",
                 {displayMode(1024, 768, 32, 60, 1), displayMode(1024, 768, 32, 75, 2),
                  displayMode(1024, 768, 32, 75, 3)},
                 {{1024, 768, 1, 75, 3}}},
        ModeCase{"a lower rate later does not replace a higher one",
                 {displayMode(800, 600, 32, 85, 1), displayMode(800, 600, 32, 60, 2)},
                 {{800, 600, 1, 85, 1}}},
        ModeCase{"16- and 32-bit entries of one size",
                 {displayMode(640, 480, 16, 60, 1), displayMode(640, 480, 32, 72, 2),
                  displayMode(640, 480, 16, 75, 3)},
                 {{640, 480, 0, 75, 3}, {640, 480, 1, 72, 2}}},
        ModeCase{"other depths change nothing",
                 {displayMode(1024, 768, 24, 60, 1), displayMode(1024, 768, 8, 60, 2),
                  displayMode(1024, 768, 15, 60, 3)},
                 {}},
        ModeCase{"unknown sizes are ignored",
                 {displayMode(1366, 768, 32, 60, 1), displayMode(1024, 600, 32, 60, 2),
                  displayMode(2048, 1536, 32, 60, 3)},
                 {{2048, 1536, 1, 60, 3}}},
        ModeCase{"a display that reports no rate",
                 {displayMode(1280, 1024, 32, 0, 4)},
                 {{1280, 1024, 1, 0, 4}}}),
    [](const ::testing::TestParamInfo<ModeCase> &info) {
        // Parameters are named by their position in the list, so a failure is traced back to its
        // case through the printed name.
        return std::to_string(info.index);
    });

TEST(ModeTableRefill, StartsAfreshEachTime)
{
    GApplication app;
    // The raw pointer stays usable after ownership passes to the application, so the test can
    // change what the layer offers between the two fills.
    auto *layer = new FakeDisplayModes({displayMode(1024, 768, 32, 85, 1)});
    app.setDisplayModes(std::unique_ptr<DisplayModes>(layer));
    app.enumerateModes();
    layer->offered = {displayMode(1024, 768, 32, 60, 2)};
    // Only a 60 Hz mode is offered the second time; if the earlier 85 Hz result survived, the
    // higher rate would win, as the second mode-table case shows, and the entry would keep id 1.
    app.enumerateModes();
    const int entry = entryOf(1024, 768, 1);
    EXPECT_EQ(app.modes[entry].refreshRate, 60);
    EXPECT_EQ(app.modes[entry].nativeId, 2);
}

// ---- restartVideo ----

struct VideoCase {
    const char *name;
    int modeIndex;
    int depthIndex;
    int fullscreen;
    // When false, nothing is offered, so no switch is even attempted and the mode falls back to a
    // window.
    bool offered;      // the display lists the mode
    bool layerAccepts; // the display takes it when asked
    QSize desktop;
    // Expected:
    bool fullscreenActive;
    int fullscreenAfter;
    bool refusedLine;
    int switches; // setMode calls
    // Expected when not full screen: the window is centred on the desktop, at (desktop - window) /
    // 2 on each axis.
    QRect window; // windowed placement (null when full screen)
};

void PrintTo(const VideoCase &c, std::ostream *os)
{
    *os << QString::fromLatin1(c.name).replace(QRegularExpression("[^A-Za-z0-9]+"), "_").toStdString();
}

class RestartVideo : public ::testing::TestWithParam<VideoCase> {};

TEST_P(RestartVideo, AppliesTheModeOrFallsBackToAWindow)
{
    const VideoCase &c = GetParam();
    // Gives the refusal check below a set of console lines to search.
    Console console;
    EventLog log;
    RecordingApp app(log);
    // The mode index selects a row of the resolution table, not an entry of the mode table.
    const VideoResolution size = GApplication::resolutions[c.modeIndex];
    QVector<DisplayMode> offered;
    if (c.offered)
        offered.append(displayMode(size.width, size.height, c.depthIndex ? 32 : 16, 60, 7));
    auto *layer = new FakeDisplayModes(offered, c.desktop);
    layer->acceptModes = c.layerAccepts;
    app.setDisplayModes(std::unique_ptr<DisplayModes>(layer));
    app.enumerateModes();
    app.modeIndex = c.modeIndex;
    app.depthIndex = c.depthIndex;
    app.fullscreen = c.fullscreen;

    // Runs once per case; the counters below therefore have to read exactly one announcement and
    // one completion.
    app.restartVideo();

    EXPECT_EQ(app.fullscreenActive, c.fullscreenActive) << c.name;
    EXPECT_EQ(app.fullscreen, c.fullscreenAfter) << c.name;
    EXPECT_EQ(app.screenWidth, size.width);
    EXPECT_EQ(app.screenHeight, size.height);
    EXPECT_EQ(console.lines.contains(
                  QStringLiteral("   can't go in fullscreen with this resolution")),
              c.refusedLine)
        << c.name;
    // A refused switch still counts as one attempt; a mode that is not offered is never requested.
    EXPECT_EQ(layer->requested.size(), c.switches) << c.name;
    if (c.switches > 0) {
        EXPECT_EQ(layer->requested.first().nativeId, 7);
    }
    // Every change is announced and finished exactly once.
    EXPECT_EQ(app.aboutToChange, 1) << c.name;
    EXPECT_EQ(app.changed, 1) << c.name;
    if (!c.fullscreenActive) {
        EXPECT_EQ(app.windowGeometry(), c.window) << c.name;
        // Every windowed outcome, including a failed attempt at full screen, restores the display
        // at least once.
        EXPECT_GE(layer->restores, 1) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RestartVideo,
    ::testing::Values(
        VideoCase{"full screen taken", 9, 1, 1, true, true, QSize(1280, 1024),
                  true, 1, false, 1, QRect()},
        // 848 x 480 is not offered: a window of that size centred on the desktop.
        VideoCase{"full screen not offered", 8, 1, 1, false, true, QSize(1280, 1024),
                  false, 0, true, 0, QRect(216, 272, 848, 480)},
        // Offered, but the display refuses the switch.
        VideoCase{"full screen refused", 9, 1, 1, true, false, QSize(1280, 1024),
                  false, 0, true, 1, QRect(128, 128, 1024, 768)},
        VideoCase{"windowed", 7, 1, 0, true, true, QSize(1280, 1024),
                  false, 0, false, 0, QRect(240, 212, 800, 600)},
        VideoCase{"window wider than the desktop", 13, 1, 0, true, true, QSize(1280, 1024),
                  false, 0, false, 0, QRect(0, 0, 1600, 1200)},
        VideoCase{"odd centring truncates", 0, 0, 0, false, true, QSize(1279, 1023),
                  false, 0, false, 0, QRect(479, 411, 320, 200)}),
    [](const ::testing::TestParamInfo<VideoCase> &info) {
        return std::to_string(info.index);
    });

TEST(RestartVideoBounds, OutOfRangeSelectionsStayInTheTable)
{
    GApplication app;
    app.setDisplayModes(std::make_unique<FakeDisplayModes>());
    app.enumerateModes();
    app.modeIndex = 99;
    app.depthIndex = -3;
    app.restartVideo();
    // Index 99 and depth -3 fall outside the table, yet the screen still gets a size from it, 2048
    // x 1536.
    EXPECT_EQ(app.screenWidth, 2048);
    EXPECT_EQ(app.screenHeight, 1536);
}

TEST(ChangeFullscreen, TogglesTheRequestAndApplies)
{
    EventLog log;
    RecordingApp app(log);
    app.setDisplayModes(std::make_unique<FakeDisplayModes>(
        QVector<DisplayMode>{displayMode(1024, 768, 32, 60, 1)}));
    app.enumerateModes();
    app.fullscreen = 0;
    // Each call flips the requested flag and applies it at once, which is why both counters reach
    // two after two calls.
    app.changeFullscreen();
    EXPECT_EQ(app.fullscreen, 1);
    EXPECT_TRUE(app.fullscreenActive);
    app.changeFullscreen();
    EXPECT_EQ(app.fullscreen, 0);
    EXPECT_FALSE(app.fullscreenActive);
    EXPECT_EQ(app.aboutToChange, 2);
    EXPECT_EQ(app.changed, 2);
}

// ---- window list ----

class WindowList : public ::testing::Test {
protected:
    // Reads the application's window list from bottom to top; the cast holds only because every
    // window in this fixture is a Recorder.
    QStringList order() const
    {
        QStringList names;
        for (GWidget *w : app.windows)
            names.append(static_cast<Recorder *>(w)->name);
        return names;
    }
    Recorder *window(const QString &name, int flags = 0)
    {
        // The new window enters the application's list on construction, without being shown.
        return new Recorder(log, name, nullptr, flags);
    }

    EventLog log;
    RecordingApp app{log};
};

TEST_F(WindowList, NormalWindowsGoBelowStayOnTopOnes)
{
    window("a");
    window("top1", GWidget::StayOnTop);
    window("b");
    window("top2", GWidget::StayOnTop);
    window("c");
    // A normal window goes in just below the first stay-on-top window, so the stay-on-top ones
    // remain at the top in the order they were created.
    EXPECT_EQ(order(), QStringList({"a", "b", "c", "top1", "top2"}));
}

TEST_F(WindowList, ShowRaisesWithinItsClass)
{
    auto *a = window("a");
    auto *top1 = window("top1", GWidget::StayOnTop);
    window("b");
    window("top2", GWidget::StayOnTop);
    a->show();
    // Showing a normal window lifts it to the top of the normal windows, which is still below
    // every stay-on-top one.
    EXPECT_EQ(order(), QStringList({"b", "a", "top1", "top2"}));
    top1->show();
    EXPECT_EQ(order(), QStringList({"b", "a", "top2", "top1"}));
    app.raise(top1); // a raise puts even a stay-on-top window below the first one
    EXPECT_EQ(order(), QStringList({"b", "a", "top1", "top2"}));
}

TEST_F(WindowList, RemovedWindowReleasesTheMouseGrab)
{
    auto *a = window("a");
    a->grabMouse();
    // Deleting a window that holds the grab has to clear the grabber as well, or it would point to
    // a freed window.
    delete a;
    EXPECT_EQ(app.mouseGrabber, nullptr);
    EXPECT_TRUE(app.windows.isEmpty());
}

// A window that deletes another window when it is closed.
class Killer : public Recorder {
public:
    using Recorder::Recorder;
    QPointer<GWidget> victim;
    void closeEvent(QCloseEvent *e) override
    {
        Recorder::closeEvent(e);
        // QPointer reads null once the victim is gone, and deleting null does nothing, so a second
        // close would be harmless.
        delete victim.data();
    }
};

TEST_F(WindowList, CloseAllSurvivesWindowsDeletedAndRaisedOnTheWay)
{
    auto *killer = new Killer(log, "killer", nullptr);
    auto *victim = window("victim");
    auto *other = window("other");
    auto *popup = window("popup", GWidget::Popup | GWidget::DeleteOnClose);
    killer->victim = victim;
    for (GWidget *w : {static_cast<GWidget *>(killer), static_cast<GWidget *>(victim), static_cast<GWidget *>(other), static_cast<GWidget *>(popup)})
        w->show();
    QPointer<GWidget> popupRef(popup);

    // The killer's close deletes the victim before it is reached, so closeAll has to cope with the
    // list shrinking while it walks it.
    app.closeAll();

    EXPECT_FALSE(log.lines.contains("victim:close"));
    EXPECT_TRUE(log.lines.contains("killer:close"));
    EXPECT_TRUE(log.lines.contains("other:close"));
    EXPECT_TRUE(log.lines.contains("popup:close"));
    for (GWidget *w : app.windows)
        EXPECT_TRUE(w->isHidden());
    EXPECT_TRUE(popupRef); // deleted later, not inside close()
    processDeferredDeletes();
    EXPECT_FALSE(popupRef);
    // The victim is gone, and the popup was deleted through DeleteOnClose; killer and other
    // remain, hidden.
    EXPECT_EQ(app.windows.size(), 2);
}

TEST_F(WindowList, ClosePopupsSparesTheExceptionAndHiddenOnes)
{
    auto *keep = window("keep", GWidget::Popup);
    auto *shut = window("shut", GWidget::Popup);
    window("hiddenPopup", GWidget::Popup);
    auto *plain = window("plain");
    keep->show();
    shut->show();
    plain->show();
    log.clear();
    // Only popups that are visible are closed, never the one passed in; the popup that was never
    // shown and the plain window receive nothing.
    app.closePopups(keep);
    EXPECT_EQ(log.lines, QStringList({"shut:close"}));
    EXPECT_FALSE(keep->isHidden());
    EXPECT_TRUE(shut->isHidden());
    EXPECT_FALSE(plain->isHidden());
}

TEST_F(WindowList, HidingTheTopWindowShowsAndFocusesTheNextVisibleOne)
{
    auto *bottom = window("bottom");
    auto *middle = window("middle");
    auto *top = window("top");
    bottom->show();
    middle->show();
    top->show();
    EXPECT_TRUE(top->hasFocus());
    top->hide();
    EXPECT_TRUE(middle->hasFocus());
    // Hiding does not move the hidden window; the next visible one is raised above it and given
    // the focus.
    EXPECT_EQ(order(), QStringList({"bottom", "top", "middle"}));
}

// ---- plug-in entry points ----

namespace {
int g_entryArgc = 0;
QByteArray g_entryArgv;
int recordingEntry(int argc, char **argv)
{
    g_entryArgc = argc;
    // Keeps only the first argument, the program name the plug-in start passes on.
    g_entryArgv = argc > 0 ? QByteArray(argv[0]) : QByteArray();
    return 1;
}

void notifier(void *context)
{
    // Prints the context as an int on standard error, where the death test below looks for it.
    std::fprintf(stderr, "notified %d\n", *static_cast<int *>(context));
}
} // namespace

TEST(PluginEntryPoints, InitRunsTheProgramAsTheEffectsBrowser)
{
    linkPluginEntryPoints();
    setProgramEntry(recordingEntry);
    EXPECT_FALSE(pluginStarted());
    // Starting the plug-in runs the registered program entry with a single argument naming the
    // effects browser.
    EXPECT_TRUE(_nvebEffectEntryInit());
    EXPECT_TRUE(pluginStarted());
    EXPECT_EQ(g_entryArgc, 1);
    EXPECT_EQ(g_entryArgv, QByteArray("NVEffectsBrowser"));
    EXPECT_TRUE(_nvebEffectEntryExit());
    EXPECT_TRUE(_nvebEffectRegisterNvParseNotifier(notifier, nullptr));
}

TEST(PluginEntryPoints, AtExitNotifierRunsWithItsContext)
{
    EXPECT_EXIT(
        {
            static int context = 42;
            setProgramEntry(nullptr);
            _nvebEffectRegisterAtExitNotifier(notifier, &context);
            _nvebEffectEntryInit();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "notified 42");
}

// ---- URLs ----

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Called by QDesktopServices for every URL of the registered scheme, in place of the desktop's
    // own handler.
    void open(const QUrl &url) { urls.append(url); }
};

TEST(OpenUrl, HandsTheAddressToTheDesktop)
{
    GApplication app;
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("peltorin-test"), &catcher, "open");
    EXPECT_TRUE(app.openUrl(QStringLiteral("peltorin-test://host/page")));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls.first(), QUrl(QStringLiteral("peltorin-test://host/page")));
    // An empty address is refused without reaching the handler, as the size checked above stays
    // one.
    EXPECT_FALSE(app.openUrl(QString()));
    // Removes the handler so it does not outlive the catcher on the stack.
    QDesktopServices::unsetUrlHandler(QStringLiteral("peltorin-test"));
}

// ---- log ----

namespace {
QString g_logged;
void captureLog(const QString &text)
{
    g_logged += text;
}
} // namespace

TEST(Log, QuitWritesItsLine)
{
    const LogSink previous = setLogSink(captureLog);
    g_logged.clear();
    GApplication app;
    app.quit();
    // The previous sink is restored before anything is checked, so a failure leaves later tests
    // logging as usual.
    setLogSink(previous);
    EXPECT_EQ(g_logged, QStringLiteral("quiting\n"));
}

// A quit with no event loop running ends nothing, and every event loop
// started afterwards still runs until it is ended (Qt would otherwise return
// from each at once, and a test waiting on one would spin forever).
TEST(Application, AQuitOutsideTheEventLoopLeavesLaterLoopsRunning)
{
    GApplication app;
    EXPECT_FALSE(app.quitAsked());
    app.quit();
    EXPECT_TRUE(app.quitAsked());
    QEventLoop loop;
    QTimer end;
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, [&loop] { loop.exit(5); });
    end.start(1);
    // The loop runs until the timer ends it with 5; if the earlier quit still applied, exec would
    // return before that.
    EXPECT_EQ(loop.exec(), 5);

    // Inside the loop a quit ends it.
    QTimer quit, giveUp;
    quit.setSingleShot(true);
    giveUp.setSingleShot(true);
    QObject::connect(&quit, &QTimer::timeout, &app, &GApplication::quit);
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(9); });
    quit.start(1);
    // A fallback after two seconds: should the quit not end the loop, exec returns 9 and the test
    // fails instead of hanging.
    giveUp.start(2000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

TEST(Application, ConstructorSetsThePointerAndTheDefaults)
{
    // The global pointer is set only while an application exists: the constructor sets it and the
    // destructor clears it again.
    EXPECT_EQ(gApp, nullptr);
    {
        GApplication app;
        EXPECT_EQ(gApp, &app);
        EXPECT_EQ(app.caption(), QStringLiteral("Zorvamet"));
        EXPECT_TRUE(app.cursorVisible);
        EXPECT_FALSE(app.autoRepaint);
        EXPECT_EQ(app.cursorDraw, nullptr);
        EXPECT_EQ(app.glWindow, nullptr);
    }
    EXPECT_EQ(gApp, nullptr);
}

#include "application_test.moc"
