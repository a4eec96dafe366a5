// A server that falls silent (its machine hangs, its cable is pulled: no
// close ever arrives) is a lost connection for its players, found by the
// client's watch; a server that is only quiet for a while (holding the game
// for a lagging player, its host loading the map, this process loading its
// own) is not. Silence is measured on a ManualClock; the watch is run by
// hand, as its timer would run it.

#include "engine/console.h"
#include "engine/net/gclient.h"
#include "engine/net/gserver.h"
#include "game/clientnet.h"
#include "game/server.h"
#include "tests/game/client_fixture.h"
#include "tests/game/protocol_test_util.h"

#include <QEvent>
#include <QTcpServer>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace protocol;
using namespace prototest;
using nettest::settle;
using nettest::waitUntil;

namespace {

const QString TimedOut = QStringLiteral("   server sent nothing for %1 ms: connection lost");

// Swallows the timer events of the object it watches: with its socket
// server's signals blocked, a server of this process stands as still as one
// whose machine hangs.
class Freezer : public QObject {
protected:
    bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::Timer; }
};

class SilentServerTest : public clienttest::ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        net = std::make_unique<ClientNet>(client.get());
        QObject::connect(client.get(), &Client::lostConnection, [this] { ++lost; });
        QObject::connect(net.get(), &ClientNet::messageShown, [this](const QString &text) { shown << text; });
    }
    void TearDown() override
    {
        laggard.reset();
        server.shutdown();
        net.reset();
        ClientFixture::TearDown();
    }

    bool printed(const QString &line) const { return testConsole.lines.contains(line); }
    bool timedOut() const
    {
        for (const QString &line : testConsole.lines) {
            if (line.startsWith(QStringLiteral("   server sent nothing for")))
                return true;
        }
        return false;
    }

    // This process hosts a two-seat game on the test map and plays seat 1;
    // a scripted peer plays seat 2. Returns once frames flow to both.
    void startGame()
    {
        clienttest::makeSetup(2);
        server.countdownInterval = 1;
        ASSERT_TRUE(server.prepare(g_gameSetup, 0, 0, 0));
        net->port = server.port();
        net->connectToHost(QStringLiteral("127.0.0.1"));
        ASSERT_TRUE(waitUntil([&] { return net->connectionState() == ClientNet::Accepted; }));
        g_gameName = QStringLiteral("test"); // the hello named the survival map
        laggard = std::make_unique<Peer>(server.port());
        laggard->autoPong = true;
        ASSERT_TRUE(laggard->waitFor(SmHello));
        laggard->sendHello(QStringLiteral("other"));
        ASSERT_TRUE(laggard->waitFor(SmAccepted));
        net->sendPlayerSlot(1);
        net->sendReady(true);
        laggard->send(CmSeat, encodeU32(2));
        laggard->send(CmReady, encodeU8(1));
        ASSERT_TRUE(waitUntil([&] { return client->running; }, 5000));
        ASSERT_TRUE(laggard->waitFor(SmGameStart));
        // Loaded: ready again, and the frame clock starts.
        net->sendReady(true);
        laggard->autoAck = true;
        laggard->send(CmReady, encodeU8(1));
        ASSERT_TRUE(waitUntil([&] { return server.stepRunning(); }));
        for (int i = 0; i < 10; ++i) {
            clock.advance(26);
            server.step();
        }
        ASSERT_TRUE(laggard->waitFor(SmFrame, 10));
        ASSERT_TRUE(waitUntil([&] { return client->queuedFrames() + client->frameCount >= 10; }));
        settle(20);
    }

    Console testConsole;
    Server server;
    std::unique_ptr<ClientNet> net;
    std::unique_ptr<Peer> laggard;
    int lost = 0;
    QStringList shown;
};

