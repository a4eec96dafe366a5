#include "game/clientnet.h"

#include "engine/bytes.h"
#include "engine/clock.h"
#include "engine/console.h"
#include "engine/net/gclient.h"
#include "engine/net/gserver.h"
#include "engine/widgets/messagebox.h"
#include "engine/widgets/page.h"
#include "game/clientstate.h"
#include "game/gamesetup.h"
#include "game/protocol.h"
#include "game/server.h"
#include "world/game.h"

#include <QCoreApplication>
#include <QTimerEvent>

#include <algorithm>

using namespace protocol;

ClientNet *g_clientNet = nullptr;

namespace {

QString trClient(const char *text)
{
    return QCoreApplication::translate("Client", text);
}

const GColor White(1.0f, 1.0f, 1.0f, 1.0f);

} // namespace

ClientNet::ClientNet(Client *client, QObject *parent)
    : QObject(parent), product(QString::fromLatin1(ProductName)), versionA(ownVersionA()),
      versionB(ownVersionB()), m_client(client), m_net(new GClient(this))
{
    connect(m_net, &GClient::connected, this, &ClientNet::connectedSlot);
    connect(m_net, &GClient::hostFound, this, &ClientNet::hostFoundSlot);
    connect(m_net, &GClient::lostConnection, this, &ClientNet::lostConnectionSlot);
    connect(m_net, &GClient::error, this, &ClientNet::errorSlot);
    connect(m_net, &GClient::read, this, &ClientNet::read);
    m_client->setNetwork(this);
    g_clientNet = this;
}

ClientNet::~ClientNet()
{
    m_net->disconnect(this);
    m_net->close();
    if (m_client->network() == this)
        m_client->setNetwork(nullptr);
    if (g_clientNet == this)
        g_clientNet = nullptr;
}

bool ClientNet::hosting() const
{
    return g_server && g_server->isListening();
}

bool ClientNet::connectedToOwnServer() const
{
    if (!hosting())
        return false;
    // Our connection is one of our server's: its far end is our near end.
    const QTcpSocket *own = m_net->socket()->tcpSocket();
    const GServer *net = g_server->socketServer();
    for (int slot = 1; slot < GServer::SlotCount; ++slot) {
        const GSocket *s = net->socket(slot);
        if (s && s->tcpSocket()->peerPort() == own->localPort()
            && s->tcpSocket()->peerAddress().isEqual(own->localAddress(), QHostAddress::TolerantConversion))
            return true;
    }
    return false;
}

void ClientNet::stopNetwork()
{
    m_state = NotConnected;
    m_waiting = false;
    stopWatch();
    m_client->stopNetwork(); // closes the connection through close()
}

// ---------------------------------------------------------------- ClientNetwork

bool ClientNet::hostGame(const GameSetup &setup, int episode, int mission)
{
    Server *server = g_server;
    if (!server)
        server = m_ownServer = new Server(this);
    if (!server->prepare(setup, episode, mission, port))
        return false;
    const quint16 listening = port;
    port = server->port(); // the port actually taken (a test's 0 becomes a real one)
    connectToHost(QStringLiteral("127.0.0.1"));
    port = listening;
    return true;
}

void ClientNet::sendCommand(uint8_t kind, const QByteArray &payload)
{
    if (payload.size() > MaxCommandPayload)
        return; // no frame could carry it
    ByteWriter w;
    writeCommandMessage(w, kind, payload);
    sendMessage(CmCommand, w.data());
}

void ClientNet::sendGameOver()
{
    sendMessage(CmGameOver, QByteArray());
}

void ClientNet::close()
{
    m_net->close();
    m_state = NotConnected;
    m_waiting = false;
    stopWatch();
}

void ClientNet::connectToHost(const QString &host)
{
    m_client->stopNetwork();
    m_client->ownSlot = 0;
    m_client->mode = Client::NetworkMode;
    m_goneAfterEnd = false;
    m_goneAfterEndPlayers.clear();
    if (!hosting())
        g_gameSetup.clear();
    m_state = NotConnected;
    // "name:port" joins a game on that port; a name alone, the game's port.
    QString name = host;
    quint16 to = port;
    const int colon = host.indexOf(QLatin1Char(':'));
    if (colon > 0 && colon == host.lastIndexOf(QLatin1Char(':'))) {
        bool ok = false;
        const uint given = host.mid(colon + 1).toUInt(&ok, 10);
        if (ok && given >= 1 && given <= 65535) {
            name = host.left(colon);
            to = quint16(given);
        }
    }
    m_net->connectToHost(name, to);
}

