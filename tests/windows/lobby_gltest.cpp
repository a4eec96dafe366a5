// The lobby, connect, in-game, statistics and replay windows on screen under
// Xvfb with Mesa, reached the way a player reaches them: joining a game of
// this process's server from the menu, taking a seat, a person and a colour,
// a local game paused with its windows slid in, its statistics, saving its
// replay, the replay browser and the replay controls. Screenshots of each
// step (to PELTORIN_SHOTS when set), checked at known points.

#include "engine/codec.h"
#include "game/clientnet.h"
#include "game/server.h"
#include "tests/game/client_fixture.h"
#include "tests/game/protocol_test_util.h"
#include "tests/windows/menus_glfixture.h"
#include "windows/chatlistbox.h"
#include "windows/clientswindow.h"
#include "windows/connectwindow.h"
#include "windows/gamewindows.h"
#include "windows/lobbywindows.h"
#include "windows/multiwindow.h"
#include "windows/personwindow.h"
#include "windows/replaywidget.h"
#include "windows/statswindow.h"
#include "world/trooper.h"

using namespace menustest;

namespace {

using testsupport::waitFor;

class LobbyGlTest : public MenusGlTest {
protected:
    void SetUp() override
    {
        MenusGlTest::SetUp();
        net = new ClientNet(client);
        lobby = new LobbyWindows(menu);
    }
    void TearDown() override
    {
        if (client && client->running)
            client->stopGame(-1);
        delete lobby;
        delete net;
        delete server;
        MenusGlTest::TearDown();
    }
    void typeText(const QString &text)
    {
        for (QChar c : text)
            type(c.toUpper().unicode(), QString(c));
    }
    static GMessageBox *messageBox()
    {
        for (int i = gApp->windows.size() - 1; i >= 0; --i)
            if (auto *b = qobject_cast<GMessageBox *>(gApp->windows.at(i)))
                if (b->isVisible())
                    return b;
        return nullptr;
    }
    // The colour at a drawing-space point.
    bool isGreen(int x, int y) const
    {
        const QRgb p = at(x, y);
        return qGreen(p) > 150 && qRed(p) < 100 && qBlue(p) < 100;
    }

    // Hosts a survival of that many empty seats on a free port.
    void host(int seats)
    {
        clienttest::makeSetup(seats);
        for (auto &p : g_gameSetup.players) {
            p.second.name.clear();
            p.second.person = -1;
        }
        server = new Server;
        ASSERT_TRUE(server->prepare(g_gameSetup, 0, 0, 0));
        net->port = server->port();
    }

