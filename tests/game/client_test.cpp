/*
 * Drives the game controller, Client, through ClientFixture's ManualClock and checks what its
 * steps, commands and game ends leave in the shared globals: the map, the player table, the
 * clocks, the effect list and the saved quest. Local games advance with step(); network games are
 * ticked over explicit command lists with tickWith(), or run through queueFrame and latencyStep.
 * FakeNetwork implements ClientNetwork, records what the controller sends, and can call
 * stopNetwork from inside a send to show the teardown waiting until the world walk ends.
 * writeQuestMissionMap and savedNextMission set up a quest mission on disk and read back the
 * record its win saved.
 */
#include "tests/game/client_fixture.h"

#include "engine/bytes.h"
#include "game/replayfile.h"
#include "missions/mission.h"
#include "world/effect.h"
#include "world/game.h"
#include "world/gun.h"
#include "world/item.h"
#include "world/map.h"

#include <QFile>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <limits>
#include <optional>

using clienttest::ClientFixture;
using clienttest::makeSetup;
using testsupport::writeFile;

namespace {

// Adds a reader for the recording that a game leaves when it stops, so each test that uses it
// calls stopGame before reading.
class ClientTest : public ClientFixture {
protected:
    // The first frame of the last game's recording, "replays/last.zvr".
    static void readFirstRecordedFrame(CommandList &recorded)
    {
        ReplayReader reader;
        // A failed ASSERT here returns only from this helper, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_EQ(reader.open(lastReplayPath()), 0);
        ASSERT_EQ(reader.readFrame(recorded), ReplayReader::Frame::Ok);
    }
};

// A quest mission map: the test map under the name "e1m1".
void writeQuestMissionMap()
{
    QByteArray map;
    // The archive's test map is written back as a loose file under the mission's name, with the
    // fixture's placement script, so a game of episode 1, mission 1 loads it; callers wrap this
    // helper in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(readGameFile(QStringLiteral("maps/test.map"), map));
    writeFile(QStringLiteral("maps/e1m1.map"), map);
    writeFile(QStringLiteral("maps/e1m1.scr"), clienttest::testScript());
    g_mapHooks.createMission = nullptr; // the test map stands in for the mission's own
}

// Player 1's record, in the saved quest, of the mission that follows e1m1.
std::optional<MissionRecord> savedNextMission(const QString &quest)
{
    // Record keys follow episode * 100 + mission, as the cases further down show: if
    // nextMission(1, 1) gave 2 the key would be 102, and a next mission of 0 ends the episode, so
    // the record is 201.
    const int next = nextMission(1, 1);
    const int key = next == 0 ? 201 : 100 + next;
    // The quest is read back from its file, not from g_gameSetup, so only what the game's end
    // actually saved counts; a failed load, a missing player 1 or a missing record all give
    // nullopt.
    GameSetup saved;
    if (!saved.loadQuest(quest) || !saved.player(1))
        return std::nullopt;
    const MissionRecord *r = saved.player(1)->mission(key);
    return r ? std::optional<MissionRecord>(*r) : std::nullopt;
}

// --- the steps ---------------------------------------------------------------------

TEST_F(ClientTest, LocalStepRunsWholeTicksAndCarriesTheRemainder)
{
    struct Case {
        const char *name;
        std::vector<qint64> advances; // ms between the step's calls
        int ticks;
        int remainder;
    };
    // One tick is 25 ms and the remainder carries over: 60 ms runs 2 ticks and keeps 10; 999 ms
    // runs 39 ticks (975 ms) and keeps 24; three 10 ms calls total 30 ms, one tick with 5 left; 24
    // ms runs nothing. A 1000 ms gap and a clock moving back run nothing and drop the remainder.
    const Case cases[] = {
        {"60 ms", {60}, 2, 10},
        {"a 1000 ms stall", {1000}, 0, 0},
        {"999 ms", {999}, 39, 24},
        {"10 ms three times", {10, 10, 10}, 1, 5},
        {"24 ms", {24}, 0, 24},
        {"the clock going back", {-5}, 0, 0},
    };
    startLocal();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the present clock with no leftover, so earlier cases cannot shift
        // its counts.
        client->stepRemainder = 0;
        client->stepTime = clock.now();
        const int frames = client->frameCount;
        const int32_t fullTime = g_fullTime;
        for (qint64 ms : c.advances) {
            clock.advance(ms);
            client->singleplayerStep();
        }
        EXPECT_EQ(client->frameCount - frames, c.ticks);
        // The full clock moves by exactly 25 ms for each tick run, so it checks the tick count a
        // second way.
        EXPECT_EQ(g_fullTime - fullTime, c.ticks * 25);
        EXPECT_EQ(client->stepRemainder, c.remainder);
    }
}

