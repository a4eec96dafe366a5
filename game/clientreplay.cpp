// Recording every game ("replays/last.zvr" once it ends) and playing replays back
// through the same tick: paced by the speed table, skipping paused stretches,
// or run at once as a timed run.

#include "game/client.h"

#include "engine/application.h"
#include "engine/clock.h"
#include "engine/console.h"
#include "game/gamesetup.h"
#include "world/clocks.h"
#include "world/digest.h"
#include "world/random.h"

#include <QCoreApplication>
#include <QElapsedTimer>

bool Client::openRecording()
{
    ReplayHeader header;
    header.randomState = g_randomState;
    header.period = uint32_t(period);
    header.episode = uint32_t(g_episode);
    header.mission = uint32_t(g_missionNumber);
    header.gameName = g_gameName;
    header.setup.difficulty = g_gameSetup.difficulty;
    header.setup.sharedExp = g_gameSetup.sharedExp;

    SlotRanks ranks{};
    if (mode == NetworkMode) {
        // Playback makes players 1..n in header order: block i is the seat of
        // the i-th occupied slot, and that slot's commands are recorded as i.
        int rank = 0;
        for (uint32_t slot = 1; slot < uint32_t(PlayerTable::Size); ++slot) {
            const PlayerEntry *entry = g_players.entry(slot);
            const SetupPlayer *player = entry ? g_gameSetup.player(int(entry->setupKey)) : nullptr;
            if (!player)
                continue;
            *header.setup.addPlayer(++rank) = *player;
            ranks[slot] = uint8_t(rank);
        }
    } else {
        header.setup.players = g_gameSetup.players;
        ranks = identitySlotRanks();
    }
    m_recordingLost = !m_recording.open(recordingPath(), header);
    if (m_recordingLost)
        return false;
    m_recording.setSlotRanks(ranks);
    return true;
}

void Client::recordFrame(const CommandList &commands)
{
    if (m_recording.isOpen())
        m_recording.writeFrame(commands);
}

void Client::closeReplayFile()
{
    // A game left before its first tick (its loading page, a network game
    // stopped before its first frame) has nothing to play: the replay of the
    // game before it stays the last one.
    if (m_recording.isOpen() && m_recording.frames() == 0)
        m_recording.discard();
    else if (m_recording.isOpen() && !m_recording.finish(lastReplayPath()))
        m_recordingLost = true;
    if (m_replay)
        m_replay->close();
}

bool Client::saveReplay(const QString &name)
{
    // The stream holds the last frames in its buffers: the copy of a game
    // still recording gets everything run so far.
    if (mode != ReplayMode && m_recordingLost) {
        consolePrint(QStringLiteral("   no replay recorded"));
        return false;
    }
    QString source = lastReplayPath();
    if (m_recording.isOpen()) {
        m_recording.flush();
        source = m_recording.path();
    }
    QString error;
    if (::saveReplay(name, &error, source))
        return true;
    consolePrint(QStringLiteral("   ") + error);
    return false;
}

QString Client::replayErrorMessage(int code)
{
    if (code == ReplayMapFailed)
        return QStringLiteral("replay map not loaded");
    return QString::fromLatin1(replayErrorText(code));
}

bool Client::playReplay(const QString &fileName, bool runAtOnce, bool draw, bool skipPauses)
{
    stopNetwork();
    g_gameSetup.clear();
    m_replayError = ReplayNoError;
    m_timedRun = TimedRunResult();
    m_lastFrame = ReplayReader::Frame::Ok;
    m_commandRefused = false;

    auto reader = std::make_unique<ReplayReader>();
    const int code = reader->open(fileName);
    m_replayVersionA = reader->fileVersionA();
    m_replayVersionB = reader->fileVersionB();
    if (code != ReplayNoError) {
        m_replayError = code;
        return false;
    }
    const ReplayHeader &header = reader->header();
    g_randomState = header.randomState;
    period = int32_t(header.period); // the reader accepts only the game period
    g_gameSetup = header.setup;
    g_gameSetup.name.clear();
    g_episode = int32_t(header.episode);
    g_missionNumber = int32_t(header.mission);
    g_gameName = header.gameName;
    for (int i = 1; i <= g_gameSetup.playerCount(); ++i)
        g_players.add(uint32_t(i))->setupKey = uint32_t(i);
    m_replay = std::move(reader);

    mode = ReplayMode;
    ownSlot = 0;
    localCommands.clear();
    stepRemainder = 0;
    stepTime = Clock::now();
    g_runAtOnce = runAtOnce;
    g_drawTimedRun = runAtOnce && draw;
    g_skipPauses = skipPauses;
    g_effectsOn = effectsAllowed && !(runAtOnce && !draw);
    g_replaySpeed = 1;
    if (!beginGame()) {
        // No frame runs on a map that is not there.
        m_replayError = ReplayMapFailed;
        m_replay.reset();
        return false;
    }
    if (runAtOnce)
        runTimed(draw, skipPauses);
    return true;
}

