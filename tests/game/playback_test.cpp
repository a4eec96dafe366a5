/*
 * Records games with the fixture's scripted play and plays the recordings back, checking that a
 * replay reaches the same world digest, frame count and game time as the live game did. Playback
 * runs in two ways. With a true second argument, playReplay runs the whole file inside the call
 * and leaves its report in lastTimedRun. With false, it only starts a paced playback, which
 * advances when the test sets stepTime, moves the fixture's clock and calls replayStep. Replay
 * files built by hand with replayBytes cover refused files, missing maps and bad frames. The last
 * tests cover saving a replay during a game and starting a new game over a running playback.
 */
#include "tests/game/client_fixture.h"

#include "engine/bytes.h"
#include "engine/console.h"
#include "game/replayfile.h"
#include "world/map.h"

using clienttest::ClientFixture;
using clienttest::makeSetup;
using clienttest::frame;
using clienttest::playScriptedGame;
using testsupport::writeFile;

namespace {

class PlaybackTest : public ClientFixture {};

// Length of the scripted game most tests record. It must stay above the 124 frames the paced tests
// run in one step, or those cases would reach the end of the file first.
constexpr int RecordedFrames = 200;

TEST_F(PlaybackTest, AReplayRunAtOnceEndsInTheLiveGamesWorld)
{
    // The live game is the reference: its frame count, digest and game time are compared with the
    // timed run of the recording read from lastReplayPath().
    const clienttest::LiveGame live = playScriptedGame(*client, clock, RecordedFrames);
    ASSERT_EQ(live.frames, RecordedFrames);

    std::vector<int> traced;
    // The hook is called once per frame the timed run executes, so the number of traced frames
    // must equal the live frame count.
    client->timedRunFrame = [&traced](int frame) { traced.push_back(frame); };
    ASSERT_TRUE(client->playReplay(lastReplayPath(), true, false, true));
    const TimedRunResult &run = client->lastTimedRun();
    // All three must match. An equal digest shows the world is the same, and the frame count and
    // game time show that playback ran the same number of steps.
    EXPECT_EQ(run.frames, live.frames);
    EXPECT_EQ(run.digest, live.digest);
    EXPECT_EQ(run.gameTime, live.gameTime);
    EXPECT_EQ(int(traced.size()), live.frames);
    // Nothing closes the frame sequence: the end of the file reads as code 3.
    EXPECT_EQ(client->replayError(), ReplayCorrupted);
    // A timed run tears the game down when it finishes: the client stops and the map is unloaded.
    EXPECT_FALSE(client->running);
    EXPECT_FALSE(g_map.loaded());
}

TEST_F(PlaybackTest, ALiveGameWithEffectsOnReplaysWithEffectsOff)
{
    client->effectsAllowed = true; // headless: effects are made, nothing is drawn
    const clienttest::LiveGame live = playScriptedGame(*client, clock, RecordedFrames);
    // Effects are switched off between recording and playback, so a matching digest shows that
    // effects never feed the simulation.
    client->effectsAllowed = false;
    ASSERT_TRUE(client->playReplay(lastReplayPath(), true, false, true));
    EXPECT_EQ(client->lastTimedRun().digest, live.digest);
}

TEST_F(PlaybackTest, ANetworkGamePlaysBackWithTheSameSoldiers)
{
    // Slots 2 and 5 hold seats 2 and 1: playback makes players 1 and 2 in
    // slot order, so the recording must name them by rank.
    makeSetup(2);
    // Seat 1 gets person 3 so the test can tell later which slot received seat 1's soldier.
    g_gameSetup.player(1)->person = 3;
    g_players.add(2)->setupKey = 2;
    g_players.add(5)->setupKey = 1;
    // This client plays from slot 2, which holds seat 2.
    client->ownSlot = 2;
    ASSERT_TRUE(client->startNetworkGame(4242, 25));
    // In the live game slot 5 (seat 1) commands the soldier of person 3.
    ASSERT_EQ(trooperById(int32_t(g_players.entry(5)->unit))->person, 3);
    // All eighty frames are queued up front. Slot 2 strafes right from frame 1 to frame 50, and
    // slot 5 walks forward from frame 1 and aims at frame 30, so the two soldiers take different
    // paths.
    for (int i = 0; i < 80; ++i) {
        CommandList frame;
        if (i == 1) {
            frame.emplace_back(2u, CmdMoveRightOn);
            frame.emplace_back(5u, CmdMoveForwardOn);
        }
        if (i == 30)
            frame.emplace_back(5u, CmdAim, aimPayload(20 << 16, 20 << 16));
        if (i == 50)
            frame.emplace_back(2u, CmdMoveRightOff);
        client->queueFrame(frame);
    }
    // A first 70 ms step, then 25 ms steps, drain the queue through latencyStep. The 200-step
    // bound makes a stalled queue fail the test instead of hanging it.
    clock.advance(70);
    client->latencyStep();
    for (int i = 0; i < 200 && client->queuedFrames() > 0; ++i) {
        clock.advance(25);
        client->latencyStep();
    }
    ASSERT_EQ(client->frameCount, 80);
    const uint64_t live = worldDigest();
    client->stopNetwork();

    // The header is read directly to check how players were numbered, before the same file is
    // played.
    ReplayReader reader;
    ASSERT_EQ(reader.open(lastReplayPath()), 0);
    EXPECT_EQ(reader.header().setup.player(1)->person, 1); // seat 2, slot 2
    EXPECT_EQ(reader.header().setup.player(2)->person, 3); // seat 1, slot 5
    reader.close();
    ASSERT_TRUE(client->playReplay(lastReplayPath(), true, false, true));
    EXPECT_EQ(client->lastTimedRun().frames, 80);
    EXPECT_EQ(client->lastTimedRun().digest, live);
}

TEST_F(PlaybackTest, TheReplayStepPacesFramesByTheSpeedTable)
{
    playScriptedGame(*client, clock, RecordedFrames);
    struct Case {
        int speed; // index into 0.5, 1, 2, 3, 4, 6, 8, 16
        int frames;
        int remainder;
    };
    // 999 ms in one step; a frame runs while more than one frame's time is left.
    const Case cases[] = {{0, 19, 49}, {1, 39, 24}, {2, 79, 11}, {4, 159, 5}};
    // Worked numbers. Speed 0 means 50 ms a frame, so 19 frames use 950 of 999 ms and 49 remain.
    // Speed 1 means 25 ms: 39 frames and 24 left. Speed 2 means 12.5 ms: 79 frames use 987.5 ms
    // and the remainder reads 11. Speed 4 means 6.25 ms: 159 frames leave 5.25, read as 5.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.speed);
        // Each case starts a fresh playback, which resets the speed to index 1, so the case's
        // speed has to be set after playReplay.
        ASSERT_TRUE(client->playReplay(lastReplayPath(), false, false, false));
        EXPECT_EQ(g_replaySpeed, 1);
        g_replaySpeed = c.speed;
        // Pinning the step start to now makes the 999 ms advance the whole span the step sees.
        client->stepTime = clock.now();
        clock.advance(999);
        client->replayStep();
        EXPECT_EQ(client->frameCount, c.frames);
        EXPECT_EQ(client->stepRemainder, c.remainder);
    }
}

