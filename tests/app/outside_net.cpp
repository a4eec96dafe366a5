// From outside: the game, started with an "autoexec" that connects to a
// scripted server on 127.0.0.1 (the game's fixed port 4112), says hello with
// the name its "config.cfg" holds, and gives up on a server that accepts it
// and then falls silent.

#include "engine/codec.h"
#include "game/protocol.h"
#include "tests/game/protocol_test_util.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The game started with an "autoexec" that connects to the scripted server,
// up to the hello it sends.
class OutsideGame : public ::testing::Test {
protected:
    ~OutsideGame() override
    {
        game.kill();
        game.waitForFinished(10000);
    }

    void startAndConnect()
    {
        ASSERT_TRUE(fake.listen(QHostAddress(QStringLiteral("127.0.0.1")), 4112))
            << "port 4112 is taken: run the tests of that port one at a time";
        // The game's archive beside it: without its data it would not start.
        ASSERT_TRUE(QFile::link(testsupport::runFile(QStringLiteral("pak0.pak")), QStringLiteral("pak0.pak")));
        testsupport::writeFile(QStringLiteral("autoexec"), "connect 127.0.0.1\n");
        game.setProcessChannelMode(QProcess::MergedChannels);
        game.start(QString::fromUtf8(PELTORIN_EXE), QStringList());
        ASSERT_TRUE(game.waitForStarted(10000));
        ASSERT_TRUE(nettest::waitUntil([&] { return fake.hasPendingConnections(); }, 20000))
            << game.readAll().toStdString();
        peer = std::make_unique<prototest::Peer>(fake.nextPendingConnection());
        ASSERT_TRUE(peer->waitFor(protocol::CmHello, 1, 10000));
    }

    QTcpServer fake;
    QProcess game;
    std::unique_ptr<prototest::Peer> peer;
};

TEST_F(OutsideGame, ConnectsAndSaysHelloWithTheConfiguredName)
{
    testsupport::writeFile(QStringLiteral("config.cfg"), "name \"" + toCp1251(QString::fromUtf8("Иван Петров")) + "\"\n");
    startAndConnect();
    ASSERT_FALSE(HasFatalFailure());
    const QByteArray hello = peer->last(protocol::CmHello);
    EXPECT_EQ(hello.size(), 104);
    protocol::ClientHello decoded;
    ASSERT_TRUE(protocol::decodeClientHello(hello.constData(), hello.size(), decoded));
    EXPECT_EQ(decoded.name, QString::fromUtf8("Иван Петров"));
    EXPECT_EQ(decoded.product, QString::fromLatin1(protocol::ProductName));
}

// A host whose machine hangs after accepting the player: no close ever
// arrives. The game itself, with its own watch and its default timeout,
// drops the connection with a line on the console instead of waiting for
// ever.
TEST_F(OutsideGame, GivesUpOnAServerThatFallsSilent)
{
    startAndConnect();
    ASSERT_FALSE(HasFatalFailure());
    peer->send(protocol::SmHello, protocol::encodeServerHello(prototest::serverHello(2)));
    peer->send(protocol::SmAccepted, protocol::encodeU32(2));

    // Silent from here on; the game's timeout is 30 s.
    const int timeout = 30000;
    EXPECT_FALSE(nettest::waitUntil([&] { return peer->closed(); }, timeout - 5000)) << "gave up too early";
    ASSERT_TRUE(nettest::waitUntil([&] { return peer->closed(); }, 20000)) << "still waiting on a silent server";
    QByteArray output;
    ASSERT_TRUE(nettest::waitUntil(
        [&] {
            output += game.readAll();
            return output.contains("connection lost");
        },
        5000));
    EXPECT_TRUE(output.contains("   connection accepted")) << output.toStdString();
    EXPECT_TRUE(QString::fromLatin1(output).contains(
        QRegularExpression(QStringLiteral("   server sent nothing for 3\\d{4} ms: connection lost"))))
        << output.toStdString();
    EXPECT_EQ(game.state(), QProcess::Running) << "the game goes on, back in its menus";
}

} // namespace
