// Frames on the wire: a raw toolkit socket talks to our server (framing) and
// a raw listener talks to our client (connecting, errors, closing).

#include "engine/net/gclient.h"
#include "engine/net/gserver.h"
#include "engine/net/ndns.h"
#include "tests/engine/net/net_test_util.h"

#include <QMutexLocker>
#include <QTcpServer>

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using namespace nettest;

namespace {

// Reads TCP_NODELAY from the operating system's own socket, so the check sees what the kernel
// holds rather than what the toolkit was asked for; it returns -1 when getsockopt fails.
int noDelay(qintptr fd)
{
    int value = -1;
    socklen_t size = sizeof value;
    if (::getsockopt(int(fd), IPPROTO_TCP, TCP_NODELAY, &value, &size) != 0)
        return -1;
    return value;
}

// ---------------------------------------------------------------- server side

using FramingTest = ServerFixture;

// Splits the bytes into one-byte chunks so that the case writes them one at a time, with an event
// turn between writes.
std::vector<QByteArray> bytewise(const QByteArray &bytes)
{
    std::vector<QByteArray> chunks;
    for (char c : bytes)
        chunks.push_back(QByteArray(1, c));
    return chunks;
}

// Each case runs on its own peer in its own slot, and the expected frames are compared together
// with that slot, so a frame handed to the wrong connection fails the case.
TEST_F(FramingTest, FramesAreCutFromTheByteStream)
{
    // This payload carries a whole frame of its own followed by "tail", so a parser that looked
    // for the sync word inside a payload would hand out id 99.
    const QByteArray inner = frame(99, "fake") + "tail";
    // The "high message id" case sends 0xfffffffe, which arrives as the signed int -2.
    struct Case {
        const char *name;
        std::vector<QByteArray> chunks; // written one after the other
        std::vector<std::pair<int, QByteArray>> expected;
    } cases[] = {
        {"two frames in one write", {frame(7, "abc") + frame(8, "defg")}, {{7, "abc"}, {8, "defg"}}},
        {"one frame byte by byte", bytewise(frame(9, "hello world")), {{9, "hello world"}}},
        {"stray bytes before a frame", {QByteArray("\x01\x10\x32\x54\x10", 5) + frame(3, "x")}, {{3, "x"}}},
        {"stray bytes, then a frame split", {QByteArray(21, '\x10'), frame(4, "abc").left(5), frame(4, "abc").mid(5)},
         {{4, "abc"}}},
        {"zero length", {frame(5, QByteArray()) + frame(6, "z")}, {{5, QByteArray()}, {6, "z"}}},
        {"sync word inside a payload", {frame(10, inner) + frame(11, "ok")}, {{10, inner}, {11, "ok"}}},
        {"high message id", {frame(0xfffffffeu, "m")}, {{-2, "m"}}},
    };
    // Peers stay open until the test ends, because closing one would free its slot and fill
    // lostClients, which every case checks is empty.
    std::vector<std::unique_ptr<RawPeer>> peers; // one per case, kept open
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Only frames is cleared; newClients keeps growing, but its last entry is always the slot
        // of the peer just connected.
        frames.clear();
        peers.push_back(connectPeer());
        RawPeer *peer = peers.back().get();
        const int slot = newClients.back();
        for (const QByteArray &chunk : c.chunks) {
            peer->write(chunk);
            // Only cases with several chunks wait between writes, so that the chunks tend to
            // arrive in separate reads.
            if (c.chunks.size() > 1)
                settle(1);
        }
        // The wait ends once enough frames have arrived, and the settle that follows leaves time
        // for any extra frame to show up before the count is checked.
        ASSERT_TRUE(waitUntil([&] { return frames.size() >= c.expected.size(); }));
        settle(20); // nothing more may follow
        ASSERT_EQ(frames.size(), c.expected.size());
        for (size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ(frames[i], (Frame{slot, c.expected[i].first, c.expected[i].second})) << i;
        EXPECT_TRUE(lostClients.empty());
    }
}

// The frame is 312 bytes, a 12-byte header and 300 payload bytes. The first write stops inside the
// header; the second ends at byte 207, which completes the header and 195 payload bytes; the last
// write brings the remaining 105 bytes.
TEST_F(FramingTest, SplitFrameIsHandedOutOnceWhenItsLastByteArrives)
{
    auto peer = connectPeer();
    const QByteArray bytes = frame(12, pattern(300, 1));
    peer->write(bytes.left(7));
    settle(30);
    peer->write(bytes.mid(7, 200));
    settle(30);
    EXPECT_TRUE(frames.empty());
    peer->write(bytes.mid(207));
    ASSERT_TRUE(waitUntil([&] { return !frames.empty(); }));
    settle(20);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].payload, pattern(300, 1));
}

