#pragma once
// The game server: the host of a network game, running inside the hosting
// player's process (whose own client connects to it at "127.0.0.1"). It
// accepts up to fifteen clients, checks their hello, runs the lobby (seats,
// colours, persons, readiness, chat, the countdown), starts the game with one
// random seed and then, every tick period, sends every client one numbered
// frame with the commands that arrived since the last one. It counts every
// client's acknowledged frames and holds the game while one lags by more
// than a second. No world state travels: the clients run the frames in
// lock-step. Message layouts are in game/protocol.h.

#include "engine/color.h"
#include "engine/net/gsocket.h"
#include "game/gamecommand.h"
#include "game/gamesetup.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <vector>
#include <cstdint>
#include <functional>
#include <memory>

class GServer;
class Server;

// What a client may make the server send to everyone (chat lines and their
// bytes, lobby records): a budget that refills at a steady rate up to a
// burst. An honest player never comes near it; a peer that floods is dropped
// before the copies of its messages fill the others' connections.
class RelayBudget {
public:
    RelayBudget(double burst, double perSecond) : m_burst(burst), m_perSecond(perSecond), m_level(burst) {}
    // Takes amount from the budget at time now (ms); false when it is spent.
    bool take(double amount, qint64 now);

private:
    double m_burst;
    double m_perSecond;
    double m_level;
    qint64 m_last = -1;
};

// One connection to the server, from its arrival on.
class SClient : public QObject {
    Q_OBJECT
public:
    static constexpr int PingRing = 10;

    SClient(Server *server, uint32_t slot, bool local, QObject *parent = nullptr);

    // The hello deadline: the connection is dropped unless accepted by then.
    void checkSelf();

    uint32_t slot = 0;
    QString name;
    GColor colour{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t person = 0;
    uint32_t seat = 0;         // the set-up player held, 0 = none
    uint8_t ready = 0;
    uint8_t local = 0;         // the peer is "127.0.0.1"
    bool accepted = false;     // its hello was valid
    uint32_t acknowledged = 0; // frames acknowledged in this game
    qint64 pingTime = 0;       // when the last ping went out
    int32_t latency = 0;       // mean of the ring, ms
    std::array<int32_t, PingRing> pings{};
    uint8_t pingAnswered = 1;
    // In the running game until its own game over: the frames it has not run
    // yet may still end the game, and won missions are saved at that end.
    bool playing = false;
    // Departures announced after the game's end while this peer still played:
    // it hears of them after its own game over.
    std::vector<uint32_t> heldLost;
    // Lobby records or the shared-experience option changed meanwhile: it
    // gets the current ones after its own game over.
    bool heldLobby = false;
    // When its last complete message arrived (bytes of a frame it never
    // finishes do not count).
    qint64 lastHeard = 0;
    // Its share of what the server relays to everyone: chat lines, their
    // bytes, and lobby changes (seat, colour, person, readiness, option).
    RelayBudget chatLines;
    RelayBudget chatBytes;
    RelayBudget lobbyChanges;

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    Server *const m_server;
    // The hello deadline's timer, gone with the client.
    QBasicTimer m_helloTimer;
};

class Server : public QObject {
    Q_OBJECT
public:
    static constexpr int SlotCount = 16;
    static constexpr int SendBufferSize = 100000;
    // Commands waiting for the next frame beyond this are dropped (a client
    // flooding the server during a lag hold).
    static constexpr int MaxPending = 16 * MaxFrameCommands;
    // One client's share of them (a game has up to four players), so that
    // one flooding the queue cannot crowd out the others.
    static constexpr int MaxPendingPerClient = MaxPending / 4;
    // Connections one peer address may hold: a game has up to four players,
    // and one machine must not take every slot.
    static constexpr int MaxClientsPerAddress = 4;
    // Relay budgets of each client: bursts and rates per second.
    static constexpr double ChatLineBurst = 10, ChatLinesPerSecond = 2;
    static constexpr double ChatByteBurst = 4096, ChatBytesPerSecond = 1024;
    static constexpr double LobbyChangeBurst = 20, LobbyChangesPerSecond = 5;
    // A client whose last ping was answered this long ago gets the next one.
    static constexpr int PingInterval = 200;

    explicit Server(QObject *parent = nullptr);
    ~Server() override;

    // Listens (port 0: any free port, see port()) and opens the lobby for the
    // set-up and mission: frame number -1, the set-up copied, the game name
    // "e<episode>m<mission>" or "survival" for episode 0. False when the port
    // cannot be listened on.
    bool prepare(const GameSetup &setup, int episode, int mission, quint16 port = DefaultGamePort);
    // Closes every connection and the listener, drops pending commands and
    // stops the timers.
    void shutdown();

    bool isListening() const;
    quint16 port() const;
    GServer *socketServer() const { return m_net; }

    // Senders.
    void sendTo(int slot, int id, const QByteArray &payload);
    void sendToAll(int id, const QByteArray &payload);
    void sendHello(int slot);
    // Message 7 of slot's client, to one client or (to = 0) to all.
    void sendPlayerRecord(int to, int slot);
    void sendServerText(const QString &text);
    void pingClients();
    void startGame();
    // One frame of at most 255 pending commands; the rest waits for the next.
    void sendFrame();