TEST_F(ClientTest, SlowMotionShortensTheGameTimeOfOneTick)
{
    struct Case {
        int32_t counter; // the slow-motion item's time left, ms (none: no item)
        bool hasItem;
        int32_t gameTime;
    };
    // The expected numbers fit a divisor of 1 + min(counter, 500) / 500, truncated: 500 gives 25 /
    // 2 = 12, 1000 is capped to the same 12, 100 gives 25 / 1.2 = 20; a negative counter or no
    // item leaves 25.
    const Case cases[] = {
        {500, true, 12},   // 25 / 2 = 12.5
        {1000, true, 12},  // at most 500 counts
        {100, true, 20},   // 25 / 1.2 = 20.8
        {-500, true, 25},  // in the grace period: never faster
        {0, false, 25},
    };
    startLocal();
    Trooper *t = unit(1);
    ASSERT_NE(t, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.counter);
        // The item is written straight into the soldier's first item slot, and itemCount keeps the
        // list length consistent with it.
        t->itemCode[0] = c.hasItem ? ItemSlowmo : -1;
        t->itemTime[0] = c.counter;
        t->itemCount = c.hasItem ? 1 : 0;
        const int32_t game = g_gameTime, full = g_fullTime;
        step();
        EXPECT_EQ(g_gameTime - game, c.gameTime);
        // Slow motion shortens only game time; full time still moves by the whole tick.
        EXPECT_EQ(g_fullTime - full, 25);
        EXPECT_EQ(g_frameTime, 25); // restored after the tick
    }
}

TEST_F(ClientTest, NetworkStepWaitsOutTheLatencyThenCatchesUpDownToThreeFrames)
{
    startNetwork(1);
    // startNetwork passes a game period of 25, and the controller's latency comes out as 50 ms.
    ASSERT_EQ(client->latency, 50);
    for (int i = 0; i < 10; ++i)
        client->queueFrame(CommandList());
    EXPECT_EQ(client->latencyState, Client::LatencyWaiting);

    // Running starts at latency + 20 = 70 ms after the first queued frame, so 69 ms is one short.
    clock.advance(69);
    client->latencyStep();
    EXPECT_EQ(client->latencyState, Client::LatencyWaiting);
    clock.advance(1); // latency + 20 ms after the first frame
    client->latencyStep();
    EXPECT_EQ(client->latencyState, Client::LatencyRunning);
    EXPECT_EQ(client->frameCount, 0);

    // With ten frames queued, the catch-up runs frames until three are left: 7 run, 3 stay.
    client->latencyStep(); // no time passed: only the catch-up runs
    EXPECT_EQ(client->frameCount, 7);
    EXPECT_EQ(client->queuedFrames(), 3);

    // After the catch-up, each 25 ms runs one queued frame.
    clock.advance(25);
    client->latencyStep();
    EXPECT_EQ(client->frameCount, 8);
    EXPECT_EQ(client->queuedFrames(), 2);

    // 80 ms makes three 25 ms ticks due, but only two frames are queued; the queue empties and the
    // step goes idle rather than ticking ahead of the frames.
    clock.advance(80); // three ticks due, two frames there
    client->latencyStep();
    EXPECT_EQ(client->frameCount, 10);
    EXPECT_EQ(client->queuedFrames(), 0);
    EXPECT_EQ(client->latencyState, Client::LatencyIdle);
}

TEST_F(ClientTest, OnlyTheGamePeriodStartsANetworkGame)
{
    // Only a period of 25 is accepted; the values on either side and the extremes must leave the
    // controller unstarted in NoMode.
    for (uint32_t period : {0u, 1u, 24u, 26u, 1000u}) {
        SCOPED_TRACE(period);
        makeSetup(1);
        g_players.add(1)->setupKey = 1;
        EXPECT_FALSE(client->startNetworkGame(7, period));
        EXPECT_FALSE(client->running);
        EXPECT_EQ(client->mode, Client::NoMode);
    }
}

TEST_F(ClientTest, StopNetworkStopsEveryStepTimerAndDropsQueuedFrames)
{
    startNetwork(2);
    client->queueFrame(CommandList());
    client->queueFrame(CommandList());
    // Showing the game page is what starts the latency step timer, which is why the stop must turn
    // it off.
    client->pageShown();
    EXPECT_TRUE(client->timerActive(Client::LatencyStepTimer));
    client->stopNetwork();
    // The loop covers every timer from LocalStepTimer to LatencyStepTimer, relying on those
    // enumerators being contiguous.
    for (int t = Client::LocalStepTimer; t <= Client::LatencyStepTimer; ++t)
        EXPECT_FALSE(client->timerActive(Client::Timer(t))) << t;
    EXPECT_EQ(client->queuedFrames(), 0);
    EXPECT_FALSE(client->running);
    EXPECT_FALSE(g_map.loaded());
    EXPECT_EQ(g_players.count(), 0);

    // A frame arriving after the stop is not queued; the step runs nothing.
    client->queueFrame(CommandList());
    EXPECT_EQ(client->queuedFrames(), 0);
    clock.advance(500);
    client->latencyStep();
    EXPECT_EQ(client->frameCount, 0);
}

class FakeNetwork : public ClientNetwork {
public:
    // Hosting succeeds or fails as hostResult says, so tests choose the server's answer.
    bool hostGame(const GameSetup &, int, int) override { return hostResult; }
    void sendCommand(uint8_t kind, const QByteArray &payload) override
    {
        // Each send is kept as a command of player 0 with the sent kind and payload, then the loss
        // is simulated if one is armed.
        sent.emplace_back(0u, kind, payload);
        loseConnection();
    }
    void sendGameOver() override
    {
        ++gameOvers;
        loseConnection();
    }
    void close() override { ++closes; }

