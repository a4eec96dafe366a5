// The golden replays of tests/data/golden: recordings made by the project's
// own recorders, each listed in "replays.txt" with the frames, game time and
// final digest it must end at. peltorin-bench plays them all in a run
// directory holding the generated archive; a build (or a compiler) that
// computes the game differently fails here.

#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

const QString GoldenDir = QStringLiteral(PELTORIN_SOURCE_DIR "/tests/data/golden");

struct Golden {
    QString file;
    QString expected; // "frames=N game_ms=T digest=H"
};

// The manifest's lines: "FILE frames=N game_ms=T digest=H", '#' comments.
QList<Golden> readManifest(QStringList &malformed)
{
    const QRegularExpression line(
        QStringLiteral("^(\\S+\\.zvr) (frames=\\d+ game_ms=\\d+ digest=[0-9a-f]{16})$"));
    QList<Golden> out;
    const QString text = QString::fromUtf8(testsupport::readFile(GoldenDir + QStringLiteral("/replays.txt")));
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString l = raw.trimmed();
        if (l.isEmpty() || l.startsWith(QLatin1Char('#')))
            continue;
        const QRegularExpressionMatch m = line.match(l);
        if (m.hasMatch())
            out.append({m.captured(1), m.captured(2)});
        else
            malformed << l;
    }
    return out;
}

// Every replay of the folder is listed once, and every listed one exists.
TEST(GoldenReplays, TheManifestListsEveryReplayOfTheFolder)
{
    QStringList malformed;
    const QList<Golden> golden = readManifest(malformed);
    EXPECT_TRUE(malformed.isEmpty()) << malformed.join('\n').toStdString();
    ASSERT_GE(golden.size(), 2);
    QSet<QString> listed;
    for (const Golden &g : golden) {
        EXPECT_FALSE(listed.contains(g.file)) << "listed twice: " << g.file.toStdString();
        listed.insert(g.file);
        EXPECT_TRUE(QFile::exists(GoldenDir + QLatin1Char('/') + g.file)) << g.file.toStdString();
    }
    for (const QString &file : QDir(GoldenDir).entryList({QStringLiteral("*.zvr")}, QDir::Files))
        EXPECT_TRUE(listed.contains(file)) << "not in replays.txt: " << file.toStdString();
}

TEST(GoldenReplays, PeltorinBenchPlaysEachToItsRecordedEnd)
{
    QStringList malformed;
    const QList<Golden> golden = readManifest(malformed);
    ASSERT_FALSE(golden.isEmpty());
    ASSERT_TRUE(QFile::copy(testsupport::runFile(QStringLiteral("pak0.pak")), QStringLiteral("pak0.pak")));
    QStringList files;
    for (const Golden &g : golden) {
        ASSERT_TRUE(QFile::copy(GoldenDir + QLatin1Char('/') + g.file, g.file)) << g.file.toStdString();
        files << g.file;
    }

    QProcess bench;
    bench.setWorkingDirectory(QDir::currentPath());
    bench.start(QStringLiteral(PELTORIN_BENCH), files);
    ASSERT_TRUE(bench.waitForFinished(240000)) << "peltorin-bench did not finish";
    const QString output = QString::fromLocal8Bit(bench.readAllStandardOutput());
    EXPECT_EQ(bench.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(bench.exitCode(), 0) << output.toStdString();

    // "FILE frames=N game_ms=T wall_ms=W speed=R digest=H": the wall time
    // and speed are the machine's, the rest the game's.
    const QRegularExpression result(QStringLiteral(
        "^(\\S+) (frames=\\d+ game_ms=\\d+) wall_ms=[0-9.]+ speed=[0-9.]+ (digest=[0-9a-f]{16})$"));
    QMap<QString, QString> played;
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = result.match(line);
        if (m.hasMatch())
            played.insert(m.captured(1), m.captured(2) + QLatin1Char(' ') + m.captured(3));
    }
    for (const Golden &g : golden) {
        SCOPED_TRACE(g.file.toStdString());
        ASSERT_TRUE(played.contains(g.file)) << output.toStdString();
        EXPECT_EQ(played.value(g.file).toStdString(), g.expected.toStdString());
    }
}

} // namespace
