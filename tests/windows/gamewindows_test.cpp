// The in-game windows: the pause slide, the replay controls with their
// speed table and pause, the buttons that become game commands, the quit
// question and the waiting notice.

#include "game/netcommands.h"
#include "tests/windows/windows_fixture.h"
#include "windows/clientswindow.h"
#include "windows/personwindow.h"
#include "world/trooper.h"

#include <QTimer>

using namespace windowstest;

namespace {

class GameWindowsTest : public WindowsTest {
protected:
    // A recorded scripted game, played back at its pace.
    void startPlayback()
    {
        // The replay played back here is the one this scripted game leaves behind.
        clienttest::playScriptedGame(*client, clock, 200);
        client->effectsAllowed = true; // the controls come with a drawn playback
        ASSERT_TRUE(client->playReplay(lastReplayPath(), false, false, false));
        showPage(GamePage);
        // The replay step timer running is what shows the playback started.
        ASSERT_TRUE(client->timerActive(Client::ReplayStepTimer));
    }
    GButton *control(int which) const { return windows->replayControl(which); }
};

TEST_F(GameWindowsTest, SlideMovesEveryWindowBetweenItsHiddenAndShownPlace)
{
    struct Case {
        float f;
        QPoint person, clients, suicide, quit, chat, send;
    };
    // Between f = 0 and f = 1 each place moves linearly: at 0.5 the person window is at ((-1600 +
    // 700) / 2, (-750 + 400) / 2) = (-450, -175). The f = 1.5 row repeats f = 1, so the slide
    // stops at the shown place.
    const Case cases[] = {
        {0.0f, {-1600, -750}, {4000, -450}, {2400, -200}, {4000, 2200}, {100, 3000}, {3300, 3000}},
        {0.5f, {-450, -175}, {3150, -25}, {2400, 900}, {3150, 2200}, {400, 2700}, {3000, 2700}},
        {1.0f, {700, 400}, {2300, 400}, {2400, 2000}, {2300, 2200}, {700, 2400}, {2700, 2400}},
        {1.5f, {700, 400}, {2300, 400}, {2400, 2000}, {2300, 2200}, {700, 2400}, {2700, 2400}},
    };
    for (const Case &c : cases) {
        windows->slideStep(c.f);
        const QList<GameWindows::Slide> &s = windows->slides();
        // The order of the six slides matches the fields of Case: person, clients, suicide, quit,
        // chat line, send.
        ASSERT_EQ(s.size(), 6);
        const QPoint expected[6] = {c.person, c.clients, c.suicide, c.quit, c.chat, c.send};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(s[i].widget->geometry().topLeft(), expected[i]) << "f " << c.f << " entry " << i;
    }
    EXPECT_EQ(windows->slides()[0].widget, windows->personWindow());
    EXPECT_EQ(windows->slides()[1].widget, windows->clientsWindow());
    EXPECT_EQ(windows->personWindow()->geometry().size(), QSize(1600, 2000));
    EXPECT_EQ(windows->clientsWindow()->geometry().size(), QSize(1000, 860));
}

TEST_F(GameWindowsTest, PausingALocalGameSlidesTheWindowsInAndContinuingSlidesThemOut)
{
    client->effectsAllowed = true; // the animation runs with effects only
    clienttest::makeSetup(1);
    client->startLocalGame();
    ASSERT_TRUE(client->running);
    showPage(GamePage);
    for (const auto &s : windows->slides())
        EXPECT_TRUE(s.widget->isHidden());

    client->pause();
    // The pause only takes hold at the next game step, which 25 ms makes due.
    clock.advance(25);
    client->singleplayerStep();
    ASSERT_TRUE(client->paused);
    // 100 ms into the slide every window is shown and the person window stands at its f = 0.5
    // place; 250 ms in it has reached its shown place.
    clock.advance(100);
    client->pauseSlot();
    for (const auto &s : windows->slides())
        EXPECT_TRUE(s.widget->isVisible());
    EXPECT_EQ(windows->personWindow()->geometry().topLeft(), QPoint(-450, -175));
    clock.advance(150);
    client->pauseSlot();
    EXPECT_EQ(windows->personWindow()->geometry().topLeft(), QPoint(700, 400));
    // The person window shows the player's soldier.
    EXPECT_EQ(windows->personWindow()->nameLabel()->text(), QStringLiteral("alpha"));
    EXPECT_EQ(windows->personWindow()->levelLabel()->text(), QStringLiteral("1"));

    // "ready" continues: the game runs on and the windows leave.
    windows->clientsWindow()->readyButton()->click(false);
    // Two steps pass before the game reports itself unpaused.
    clock.advance(25);
    client->singleplayerStep();
    clock.advance(25);
    client->singleplayerStep();
    EXPECT_FALSE(client->paused);
    // After the slide out has run its course every window is hidden again.
    clock.advance(300);
    client->pauseSlot();
    for (const auto &s : windows->slides())
        EXPECT_TRUE(s.widget->isHidden());
    client->stopGame(-1);
}

TEST_F(GameWindowsTest, SpeedButtonsStepThroughTheTableAndStopAtItsEnds)
{
    startPlayback();
    for (int i = 0; i < GameWindows::ReplayControlCount; ++i)
        EXPECT_TRUE(control(i)->isVisible()) << i;
    // Playback starts at index 1 of the speed table, shown as "1x".
    EXPECT_EQ(control(GameWindows::SpeedControl)->text(), QStringLiteral("1x"));
    EXPECT_EQ(control(GameWindows::PauseControl)->text(), QStringLiteral("pause"));

    struct Step {
        int button;
        int index;
        const char *text;
    };
    // The index stays at 0 when slowing past "0.5x" and at 7 when speeding past "16x";
    // g_replaySpeed holds the index, not the factor.
    const Step steps[] = {
        {GameWindows::SlowerControl, 0, "0.5x"}, {GameWindows::SlowerControl, 0, "0.5x"},
        {GameWindows::FasterControl, 1, "1x"},   {GameWindows::FasterControl, 2, "2x"},
        {GameWindows::FasterControl, 3, "3x"},   {GameWindows::FasterControl, 4, "4x"},
        {GameWindows::FasterControl, 5, "6x"},   {GameWindows::FasterControl, 6, "8x"},
        {GameWindows::FasterControl, 7, "16x"},  {GameWindows::FasterControl, 7, "16x"},
    };
    for (const Step &s : steps) {
        clickOn(control(s.button));
        EXPECT_EQ(g_replaySpeed, s.index);
        EXPECT_EQ(control(GameWindows::SpeedControl)->text(), QLatin1String(s.text));
    }
    // The playback runs at the chosen speed: 16x reads sixteen frames in 25 ms.
    const int before = client->frameCount;
    // 26 ms is one whole 25 ms frame at 1x, so at 16x one step reads sixteen frames.
    clock.advance(26);
    client->replayStep();
    EXPECT_EQ(client->frameCount - before, 16);
    client->stopGame(-1);
}

TEST_F(GameWindowsTest, PauseStopsThePlaybackAndPlayDropsThePausedTime)
{
    startPlayback();
    // 60 ms at 1x holds two whole 25 ms frames; the remainder is not yet a frame.
    clock.advance(60);
    client->replayStep();
    const int frames = client->frameCount;
    EXPECT_EQ(frames, 2);

    clickOn(control(GameWindows::PauseControl));
    EXPECT_EQ(control(GameWindows::PauseControl)->text(), QStringLiteral("play"));
    // Pausing stops the step timer itself, not just the frame count.
    EXPECT_FALSE(client->timerActive(Client::ReplayStepTimer));

    clock.advance(5000); // paused for five seconds
    clickOn(control(GameWindows::PauseControl));
    EXPECT_EQ(control(GameWindows::PauseControl)->text(), QStringLiteral("pause"));
    EXPECT_TRUE(client->timerActive(Client::ReplayStepTimer));
    // The five seconds spent paused would be two hundred frames if resuming did not drop them.
    client->replayStep();
    EXPECT_EQ(client->frameCount, frames) << "the paused time ran as frames";
    clock.advance(26);
    client->replayStep();
    EXPECT_EQ(client->frameCount, frames + 1);
    client->stopGame(-1);
}

TEST_F(GameWindowsTest, StopEndsThePlaybackAndNextFollowsTheTroopersInTurn)
{
    // Two soldiers: "next" walks the chain and starts over at its end.
    clienttest::makeSetup(2);
    for (int i = 1; i <= 2; ++i)
        g_players.add(uint32_t(i))->setupKey = uint32_t(i);
    client->ownSlot = 1;
    ASSERT_TRUE(client->startNetworkGame(7, 25));
    const int32_t first = g_troopers.head;
    const Trooper *t = trooperById(first);
    ASSERT_NE(t, nullptr);
    // The troopers form a chain from g_troopers.head through trooperNext; with two soldiers the
    // second must exist.
    const int32_t second = t->trooperNext;
    ASSERT_NE(second, 0);
    client->followedUnit = first;
    // From the first, next goes to the second, then wraps to the head of the chain, then on to the
    // second again.
    const int32_t expected[] = {second, first, second};
    for (int32_t id : expected) {
        windows->nextSlot();
        EXPECT_EQ(client->followedUnit, id);
    }
    // The network game is stopped before the playback, which needs its own start.
    client->stopNetwork();

    registerNetworkCommands(*con);
    startPlayback();
    clickOn(control(GameWindows::StopControl));
    EXPECT_FALSE(client->running);
    // Stop leaves no game mode and returns to the main page.
    EXPECT_EQ(client->mode, Client::NoMode);
    EXPECT_EQ(currentPage(), mainPage);
}

// The screenshot is taken without the controls on it.
std::vector<bool> g_controlsSeen;
// Runs as the "screenshot" command, recording whether each replay control is visible at that
// moment.
void recordControls(const QString &)
{
    for (int i = 0; i < GameWindows::ReplayControlCount; ++i)
        g_controlsSeen.push_back(g_gameWindows->replayControl(i)->isVisible());
}

TEST_F(GameWindowsTest, ScreenshotHidesTheControlsWhileItIsTaken)
{
    con->addCommand(QStringLiteral("screenshot"), recordControls);
    g_controlsSeen.clear();
    startPlayback();
    clickOn(control(GameWindows::ScreenshotControl));
    // One entry per control means the command ran exactly once.
    ASSERT_EQ(g_controlsSeen.size(), size_t(GameWindows::ReplayControlCount));
    for (bool seen : g_controlsSeen)
        EXPECT_FALSE(seen);
    // After the screenshot the controls are shown again.
    for (int i = 0; i < GameWindows::ReplayControlCount; ++i)
        EXPECT_TRUE(control(i)->isVisible());
    client->stopGame(-1);
}

TEST_F(GameWindowsTest, QuitAsksFirstAndOnlyYesQuits)
{
    struct Case {
        const char *name;
        int action; // a button code, or 0 for Escape
        bool quits;
    };
    const Case cases[] = {{"no", GMessageBox::No, false}, {"Escape", 0, false}, {"yes", GMessageBox::Yes, true}};
    for (const Case &c : cases) {
        // Shown each round, since the quit button is not assumed visible at the start of a case.
        windows->quitButton()->show();
        clickOn(windows->quitButton());
        ASSERT_EQ(messageText(), QStringLiteral("exit to windows?")) << c.name;
        // The answer is given inside the event loop, which a quit ends; the
        // timers are this case's own, so none fires after it (an exit outside
        // the event loop would make every later event loop return at once).
        QTimer give, giveUp;
        give.setSingleShot(true);
        giveUp.setSingleShot(true);
        // If the answer did not quit, this ends the event loop with 7 after 50 ms, so exec returns
        // and the case fails instead of hanging.
        QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(7); });
        QObject::connect(&give, &QTimer::timeout, [&] {
            if (c.action)
                answer(c.action);
            else
                key(GKey::Escape);
            giveUp.start(50);
        });
        // A zero-delay shot fires only once exec below is running, so the answer is given inside
        // the event loop.
        give.start(0);
        const int result = QCoreApplication::exec();
        // exec returns 0 only when the answer itself quit; the fallback exit gives 7.
        EXPECT_EQ(result == 0, c.quits) << c.name;
        EXPECT_EQ(messageBox(), nullptr) << c.name;
        // Leftover events are handled here so they do not reach the next case's event loop.
        widgettest::eventLoopTurn();
    }
}