// Large payloads are compared with == inside EXPECT_TRUE so that a failure does not print
// megabytes of bytes.
TEST_F(FramingTest, LargeFramesAcrossTheBufferEnd)
{
    // The largest frame the buffer holds, then frames that do not fit behind
    // what is already buffered: compaction and reading on after an incomplete
    // frame must deliver them all.
    auto peer = connectPeer();
    const QByteArray biggest = pattern(GSocket::MaxPayload, 2);
    const QByteArray a = pattern(600000, 3), b = pattern(600000, 4);
    peer->write(frame(1, biggest) + frame(2, "z"));
    // The wait is 5000 ms rather than the default 3000, since these frames are large.
    ASSERT_TRUE(waitUntil([&] { return frames.size() >= 2; }, 5000));
    const QByteArray first = frame(3, a);
    peer->write(first.left(500000));
    // The wait lasts until the client's socket reports 500000 pending bytes, so the rest of frame
    // 3 arrives behind an incomplete frame that is already buffered.
    ASSERT_TRUE(waitUntil([&] { return server.socket(newClients.back())->pendingBytes() >= 500000; }));
    peer->write(first.mid(500000) + frame(4, b) + frame(5, "end"));
    ASSERT_TRUE(waitUntil([&] { return frames.size() >= 5; }, 5000));
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_TRUE(frames[0].payload == biggest);
    EXPECT_EQ(frames[1].payload, QByteArray("z"));
    EXPECT_TRUE(frames[2].payload == a);
    EXPECT_TRUE(frames[3].payload == b);
    EXPECT_EQ(frames[4].payload, QByteArray("end"));
    EXPECT_TRUE(lostClients.empty());
}

// ---------------------------------------------------------------- client side

class ClientTest : public ::testing::Test {
protected:
    // Each accepted connection becomes peer, and the latest one wins. Its readyRead appends only
    // while it is still peer, so bytes from an earlier connection in a looping test never mix into
    // received. Every client signal is logged as text so that a test can compare the whole order
    // at once.
    void SetUp() override
    {
        ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&listener, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *s = listener.nextPendingConnection()) {
                peer = s;
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] { if (s == peer) received += s->readAll(); });
            }
        });
        QObject::connect(&client, &GClient::hostFound, [this] { log << "hostFound"; });
        QObject::connect(&client, &GClient::connected, [this] { log << "connected"; });
        QObject::connect(&client, &GClient::lostConnection, [this] { log << "lost"; });
        QObject::connect(&client, &GClient::error, [this](int code) { log << QStringLiteral("error %1").arg(code); });
        QObject::connect(&client, &GClient::read, [this](int id, char *data, int length) {
            frames.push_back(Frame{0, id, QByteArray(data, length)});
            if (onRead)
                onRead();
        });
    }
    // close() comes first, so a look-up that is still pending is cancelled before the test waits
    // for the resolver to drain.
    void TearDown() override
    {
        client.close();
        // No look-up may outlive the test.
        EXPECT_TRUE(waitUntil([] { return NDnsManager::pendingCount() == 0; }));
    }

    // Connecting to a literal address still goes through the look-up. The wait needs both the
    // client to be Connected and the listener to have taken the connection, so peer is set when
    // this returns.
    void connectClient()
    {
        client.connectToHost(QStringLiteral("127.0.0.1"), listener.serverPort());
        ASSERT_TRUE(waitUntil([&] { return client.state() == GSocket::Connected && peer; }));
    }

    QTcpServer listener;
    // peer is owned by the listener through Qt parenting; tests reset it to nullptr before a new
    // connection.
    QTcpSocket *peer = nullptr;
    QByteArray received;
    GClient client;
    QStringList log;
    std::vector<Frame> frames;
    // If set, this runs inside the client's read handler, after the frame is recorded.
    std::function<void()> onRead;
};

