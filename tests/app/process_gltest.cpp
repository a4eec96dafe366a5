// The game executable as a player starts it, in a folder of its own under
// the X display: the exit status, the "config.cfg" it leaves, and command
// files that misbehave.

#include "app/app.h"
#include "game/replayfile.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QVector>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// X headers last: their macros (None, Bool, Status...) must not meet Qt's.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

namespace {

struct GameRun {
    int exitCode = -1;
    bool crashed = true;
    QString output;
};

// Runs the game in the working folder until it quits (at most 60 s).
GameRun runGame(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess game;
    game.setProcessChannelMode(QProcess::MergedChannels);
    game.setProcessEnvironment(environment);
    game.start(QString::fromUtf8(PELTORIN_EXE), QStringList());
    GameRun run;
    if (!game.waitForFinished(60000)) {
        game.kill();
        game.waitForFinished();
        return run;
    }
    run.exitCode = game.exitCode();
    run.crashed = game.exitStatus() != QProcess::NormalExit;
    run.output = QString::fromLocal8Bit(game.readAll());
    return run;
}

// The game's archive beside it, as in its run directory (without its data
// the game stops at start-up with a message box).
void linkGameData(const char *as = "pak0.pak")
{
    ASSERT_TRUE(QFile::link(testsupport::runFile(QStringLiteral("pak0.pak")), QString::fromLatin1(as)));
}

QStringList configLines()
{
    return QString::fromLatin1(testsupport::readFile(QStringLiteral("config.cfg"))).split(QLatin1Char('\n'));
}

TEST(GameProcess, QuitFromAutoexecEndsWithStatusZeroAndADefaultConfig)
{
    linkGameData();
    testsupport::writeFile(QStringLiteral("autoexec"), "quit\n");
    const GameRun run = runGame();
    EXPECT_FALSE(run.crashed) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    const QStringList lines = configLines();
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^bind "))).size(), 18);
    EXPECT_TRUE(lines.contains(QStringLiteral("bind w +moveForward")));
    EXPECT_TRUE(lines.contains(QStringLiteral("playMovie 1")));
    EXPECT_TRUE(run.output.contains(QStringLiteral("can't exec config.cfg, making default configuration")));
}

TEST(GameProcess, IntroOncePlaysOnceAndIsWrittenAsNever)
{
    linkGameData();
    // The intro's pictures: without them it is not played.
    ASSERT_TRUE(QFile::link(testsupport::runFile(QStringLiteral("movie.pak")), QStringLiteral("movie.pak")));
    testsupport::writeFile(QStringLiteral("autoexec"), "playMovie 2\nquit\n");
    testsupport::writeFile(QStringLiteral("config.cfg"), "playMovie 2\nbind x flash\n");
    GameRun run = runGame();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(configLines().contains(QStringLiteral("playMovie 0")));
    EXPECT_TRUE(configLines().contains(QStringLiteral("bind x flash")));
    // The written file starts the next run without the intro.
    testsupport::writeFile(QStringLiteral("autoexec"), "quit\n");
    run = runGame();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(configLines().contains(QStringLiteral("playMovie 0")));
}

TEST(GameProcess, AutoexecThatExecsItselfEndsWithALine)
{
    linkGameData();
    testsupport::writeFile(QStringLiteral("autoexec"), "exec autoexec\nquit\n");
    const GameRun run = runGame();
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(run.output.count(QStringLiteral("exec nested too deep, autoexec not run")), 1) << run.output.toStdString();
}

// A hostile game folder: pipes where "lang", an archive and a loose picture
// belong (each hung the start-up), a picture linked to /dev/zero (read
// 2 GB), "config.cfg" linked to a pipe (the save renamed a file over what
// the link names) and temporary files of interrupted saves. The game starts
// and quits at once, reads and writes none of them, and removes the stale
// temporary files only, not a player's copy of a save.
TEST(GameProcess, AHostileFolderNeitherHangsNorIsWrittenThrough)
{
    // The data comes from the last archive, past the pipe in pak0.pak's place.
    linkGameData("music.pak");
    QDir().mkpath(QStringLiteral("textures"));
    QDir().mkpath(QStringLiteral("replays/q"));
    for (const char *pipe : {"lang", "pak0.pak", "textures/halvorn.jpg", "cfgpipe"})
        ASSERT_EQ(mkfifo(pipe, 0600), 0) << pipe;
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), QStringLiteral("textures/peltorin.jpg")));
    ASSERT_TRUE(QFile::link(QStringLiteral("cfgpipe"), QStringLiteral("config.cfg")));
    const char *const stales[] = {"config.cfg.~Ab12Cd", "replays/last.zvr.~x1y2z3",
                                  "replays/q/quest.sav.~QwErTy"};
    for (const char *stale : stales)
        testsupport::writeFile(QString::fromLatin1(stale), "cut");
    testsupport::writeFile(QStringLiteral("replays/q/quest.sav.backup"), "mine");
    testsupport::writeFile(QStringLiteral("autoexec"), "quit\n");

    const GameRun run = runGame();
    EXPECT_FALSE(run.crashed) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("can't write to config.cfg"))) << run.output.toStdString();
    struct stat st;
    ASSERT_EQ(stat("cfgpipe", &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    for (const char *stale : stales)
        EXPECT_FALSE(QFile::exists(QString::fromLatin1(stale))) << stale;
    EXPECT_EQ(testsupport::readFile(QStringLiteral("replays/q/quest.sav.backup")), QByteArray("mine"));
}

// A game killed in play leaves its recording as "replays/last.zvr.part",
// readable to its last flush; the next game's recording used to overwrite
// it unseen. The next start makes it the last replay, the one the replay
// window lists as "last", and says so; a start with nothing cut is silent.
TEST(GameProcess, TheRecordingOfAKilledGameBecomesTheLastReplay)
{
    linkGameData();
    testsupport::writeFile(lastReplayPath(), "the game before");
    const int frames = 3 * ReplayWriter::FlushFrames + 10;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ReplayHeader header;
        header.gameName = QStringLiteral("survival");
        SetupPlayer *player = header.setup.addPlayer(1);
        player->name = QStringLiteral("solo");
        player->person = 2;
        ReplayWriter writer;
        if (!writer.open(recordingPath(), header))
            _exit(2);
        for (int i = 0; i < frames; ++i)
            writer.writeFrame({{1, CmdFireOn}});
        raise(SIGKILL);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;

    testsupport::writeFile(QStringLiteral("autoexec"), "quit\n");
    GameRun run = runGame();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("   the recording of a game cut short is now replays/last.zvr")))
        << run.output.toStdString();
    EXPECT_FALSE(QFile::exists(recordingPath()));
    ReplayReader reader;
    ASSERT_EQ(reader.open(lastReplayPath()), 0);
    EXPECT_EQ(reader.header().gameName, QStringLiteral("survival"));
    CommandList commands;
    while (reader.readFrame(commands) == ReplayReader::Frame::Ok) {
    }
    EXPECT_EQ(reader.frameCount(), 3 * ReplayWriter::FlushFrames);

    run = runGame();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(run.output.contains(QStringLiteral("cut short"))) << run.output.toStdString();
}

