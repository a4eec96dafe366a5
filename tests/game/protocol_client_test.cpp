// The client's network side against a scripted fake server on loopback: the
// hello, pings, frames and their acknowledgements, the product and version
// check, the lobby records, and a table of malformed server messages.

#include "engine/console.h"
#include "engine/net/gsocket.h"
#include "game/client.h"
#include "game/clientnet.h"
#include "game/clientstate.h"
#include "game/gamesetup.h"
#include "game/protocol.h"
#include "game/server.h"
#include "tests/game/protocol_test_util.h"

#include <QVariant>
#include <functional>
#include <gtest/gtest.h>

using namespace protocol;
using namespace prototest;
using nettest::settle;
using nettest::waitUntil;

namespace {

// Counts a signal's emissions (and keeps its arguments as text).
struct Spy {
    // Connects a lambda taking the signal's exact argument types. Each emission bumps the count
    // and stores every argument converted to text through QVariant, so an argument with no string
    // conversion is stored as an empty string.
    template <typename Object, typename... Args>
    Spy(Object *object, void (Object::*signal)(Args...))
    {
        QObject::connect(object, signal, [this](Args... args) {
            ++n;
            calls.push_back(QStringList{toText(args)...});
        });
    }
    int count() const { return n; }
    template <typename T>
    static QString toText(const T &v) { return QVariant::fromValue(v).toString(); }

    // Number of emissions, and their arguments in the same order: calls[i][j] is argument j of
    // emission i.
    int n = 0;
    std::vector<QStringList> calls;
};

// Encodes a frame number and its commands with writeNetworkFrame and returns the bytes for
// peer->send.
QByteArray frameMessage(uint32_t number, const CommandList &commands)
{
    ByteWriter w;
    writeNetworkFrame(w, number, commands);
    return w.data();
}

class ClientNetTest : public ::testing::Test {
protected:
    // Each test gets its own loopback server on a port the system picks (port 0), and the client
    // is pointed at it with effects off.
    void SetUp() override
    {
        client.effectsAllowed = false;
        ASSERT_TRUE(fake.listen(QHostAddress::LocalHost, 0));
        net.port = fake.serverPort();
        net.playerName = QStringLiteral("anna");
    }

    // Connects the client and takes the connection on the fake server's side.
    void connectClient()
    {
        // Dropping the previous peer first lets looped cases connect again from scratch.
        peer.reset();
        net.connectToHost(QStringLiteral("127.0.0.1"));
        // Waits until the fake server sees the connection, then until the client's hello has
        // arrived. Every test starts from that point.
        ASSERT_TRUE(waitUntil([&] { return fake.hasPendingConnections(); }));
        peer = std::make_unique<Peer>(fake.nextPendingConnection());
        ASSERT_TRUE(peer->waitFor(CmHello));
    }

    // Hello for n players and acceptance into slot.
    void accept(int players = 2, uint32_t slot = 3)
    {
        // The hello must come before the acceptance. The helper returns only once the client
        // reports Accepted.
        peer->send(SmHello, encodeServerHello(serverHello(players)));
        peer->send(SmAccepted, encodeU32(slot));
        ASSERT_TRUE(waitUntil([&] { return net.connectionState() == ClientNet::Accepted; }));
    }

    bool printed(const QString &line) const { return testConsole.lines.contains(line); }

    bool disconnected()
    {
        // True only when the fake side saw the socket close within 2000 ms, the client is back in
        // NotConnected and its mode is NoMode.
        return waitUntil([&] { return peer->closed(); }, 2000) && net.connectionState() == ClientNet::NotConnected
            && client.mode == Client::NoMode;
    }

    Console testConsole;
    Client client;
    // Declared after client, so client is constructed first.
    ClientNet net{&client};
    QTcpServer fake;
    // The fake server's side of the current connection; connectClient replaces it.
    std::unique_ptr<Peer> peer;
};

} // namespace