    // A connection whose peer has gone: the socket reports the loss inside
    // the send, and the network side stops the controller's network there.
    void loseConnection()
    {
        // The loss happens at most once: lostBy is cleared after it, so later sends only record.
        if (!lostBy)
            return;
        // stopNetwork runs re-entrantly, inside whatever controller call made the send; the map's
        // state at that moment is kept to show whether the unload waited.
        lostBy->stopNetwork();
        mapLoadedAfterLoss = g_map.loaded();
        lostBy = nullptr;
    }

    bool hostResult = false;
    CommandList sent;
    int gameOvers = 0;
    int closes = 0;
    Client *lostBy = nullptr;
    bool mapLoadedAfterLoss = false;
};

TEST_F(ClientTest, NetworkGamesSendCommandsAndTheirEndToTheServer)
{
    FakeNetwork network;
    client->setNetwork(&network);
    startNetwork(2);
    client->runBuilder(QStringLiteral("+attack"));
    client->say(QStringLiteral("hi"));
    // In a network game the player's commands go to the server only; nothing is kept locally for
    // the tick.
    EXPECT_TRUE(client->localCommands.empty());
    ASSERT_EQ(network.sent.size(), 2u);
    EXPECT_EQ(network.sent[0].kind, uint32_t(CmdFireOn));
    EXPECT_EQ(network.sent[1].data, chatPayload(QStringLiteral("hi")));

    // An end request makes the next tick return false and send the game over once; closing follows
    // only with stopNetwork.
    client->requestEnd(Client::EndLost);
    EXPECT_FALSE(tickWith({}));
    EXPECT_EQ(network.gameOvers, 1);
    client->stopNetwork();
    EXPECT_EQ(network.closes, 1);
    client->setNetwork(nullptr);
}

TEST_F(ClientTest, AConnectionLostInsideTheWorldWalkUnloadsTheMapAfterTheWalk)
{
    // A soldier pulling the trigger on an empty gun asks for the next weapon
    // from inside his update; the send finds the connection gone.
    FakeNetwork network;
    client->setNetwork(&network);
    startNetwork(1);
    // The give-items chat word works here because only one player is seated; it hands the soldier
    // every gun.
    ASSERT_TRUE(tickWith({GameCommand(1, CmdChat, chatPayload(QStringLiteral("/trom all")))}));
    Trooper *t = unit(1);
    ASSERT_NE(t, nullptr);
    // An empty gun in slot 2 with no spare rounds, still firing, makes the soldier's own update
    // ask for the next weapon, and that request is the send that finds the connection gone.
    t->selectedSlot = 2;
    ASSERT_NE(t->selectedGun(), nullptr);
    t->selectedGun()->ammo = 0;
    t->spareRounds[2] = 0;
    t->firing = true;
    client->pageShown();
    // The loss is armed only now, so the sends above went through without stopping anything.
    network.lostBy = client.get();

    EXPECT_FALSE(tickWith({}));
    ASSERT_EQ(network.sent.size(), 1u);
    EXPECT_EQ(network.sent[0].kind, uint32_t(CmdNextWeapon));
    EXPECT_TRUE(network.mapLoadedAfterLoss); // the soldier's update was still running
    EXPECT_FALSE(client->running);
    // The map is unloaded only after the world walk, and the mode and latency timer are reset as
    // for any stop.
    EXPECT_FALSE(g_map.loaded());
    EXPECT_EQ(client->mode, Client::NoMode);
    EXPECT_FALSE(client->timerActive(Client::LatencyStepTimer));
    client->setNetwork(nullptr);
}