    ClientNet *net = nullptr;
    LobbyWindows *lobby = nullptr;
    Server *server = nullptr;
};

TEST_F(LobbyGlTest, FromTheMenuIntoTheLobby)
{
    ASSERT_NO_FATAL_FAILURE(host(2));

    click(menu->buttons[3]); // "connect"
    ConnectWindow *connect = lobby->connectWindow();
    ASSERT_NE(connect, nullptr);
    connect->nameEdit()->setText(QStringLiteral("Ann"));
    typeText(QStringLiteral("127.0.0.1"));
    moveTo(connect->hostEdit()->globalRect().center());
    shot(QStringLiteral("30-connect"));
    EXPECT_TRUE(anyBright(connect->hostEdit()->globalRect()));
    click(connect->connectButton());
    MultiWindow *multi = lobby->multiWindow();
    ASSERT_TRUE(waitFor([&] { return currentPage() == multi && g_players.entry(client->ownSlot); }));

    click(multi->seatButtons().at(1));
    ASSERT_TRUE(waitFor([&] { return g_players.entry(client->ownSlot)->setupKey == 2; }));
    multi->personSlot(2);
    multi->colorSlot(multi->colorBox()->item(1));
    ASSERT_TRUE(waitFor([] { return g_gameSetup.player(2)->person == 2 && g_gameSetup.player(2)->colour == GColor(1, 0, 0, 1); }));
    multi->chatLine()->setFocus();
    typeText(QStringLiteral("hello"));
    type(GKey::Return);
    click(multi->readyButton());
    ASSERT_TRUE(waitFor([&] { return g_players.entry(client->ownSlot)->ready == 1; }));
    ASSERT_TRUE(waitFor([&] { return multi->chatLines().size() == 1; }));
    shot(QStringLiteral("31-lobby"));
    const QRect seat = multi->seatButtons().at(1)->globalRect();
    EXPECT_TRUE(isGreen(seat.left() + 1440, seat.top() + 110)) << "the tick of a ready seat";
    EXPECT_GT(qRed(at(seat.left() + 130, seat.top() + 110)), 150) << "the person logo in red";
    EXPECT_TRUE(anyBright(multi->chatList()->globalRect()));
    EXPECT_EQ(multi->readyButton()->text(), QCoreApplication::translate("MultiWindow", "not ready"));

    click(multi->cancelButton());
    EXPECT_EQ(currentPage(), menu);
}

// Four players whose names are as long as a name may be, in wide letters,
// and one more without a seat: in every seat the trooper's name (in his
// colour) and the name of the player who holds him (in white) keep to their
// own columns, and the list of players keeps the names inside its frame.
TEST_F(LobbyGlTest, FourLongNamesKeepToTheirColumns)
{
    ASSERT_NO_FATAL_FAILURE(host(4));
    const QString longName(ClientNet::MaxNameLength, QLatin1Char('W'));
    const GColor green(0.0f, 1.0f, 0.0f, 1.0f);

    click(menu->buttons[3]); // "connect"
    ConnectWindow *connect = lobby->connectWindow();
    ASSERT_NE(connect, nullptr);
    connect->nameEdit()->setText(longName);
    connect->hostEdit()->setText(QStringLiteral("127.0.0.1"));
    click(connect->connectButton());
    MultiWindow *multi = lobby->multiWindow();
    ASSERT_TRUE(waitFor([&] { return currentPage() == multi && g_players.entry(client->ownSlot); }));
    click(multi->seatButtons().at(1));
    ASSERT_TRUE(waitFor([&] { return g_players.entry(client->ownSlot)->setupKey == 2; }));
    multi->colorSlot(multi->colorBox()->item(2)); // green

    // The others in seats 1, 3 and 4, and one watching.
    std::vector<std::unique_ptr<prototest::Peer>> others;
    for (int seat : {1, 3, 4, 0}) {
        // (The watcher comes from another address: four is as many as one
        // machine may bring.)
        auto peer = std::make_unique<prototest::Peer>(
            server->port(), seat != 0 ? QHostAddress() : QHostAddress(QStringLiteral("127.0.0.2")));
        ASSERT_TRUE(peer->waitFor(protocol::SmHello));
        peer->sendHello(longName);
        ASSERT_TRUE(peer->waitFor(protocol::SmAccepted));
        if (seat != 0) {
            peer->send(protocol::CmSeat, protocol::encodeU32(uint32_t(seat)));
            peer->send(protocol::CmColour, protocol::encodeColour(green));
        }
        others.push_back(std::move(peer));
    }
    ASSERT_TRUE(waitFor([&] {
        for (int seat = 1; seat <= 4; ++seat) {
            const SetupPlayer *p = g_gameSetup.player(seat);
            if (!p || p->name.isEmpty() || !(p->colour == green))
                return false;
        }
        return g_players.count() == 5;
    }));
    moveTo(0, 0);
    shot(QStringLiteral("31-lobby-four-long-names"));

    const auto white = [](QRgb p) { return qRed(p) > 150 && qGreen(p) > 150 && qBlue(p) > 150; };
    const auto coloured = [](QRgb p) { return qGreen(p) > 150 && qRed(p) < 100 && qBlue(p) < 100; };
    // Seats 2 to 4: the grab of the software renderer here does not always
    // hold the top rows of the window.
    for (int seat = 2; seat <= 4; ++seat) {
        const QRect row = multi->seatButtons().at(seat - 1)->globalRect();
        int trooperName = 0, playerName = 0, whiteInTrooperColumn = 0, colourInPlayerColumn = 0;
        for (int y = (row.top() + 40) / 5; y < (row.bottom() - 40) / 5; ++y) {
            for (int x = (row.left() + 200) / 5; x < (row.left() + 1350) / 5; ++x) {
                const QRgb p = image.pixel(x, y);
                const bool trooperColumn = x * 5 < row.left() + PlayerSlotButton::PlayerNameStart;
                if (coloured(p))
                    (trooperColumn ? trooperName : colourInPlayerColumn) += 1;
                if (white(p))
                    (trooperColumn ? whiteInTrooperColumn : playerName) += 1;
            }
        }
        EXPECT_GT(trooperName, 0) << "seat " << seat;
        EXPECT_GT(playerName, 0) << "seat " << seat;
        EXPECT_EQ(whiteInTrooperColumn, 0) << "the player's name runs into the trooper's, seat " << seat;
        EXPECT_EQ(colourInPlayerColumn, 0) << "the trooper's name runs into the player's, seat " << seat;
    }
    // In the player list the names (the fourth and fifth rows) stop short
    // of its frame.
    const QRect list = multi->clientView()->globalRect();
    int inside = 0, atTheFrame = 0;
    for (int y = 600 / 5; y < (list.bottom() - 60) / 5; ++y) {
        for (int x = (list.left() + 60) / 5; x < list.right() / 5; ++x)
            (x * 5 < list.right() - 60 ? inside : atTheFrame) += white(image.pixel(x, y)) ? 1 : 0;
    }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(atTheFrame, 0) << "a name runs up to the frame";

    // A chat line too long for the chat list goes on below, whole.
    const QString words = QStringLiteral(
        "wait for me please I have to get a drink and some snacks from the kitchen downstairs "
        "and then we go and clear the whole map together ok");
    others.front()->send(protocol::CmText, protocol::encodeText(words));
    ASSERT_TRUE(waitFor([&] { return multi->chatLines().size() == 1; }));
    shot(QStringLiteral("31-lobby-long-chat"));
    auto *line = static_cast<ChatListBoxItem *>(multi->chatList()->firstItem());
    EXPECT_EQ(line->text(), longName + QStringLiteral(" : ") + words);
    ASSERT_GE(line->lines().size(), 2);
    EXPECT_EQ(line->lines().join(), toCp1251(line->text()));
    const GListBox *chat = multi->chatList();
    const GWidget *port = chat->viewport();
    const float room = float(chat->visibleWidth() - 40) / float(port->textWidth);
    for (const QByteArray &part : line->lines())
        EXPECT_LE(port->font.width(part), room) << part.constData();
    // The last line is on the screen, under the first.
    const QPoint top = chat->viewport()->mapToGlobal(QPoint(0, chat->itemTop(line)));
    EXPECT_TRUE(anyBright(QRect(top.x(), top.y() + chat->textHeight * (line->lines().size() - 1), 1000,
                                chat->textHeight)));

    click(multi->cancelButton());
}

TEST_F(LobbyGlTest, APausedGameItsStatisticsAndItsReplay)
{
    testsupport::writeFile(QStringLiteral("maps/test.scr"), clienttest::testScript());
    g_gameName = QStringLiteral("test");
    clienttest::makeSetup(1);
    g_gameSetup.player(1)->name = QStringLiteral("Ann");
    g_gameSetup.player(1)->person = 1;
    client->startLocalGame();
    ASSERT_TRUE(client->running);
    showPage(GamePage);
    settle(1500); // a replay long enough to look at later
    Trooper *t = trooperById(int32_t(g_players.entry(1)->unit));
    ASSERT_NE(t, nullptr);
    t->level = 8;
    t->perkPoints = 2;
    t->experience = 40000.0f;
    t->perkLevel[PerkFire] = 1;

    client->pause();
    ASSERT_TRUE(waitFor([&] { return client->pauseSlide == Client::SlideTime; }, 3000));
    GameWindows *windows = lobby->gameWindows();
    PersonWindow *person = windows->personWindow();
    EXPECT_EQ(person->geometry().topLeft(), QPoint(700, 400));
    ASSERT_GT(person->perkList()->count(), 3);
    EXPECT_EQ(person->perkList()->item(0)->text(), QStringLiteral("perkfire # 2").replace(
                                                       QStringLiteral("perkfire"), Game::tr(QStringLiteral("perkfire"))));
    // A client without a seat is listed by name, without a logo.
    g_players.add(3)->name = QStringLiteral("watcher");
    const GListBox *perks = person->perkList();
    moveTo(perks->viewport()->mapToGlobal(QPoint(300, perks->itemTop(perks->item(1)) + 40)));
    shot(QStringLiteral("32-pause"));
    EXPECT_TRUE(anyBright(person->descriptionView()->globalRect()));
    // The perk-points caption ends before its value (at 1380 in the window).
    EXPECT_FALSE(anyBright(QRect(person->globalRect().topLeft() + QPoint(1335, 200), QSize(40, 80))));
    EXPECT_TRUE(anyBright(windows->clientsWindow()->globalRect()));
    EXPECT_TRUE(anyBright(windows->suicideButton()->globalRect()));
    const QRect list = windows->clientsWindow()->globalRect();
    EXPECT_TRUE(anyBright(QRect(list.left() + 240, list.top() + 235, 400, 100))) << "the watcher's name";
    EXPECT_FALSE(anyBright(QRect(list.left() + 100, list.top() + 245, 100, 100), 60)) << "no logo without a seat";
    // A name longer than the row's room stops before the latency: the
    // latency's part of the row looks as it did with the short name.
    const QImage shortName = image;
    g_players.entry(3)->name = QString(40, QLatin1Char('W'));
    shot(QStringLiteral("32-pause-long-name"));
    int differing = 0;
    for (int y = (list.top() + 245) / 5; y < (list.top() + 345) / 5; ++y) {
        for (int x = (list.right() - 420) / 5; x < (list.right() - 330) / 5; ++x)
            differing += qAbs(qRed(image.pixel(x, y)) - qRed(shortName.pixel(x, y))) > 60 ? 1 : 0;
    }
    EXPECT_EQ(differing, 0) << "the long name runs under the latency";
    g_players.remove(3);

    click(windows->quitButton());
    ASSERT_NE(messageBox(), nullptr);
    shot(QStringLiteral("33-quit-question"));
    type(GKey::Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(messageBox(), nullptr);

    // Defeat: the box, then the statistics, with a name too long for its
    // column.
    g_players.entry(1)->name = QString(40, QLatin1Char('W'));
    client->requestEnd(Client::EndLost);
    click(windows->clientsWindow()->readyButton());
    ASSERT_TRUE(waitFor([&] { return messageBox() != nullptr; }, 3000));
    click(messageBox()->button(0));
    auto *stats = qobject_cast<StatsWindow *>(page(StatsPage));
    ASSERT_NE(stats, nullptr);
    ASSERT_EQ(currentPage(), stats);
    moveTo(stats->continueButton()->globalRect().center());
    shot(QStringLiteral("34-statistics"));
    EXPECT_EQ(stats->statsList()->count(), 1);
    EXPECT_TRUE(anyBright(stats->statsList()->globalRect().adjusted(0, 230, 0, 0)));
    // Between the name's column and the person logo (from 560 to 659 of
    // the row) nothing is written.
    const QPoint row = stats->statsList()->viewport()->mapToGlobal(
        QPoint(0, stats->statsList()->itemTop(stats->statsList()->item(0))));
    EXPECT_FALSE(anyBright(QRect(row.x() + 575, row.y() + 20, 70, 120), 100)) << "the long name runs on";
    EXPECT_FALSE(stats->hintLabel()->text().isEmpty());

    click(stats->continueButton());
    ASSERT_NE(stats->saveWindow(), nullptr);
    stats->saveWindow()->nameEdit()->setText(QStringLiteral("ann-game"));
    shot(QStringLiteral("35-save-replay"));
    type(GKey::Return);
    EXPECT_TRUE(QFile::exists(QStringLiteral("replays/ann-game.zvr")));
    EXPECT_FALSE(stats->continueButton()->isEnabled());

    // The browser: quests with their persons, then the files.
    for (int q = 1; q <= 2; ++q) {
        GameSetup s;
        s.name = QStringLiteral("quest0%1").arg(q);
        s.difficulty = uint32_t(q);
        for (int i = 1; i <= q + 1; ++i) {
            SetupPlayer *p = s.addPlayer(i);
            p->name = QStringList({"Ann", "Bo", "Cy"})[i - 1];
            p->person = i;
        }
        ASSERT_TRUE(s.saveQuest());
    }
    click(stats->menuButton());
    ASSERT_EQ(currentPage(), menu);
    click(menu->buttons[5]); // "replays"
    ReplayWidget *replays = lobby->replayWidget();
    ASSERT_EQ(replays->list()->count(), 2);
    shot(QStringLiteral("36-replays-quests"));
    EXPECT_TRUE(anyBright(replays->list()->globalRect()));
    click(replays->otherButton());
    shot(QStringLiteral("37-replays-other"));
    ASSERT_TRUE(replays->lines().contains(QStringLiteral("ann-game")));

    // Played back: the controls stand at the right.
    ASSERT_TRUE(client->playReplay(QStringLiteral("replays/ann-game.zvr"), false, false, true));
    showPage(GamePage);
    settle(20);
    EXPECT_TRUE(windows->replayControl(GameWindows::SpeedControl)->isVisible());
    click(windows->replayControl(GameWindows::FasterControl));
    shot(QStringLiteral("38-replay-controls"));
    EXPECT_EQ(windows->replayControl(GameWindows::SpeedControl)->text(), QStringLiteral("2x"));
    EXPECT_TRUE(anyBright(windows->replayControl(GameWindows::SpeedControl)->globalRect()));

    emit net->waitingFor(2, QStringLiteral("waiting for player: Bo"));
    shot(QStringLiteral("39-waiting"));
    EXPECT_TRUE(anyBright(windows->waitWindow()->label()->globalRect()));
}

} // namespace
