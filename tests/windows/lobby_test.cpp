// Joining a game and its lobby, against a server of this process on a free
// loopback port: the connect window's status for each way an attempt ends,
// cancelling (by button or Escape) ending the attempt, and the lobby's
// rules of what a client may press and choose with and without a seat.

#include "engine/net/gserver.h"
#include "engine/widgets/combobox.h"
#include "engine/widgets/lineedit.h"
#include "engine/widgets/listbox.h"
#include "game/protocol.h"
#include "tests/game/protocol_test_util.h"
#include "tests/windows/windows_fixture.h"
#include "windows/clientswindow.h"
#include "windows/connectwindow.h"
#include "windows/lobbywindows.h"
#include "windows/mainwindow.h"
#include "windows/menuart.h"
#include "windows/replaywidget.h"
#include "windows/statswindow.h"
#include "windows/multiwindow.h"
#include "world/game.h"
#include "world/trooper.h"

#include <QTcpServer>

using namespace windowstest;

namespace {

class LobbyTest : public WindowsTest {
protected:
    void SetUp() override
    {
        WindowsTest::SetUp();
        lobby = new MultiWindow;
        connectWindow = new ConnectWindow;
        showPage(MainPage);
    }

    // A free port nothing listens on.
    static quint16 freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        return port;
    }

    // Hosts a two-seat survival on a free port (the set-up is this
    // process's, as for a hosting player).
    void host(bool open = true)
    {
        clienttest::makeSetup(2);
        for (auto &p : g_gameSetup.players) {
            p.second.name.clear();
            p.second.person = -1;
        }
        server = new Server;
        ASSERT_TRUE(server->prepare(g_gameSetup, 0, 0, 0));
        if (!open)
            server->setupOpen = 0;
        net->port = server->port();
    }

    void attempt(const QString &name, const QString &hostName)
    {
        connectWindow->open();
        connectWindow->nameEdit()->setText(name);
        connectWindow->hostEdit()->setText(hostName);
        clickOn(connectWindow->connectButton());
    }

    void join()
    {
        attempt(QStringLiteral("alpha"), QStringLiteral("127.0.0.1"));
        ASSERT_TRUE(waitFor([&] { return currentPage() == lobby && g_players.entry(client->ownSlot); }));
    }

    // This player hosts and joins on seat 1, a peer "beta" takes seat 2, and
    // the game starts.
    void playWithBeta(std::unique_ptr<prototest::Peer> &other)
    {
        host();
        join();
        clickOn(lobby->seatButtons().at(0));
        ASSERT_TRUE(ownRecord([](const PlayerEntry &e) { return e.setupKey == 1; }));
        other = std::make_unique<prototest::Peer>(server->port());
        ASSERT_TRUE(other->waitFor(protocol::SmHello));
        other->sendHello(QStringLiteral("beta"));
        ASSERT_TRUE(other->waitFor(protocol::SmAccepted));
        other->send(protocol::CmSeat, protocol::encodeU32(2));
        ASSERT_TRUE(waitFor([] { return g_gameSetup.player(2)->name == QLatin1String("beta"); }));
        server->startGame();
        ASSERT_TRUE(waitFor([&] { return client->running; }));
    }

    const PlayerEntry *own() const { return g_players.entry(client->ownSlot); }
    // Waits until the own record satisfies done.
    bool ownRecord(const std::function<bool(const PlayerEntry &)> &done)
    {
        return waitFor([&] { return own() && done(*own()); });
    }

    MultiWindow *lobby = nullptr;
    ConnectWindow *connectWindow = nullptr;
    Server *server = nullptr;
};

