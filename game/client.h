#pragma once
// The in-game page and the controller of the running game. The Client starts
// local, network and replay games, drives the fixed 25 ms tick from 1 ms
// timers, runs the players' command records (the one place where input
// changes the world), advances the game clocks, lets the mission run, updates
// every world object and ends the game. Every game that is not a replay is
// recorded into "replays/last.zvr"; a replay plays back through the same tick,
// at a chosen speed or at once.
//
// Time comes from Clock::now(), so tests drive the steps with a ManualClock.
// Nothing here needs a window: with visual effects off (a replay run at once,
// the benchmark, the tests) the controller runs headless.

#include "engine/color.h"
#include "engine/font.h"
#include "engine/widgets/page.h"
#include "game/clientstate.h"
#include "game/gamecommand.h"
#include "game/replayfile.h"
#include "script/scriptworld.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

class Game;
class GameSetup;
class GCoverage;
class GTextView;
class Trooper;
struct ViewTransform;

// The connection to the game server as the controller uses it. The network
// layer implements it and installs it with Client::setNetwork; the frames it
// receives go to Client::startNetworkGame and Client::queueFrame.
class ClientNetwork {
public:
    virtual ~ClientNetwork();
    // Makes this process's server ready for the set-up and connects to it
    // ("127.0.0.1"); false when the server cannot listen.
    virtual bool hostGame(const GameSetup &setup, int episode, int mission) = 0;
    // Client message 10: kind, length and payload.
    virtual void sendCommand(uint8_t kind, const QByteArray &payload) = 0;
    // Client message 9.
    virtual void sendGameOver() = 0;
    // Closes the connection (nothing when none is open).
    virtual void close() = 0;
};

// What the last timed replay run measured, taken before the map is unloaded.
struct TimedRunResult {
    int frames = 0;       // frames read and run
    double wallMs = 0.0;  // wall-clock time of the frame loop
    int32_t gameTime = 0; // the clocks at the end
    int32_t fullTime = 0;
    uint64_t digest = 0;  // the world digest at the end
    // The frame that could not be read whole or run: the file ends inside
    // it, it names a player the replay lacks, or the game refuses one of its
    // commands. 0 when the replay ran to its end (or was asked to stop).
    int badFrame = 0;
};

class Client : public PageWidget, public GameCommandTarget, public ScriptGame {
    Q_OBJECT
public:
    enum Mode { NoMode = 0, LocalMode = 1, ReplayMode = 2, NetworkMode = 3 };
    enum EndRequest { NoEnd = 0, EndWon = 1, EndLost = 2, EndReplayOver = 3 };
    enum LatencyState { LatencyIdle = 0, LatencyWaiting = 1, LatencyRunning = 2 };
    enum Timer { LocalStepTimer = 0, ReplayStepTimer, LatencyStepTimer, PauseTimer, TimerCount };
    enum MusicCue { GameMusic, MenuMusic, StopMusic, RestartMusic };

    // playReplay's code when the replay's map does not load (after the
    // reader's codes 1..3).
    static constexpr int ReplayMapFailed = 4;
    static constexpr int SlideTime = 200; // ms of the in-game windows' slide

    // Makes the Game tables when they are missing, resets the effect pool,
    // installs the mission layer and the map and soldier hooks, and files
    // itself as the game page.
    Client();
    ~Client() override;

    // --- games ----------------------------------------------------------------
    // A quest mission (episode 1..7) or survival (episode 0) with the players
    // of g_gameSetup: a local game with one player, else a hosted network game.
    void startGame(int episode, int mission);
    void startLocalGame();
    // Starts the game of the current mode: clocks and flags reset, the
    // recording opened (not in replays), the map loaded. False when the map
    // does not load (the game is stopped).
    bool beginGame();
    // Ends the game: the recording closed, the map unloaded; shows the page
    // unless it is -1. Asked for inside a tick, it ends that tick and the
    // rest waits until the tick returns.
    void stopGame(int page);
    // Stops every step timer, closes the connection, clears the frame queue
    // and the player table, and stops a running game.
    void stopNetwork();
    // The end of a game (end request set): the timers stop, a won quest
    // mission carries its soldiers into the next mission's records, the
    // recording is closed and saved, the victory or defeat box shows.
    void gameOver();
    // One game tick over the commands (the list is emptied). False when the
    // game ended or stopped in it.
    bool tick(CommandList &commands);
    // Applies one command; false when the game must stop.
    bool runCommand(const GameCommand &command);