TEST_F(ClientTest, AConnectionLostAtTheGameOverKeepsTheWonQuestMission)
{
    ASSERT_NO_FATAL_FAILURE(writeQuestMissionMap());
    g_gameName = QStringLiteral("e1m1");
    g_episode = 1;
    g_missionNumber = 1;
    FakeNetwork network;
    client->setNetwork(&network);
    client->effectsAllowed = true; // headless: the quest's replay copy is made with effects on
    startNetwork(1);
    g_gameSetup.name = QStringLiteral("quest");
    // The quest is saved before the game, so the win has a quest file to update.
    ASSERT_TRUE(g_gameSetup.saveQuest());
    network.lostBy = client.get();

    // The win word ends the game and its game-over send loses the connection; the mission record
    // and replay copy must still be written.
    EXPECT_FALSE(tickWith({GameCommand(1, CmdChat, chatPayload(QStringLiteral("/qev")))}));
    EXPECT_EQ(network.gameOvers, 1);
    EXPECT_EQ(client->mode, Client::NoMode);
    EXPECT_FALSE(g_map.loaded());

    const std::optional<MissionRecord> r = savedNextMission(QStringLiteral("quest"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->available, 1);
    EXPECT_TRUE(QFile::exists(QStringLiteral("replays/quest/e1m1.zvr")));
    client->setNetwork(nullptr);
}

TEST_F(ClientTest, SeveralPlayersStartAHostedGame)
{
    FakeNetwork network;
    client->setNetwork(&network);
    int boxes = 0;
    QObject::connect(client.get(), &Client::messageBoxShown, [&boxes] { ++boxes; });
    makeSetup(2);
    // hostResult is false, so the hosted game fails with one message box; with true, no box is
    // shown and the controller waits for the server to start it.
    client->startGame(0, 0);
    EXPECT_EQ(boxes, 1); // "cannot create game server"
    network.hostResult = true;
    client->startGame(0, 0);
    EXPECT_EQ(boxes, 1);
    EXPECT_FALSE(client->running); // the game starts when the server says so
    client->setNetwork(nullptr);
}

// --- pause and votes ---------------------------------------------------------------

TEST_F(ClientTest, OnePlayerResumesInTheTickThatRunsTheVote)
{
    startLocal();
    // The pause is applied within a tick: one step queues it and the next step runs it.
    step();
    client->pause();
    step();
    ASSERT_TRUE(client->paused);
    const int32_t full = g_fullTime, game = g_gameTime;

    // While paused the clocks stand still and movement is refused.
    step();
    EXPECT_EQ(g_fullTime, full);
    // runBuilder still reports the movement command as handled, but nothing is queued while
    // paused.
    EXPECT_TRUE(client->runBuilder(QStringLiteral("+moveForward")));
    EXPECT_TRUE(client->localCommands.empty());

    // A single player's unpause vote resumes at once: the same tick advances both clocks by 25 ms.
    client->unpause();
    step();
    EXPECT_FALSE(client->paused);
    EXPECT_EQ(g_fullTime, full + 25);
    EXPECT_EQ(g_gameTime, game + 25);
}

TEST_F(ClientTest, TwoPlayersResumeOnTheSixteenthTickCountingTheVotes)
{
    startNetwork(2);
    ASSERT_TRUE(tickWith({GameCommand(2, CmdPause)}));
    ASSERT_TRUE(client->paused);
    const int32_t full = g_fullTime;

    // Both votes start a 400 ms wait: 400 / 25 = 16 ticks, counting the tick that carries the
    // votes, so the game is still paused at ticks 2 to 15 and resumes at tick 16.
    ASSERT_TRUE(tickWith({GameCommand(1, CmdUnpause), GameCommand(2, CmdUnpause)}));
    for (int tick = 2; tick <= 15; ++tick) {
        ASSERT_TRUE(tickWith({}));
        EXPECT_TRUE(client->paused) << tick;
    }
    EXPECT_EQ(g_fullTime, full);
    ASSERT_TRUE(tickWith({}));
    EXPECT_FALSE(client->paused);
    EXPECT_EQ(g_fullTime, full + 25);
}

TEST_F(ClientTest, ASecondVoteWithdrawsAndASecondPauseChangesNothing)
{
    startNetwork(2);
    ASSERT_TRUE(tickWith({GameCommand(1, CmdPause)}));
    // Player 1 votes twice in one tick, and the second vote withdraws the first, so with only
    // player 2 ready the game stays paused and the wait counter stays at 0.
    ASSERT_TRUE(tickWith({GameCommand(1, CmdUnpause), GameCommand(1, CmdUnpause), GameCommand(2, CmdUnpause)}));
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(tickWith({}));
    EXPECT_TRUE(client->paused);
    EXPECT_EQ(g_waitCounter, 0);

    // Player 1 votes again; a pause while paused keeps that vote.
    ASSERT_TRUE(tickWith({GameCommand(1, CmdUnpause), GameCommand(2, CmdPause)}));
    EXPECT_EQ(g_players.entry(1)->ready, 1);
    EXPECT_EQ(g_players.entry(2)->ready, 1); // its earlier vote stands too
    EXPECT_EQ(g_waitCounter, 400 - 25);
}

// --- chat ----------------------------------------------------------------------------

TEST_F(ClientTest, ChatWordsWorkForOnePlayer)
{
    startLocal();
    Trooper *t = unit(1);
    ASSERT_NE(t, nullptr);
    // A chat line is applied by the tick, so each word is said and then stepped before its effect
    // is checked.
    auto chat = [this](const char *text) {
        client->say(QString::fromLatin1(text));
        step();
    };

    // The word toggles invulnerability, so saying it twice turns it back off.
    chat("/zun");
    EXPECT_TRUE(t->invulnerable);
    chat("/zun");
    EXPECT_FALSE(t->invulnerable);

    // The level word raises the soldier to level 2 and sets his experience to exactly that level's
    // threshold.
    chat("/morvelk");
    EXPECT_EQ(t->level, 2);
    EXPECT_EQ(t->experience, float(g_levelThresholds[1]));

    chat("/trom all");
    for (int k = 1; k <= 4; ++k)
        EXPECT_NE(t->slotGun[k], 0) << k;

    // The give-items word without "all" and ordinary lines are plain chat.
    EXPECT_TRUE(client->messages().isEmpty());
    chat("/trom");
    chat("/trom most");
    chat("good luck");
    EXPECT_EQ(client->messages(), QStringList({QStringLiteral("alpha : /trom"), QStringLiteral("alpha : /trom most"),
                                               QStringLiteral("alpha : good luck")}));

    chat("/qev");
    EXPECT_EQ(client->endRequest, Client::EndWon);
    EXPECT_EQ(client->nextMission, 0); // not a quest mission
    // The end takes effect on the step after the page has been shown, and that step stops the
    // local step timer.
    client->pageShown();
    step(); // the end request ends the game
    EXPECT_FALSE(client->timerActive(Client::LocalStepTimer));
}

TEST_F(ClientTest, ChatWordsArePlainChatWithTwoPlayers)
{
    startNetwork(2);
    Trooper *t = unit(2);
    ASSERT_NE(t, nullptr);
    const float experience = t->experience;
    // With two players every word is echoed as chat from player 2, and none of them invulnerates,
    // levels, arms or ends the game.
    for (const char *word : {"/zun", "/morvelk", "/trom all", "/qev"}) {
        ASSERT_TRUE(tickWith({GameCommand(2, CmdChat, chatPayload(QString::fromLatin1(word)))}));
        EXPECT_EQ(client->messages().last(), QStringLiteral("beta : ") + QString::fromLatin1(word));
    }
    EXPECT_FALSE(t->invulnerable);
    EXPECT_EQ(t->experience, experience);
    EXPECT_EQ(t->slotGun[2], 0);
    EXPECT_EQ(client->endRequest, Client::NoEnd);
}

TEST_F(ClientTest, ChatReadsNoMoreThanItsPayload)
{
    startNetwork(1);
    // No NUL at all: the text ends with the payload.
    ASSERT_TRUE(tickWith({GameCommand(1, CmdChat, QByteArray("abc"))}));
    EXPECT_EQ(client->messages().last(), QStringLiteral("alpha : abc"));
}

// --- guards ----------------------------------------------------------------------------

TEST_F(ClientTest, AMalformedCommandStopsTheGameWithItsMessage)
{
    startNetwork(1);
    QStringList boxes;
    QObject::connect(client.get(), &Client::messageBoxShown, [&boxes](const QString &text) { boxes << text; });
    // An aim payload of three bytes does not match the aim command's length; the box names the
    // command kind and the length, and the game stops as if the map were left.
    EXPECT_FALSE(tickWith({GameCommand(1, CmdAim, QByteArray(3, '\0'))}));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("error. cmd = 15. len = 3")});
    EXPECT_FALSE(client->running);
    EXPECT_EQ(client->mode, Client::NoMode);
    EXPECT_FALSE(g_map.loaded());
}