TEST_F(GameWindowsTest, PauseButtonsBecomeGameCommands)
{
    clienttest::makeSetup(1);
    client->startLocalGame();
    client->pause();
    clock.advance(25);
    client->singleplayerStep();
    windows->showWindows();
    // The slide is set to its end so the chat line and buttons stand at their shown places for the
    // clicks.
    windows->slideStep(1.0f);
    Trooper *t = trooperById(int32_t(g_players.entry(1)->unit));
    ASSERT_NE(t, nullptr);

    // Chat: the line goes out as a command, is emptied and keeps the focus.
    clickOn(windows->chatLine());
    key(Qt::Key_H, QStringLiteral("h"));
    key(Qt::Key_I, QStringLiteral("i"));
    key(GKey::Return);
    ASSERT_EQ(client->localCommands.size(), 1u);
    EXPECT_EQ(client->localCommands.front().kind, 21);
    EXPECT_EQ(windows->chatLine()->text(), QString());
    EXPECT_TRUE(windows->chatLine()->hasFocus());
    // Cleared so the later game step does not also send the chat line.
    client->localCommands.clear();

    // Suicide kills the soldier and continues.
    clickOn(windows->suicideButton());
    // The suicide takes effect at the next game step, as the pause did.
    clock.advance(25);
    client->singleplayerStep();
    EXPECT_EQ(t->health, 0.0f);
    client->stopGame(-1);
}

