// The game controller: game start and end, the 25 ms tick with its clocks,
// the local and network steps, pause and the pause animation, and the
// builders' way into the command stream.

#include "game/client.h"

#include "engine/application.h"
#include "engine/clock.h"
#include "engine/console.h"
#include "engine/glfuncs.h"
#include "engine/painter.h"
#include "engine/widgets/messagebox.h"
#include "game/gamesetup.h"
#include "missions/mission.h"
#include "script/scriptengine.h"
#include "world/body.h"
#include "world/clocks.h"
#include "world/digest.h"
#include "world/effect.h"
#include "world/effectrandom.h"
#include "world/game.h"
#include "world/map.h"
#include "world/mapground.h"
#include "world/tick.h"
#include "world/random.h"
#include "world/trooper.h"
#include "world/worldobject.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimerEvent>
#include <GL/gl.h>
#include <algorithm>

Client *g_client = nullptr;

ClientNetwork::~ClientNetwork() = default;

namespace {

// The one tick period games run at; the network start and replay headers
// must carry it (the steps divide by it).
constexpr int32_t GamePeriod = TickPeriod;
// Elapsed step times outside 0..MaxStepMs are dropped, not run as a burst.
constexpr qint64 MaxStepMs = 999;
// Slow motion: the item counter taken into account at most.
constexpr int32_t MaxSlowMotion = 500;

QString trClient(const char *text)
{
    return QCoreApplication::translate("Client", text);
}

} // namespace

Client::Client() : PageWidget(GamePage)
{
    g_client = this;
    if (!g_game)
        m_ownGame = new Game; // it sets g_game
    resetEffectPool();
    // The page takes the mouse itself: its moves aim, its presses reach the
    // application's bindings.
    setFlag(NoFocus, false);
    createMissionView();
    installWorldHooks();
    if (console)
        registerCommands();
}

Client::~Client()
{
    for (int t = 0; t < TimerCount; ++t)
        stopStepTimer(Timer(t));
    if (running)
        stopGame(-1);
    closeReplayFile();
    g_players.clear();
    removeWorldHooks();
    // No game is drawn once its controller is gone.
    g_effectsOn = false;
    delete m_ownGame;
    if (g_client == this)
        g_client = nullptr;
}

// --- games -------------------------------------------------------------------

void Client::startGame(int episode, int mission)
{
    g_episode = episode;
    g_missionNumber = mission;
    bool questSaved = true;
    if (episode != 0) {
        if (g_gameSetup.name.isEmpty()) {
            if (hooks.findFreeQuestName)
                g_gameSetup.name = hooks.findFreeQuestName();
            if (g_gameSetup.name.isEmpty()) {
                showBox(trClient("cannot create folder for quest"), nullptr);
                return;
            }
        }
        QString error;
        questSaved = g_gameSetup.saveQuest(&error);
        if (!questSaved)
            consolePrint(QStringLiteral("   ") + error);
    }
    if (g_gameSetup.playerCount() == 1) {
        startLocalGame();
    } else if (!m_network || !m_network->hostGame(g_gameSetup, episode, mission)) {
        showBox(trClient("cannot create game server"), nullptr);
        return;
    }
    // Told over the page the game opens on; the game still runs, and the
    // quest's earlier save stays as it was.
    if (!questSaved)
        tellQuestNotSaved();
}

void Client::tellQuestNotSaved()
{
    showBox(trClient("cannot save quest to '%1'").arg(GameSetup::questFilePath(g_gameSetup.name)), nullptr);
}