// Connecting by the name localhost leaves the client in LookingUp at first. The test checks
// hostFound before connected, no-delay on both ends, an empty frame sent with a null pointer, and
// a single lost report after the server drops slot 1.
TEST(GSocketTest, ConnectsByNameAndCarriesFramesBothWays)
{
    GServer server;
    ASSERT_TRUE(server.listen(0));
    std::vector<Frame> atServer;
    QObject::connect(&server, &GServer::read, [&](int slot, int id, char *data, int length) {
        atServer.push_back(Frame{slot, id, QByteArray(data, length)});
    });
    GClient client;
    EXPECT_EQ(g_netClient, &client);
    EXPECT_EQ(g_netServer, &server);
    QStringList log;
    std::vector<Frame> atClient;
    QObject::connect(&client, &GClient::hostFound, [&] { log << "hostFound " + client.peerAddress(); });
    QObject::connect(&client, &GClient::connected, [&] { log << "connected"; });
    QObject::connect(&client, &GClient::lostConnection, [&] { log << "lost"; });
    QObject::connect(&client, &GClient::read, [&](int id, char *data, int length) {
        atClient.push_back(Frame{0, id, QByteArray(data, length)});
    });

    client.connectToHost(QStringLiteral("localhost"), server.port());
    EXPECT_EQ(client.state(), GSocket::LookingUp);
    ASSERT_TRUE(waitUntil([&] { return client.state() == GSocket::Connected && server.socket(1); }));
    EXPECT_EQ(log, (QStringList{"hostFound 127.0.0.1", "connected"}));
    EXPECT_EQ(client.peerAddress(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(server.peerAddress(1), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(server.socket(1)->state(), GSocket::Connected);
    EXPECT_NE(noDelay(client.socket()->tcpSocket()->socketDescriptor()), 0);
    EXPECT_NE(noDelay(server.socket(1)->tcpSocket()->socketDescriptor()), 0);

    EXPECT_TRUE(client.send(10, "abc", 3));
    EXPECT_TRUE(client.send(8, nullptr, 0));
    EXPECT_TRUE(server.send(1, 14, "frame", 5));
    ASSERT_TRUE(waitUntil([&] { return atServer.size() == 2 && atClient.size() == 1; }));
    EXPECT_EQ(atServer[0], (Frame{1, 10, "abc"}));
    EXPECT_EQ(atServer[1], (Frame{1, 8, QByteArray()}));
    EXPECT_EQ(atClient[0], (Frame{0, 14, "frame"}));

    // Only the server side closes here; the client must reach Idle and report lost exactly once.
    server.closeClient(1);
    ASSERT_TRUE(waitUntil([&] { return client.state() == GSocket::Idle; }));
    settle(30);
    EXPECT_EQ(log.count("lost"), 1);
}

TEST_F(ClientTest, ErrorsAreMappedToOurCodes)
{
    // A port nobody listens on: refused.
    quint16 closedPort;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    client.connectToHost(QStringLiteral("127.0.0.1"), closedPort);
    ASSERT_TRUE(waitUntil([&] { return !log.isEmpty() && log.last().startsWith("error"); }));
    EXPECT_EQ(log, (QStringList{"hostFound", "error 0"}));
    EXPECT_EQ(client.state(), GSocket::Idle);

    // A name that resolves nowhere (too long a label to ever go out as a query).
    log.clear();
    // The name fails to resolve, so only "error 1" appears, the client stays in LookingUp, and the
    // listener never sees a connection.
    client.connectToHost(QString(70, QLatin1Char('q')) + QStringLiteral(".invalid"), listener.serverPort());
    ASSERT_TRUE(waitUntil([&] { return !log.isEmpty(); }));
    settle(20);
    EXPECT_EQ(log, QStringList{"error 1"});
    EXPECT_EQ(client.state(), GSocket::LookingUp);
    EXPECT_EQ(peer, nullptr);
}

TEST_F(ClientTest, ResetCancelsAPendingLookUp)
{
    {
        // Hold the resolver so that the look-up is certainly still pending.
        QMutexLocker hold(&NDnsManager::lookupMutex());
        client.connectToHost(QStringLiteral("127.0.0.1"), listener.serverPort());
        client.close();
        EXPECT_EQ(client.state(), GSocket::Idle);
    }
    ASSERT_TRUE(waitUntil([] { return NDnsManager::pendingCount() == 0; }));
    settle(50);
    EXPECT_TRUE(log.isEmpty()) << log.join(", ").toStdString();
    EXPECT_EQ(peer, nullptr);
    EXPECT_EQ(client.state(), GSocket::Idle);
}

TEST_F(ClientTest, ANewerConnectSupersedesAPendingLookUp)
{
    {
        // Both look-ups are queued under the lock. The log must show exactly one hostFound and no
        // "error 1", so the failing first look-up is never reported.
        QMutexLocker hold(&NDnsManager::lookupMutex());
        client.connectToHost(QString(70, QLatin1Char('q')) + QStringLiteral(".invalid"), listener.serverPort());
        client.connectToHost(QStringLiteral("localhost"), listener.serverPort());
    }
    ASSERT_TRUE(waitUntil([&] { return client.state() == GSocket::Connected && peer; }));
    ASSERT_TRUE(waitUntil([] { return NDnsManager::pendingCount() == 0; }));
    settle(20);
    EXPECT_EQ(log, (QStringList{"hostFound", "connected"}));
}

TEST_F(ClientTest, BrokenStreamResetsAndReportsReadError)
{
    // Each case sends one good frame and then a broken stream. The client must deliver the good
    // frame, report "error 2" once, return to Idle with nothing pending, and close the connection.
    struct Case {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"length one beyond the buffer", header(1, GSocket::MaxPayload + 1)},
        {"largest length", header(1, 0xffffffffu)},
        {"false sync word met while resynchronising",
         QByteArray(40, '\x55') + QByteArray("\x10\x32\x54\x76\x00\x00\x00\x00\xf0\xff\xff\x7f", 12)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        frames.clear();
        // peer is cleared so that connectClient waits for this case's new connection rather than
        // the previous one.
        peer = nullptr;
        connectClient();
        // This clear drops the hostFound and connected entries left by connecting.
        log.clear();
        QPointer<QTcpSocket> serverSide = peer;
        serverSide->write(frame(2, "before") + c.bytes);
        // What follows would pile up for ever if the frame were waited for.
        const QByteArray flood(4 * GSocket::BufferSize, '\x10');
        serverSide->write(flood);
        // most is the largest pending byte count seen while waiting. It must stay within two
        // buffers, so the client must not keep buffering a flood of four.
        qint64 most = 0;
        ASSERT_TRUE(waitUntil([&] {
            most = qMax(most, client.socket()->pendingBytes());
            return !log.isEmpty();
        }));
        settle(20);
        EXPECT_EQ(log, QStringList{"error 2"});
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].payload, QByteArray("before"));
        EXPECT_EQ(client.state(), GSocket::Idle);
        EXPECT_EQ(client.socket()->pendingBytes(), 0);
        EXPECT_LE(most, 2 * qint64(GSocket::BufferSize));
        EXPECT_TRUE(waitUntil([&] { return !serverSide || serverSide->state() == QAbstractSocket::UnconnectedState; }));
    }
}

// close() inside the read handler must stop the parsing at once: only the first of three frames is
// delivered, and nothing is reported. The second half shows that the same client then connects and
// reads again.
TEST_F(ClientTest, ResetInsideTheReadHandlerStopsParsing)
{
    connectClient();
    onRead = [this] { client.close(); };
    peer->write(frame(1, "a") + frame(2, "b") + frame(3, "c"));
    ASSERT_TRUE(waitUntil([&] { return !frames.empty(); }));
    settle(30);
    EXPECT_EQ(frames.size(), 1u);
    EXPECT_TRUE(log.filter("lost").isEmpty() && log.filter("error").isEmpty()) << log.join(", ").toStdString();
    EXPECT_EQ(client.state(), GSocket::Idle);

    // The socket is fit for the next connection.
    onRead = nullptr;
    frames.clear();
    peer = nullptr;
    connectClient();
    peer->write(frame(4, "d"));
    ASSERT_TRUE(waitUntil([&] { return !frames.empty(); }));
    EXPECT_EQ(frames[0], (Frame{0, 4, "d"}));
}

// flush() pushes the frame out before the close, so the client must hand it out before reporting
// lost, and report lost only once.
TEST_F(ClientTest, PeerCloseDeliversWhatCameFirstThenLostConnectionOnce)
{
    connectClient();
    peer->write(frame(1, "last words"));
    peer->flush();
    peer->disconnectFromHost();
    ASSERT_TRUE(waitUntil([&] { return log.contains("lost"); }));
    settle(30);
    EXPECT_EQ(log.count("lost"), 1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].payload, QByteArray("last words"));
    EXPECT_EQ(client.state(), GSocket::Idle);
}

