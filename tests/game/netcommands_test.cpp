// "connect" and "disconnect" typed on the console reach a fake server on
// loopback through the network client.

#include "engine/console.h"
#include "game/client.h"
#include "game/clientnet.h"
#include "game/netcommands.h"
#include "game/protocol.h"
#include "tests/game/protocol_test_util.h"

#include <gtest/gtest.h>

using nettest::waitUntil;

namespace {

// Fixture: a console with the network commands registered, a client with its network side, and a
// plain TCP server standing in for the game server.
class NetCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        client.effectsAllowed = false;
        registerNetworkCommands(console);
        // Port 0 lets the system pick a free loopback port, which net.port then takes so that
        // "connect" reaches the fake server.
        ASSERT_TRUE(fake.listen(QHostAddress::LocalHost, 0));
        net.port = fake.serverPort();
    }
    // A line matches only as a whole, its three leading spaces included.
    bool printed(const char *line) const { return console.lines.contains(QString::fromLatin1(line)); }

    Console console;
    Client client;
    ClientNet net{&client};
    QTcpServer fake;
};

TEST_F(NetCommandsTest, ConnectWithoutHostPrintsUsageAndConnectsNowhere)
{
    // A host of blanks counts as none: the command still succeeds but prints its usage, and no
    // connection arrives within 200 ms.
    EXPECT_TRUE(console.execute(QStringLiteral("connect"), QStringLiteral("  ")));
    EXPECT_TRUE(printed("   connect <host> : connect to server"));
    EXPECT_FALSE(fake.waitForNewConnection(200));
}

TEST_F(NetCommandsTest, ConnectReachesTheServerAndDisconnectClosesIt)
{
    // Upper case checks that the command name matches regardless of case.
    ASSERT_TRUE(console.execute(QStringLiteral("CONNECT"), QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(printed("   connecting to 127.0.0.1..."));
    ASSERT_TRUE(waitUntil([&] { return fake.hasPendingConnections(); }));
    prototest::Peer peer(fake.nextPendingConnection());
    ASSERT_TRUE(peer.waitFor(protocol::CmHello));

    int lost = 0;
    // Connected after the hello, so it counts only the loss that "disconnect" causes, expected
    // exactly once.
    QObject::connect(&client, &Client::lostConnection, [&] { ++lost; });
    ASSERT_TRUE(console.execute(QStringLiteral("disconnect"), QString()));
    EXPECT_TRUE(printed("   disconnected"));
    EXPECT_EQ(lost, 1);
    EXPECT_TRUE(waitUntil([&] { return peer.closed(); }, 2000));
    EXPECT_EQ(net.connectionState(), ClientNet::NotConnected);
}

} // namespace