void Client::startLocalGame()
{
    if (g_episode == EpisodeCount + 1)
        return;
    if (g_episode != 0)
        g_gameName = QStringLiteral("e%1m%2").arg(g_episode).arg(g_missionNumber);
    else if (g_gameName.isEmpty())
        g_gameName = QStringLiteral("survival");
    if (g_gameSetup.playerCount() != 1)
        return;
    // A playback or a network game left without a stop must not reach this
    // game: their steps would run their frames in it.
    stopFrameSteps();
    m_replay.reset();
    mode = LocalMode;
    ownSlot = 1;
    g_players.clear();
    g_players.add(1)->setupKey = 1;
    localCommands.clear();
    period = GamePeriod;
    frameCount = 0;
    g_randomState = uint32_t(QDateTime::currentSecsSinceEpoch());
    stepRemainder = 0;
    g_runAtOnce = false;
    g_drawTimedRun = false;
    g_effectsOn = effectsAllowed;
    beginGame();
}

bool Client::beginGame()
{
    // The effects' looks start from the game's seed, which the recording
    // keeps: its replay shows the same blood, sparks and casings.
    seedEffectRandom(g_randomState);
    if (g_effectsOn) {
        emit loadingStarted();
        if (page(LoadingPage))
            showPage(LoadingPage);
        if (gApp && gApp->glWindow)
            gApp->repaint();
        emit musicCue(StopMusic, 0);
    }
    paused = false;
    running = true;
    endRequest = NoEnd;
    nextMission = 0;
    g_waitCounter = 0; // a resume left from the last game must not end a new pause
    g_chatCommandsOn = g_gameSetup.playerCount() == 1;
    g_sharedExperience = g_gameSetup.sharedExp != 0;
    g_playerCount = g_gameSetup.playerCount();
    frameCount = 0;
    resetGameClocks();
    g_frameTime = period;
    m_messages.clear();
    clearMissionMessage();
    m_scriptError.clear();
    followedUnit = 0;
    // The mission made at the map load may set its own scale.
    viewScale = scale;
    if (mode != ReplayMode)
        openRecording();
    installPresentation(g_effectsOn);
    if (!g_map.loadByName(g_gameName)) {
        consolePrint(QStringLiteral("   can't load map ") + g_gameName);
        emit loadFailed();
        stopGame(-1);
        // The player goes back to the menu, whose music the start stopped.
        if (g_effectsOn)
            emit musicCue(MenuMusic, 2000);
        return false;
    }
    stepTime = Clock::now();
    if (g_effectsOn)
        emit loadReady();
    return true;
}

void Client::stopGame(int pageNumber)
{
    running = false;
    if (m_inTick) {
        if (!m_stopPending || pageNumber != -1)
            m_stopPage = pageNumber;
        m_stopPending = true;
        return;
    }
    closeReplayFile();
    g_map.unload();
    clearMissionMessage();
    followedUnit = 0;
    // The windows go at once; the next game's pause slides them in from
    // their hidden places.
    stopStepTimer(PauseTimer);
    pauseSlide = 0;
    m_windowsShown = false;
    emit gameWindowsHidden();
    if (pageNumber != -1) {
        if (page(pageNumber))
            showPage(pageNumber);
        emit musicCue(MenuMusic, 2000);
    }
    // A failed map load leaves the page to the loading window, whose box
    // answered shows the menu and then the script's.
    if (pageNumber != -1)
        showScriptErrorBox();
}

void Client::showScriptErrorBox()
{
    if (m_scriptError.isEmpty())
        return;
    const QString text = m_scriptError;
    m_scriptError.clear();
    showBox(text, nullptr);
}

void Client::stopFrameSteps()
{
    stopStepTimer(ReplayStepTimer);
    stopStepTimer(LatencyStepTimer);
    frameQueue.clear();
    latencyState = LatencyIdle;
}

void Client::stopNetwork()
{
    stopStepTimer(LocalStepTimer);
    stopFrameSteps();
    if (m_network)
        m_network->close();
    g_players.clear();
    mode = NoMode;
    g_runAtOnce = false;
    g_drawTimedRun = false;
    if (running)
        stopGame(0);
}