TEST_F(ClientTest, AWriteThatMeetsAResetReportsTheLossOnceFromTheEventLoop)
{
    // The caller of send() may be walking every connection or be halfway
    // through an answer: a connection found lost there is reported later.
    connectClient();
    log.clear();
    // A linger time of zero makes abort() reset the connection rather than close it in order, so
    // the client's next write meets the reset.
    const linger hard{1, 0};
    ASSERT_EQ(::setsockopt(int(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard), 0);
    peer->abort();
    // Both sends fail, but the log stays empty until the event loop runs; then lost appears
    // exactly once.
    EXPECT_FALSE(client.send(1, "x", 1));
    EXPECT_FALSE(client.send(2, "y", 1));
    EXPECT_TRUE(log.isEmpty()) << log.join(", ").toStdString();
    ASSERT_TRUE(waitUntil([&] { return !log.isEmpty(); }));
    settle(30);
    EXPECT_EQ(log, QStringList{"lost"});
    EXPECT_EQ(client.state(), GSocket::Idle);

    // Closing first leaves nothing to report.
    log.clear();
    peer = nullptr;
    connectClient();
    log.clear();
    ASSERT_EQ(::setsockopt(int(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard), 0);
    peer->abort();
    // Here close() follows the failed send, so the loss that send() found must never be reported.
    client.send(1, "x", 1);
    client.close();
    settle(30);
    EXPECT_TRUE(log.isEmpty()) << log.join(", ").toStdString();
}

// When the client itself closes, the far side sees the connection end, but the log gains neither
// lost nor error, and send() then fails.
TEST_F(ClientTest, OwnCloseReportsNothing)
{
    connectClient();
    QPointer<QTcpSocket> serverSide = peer;
    client.close();
    EXPECT_TRUE(waitUntil([&] { return !serverSide || serverSide->state() == QAbstractSocket::UnconnectedState; }));
    settle(30);
    EXPECT_EQ(log, (QStringList{"hostFound", "connected"}));
    EXPECT_FALSE(client.send(1, "x", 1));
}

// A negative length, a null pointer with a non-zero length, and a payload over MaxPayload are all
// refused. A valid frame is 14 bytes, a 12-byte header and the 2 payload bytes, which the wait
// checks for before comparing.
TEST_F(ClientTest, SendRefusesWhatCannotBeAFrame)
{
    connectClient();
    EXPECT_FALSE(client.send(1, "x", -1));
    EXPECT_FALSE(client.send(1, nullptr, 4));
    const QByteArray tooBig(GSocket::MaxPayload + 1, 'x');
    EXPECT_FALSE(client.send(1, tooBig.constData(), tooBig.size()));
    EXPECT_TRUE(client.send(0x12345678, "pq", 2));
    ASSERT_TRUE(waitUntil([&] { return received.size() >= 14; }));
    EXPECT_EQ(received, QByteArray("\x10\x32\x54\x76\x78\x56\x34\x12\x02\x00\x00\x00pq", 14));
}

} // namespace