    // --- commands -------------------------------------------------------------
    // Local games queue the command for the next tick, network games send it
    // to the server; replays and no game send nothing.
    void sendCommand(uint8_t kind, const QByteArray &payload = QByteArray());
    // Sends what a builder made (a "+attack" in a replay asks a timed run to stop).
    void send(const BuiltCommand &command);
    // The console builders ("+moveForward" .. "pause") under the guards of
    // the current game; false for a name that is no builder.
    bool runBuilder(const QString &name, const QString &argument = QString());
    CommandGuard guard() const;
    void pause();
    void unpause();
    void suicide();
    void say(const QString &text);
    void choosePerk(int perk);
    // The mouse's aim point (16.16 world units) for the local player's soldier.
    void aimAt(int32_t worldX, int32_t worldY);

    // --- steps (1 ms timer slots; tests call them directly) --------------------
    void singleplayerStep();
    void replayStep();
    void latencyStep();
    void pauseSlot();
    bool timerActive(Timer timer) const { return m_timerIds[timer] != 0; }

    // --- network side -----------------------------------------------------------
    void setNetwork(ClientNetwork *network) { m_network = network; }
    ClientNetwork *network() const { return m_network; }
    // The game start (server message 10): the seed and the tick period, which
    // must be the one period games run at (25); false refuses the start.
    bool startNetworkGame(uint32_t seed, uint32_t tickPeriod);
    // A received frame (server message 14), queued for the network step.
    void queueFrame(CommandList frame);
    int queuedFrames() const { return int(frameQueue.size()); }

    // --- replays ----------------------------------------------------------------
    // Plays a replay file: at the speed table's pace from the replay timer,
    // or at once (drawing each frame or not). False with replayError() set
    // when the file is refused (1..3) or its map does not load (4).
    bool playReplay(const QString &fileName, bool runAtOnce, bool draw, bool skipPauses);
    // Reads the next frame and ticks it; false at the end or a bad frame.
    bool readReplayFrame();
    // Copies the recording to "replays/<name>.zvr".
    bool saveReplay(const QString &name);
    void closeReplayFile();
    int replayError() const { return m_replayError; }
    // The game's recording could not be made or written whole: there is no
    // replay of it to save.
    bool recordingLost() const { return m_recordingLost; }
    // The version words of the last file playReplay opened (what code 2
    // names), 0, 0 when it had none.
    uint32_t replayVersionA() const { return m_replayVersionA; }
    uint32_t replayVersionB() const { return m_replayVersionB; }
    // The replay controls' pause: stops the replay step timer, or starts it
    // again with the time spent stopped dropped (the first step finds a
    // stall and runs nothing). Nothing outside a paced playback.
    void setReplayStepsPaused(bool pausedSteps);
    // The text of a playReplay code (0..4), untranslated.
    static QString replayErrorMessage(int code);
    const TimedRunResult &lastTimedRun() const { return m_timedRun; }
    // Called after every frame of a timed run (the benchmark's trace).
    std::function<void(int frame)> timedRunFrame;

