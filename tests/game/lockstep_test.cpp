// Lock-step end to end: a host and three clients, each a process of its own
// on loopback, play a scripted quest mission and then the next mission of the
// saved quest (joined anew, so every soldier comes from the records the
// server's hello carries). Every process prints the world digest at fixed
// frames; all must agree with each other and with the host's replay run
// through peltorin-bench.

#include "game/gamesetup.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>
#include <memory>

#ifndef PELTORIN_LOCKSTEP_DRIVER
#error "the lock-step test needs the driver's path"
#endif

namespace {

constexpr int Frames = 200;
constexpr int Trace = 20;

struct PeerRun {
    QStringList trace; // "frame=F digest=H" lines and the final one
    QString all;
    int exitCode = -1;
};

// A working folder for one peer: the archive and the two missions' maps.
QString makePeerDir(const QString &name)
{
    const QString dir = QDir::current().absoluteFilePath(name);
    QDir().mkpath(dir + QStringLiteral("/maps"));
    EXPECT_TRUE(QFile::link(testsupport::runFile(QStringLiteral("pak0.pak")), dir + QStringLiteral("/pak0.pak")));
    const QByteArray map = testsupport::readFile(QStringLiteral(PELTORIN_SOURCE_DIR "/data/files/pak0/maps/test.map"));
    for (const char *mission : {"e1m1", "e1m2"}) {
        testsupport::writeFile(dir + QStringLiteral("/maps/%1.map").arg(QLatin1String(mission)), map);
        testsupport::writeFile(dir + QStringLiteral("/maps/%1.scr").arg(QLatin1String(mission)), QByteArray());
    }
    return dir;
}

std::unique_ptr<QProcess> startPeer(const QString &dir, const QStringList &args)
{
    auto p = std::make_unique<QProcess>();
    p->setWorkingDirectory(dir);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(QStringLiteral(PELTORIN_LOCKSTEP_DRIVER), args);
    EXPECT_TRUE(p->waitForStarted(5000));
    return p;
}

PeerRun collect(QProcess &p, const QByteArray &already = QByteArray())
{
    PeerRun run;
    EXPECT_TRUE(p.waitForFinished(60000)) << "a peer did not finish";
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.all = QString::fromLocal8Bit(already + p.readAll());
    for (const QString &line : run.all.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("frame=")) || line.startsWith(QLatin1String("final ")))
            run.trace << line.trimmed();
    }
    return run;
}

// One mission: the host (seat 1) and clients in seats 2..4.
std::vector<PeerRun> playMission(const QStringList &dirs, int mission)
{
    QStringList hostArgs{QStringLiteral("--host"), QStringLiteral("--players"), QStringLiteral("4"),
                         QStringLiteral("--episode"), QStringLiteral("1"), QStringLiteral("--mission"),
                         QString::number(mission), QStringLiteral("--frames"), QString::number(Frames),
                         QStringLiteral("--trace"), QString::number(Trace), QStringLiteral("--countdown"),
                         QStringLiteral("50")};
    if (mission > 1)
        hostArgs << QStringLiteral("--load-quest");
    auto host = startPeer(dirs[0], hostArgs);

    // The host prints the port it listens on.
    QByteArray hostOut;
    int port = 0;
    QElapsedTimer t;
    t.start();
    while (port == 0 && t.elapsed() < 10000 && host->state() != QProcess::NotRunning) {
        host->waitForReadyRead(100);
        hostOut += host->readAll();
        const int at = hostOut.indexOf("port=");
        const int end = at >= 0 ? hostOut.indexOf('\n', at) : -1;
        if (end > at)
            port = hostOut.mid(at + 5, end - at - 5).trimmed().toInt();
    }
    EXPECT_NE(port, 0) << hostOut.constData();
    std::vector<std::unique_ptr<QProcess>> clients;
    if (port != 0) {
        for (int seat = 2; seat <= 4; ++seat) {
            clients.push_back(startPeer(dirs[seat - 1],
                                        {QStringLiteral("--join"), QString::number(port), QStringLiteral("--seat"),
                                         QString::number(seat), QStringLiteral("--frames"), QString::number(Frames),
                                         QStringLiteral("--trace"), QString::number(Trace)}));
        }
    }
    std::vector<PeerRun> runs;
    runs.push_back(collect(*host, hostOut));
    for (auto &c : clients)
        runs.push_back(collect(*c));
    return runs;
}

// The host's recording played at once by the benchmark, with its trace.
PeerRun benchReplay(const QString &dir, int mission)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(PELTORIN_BENCH),
            {QStringLiteral("--trace"), QString::number(Trace), QStringLiteral("replays/mission%1.zvr").arg(mission)});
    EXPECT_TRUE(p.waitForStarted(5000));
    PeerRun run = collect(p);
    // Its summary line ends with the digest at the end.
    for (const QString &line : run.all.split(QLatin1Char('\n'))) {
        const int at = line.indexOf(QLatin1String(" digest="));
        if (line.startsWith(QLatin1String("replays/")) && at > 0)
            run.trace << QStringLiteral("final frame=%1 digest=%2").arg(Frames).arg(line.mid(at + 8).trimmed());
    }
    return run;
}

void expectLockStep(const std::vector<PeerRun> &runs, const PeerRun &replay, int mission)
{
    ASSERT_EQ(runs.size(), 4u);
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].exitCode, 0) << "mission " << mission << " peer " << i << ":\n"
                                       << runs[i].all.toStdString();
    }
    // Every trace frame and the final digest.
    ASSERT_EQ(runs[0].trace.size(), Frames / Trace + 1) << runs[0].all.toStdString();
    for (size_t i = 1; i < runs.size(); ++i)
        EXPECT_EQ(runs[i].trace, runs[0].trace) << "mission " << mission << ": peer " << i << " left lock-step";
    EXPECT_EQ(replay.exitCode, 0) << replay.all.toStdString();
    EXPECT_EQ(replay.trace, runs[0].trace) << "mission " << mission << ": the replay differs from the game\n"
                                           << replay.all.toStdString();
}

} // namespace

#ifdef PELTORIN_BENCH
TEST(LockstepTest, FourProcessesStayInLockStepThroughTwoQuestMissionsAndMatchTheReplay)
{
    const QStringList dirs{makePeerDir(QStringLiteral("host")), makePeerDir(QStringLiteral("peer2")),
                           makePeerDir(QStringLiteral("peer3")), makePeerDir(QStringLiteral("peer4"))};

    const std::vector<PeerRun> first = playMission(dirs, 1);
    expectLockStep(first, benchReplay(dirs[0], 1), 1);

    // The won mission carried every soldier into the next one, weapons in
    // hand included: the second mission starts from those records.
    GameSetup quest;
    QString error;
    ASSERT_TRUE(GameSetup::fromSaveBytes(testsupport::readFile(dirs[0] + QStringLiteral("/replays/lockstep/quest.sav")),
                                         quest, &error))
        << error.toStdString();
    ASSERT_EQ(quest.playerCount(), 4);
    int inHand = 0;
    for (int i = 1; i <= 4; ++i) {
        const MissionRecord *r = quest.player(i)->mission(102);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->available, 1);
        inHand += r->currentWeapon > 1 ? 1 : 0;
    }
    EXPECT_GT(inHand, 0) << "no soldier carries a weapon other than the first: the test would not see a lost one";

    const std::vector<PeerRun> second = playMission(dirs, 2);
    expectLockStep(second, benchReplay(dirs[0], 2), 2);
    // A different game: not the first mission's digests again.
    EXPECT_NE(second[0].trace.last(), first[0].trace.last());
}
#endif
