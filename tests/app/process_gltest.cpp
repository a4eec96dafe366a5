// The game executable as a player starts it, in a folder of its own under
// the X display: the exit status, the "config.cfg" it leaves, and command
// files that misbehave.

#include "tests/support/test_support.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

struct GameRun {
    int exitCode = -1;
    bool crashed = true;
    QString output;
};

// Runs the game in the working folder until it quits (at most 60 s).
GameRun runGame()
{
    QProcess game;
    game.setProcessChannelMode(QProcess::MergedChannels);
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

QStringList configLines()
{
    return QString::fromLatin1(testsupport::readFile(QStringLiteral("config.cfg"))).split(QLatin1Char('\n'));
}

TEST(GameProcess, QuitFromAutoexecEndsWithStatusZeroAndADefaultConfig)
{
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
    testsupport::writeFile(QStringLiteral("autoexec"), "exec autoexec\nquit\n");
    const GameRun run = runGame();
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(run.output.count(QStringLiteral("exec nested too deep, autoexec not run")), 1) << run.output.toStdString();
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

} // namespace