TEST_F(GameWindowsTest, WaitingNoticeFollowsTheNetworkSideAndAnswersIt)
{
    // No wait window exists until the first waitingFor.
    ASSERT_EQ(windows->waitWindow(), nullptr);
    emit net->waitingFor(2, QStringLiteral("waiting for player: beta"));
    WaitWindow *w = windows->waitWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->label()->text(), QStringLiteral("waiting for player: beta"));
    // Sized to the text (25 half-cell glyphs at 100 a cell) and centred.
    const int width = int(w->font.width(QStringLiteral("waiting for player: beta")) * float(w->textWidth)) + 200;
    // The window is centred on (2000, 1500): half its width to the left and 260 above, 520 high;
    // the button is 800 wide, centred horizontally, 260 from its top.
    EXPECT_EQ(w->geometry(), QRect(2000 - width / 2, 1500 - 260, width, 520));
    EXPECT_EQ(w->disconnectButton()->geometry(), QRect((width - 800) / 2, 260, 800, 200));

    emit net->waitingEnded();
    // The same window is reused and only hidden, so w stays valid below.
    EXPECT_TRUE(w->isHidden());

    // Escape: the game waits on (no disconnect); "disconnect" leaves.
    client->mode = Client::NetworkMode;
    emit net->waitingFor(2, QStringLiteral("waiting for player: beta"));
    key(GKey::Escape);
    EXPECT_TRUE(w->isHidden());
    EXPECT_EQ(client->mode, Client::NetworkMode);
    emit net->waitingFor(2, QStringLiteral("waiting for player: beta"));
    w->disconnectButton()->click(false);
    EXPECT_EQ(client->mode, Client::NoMode);
}

} // namespace