TEST_F(ClientNetTest, HelloIs104BytesPingsAreAnsweredAndEveryFrameAcknowledged)
{
    Spy connected(&client, &Client::connected);
    connectClient();
    EXPECT_TRUE(printed(QStringLiteral("   host found, initializing...")));
    // The hello must be exactly 104 bytes and decode to the product, this build's version and the
    // configured player name.
    const QByteArray hello = peer->last(CmHello);
    ASSERT_EQ(hello.size(), 104);
    ClientHello h;
    ASSERT_TRUE(decodeClientHello(hello.constData(), hello.size(), h));
    EXPECT_EQ(h.product, QStringLiteral("Zorvamet"));
    EXPECT_EQ(h.versionA, ownVersionA());
    EXPECT_EQ(h.versionB, ownVersionB());
    EXPECT_EQ(h.name, QStringLiteral("anna"));

    // Slot 3 becomes ownSlot, connected fires once, and the set-up takes the hello's two players.
    accept(2, 3);
    EXPECT_EQ(client.ownSlot, 3u);
    EXPECT_EQ(connected.count(), 1);
    EXPECT_TRUE(printed(QStringLiteral("   connection accepted")));
    EXPECT_EQ(g_gameSetup.playerCount(), 2);

    // A ping with an empty payload is answered with an empty reply.
    peer->send(SmPing, QByteArray());
    ASSERT_TRUE(peer->waitFor(CmPingReply));
    EXPECT_TRUE(peer->last(CmPingReply).isEmpty());

    // Five frames, one of them empty: five acknowledgements, five queued.
    peer->send(SmClientRecord, encodeClientRecord(ClientRecord{3, QStringLiteral("anna"), 1}));
    // The record for slot 3 precedes the frames. Frame n carries slot 3 aiming at n << 16, except
    // frame 2, which is empty and must still be acknowledged and queued.
    for (uint32_t n = 0; n < 5; ++n) {
        CommandList commands;
        if (n != 2)
            commands.emplace_back(3, CmdAim, aimPayload(int32_t(n) << 16, 0));
        peer->send(SmFrame, frameMessage(n, commands));
    }
    ASSERT_TRUE(peer->waitFor(CmAck, 5));
    // Settling 30 ms longer catches any acknowledgement beyond the five waited for.
    settle(30);
    EXPECT_EQ(peer->count(CmAck), 5);
    EXPECT_EQ(client.queuedFrames(), 5);
    ASSERT_EQ(client.frameQueue.size(), 5u);
    EXPECT_TRUE(client.frameQueue[2].empty());
    // Frames queue in arrival order, so the last queued frame holds frame 4's aim.
    EXPECT_EQ(client.frameQueue[4].front(), GameCommand(3, CmdAim, aimPayload(4 << 16, 0)));

    // Commands go out as message 10 (kind, length, payload).
    client.sendCommand(CmdWeapon, QByteArray(1, '\x02'));
    ASSERT_TRUE(peer->waitFor(CmCommand));
    EXPECT_EQ(peer->last(CmCommand), QByteArray("\x0d\x01\x02", 3));
}

TEST_F(ClientNetTest, AnotherProductOrVersionDisconnectsWithItsLine)
{
    struct Case {
        QString product;
        uint32_t a, b;
        QString line;
    };
    // The first case changes one letter of the product. The other two change only the version,
    // which is printed as major.minor with two digits, as in 1.07.
    const Case cases[] = {
        {QStringLiteral("Zorvamex"), ownVersionA(), ownVersionB(), QStringLiteral("   not our server")},
        {QStringLiteral("Zorvamet"), 2, 0, QStringLiteral("   server protocol version is 2.00, not 1.00")},
        {QStringLiteral("Zorvamet"), 1, 7, QStringLiteral("   server protocol version is 1.07, not 1.00")},
    };
    for (const Case &c : cases) {
        testConsole.clear();
        // connectClient drops the previous peer, so every case runs on a new connection.
        connectClient();
        ServerHello hello = serverHello(2);
        hello.product = c.product;
        hello.versionA = c.a;
        hello.versionB = c.b;
        peer->send(SmHello, encodeServerHello(hello));
        EXPECT_TRUE(disconnected()) << c.line.toStdString();
        EXPECT_TRUE(printed(c.line)) << c.line.toStdString();
        // A refused hello leaves the set-up empty.
        EXPECT_EQ(g_gameSetup.playerCount(), 0);
    }
}