    // --- the HUD message list ---------------------------------------------------
    struct HudMessage {
        qint64 time = 0; // Clock::now() when it was added
        QString text;
    };
    // Appends a line; with messageMax lines shown the oldest goes first
    // (with a maximum of 0 nothing is kept).
    void addMessage(const QString &text);
    // Sets the maximum, dropping the oldest lines above it at once.
    void setMessageMax(int max);
    // Drops the lines whose fade has ended (the paint does it every frame).
    void expireMessages();
    // The alpha a line is drawn with now: 1 until messageTime ms have
    // passed, then falling to 0 over messageFade ms.
    float messageAlpha(const HudMessage &message) const;
    const QList<HudMessage> &hudMessages() const { return m_messages; }
    QStringList messages() const;
    int messageMax = 10;
    int messageTime = 5000; // ms a line stays opaque
    int messageFade = 2000; // ms it then takes to fade out
    GFont messageFont;      // empty: the page's font
    int messageFontSize = 100;
    // Where the lines go (drawing space): in play below the mission
    // message and clear of the replay controls, and while the in-game
    // windows are out in the room those windows leave free, which their
    // owner sets (empty: where they go in play). Lines wider than the room
    // wrap; when the rows do not fit, the newest are shown.
    static const QRect MessageArea;
    QRect pausedMessageArea;
    // The message area of the moment.
    QRect messageArea() const;

    // --- the mission message --------------------------------------------------------
    // A mission message of kind 0: the text with the followed unit's
    // portrait, shown for 5500 + 0.1 ms per character of game time.
    void showMissionMessage(int32_t kind, const QString &text);
    bool missionMessageShown() const { return m_missionShown; }
    GTextView *missionView() const { return m_missionView; }
    // The game time the shown mission message goes at.
    int32_t missionMessageEnd() const;
    // Takes the message down at once (a game's end does).
    void clearMissionMessage();

    // --- the in-game view (game/clientdraw.cpp) -----------------------------------------
    // The view of the current camera at the view scale.
    ViewTransform view() const;
    // The world point under a drawing-space position, as the aim sends it.
    void worldPointAt(int x, int y, int32_t &worldX, int32_t &worldY) const;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(GMouseEvent *event) override;
    // The page's cursor: the crosshair in games, the application's cursor
    // in replays.
    void drawCursor();
    // The soldier the view follows, null when none.
    Trooper *followedTrooper() const;
    // The passes of the world's drawing; the draw benchmark turns some off
    // to measure what each costs.
    enum DrawPass : unsigned {
        PassGround = 1,   // the ground, hidden areas and ceilings
        PassShadows = 2,  // the objects' shadows
        PassObjects = 4,  // the objects' bodies
        PassEffects = 8,  // the effects
        PassLight = 16,   // the light map and its multiply
        PassHud = 32,     // the heads-up display and the messages
        AllPasses = 63
    };
    unsigned drawPasses = AllPasses;

    // --- player, view and HUD settings ("config.cfg" keeps them) -----------------
    // The console commands that read and set them; the Client constructor
    // registers them when the console exists.
    // (The view scale, the HUD message and counter settings are above.)
    static void registerCommands();
    // A colour as "color" shows and "config.cfg" keeps it: rrggbb, each
    // component x 255 (whole part) in two hexadecimal digits.
    static QString colorDigits(const GColor &colour);
    // The name of the font HUD messages are drawn in ("h_messageFont").
    QString messageFontName() const;
    GColor playerColor{1.0f, 1.0f, 1.0f, 1.0f};
    float sensitivity = 5.0f;
    float acceleration = 0.0f;
    float musicVolume = 0.1f; // the effects volume is the widgets' (setEffectsVolume)

    // --- ScriptGame -------------------------------------------------------------
    int32_t playerCount() override;
    int32_t difficulty() override;
    int32_t playerSoldier(int32_t n) override;
    void requestEnd(int32_t result) override;
    void showScriptError(const QString &text) override;
    // The box of a map script's failure that stopped the game, when one is
    // still to be told (a stop that shows a page tells it itself).
    void showScriptErrorBox();

    // --- page hooks -------------------------------------------------------------
    void pageShown() override;
    void pageHidden() override;
    void mousePressEvent(GMouseEvent *event) override;
    void mouseReleaseEvent(GMouseEvent *event) override;

