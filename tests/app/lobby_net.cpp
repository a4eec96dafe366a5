// Two game processes on loopback, each played by synthetic input: one hosts
// a two-player survival from its main menu, the other joins through
// "connect"; both take seats, persons and colours, get ready, hear the
// countdown, leave the loading page and play. Their recordings carry the same
// seed and players and their worlds agree at the same frame. The game's
// port 4112 is fixed: one such test at a time.

#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

struct Player {
    QString dir;
    std::unique_ptr<QProcess> process;
    QStringList result;

    QStringList values(const QString &key) const
    {
        QStringList out;
        for (const QString &line : result)
            if (line.startsWith(key + QLatin1Char('=')))
                out << line.mid(key.size() + 1);
        return out;
    }
};

// A folder of the player's own (named for the role unless given) with the
// game's archives and a windowed, movie-less configuration.
void startPlayer(Player &p, const QString &role, const QStringList &extra = QStringList(),
                 const QString &folder = QString())
{
    p.dir = QDir::current().absoluteFilePath(folder.isEmpty() ? role : folder);
    QDir().mkpath(p.dir);
    for (const char *pak : {"pak0.pak", "movie.pak", "music.pak"})
        QFile::link(testsupport::runFile(QLatin1String(pak)), p.dir + QLatin1Char('/') + QLatin1String(pak));
    testsupport::writeFile(p.dir + QStringLiteral("/config.cfg"), "playMovie 0\nr_fullscreen 0\n");
    for (const char *file : {"/result.txt", "/frames.txt"})
        QFile::remove(p.dir + QLatin1String(file));
    p.process = std::make_unique<QProcess>();
    p.process->setWorkingDirectory(p.dir);
    p.process->setProcessChannelMode(QProcess::MergedChannels);
    p.process->setStandardOutputFile(p.dir + QStringLiteral("/output.txt"));
    p.process->start(QString::fromUtf8(PELTORIN_LOBBY_DRIVER), QStringList{role} + extra);
}

void finishPlayer(Player &p)
{
    if (!p.process->waitForFinished(120000)) {
        p.process->kill();
        p.process->waitForFinished();
    }
    p.result = QString::fromUtf8(testsupport::readFile(p.dir + QStringLiteral("/result.txt"))).split(QLatin1Char('\n'));
}

// What a player's driver wrote and the end of its console, for a failure.
std::string output(const Player &p)
{
    return (p.result.join(QLatin1Char('\n')) + QStringLiteral("\n--- output ---\n")
            + QString::fromLocal8Bit(testsupport::readFile(p.dir + QStringLiteral("/output.txt"))).right(3000))
        .toStdString();
}

// The recording's players as "name person colour", sorted.
QStringList seatsOf(const Player &p)
{
    QStringList seats;
    for (const QString &player : p.values(QStringLiteral("player")))
        seats << player.section(QLatin1Char(' '), 1);
    seats.sort();
    return seats;
}

// A host and a guest, with the driver's extra arguments, played to their
// ends; both must end well.
void playHostAndGuest(Player &host, Player &guest, const QStringList &extra = QStringList())
{
    startPlayer(host, QStringLiteral("host"), extra);
    ASSERT_TRUE(host.process->waitForStarted(10000));
    startPlayer(guest, QStringLiteral("join"), extra);
    ASSERT_TRUE(guest.process->waitForStarted(10000));
    finishPlayer(host);
    finishPlayer(guest);
    EXPECT_EQ(host.process->exitCode(), 0) << output(host);
    EXPECT_EQ(guest.process->exitCode(), 0) << output(guest);
}

TEST(LobbyNet, TwoProcessesHostJoinAndPlayTheSameGame)
{
    Player host, guest;
    ASSERT_NO_FATAL_FAILURE(playHostAndGuest(host, guest));

    for (const Player *p : {&host, &guest}) {
        EXPECT_EQ(p->values(QStringLiteral("replay")), QStringList{QStringLiteral("0")}) << output(*p);
        // The countdown reached both lobbies.
        const QStringList chat = p->values(QStringLiteral("chat"));
        for (const char *line : {"Server : starting in 3...", "Server : 2...", "Server : 1...", "Server : 0..."})
            EXPECT_TRUE(chat.contains(QLatin1String(line))) << line << "\n" << output(*p);
        // The seats as taken, each with its person and colour; the recording
        // lists the players in the order of their connections, whichever
        // came first.
        EXPECT_EQ(seatsOf(*p), (QStringList{QStringLiteral("Ann 2 1,0,0"), QStringLiteral("Bo 3 0,1,0")})) << output(*p);
    }
    EXPECT_EQ(host.values(QStringLiteral("own")), QStringList{QStringLiteral("2 1,0,0")}) << output(host);
    EXPECT_EQ(guest.values(QStringLiteral("own")), QStringList{QStringLiteral("3 0,1,0")}) << output(guest);
    ASSERT_EQ(host.values(QStringLiteral("seed")).size(), 1);
    EXPECT_EQ(host.values(QStringLiteral("seed")), guest.values(QStringLiteral("seed")));
    EXPECT_EQ(host.values(QStringLiteral("player")), guest.values(QStringLiteral("player")));
    ASSERT_EQ(host.values(QStringLiteral("digest")).size(), 1);
    EXPECT_NE(host.values(QStringLiteral("digest")).first(), QStringLiteral("0000000000000000"));
    EXPECT_EQ(host.values(QStringLiteral("digest")), guest.values(QStringLiteral("digest")));
}