TEST_F(ClientTest, ACommandOfAnEmptySlotStopsTheGameSilently)
{
    startNetwork(1);
    int boxes = 0;
    QObject::connect(client.get(), &Client::messageBoxShown, [&boxes] { ++boxes; });
    // Slot 5 has no seat, so the tick fails and the game stops, with no box.
    EXPECT_FALSE(tickWith({GameCommand(5, CmdFireOn)}));
    EXPECT_EQ(boxes, 0);
    EXPECT_FALSE(client->running);
}

TEST_F(ClientTest, CommandsOfAPlayerWithoutASoldierDoNothing)
{
    // Slot 3 has no seat in the set-up (no soldier); slot 1's unit is made to
    // name an object that is not a soldier.
    makeSetup(1);
    g_players.add(1)->setupKey = 1;
    // The guest is added without a setupKey, so the start gives him no soldier.
    PlayerEntry *guest = g_players.add(3);
    guest->name = QStringLiteral("guest");
    client->ownSlot = 1;
    ASSERT_TRUE(client->startNetworkGame(7, 25));
    EXPECT_EQ(guest->unit, 0u);
    Trooper *t = unit(1);
    ASSERT_NE(t, nullptr);
    // Slot 1's unit now names the object id held in carriedGroup, which is not a soldier.
    g_players.entry(1)->unit = uint32_t(t->carriedGroup);
    ASSERT_NE(t->carriedGroup, 0);

    CommandList everything;
    for (uint32_t slot : {1u, 3u}) {
        for (uint32_t kind = CmdMoveForwardOn; kind <= CmdSuicide; ++kind) {
            // Pause and unpause are left out because they change the pause state instead of acting
            // on a soldier.
            if (kind == CmdPause || kind == CmdUnpause)
                continue;
            // Each command gets a payload of its table length filled with 1s; a length below 1
            // gets an empty payload.
            const int length = g_commandLengths[kind];
            everything.emplace_back(slot, kind, QByteArray(length > 0 ? length : 0, '\1'));
        }
    }
    everything.emplace_back(3u, CmdChat, chatPayload(QStringLiteral("hi")));
    EXPECT_TRUE(tickWith(everything));
    // Not moving and not dead: no movement command or suicide reached the soldier through either
    // slot.
    EXPECT_FALSE(t->moveUp);
    EXPECT_NE(t->health, 0.0f);
    // The guest's chat is still echoed, because chat needs a player but no soldier.
    EXPECT_EQ(client->messages().last(), QStringLiteral("guest : hi"));
}