// A 36-byte "lang" whose context table has size 0 killed the game with
// SIGFPE at start: it now starts untranslated and says so. Without a "lang"
// the menus showed their bare keys ("e1m1name") with no word on why.
TEST(GameProcess, ACorruptOrMissingLangStartsUntranslatedAndSaysSo)
{
    linkGameData();
    testsupport::writeFile(QStringLiteral("autoexec"), "quit\n");
    GameRun run = runGame();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("   lang: cannot open, the game runs untranslated")))
        << run.output.toStdString();

    ASSERT_TRUE(QFile::copy(QStringLiteral(PELTORIN_SOURCE_DIR "/tests/data/faults/lang-zero-table.qm"), QStringLiteral("lang")));
    run = runGame();
    EXPECT_FALSE(run.crashed) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("   lang: bad context table, the game runs untranslated")))
        << run.output.toStdString();
}

// A machine without any audio device: the game starts and quits as usual,
// says once on its console that it found no device, and blames no sound
// file for it.
TEST(GameProcess, WithoutASoundDeviceItRunsSilentlyAndSaysSoOnce)
{
    ASSERT_TRUE(QFile::link(testsupport::runFile(QStringLiteral("pak0.pak")), QStringLiteral("pak0.pak")));
    ASSERT_TRUE(QFile::link(testsupport::runFile(QStringLiteral("music.pak")), QStringLiteral("music.pak")));
    testsupport::writeFile(QStringLiteral("autoexec"), "quit\n");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ALSOFT_DRIVERS"), QStringLiteral("nosuchdriver"));
    const GameRun run = runGame(environment);
    EXPECT_FALSE(run.crashed) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(run.output.count(QStringLiteral("   no audio device: the game runs without sound\n")), 1)
        << run.output.toStdString();
    EXPECT_EQ(run.output.count(QStringLiteral("audio device")), 1) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QStringLiteral("sound/"))) << run.output.toStdString();
}