TEST_F(ClientNetTest, MalformedServerMessagesEndTheConnectionWithoutHarm)
{
    // Each payload breaks one rule. One hello is a byte short of its blocks. Another claims
    // sixteen players at offset 92 and carries sixteen zeroed blocks, so only the count is wrong.
    // A record has its slot field overwritten with 200. A frame declares 1000 commands with only
    // one 3-byte command behind it.
    QByteArray shortHello = encodeServerHello(serverHello(2));
    shortHello.chop(1);
    QByteArray sixteen = encodeServerHello(serverHello(0));
    sixteen.replace(92, 4, encodeU32(16));
    sixteen += QByteArray(16 * HelloPlayerSize, '\0');
    QByteArray record200 = encodeClientRecord(ClientRecord{3, QStringLiteral("x")});
    record200.replace(0, 4, encodeU32(200));
    ByteWriter countBeyond;
    countBeyond.u32(0);
    countBeyond.u32(1000);
    countBeyond.bytes(QByteArray("\x03\x00\x00", 3));

    struct Case {
        const char *name;
        bool acceptFirst;
        int id;
        QByteArray payload;
    };
    // acceptFirst marks messages that only make sense after acceptance, so the client is accepted
    // before they arrive.
    const Case cases[] = {
        {"a hello of 99 bytes", false, SmHello, encodeServerHello(serverHello(0)).left(99)},
        {"a hello one byte short of its blocks", false, SmHello, shortHello},
        {"a hello of sixteen players", false, SmHello, sixteen},
        {"acceptance into slot 0", false, SmAccepted, encodeU32(0)},
        {"a record of slot 200", true, SmClientRecord, record200},
        {"a record of seat 3 in a set-up of 2", true, SmClientRecord, encodeClientRecord(ClientRecord{3, QString(), 3})},
        {"a frame whose count runs past its payload", true, SmFrame, countBeyond.data()},
        {"a frame of kind 22", true, SmFrame, frameMessage(0, {GameCommand(3, 22)})},
        {"a text without its NUL", true, SmServerText, QByteArray("hello")},
        {"a client text of slot 16", true, SmClientText, encodeClientText(16, "x")},
        {"a latency of four bytes", true, SmLatency, encodeLatency(3, 10).left(4)},
        {"a lost client of slot 99", true, SmClientLost, encodeU32(99)},
        {"a game start of seven bytes", true, SmGameStart, encodeGameStart(1, 25).left(7)},
        {"waiting for slot 0", true, SmWaiting, encodeU32(0)},
    };
    for (const Case &c : cases) {
        testConsole.clear();
        connectClient();
        if (c.acceptFirst)
            accept();
        peer->send(c.id, c.payload);
        EXPECT_TRUE(disconnected()) << c.name;
        // Every refusal prints the message id, acknowledges nothing and queues no frame.
        EXPECT_TRUE(printed(QStringLiteral("   bad message %1 from server").arg(c.id))) << c.name;
        EXPECT_EQ(peer->count(CmAck), 0) << c.name;
        EXPECT_EQ(client.queuedFrames(), 0) << c.name;
    }
}

TEST_F(ClientNetTest, ABrokenStreamIsALostConnection)
{
    Spy lost(&client, &Client::lostConnection);
    connectClient();
    accept();
    // A frame longer than any receive buffer can hold: error 2.
    peer->sendRaw(nettest::header(SmFrame, uint32_t(GSocket::MaxPayload) + 1));
    EXPECT_TRUE(disconnected());
    EXPECT_EQ(lost.count(), 1);
    EXPECT_TRUE(printed(QStringLiteral("   connection closed by server")));
}