TEST_F(ClientTest, AbilityValuesOtherThanZeroAndOneDoNothing)
{
    startNetwork(1);
    Trooper *t = unit(1);
    ASSERT_NE(t, nullptr);
    // The perks are given first so that the ability command has something to activate; only the
    // value 1 then switches adrenalin on.
    t->perkLevel[PerkAdrenalin] = 1;
    t->perkLevel[PerkFire] = 1;
    ASSERT_TRUE(tickWith({GameCommand(1, CmdAbility, QByteArray(1, '\2')), GameCommand(1, CmdAbility, QByteArray(1, '\xff'))}));
    EXPECT_FALSE(t->elementActive);
    EXPECT_FALSE(t->adrenalinActive);
    ASSERT_TRUE(tickWith({GameCommand(1, CmdAbility, QByteArray(1, '\1'))}));
    EXPECT_TRUE(t->adrenalinActive);
}

TEST_F(ClientTest, ATickRunsAndRecordsAtMost255CommandsOfAtMost127Bytes)
{
    startNetwork(1);
    CommandList frame;
    // A 128-byte chat line is over the 127-byte limit, so it is dropped before running or
    // recording.
    frame.emplace_back(1u, CmdChat, QByteArray(128, 'x')); // too long: dropped
    for (int i = 0; i < 300; ++i)
        frame.emplace_back(1u, CmdFlash);
    Trooper *t = unit(1);
    ASSERT_TRUE(tickWith(frame));
    EXPECT_TRUE(client->messages().isEmpty());
    // Only the first 255 toggles run; 255 is odd, so the flashlight ends on, where 300 toggles
    // would have left it off.
    EXPECT_TRUE(t->flashlight); // 255 toggles ran, not 300
    client->stopGame(-1);

    CommandList recorded;
    ASSERT_NO_FATAL_FAILURE(readFirstRecordedFrame(recorded));
    // The recording holds the same 255 commands, and its first is a flash because the oversized
    // chat was never recorded.
    EXPECT_EQ(recorded.size(), 255u);
    EXPECT_EQ(recorded.front().kind, uint32_t(CmdFlash));
}

// A game records into "last.zvr.part" and renames it over "last.zvr" when it
// ends. A player's game killed mid-game leaves the previous "last.zvr" whole
// and the cut recording playable up to its last flush.
TEST_F(ClientTest, AGameKilledMidGameKeepsTheLastReplayAndItsFlushedFrames)
{
    clienttest::playScriptedGame(*client, clock, 30);
    const QByteArray previous = testsupport::readFile(lastReplayPath());
    ASSERT_FALSE(previous.isEmpty());
    // After a normal end the recording has been renamed over last.zvr, so no part file remains.
    EXPECT_FALSE(QFile::exists(recordingPath()));

    // Two full flush intervals and 40 frames more, so two flushes reach the disk and 40 frames do
    // not.
    const int frames = 2 * ReplayWriter::FlushFrames + 40;
    // Flushing before fork keeps buffered output from being written by both processes.
    std::fflush(stdout);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child plays and then kills itself with SIGKILL, so no destructor or stop runs and the
    // rename never happens; _exit only runs if the signal is not delivered.
    if (child == 0) {
        makeSetup(1);
        client->startLocalGame();
        for (int i = 0; i < frames && client->running; ++i) {
            clienttest::scriptedInput(*client, i);
            step();
        }
        raise(SIGKILL);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_EQ(testsupport::readFile(lastReplayPath()), previous);

    // The cut part file still plays, and exactly the flushed frames play; the 40 frames after the
    // last flush are lost.
    ASSERT_TRUE(client->playReplay(recordingPath(), true, false, true)) << client->replayError();
    EXPECT_EQ(client->frameCount, 2 * ReplayWriter::FlushFrames) << "every flushed frame plays";
}

TEST_F(ClientTest, OnlyEachPlayersNewestAimRunsInThePlaceOfHisFirstAndIsRecorded)
{
    startNetwork(2);
    // Player 1 sends two aims in one tick; only the newer one runs, in the place of his first.
    ASSERT_TRUE(tickWith({GameCommand(1, CmdAim, aimPayload(30 << 16, 30 << 16)),
                          GameCommand(2, CmdAim, aimPayload(31 << 16, 31 << 16)),
                          GameCommand(1, CmdAim, aimPayload(32 << 16, 32 << 16))}));
    EXPECT_EQ(unit(1)->aimX, 32 << 16);
    EXPECT_EQ(unit(2)->aimX, 31 << 16);
    client->stopGame(-1);
    CommandList recorded;
    ASSERT_NO_FATAL_FAILURE(readFirstRecordedFrame(recorded));
    // The recording keeps two commands, player 1's newest aim in the first position and then
    // player 2's.
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].player, 1u);
    EXPECT_EQ(recorded[0].data, aimPayload(32 << 16, 32 << 16));
    EXPECT_EQ(recorded[1].player, 2u);
}

// --- the end of a game ---------------------------------------------------------------

TEST_F(ClientTest, AWinDoesNotWaitForADeadSoldier)
{
    startLocal();
    client->pageShown();
    // Suicide leaves the soldier dead; a loss would wait two seconds after that, but a win ends at
    // once.
    client->suicide();
    step();
    ASSERT_EQ(unit(1)->health, 0.0f);
    client->say(QStringLiteral("/qev"));
    step();
    EXPECT_FALSE(client->timerActive(Client::LocalStepTimer));
    EXPECT_EQ(client->endRequest, Client::EndWon);
}

