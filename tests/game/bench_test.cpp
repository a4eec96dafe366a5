// peltorin-bench, run as a process in a game run directory made in the
// test's working directory: the archive and the test map's script.

#include "tests/game/client_fixture.h"

#include "engine/bytes.h"
#include "game/replayfile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

using clienttest::ClientFixture;
using clienttest::frame;
using clienttest::playScriptedGame;
using testsupport::writeFile;

namespace {

// exitCode stays -1 when the tool timed out or crashed. lines holds the standard output split on
// line feeds, with empty lines left out.
struct BenchRun {
    int exitCode = -1;
    QStringList lines;
};

// The tools run with the test's working directory as theirs and need the archive there.
// QFile::copy never overwrites a file, so any old copy is removed first.
class BenchTest : public ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        QFile::remove(QStringLiteral("pak0.pak"));
        ASSERT_TRUE(QFile::copy(testsupport::runFile(QStringLiteral("pak0.pak")), QStringLiteral("pak0.pak")));
    }

    // The tool is looked up in the bench directory beside the run directory. After 60 seconds it
    // is killed and the test fails, and the empty run comes back. Only standard output is read.
    BenchRun bench(const QStringList &arguments, const QString &tool = QStringLiteral("peltorin-bench"))
    {
        const QString program = QDir(testsupport::runDir() + QStringLiteral("/../bench")).absoluteFilePath(tool);
        EXPECT_TRUE(QFile::exists(program)) << program.toStdString();
        QProcess process;
        process.setWorkingDirectory(QDir::currentPath());
        process.start(program, arguments);
        BenchRun run;
        if (!process.waitForFinished(60000)) {
            process.kill();
            ADD_FAILURE() << tool.toStdString() << " did not finish";
            return run;
        }
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.lines = QString::fromLocal8Bit(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return run;
    }

    // The first line that starts with the file name and a space is taken as that file's result. An
    // empty string comes back when there is none, and the callers' startsWith and contains checks
    // then fail on it.
    static QString resultLine(const BenchRun &run, const QString &file)
    {
        for (const QString &line : run.lines) {
            if (line.startsWith(file + QLatin1Char(' ')))
                return line;
        }
        return QString();
    }

    // Records one minute with the recorder's arguments and OUT, then runs the
    // recording in the benchmark: 2400 frames, the live end's digest.
    // Returns the recorder's lines.
    QStringList expectRecordingReplaysLive(QStringList args, const QString &out)
    {
        // OUT is always the last argument, after the caller's own. One minute at 2400 frames works
        // out to 40 frames a second.
        args << QStringLiteral("--minutes") << QStringLiteral("1") << out;
        const BenchRun recorded = bench(args, QStringLiteral("peltorin-survival-recorder"));
        EXPECT_EQ(recorded.exitCode, 0) << recorded.lines.join('\n').toStdString();
        const QString live = resultLine(recorded, out);
        EXPECT_TRUE(live.startsWith(out + QStringLiteral(" frames=2400 "))) << live.toStdString();

        const BenchRun run = bench({out});
        EXPECT_EQ(run.exitCode, 0);
        const QString line = resultLine(run, out);
        EXPECT_TRUE(line.contains(QStringLiteral(" frames=2400 "))) << line.toStdString();
        // The text after " digest=" must match between the recorder's live line and the
        // benchmark's line for the same file.
        EXPECT_EQ(line.section(QStringLiteral(" digest="), 1), live.section(QStringLiteral(" digest="), 1));
        return recorded.lines;
    }

    // The soldier's experience at the end, from the recorder's lines.
    static double experienceIn(const QStringList &lines)
    {
        // The pattern is compiled once and shared. The first line that matches wins, and a missing
        // value returns -1, so the callers' comparisons with 0 fail as well.
        static const QRegularExpression pattern(QStringLiteral("soldier experience (\\d+),"));
        for (const QString &line : lines) {
            const QRegularExpressionMatch m = pattern.match(line);
            if (m.hasMatch())
                return m.captured(1).toDouble();
        }
        ADD_FAILURE() << "no experience in " << lines.join('\n').toStdString();
        return -1.0;
    }
};