// The game's top-level window on the display (found by its caption) once it
// is shown and placed, or an empty rectangle when none came within 30 s.
QRect shownGameWindow(Display *display, QProcess &game, const QRect &expected)
{
    QRect last;
    for (int attempt = 0; attempt < 300 && game.state() == QProcess::Running; ++attempt) {
        Window root = 0;
        Window parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        QRect found;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count && found.isNull(); ++i) {
                char *name = nullptr;
                XWindowAttributes a;
                if (XFetchName(display, children[i], &name) && name && qstrcmp(name, "Zorvamet") == 0 &&
                    XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable && a.y >= 0)
                    found = QRect(a.x, a.y, a.width, a.height);
                if (name)
                    XFree(name);
            }
            if (children)
                XFree(children);
        }
        // The window may show before the mode of the autoexec is applied:
        // wait for the expected place, and give the last one seen if never.
        if (found == expected)
            return found;
        if (!found.isNull())
            last = found;
        game.waitForFinished(100);
    }
    return last;
}

std::string rectText(const QRect &r)
{
    return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()).toStdString();
}

// A desktop that scales its programs (KDE's screen factors, a global factor
// set for a high-resolution screen) does not scale the game: the window of
// the 800 x 600 mode is 800 x 600 pixels of the display, centred on it,
// and its screenshots are of that size.
TEST(GameProcess, TheWindowOfAModeIsThatManyPixelsWhateverTheDesktopScaling)
{
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const QSize desktop(DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display)));
    ASSERT_GE(desktop.width(), 800);
    ASSERT_GE(desktop.height(), 600);
    const QRect centred(QPoint((desktop.width() - 800) / 2, (desktop.height() - 600) / 2), QSize(800, 600));
    linkGameData();
    testsupport::writeFile(QStringLiteral("autoexec"), "playMovie 0\nr_fullscreen 0\nr_mode 7\n");
    for (const char *scaling : {"QT_SCREEN_SCALE_FACTORS=2", "QT_SCALE_FACTOR=2", "QT_DEVICE_PIXEL_RATIO=2",
                                "QT_SCREEN_SCALE_FACTORS=1.5"}) {
        SCOPED_TRACE(scaling);
        const QStringList variable = QString::fromLatin1(scaling).split(QLatin1Char('='));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(variable[0], variable[1]);
        QProcess game;
        game.setProcessChannelMode(QProcess::MergedChannels);
        game.setProcessEnvironment(environment);
        game.start(QString::fromUtf8(PELTORIN_EXE), QStringList());
        ASSERT_TRUE(game.waitForStarted(10000));
        const QRect window = shownGameWindow(display, game, centred);
        game.kill();
        game.waitForFinished();
        EXPECT_EQ(rectText(window), rectText(centred)) << game.readAll().toStdString();
    }
    XCloseDisplay(display);
}

// An X server of the test's own (Xvfb, its number chosen by the server), so
// that its monitors can be laid out without touching the display other tests
// share; stopped with the test.
class OwnDisplay {
public:
    explicit OwnDisplay(const QString &size)
    {
        server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                              QStringLiteral("0"), size + QStringLiteral("x24"), QStringLiteral("-nolisten"),
                                              QStringLiteral("tcp")});
        if (!server.waitForStarted(10000))
            return;
        // The number comes once the server takes connections.
        QByteArray number;
        while (!number.contains('\n') && server.waitForReadyRead(10000))
            number += server.readAllStandardOutput();
        name = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        display = XOpenDisplay(name.toLatin1().constData());
    }
    ~OwnDisplay()
    {
        if (display)
            XCloseDisplay(display);
        server.kill();
        server.waitForFinished();
    }
    OwnDisplay(const OwnDisplay &) = delete;
    OwnDisplay &operator=(const OwnDisplay &) = delete;

    // Splits the screen into monitors side by side, each a rectangle; the
    // first is the primary one and holds the screen's output.
    bool setMonitors(const QVector<QRect> &rects)
    {
        Window root = DefaultRootWindow(display);
        XRRScreenResources *resources = XRRGetScreenResources(display, root);
        if (!resources || resources->noutput < 1)
            return false;
        RROutput output = resources->outputs[0];
        for (int i = 0; i < rects.size(); ++i) {
            XRRMonitorInfo monitor = {};
            monitor.name = XInternAtom(display, QByteArray("M").append(QByteArray::number(i)).constData(), False);
            monitor.primary = i == 0;
            monitor.x = rects[i].x();
            monitor.y = rects[i].y();
            monitor.width = rects[i].width();
            monitor.height = rects[i].height();
            monitor.mwidth = rects[i].width() / 4;
            monitor.mheight = rects[i].height() / 4;
            monitor.noutput = i == 0 ? 1 : 0;
            monitor.outputs = i == 0 ? &output : nullptr;
            XRRSetMonitor(display, root, &monitor);
        }
        XRRFreeScreenResources(resources);
        XSync(display, False);
        int count = 0;
        XRRMonitorInfo *monitors = XRRGetMonitors(display, root, True, &count);
        if (monitors)
            XRRFreeMonitors(monitors);
        return count == rects.size();
    }

    QProcess server;
    QString name;
    Display *display = nullptr;
};