void Client::runTimed(bool draw, bool skipPauses)
{
    QElapsedTimer wall;
    wall.start();
    g_stopReplay = false;
    // The window closed during the run (its close does not come as a key)
    // ends the run as a key would: the player is not kept waiting for the
    // rest of the replay in a game that has gone from the screen.
    const auto stopAsked = [] { return g_stopReplay || (gApp && gApp->quitAsked()); };
    while (!stopAsked() && readReplayFrame()) {
        if (timedRunFrame)
            timedRunFrame(frameCount);
        if (draw && !(skipPauses && paused) && gApp) {
            gApp->repaint();
            // A key press may ask the run to stop; the application's own
            // repaint timer stays out of it.
            const bool autoRepaint = gApp->autoRepaint;
            gApp->autoRepaint = false;
            QCoreApplication::processEvents();
            gApp->autoRepaint = autoRepaint;
        }
    }
    m_timedRun.frames = frameCount;
    m_timedRun.wallMs = double(wall.nsecsElapsed()) / 1e6;
    m_timedRun.gameTime = g_gameTime;
    m_timedRun.fullTime = g_fullTime;
    m_timedRun.digest = worldDigest();
    // A damaged replay must not pass for one that ran to its end.
    if (!stopAsked()) {
        if (m_lastFrame == ReplayReader::Frame::Cut || m_lastFrame == ReplayReader::Frame::BadCommand)
            m_timedRun.badFrame = frameCount + 1;
        else if (m_commandRefused)
            m_timedRun.badFrame = frameCount;
    }
    if (draw) {
        const double ms = m_timedRun.wallMs;
        consolePrint(QString());
        consolePrint(QStringLiteral("   replay completed:"));
        consolePrint(QStringLiteral("     %1 frames by %2 seconds. FPS = %3")
                         .arg(frameCount)
                         .arg(ms * 0.001, 0, 'g')
                         .arg(ms > 0.0 ? double(frameCount) * 1000.0 / ms : 0.0, 0, 'g'));
    }
    stopGame(draw ? 0 : -1);
}

bool Client::readReplayFrame()
{
    if (!m_replay)
        return false;
    const ReplayReader::Frame result = m_replay->readFrame(localCommands);
    m_lastFrame = result;
    m_replayError = m_replay->error();
    if (result != ReplayReader::Frame::Ok)
        return false; // the end of the file, a cut frame or a bad command
    ++frameCount;
    return tick(localCommands);
}

void Client::setReplayStepsPaused(bool pausedSteps)
{
    if (mode != ReplayMode || !running || g_runAtOnce)
        return;
    if (pausedSteps) {
        stopStepTimer(ReplayStepTimer);
        return;
    }
    // A stall of a second or more is dropped by the step, not run as a burst.
    stepRemainder = 1000;
    startStepTimer(ReplayStepTimer);
}

void Client::replayStep()
{
    const qint64 now = Clock::now();
    double f = double(now - stepTime) + double(stepRemainder);
    stepTime = now;
    if (f < 0.0 || f >= 1000.0) {
        stepRemainder = 0;
        return;
    }
    const int speed = std::clamp(g_replaySpeed, 0, ReplaySpeedCount - 1);
    const double step = double(period) / double(g_replaySpeeds[speed]);
    while (f > step) {
        bool read = readReplayFrame();
        // Paused stretches are skipped without using time.
        while (read && g_skipPauses && paused)
            read = readReplayFrame();
        if (!read) {
            // The end of the file ends the game; a game stopped inside the
            // frame (a bad command, a failed script) has ended already.
            if (endRequest == NoEnd && running) {
                endRequest = EndReplayOver;
                gameOver();
            }
            return;
        }
        f -= step;
    }
    stepRemainder = int(f);
}