TEST_F(ClientTest, AWonQuestMissionCarriesTheSoldierIntoTheNextMission)
{
    ASSERT_NO_FATAL_FAILURE(writeQuestMissionMap());
    clienttest::makeSetup(1);
    g_gameSetup.name = QStringLiteral("quest");
    g_gameSetup.player(1)->person = 1;
    client->startGame(1, 1);
    ASSERT_TRUE(client->running);
    Trooper *t = unit(1);
    ASSERT_NE(t, nullptr);

    client->say(QStringLiteral("/trom all"));
    step();
    client->say(QStringLiteral("/morvelk"));
    step();
    client->runBuilder(QStringLiteral("weapon"), QStringLiteral("3"));
    step();
    // Grenades and spare rounds are set directly so the saved record can be compared with known
    // numbers.
    t->grenades = 4;
    t->spareRounds[2] = 17;
    client->say(QStringLiteral("/qev"));
    step();
    EXPECT_EQ(client->nextMission, nextMission(1, 1));
    // This step runs the end request, and the quest record for the next mission is saved then.
    step();

    const std::optional<MissionRecord> r = savedNextMission(QStringLiteral("quest"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->available, 1);
    EXPECT_EQ(r->experience, uint32_t(g_levelThresholds[1]));
    EXPECT_EQ(r->currentWeapon, 3u);
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(r->weapons[size_t(k)], 1u) << k;
    EXPECT_EQ(r->ammo[1], -1);
    EXPECT_EQ(r->ammo[2], t->ammo(2));
    EXPECT_EQ(r->grenades, 4u);
}

TEST_F(ClientTest, AWonQuestMissionGoesOnToTheMissionTheTablesName)
{
    // A map script's win follows the campaign order like the win word; a
    // win toward the episode's end in the last episode ends the campaign.
    struct Case {
        int episode, mission;
        bool byScript; // the map script's Win(1), else the mission's own exit toward 0
        int next;      // the controller's next mission
        int carried;   // the record made available, 0 none
    };
    const Case cases[] = {
        {1, 1, true, nextMission(1, 1), 100 + nextMission(1, 1)},
        {1, 9, false, 0, 201},
        {7, 5, true, nextMission(7, 5), 700 + nextMission(7, 5)},
        {7, 6, true, -1, 0},
        {7, 6, false, -1, 0},
    };
    QByteArray map;
    ASSERT_TRUE(readGameFile(QStringLiteral("maps/test.map"), map));
    g_mapHooks.createMission = nullptr; // the test map stands in for the missions' own
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("e%1m%2 %3").arg(c.episode).arg(c.mission).arg(c.byScript).toStdString());
        const QString key = QStringLiteral("e%1m%2").arg(c.episode).arg(c.mission);
        writeFile(QStringLiteral("maps/%1.map").arg(key), map);
        // An empty script gives the mission hook all the winning; otherwise the script wins as
        // soon as it starts.
        writeFile(QStringLiteral("maps/%1.scr").arg(key), c.byScript ? "slot onStart\n{\nWin(1)\n}\n" : "");
        client->hooks.missionStep = nullptr;
        // The hook ends the mission toward 0 at its first step, as the mission's own exit would.
        if (!c.byScript)
            client->hooks.missionStep = [] {
                finishMission(0);
                return true;
            };
        makeSetup(1);
        // Each case saves under its own quest name, for example e1m9 under quest109, so its
        // records are checked alone.
        g_gameSetup.name = QStringLiteral("quest%1").arg(c.episode * 100 + c.mission);
        client->startGame(c.episode, c.mission);
        ASSERT_TRUE(client->running);
        for (int i = 0; i < 5 && client->endRequest == Client::NoEnd; ++i)
            step();
        ASSERT_EQ(client->endRequest, Client::EndWon);
        // The step after the win ends the game, sets nextMission and saves the quest.
        step();
        EXPECT_EQ(client->nextMission, c.next);

        GameSetup saved;
        ASSERT_TRUE(saved.loadQuest(g_gameSetup.name));
        for (const auto &record : saved.player(1)->missions)
            EXPECT_EQ(record.second.available, record.first == c.carried ? 1 : 0) << record.first;
        client->stopGame(-1);
    }
    client->hooks.missionStep = nullptr;
}

TEST_F(ClientTest, ExperienceBeyondTheRecordsRangeIsSavedAsItsEnd)
{
    const struct {
        float experience;
        uint32_t saved;
    } cases[] = {{1e30f, 4294967295u}, {std::numeric_limits<float>::infinity(), 4294967295u},
                 {std::numeric_limits<float>::quiet_NaN(), 0u}, {-5.0f, 0u}, {1234.75f, 1234u}};
    ASSERT_NO_FATAL_FAILURE(writeQuestMissionMap());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.experience);
        clienttest::makeSetup(1);
        g_gameSetup.name = QStringLiteral("quest");
        client->startGame(1, 1);
        ASSERT_TRUE(client->running);
        ASSERT_NE(unit(1), nullptr);
        unit(1)->experience = c.experience;
        client->say(QStringLiteral("/qev"));
        // The first step runs the win word; the second ends the game and saves the record checked
        // next.
        step();
        step();
        const std::optional<MissionRecord> r = savedNextMission(QStringLiteral("quest"));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->experience, c.saved);
        client->stopGame(-1);
    }
}