TEST_F(SilentServerTest, AFrozenServerEndsTheGameAsALostConnectionWhenTheTimeoutRunsOut)
{
    net->serverTimeout = 5000;
    server.peerTimeout = 60000;
    startGame();
    Freezer freezer;
    server.installEventFilter(&freezer);
    server.socketServer()->blockSignals(true);
    settle(50); // what was on its way has arrived

    clock.advance(5000);
    net->watchServer();
    EXPECT_EQ(lost, 0) << "not a moment too early";
    EXPECT_TRUE(client->running);
    EXPECT_EQ(net->connectionState(), ClientNet::Accepted);

    clock.advance(1);
    net->watchServer();
    EXPECT_EQ(lost, 1);
    EXPECT_TRUE(printed(TimedOut.arg(5001)));
    EXPECT_FALSE(client->running);
    EXPECT_EQ(client->mode, Client::NoMode);
    EXPECT_EQ(net->connectionState(), ClientNet::NotConnected);
    EXPECT_FALSE(net->socketClient()->socket()->tcpSocket()->isOpen());
    // Once lost, the watch says nothing more.
    clock.advance(60000);
    net->watchServer();
    EXPECT_EQ(lost, 1);
    server.removeEventFilter(&freezer);
}

TEST_F(SilentServerTest, AGameHeldForALaggardLongerThanTheTimeoutEndsOnlyWhenTheServerDropsHim)
{
    // Far shorter than the hold: the server's pings carry its players
    // through it.
    net->serverTimeout = 2000;
    startGame();
    laggard->autoAck = false;
    for (int i = 0; i < 100 && server.waitingSlot == 0; ++i) {
        clock.advance(26);
        server.step();
    }
    ASSERT_NE(server.waitingSlot, 0);
    ASSERT_TRUE(waitUntil([&] { return net->isWaiting(); }));
    const qint64 holdEnd = clock.now() + server.peerTimeout + 1000;
    while (clock.now() < holdEnd && laggard->connected()) {
        clock.advance(250);
        server.watch();
        settle(15);
        net->watchServer();
        ASSERT_EQ(lost, 0) << "timed out in a hold at " << clock.now();
    }
    EXPECT_TRUE(waitUntil([&] { return !client->running; }));
    EXPECT_EQ(lost, 0);
    EXPECT_FALSE(timedOut());
    EXPECT_EQ(shown, QStringList{QStringLiteral("lost player other")});
}

} // namespace

namespace {

// The client against a scripted server that accepts it and then says only
// what each case says.
class QuietServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        client.effectsAllowed = false;
        QObject::connect(&client, &Client::lostConnection, [this] { ++lost; });
        ASSERT_TRUE(fake.listen(QHostAddress::LocalHost, 0));
        net.port = fake.serverPort();
    }

    // The watch's beat follows the timeout it starts with.
    void accept(int timeout)
    {
        lost = 0;
        testConsole.clear();
        net.serverTimeout = timeout;
        net.connectToHost(QStringLiteral("127.0.0.1"));
        ASSERT_TRUE(waitUntil([&] { return fake.hasPendingConnections(); }));
        peer = std::make_unique<Peer>(fake.nextPendingConnection());
        ASSERT_TRUE(peer->waitFor(CmHello));
        peer->send(SmHello, encodeServerHello(serverHello(2)));
        peer->send(SmAccepted, encodeU32(3));
        ASSERT_TRUE(waitUntil([&] { return net.connectionState() == ClientNet::Accepted; }));
    }

    // One message from the server, read by the client.
    void say(int id, const QByteArray &payload = QByteArray())
    {
        const int replies = peer->count(CmPingReply);
        peer->send(id, payload);
        if (id == SmPing)
            ASSERT_TRUE(peer->waitFor(CmPingReply, replies + 1));
        else
            settle(20);
    }

    bool stillConnected() const { return lost == 0 && net.connectionState() == ClientNet::Accepted; }

    ManualClock clock{100000};
    Console testConsole;
    Client client;
    ClientNet net{&client};
    QTcpServer fake;
    std::unique_ptr<Peer> peer;
    int lost = 0;
};