QString hex(uint64_t v)
{
    // Zero-padded to 16 lowercase hex digits, the form the tool prints: 255 gives
    // "00000000000000ff".
    return QString::number(qulonglong(v), 16).rightJustified(16, QLatin1Char('0'));
}

// The trace is asked for every 50 frames. A 200-frame game then yields 4 trace lines, at 50, 100,
// 150 and 200, and the last must carry the live game's digest. The second run must also give the
// first run's digest.
TEST_F(BenchTest, ReplaysTheLiveGameToItsDigestOnEveryRun)
{
    const clienttest::LiveGame live = playScriptedGame(*client, clock, 200);
    client.reset();
    QFile::copy(lastReplayPath(), QStringLiteral("game.zvr"));

    const QRegularExpression pattern(QStringLiteral(
        "^game\\.zvr frames=(\\d+) game_ms=(\\d+) wall_ms=([0-9.]+) speed=([0-9.]+) digest=([0-9a-f]{16})$"));
    QString first;
    for (int runIndex = 0; runIndex < 2; ++runIndex) {
        const BenchRun run = bench({QStringLiteral("--trace"), QStringLiteral("50"), QStringLiteral("game.zvr")});
        EXPECT_EQ(run.exitCode, 0);
        const QString line = resultLine(run, QStringLiteral("game.zvr"));
        const QRegularExpressionMatch m = pattern.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString() << "\n" << run.lines.join('\n').toStdString();
        EXPECT_EQ(m.captured(1).toInt(), live.frames);
        EXPECT_EQ(m.captured(2).toInt(), live.gameTime);
        EXPECT_EQ(m.captured(5), hex(live.digest));
        const QStringList traces = run.lines.filter(QRegularExpression(QStringLiteral("^frame=\\d+ digest=[0-9a-f]{16}$")));
        ASSERT_EQ(traces.size(), 4);
        EXPECT_TRUE(traces[0].startsWith(QStringLiteral("frame=50 ")));
        EXPECT_EQ(traces[3], QStringLiteral("frame=200 digest=") + hex(live.digest));
        if (runIndex == 0)
            first = line.section(QStringLiteral(" digest="), 1);
        else
            EXPECT_EQ(line.section(QStringLiteral(" digest="), 1), first);
    }
}

QByteArray header(const QString &map)
{
    ReplayHeader h;
    h.gameName = map;
    // A header with one player, numbered 1. The frames below are written for that player.
    SetupPlayer *p = h.setup.addPlayer(1);
    p->name = QStringLiteral("alpha");
    p->person = 2;
    return encodeReplayHeader(h);
}