TEST_F(ClientNetTest, RecordsFillThePlayerTableAndTheOpenSetupAndLostClientsFreeTheirSeat)
{
    Spy changed(&client, &Client::clientChanged);
    Spy lostClient(&client, &Client::lostClient);
    connectClient();
    accept(2, 3);
    const GColor red(1.0f, 0.0f, 0.0f, 1.0f);
    const GColor white(1.0f, 1.0f, 1.0f, 1.0f);
    // Slot 5 takes seat 1 with person 3, ready and red. The record fills both the player table
    // entry and seat 1 of the open set-up.
    peer->send(SmClientRecord, encodeClientRecord(ClientRecord{5, QStringLiteral("boris"), 1, red, 3, 1, 0}));
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 1; }));
    const PlayerEntry *boris = g_players.entry(5);
    ASSERT_TRUE(boris);
    EXPECT_EQ(boris->name, QStringLiteral("boris"));
    EXPECT_EQ(boris->setupKey, 1u);
    EXPECT_EQ(boris->ready, 1);
    EXPECT_EQ(g_gameSetup.player(1)->name, QStringLiteral("boris"));
    EXPECT_EQ(g_gameSetup.player(1)->person, 3);
    EXPECT_EQ(g_gameSetup.player(1)->colour, red);

    // Moving to seat 2 frees seat 1.
    peer->send(SmClientRecord, encodeClientRecord(ClientRecord{5, QStringLiteral("boris"), 2, red, 2, 0, 0}));
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 2; }));
    // A freed seat returns to an empty name, person -1 and white.
    EXPECT_EQ(g_gameSetup.player(1)->name, QString());
    EXPECT_EQ(g_gameSetup.player(1)->person, -1);
    EXPECT_EQ(g_gameSetup.player(1)->colour, white);
    EXPECT_EQ(g_gameSetup.player(2)->name, QStringLiteral("boris"));

    // A latency update for slot 5 arrives before the loss and changes none of the checks.
    peer->send(SmLatency, encodeLatency(5, 42));
    peer->send(SmClientLost, encodeU32(5));
    ASSERT_TRUE(waitUntil([&] { return lostClient.count() == 1; }));
    // The lost client's entry is removed and its seat's name is cleared.
    EXPECT_EQ(g_players.entry(5), nullptr);
    EXPECT_EQ(g_gameSetup.player(2)->name, QString());
    EXPECT_EQ(net.connectionState(), ClientNet::Accepted); // in the lobby nothing stops
}

TEST_F(ClientNetTest, AQuestHelloCarriesTheRecordsWithTheirSelectedWeaponAndAClosedSetupStays)
{
    connectClient();
    // Two players, episode 1, mission 2. Each mission 102 record has its own selected weapon, owns
    // that weapon and carries ammo for it.
    ServerHello hello = serverHello(2, 1, 2);
    for (int i = 1; i <= 2; ++i) {
        MissionRecord *r = hello.setup.player(i)->mission(102);
        r->available = 1;
        r->currentWeapon = uint32_t(i + 2);
        r->weapons[uint32_t(i + 2)] = 1;
        r->ammo[uint32_t(i + 2)] = 17;
        hello.setup.player(i)->person = i;
    }
    // With mission 102 available the quest is past its first mission, so the set-up is closed (0).
    hello.setupOpen = setupOpenFlag(hello.setup, 1);
    ASSERT_EQ(hello.setupOpen, 0);
    peer->send(SmHello, encodeServerHello(hello));
    peer->send(SmAccepted, encodeU32(2));
    ASSERT_TRUE(waitUntil([&] { return net.connectionState() == ClientNet::Accepted; }));
    EXPECT_EQ(g_episode, 1);
    EXPECT_EQ(g_missionNumber, 2);
    EXPECT_EQ(g_gameName, QStringLiteral("e1m2"));
    EXPECT_EQ(net.setupOpen(), 0);
    ASSERT_EQ(g_gameSetup.playerCount(), 2);
    // Each whole mission record must arrive equal, selected weapon included.
    for (int i = 1; i <= 2; ++i)
        EXPECT_EQ(*g_gameSetup.player(i)->mission(102), *hello.setup.player(i)->mission(102)) << "player " << i;

    // A closed set-up keeps its names and persons whatever the lobby says.
    Spy changed(&client, &Client::clientChanged);
    // A record that puts slot 2 in seat 1 with person 4 and the name "other".
    peer->send(SmClientRecord, encodeClientRecord(ClientRecord{2, QStringLiteral("other"), 1, GColor(), 4}));
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 1; }));
    EXPECT_EQ(g_gameSetup.player(1)->name, QStringLiteral("player 1"));
    EXPECT_EQ(g_gameSetup.player(1)->person, 1);
    // The player table still follows the record: slot 2's entry now points to seat 1.
    EXPECT_EQ(g_players.entry(2)->setupKey, 1u);
}