void ClientNet::disconnectFromServer()
{
    stopNetwork();
    emit m_client->lostConnection();
    consolePrint(QStringLiteral("   disconnected"));
}

// ---------------------------------------------------------------- senders

void ClientNet::sendMessage(int id, const QByteArray &payload)
{
    m_net->send(id, payload.constData(), payload.size());
}

void ClientNet::sendHello()
{
    ClientHello hello;
    hello.product = product;
    hello.versionA = versionA;
    hello.versionB = versionB;
    hello.name = playerName;
    sendMessage(CmHello, encodeClientHello(hello));
}

void ClientNet::sendText(const QString &text)
{
    if (!text.isEmpty())
        sendMessage(CmText, encodeText(text));
}

void ClientNet::sendSharedExp(bool on)
{
    sendMessage(CmSharedExp, encodeU8(on ? 1 : 0));
}

void ClientNet::sendPlayerSlot(uint32_t seat)
{
    sendMessage(CmSeat, encodeU32(seat));
}

void ClientNet::sendColor(const GColor &colour)
{
    sendMessage(CmColour, encodeColour(colour));
}

void ClientNet::sendPerson(int person)
{
    sendMessage(CmPerson, encodeU32(uint32_t(person)));
}

void ClientNet::sendReady(bool ready)
{
    sendMessage(CmReady, encodeU8(ready ? 1 : 0));
}

// ---------------------------------------------------------------- connection slots

void ClientNet::connectedSlot()
{
    m_state = Connected;
    // A host that took the connection but never answers (its process
    // stopped, or no game behind the port) is watched like a silent server.
    startWatch();
    consolePrint(QStringLiteral("   host found, initializing..."));
    sendHello();
    emit m_client->initialize();
}

void ClientNet::hostFoundSlot()
{
    consolePrint(QStringLiteral("   host found at ") + m_net->peerAddress());
    emit m_client->hostFound();
}

void ClientNet::lostConnectionSlot()
{
    // Also before we are accepted (a game already started, a full server, a
    // hello it refused): the connect window must not go on "initializing".
    if (m_state == Accepted || m_state == Connected)
        connectionLost(QStringLiteral("   connection closed by server"));
    else
        stopNetwork();
}

void ClientNet::connectionLost(const QString &line)
{
    const bool wasAccepted = m_state == Accepted;
    consolePrint(line);
    if (wasAccepted && m_client->endReached()) {
        // The game has ended: its result and statistics stay (the replay
        // can still be saved); only the connection goes.
        m_goneAfterEnd = true;
        close();
        emit m_client->lostConnection();
    } else {
        emit m_client->lostConnection();
        stopNetwork();
    }
    if (!wasAccepted)
        return; // the connect window, still open, shows it
    // The lobby or the game is gone and the menu is back: say why.
    const QString text = trClient("lost connection");
    emit m_client->messageBoxShown(text);
    emit messageShown(text);
    showMessageBox(text, nullptr, nullptr, GMessageBox::Ok);
}

// ---------------------------------------------------------------- watch

void ClientNet::startWatch()
{
    m_lastHeard = Clock::now();
    m_watchInterval = std::clamp(serverTimeout / 4, 50, 1000);
    m_watchTimer.start(m_watchInterval, this);
    m_watchBeat.start();
}

void ClientNet::stopWatch()
{
    m_watchTimer.stop();
}

void ClientNet::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_watchTimer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    // This process stood still: what the server sent meanwhile is still
    // unread, so its silence counts from now.
    if (m_watchBeat.restart() > 4 * qint64(m_watchInterval))
        m_lastHeard = Clock::now();
    watchServer();
}

void ClientNet::watchServer()
{
    if (m_state != Accepted && m_state != Connected)
        return;
    const qint64 silent = Clock::now() - m_lastHeard;
    if (silent > serverTimeout)
        connectionLost(QStringLiteral("   server sent nothing for %1 ms: connection lost").arg(silent));
}