void Client::gameOver()
{
    // A win does not wait for dead soldiers: they stay at health 0 for good.
    stopStepTimer(LocalStepTimer);
    stopStepTimer(ReplayStepTimer);
    stopStepTimer(LatencyStepTimer);
    if (g_effectsOn) {
        emit musicCue(g_drawTimedRun ? RestartMusic : StopMusic, g_drawTimedRun ? 2000 : 1000);
        startPauseAnimation();
    }
    if (mode == ReplayMode) {
        consolePrint(QStringLiteral("   demo completed:"));
        consolePrint(QStringLiteral("   full time = %1").arg(formatPlayTime(g_fullTime)));
        consolePrint(QStringLiteral("   game time = %1 ( %2 frames )").arg(formatPlayTime(g_gameTime)).arg(frameCount));
    }
    if (g_drawTimedRun) {
        if (page(MainPage))
            showPage(MainPage);
        return;
    }
    const bool questSaved =
        !(mode != ReplayMode && endRequest == EndWon && g_episode != 0 && nextMission != -1) || carryIntoNextMission();
    closeReplayFile();
    if (g_effectsOn) {
        const bool questWin = endRequest == EndWon
            && ((mode == LocalMode && g_episode != 0) || (mode == NetworkMode && !g_gameSetup.name.isEmpty()));
        const QString questReplay = QStringLiteral("%1/e%2m%3").arg(g_gameSetup.name).arg(g_episode).arg(g_missionNumber);
        const bool replaySaved = !questWin || saveReplay(questReplay);
        if (mode == LocalMode || mode == ReplayMode)
            pause();
        showBox(endRequest == EndWon ? trClient("victory") : trClient("defeat"), SLOT(endSlot(int)));
        // Over the victory box: what of the won mission was not kept.
        if (!questSaved)
            tellQuestNotSaved();
        if (!replaySaved)
            showBox(trClient("cannot save replay to '%1'").arg(QStringLiteral("replays/%1.zvr").arg(questReplay)), nullptr);
    }
    // The server hears of the end last: a connection found lost in this send
    // stops the network at once (players and mode gone), and that must not
    // take the won mission's records and replay copy with it.
    if (mode == NetworkMode && m_network)
        m_network->sendGameOver();
}

void Client::endSlot(int)
{
    emit statisticsRequested();
    if (page(StatsPage))
        showPage(StatsPage);
}

// --- the tick ------------------------------------------------------------------

bool Client::tick(CommandList &commands)
{
    const bool outer = !m_inTick;
    m_inTick = true;
    bool result = runTick(commands);
    if (outer) {
        m_inTick = false;
        if (m_stopPending) {
            m_stopPending = false;
            stopGame(m_stopPage);
            result = false;
        }
    }
    return result;
}

bool Client::runTick(CommandList &commands)
{
    if (endRequest != NoEnd) {
        gameOver();
        return false;
    }
    // The commands of this tick leave the list first: a failing command may
    // stop the game, which clears the lists they came from.
    CommandList frame;
    frame.swap(commands);
    if (mode != ReplayMode)
        filterAims(frame);
    limitFrame(frame);
    if (mode != ReplayMode)
        recordFrame(frame);
    for (const GameCommand &command : frame) {
        if (!runCommand(command))
            return false;
    }
    if (m_stopPending)
        return false;
    if (abortRequested()) {
        stopNetwork();
        return false;
    }
    if (endRequest != NoEnd) {
        gameOver();
        return false;
    }

    if (g_waitCounter != 0) {
        g_waitCounter -= period;
        if (g_waitCounter < 1) {
            g_waitCounter = 0;
            paused = false;
            if (g_effectsOn)
                startPauseAnimation();
            if (mode != ReplayMode)
                emit resumed();
        }
    }
    if (paused)
        return true;

    WorldTick step;
    step.period = period;
    step.frameTime = slowMotionPeriod(); // for this tick only
    // With effects on, what the updates draw (blood, craters, remains) is
    // stamped into the ground render target.
    step.stampGround = g_effectsOn && !g_groundTarget.isNull() && glCurrentContext();
    bool stepped = true;
    step.beforeUpdates = [&] {
        stepped = runMissionStep();
        return stepped && !abortRequested() && !m_stopPending && endRequest == NoEnd;
    };
    step.stopRequested = [this] { return endRequest != NoEnd || abortRequested() || m_stopPending; };
    const TickEnd end = runWorldTick(step);
    if (end == TickEnd::Ran)
        return true;
    if (abortRequested())
        stopNetwork();
    else if (!stepped)
        stopGame(0);
    else if (!m_stopPending)
        gameOver();
    return false;
}