TEST_F(PlaybackTest, PausedStretchesAreSkippedWithoutUsingTime)
{
    // The scripted game pauses in tick 91 and resumes in tick 96.
    playScriptedGame(*client, clock, RecordedFrames);
    // Without skipping, paused ticks cost frame time like any other tick. With skipping, the five
    // ticks 91 to 95 cost nothing, so 119 + 5 = 124 frames fit in the same 999 ms.
    for (bool skip : {false, true}) {
        SCOPED_TRACE(skip);
        ASSERT_TRUE(client->playReplay(lastReplayPath(), false, false, skip));
        g_replaySpeed = 3; // 25 / 3 ms a frame: 119 frames in 999 ms
        client->stepTime = clock.now();
        clock.advance(999);
        client->replayStep();
        EXPECT_EQ(client->frameCount, skip ? 124 : 119);
        // Either way the step ends past the pause, so the client is not left paused.
        EXPECT_FALSE(client->paused);
    }
}

TEST_F(PlaybackTest, TheEndOfTheFileEndsTheGame)
{
    playScriptedGame(*client, clock, 30);
    // Thirty frames are few enough for a handful of 500 ms steps to reach the end of the file.
    ASSERT_TRUE(client->playReplay(lastReplayPath(), false, false, true));
    client->pageShown();
    // The replay step timer is active once pageShown has been called.
    EXPECT_TRUE(client->timerActive(Client::ReplayStepTimer));
    // At most ten steps, so a playback that never ends fails the test instead of hanging it.
    for (int i = 0; i < 10 && client->endRequest == Client::NoEnd; ++i) {
        client->stepTime = clock.now();
        clock.advance(500);
        client->replayStep();
    }
    // Reaching the end of the file requests EndReplayOver after all 30 frames ran, and stops the
    // step timer.
    EXPECT_EQ(client->endRequest, Client::EndReplayOver);
    EXPECT_EQ(client->frameCount, 30);
    EXPECT_FALSE(client->timerActive(Client::ReplayStepTimer));
}

