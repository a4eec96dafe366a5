// The listening side: slots, accepting, broadcasting, listening again, and
// receivers that close connections from inside their read handler.

#include "engine/net/gserver.h"
#include "tests/engine/net/net_test_util.h"

#include <QTcpServer>

#include <gtest/gtest.h>

using namespace nettest;

namespace {

class GServerTest : public ServerFixture {
protected:
    // A peer that the server must turn away at once.
    void expectTurnedAway()
    {
        const size_t before = newClients.size();
        RawPeer peer(server.port());
        EXPECT_TRUE(waitUntil([&] { return peer.closed(); }));
        settle(20);
        EXPECT_EQ(newClients.size(), before);
        EXPECT_TRUE(peer.received.isEmpty());
    }
};

TEST_F(GServerTest, FifteenSlotsTheSixteenthPeerIsClosedAndAFreedSlotIsReused)
{
    EXPECT_TRUE(server.isListening());
    EXPECT_TRUE(server.isAccepting());
    EXPECT_NE(server.port(), 0);
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (int i = 0; i < 15; ++i)
        peers.push_back(connectPeer());
    std::vector<int> expected;
    for (int slot = 1; slot <= 15; ++slot)
        expected.push_back(slot);
    EXPECT_EQ(newClients, expected);
    EXPECT_EQ(server.clientCount(), 15);
    EXPECT_EQ(server.socket(0), nullptr);
    EXPECT_EQ(server.socket(16), nullptr);

    expectTurnedAway();
    EXPECT_TRUE(lostClients.empty());

    peers[4]->socket->disconnectFromHost();
    ASSERT_TRUE(waitUntil([&] { return !lostClients.empty(); }));
    EXPECT_EQ(lostClients, std::vector<int>{5});
    EXPECT_EQ(server.socket(5), nullptr);
    peers.push_back(connectPeer());
    EXPECT_EQ(newClients.back(), 5);
    settle(20);
    for (size_t i = 0; i < peers.size(); ++i)
        EXPECT_EQ(peers[i]->connected(), i != 4) << i;
}

// One machine cannot take every slot: past its share its connections are
// closed at once, while another address still gets in.
TEST_F(GServerTest, OneAddressHoldsAtMostItsShareOfTheSlots)
{
    server.setAddressLimit(2);
    auto first = connectPeer();
    auto second = connectPeer();
    expectTurnedAway();
    const size_t before = newClients.size();
    RawPeer other(server.port(), QHostAddress(QStringLiteral("127.0.0.2")));
    EXPECT_TRUE(waitUntil([&] { return newClients.size() > before && other.connected(); }));
    EXPECT_EQ(server.peerAddress(newClients.back()), QStringLiteral("127.0.0.2"));

    // A freed slot is the address's again.
    first->socket->disconnectFromHost();
    ASSERT_TRUE(waitUntil([&] { return !lostClients.empty(); }));
    auto third = connectPeer();
    EXPECT_TRUE(second->connected());
}

TEST_F(GServerTest, NotAcceptingClosesNewConnections)
{
    auto first = connectPeer();
    server.setAccepting(false);
    expectTurnedAway();
    EXPECT_TRUE(first->connected());
    server.setAccepting(true);
    auto second = connectPeer();
    EXPECT_EQ(newClients, (std::vector<int>{1, 2}));
}

TEST_F(GServerTest, BroadcastSkipsTheExceptedAndTheInactive)
{
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (int i = 0; i < 4; ++i)
        peers.push_back(connectPeer());
    server.socket(1)->setActive(true);
    server.socket(2)->setActive(true);
    server.socket(4)->setActive(true); // slot 3 has not joined
    server.broadcast(21, "all", 3, 2);
    server.broadcast(22, nullptr, 0);
    EXPECT_FALSE(server.send(9, 1, "x", 1)); // empty slot
    ASSERT_TRUE(waitUntil([&] {
        return parseFrames(peers[0]->received).size() == 2 && parseFrames(peers[3]->received).size() == 2
               && parseFrames(peers[1]->received).size() == 1;
    }));
    settle(30);
    const std::vector<Frame> both{{0, 21, "all"}, {0, 22, QByteArray()}};
    EXPECT_EQ(parseFrames(peers[0]->received), both);
    EXPECT_EQ(parseFrames(peers[1]->received), (std::vector<Frame>{{0, 22, QByteArray()}}));
    EXPECT_TRUE(peers[2]->received.isEmpty());
    EXPECT_EQ(parseFrames(peers[3]->received), both);
}

TEST_F(GServerTest, OversizedFrameDropsTheClient)
{
    auto peer = connectPeer();
    peer->write(frame(1, "ok") + header(2, GSocket::MaxPayload + 1) + QByteArray(GSocket::BufferSize, 'x'));
    ASSERT_TRUE(waitUntil([&] { return !lostClients.empty() && peer->closed(); }));
    EXPECT_EQ(lostClients, std::vector<int>{1});
    EXPECT_EQ(frames, (std::vector<Frame>{{1, 1, "ok"}}));
    EXPECT_EQ(server.clientCount(), 0);
}

TEST_F(GServerTest, ClosingInsideTheReadHandler)
{
    // A receiver drops the client whose frame it is reading: the frames behind
    // it are not handed out and the socket goes only once control is back.
    auto peer = connectPeer();
    auto other = connectPeer();
    QPointer<GSocket> socket = server.socket(1);
    onRead = [this](int slot) { server.closeClient(slot); };
    peer->write(frame(1, "a") + frame(2, "b"));
    ASSERT_TRUE(waitUntil([&] { return !lostClients.empty(); }));
    ASSERT_TRUE(waitUntil([&] { return socket.isNull() && peer->closed(); }));
    EXPECT_EQ(frames.size(), 1u);
    EXPECT_EQ(lostClients, std::vector<int>{1});
    EXPECT_TRUE(other->connected());

    // Shutting the whole server down from the handler.
    onRead = [this](int) { server.close(); };
    other->write(frame(3, "c") + frame(4, "d"));
    ASSERT_TRUE(waitUntil([&] { return other->closed(); }));
    EXPECT_EQ(frames.size(), 2u);
    EXPECT_FALSE(server.isListening());
    EXPECT_EQ(server.clientCount(), 0);
    EXPECT_EQ(lostClients.size(), 1u); // close() does not report each client
}

TEST_F(GServerTest, AClientThatStopsReadingIsDropped)
{
    // Frames queued for a peer that never reads must not pile up without end.
    auto peer = connectPeer();
    peer->socket->setReadBufferSize(1);
    server.socket(1)->setActive(true);
    const QByteArray big(GSocket::MaxPayload, 'b');
    for (int i = 0; i < 32 && lostClients.empty(); ++i) {
        server.broadcast(14, big.constData(), big.size());
        settle(1);
    }
    ASSERT_TRUE(waitUntil([&] { return !lostClients.empty(); }));
    EXPECT_EQ(lostClients, std::vector<int>{1});
    EXPECT_EQ(server.clientCount(), 0);
}

// Game code connects to these by name.
class Receiver : public QObject {
    Q_OBJECT
public:
    QStringList calls;
public slots:
    void onNewClient(int slot) { calls << QStringLiteral("new %1").arg(slot); }
    void onRead(int slot, int id, char *data, int length)
    {
        calls << QStringLiteral("read %1 %2 %3").arg(slot).arg(id).arg(QString::fromLatin1(data, length));
    }
};

TEST_F(GServerTest, SignalsConnectByName)
{
    Receiver receiver;
    ASSERT_TRUE(QObject::connect(&server, SIGNAL(newClient(int)), &receiver, SLOT(onNewClient(int))));
    ASSERT_TRUE(QObject::connect(&server, SIGNAL(read(int,int,char*,int)), &receiver, SLOT(onRead(int,int,char*,int))));
    auto peer = connectPeer();
    peer->write(frame(6, "by name"));
    ASSERT_TRUE(waitUntil([&] { return receiver.calls.size() == 2; }));
    EXPECT_EQ(receiver.calls, (QStringList{"new 1", "read 1 6 by name"}));
    for (const char *slot : {"s_connected()", "s_connectionClosed()", "s_delayedCloseFinished()", "s_readyRead()",
                             "s_error(int)", "ndns_done()"})
        EXPECT_GE(GSocket::staticMetaObject.indexOfSlot(slot), 0) << slot;
}

TEST(GServerListen, ABusyPortFailsAndAClosedOneCanBeListenedOnAgain)
{
    GServer first;
    ASSERT_TRUE(first.listen(0));
    const quint16 port = first.port();

    GServer second;
    EXPECT_FALSE(second.listen(port));
    EXPECT_FALSE(second.isListening());
    EXPECT_FALSE(second.isAccepting());
    EXPECT_FALSE(second.failure().isEmpty());

    // A connection that the server closes leaves the port in TIME_WAIT on
    // our side; the next game must still be able to listen there.
    bool joined = false;
    QObject::connect(&first, &GServer::newClient, [&] { joined = true; });
    RawPeer peer(port);
    ASSERT_TRUE(waitUntil([&] { return joined && peer.connected(); }));
    first.close();
    EXPECT_FALSE(first.isListening());
    ASSERT_TRUE(waitUntil([&] { return peer.closed(); }));
    EXPECT_TRUE(first.listen(port)) << first.failure().toStdString();
    EXPECT_EQ(first.port(), port);
    EXPECT_TRUE(first.isAccepting());
}

} // namespace

#include "gserver_test.moc"
