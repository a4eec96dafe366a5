// The loading page in network games: "press to play" sends the ready
// message to the server (whose go is what ends the page), and a host whose
// map does not load closes its server along with the game.

#include "engine/console.h"
#include "engine/pak.h"
#include "engine/widgets/button.h"
#include "engine/widgets/messagebox.h"
#include "game/client.h"
#include "game/clientnet.h"
#include "game/clientstate.h"
#include "game/gamesetup.h"
#include "game/protocol.h"
#include "game/server.h"
#include "tests/game/protocol_test_util.h"
#include "tests/support/test_support.h"
#include "windows/loadingwindow.h"
#include "windows/mainwindow.h"

#include <gtest/gtest.h>
#include <memory>

using namespace protocol;
using namespace prototest;
using nettest::waitUntil;

namespace {

class LoadingNetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Effects are turned off for every test in this fixture.
        client.effectsAllowed = false;
        app = std::make_unique<GApplication>();
        menu = new MainWindow; // installs the loading page's wiring
    }
    void TearDown() override
    {
        // Each delete must take the window out of app->windows, or this loop never ends; the
        // windows go before the application they belong to.
        while (!app->windows.isEmpty())
            delete app->windows.last();
        app.reset();
    }

    Console testConsole;
    Client client;
    // Declared after client, since members are built in order and net is given client's address.
    ClientNet net{&client};
    std::unique_ptr<GApplication> app;
    MainWindow *menu = nullptr;
};

TEST_F(LoadingNetTest, PressToPlaySendsTheReadyMessage)
{
    QTcpServer fake;
    // Port 0 lets the system pick a free port, which is handed to the client below.
    ASSERT_TRUE(fake.listen(QHostAddress::LocalHost, 0));
    net.port = fake.serverPort();
    net.connectToHost(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(waitUntil([&] { return fake.hasPendingConnections(); }));
    Peer peer(fake.nextPendingConnection());
    // The client speaks first; its hello is answered with the server hello and then acceptance of
    // slot 1.
    ASSERT_TRUE(peer.waitFor(CmHello));
    peer.send(SmHello, encodeServerHello(serverHello(2)));
    peer.send(SmAccepted, encodeU32(1));
    ASSERT_TRUE(waitUntil([&] { return net.connectionState() == ClientNet::Accepted; }));
    ASSERT_EQ(client.mode, Client::NetworkMode);

    LoadingWindow *loading = LoadingWindow::instance();
    loading->setReady();
    loading->playButton->click(false);
    ASSERT_TRUE(peer.waitFor(CmReady));
    // The ready message carries a single byte of value 1.
    EXPECT_EQ(peer.last(CmReady), QByteArray(1, '\1'));
    EXPECT_FALSE(loading->playButton->isEnabled());
    EXPECT_EQ(loading->playButton->text(), QStringLiteral("waiting for other players"));
    // The game page is not shown yet: only the server's go ends the loading page.
    EXPECT_NE(currentPage(), static_cast<PageWidget *>(&client));
}

TEST_F(LoadingNetTest, AHostWhoseMapDoesNotLoadClosesItsServer)
{
    Server server;
    GameSetup setup;
    setup.addPlayer(1)->person = 0;
    setup.addPlayer(2)->person = 1;
    // Both players are prepared on a listening server so that the failed start has a server to
    // close.
    ASSERT_TRUE(server.prepare(setup, 1, 1, 0));
    ASSERT_TRUE(server.isListening());
    g_gameSetup = setup;
    g_players.add(1)->setupKey = 1;
    g_players.add(2)->setupKey = 2;
    client.ownSlot = 1;
    g_gameName = QStringLiteral("e1m1"); // no such map here
    EXPECT_FALSE(client.startNetworkGame(7, 25));
    EXPECT_FALSE(server.isListening());
    EXPECT_EQ(client.mode, Client::NoMode);
    // The global setup is reset so later tests do not start from this one.
    g_gameSetup = GameSetup();
}

} // namespace