// Two monitors side by side: the window of a mode opens in the middle of the
// primary one, wherever that lies, not across the seam between them.
TEST(GameProcess, TheWindowOpensInTheMiddleOfThePrimaryMonitor)
{
    linkGameData();
    testsupport::writeFile(QStringLiteral("autoexec"), "playMovie 0\nr_fullscreen 0\nr_mode 9\n");
    const QRect left(0, 0, 1280, 1024);
    const QRect right(1280, 0, 1280, 1024);
    for (const bool primaryLeft : {true, false}) {
        SCOPED_TRACE(primaryLeft ? "primary on the left" : "primary on the right");
        OwnDisplay own(QStringLiteral("2560x1024"));
        if (!own.display)
            GTEST_SKIP() << "no Xvfb to start";
        const QRect primary = primaryLeft ? left : right;
        ASSERT_TRUE(own.setMonitors({primary, primaryLeft ? right : left}));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), own.name);
        QProcess game;
        game.setProcessChannelMode(QProcess::MergedChannels);
        game.setProcessEnvironment(environment);
        game.start(QString::fromUtf8(PELTORIN_EXE), QStringList());
        ASSERT_TRUE(game.waitForStarted(10000));
        const QRect expected(primary.topLeft() + QPoint(128, 128), QSize(1024, 768));
        const QRect window = shownGameWindow(own.display, game, expected);
        game.kill();
        game.waitForFinished();
        EXPECT_EQ(rectText(window), rectText(expected))
            << game.readAll().toStdString();
    }
}

TEST(GameProcess, ExportsThePluginEntryPoints)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), QString::fromUtf8(PELTORIN_EXE)});
    if (!nm.waitForStarted(5000))
        GTEST_SKIP() << "nm is not installed";
    ASSERT_TRUE(nm.waitForFinished(30000));
    const QString symbols = QString::fromLatin1(nm.readAllStandardOutput());
    for (const char *name : {"_nvebEffectEntryInit", "_nvebEffectEntryExit", "_nvebEffectRegisterAtExitNotifier",
                             "_nvebEffectRegisterNvParseNotifier"})
        EXPECT_TRUE(symbols.contains(QRegularExpression(QStringLiteral(" T %1$").arg(QLatin1String(name)),
                                                        QRegularExpression::MultilineOption)))
            << name;
}

// Ctrl+C in the terminal, kill or a logout ended the game on the spot, and
// the session's settings (options, bindings, an unlocked difficulty), which
// "config.cfg" takes at the end, were lost. They now end it as "quit" does.
TEST(GameProcess, CtrlCKillAndLogoutEndItAsQuitDoes)
{
    linkGameData();
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        QFile::remove(QStringLiteral("config.cfg"));
        testsupport::writeFile(QStringLiteral("autoexec"), "playMovie 0\nbloodLevel 2\nbind x flash\n");
        QProcess game;
        game.setProcessChannelMode(QProcess::MergedChannels);
        game.start(QString::fromUtf8(PELTORIN_EXE), QStringList());
        ASSERT_TRUE(game.waitForStarted(10000));
        QByteArray output;
        QElapsedTimer clock;
        clock.start();
        while (!output.contains("execing autoexec") && clock.elapsed() < 30000 && game.state() == QProcess::Running) {
            game.waitForReadyRead(200);
            output += game.readAll();
        }
        ASSERT_TRUE(output.contains("execing autoexec")) << output.toStdString();
        ASSERT_EQ(::kill(pid_t(game.processId()), signal), 0);
        ASSERT_TRUE(game.waitForFinished(30000));
        output += game.readAll();
        EXPECT_EQ(game.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(game.exitCode(), 0) << output.toStdString();
        const QStringList lines = configLines();
        EXPECT_TRUE(lines.contains(QStringLiteral("bloodLevel 2"))) << output.toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("bind x flash")));
    }
}