// A one-player header of the test map (or another map name) and frames.
QByteArray replayBytes(const QString &map, const QByteArray &frames)
{
    // Only what the tests rely on is set: a fixed random state, the map name, and one player in
    // slot 1 with person 0. The frame bytes follow the encoded header unchanged.
    ReplayHeader h;
    h.randomState = 99;
    h.gameName = map;
    SetupPlayer *p = h.setup.addPlayer(1);
    p->name = QStringLiteral("alpha");
    p->person = 0;
    return encodeReplayHeader(h) + frames;
}


TEST_F(PlaybackTest, AReplayWhoseMapDoesNotLoadRunsNoFrame)
{
    // The header names a map that does not exist, so playback is refused before any frame runs.
    writeFile(QStringLiteral("nomap.zvr"), replayBytes(QStringLiteral("nomap"), frame(1, CmdFlash)));
    EXPECT_FALSE(client->playReplay(QStringLiteral("nomap.zvr"), true, false, true));
    EXPECT_EQ(client->replayError(), Client::ReplayMapFailed);
    EXPECT_EQ(client->frameCount, 0);
    EXPECT_FALSE(client->running);
    EXPECT_FALSE(g_map.loaded());
}

TEST_F(PlaybackTest, AFrameOfAnEmptySlotEndsPlaybackKeepingTheCode)
{
    // Frame 1 is fine; frame 2 names slot 5 of a one-player replay.
    writeFile(QStringLiteral("bad.zvr"),
              replayBytes(QStringLiteral("test"), frame(1, CmdFlash) + frame(5, CmdFlash) + frame(1, CmdFlash)));
    // The call still returns true. The second frame ends the run after one frame, and replayError
    // stays ReplayNoError.
    ASSERT_TRUE(client->playReplay(QStringLiteral("bad.zvr"), true, false, true));
    EXPECT_EQ(client->lastTimedRun().frames, 1);
    EXPECT_EQ(client->replayError(), ReplayNoError);
}

