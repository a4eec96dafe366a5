#pragma once
// The client's network side: the connection to a game server, the hello and
// its product and version check, the lobby messages (player records, chat,
// latency, lost clients) kept in g_players and g_gameSetup, the game start,
// and the frames, each acknowledged and handed to the controller's queue.
// Everything the server says is checked before it is used; a message that
// does not hold together ends the connection, and so does a server that
// falls silent. Message layouts are in game/protocol.h.

#include "engine/color.h"
#include "engine/net/gsocket.h"
#include "game/client.h"
#include "game/clientstate.h"
#include "game/gamesetup.h"

#include <QBasicTimer>
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <cstdint>
#include <map>

class GClient;
class Server;

class ClientNet : public QObject, public ClientNetwork {
    Q_OBJECT
public:
    enum ConnectionState { NotConnected = 0, Connected = 1, Accepted = 2 };

    // Works for the controller (which must outlive it) and installs itself
    // as its network.
    explicit ClientNet(Client *client, QObject *parent = nullptr);
    ~ClientNet() override;

    // --- ClientNetwork ---------------------------------------------------------
    // Prepares this process's server (made when there is none) on `port` and
    // connects to it at "127.0.0.1".
    bool hostGame(const GameSetup &setup, int episode, int mission) override;
    void sendCommand(uint8_t kind, const QByteArray &payload) override;
    void sendGameOver() override;
    void close() override;

    // Stops the network, becomes a network client without a slot and
    // connects to host (the set-up is cleared unless this process hosts).
    void connectToHost(const QString &host);
    // The "disconnect" command: state none, the network stopped,
    // lostConnection emitted, "   disconnected".
    void disconnectFromServer();

    // --- senders (client messages 0..9) -----------------------------------------
    void sendHello();
    void sendText(const QString &text);
    void sendSharedExp(bool on);
    void sendPlayerSlot(uint32_t seat);
    void sendColor(const GColor &colour);
    void sendPerson(int person);
    void sendReady(bool ready);
    void sendMessage(int id, const QByteArray &payload);

    int connectionState() const { return m_state; }
    // A player of the last game (or the server) went after its end: playing
    // on with the same players cannot be.
    bool playerGoneAfterEnd() const { return m_goneAfterEnd; }
    // A player who left after the end of the game, as he was when he left:
    // his entry and the seat he held (seated: he held one). He played the
    // whole game, so its statistics still show his row.
    struct GonePlayer {
        PlayerEntry entry;
        SetupPlayer seat;
        bool seated = false;
    };
    // The players who left after the end of the last game, by client slot
    // (emptied when the next game starts or another connection begins).
    const std::map<uint32_t, GonePlayer> &playersGoneAfterEnd() const { return m_goneAfterEndPlayers; }
    // The set-up-open flag of the last server hello (person and colour choice).
    uint8_t setupOpen() const { return m_setupOpen; }
    bool isWaiting() const { return m_waiting; }
    GClient *socketClient() const { return m_net; }

    // The name the hello carries.
    // The longest player name the game takes: the name lines of the quest
    // and connect windows stop there and "name" keeps that much, so every
    // screen and every quest save shows the same name.
    static constexpr int MaxNameLength = 15;
    QString playerName = QStringLiteral("Trooper");
    // The port connectToHost uses (the game's port; tests use their own).
    quint16 port = DefaultGamePort;
    // A server that sends nothing for this long (ms) once the connection is
    // up (before its hello or after accepting us) is lost, as if it had closed the connection (tests shorten it). Ours
    // pings every accepted client at least every half second, in the lobby,
    // while loading and while a game is held; it drops a silent peer and
    // ends a lag hold after its own 10 s, and its host's map may load for a
    // while: half a minute of silence is none of those.
    static constexpr int DefaultServerTimeout = 30000;
    int serverTimeout = DefaultServerTimeout;
    // Ends the connection when the server has been silent for longer than
    // serverTimeout (the watch timer calls it while connected).
    void watchServer();

    // Product name and version words the hello claims (the program's own;
    // tests change them to see a server refuse them).
    QString product;
    uint32_t versionA = 0;
    uint32_t versionB = 0;

signals:
    // The game holds for a lagging player: "waiting for player: <name>".
    void waitingFor(int slot, const QString &text);
    // The next frame came: the wait is over.
    void waitingEnded();
    // A message box the network side showed ("lost player ...").
    void messageShown(const QString &text);

public slots:
    void connectedSlot();
    void hostFoundSlot();
    void lostConnectionSlot();
    void errorSlot(int code);
    void read(int id, char *data, int length);
    // The answer of the waiting window: any answer but 1 disconnects.
    void waitSlot(int answer);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    // The connection is gone once up: the line, lostConnection, the network
    // stopped; when it had been accepted, a "lost connection" box too.
    void connectionLost(const QString &line);
    void startWatch();
    void stopWatch();
    // A message that does not hold together: the connection ends.
    void malformed(int id);
    // A server we cannot play with (another product or version, a rejection,
    // a message that does not hold together): the line, the network stopped;
    // while still joining, connectionRefused for the connect window; once
    // accepted, a lost connection.
    void refuseServer(const QString &line);
    void readHello(const char *data, int length);
    void readRecord(const char *data, int length);
    void readLost(const char *data, int length);
    void freeSeat(uint32_t seat);
    bool hosting() const;
    // This process's server is the one at the other end of the connection
    // (it may listen while we are connected elsewhere).
    bool connectedToOwnServer() const;
    void stopNetwork();

    Client *const m_client;
    GClient *m_net;
    Server *m_ownServer = nullptr; // made by hostGame when the process had none
    int m_state = NotConnected;
    uint8_t m_setupOpen = 1;
    bool m_waiting = false;
    bool m_goneAfterEnd = false;
    std::map<uint32_t, GonePlayer> m_goneAfterEndPlayers;
    // When the last complete message from the server arrived.
    qint64 m_lastHeard = 0;
    QBasicTimer m_watchTimer;
    int m_watchInterval = 1000;
    // Real time between two beats of the watch: a longer gap is a stall of
    // this process (its own map loading), during which the server's messages
    // wait unread and must not count as its silence.
    QElapsedTimer m_watchBeat;
};

// The network side of this process (the lobby and console reach it here),
// set by its constructor.
extern ClientNet *g_clientNet;
