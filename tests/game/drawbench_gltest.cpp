// peltorin-draw-bench, run as a process under the tests' X display in a game
// run directory made in the test's working directory (the archive and a
// golden replay): it draws the frames asked for, prints their rate and the
// whole replay's, saves the last frame and exits cleanly (a crash at exit
// also lost the buffered figures); bad arguments give the usage.

#include "game/client.h"
#include "game/replayfile.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The golden replay's directory in the source tree, from a build-time macro; SetUp copies the
// replay out of it.
const QString GoldenDir = QStringLiteral(PELTORIN_SOURCE_DIR "/tests/data/golden");
// Two minutes of survival: 4800 frames.
const QString Replay = QStringLiteral("survival-walk.zvr");
// The exit code the usage cases expect; a missing replay exits with 1 instead.
constexpr int UsageExit = 64;

// The outcome of one run, with standard output and error kept apart: rates are looked for on the
// first, error lines on the second.
struct DrawBenchRun {
    int exitCode = -1; // -1: it crashed or did not finish
    QString out, err;
};

// SetUp copies the archive and the replay into the current directory, which drawBench also makes
// the process's working directory.
class DrawBench : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If either copy fails the test stops, since the process would find no game data.
        ASSERT_TRUE(QFile::copy(testsupport::runFile(QStringLiteral("pak0.pak")), QStringLiteral("pak0.pak")));
        ASSERT_TRUE(QFile::copy(GoldenDir + QLatin1Char('/') + Replay, Replay));
    }

    // Waits at most 120000 ms. On timeout it kills the process and waits again so it is reaped,
    // records a failure and returns the default exit code -1. Output is read only after the
    // process ends.
    static DrawBenchRun drawBench(const QStringList &arguments)
    {
        QProcess process;
        process.setWorkingDirectory(QDir::currentPath());
        process.start(QStringLiteral(PELTORIN_DRAW_BENCH), arguments);
        DrawBenchRun run;
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "peltorin-draw-bench did not finish";
            return run;
        }
        // A crash reports -1 whatever exit code Qt holds, so a crash at exit can never pass as 0.
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        run.err = QString::fromLocal8Bit(process.readAllStandardError());
        return run;
    }
};

// With --from 60 and --frames 20, the part line must name frames 60 to 80. The whole-replay line
// counts 80 frames (60 + 20), so the run ends at the last frame asked for rather than playing the
// replay to its end.
TEST_F(DrawBench, DrawsTheFramesAskedForPrintsTheirRatesAndSavesTheLastFrame)
{
    const DrawBenchRun run = drawBench({QStringLiteral("--size"), QStringLiteral("1280x960"), QStringLiteral("--from"),
                                        QStringLiteral("60"), QStringLiteral("--frames"), QStringLiteral("20"),
                                        QStringLiteral("--shot"), QStringLiteral("last.png"), Replay});
    // Both streams are joined only for failure messages.
    const std::string output = (run.out + run.err).toStdString();
    EXPECT_EQ(run.exitCode, 0) << output;

    // MultilineOption makes ^ and $ match at each line, so these lines may sit among other output.
    const QRegularExpression drawnPart(
        QStringLiteral("^survival-walk\\.zvr: frames 60 to 80 drawn at [0-9.]+ frames per second \\(.*\\)$"),
        QRegularExpression::MultilineOption);
    EXPECT_TRUE(drawnPart.match(run.out).hasMatch()) << output;
    const QRegularExpression wholeReplay(
        QStringLiteral("^survival-walk\\.zvr: 80 frames drawn at 1280x960 in [0-9.]+ s: [0-9.]+ frames per second "
                       "\\(at most \\d+ objects, \\d+ effects\\)$"),
        QRegularExpression::MultilineOption);
    EXPECT_TRUE(wholeReplay.match(run.out).hasMatch()) << output;

    ASSERT_TRUE(QFile::exists(QStringLiteral("last.png")));
    const QImage shot(QStringLiteral("last.png"));
    ASSERT_EQ(shot.size(), QSize(1280, 960));
    const QRgb first = shot.pixel(0, 0);
    // Compares each pixel with the top-left one and stops at the first difference; an
    // all-one-colour frame means nothing was drawn.
    bool varied = false;
    for (int y = 0; y < shot.height() && !varied; ++y)
        for (int x = 0; x < shot.width() && !varied; ++x)
            varied = shot.pixel(x, y) != first;
    EXPECT_TRUE(varied) << "the last frame is all one colour";
}

TEST_F(DrawBench, BadArgumentsGiveTheUsageAndAMissingReplayItsError)
{
    const QString usage = QStringLiteral("usage: peltorin-draw-bench ");
    // Built from the client's own error text, so the case follows its wording, prefixed by the
    // file name.
    const QString notReplay = QStringLiteral("missing.zvr: ") + Client::replayErrorMessage(ReplayNotReplay);
    struct Case {
        const char *what;
        QStringList arguments;
        int exitCode;
        QString message; // the start of a line on standard error
    };
    // An unknown pass, a size that is no video mode, and no file all give the usage exit; only an
    // unreadable replay exits with 1.
    const Case cases[] = {
        {"an unknown pass to skip", {QStringLiteral("--skip"), QStringLiteral("shadows,clouds"), Replay}, UsageExit, usage},
        {"a size that is no video mode", {QStringLiteral("--size"), QStringLiteral("1000x700"), Replay}, UsageExit, usage},
        {"no file", {QStringLiteral("--frames"), QStringLiteral("5")}, UsageExit, usage},
        {"a missing replay", {QStringLiteral("--frames"), QStringLiteral("5"), QStringLiteral("missing.zvr")}, 1, notReplay},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const DrawBenchRun run = drawBench(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << (run.out + run.err).toStdString();
        // The message is escaped so it matches literally, and anchored at a line start.
        const QRegularExpression line(QStringLiteral("^") + QRegularExpression::escape(c.message),
                                      QRegularExpression::MultilineOption);
        EXPECT_TRUE(line.match(run.err).hasMatch()) << run.err.toStdString();
        // No case may print a rate, so a run that fails its arguments draws no frames.
        EXPECT_FALSE(run.out.contains(QStringLiteral("frames per second"))) << run.out.toStdString();
    }
}

} // namespace