bool Client::runMissionStep()
{
    if (hooks.missionStep)
        return hooks.missionStep();
    return missionStep();
}

bool Client::abortRequested() const
{
    return g_scriptEngine.abortRequested();
}

int32_t Client::slowMotionPeriod() const
{
    // The largest slow-motion counter of the soldiers carrying the item. A
    // counter in the item's grace period is negative: the maximum starts at
    // 0 so it never speeds the game up.
    int32_t v = 0;
    for (int32_t id = g_troopers.head; id;) {
        const Trooper *t = trooperById(id);
        if (!t)
            break;
        const int32_t index = t->itemIndex(ItemSlowmo);
        if (index >= 0 && index < ItemEntries)
            v = std::max(v, t->itemTime[index]);
        id = t->trooperNext;
    }
    v = std::min(v, MaxSlowMotion);
    if (v == 0)
        return period;
    return int32_t(double(period) / (1.0 + double(v) * 0.002));
}

// --- steps ---------------------------------------------------------------------

void Client::singleplayerStep()
{
    const qint64 now = Clock::now();
    const qint64 elapsed = now - stepTime + stepRemainder;
    stepTime = now;
    if (elapsed < 0 || elapsed > MaxStepMs) {
        stepRemainder = 0;
        return;
    }
    int e = int(elapsed);
    while (e >= period) {
        ++frameCount;
        if (!tick(localCommands))
            return;
        e -= period;
    }
    stepRemainder = e;
}

void Client::latencyStep()
{
    const qint64 now = Clock::now();
    switch (latencyState) {
    case LatencyIdle:
        return;
    case LatencyWaiting:
        // The first frames wait out the latency, so that later frames arrive
        // before they are due.
        if (now - latencyTime >= qint64(latency) + 20) {
            latencyRemainder = 0;
            latencyState = LatencyRunning;
            latencyTime = now;
        }
        return;
    default:
        break;
    }
    qint64 elapsed = now - latencyTime + latencyRemainder;
    if (elapsed < 0)
        elapsed = 0;
    latencyTime = now;
    // Catch up while more frames wait than the latency covers.
    const size_t covered = size_t(latency / period + 1);
    while (elapsed >= period || frameQueue.size() > covered) {
        if (frameQueue.empty()) {
            latencyState = LatencyIdle;
            return;
        }
        ++frameCount;
        CommandList frame = std::move(frameQueue.front());
        frameQueue.pop_front();
        if (!tick(frame))
            return;
        elapsed -= period;
    }
    latencyRemainder = elapsed > 0 ? int(elapsed) : 0;
}

void Client::pauseSlot()
{
    const qint64 now = Clock::now();
    const int elapsed = int(std::clamp<qint64>(now - pauseStart, 0, SlideTime));
    pauseStart = now;
    if (endRequest == NoEnd && running && paused && mode != ReplayMode) {
        pauseSlide += elapsed;
        if (!m_windowsShown) {
            emit playerChanged(int(ownSlot));
            m_windowsShown = true;
            placeMissionView();
            emit gameWindowsShown();
        }
        if (pauseSlide >= SlideTime) {
            pauseSlide = SlideTime;
            emit gameWindowsSlide(1.0f);
            stopStepTimer(PauseTimer);
            return;
        }
    } else {
        pauseSlide -= elapsed;
        if (pauseSlide < 1) {
            pauseSlide = 0;
            m_windowsShown = false;
            placeMissionView();
            emit gameWindowsHidden();
            stopStepTimer(PauseTimer);
            return;
        }
    }
    emit gameWindowsSlide(float(pauseSlide) * 0.005f);
}