TEST_F(LobbyTest, ConnectStatusFollowsTheAttempt)
{
    // Nothing listening.
    net->port = freePort();
    attempt(QStringLiteral("alpha"), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(connectWindow->statusText(), QStringLiteral("connecting to 127.0.0.1..."));
    EXPECT_EQ(g_lastHost, QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(waitFor([&] { return connectWindow->statusText() == QStringLiteral("game not found"); }));
    EXPECT_TRUE(connectWindow->isVisible());
    EXPECT_EQ(net->connectionState(), ClientNet::NotConnected);

    // Missing name or host: a box, no attempt.
    struct Case {
        const char *name, *host, *box;
    };
    const Case cases[] = {{"", "127.0.0.1", "enter your name"}, {"   ", "127.0.0.1", "enter your name"},
                          {"alpha", "", "enter host name"}};
    for (const Case &c : cases) {
        attempt(QLatin1String(c.name), QLatin1String(c.host));
        EXPECT_EQ(messageText(), QLatin1String(c.box)) << c.box;
        EXPECT_EQ(connectWindow->statusText(), QString()) << c.box;
        closeBoxes();
    }

    // Hints while the mouse is over a control; leaving restores the status.
    connectWindow->open();
    moveTo(connectWindow->hostEdit()->globalRect().center());
    EXPECT_EQ(connectWindow->statusText(), QStringLiteral("host address"));
    moveTo(connectWindow->cancelButton()->globalRect().center());
    EXPECT_EQ(connectWindow->statusText(), QStringLiteral("cancel connecting"));
    moveTo(10, 10);
    EXPECT_EQ(connectWindow->statusText(), QString());
}

TEST_F(LobbyTest, CancellingEndsTheAttemptAndNoLobbyAppears)
{
    host();
    const char *ways[] = {"cancel", "Escape"};
    for (const char *way : ways) {
        attempt(QStringLiteral("alpha"), QStringLiteral("127.0.0.1"));
        ASSERT_TRUE(connectWindow->isVisible()) << way;
        if (QLatin1String(way) == QLatin1String("cancel"))
            clickOn(connectWindow->cancelButton());
        else
            key(GKey::Escape);
        EXPECT_TRUE(connectWindow->isHidden()) << way;
        EXPECT_EQ(connectWindow->statusText(), QString()) << way;
        // Whatever was on its way arrives now, and changes nothing.
        waitFor([] { return false; }, 400);
        EXPECT_EQ(currentPage(), mainPage) << way;
        EXPECT_EQ(net->connectionState(), ClientNet::NotConnected) << way;
        EXPECT_EQ(client->mode, Client::NoMode) << way;
    }
    // The same attempt left alone reaches the lobby and closes the dialog.
    join();
    EXPECT_TRUE(connectWindow->isHidden());
    EXPECT_EQ(connectWindow->result, GDialog::Accepted);
}

TEST_F(LobbyTest, SeatsReadinessPersonAndColourFollowTheRecords)
{
    host();
    join();
    ASSERT_EQ(lobby->seatButtons().size(), 2);
    EXPECT_EQ(lobby->episodeLabel()->text(), QStringLiteral("survival"));
    EXPECT_EQ(lobby->difficultyLabel()->text(), QStringLiteral("dif0"));
    EXPECT_EQ(lobby->personBox()->count(), 4) << "the fifth person is locked";
    for (GWidget *w : {static_cast<GWidget *>(lobby->personBox()), static_cast<GWidget *>(lobby->colorBox()),
                       static_cast<GWidget *>(lobby->customColorButton())})
        EXPECT_TRUE(w->isVisible());

    // No seat: nothing to be ready for, nothing to choose.
    EXPECT_FALSE(lobby->readyButton()->isEnabled());
    EXPECT_FALSE(lobby->personBox()->isEnabled());
    EXPECT_FALSE(lobby->colorBox()->isEnabled());
    EXPECT_FALSE(lobby->customColorButton()->isEnabled());
    EXPECT_TRUE(lobby->sharedExpButton()->isEnabled()) << "the hosting machine's client sets the option";

    // A seat.
    lobby->seatView()->show();
    clickOn(lobby->seatButtons().at(1));
    ASSERT_TRUE(ownRecord([](const PlayerEntry &e) { return e.setupKey == 2; }));
    EXPECT_EQ(g_gameSetup.player(2)->name, QStringLiteral("alpha"));
    EXPECT_TRUE(lobby->readyButton()->isEnabled());
    EXPECT_EQ(lobby->readyButton()->text(), QStringLiteral("ready"));
    EXPECT_TRUE(lobby->personBox()->isEnabled());
    EXPECT_TRUE(lobby->colorBox()->isEnabled());

    // A person: the box shows what the server confirmed.
    lobby->personSlot(2);
    ASSERT_TRUE(waitFor([] { return g_gameSetup.player(2)->person == 2; }));
    EXPECT_EQ(lobby->personBox()->currentIndex(), 2);

    // A preset colour: the first entry stays current and takes the colour.
    GComboBox *colours = lobby->colorBox();
    lobby->colorSlot(colours->item(1));
    EXPECT_EQ(colours->currentIndex(), 0);
    ASSERT_TRUE(waitFor([] { return g_gameSetup.player(2)->colour == GColor(1, 0, 0, 1); }));
    EXPECT_EQ(static_cast<ColorComboItem *>(colours->item(0))->colour, GColor(1, 0, 0, 1));

    // Shared experience, asked of the server and shown when it answers.
    clickOn(lobby->sharedExpButton());
    ASSERT_TRUE(waitFor([] { return g_gameSetup.sharedExp == 1; }));
    EXPECT_EQ(lobby->sharedExpButton()->text(), QStringLiteral("yes"));

    // Ready: the choices lock.
    clickOn(lobby->readyButton());
    ASSERT_TRUE(ownRecord([](const PlayerEntry &e) { return e.ready == 1; }));
    EXPECT_EQ(lobby->readyButton()->text(), QStringLiteral("not ready"));
    EXPECT_FALSE(lobby->personBox()->isEnabled());
    EXPECT_FALSE(lobby->colorBox()->isEnabled());
    EXPECT_FALSE(lobby->sharedExpButton()->isEnabled());
    clickOn(lobby->readyButton());
    ASSERT_TRUE(ownRecord([](const PlayerEntry &e) { return e.ready == 0; }));
    EXPECT_TRUE(lobby->personBox()->isEnabled());

    // Chat goes through the server and comes back with the sender's name.
    lobby->chatLine()->setFocus();
    key(Qt::Key_H, QStringLiteral("h"));
    key(Qt::Key_I, QStringLiteral("i"));
    key(GKey::Return);
    EXPECT_EQ(lobby->chatLine()->text(), QString());
    ASSERT_TRUE(waitFor([&] { return lobby->chatLines().contains(QStringLiteral("alpha : hi")); }));

    // Cancel: back to the menu, the server closed.
    clickOn(lobby->cancelButton());
    EXPECT_EQ(currentPage(), mainPage);
    EXPECT_FALSE(server->isListening());
    EXPECT_EQ(client->mode, Client::NoMode);
}

TEST_F(LobbyTest, AClosedSetupHidesTheChoices)
{
    host(false);
    join();
    for (GWidget *w : {static_cast<GWidget *>(lobby->personBox()), static_cast<GWidget *>(lobby->colorBox()),
                       static_cast<GWidget *>(lobby->customColorButton()), static_cast<GWidget *>(lobby->personCaption()),
                       static_cast<GWidget *>(lobby->colorCaption())})
        EXPECT_TRUE(w->isHidden());
    clickOn(lobby->seatButtons().at(0));
    ASSERT_TRUE(ownRecord([](const PlayerEntry &e) { return e.setupKey == 1; }));
    EXPECT_TRUE(lobby->readyButton()->isEnabled());
    EXPECT_FALSE(lobby->sharedExpButton()->isEnabled());
}

TEST_F(LobbyTest, LostConnectionLeavesTheLobby)
{
    host();
    join();
    server->shutdown();
    EXPECT_TRUE(waitFor([&] { return currentPage() == mainPage; }));
    EXPECT_EQ(client->mode, Client::NoMode);
    // Back at the menu the player is told why.
    EXPECT_EQ(messageText(), QStringLiteral("lost connection"));
}

// A host that takes the connection and then closes it before accepting (its
// game has started) or never says anything (its process stopped, or no game
// behind the port): the attempt ends with "lost connection" and a console
// line, instead of "initializing" for ever.
TEST_F(LobbyTest, AnAttemptTheHostEndsOrNeverAnswersEndsAsALostConnection)
{
    const char *ways[] = {"game already started", "no answer"};
    for (const char *way : ways) {
        const bool started = QLatin1String(way) == QLatin1String("game already started");
        con->clear();
        QTcpServer mute;
        if (started) {
            host();
            server->startGame();
        } else {
            ASSERT_TRUE(mute.listen(QHostAddress::LocalHost, 0));
            net->port = mute.serverPort();
        }
        attempt(QStringLiteral("alpha"), QStringLiteral("127.0.0.1"));
        if (!started) {
            ASSERT_TRUE(waitFor([&] { return connectWindow->statusText() == QStringLiteral("initializing"); }));
            waitFor([] { return false; }, 100);
            EXPECT_EQ(connectWindow->statusText(), QStringLiteral("initializing"));
            clock.advance(net->serverTimeout + 1);
            net->watchServer();
        }
        EXPECT_TRUE(waitFor([&] { return connectWindow->statusText() == QStringLiteral("lost connection"); }))
            << way << ": " << connectWindow->statusText().toStdString();
        EXPECT_TRUE(con->lines.contains(started ? QStringLiteral("   connection closed by server")
                                                       : QStringLiteral("   server sent nothing for %1 ms: connection lost")
                                                             .arg(net->serverTimeout + 1)))
            << way << ": " << con->lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(net->connectionState(), ClientNet::NotConnected) << way;
        EXPECT_EQ(client->mode, Client::NoMode) << way;
        EXPECT_TRUE(connectWindow->isVisible()) << way;
        EXPECT_EQ(currentPage(), mainPage) << way;
        EXPECT_EQ(messageText(), QString()) << way << ": the window says it";
        if (started)
            server->shutdown();
        connectWindow->hide();
    }
}

// The hosting player's game ends when another player is lost: back at the
// menu, it hosts no more (the port is free, a joiner finds no game there).
TEST_F(LobbyTest, AHostWhoseGameEndsForALostPlayerStopsHosting)
{
    std::unique_ptr<prototest::Peer> other;
    ASSERT_NO_FATAL_FAILURE(playWithBeta(other));
    other->close();
    EXPECT_TRUE(waitFor([&] { return messageText() == QStringLiteral("lost player beta"); })) << messageText().toStdString();
    EXPECT_EQ(client->mode, Client::NoMode);
    EXPECT_FALSE(server->isListening()) << "still hosting from the menu";
}

// "connect" typed on the console leaves the game the player is in, whatever
// its argument (without one it only prints its usage): a hosting player
// leaves his lobby or game for the menu and stops hosting, so the player who
// joined him is not left waiting in a lobby nobody hosts.
TEST_F(LobbyTest, ConnectOnTheConsoleLeavesTheHostedLobbyOrGameAndStopsHosting)
{
    for (const bool playing : {false, true}) {
        std::unique_ptr<prototest::Peer> other;
        if (playing) {
            ASSERT_NO_FATAL_FAILURE(playWithBeta(other));
        } else {
            host();
            join();
            other = std::make_unique<prototest::Peer>(server->port());
            ASSERT_TRUE(other->waitFor(protocol::SmHello));
            other->sendHello(QStringLiteral("beta"));
            ASSERT_TRUE(other->waitFor(protocol::SmAccepted));
        }
        ASSERT_TRUE(con->execute(QStringLiteral("connect"), QString()));
        EXPECT_TRUE(con->lines.contains(QStringLiteral("   connect <host> : connect to server")));
        EXPECT_TRUE(waitFor([&] { return currentPage() == mainPage; })) << "playing " << playing;
        EXPECT_EQ(client->mode, Client::NoMode) << "playing " << playing;
        EXPECT_FALSE(client->running) << "playing " << playing;
        EXPECT_FALSE(server->isListening()) << "still hosting from the menu, playing " << playing;
        EXPECT_TRUE(waitFor([&] { return other->closed(); }, 2000)) << "the joiner still waits, playing " << playing;
        delete server;
        server = nullptr;
        closeBoxes();
    }
}

// After the game, on the statistics: playing the mission again needs every
// player ready. One leaves: the others hear who, and "replay" closes instead
// of waiting for him for ever.
TEST_F(LobbyTest, APlayerWhoLeavesAfterTheGameClosesTheReplay)
{
    std::unique_ptr<prototest::Peer> other;
    ASSERT_NO_FATAL_FAILURE(playWithBeta(other));
    // The game is lost; its statistics come up as after the defeat box.
    client->endRequest = Client::EndLost;
    client->stopGame(-1);
    client->endSlot(0);
    auto *stats = qobject_cast<StatsWindow *>(page(StatsPage));
    ASSERT_NE(stats, nullptr);
    ASSERT_EQ(currentPage(), stats);
    ASSERT_TRUE(stats->replayButton()->isEnabled());

    other->close();
    EXPECT_TRUE(waitFor([&] { return messageText() == QStringLiteral("lost player beta"); })) << messageText().toStdString();
    EXPECT_FALSE(stats->replayButton()->isEnabled());
    EXPECT_TRUE(stats->continueButton()->isEnabled()) << "saving the replay needs nobody";
    closeBoxes();
    moveTo(stats->replayButton()->globalRect().center());
    EXPECT_EQ(stats->hintLabel()->text(), QStringLiteral("a player has left")) << "why the replay is off";
}

// The same, with the game ended as a game ends (its defeat through the tick,
// the box answered): the one who left does not take the others' statistics
// away. They stay on them, hear who left, and can still save the replay.
TEST_F(LobbyTest, APlayerWhoLeavesAfterTheEndLeavesTheOthersOnTheirStatistics)
{
    std::unique_ptr<prototest::Peer> other;
    ASSERT_NO_FATAL_FAILURE(playWithBeta(other));
    client->endRequest = Client::EndLost;
    CommandList none;
    EXPECT_FALSE(client->tick(none)) << "the tick ends the game";
    client->endSlot(0);
    auto *stats = qobject_cast<StatsWindow *>(page(StatsPage));
    ASSERT_NE(stats, nullptr);
    ASSERT_EQ(currentPage(), stats);

    other->close();
    EXPECT_TRUE(waitFor([&] { return messageText() == QStringLiteral("lost player beta"); })) << messageText().toStdString();
    EXPECT_EQ(currentPage(), stats) << "thrown from the statistics";
    EXPECT_FALSE(stats->replayButton()->isEnabled());
    EXPECT_TRUE(stats->continueButton()->isEnabled()) << "saving the replay needs nobody";
}

// One leaves while the other still reads the defeat box: he is told, and
// the statistics that follow offer no replay that would wait for him.
TEST_F(LobbyTest, APlayerWhoLeavesDuringTheEndBoxIsToldAndTheReplayIsClosed)
{
    std::unique_ptr<prototest::Peer> other;
    ASSERT_NO_FATAL_FAILURE(playWithBeta(other));
    client->endRequest = Client::EndLost;
    CommandList none;
    EXPECT_FALSE(client->tick(none)) << "the tick ends the game";
    PageWidget *ended = currentPage();
    other->close();
    EXPECT_TRUE(waitFor([&] { return messageText() == QStringLiteral("lost player beta"); })) << messageText().toStdString();
    EXPECT_EQ(currentPage(), ended) << "thrown from the game's end";
    client->endSlot(0);
    auto *stats = qobject_cast<StatsWindow *>(page(StatsPage));
    ASSERT_NE(stats, nullptr);
    ASSERT_EQ(currentPage(), stats);
    EXPECT_FALSE(stats->replayButton()->isEnabled());
    EXPECT_TRUE(stats->continueButton()->isEnabled()) << "saving the replay needs nobody";
}

// Who leaves while the others still read the victory or defeat box played
// the whole game: the statistics that follow keep his row, with his name,
// colour and figures, drawn as gone; the players still here are not.
TEST_F(LobbyTest, APlayerWhoLeavesDuringTheEndBoxKeepsHisRowOnTheStatistics)
{
    std::unique_ptr<prototest::Peer> other;
    ASSERT_NO_FATAL_FAILURE(playWithBeta(other));
    uint32_t betaSlot = 0;
    for (uint32_t s = 1; s < uint32_t(PlayerTable::Size); ++s) {
        if (const PlayerEntry *e = g_players.entry(s); e && e->name == QLatin1String("beta"))
            betaSlot = s;
    }
    ASSERT_NE(betaSlot, 0u);
    Trooper *beta = trooperById(int32_t(g_players.entry(betaSlot)->unit));
    ASSERT_NE(beta, nullptr) << "beta's soldier";
    beta->kills = 7;
    const GColor betaColour = g_gameSetup.player(2)->colour;
    client->endRequest = Client::EndWon;
    CommandList none;
    EXPECT_FALSE(client->tick(none)) << "the tick ends the game";
    other->close();
    EXPECT_TRUE(waitFor([&] { return messageText() == QStringLiteral("lost player beta"); })) << messageText().toStdString();
    ASSERT_EQ(g_players.entry(betaSlot), nullptr) << "gone from the players";
    closeBoxes();
    client->endSlot(0);
    auto *stats = qobject_cast<StatsWindow *>(page(StatsPage));
    ASSERT_NE(stats, nullptr);
    ASSERT_EQ(currentPage(), stats);
    ASSERT_EQ(stats->statsList()->count(), 2) << "one row per player of the game";
    bool sawAlpha = false, sawBeta = false;
    for (int i = 0; i < stats->statsList()->count(); ++i) {
        const auto &v = static_cast<StatsListItem *>(stats->statsList()->item(i))->values();
        if (v.name == QLatin1String("alpha")) {
            sawAlpha = true;
            EXPECT_FALSE(v.gone) << "the player still here";
        } else if (v.name == QLatin1String("beta")) {
            sawBeta = true;
            EXPECT_TRUE(v.gone);
            EXPECT_EQ(v.frags, 7) << "his figures from the game";
            EXPECT_EQ(v.colour, betaColour) << "his colour, though his seat was given up";
        }
    }
    EXPECT_TRUE(sawAlpha);
    EXPECT_TRUE(sawBeta) << "the one who left has no row";
    EXPECT_FALSE(stats->replayButton()->isEnabled()) << "playing on would wait for him";
}

// Player 1 leaves while the others still read the defeat box of their
// survival: the replay's offered name is still his game's, not one that
// begins with nothing ("-2026.12.14-14.40").
TEST_F(LobbyTest, TheReplayNameOfASurvivalIsPlayerOnesThoughHeLeftDuringTheEndBox)
{
    host();
    join();
    clickOn(lobby->seatButtons().at(1));
    ASSERT_TRUE(ownRecord([](const PlayerEntry &e) { return e.setupKey == 2; }));
    auto other = std::make_unique<prototest::Peer>(server->port());
    ASSERT_TRUE(other->waitFor(protocol::SmHello));
    other->sendHello(QStringLiteral("beta"));
    ASSERT_TRUE(other->waitFor(protocol::SmAccepted));
    other->send(protocol::CmSeat, protocol::encodeU32(1));
    ASSERT_TRUE(waitFor([] { return g_gameSetup.player(1)->name == QLatin1String("beta"); }));
    server->startGame();
    ASSERT_TRUE(waitFor([&] { return client->running; }));
    client->endRequest = Client::EndLost;
    CommandList none;
    EXPECT_FALSE(client->tick(none)) << "the tick ends the game";
    other->close();
    EXPECT_TRUE(waitFor([&] { return messageText() == QStringLiteral("lost player beta"); })) << messageText().toStdString();
    closeBoxes();
    client->endSlot(0);
    auto *stats = qobject_cast<StatsWindow *>(page(StatsPage));
    ASSERT_NE(stats, nullptr);
    ASSERT_EQ(currentPage(), stats);
    ASSERT_TRUE(stats->continueButton()->isEnabled()) << "saving the replay needs nobody";
    clickOn(stats->continueButton());
    ASSERT_NE(stats->saveWindow(), nullptr);
    const QString offered = stats->saveWindow()->nameEdit()->text();
    EXPECT_TRUE(offered.startsWith(QStringLiteral("beta-"))) << offered.toStdString();
    stats->saveWindow()->hide();
}

// The host leaves after the end (his "menu" closes his server): the others
// keep the game's end and statistics, told the connection is lost; only what
// needs the server, playing again, closes.
TEST_F(LobbyTest, TheHostLeavingAfterTheEndLeavesTheOthersOnTheirStatistics)
{
    for (const bool onStatistics : {true, false}) {
        std::unique_ptr<prototest::Peer> other;
        ASSERT_NO_FATAL_FAILURE(playWithBeta(other));
        client->endRequest = Client::EndLost;
        CommandList none;
        EXPECT_FALSE(client->tick(none)) << "the tick ends the game";
        if (onStatistics)
            client->endSlot(0);
        PageWidget *ended = currentPage();
        server->shutdown();
        EXPECT_TRUE(waitFor([&] { return messageText() == QStringLiteral("lost connection"); }))
            << onStatistics << ": " << messageText().toStdString();
        EXPECT_EQ(currentPage(), ended) << onStatistics << ": thrown from the game's end";
        closeBoxes();
        client->endSlot(0);
        auto *stats = qobject_cast<StatsWindow *>(page(StatsPage));
        ASSERT_NE(stats, nullptr);
        ASSERT_EQ(currentPage(), stats) << onStatistics;
        EXPECT_FALSE(stats->replayButton()->isEnabled()) << onStatistics;
        EXPECT_TRUE(stats->continueButton()->isEnabled()) << onStatistics << ": saving the replay needs nobody";
        // "menu" still leaves for the main menu.
        clickOn(stats->menuButton());
        EXPECT_EQ(currentPage(), page(MainPage)) << onStatistics;
        EXPECT_EQ(client->mode, Client::NoMode) << onStatistics;
        EXPECT_FALSE(client->running) << onStatistics;
    }
}

// Behind the port is a server this game cannot join: another program,
// another version, or one that rejects us. The connect window says no game
// was found there (the console tells which), instead of "initializing".
TEST_F(LobbyTest, AServerOfAnotherKindIsNoGameFound)
{
    struct Case {
        const char *name;
        int id;
        QByteArray payload;
        QString line;
    };
    protocol::ServerHello other = prototest::serverHello(2);
    other.product = QStringLiteral("Othergame");
    protocol::ServerHello newer = prototest::serverHello(2);
    newer.versionB += 1;
    const Case cases[] = {
        {"another program", protocol::SmHello, protocol::encodeServerHello(other), QStringLiteral("   not our server")},
        {"another version", protocol::SmHello, protocol::encodeServerHello(newer),
         QStringLiteral("   server protocol version is %1, not %2")
             .arg(formatVersion(int32_t(newer.versionA), int32_t(newer.versionB)),
                  formatVersion(int32_t(protocol::ownVersionA()), int32_t(protocol::ownVersionB())))},
        {"a rejection", protocol::SmRejected, QByteArray(), QStringLiteral("   connection rejected")},
        {"a hello cut short", protocol::SmHello, protocol::encodeServerHello(prototest::serverHello(2)).left(50),
         QStringLiteral("   bad message 0 from server")},
    };
    for (const Case &c : cases) {
        con->clear();
        QTcpServer fake;
        ASSERT_TRUE(fake.listen(QHostAddress::LocalHost, 0));
        net->port = fake.serverPort();
        attempt(QStringLiteral("alpha"), QStringLiteral("127.0.0.1"));
        ASSERT_TRUE(waitFor([&] { return fake.hasPendingConnections(); })) << c.name;
        prototest::Peer peer(fake.nextPendingConnection());
        ASSERT_TRUE(peer.waitFor(protocol::CmHello)) << c.name;
        peer.send(c.id, c.payload);
        EXPECT_TRUE(waitFor([&] { return connectWindow->statusText() == QStringLiteral("game not found"); }))
            << c.name << ": " << connectWindow->statusText().toStdString();
        EXPECT_TRUE(con->lines.contains(c.line)) << c.name << ": " << con->lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(net->connectionState(), ClientNet::NotConnected) << c.name;
        EXPECT_EQ(currentPage(), mainPage) << c.name;
        connectWindow->hide();
    }
}

// A message that does not hold together after the server accepted us ends
// the lobby as a lost connection: the lobby does not stay on a dead network.
TEST_F(LobbyTest, ABrokenMessageInTheLobbyLeavesItAsALostConnection)
{
    host();
    join();
    con->clear();
    char flag[1] = {5}; // the shared-experience flag is 0 or 1
    net->read(protocol::SmSharedExp, flag, 1);
    EXPECT_TRUE(waitFor([&] { return currentPage() == mainPage; }));
    EXPECT_EQ(client->mode, Client::NoMode);
    EXPECT_EQ(net->connectionState(), ClientNet::NotConnected);
    EXPECT_TRUE(con->lines.contains(QStringLiteral("   bad message %1 from server").arg(protocol::SmSharedExp)))
        << con->lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(messageText(), QStringLiteral("lost connection"));
}

// Swallows the timer events of the object it watches.
class Freezer : public QObject {
protected:
    bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::Timer; }
};

TEST_F(LobbyTest, AServerThatFallsSilentLeavesTheLobbyAsALostConnection)
{
    host();
    join();
    // The server's process hangs: no pings, no answers, and no close.
    Freezer freezer;
    server->installEventFilter(&freezer);
    server->socketServer()->blockSignals(true);
    waitFor([] { return false; }, 50);
    clock.advance(net->serverTimeout + 1);
    net->watchServer();
    EXPECT_TRUE(waitFor([&] { return currentPage() == mainPage; }));
    EXPECT_EQ(client->mode, Client::NoMode);
    EXPECT_EQ(net->connectionState(), ClientNet::NotConnected);
    EXPECT_EQ(connectWindow->statusText(), QStringLiteral("lost connection"));
    EXPECT_EQ(messageText(), QStringLiteral("lost connection"));
    server->removeEventFilter(&freezer);
}

} // namespace