TEST_F(BenchTest, MalformedReplaysGiveTheReadersCodes)
{
    // Two CmdFlash frames for player 1, a short game that runs whole when appended to a valid
    // header.
    const QByteArray frames = frame(1, CmdFlash) + frame(1, CmdFlash);
    QByteArray otherVersion = header(QStringLiteral("test"));
    // Overwriting byte 16 makes the reader report code 2.
    otherVersion[16] = 9;
    QByteArray manyPlayers = header(QStringLiteral("test"));
    {
        ByteWriter count;
        count.u32(1000);
        // The count 1000 overwrites the last four bytes of the fixed-size header, and the reader
        // reports code 3.
        manyPlayers.replace(ReplayHeader::FixedSize - 4, 4, count.data());
    }
    struct Case {
        const char *file;
        QByteArray bytes; // null: no file
        int code;
        int frames = 0; // frames run, for a replay that runs
    };
    const Case cases[] = {
        {"missing.zvr", QByteArray(), 1},
        {"text.zvr", QByteArray("this is no replay, just text"), 1},
        {"version.zvr", otherVersion, 2},
        {"cut.zvr", header(QStringLiteral("test")).left(100), 3},
        {"players.zvr", manyPlayers, 3},
        {"nomap.zvr", header(QStringLiteral("nomap")), 4},
        {"empty.zvr", header(QStringLiteral("test")), 0}, // a game of no frames
        {"frames.zvr", header(QStringLiteral("test")) + frames, 0, 2},
        // Frames that cannot run whole: the end is not the recorded game's.
        {"cutframe.zvr", header(QStringLiteral("test")) + frames + frame(1, CmdWeapon, "\2").left(2), 3},
        {"noplayer.zvr", header(QStringLiteral("test")) + frames + frame(2, CmdFlash) + frames, 3},
        {"badcommand.zvr", header(QStringLiteral("test")) + frames + frame(1, CmdAim, "abc") + frames, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = QString::fromLatin1(c.file);
        // A null QByteArray writes no file, unlike an empty but non-null one. The missing.zvr case
        // depends on that.
        if (!c.bytes.isNull())
            writeFile(file, c.bytes);
        const BenchRun run = bench({file});
        EXPECT_EQ(run.exitCode, c.code);
        const QString line = resultLine(run, file);
        if (c.code == 0)
            EXPECT_TRUE(line.contains(QStringLiteral(" frames=%1 ").arg(c.frames))) << line.toStdString();
        else
            EXPECT_TRUE(line.startsWith(file + QStringLiteral(" error=") + QString::number(c.code))) << line.toStdString();
    }

    // Several files: each gets its line; the first failure gives the status.
    const BenchRun mixed = bench({QStringLiteral("empty.zvr"), QStringLiteral("version.zvr"), QStringLiteral("nomap.zvr")});
    // empty.zvr succeeds, version.zvr fails with 2 and nomap.zvr with 4. The exit status is 2, the
    // first failure's code, and nomap.zvr still gets its line, so the run goes on after a failure.
    EXPECT_EQ(mixed.exitCode, 2);
    EXPECT_FALSE(resultLine(mixed, QStringLiteral("empty.zvr")).isEmpty());
    EXPECT_FALSE(resultLine(mixed, QStringLiteral("nomap.zvr")).isEmpty());
}

TEST_F(BenchTest, TheSurvivalRecorderKeepsItsRecordingWhateverItsOutputName)
{
    // OUT may be the recording itself ("replays/last.zvr" under any spelling).
    for (const QString &out : {QStringLiteral("survival.zvr"), lastReplayPath(), QStringLiteral("./") + lastReplayPath()}) {
        SCOPED_TRACE(out.toStdString());
        // The same recording is checked under each spelling of the output name, with no extra
        // recorder arguments.
        expectRecordingReplaysLive({}, out);
    }
}

// A campaign mission recorded live through the controller runs to the same
// world in the benchmark.
TEST_F(BenchTest, ACampaignMissionRecordedLiveGivesTheSameDigestInTheBenchmark)
{
    const QString out = QStringLiteral("e1m1.zvr");
    expectRecordingReplaysLive({QStringLiteral("--map"), QStringLiteral("e1m1")}, out);
    // An unknown map must make the recorder exit with status 64.
    const BenchRun bad = bench({QStringLiteral("--map"), QStringLiteral("e9m1"), out}, QStringLiteral("peltorin-survival-recorder"));
    EXPECT_EQ(bad.exitCode, 64);
}

// In a later mission the recorder's soldier carries the guns a player would
// have carried in and kills; unarmed he kills nothing (the object-cap case).
// Either recording replays to its live end.
TEST_F(BenchTest, TheRecordersSoldierFightsACampaignMissionArmedUnlessToldNotTo)
{
    const QStringList armed = expectRecordingReplaysLive({QStringLiteral("--map"), QStringLiteral("e1m7")}, QStringLiteral("armed.zvr"));
    // The armed soldier must end with some experience, while the unarmed run must end with exactly
    // 0.
    EXPECT_GT(experienceIn(armed), 0.0);
    const QStringList unarmed = expectRecordingReplaysLive(
        {QStringLiteral("--map"), QStringLiteral("e1m7"), QStringLiteral("--unarmed")}, QStringLiteral("unarmed.zvr"));
    EXPECT_EQ(experienceIn(unarmed), 0.0);
}

} // namespace