TEST_F(ClientTest, AFailingScriptStopsTheGameAfterTheTick)
{
    // boom runs 100 ms after the start and its body fails; the game must stop at the end of that
    // tick, not inside it.
    writeFile(QStringLiteral("maps/test.scr"), "slot onStart\n{\nSingleCall(boom, 100)\n}\n"
                                               "slot boom\n{\nMantis\n}\n");
    startLocal();
    // Three steps are 75 ms, short of the call; by six steps, 150 ms, it has run and the game is
    // gone.
    for (int i = 0; i < 3; ++i)
        step();
    EXPECT_TRUE(client->running);
    for (int i = 0; i < 3; ++i)
        step();
    EXPECT_FALSE(client->running);
    EXPECT_FALSE(g_map.loaded());
    EXPECT_EQ(client->mode, Client::NoMode);
}

TEST_F(ClientTest, AMapThatDoesNotLoadStopsTheGame)
{
    makeSetup(1);
    g_gameName = QStringLiteral("nowhere");
    int failed = 0;
    // loadFailed must be emitted exactly once for the map that cannot be read.
    QObject::connect(client.get(), &Client::loadFailed, [&failed] { ++failed; });
    client->startLocalGame();
    EXPECT_FALSE(client->running);
    EXPECT_FALSE(g_map.loaded());
    EXPECT_EQ(failed, 1);
}

TEST_F(ClientTest, AMapThatDoesNotLoadLeavesTheNetworkGame)
{
    // The other peers play on: this one must leave the game rather than stay
    // in it with no world, acknowledging frames it ticks over nothing.
    FakeNetwork network;
    client->setNetwork(&network);
    makeSetup(2);
    g_players.add(1)->setupKey = 1;
    g_players.add(2)->setupKey = 2;
    client->ownSlot = 1;
    // The controller is already in network mode, as a peer joining a game is, so the failed load
    // must reset the mode and close the network.
    client->mode = Client::NetworkMode;
    g_gameName = QStringLiteral("nowhere");
    EXPECT_FALSE(client->startNetworkGame(7, 25));
    EXPECT_FALSE(client->running);
    EXPECT_EQ(client->mode, Client::NoMode);
    EXPECT_EQ(network.closes, 1);

    // A frame arriving after the failure is not queued, and the latency step ticks over nothing.
    client->queueFrame(CommandList());
    client->pageShown();
    clock.advance(500);
    client->latencyStep();
    EXPECT_EQ(client->queuedFrames(), 0);
    EXPECT_EQ(client->frameCount, 0);
    client->setNetwork(nullptr);
}

} // namespace

// --- the end when nobody is left ---------------------------------------------------

// The game is lost once the last soldier has lain dead for two seconds; while
// one soldier still lives it goes on.
TEST_F(ClientTest, TheGameIsLostWhenTheLastSoldierHasDied)
{
    startNetwork(2);
    ASSERT_TRUE(tickWith({GameCommand(1, CmdSuicide)}));
    // 200 ticks is 5 s with player 2's soldier still alive, so the game goes on.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(tickWith({}));
    EXPECT_EQ(unit(1)->health, 0.0f);
    EXPECT_EQ(client->endRequest, Client::NoEnd);
    ASSERT_NE(unit(2), nullptr);

    ASSERT_TRUE(tickWith({GameCommand(2, CmdSuicide)}));
    int ticks = 1;
    // The loop counts ticks until a tick returns false, stopping at 200 ticks if none does.
    while (tickWith({}) && ticks < 200)
        ++ticks;
    EXPECT_EQ(client->endRequest, Client::EndLost);
    // Two seconds of lying dead are 2000 / 25 = 80 ticks, with two ticks of slack around the
    // moment of death.
    EXPECT_NEAR(ticks, 2000 / 25, 2);
}

// The effects of a game (flashes, shells, smoke) belong to its map: when the
// game ends and its map is unloaded they go with it, and the next game
// starts without them.
TEST_F(ClientTest, TheEffectsOfAGameGoWithItsMap)
{
    // No earlier game in this process has installed the unload's clearing.
    g_mapHooks.clearEffects = nullptr;
    client->effectsAllowed = true; // headless: effects are made, nothing is drawn
    startLocal();
    client->pageShown();
    client->say(QStringLiteral("/trom all")); // every gun
    step();
    client->runBuilder(QStringLiteral("weapon"), QStringLiteral("2"));
    step();
    client->aimAt(40 << 16, 40 << 16);
    client->runBuilder(QStringLiteral("+attack"));
    for (int i = 0; i < 20; ++i)
        step();
    // The rifle's firing has created effects, so the unload below has something to clear.
    ASSERT_GT(g_effectList.count, 0) << "the gun made no effects";

    // Unloading the map must empty the effect list, both its count and its first entry.
    client->stopGame(-1);
    EXPECT_FALSE(g_map.loaded());
    EXPECT_EQ(g_effectList.count, 0);
    EXPECT_EQ(g_effectList.first, 0);

    // A new game starts with an empty effect list, so nothing from the previous map reaches it.
    startLocal();
    EXPECT_EQ(g_effectList.count, 0) << "the last game's effects reached the next one";
}