    // What the controller asks of the layers above it (missions, effects,
    // quest windows). An unset hook is skipped.
    struct Hooks {
        // Once per unpaused tick; false stops the game. Unset: the running
        // mission's step, else the map script's tick.
        std::function<bool()> missionStep;
        // A free folder name for a new quest (empty: none).
        std::function<QString()> findFreeQuestName;
    } hooks;

    // The game has reached its end (its result box or statistics are up) and
    // is not stopped yet.
    bool endReached() const { return running && endRequest != NoEnd; }

    // --- fields -----------------------------------------------------------------
    int mode = NoMode;
    int endRequest = NoEnd;
    int nextMission = 0; // with a win: 0 next episode, n mission n, -1 none
    int frameCount = 0;
    bool running = false;
    bool paused = false;
    qint64 pauseStart = 0;
    int pauseSlide = 0;
    uint32_t ownSlot = 0;
    int stepRemainder = 0;
    qint64 stepTime = 0;
    int latency = 50;
    int latencyRemainder = 0;
    qint64 latencyTime = 0;
    int latencyState = LatencyIdle;
    std::deque<CommandList> frameQueue;
    CommandList localCommands;
    int32_t followedUnit = 0;
    int32_t cameraX = 0, cameraY = 0;
    // The player's view scale ("scale", kept for "config.cfg") and the one
    // the running game uses: the player's at the game start, then whatever
    // the mission sets.
    float scale = 32.0f;
    float viewScale = 32.0f;
    bool showFPS = false;
    bool showTimer = false;
    bool showFrags = false;
    // The period of the running game's tick (g_frameTime outside slow motion).
    int32_t period = 25;
    // Visual effects are made in games that are not timed runs without
    // drawing. Headless hosts (tests, tools) clear it to keep effects off.
    bool effectsAllowed = true;

signals:
    // Connection and lobby (emitted by the network side).
    void initialize();
    void connected();
    void hostFound();
    void hostNotFound();
    void connectionRefused();
    void lostConnection();
    void sharedExpChanged();
    void clientChanged(int slot);
    void lostClient(int slot);
    void clientMessage(int slot, const QString &text);
    void serverMessage(const QString &text);
    void clientReady();
    void musicVolumeChanged();
    void sfxVolumeChanged();

    // The windows of the game (loading, in-game, statistics).
    void loadingStarted();
    void loadFailed();
    void loadReady();
    void gameWindowsShown();
    void gameWindowsHidden();
    void gameWindowsSlide(float position);
    void playerChanged(int slot);
    void replayControlsRequested();
    void statisticsRequested();
    void consoleCloseRequested();
    void soldierDead(int slot);
    // The pause has ended: the game goes on from this tick.
    void resumed();
    // Music of the application (fade in or out over fadeMs).
    void musicCue(int cue, int fadeMs);
    // A message box was shown with this text.
    void messageBoxShown(const QString &text);

public slots:
    // The answer of the victory or defeat box: the statistics page.
    void endSlot(int answer);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    // GameCommandTarget.
    bool hasPlayer(uint32_t slot) override;
    void setMove(uint32_t slot, MoveDirection direction, bool on) override;
    void setFire(uint32_t slot, bool on) override;
    void toggleFlash(uint32_t slot) override;
    void previousWeapon(uint32_t slot) override;
    void nextWeapon(uint32_t slot) override;
    void selectWeapon(uint32_t slot, int weaponSlot) override;
    void throwGrenade(uint32_t slot) override;
    void aim(uint32_t slot, int32_t worldX, int32_t worldY) override;
    void choosePerk(uint32_t slot, int perk) override;
    void activateAbility(uint32_t slot, int ability) override;
    void pause(uint32_t slot) override;
    void unpauseVote(uint32_t slot) override;
    void suicide(uint32_t slot) override;
    void chat(uint32_t slot, const QString &text) override;
    void commandFailed(const QString &message) override;
    void playerMissing(uint32_t slot) override;