    // Accepted clients that hold a seat and are ready.
    int readySeated() const;
    SClient *client(int slot) const;

    // --- state ------------------------------------------------------------------
    GameSetup setup;
    uint32_t episode = 0;
    uint32_t mission = 0;
    QString gameName;
    uint8_t setupOpen = 1;
    int32_t frameNumber = -1;  // -1 while no game runs
    int32_t period = 25;
    int32_t maxLag = 1000;
    int waitingSlot = 0;       // the lagging client a hold began for (it may have left since), 0 = none
    int32_t stepRemainder = 0;
    qint64 stepTime = 0;
    int32_t countdown = 0;
    CommandList pending;
    // The countdown's beat in ms (tests shorten it).
    int countdownInterval = 1000;
    // The deadline for a valid hello in ms.
    int helloTimeout = 2000;
    // An accepted client that sends no complete message for this long (ms)
    // is dropped, and so is one the game has been held for this long; the
    // others hear of it as of any player lost. Pings keep honest clients
    // talking in the lobby and while a game is held.
    int peerTimeout = 10000;
    // After the first game over, the time (ms) the other players have to
    // report their own end; one still playing then was told of an end its
    // frames do not reach, and hears that the player who ended it is lost.
    int endGrace = 3000;
    // When the lag hold began.
    qint64 waitingSince = 0;
    // The game's random seed (default: seconds since the epoch, 32 bits).
    std::function<uint32_t()> seedSource;

    bool countdownRunning() const { return m_countdownTimer.isActive(); }
    bool stepRunning() const { return m_stepTimer.isActive(); }
    // When the step timer is armed to fire next (Clock::now() time): the
    // nearest moment step() has work, see nextStepDue().
    qint64 stepDue() const { return m_stepDue; }

signals:
    void newClient(int slot);
    void lostClient(int slot);
    void updateClient(int slot);
    // A frame went out to every client.
    void frameSent(int number);

public slots:
    void newClientSlot(int slot);
    void lostClientSlot(int slot);
    void read(int slot, int id, char *data, int length);
    // The countdown beat (every second once all seats are ready).
    void ready();
    // The frame clock during a game: sends the frames that are due, holds
    // the game for a lagging client, pings, then arms its timer again.
    void step();
    // The watch over the connections while listening: silent clients, a
    // lag hold that lasts, a game over the others never reach, and the
    // pings outside the frame clock.
    void watch();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    friend class SClient;

    void readHello(SClient *c, const char *data, int length);
    void readReady(SClient *c, uint8_t flag);
    void stopCountdown();
    void clearPending();
    // Back to the lobby: frame number -1, frame clock stopped, no commands
    // waiting, nobody ready.
    void endGame();
    // Message 9 for a client that left, to every peer that may hear of it now.
    void announceLost(uint32_t slot);
    // A peer still running the frames of a game that has ended here.
    bool stillPlaying(const SClient *c) const;
    // A lobby message (record, shared experience) to every accepted client
    // except those still playing, which are marked to get the news later.
    void sendLobbyNews(int id, const QByteArray &payload);
    void flushHeldLost(SClient *c);
    // Takes what a message costs from the client's relay budgets; a client
    // that has spent them is dropped (false).
    bool withinBudget(SClient *c, int id, int textBytes);
    // The game over of m_endedBy was not the others' end: those still
    // playing hear that its player is lost.
    void endOverdue();
    // This process stood still: every peer's silence, a lag hold and a
    // game over's grace count from now.
    void forgiveStall();
    void closeClient(int slot);
    void removeClient(int slot);
    // The frame clock's timer. It fires only when step() has something to
    // do: the next frame, the next ping; during a lag hold the
    // acknowledgements and departures that may end it wake it instead.
    qint64 nextStepDue(qint64 now) const;
    // Every player has acknowledged the last frame sent: a hold may end.
    bool allAcknowledged() const;
    // Starts the timer for nextStepDue(); rearmStep() only while it runs.
    void armStep();
    void rearmStep();
    // Runs step() from the event loop as soon as it can (a hold may end).
    void wakeStep();

    GServer *m_net;
    // Owned; a removed client is deleted from the event loop (its own timer
    // may be on the stack).
    std::array<SClient *, SlotCount> m_clients{};
    // Commands of each slot in `pending`.
    std::array<int, SlotCount> m_pendingOf{};
    QBasicTimer m_countdownTimer;
    QBasicTimer m_stepTimer;
    QBasicTimer m_watchTimer;
    // The client whose game over ended the game, and when (0: none pending).
    uint32_t m_endedBy = 0;
    qint64 m_endedAt = 0;
    // Real time between two beats of the watch: a longer gap is a stall of
    // this process (a map loading in the host's own client), which must not
    // count against the peers whose messages wait unread meanwhile.
    QElapsedTimer m_watchBeat;
    int m_watchInterval = 500;
    qint64 m_stepDue = 0;
};

// The server of this process (null when none exists).
extern Server *g_server;