// A launcher that logs the game's output and goes away left it writing its
// console lines into a pipe without a reader: the next line killed it, and
// the session's settings with it. The lines now go nowhere and the game
// plays on to its "quit".
TEST(GameProcess, OutputToAPipeWithoutAReaderDoesNotEndIt)
{
    linkGameData();
    testsupport::writeFile(QStringLiteral("autoexec"), "playMovie 0\nbloodLevel 2\nquit\n");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::execl(PELTORIN_EXE, PELTORIN_EXE, static_cast<char *>(nullptr));
        _exit(127);
    }
    ::close(fds[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    EXPECT_TRUE(configLines().contains(QStringLiteral("bloodLevel 2")));
}

// Started outside the folder of its data, or with a damaged "pak0.pak", the
// game opened on an empty red page without a word or a button on it. It now
// stops at start-up: the reason on standard error and in a message box, then
// exit code 1. Each case starts the application in a child process, in a
// folder of its own; the box only reports what it would show.
class BoxReportingApp : public App {
public:
    using App::App;

protected:
    void showStartupError(const QString &text) override
    {
        std::fprintf(stderr, "message box: %s\n", text.toLocal8Bit().constData());
    }
};

void startUpHere()
{
    int argc = 1;
    char arg0[] = "peltorin";
    char *argv[] = {arg0, nullptr};
    BoxReportingApp app(argc, argv);
    app.init();
    std::exit(0);
}

TEST(GameStartup, WithoutItsDataItSaysWhyAndExitsWithOne)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    const QByteArray archive = testsupport::readFile(testsupport::runFile(QStringLiteral("pak0.pak")));
    ASSERT_GT(archive.size(), 300000);
    struct Case {
        const char *what;
        std::function<void()> make;
        const char *text;
    };
    const Case cases[] = {
        {"another folder", [] {}, "The game's data was not found: there is no pak0\\.pak in .*[/]nodata\\. "
                                  "Start the game in the folder that holds its data\\."},
        {"a cut archive", [&] { testsupport::writeFile(QStringLiteral("pak0.pak"), archive.left(300000)); },
         "The game's data cannot be read: pak0\\.pak in .*[/]cut is damaged or is not a game archive\\."},
        {"a pipe", [] { ASSERT_EQ(mkfifo("pak0.pak", 0600), 0); },
         "The game's data cannot be read: pak0\\.pak in .*[/]pipe is damaged or is not a game archive\\."},
        {"a link to nothing", [] { ASSERT_TRUE(QFile::link(QStringLiteral("/nonexistent/pak0.pak"), QStringLiteral("pak0.pak"))); },
         "The game's data was not found: pak0\\.pak in .*[/]link links to /nonexistent/pak0\\.pak, which does not exist\\."},
        {"an archive of something else",
         [] { ASSERT_TRUE(testsupport::writeZip(QStringLiteral("pak0.pak"), {{QStringLiteral("readme.txt"), "hello"}})); },
         "The game's fonts are missing from pak0\\.pak in .*[/]other: the archive is damaged or incomplete\\."},
    };
    const char *const folders[] = {"nodata", "cut", "pipe", "link", "other"};
    const QString home = QDir::currentPath();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir().mkpath(QString::fromLatin1(folders[i])));
        ASSERT_TRUE(QDir::setCurrent(QString::fromLatin1(folders[i])));
        c.make();
        const std::string expected = std::string(c.text) + "\nmessage box: " + c.text + "\n";
        EXPECT_EXIT(startUpHere(), ::testing::ExitedWithCode(1), expected);
        ASSERT_TRUE(QDir::setCurrent(home));
    }
}

// A music or movie archive that does not open is named on the console; the
// game goes on without its data.
TEST(GameProcess, ADamagedArchiveIsNamedOnTheConsole)
{
    linkGameData();
    testsupport::writeFile(QStringLiteral("music.pak"), "PK\x03\x04 not an archive");
    testsupport::writeFile(QStringLiteral("autoexec"), "quit\n");
    const GameRun run = runGame();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("   music.pak cannot be read, its data is not used\n")))
        << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QStringLiteral("pak0.pak"))) << run.output.toStdString();
}

} // namespace