// A campaign mission for two: the host starts a two-player quest, the other
// joins it; both are killed, the defeat's statistics offer the mission again
// (and nothing further), and "replay" on both brings the same mission back,
// played in step once more.
TEST(LobbyNet, TwoPlayersLoseAQuestMissionAndPlayItAgain)
{
    Player host, guest;
    ASSERT_NO_FATAL_FAILURE(playHostAndGuest(host, guest, {QStringLiteral("quest")}));
    for (const Player *p : {&host, &guest}) {
        EXPECT_EQ(p->values(QStringLiteral("game")), QStringList{QStringLiteral("e1m1")}) << output(*p);
        // The players' folders hold no translation: the box shows its key.
        EXPECT_EQ(p->values(QStringLiteral("end")), QStringList{QStringLiteral("defeat")}) << output(*p);
        EXPECT_EQ(p->values(QStringLiteral("replayEnabled")), QStringList{QStringLiteral("1")}) << output(*p);
        EXPECT_EQ(p->values(QStringLiteral("continueEnabled")), QStringList{QStringLiteral("0")}) << output(*p);
        EXPECT_EQ(p->values(QStringLiteral("again")), QStringList{QStringLiteral("e1m1")}) << output(*p);
    }
    ASSERT_EQ(host.values(QStringLiteral("digest")).size(), 1);
    EXPECT_NE(host.values(QStringLiteral("digest")).first(), QStringLiteral("0000000000000000"));
    EXPECT_EQ(host.values(QStringLiteral("digest")), guest.values(QStringLiteral("digest")));
}

// A survival for four: the host and three who join, each in its own seat,
// choosing its person and colour in the lobby by mouse (the last player
// mixes its colour in the colour dialog). Every player's recording holds all
// four choices in their seats, each player leads the soldier of the person
// and colour it chose, and all play the same game.
TEST(LobbyNet, FourPlayersEachPlayThePersonAndColourChosenInTheirSeats)
{
    struct Seat {
        const char *folder, *name, *own;
    };
    const Seat seats[] = {{"host", "Ann", "2 1,0,0"}, {"join", "Bo", "3 0,1,0"}, {"join3", "Cid", "1 0,0,1"},
                          {"join4", "Dee", "0 1,1,0"}};
    Player players[4];
    for (int i = 0; i < 4; ++i) {
        QStringList others;
        for (int j = 0; j < 4; ++j)
            if (j != i)
                others << QLatin1String(seats[j].folder);
        const QStringList extra{QStringLiteral("players=4"), QStringLiteral("seat=%1").arg(i + 1),
                                QStringLiteral("name=%1").arg(QLatin1String(seats[i].name)),
                                QStringLiteral("others=") + others.join(QLatin1Char(','))};
        startPlayer(players[i], i == 0 ? QStringLiteral("host") : QStringLiteral("join"), extra,
                    QLatin1String(seats[i].folder));
        ASSERT_TRUE(players[i].process->waitForStarted(10000));
    }
    for (Player &p : players)
        finishPlayer(p);

    const QStringList chosen{QStringLiteral("Ann 2 1,0,0"), QStringLiteral("Bo 3 0,1,0"), QStringLiteral("Cid 1 0,0,1"),
                             QStringLiteral("Dee 0 1,1,0")};
    for (int i = 0; i < 4; ++i) {
        const Player &p = players[i];
        EXPECT_EQ(p.process->exitCode(), 0) << output(p);
        EXPECT_EQ(p.values(QStringLiteral("replay")), QStringList{QStringLiteral("0")}) << output(p);
        EXPECT_EQ(seatsOf(p), chosen) << output(p);
        EXPECT_EQ(p.values(QStringLiteral("own")), QStringList{QLatin1String(seats[i].own)}) << output(p);
        EXPECT_EQ(p.values(QStringLiteral("seed")), players[0].values(QStringLiteral("seed"))) << output(p);
        EXPECT_EQ(p.values(QStringLiteral("player")), players[0].values(QStringLiteral("player"))) << output(p);
        EXPECT_EQ(p.values(QStringLiteral("digest")), players[0].values(QStringLiteral("digest"))) << output(p);
    }
    ASSERT_EQ(players[0].values(QStringLiteral("digest")).size(), 1);
    EXPECT_NE(players[0].values(QStringLiteral("digest")).first(), QStringLiteral("0000000000000000"));
}

} // namespace