namespace {

// The windows as the application makes them at start-up, with the menu.
class InstalledWindowsTest : public WindowsTest {
protected:
    void SetUp() override
    {
        WindowsTest::SetUp();
        delete windows; // LobbyWindows makes the in-game windows itself
        windows = nullptr;
        menu = new MainWindow;
        installed = new LobbyWindows(menu);
        showPage(MainPage);
    }
    void TearDown() override
    {
        delete installed;
        WindowsTest::TearDown();
    }
    MainWindow *menu = nullptr;
    LobbyWindows *installed = nullptr;
};

TEST_F(InstalledWindowsTest, TheMenuReachesConnectAndReplaysAndTheLobbyIsPageThree)
{
    EXPECT_EQ(page(MultiPage), installed->multiWindow());
    EXPECT_EQ(g_gameWindows, installed->gameWindows());

    ASSERT_EQ(installed->connectWindow(), nullptr);
    clickOn(menu->buttons[3]); // "connect"
    ASSERT_NE(installed->connectWindow(), nullptr);
    EXPECT_TRUE(installed->connectWindow()->isVisible());
    EXPECT_TRUE(installed->connectWindow()->hostEdit()->hasFocus());
    key(GKey::Escape);
    EXPECT_TRUE(installed->connectWindow()->isHidden());

    testsupport::writeFile(QStringLiteral("replays/a.zvr"), "x");
    GameSetup quest;
    quest.name = QStringLiteral("quest01");
    quest.addPlayer(1)->name = QStringLiteral("ann");
    ASSERT_TRUE(quest.saveQuest());
    clickOn(menu->buttons[5]); // "replays": raised and scanned
    ReplayWidget *replays = installed->replayWidget();
    ASSERT_NE(replays, nullptr);
    EXPECT_TRUE(replays->isVisible());
    EXPECT_EQ(replays->lines(), QStringList{QStringLiteral("ann - dif0")});
    EXPECT_EQ(replays->mapToGlobal(), QPoint(1400, 200));
    clickOn(replays->otherButton());
    EXPECT_EQ(replays->lines(), QStringList{QStringLiteral("a")});
}

} // namespace