TEST_F(QuietServerTest, SilenceLongerThanTheTimeoutIsALostConnectionWhereverItFalls)
{
    struct Case {
        const char *name;
        std::function<void()> before; // what the server says before it falls silent
    };
    const Case cases[] = {
        {"right after accepting", [] {}},
        {"in the lobby, after chat and pings",
         [this] {
             say(SmServerText, encodeText(QStringLiteral("hi")));
             clock.advance(400);
             say(SmPing);
         }},
        {"holding the game for a laggard",
         [this] {
             say(SmClientRecord, encodeClientRecord(ClientRecord{4, QStringLiteral("slow"), 2}));
             say(SmWaiting, encodeU32(4));
         }},
    };
    for (const Case &c : cases) {
        accept(3000);
        c.before();
        clock.advance(3000);
        net.watchServer();
        EXPECT_TRUE(stillConnected()) << c.name;
        clock.advance(1);
        net.watchServer();
        EXPECT_EQ(lost, 1) << c.name;
        EXPECT_TRUE(testConsole.lines.contains(TimedOut.arg(3001))) << c.name;
        EXPECT_EQ(net.connectionState(), ClientNet::NotConnected) << c.name;
        EXPECT_EQ(client.mode, Client::NoMode) << c.name;
        EXPECT_TRUE(waitUntil([&] { return peer->closed(); }, 2000)) << c.name;
    }
}

TEST_F(QuietServerTest, EveryMessageRestartsTheSilenceAndPingsKeepAQuietLobbyForever)
{
    accept(3000);
    for (int i = 0; i < 40; ++i) {
        clock.advance(2900);
        net.watchServer();
        ASSERT_TRUE(stillConnected()) << i;
        say(i % 2 ? SmPing : SmLatency, i % 2 ? QByteArray() : encodeLatency(3, 12));
    }
    EXPECT_FALSE(testConsole.lines.filter(QStringLiteral("server sent nothing")).size());
}

TEST_F(QuietServerTest, AHoldWithoutPingsThatTheServerEndsByDroppingTheLaggardIsNoSilence)
{
    // A server that pings nobody while it holds the game, as the protocol
    // allows, ends the hold by dropping the laggard after its own silent-peer
    // time (counted by its watch's beats) past the lag that began the hold.
    // The default timeout leaves room for it twice over.
    const Server figures;
    const int watchBeat = 500;
    const int longestHold = figures.maxLag + figures.peerTimeout + watchBeat;
    EXPECT_GE(ClientNet::DefaultServerTimeout, 2 * longestHold);

    EXPECT_EQ(net.serverTimeout, ClientNet::DefaultServerTimeout);
    accept(net.serverTimeout);
    say(SmClientRecord, encodeClientRecord(ClientRecord{4, QStringLiteral("slow"), 2}));
    say(SmWaiting, encodeU32(4));
    for (int ms = 0; ms < longestHold; ms += 500) {
        clock.advance(500);
        net.watchServer();
    }
    EXPECT_TRUE(stillConnected());
    say(SmClientLost, encodeU32(4));
    EXPECT_TRUE(stillConnected());
    EXPECT_EQ(g_players.entry(4), nullptr);
}

TEST_F(QuietServerTest, ThisProcessStandingStillIsNoSilenceOfTheServer)
{
    accept(400); // a watch beat of 100 ms, in real time
    // This process stands still for longer than the timeout (its own map
    // loading) while the clock moves on; whatever the server sent meanwhile
    // would wait unread behind the stall, so the server's silence counts
    // from the stall's end.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    clock.advance(1200);
    settle(150);
    EXPECT_TRUE(stillConnected()) << "lost for this process's own stall";
    say(SmPing);
    EXPECT_TRUE(stillConnected());
    // A server silent from then on is still found out.
    clock.advance(401);
    net.watchServer();
    EXPECT_EQ(lost, 1);
}

} // namespace