void Client::startPauseAnimation()
{
    pauseStart = Clock::now();
    startStepTimer(PauseTimer);
}

void Client::startStepTimer(Timer timer)
{
    if (m_timerIds[timer] == 0)
        m_timerIds[timer] = QObject::startTimer(1, Qt::PreciseTimer);
}

void Client::stopStepTimer(Timer timer)
{
    if (m_timerIds[timer] != 0) {
        killTimer(m_timerIds[timer]);
        m_timerIds[timer] = 0;
    }
}

void Client::timerEvent(QTimerEvent *event)
{
    const int id = event->timerId();
    if (id == m_timerIds[LocalStepTimer])
        singleplayerStep();
    else if (id == m_timerIds[ReplayStepTimer])
        replayStep();
    else if (id == m_timerIds[LatencyStepTimer])
        latencyStep();
    else if (id == m_timerIds[PauseTimer])
        pauseSlot();
    else
        PageWidget::timerEvent(event);
}

// --- network side --------------------------------------------------------------

bool Client::startNetworkGame(uint32_t seed, uint32_t tickPeriod)
{
    if (tickPeriod != uint32_t(GamePeriod)) {
        consolePrint(QStringLiteral("   game start refused: tick period %1 ms, not %2").arg(tickPeriod).arg(GamePeriod));
        stopNetwork();
        return false;
    }
    g_randomState = seed;
    period = GamePeriod;
    for (uint32_t s = 1; s < uint32_t(PlayerTable::Size); ++s) {
        if (PlayerEntry *e = g_players.entry(s))
            e->ready = 0;
    }
    mode = NetworkMode;
    localCommands.clear();
    frameQueue.clear();
    latencyState = LatencyIdle;
    latencyRemainder = 0;
    frameCount = 0;
    g_runAtOnce = false;
    g_drawTimedRun = false;
    g_effectsOn = effectsAllowed;
    if (!beginGame()) {
        // Without its map this peer cannot play along: it leaves the game
        // instead of staying in it with no world.
        stopNetwork();
        return false;
    }
    return true;
}

void Client::queueFrame(CommandList frame)
{
    if (mode != NetworkMode)
        return; // a frame after the game stopped
    frameQueue.push_back(std::move(frame));
    if (latencyState == LatencyIdle) {
        latencyState = LatencyWaiting;
        latencyTime = Clock::now();
    }
}

// --- commands ------------------------------------------------------------------

void Client::sendCommand(uint8_t kind, const QByteArray &payload)
{
    if (mode == LocalMode)
        localCommands.emplace_back(ownSlot, kind, payload);
    else if (mode == NetworkMode && m_network)
        m_network->sendCommand(kind, payload);
}

void Client::send(const BuiltCommand &command)
{
    if (command.action == BuildAction::Send)
        sendCommand(command.kind, command.payload);
    else if (command.action == BuildAction::StopTimedRun)
        g_stopReplay = true;
}

CommandGuard Client::guard() const
{
    CommandGuard g;
    g.running = running;
    g.paused = paused;
    g.replay = mode == ReplayMode;
    return g;
}

bool Client::runBuilder(const QString &name, const QString &argument)
{
    if (!commandBuilderNames().contains(name, Qt::CaseInsensitive))
        return false;
    send(buildNamedCommand(name, argument, guard()));
    return true;
}

void Client::pause()
{
    send(buildNamedCommand(QStringLiteral("pause"), QString(), guard()));
}

void Client::unpause()
{
    send(buildUnpause());
}

void Client::suicide()
{
    send(buildSuicide());
}