TEST_F(PlaybackTest, ATimedRunNamesTheFrameThatCouldNotRun)
{
    // Frames are numbered from 1, and badFrame 0 means every frame ran. The cut case keeps only
    // two bytes of a weapon frame, the refused aim carries three payload bytes, and perk 50 fails
    // on the very first frame.
    const QByteArray good = frame(1, CmdFlash) + frame(1, CmdFlash);
    struct Case {
        const char *name;
        QByteArray frames;
        int badFrame;
    };
    const Case cases[] = {
        {"whole", good, 0},
        {"cut inside a frame", good + frame(1, CmdWeapon, QByteArray(1, '\2')).left(2), 3},
        {"frame of an empty slot", good + frame(5, CmdFlash) + good, 3},
        {"refused command", good + frame(1, CmdAim, QByteArray(3, '\0')) + good, 3},
        {"perk out of range", frame(1, CmdPerk, QByteArray(1, char(50))) + good, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(QStringLiteral("run.zvr"), replayBytes(QStringLiteral("test"), c.frames));
        ASSERT_TRUE(client->playReplay(QStringLiteral("run.zvr"), true, false, true));
        EXPECT_EQ(client->lastTimedRun().badFrame, c.badFrame);
        EXPECT_FALSE(client->running);
    }
}

TEST_F(PlaybackTest, RefusedFilesKeepTheReadersCode)
{
    // A file holding only this text and two NUL bytes is refused as corrupted. A file that does
    // not exist is refused as not a replay.
    writeFile(QStringLiteral("plain.zvr"), QByteArray("zorvamet replay") + QByteArray(2, '\0'));
    EXPECT_FALSE(client->playReplay(QStringLiteral("plain.zvr"), true, false, true));
    EXPECT_EQ(client->replayError(), ReplayCorrupted);
    EXPECT_FALSE(client->playReplay(QStringLiteral("missing.zvr"), true, false, true));
    EXPECT_EQ(client->replayError(), ReplayNotReplay);
    EXPECT_FALSE(client->running);
}

TEST_F(PlaybackTest, APlaybackStoppedInsideAFrameIsNotEndedAgain)
{
    // Frame 2 holds an aim with a 3-byte payload: the playback stops with
    // the command's error, back on the menu with its music.
    writeFile(QStringLiteral("bad.zvr"), replayBytes(QStringLiteral("test"), frame(1, CmdFlash)
                                                         + frame(1, CmdAim, QByteArray(3, '\0'))
                                                         + frame(1, CmdFlash)));
    client->effectsAllowed = true; // headless: the boxes and music cues are made
    QStringList boxes;
    QList<int> cues;
    // The spies record the text of every message box and each music cue the client emits.
    QObject::connect(client.get(), &Client::messageBoxShown, [&boxes](const QString &text) { boxes << text; });
    QObject::connect(client.get(), &Client::musicCue, [&cues](int cue, int) { cues << cue; });
    ASSERT_TRUE(client->playReplay(QStringLiteral("bad.zvr"), false, false, true));
    client->pageShown();
    // Cues from starting the playback are dropped, so only what the failing step emits is checked.
    cues.clear();
    client->stepTime = clock.now();
    clock.advance(500);
    client->replayStep();

    // A single box names the refused command and its 3-byte length.
    EXPECT_EQ(boxes.join(QLatin1Char('|')), QStringLiteral("error. cmd = 15. len = 3"));
    EXPECT_EQ(cues, QList<int>{Client::MenuMusic});
    // Stopping inside the frame already returned to the menu, so no end request is left to end the
    // playback a second time, and both timers are off.
    EXPECT_EQ(client->endRequest, Client::NoEnd);
    EXPECT_FALSE(client->running);
    EXPECT_FALSE(client->timerActive(Client::ReplayStepTimer));
    EXPECT_FALSE(client->timerActive(Client::PauseTimer));
}

TEST_F(PlaybackTest, AReplaySavedDuringTheGameHoldsTheTicksRunSoFar)
{
    makeSetup(1);
    client->startLocalGame();
    ASSERT_TRUE(client->running);
    // Sixty scripted ticks of 25 ms each; the clock advances before every single-player step.
    for (int i = 0; i < 60; ++i) {
        clienttest::scriptedInput(*client, i);
        clock.advance(25);
        client->singleplayerStep();
    }
    const int frames = client->frameCount;
    const uint64_t digest = worldDigest();
    // The save takes the recording as it stands at this tick. Saving again under the same name
    // must succeed too.
    ASSERT_TRUE(client->saveReplay(QStringLiteral("midgame")));
    ASSERT_TRUE(client->saveReplay(QStringLiteral("midgame"))) << "saved twice";
    // The game and its recording go on.
    for (int i = 60; i < 80; ++i) {
        clienttest::scriptedInput(*client, i);
        clock.advance(25);
        client->singleplayerStep();
    }
    const int allFrames = client->frameCount;
    client->stopGame(-1);

    ASSERT_TRUE(client->playReplay(QStringLiteral("replays/midgame.zvr"), true, false, true))
        << qPrintable(Client::replayErrorMessage(client->replayError()));
    // The saved copy holds exactly the frames and world of the save moment, not the 20 ticks
    // played afterwards.
    EXPECT_EQ(client->lastTimedRun().frames, frames);
    EXPECT_EQ(client->lastTimedRun().digest, digest);
    ASSERT_TRUE(client->playReplay(lastReplayPath(), true, false, true));
    // The ongoing recording kept going and holds every frame.
    EXPECT_EQ(client->lastTimedRun().frames, allFrames);
}

TEST_F(PlaybackTest, ALocalGameStartedDuringAPlaybackRunsNoneOfItsFrames)
{
    // A partial paced playback leaves the replay step timer running with some frames already
    // played.
    playScriptedGame(*client, clock, 30);
    ASSERT_TRUE(client->playReplay(lastReplayPath(), false, false, true));
    client->pageShown();
    client->stepTime = clock.now();
    clock.advance(100);
    client->replayStep();
    ASSERT_GT(client->frameCount, 0);

    // Another game at once, without stopping the playback first.
    makeSetup(1);
    // startLocalGame is called while the playback is still active. It switches to LocalMode and
    // the replay step timer is no longer active.
    client->startLocalGame();
    client->pageShown();
    ASSERT_EQ(client->mode, Client::LocalMode);
    EXPECT_FALSE(client->timerActive(Client::ReplayStepTimer));
    // The timers fire as the event loop sees them: the old playback's frames
    // must not drive the new soldier, nor its end end the new game.
    for (int i = 0; i < 3; ++i) {
        client->stepTime = clock.now();
        clock.advance(500);
        // replayStep is called only while its timer is active, as the event loop would call it.
        if (client->timerActive(Client::ReplayStepTimer))
            client->replayStep();
    }
    // The new game was never stepped, so any frame counted here would have come from the old
    // replay.
    EXPECT_EQ(client->frameCount, 0);
    EXPECT_TRUE(client->running);
    EXPECT_EQ(client->endRequest, Client::NoEnd);
}

} // namespace