    // The soldier of a slot's player, null when there is none.
    Trooper *unitOf(uint32_t slot) const;
    // The next mission of a won game toward next: in a quest mission, the
    // episode's end (0) after the last episode is the campaign's end (-1).
    static int32_t wonQuestNext(int32_t next);
    bool isLocalPlayer(uint32_t slot) const;
    void chatCommand(uint32_t slot, int action);

    void startStepTimer(Timer timer);
    void stopStepTimer(Timer timer);
    // Stops the steps that run frames from elsewhere (a replay, the network)
    // and drops the frames they queued.
    void stopFrameSteps();
    void startPauseAnimation();
    void showBox(const QString &text, const char *slot);

    bool stepTicks(int &elapsed);
    // The tick itself; tick() wraps it to carry out a stop asked for inside.
    bool runTick(CommandList &commands);
    bool runMissionStep();
    bool abortRequested() const;
    int32_t slowMotionPeriod() const;
    void recordFrame(const CommandList &commands);
    bool openRecording();
    // False when the quest's save could not be written (said on the console).
    bool carryIntoNextMission();
    // A message box: the quest's save could not be written.
    void tellQuestNotSaved();
    void runTimed(bool draw, bool skipPauses);

    // World hooks installed by the constructor.
    void installWorldHooks();
    void removeWorldHooks();
    // The world's pictures and sounds: with effects on, the effect pool, the
    // map's resource loaders (for the persons of the running set-up) and the
    // weapon sounds' volume (the settings' effects volume) are installed;
    // with effects off they are taken out, so nothing can load or be made.
    void installPresentation(bool effectsOn);
    void createSoldiers();
    void pointCamera();

    // The in-game drawing (game/clientdraw.cpp).
    void createMissionView();
    // The mission message's view shows while a message is up and the pause
    // windows are not out (they lie where it goes).
    void placeMissionView();
    void drawWorld(const ViewTransform &view);
    void drawObjectLayer(int32_t layer, const ViewTransform &view);
    // The light map into its target (which the caller checked), then the
    // screen times it.
    void drawLightMap(const ViewTransform &view, GCoverage &lit);
    void multiplyByLight(const ViewTransform &view, const GCoverage &lit);
    void drawHud();
    void drawBar(int x, int y, bool iconLeft, float fill, const GColor &colour, int icon);
    void drawMessages();
    void drawMissionMessage();

    ClientNetwork *m_network = nullptr;
    int m_timerIds[TimerCount] = {0, 0, 0, 0};
    ReplayWriter m_recording;
    // The recording of the game played last failed (not opened, or not all
    // written): "last.zvr" holds an earlier game, which no save may pass off
    // as this one.
    bool m_recordingLost = false;
    std::unique_ptr<ReplayReader> m_replay;
    ReplayReader::Frame m_lastFrame = ReplayReader::Frame::Ok;
    // A command of the playback was refused (the game stopped in its frame).
    bool m_commandRefused = false;
    int m_replayError = 0;
    uint32_t m_replayVersionA = 0;
    uint32_t m_replayVersionB = 0;
    TimedRunResult m_timedRun;
    QList<HudMessage> m_messages;
    GTextView *m_missionView = nullptr;
    GTexture m_portrait;
    GColor m_logoColour;
    bool m_missionShown = false;
    int32_t m_missionStart = 0;
    int32_t m_missionLength = 0;
    bool m_windowsShown = false;
    // The Game this controller made (none when one stood already); it goes
    // with the controller, whatever g_game points at by then.
    Game *m_ownGame = nullptr;
    // Set while a tick runs. A stop asked for meanwhile (the network side
    // finding its connection lost inside a send that an object's update
    // made, a handler of a signal the tick emits) must not unload the map
    // under that update or the mission step: the tick ends first and
    // unloads it on its way out.
    bool m_inTick = false;
    bool m_stopPending = false;
    int m_stopPage = -1;
    // A map script's failure in a running game, told once the game has
    // stopped: the page the stop shows would close a box shown before it.
    QString m_scriptError;
};

// The one controller, set by its constructor.
extern Client *g_client;