void ClientNet::errorSlot(int code)
{
    switch (code) {
    case GSocket::ConnectionRefused:
        consolePrint(QStringLiteral("   connection refused"));
        emit m_client->connectionRefused();
        break;
    case GSocket::HostNotFound:
        consolePrint(QStringLiteral("   host not found"));
        emit m_client->hostNotFound();
        break;
    default:
        // A broken stream: the connection is gone like a closed one.
        lostConnectionSlot();
        return;
    }
    stopNetwork();
}

void ClientNet::waitSlot(int answer)
{
    if (answer != 1)
        disconnectFromServer();
}

// ---------------------------------------------------------------- messages

void ClientNet::malformed(int id)
{
    refuseServer(QStringLiteral("   bad message %1 from server").arg(id));
}

void ClientNet::refuseServer(const QString &line)
{
    // Once it has accepted us the lobby or the game rests on the
    // connection: they end as on a lost one, with its box.
    if (m_state == Accepted) {
        connectionLost(line);
        return;
    }
    // Before, the connect window is still open: no game it can join is there.
    const bool joining = m_state == Connected;
    consolePrint(line);
    if (joining)
        emit m_client->connectionRefused();
    stopNetwork();
}

void ClientNet::read(int id, char *data, int length)
{
    m_lastHeard = Clock::now();
    switch (id) {
    case SmHello:
        readHello(data, length);
        break;
    case SmAccepted: {
        uint32_t slot = 0;
        if (!decodeSlot(data, length, slot))
            return malformed(id);
        m_client->ownSlot = slot;
        consolePrint(QStringLiteral("   connection accepted"));
        m_state = Accepted;
        startWatch();
        if (page(MultiPage))
            showPage(MultiPage);
        emit m_client->connected();
        break;
    }
    case SmRejected:
        refuseServer(QStringLiteral("   connection rejected"));
        break;
    case SmPing:
        sendMessage(CmPingReply, QByteArray());
        break;
    case SmClientText: {
        uint32_t slot = 0;
        QString text;
        if (!decodeClientText(data, length, slot, text))
            return malformed(id);
        emit m_client->clientMessage(int(slot), text);
        break;
    }
    case SmServerText: {
        QString text;
        if (!decodeText(data, length, text))
            return malformed(id);
        emit m_client->serverMessage(text);
        break;
    }
    case SmSharedExp: {
        uint8_t flag = 0;
        if (!decodeU8(data, length, flag) || flag > 1)
            return malformed(id);
        g_gameSetup.sharedExp = flag;
        emit m_client->sharedExpChanged();
        break;
    }
    case SmClientRecord:
        readRecord(data, length);
        break;
    case SmLatency: {
        uint32_t slot = 0;
        int32_t latency = 0;
        if (!decodeLatency(data, length, slot, latency))
            return malformed(id);
        if (PlayerEntry *e = g_players.entry(slot))
            e->latency = latency;
        break;
    }
    case SmClientLost:
        readLost(data, length);
        break;
    case SmGameStart: {
        uint32_t seed = 0, period = 0;
        if (!decodeGameStart(data, length, seed, period))
            return malformed(id);
        if (m_waiting) {
            m_waiting = false;
            emit waitingEnded();
        }
        m_goneAfterEnd = false;
        m_goneAfterEndPlayers.clear();
        m_client->startNetworkGame(seed, period);
        break;
    }
    case SmGo:
        if (page(GamePage))
            showPage(GamePage);
        break;
    case SmWaiting: {
        uint32_t slot = 0;
        if (!decodeSlot(data, length, slot))
            return malformed(id);
        const PlayerEntry *e = g_players.entry(slot);
        m_waiting = true;
        emit waitingFor(int(slot), trClient("waiting for player: %1").arg(e ? e->name : QString()));
        break;
    }
    case SmFrame: {
        uint32_t number = 0;
        CommandList commands;
        if (!decodeFrame(data, length, number, commands))
            return malformed(id);
        if (m_waiting) {
            m_waiting = false;
            emit waitingEnded();
        }
        sendMessage(CmAck, QByteArray());
        m_client->queueFrame(std::move(commands));
        break;
    }
    default:
        break; // not ours to know
    }
}