// A game whose recording could not start (another copy of the game records
// into the same folder) leaves "last.zvr" to an earlier game: saving a replay
// of this game, during it or after, fails instead of copying that one under
// the new name. The next game that records saves again.
TEST_F(PlaybackTest, AGameThatWasNotRecordedSavesNoReplay)
{
    // Known bytes in the last-replay file let the test see whether a save copied them.
    writeFile(lastReplayPath(), "an earlier game");
    // This writer keeps the recording path open throughout the first game, so the client's
    // recording cannot start.
    ReplayWriter other;
    ReplayHeader header;
    header.setup.addPlayer(1)->person = 1;
    ASSERT_TRUE(other.open(recordingPath(), header));

    // Collects the printed lines checked below.
    Console log;
    makeSetup(1);
    client->startLocalGame();
    ASSERT_TRUE(client->running);
    EXPECT_TRUE(log.lines.contains(QStringLiteral("   another game is recording ") + recordingPath()));
    clock.advance(25);
    client->singleplayerStep();
    // Saving fails both during the game and after stopGame, and neither file is created.
    EXPECT_FALSE(client->saveReplay(QStringLiteral("during")));
    client->stopGame(-1);
    EXPECT_FALSE(client->saveReplay(QStringLiteral("after")));
    EXPECT_TRUE(log.lines.contains(QStringLiteral("   no replay recorded")));
    EXPECT_FALSE(QFile::exists(QStringLiteral("replays/during.zvr")));
    EXPECT_FALSE(QFile::exists(QStringLiteral("replays/after.zvr")));
    EXPECT_EQ(testsupport::readFile(lastReplayPath()), QByteArray("an earlier game"));

    // Once the other writer closes, the next game records again, and its saved replay plays back
    // to the live digest.
    other.close();
    const clienttest::LiveGame live = playScriptedGame(*client, clock, 10);
    ASSERT_TRUE(client->saveReplay(QStringLiteral("recorded")));
    ASSERT_TRUE(client->playReplay(QStringLiteral("replays/recorded.zvr"), true, false, true));
    EXPECT_EQ(client->lastTimedRun().digest, live.digest);
}