TEST_F(ClientNetTest, WaitingShowsTheLaggardUntilTheNextFrame)
{
    // Both signals belong to ClientNet. The second argument of waitingFor is the text that is
    // shown.
    Spy waiting(&net, &ClientNet::waitingFor);
    Spy ended(&net, &ClientNet::waitingEnded);
    connectClient();
    accept(2, 3);
    peer->send(SmClientRecord, encodeClientRecord(ClientRecord{4, QStringLiteral("slowpoke"), 2}));
    // The record sent just before gives slot 4 the name used in the waiting text.
    peer->send(SmWaiting, encodeU32(4));
    ASSERT_TRUE(waitUntil([&] { return waiting.count() == 1; }));
    EXPECT_EQ(waiting.calls.at(0).at(1), QStringLiteral("waiting for player: slowpoke"));
    EXPECT_TRUE(net.isWaiting());
    // Any frame, even an empty one, ends the waiting.
    peer->send(SmFrame, frameMessage(0, {}));
    ASSERT_TRUE(waitUntil([&] { return ended.count() == 1; }));
    EXPECT_FALSE(net.isWaiting());
    // Answer 1 of the waiting window keeps waiting; any other disconnects.
    net.waitSlot(1);
    EXPECT_EQ(net.connectionState(), ClientNet::Accepted);
    net.waitSlot(0);
    EXPECT_TRUE(disconnected());
    EXPECT_TRUE(printed(QStringLiteral("   disconnected")));
}

TEST_F(ClientNetTest, TheHostKeepsItsOwnSetupAndJoinsItsServer)
{
    // The host's own set-up: two players, each with a weapon selected in mission 101. A copy is
    // kept to show that hosting leaves it untouched.
    g_gameSetup.clear();
    for (int i = 1; i <= 2; ++i) {
        SetupPlayer *p = g_gameSetup.addPlayer(i);
        p->name = QStringLiteral("host player %1").arg(i);
        p->mission(101)->currentWeapon = 2;
    }
    const GameSetup before = g_gameSetup;
    net.port = 0; // any free port
    // hostGame starts g_server and joins it. The client takes slot 1 as a local player under the
    // game name e1m1.
    ASSERT_TRUE(net.hostGame(g_gameSetup, 1, 1));
    ASSERT_TRUE(g_server);
    ASSERT_TRUE(waitUntil([&] { return net.connectionState() == ClientNet::Accepted; }));
    EXPECT_EQ(client.ownSlot, 1u);
    EXPECT_EQ(g_gameName, QStringLiteral("e1m1"));
    ASSERT_TRUE(waitUntil([&] { return g_players.entry(1) != nullptr; }));
    EXPECT_EQ(g_players.entry(1)->local, 1);
    // The set-up stays as the host made it; it is not rebuilt from its own server's hello.
    EXPECT_EQ(g_gameSetup, before);

    // The lobby round trip through the real server.
    Spy text(&client, &Client::clientMessage);
    // Chat goes through the real server and comes back as clientMessage carrying the sender's slot
    // and the text.
    net.sendText(QStringLiteral("ready when you are"));
    ASSERT_TRUE(waitUntil([&] { return text.count() == 1; }));
    EXPECT_EQ(text.calls.at(0).at(0), QStringLiteral("1"));
    EXPECT_EQ(text.calls.at(0).at(1), QStringLiteral("ready when you are"));
    // Choosing seat 2 updates the host's entry and puts its name, anna, in seat 2.
    net.sendPlayerSlot(2);
    ASSERT_TRUE(waitUntil([&] { return g_players.entry(1)->setupKey == 2; }));
    EXPECT_EQ(g_gameSetup.player(2)->name, QStringLiteral("anna"));
}

TEST_F(ClientNetTest, AHostThatJoinsAnotherServerTakesThatServersSetup)
{
    g_gameSetup.clear();
    for (int i = 1; i <= 2; ++i)
        g_gameSetup.addPlayer(i)->name = QStringLiteral("host player %1").arg(i);
    // The fake's port is kept before hosting on a free port, so the client can join the fake
    // afterwards.
    const quint16 fakePort = net.port;
    net.port = 0;
    ASSERT_TRUE(net.hostGame(g_gameSetup, 0, 0));
    ASSERT_TRUE(waitUntil([&] { return net.connectionState() == ClientNet::Accepted; }));
    ASSERT_TRUE(g_server && g_server->isListening());

    // Its own server still listens while it joins a game elsewhere: the set-up
    // of that game is the one its soldiers are made from.
    net.disconnectFromServer();
    // The client reconnects to the fake while its own server keeps listening.
    net.port = fakePort;
    connectClient();
    accept(3, 2);
    // The fake's three-player hello replaces the host's set-up, player names and game name
    // included.
    ASSERT_EQ(g_gameSetup.playerCount(), 3);
    EXPECT_EQ(g_gameSetup.player(1)->name, QStringLiteral("player 1"));
    EXPECT_EQ(g_gameName, QStringLiteral("survival"));
}