void ClientNet::readHello(const char *data, int length)
{
    // Product and version first: a hello of another version may be laid out
    // differently.
    ByteReader in(data, size_t(std::max(0, length)));
    QByteArray productField;
    uint32_t a = 0, b = 0;
    if (!in.bytes(productField, ProductSize) || !productField.contains('\0') || !in.u32(a) || !in.u32(b))
        return malformed(SmHello);
    if (QString::fromLatin1(productField.constData()) != QLatin1String(ProductName)) {
        refuseServer(QStringLiteral("   not our server"));
        return;
    }
    if (a != ownVersionA() || b != ownVersionB()) {
        refuseServer(QStringLiteral("   server protocol version is %1, not %2")
                         .arg(formatVersion(int32_t(a), int32_t(b)), formatVersion(int32_t(ownVersionA()),
                                                                                   int32_t(ownVersionB()))));
        return;
    }
    ServerHello hello;
    if (!decodeServerHello(data, length, hello))
        return malformed(SmHello);
    g_episode = int32_t(hello.episode);
    g_missionNumber = int32_t(hello.mission);
    g_gameName = hello.gameName;
    m_setupOpen = hello.setupOpen;
    if (connectedToOwnServer())
        return; // the host's own set-up is the one the server was made from
    g_gameSetup.clear();
    g_gameSetup.difficulty = hello.setup.difficulty;
    g_gameSetup.sharedExp = hello.setup.sharedExp;
    g_gameSetup.players = std::move(hello.setup.players);
}

void ClientNet::freeSeat(uint32_t seat)
{
    if (SetupPlayer *p = g_gameSetup.player(int(seat))) {
        p->name.clear();
        p->colour = White;
        p->person = -1;
    }
}

void ClientNet::readRecord(const char *data, int length)
{
    ClientRecord r;
    if (!decodeClientRecord(data, length, g_gameSetup.playerCount(), r))
        return malformed(SmClientRecord);
    PlayerEntry *e = g_players.entry(r.slot);
    if (!e)
        e = g_players.add(r.slot);
    e->name = r.name;
    e->ready = r.ready;
    e->local = r.local;
    if (e->setupKey != r.seat && e->setupKey != 0 && m_setupOpen)
        freeSeat(e->setupKey);
    e->setupKey = r.seat;
    if (r.seat != 0 && m_setupOpen) {
        if (SetupPlayer *p = g_gameSetup.player(int(r.seat))) {
            p->name = e->name;
            p->colour = r.colour;
            p->person = r.person;
        }
    }
    emit m_client->clientChanged(int(r.slot));
}

void ClientNet::readLost(const char *data, int length)
{
    uint32_t slot = 0;
    if (!decodeSlot(data, length, slot))
        return malformed(SmClientLost);
    const PlayerEntry *e = g_players.entry(slot);
    if (!e)
        return;
    const QString name = e->name;
    if (m_client->endReached()) {
        // He played the whole game: its statistics, not up yet while its
        // box is, keep his row as it was before his seat is given up.
        GonePlayer &gone = m_goneAfterEndPlayers[slot];
        gone.entry = *e;
        if (const SetupPlayer *seat = e->setupKey != 0 ? g_gameSetup.player(int(e->setupKey)) : nullptr) {
            gone.seat = *seat;
            gone.seated = true;
        }
    }
    if (e->setupKey != 0 && m_setupOpen)
        freeSeat(e->setupKey);
    const auto tell = [this, &name] {
        const QString text = trClient("lost player %1").arg(name);
        emit m_client->messageBoxShown(text);
        emit messageShown(text);
        showMessageBox(text, nullptr, nullptr, GMessageBox::Ok);
    };
    if (m_client->endReached()) {
        // The game has ended: the players stay on its result and statistics.
        // Its box still up, they are told here, as the statistics would.
        m_goneAfterEnd = true;
        if (currentPage() != page(StatsPage))
            tell();
    } else if (m_client->running) {
        stopNetwork();
        // The hosting player is back at the menu: the server must not stay
        // behind, holding the port and turning every joiner away.
        if (hosting())
            g_server->shutdown();
        tell();
    }
    emit m_client->lostClient(int(slot));
    g_players.remove(slot);
}