void Client::say(const QString &text)
{
    // A line longer than one chat command carries goes out in several, so
    // that the others read all of it.
    for (const QString &piece : chatPieces(text))
        send(buildChat(piece));
}

void Client::choosePerk(int perk)
{
    send(buildPerk(perk));
}

void Client::aimAt(int32_t worldX, int32_t worldY)
{
    const Trooper *unit = unitOf(ownSlot);
    if (!unit)
        return;
    send(buildAim(guard(), unit->health != 0.0f, unit->aimX, unit->aimY, worldX, worldY));
}

// --- the HUD message list ---------------------------------------------------------

void Client::addMessage(const QString &text)
{
    while (!m_messages.isEmpty() && m_messages.size() >= messageMax)
        m_messages.removeFirst();
    if (messageMax <= 0)
        return;
    HudMessage m;
    m.time = Clock::now();
    m.text = text;
    m_messages.append(m);
}

void Client::setMessageMax(int max)
{
    messageMax = std::max(0, max);
    while (m_messages.size() > messageMax)
        m_messages.removeFirst();
}

float Client::messageAlpha(const HudMessage &message) const
{
    const qint64 age = Clock::now() - message.time - qint64(messageTime);
    if (age <= 0)
        return 1.0f;
    if (age >= qint64(messageFade))
        return 0.0f;
    return 1.0f - float(double(age) / double(messageFade));
}

void Client::expireMessages()
{
    const qint64 now = Clock::now();
    for (int i = m_messages.size() - 1; i >= 0; --i) {
        if (now - m_messages[i].time - qint64(messageTime) >= qint64(messageFade))
            m_messages.removeAt(i);
    }
}

QStringList Client::messages() const
{
    QStringList texts;
    for (const HudMessage &m : m_messages)
        texts << m.text;
    return texts;
}

// --- page hooks ------------------------------------------------------------------

void Client::pageShown()
{
    emit consoleCloseRequested();
    if (gApp)
        gApp->cursorVisible = true;
    switch (mode) {
    case LocalMode:
        startStepTimer(LocalStepTimer);
        break;
    case ReplayMode:
        if (!g_drawTimedRun) {
            startStepTimer(ReplayStepTimer);
            if (!g_effectsOn)
                return;
            emit replayControlsRequested();
        }
        break;
    case NetworkMode:
        latencyState = LatencyIdle;
        startStepTimer(LatencyStepTimer);
        break;
    default:
        break;
    }
    if (g_effectsOn && !g_drawTimedRun)
        emit musicCue(GameMusic, 2000);
}

void Client::pageHidden()
{
    if (gApp)
        gApp->cursorVisible = true;
}

void Client::mousePressEvent(GMouseEvent *event)
{
    event->ignore(); // the application's bindings take it
}

void Client::mouseReleaseEvent(GMouseEvent *event)
{
    event->ignore();
}

void Client::showBox(const QString &text, const char *slot)
{
    emit messageBoxShown(text);
    showMessageBox(text, slot ? this : nullptr, slot, GMessageBox::Ok);
}

// --- ScriptGame ------------------------------------------------------------------

int32_t Client::playerCount()
{
    return std::max(1, g_players.count());
}

int32_t Client::difficulty()
{
    return int32_t(g_gameSetup.difficulty);
}

int32_t Client::playerSoldier(int32_t n)
{
    const PlayerEntry *e = g_players.nth(n);
    return e ? int32_t(e->unit) : 0;
}

void Client::requestEnd(int32_t result)
{
    if (result == NoEnd)
        return;
    endRequest = result;
    // A map script's win names no next mission: a quest goes on in the
    // campaign's order.
    if (result == EndWon && g_episode != 0)
        nextMission = wonQuestNext(::nextMission(g_episode, g_missionNumber));
}

void Client::showScriptError(const QString &text)
{
    // The failed script stops the running game (or its map's load); the
    // box waits for that stop.
    if (running) {
        m_scriptError = text;
        return;
    }
    showBox(text, nullptr);
}
