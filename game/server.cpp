#include "game/server.h"

#include "engine/bytes.h"
#include "engine/clock.h"
#include "engine/console.h"
#include "engine/net/gserver.h"
#include "game/protocol.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimerEvent>

#include <algorithm>

using namespace protocol;

Server *g_server = nullptr;

namespace {

QString trServer(const char *text)
{
    return QCoreApplication::translate("Server", text);
}

uint32_t clockSeed()
{
    return uint32_t(QDateTime::currentSecsSinceEpoch());
}

} // namespace

// ---------------------------------------------------------------- RelayBudget

bool RelayBudget::take(double amount, qint64 now)
{
    if (m_last >= 0 && now > m_last)
        m_level = std::min(m_burst, m_level + double(now - m_last) * m_perSecond / 1000.0);
    m_last = now;
    if (amount > m_level)
        return false;
    m_level -= amount;
    return true;
}

// ---------------------------------------------------------------- SClient

SClient::SClient(Server *server, uint32_t slot, bool local, QObject *parent)
    : QObject(parent), slot(slot), local(local ? 1 : 0), pingTime(Clock::now()), lastHeard(pingTime),
      chatLines(Server::ChatLineBurst, Server::ChatLinesPerSecond),
      chatBytes(Server::ChatByteBurst, Server::ChatBytesPerSecond),
      lobbyChanges(Server::LobbyChangeBurst, Server::LobbyChangesPerSecond), m_server(server)
{
    m_helloTimer.start(server->helloTimeout, this);
}

void SClient::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_helloTimer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    m_helloTimer.stop();
    checkSelf();
}

void SClient::checkSelf()
{
    // A client already replaced in its slot (deleted later) closes nothing.
    if (!accepted && m_server->client(int(slot)) == this)
        m_server->closeClient(int(slot));
}

// ---------------------------------------------------------------- Server

Server::Server(QObject *parent) : QObject(parent), m_net(new GServer(this))
{
    connect(m_net, &GServer::newClient, this, &Server::newClientSlot);
    connect(m_net, &GServer::lostClient, this, &Server::lostClientSlot);
    connect(m_net, &GServer::read, this, &Server::read);
    g_server = this;
}

Server::~Server()
{
    m_net->disconnect(this);
    m_net->close();
    for (SClient *&c : m_clients) {
        delete c;
        c = nullptr;
    }
    if (g_server == this)
        g_server = nullptr;
}

bool Server::prepare(const GameSetup &gameSetup, int episodeNumber, int missionNumber, quint16 port)
{
    shutdown();
    if (!m_net->listen(port)) {
        consolePrint(QStringLiteral("   cannot listen on port %1: %2").arg(port).arg(m_net->failure()));
        return false;
    }
    m_net->setAddressLimit(MaxClientsPerAddress);
    m_watchInterval = std::clamp(peerTimeout / 4, 50, 500);
    m_watchTimer.start(m_watchInterval, this);
    m_watchBeat.start();
    frameNumber = -1;
    m_endedBy = 0;
    setup = gameSetup;
    episode = uint32_t(std::max(0, episodeNumber));
    mission = uint32_t(std::max(0, missionNumber));
    setupOpen = setupOpenFlag(setup, int(episode));
    gameName = episode != 0 ? QStringLiteral("e%1m%2").arg(episode).arg(mission) : QStringLiteral("survival");
    return true;
}

void Server::shutdown()
{
    m_net->close();
    for (int slot = 0; slot < SlotCount; ++slot)
        removeClient(slot);
    clearPending();
    m_stepTimer.stop();
    m_countdownTimer.stop();
    m_watchTimer.stop();
    frameNumber = -1;
    waitingSlot = 0;
    m_endedBy = 0;
}

bool Server::isListening() const
{
    return m_net->isListening();
}

quint16 Server::port() const
{
    return m_net->port();
}

SClient *Server::client(int slot) const
{
    return slot >= 1 && slot < SlotCount ? m_clients[size_t(slot)] : nullptr;
}

void Server::removeClient(int slot)
{
    if (slot < 0 || slot >= SlotCount || !m_clients[size_t(slot)])
        return;
    SClient *c = m_clients[size_t(slot)];
    m_clients[size_t(slot)] = nullptr;
    c->deleteLater();
}

void Server::closeClient(int slot)
{
    // Through the socket server: its lostClient signal brings us to
    // lostClientSlot, which forgets the client.
    if (m_net->socket(slot))
        m_net->closeClient(slot);
    else
        removeClient(slot);
}

// ---------------------------------------------------------------- senders

void Server::sendTo(int slot, int id, const QByteArray &payload)
{
    m_net->send(slot, id, payload.constData(), payload.size());
}

void Server::sendToAll(int id, const QByteArray &payload)
{
    m_net->broadcast(id, payload.constData(), payload.size());
}

void Server::sendHello(int slot)
{
    ServerHello hello;
    hello.versionA = ownVersionA();
    hello.versionB = ownVersionB();
    hello.period = uint32_t(period);
    hello.episode = episode;
    hello.mission = mission;
    hello.gameName = gameName;
    hello.setupOpen = setupOpen;
    hello.setup = setup;
    sendTo(slot, SmHello, encodeServerHello(hello));
}

void Server::sendPlayerRecord(int to, int slot)
{
    SClient *c = client(slot);
    if (!c)
        return;
    ClientRecord r;
    r.slot = c->slot;
    r.name = c->name;
    r.seat = c->seat;
    r.colour = c->colour;
    r.person = c->person;
    r.ready = c->ready;
    r.local = c->local;
    const QByteArray payload = encodeClientRecord(r);
    if (to == 0)
        sendLobbyNews(SmClientRecord, payload);
    else
        sendTo(to, SmClientRecord, payload);
}

void Server::sendServerText(const QString &text)
{
    sendToAll(SmServerText, encodeText(text));
}

void Server::pingClients()
{
    const qint64 now = Clock::now();
    for (SClient *c : m_clients) {
        if (!c || !c->accepted || !c->pingAnswered || now - c->pingTime < PingInterval)
            continue;
        c->pingAnswered = 0;
        c->pingTime = now;
        sendTo(int(c->slot), SmPing, QByteArray());
    }
}

int Server::readySeated() const
{
    int n = 0;
    for (SClient *c : m_clients)
        n += c && c->accepted && c->seat != 0 && c->ready ? 1 : 0;
    return n;
}

void Server::startGame()
{
    for (int slot = 1; slot < SlotCount; ++slot) {
        SClient *c = m_clients[size_t(slot)];
        // A client without a seat has no soldier: every peer would stop at
        // its first command. It leaves before the game starts.
        if (c && (!c->accepted || c->seat == 0))
            closeClient(slot);
    }
    for (SClient *c : m_clients) {
        if (!c)
            continue;
        flushHeldLost(c);
        c->ready = 0;
        c->acknowledged = 0;
        c->playing = true;
    }
    m_net->setAccepting(false);
    const uint32_t seed = seedSource ? seedSource() : clockSeed();
    waitingSlot = 0;
    m_endedBy = 0;
    stepRemainder = 0;
    stepTime = Clock::now();
    clearPending();
    frameNumber = 0;
    sendToAll(SmGameStart, encodeGameStart(seed, uint32_t(period)));
}

void Server::sendFrame()
{
    CommandList frame;
    if (pending.size() > size_t(MaxFrameCommands)) {
        frame.assign(std::make_move_iterator(pending.begin()),
                     std::make_move_iterator(pending.begin() + MaxFrameCommands));
        pending.erase(pending.begin(), pending.begin() + MaxFrameCommands);
    } else {
        frame.swap(pending);
    }
    for (const GameCommand &command : frame) {
        if (command.player < uint32_t(SlotCount) && m_pendingOf[command.player] > 0)
            m_pendingOf[command.player] -= 1;
    }
    ByteWriter w;
    writeNetworkFrame(w, uint32_t(frameNumber), frame);
    sendToAll(SmFrame, w.data());
    emit frameSent(frameNumber);
    frameNumber += 1;
}

// ---------------------------------------------------------------- connections

void Server::newClientSlot(int slot)
{
    if (slot < 1 || slot >= SlotCount)
        return;
    removeClient(slot);
    const bool local = m_net->peerAddress(slot) == QLatin1String("127.0.0.1");
    m_clients[size_t(slot)] = new SClient(this, uint32_t(slot), local);
    sendHello(slot);
}

void Server::lostClientSlot(int slot)
{
    SClient *c = client(slot);
    if (!c)
        return;
    if (!c->accepted) {
        removeClient(slot);
        return;
    }
    // Its commands go with it: no peer has a player for them any more.
    pending.erase(std::remove_if(pending.begin(), pending.end(),
                                 [slot](const GameCommand &g) { return g.player == uint32_t(slot); }),
                  pending.end());
    m_pendingOf[size_t(slot)] = 0;
    if (c->seat != 0 && m_countdownTimer.isActive())
        stopCountdown();
    removeClient(slot);
    announceLost(uint32_t(slot));
    // With no player left the game is over: nobody would ever send its game
    // over, and the frame clock would run on for no one.
    bool anyone = false;
    for (SClient *o : m_clients)
        anyone = anyone || (o && o->accepted);
    if (!anyone && frameNumber >= 0)
        endGame();
    // A hold, even the one waiting for this client, ends as any hold does:
    // in step(), once everyone still there has acknowledged the last frame,
    // with the frame clock restarted so the held time makes no frames.
    wakeStep();
    emit lostClient(slot);
}

void Server::announceLost(uint32_t slot)
{
    // Once the first peer's game is over the server is back in the lobby,
    // while slower peers may still run their last frames. A departure would
    // stop them before their end, and before their won mission is saved:
    // they hear of it after their own game over.
    const QByteArray payload = encodeU32(slot);
    const bool ended = frameNumber < 0;
    const auto holds = [ended](const SClient *o) { return o && ended && o->playing; };
    if (std::none_of(m_clients.begin(), m_clients.end(), holds)) {
        sendToAll(SmClientLost, payload);
        return;
    }
    for (SClient *o : m_clients) {
        if (holds(o))
            o->heldLost.push_back(slot);
        else if (o)
            sendTo(int(o->slot), SmClientLost, payload);
    }
}

void Server::flushHeldLost(SClient *c)
{
    for (uint32_t slot : c->heldLost)
        sendTo(int(c->slot), SmClientLost, encodeU32(slot));
    c->heldLost.clear();
    if (c->heldLobby) {
        c->heldLobby = false;
        for (int other = 1; other < SlotCount; ++other) {
            const SClient *o = m_clients[size_t(other)];
            if (o && o->accepted)
                sendPlayerRecord(int(c->slot), other);
        }
        sendTo(int(c->slot), SmSharedExp, encodeU8(setup.sharedExp));
    }
}

bool Server::stillPlaying(const SClient *c) const
{
    return c && frameNumber < 0 && c->playing;
}

void Server::sendLobbyNews(int id, const QByteArray &payload)
{
    // A record sets the ready flags (the in-game unpause vote) and the seats
    // a won quest mission is saved by: a peer still running its last frames
    // must not see them change before its own end.
    if (std::none_of(m_clients.begin(), m_clients.end(), [this](const SClient *o) { return stillPlaying(o); })) {
        sendToAll(id, payload);
        return;
    }
    for (SClient *o : m_clients) {
        if (stillPlaying(o))
            o->heldLobby = true;
        else if (o && o->accepted)
            sendTo(int(o->slot), id, payload);
    }
}

void Server::endGame()
{
    frameNumber = -1;
    m_stepTimer.stop();
    waitingSlot = 0;
    clearPending();
    for (SClient *o : m_clients) {
        if (o)
            o->ready = 0;
    }
}

void Server::clearPending()
{
    pending.clear();
    m_pendingOf.fill(0);
}

void Server::stopCountdown()
{
    m_countdownTimer.stop();
    sendServerText(trServer("countdown stopped"));
}

// ---------------------------------------------------------------- messages

void Server::read(int slot, int id, char *data, int length)
{
    SClient *c = client(slot);
    if (!c)
        return;
    c->lastHeard = Clock::now();
    if (id == CmHello) {
        // A second hello from an accepted client changes nothing.
        if (!c->accepted)
            readHello(c, data, length);
        return;
    }
    if (!c->accepted) {
        closeClient(slot);
        return;
    }
    // Seat, colour and person are lobby choices. A record sent during a game
    // reaches each peer at a different tick (frames wait in the queues,
    // records do not), and its seat and ready flag feed the set-up a quest
    // saves and the unpause vote: the peers would part ways.
    if (frameNumber >= 0 && (id == CmSeat || id == CmColour || id == CmPerson))
        return;
    if (!withinBudget(c, id, length))
        return;
    switch (id) {
    case CmPingReply: {
        // Only the answer to the ping that went out is a round trip; any
        // other reply would be broadcast as a made-up latency.
        if (c->pingAnswered)
            break;
        const qint64 now = Clock::now();
        std::rotate(c->pings.begin(), c->pings.begin() + 1, c->pings.end());
        c->pings.back() = int32_t(std::min<qint64>(now - c->pingTime, 1 << 30));
        int64_t sum = 0;
        for (int32_t v : c->pings)
            sum += v;
        c->latency = int32_t(sum / SClient::PingRing);
        c->pingAnswered = 1;
        c->pingTime = now;
        sendToAll(SmLatency, encodeLatency(c->slot, c->latency));
        emit updateClient(slot);
        break;
    }
    case CmText: {
        QByteArray text;
        if (textBytes(data, length, text))
            sendToAll(SmClientText, encodeClientText(c->slot, text));
        break;
    }
    case CmSharedExp: {
        uint8_t flag = 0;
        if (!decodeU8(data, length, flag) || flag > 1 || !c->local || flag == setup.sharedExp)
            break;
        setup.sharedExp = flag;
        sendLobbyNews(SmSharedExp, encodeU8(flag));
        break;
    }
    case CmSeat: {
        uint32_t value = 0;
        if (!decodeU32(data, length, value) || c->ready)
            break;
        const int32_t s = int32_t(value);
        if (s < 0 || s > setup.playerCount())
            break;
        if (s != 0) {
            bool taken = false;
            for (SClient *o : m_clients)
                taken = taken || (o && o != c && o->accepted && o->seat == uint32_t(s));
            if (taken)
                break;
        }
        c->ready = 0;
        c->seat = uint32_t(s);
        sendPlayerRecord(0, slot);
        break;
    }
    case CmColour: {
        GColor colour;
        if (c->ready || !decodeColour(data, length, colour))
            break;
        c->colour = colour;
        sendPlayerRecord(0, slot);
        break;
    }
    case CmPerson: {
        uint32_t person = 0;
        if (c->ready || !decodeU32(data, length, person) || person >= uint32_t(GameSetup::PersonCount))
            break;
        c->person = int32_t(person);
        sendPlayerRecord(0, slot);
        break;
    }
    case CmReady: {
        uint8_t flag = 0;
        if (decodeU8(data, length, flag) && flag <= 1)
            readReady(c, flag);
        break;
    }
    case CmAck:
        // Never more than the frames sent: a peer cannot hide its lag.
        if (frameNumber >= 0 && c->acknowledged < uint32_t(frameNumber))
            c->acknowledged += 1;
        // The last acknowledgement waited for ends the hold.
        if (waitingSlot != 0 && allAcknowledged())
            wakeStep();
        break;
    case CmGameOver: {
        // Only a player of the running game ends it; the others get a
        // bounded time to reach the same end (see watch()).
        const bool wasPlaying = c->playing;
        c->playing = false;
        flushHeldLost(c);
        if (wasPlaying && m_stepTimer.isActive()) {
            endGame();
            m_endedBy = c->slot;
            m_endedAt = Clock::now();
        }
        break;
    }
    case CmCommand: {
        GameCommand command;
        if (frameNumber < 0 || !decodeCommandMessage(data, length, c->slot, command))
            break;
        // Each client has a share of the queue: one flooding it cannot
        // crowd out the commands of the others.
        if (pending.size() < size_t(MaxPending) && m_pendingOf[size_t(slot)] < MaxPendingPerClient) {
            pending.push_back(std::move(command));
            m_pendingOf[size_t(slot)] += 1;
        }
        break;
    }
    default:
        break;
    }
}

void Server::readHello(SClient *c, const char *data, int length)
{
    ClientHello hello;
    if (!decodeClientHello(data, length, hello) || hello.product != QLatin1String(ProductName)
        || hello.versionA != ownVersionA() || hello.versionB != ownVersionB()) {
        closeClient(int(c->slot));
        return;
    }
    const int slot = int(c->slot);
    c->accepted = true;
    c->name = hello.name;
    c->colour = GColor(1.0f, 1.0f, 1.0f, 1.0f);
    c->seat = 0;
    c->local = m_net->peerAddress(slot) == QLatin1String("127.0.0.1") ? 1 : 0;
    // Broadcasts reach a connection only once its hello is accepted.
    if (GSocket *socket = m_net->socket(slot))
        socket->setActive(true);
    sendTo(slot, SmAccepted, encodeU32(c->slot));
    for (int other = 1; other < SlotCount; ++other) {
        SClient *o = m_clients[size_t(other)];
        if (o && o != c && o->accepted)
            sendPlayerRecord(slot, other);
    }
    sendPlayerRecord(0, slot);
    emit newClient(slot);
}

void Server::readReady(SClient *c, uint8_t flag)
{
    if (c->ready == flag)
        return;
    c->ready = flag;
    const bool allReady = readySeated() == setup.playerCount() && setup.playerCount() > 0;
    if (frameNumber < 0) {
        if (m_countdownTimer.isActive())
            stopCountdown();
        sendPlayerRecord(0, int(c->slot));
        if (allReady) {
            countdown = 2;
            sendServerText(trServer("starting in %1...").arg(3));
            m_countdownTimer.start(countdownInterval, this);
        }
        return;
    }
    // Once the frames flow there is no second go: restarting the frame clock
    // would let one peer toggling its flag hold every frame back.
    if (allReady && !m_stepTimer.isActive()) {
        sendToAll(SmGo, QByteArray());
        // Loading took its time: the frame clock starts now, without a burst.
        stepTime = Clock::now();
        stepRemainder = 0;
        armStep();
    }
}

// ---------------------------------------------------------------- clocks

void Server::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_stepTimer.timerId())
        step();
    else if (event->timerId() == m_countdownTimer.timerId())
        ready();
    else if (event->timerId() == m_watchTimer.timerId()) {
        if (m_watchBeat.restart() > 4 * qint64(m_watchInterval))
            forgiveStall();
        watch();
    }
    else
        QObject::timerEvent(event);
}

void Server::ready()
{
    sendServerText(trServer("%1...").arg(countdown));
    countdown -= 1;
    if (countdown < 0) {
        m_countdownTimer.stop();
        startGame();
    }
}

void Server::step()
{
    if (frameNumber < 0)
        return;
    const qint64 now = Clock::now();
    if (waitingSlot != 0) {
        if (!allAcknowledged()) {
            rearmStep();
            return;
        }
        waitingSlot = 0;
        stepRemainder = 0;
        stepTime = now;
    }
    const qint64 elapsedMs = now - stepTime + stepRemainder;
    stepTime = now;
    if (elapsedMs < 0 || elapsedMs > 999) {
        stepRemainder = 0;
        rearmStep();
        return;
    }
    int32_t elapsed = int32_t(elapsedMs);
    while (elapsed > period) {
        sendFrame();
        elapsed -= period;
    }
    stepRemainder = elapsed;

    for (int slot = 1; slot < SlotCount; ++slot) {
        SClient *c = m_clients[size_t(slot)];
        if (!c || !c->accepted)
            continue;
        const int64_t lag = (int64_t(frameNumber) - int64_t(c->acknowledged)) * period;
        if (lag > maxLag) {
            waitingSlot = slot;
            waitingSince = now;
            sendToAll(SmWaiting, encodeU32(uint32_t(slot)));
            rearmStep();
            return;
        }
    }
    pingClients();
    rearmStep();
}

bool Server::allAcknowledged() const
{
    for (const SClient *c : m_clients) {
        if (c && c->accepted && c->acknowledged != uint32_t(frameNumber))
            return false;
    }
    return true;
}

qint64 Server::nextStepDue(qint64 now) const
{
    // A hold ends on the acknowledgements and departures, which wake the
    // step (wakeStep); the timer only stays armed, as a safety net.
    if (waitingSlot != 0)
        return now + maxLag;
    // A frame goes out once more than a period has gathered since the
    // last one: elapsed = now - stepTime + stepRemainder > period.
    qint64 due = stepTime + period + 1 - stepRemainder;
    for (const SClient *c : m_clients) {
        if (c && c->accepted && c->pingAnswered)
            due = std::min(due, c->pingTime + PingInterval);
    }
    return std::max(due, now);
}

void Server::armStep()
{
    if (frameNumber < 0)
        return;
    // The time now, not the step's start: sending took its time, and the
    // timer counts from here.
    const qint64 now = Clock::now();
    m_stepDue = nextStepDue(now);
    m_stepTimer.start(int(m_stepDue - now), Qt::PreciseTimer, this);
}

void Server::rearmStep()
{
    // Only a running frame clock: a step of its own (a test's) starts none.
    if (m_stepTimer.isActive())
        armStep();
}

void Server::wakeStep()
{
    if (frameNumber < 0 || !m_stepTimer.isActive())
        return;
    m_stepDue = Clock::now();
    m_stepTimer.start(0, Qt::PreciseTimer, this);
}

// ---------------------------------------------------------------- watch

bool Server::withinBudget(SClient *c, int id, int length)
{
    const qint64 now = Clock::now();
    bool ok = true;
    switch (id) {
    case CmText:
        ok = c->chatLines.take(1, now) && c->chatBytes.take(std::clamp(length, 0, MaxTextBytes), now);
        break;
    case CmSharedExp:
    case CmSeat:
    case CmColour:
    case CmPerson:
    case CmReady:
        ok = c->lobbyChanges.take(1, now);
        break;
    default:
        break;
    }
    if (!ok) {
        consolePrint(QStringLiteral("   %1 sends too many messages: dropped").arg(c->name));
        closeClient(int(c->slot));
    }
    return ok;
}

void Server::watch()
{
    const qint64 now = Clock::now();
    for (int slot = 1; slot < SlotCount; ++slot) {
        const SClient *c = m_clients[size_t(slot)];
        if (c && c->accepted && now - c->lastHeard > peerTimeout) {
            consolePrint(QStringLiteral("   %1 sent nothing for %2 ms: dropped").arg(c->name, QString::number(now - c->lastHeard)));
            closeClient(slot);
        }
    }
    // A hold that lasts: every player still behind leaves, and the game
    // goes on for the others (or ends for them as for any lost player).
    if (waitingSlot != 0 && frameNumber >= 0 && now - waitingSince > peerTimeout) {
        for (int slot = 1; slot < SlotCount; ++slot) {
            const SClient *c = m_clients[size_t(slot)];
            if (c && c->accepted && c->acknowledged != uint32_t(frameNumber)) {
                consolePrint(
                    QStringLiteral("   %1 held the game for %2 ms: dropped").arg(c->name, QString::number(now - waitingSince)));
                closeClient(slot);
            }
        }
    }
    if (m_endedBy != 0 && now - m_endedAt > endGrace)
        endOverdue();
    pingClients();
}

void Server::forgiveStall()
{
    const qint64 now = Clock::now();
    for (SClient *c : m_clients) {
        if (c)
            c->lastHeard = std::max(c->lastHeard, now);
    }
    if (waitingSlot != 0)
        waitingSince = std::max(waitingSince, now);
    if (m_endedBy != 0)
        m_endedAt = std::max(m_endedAt, now);
}

void Server::endOverdue()
{
    const uint32_t ender = m_endedBy;
    m_endedBy = 0;
    // Its frames have all gone out: a peer that has not reached the end by
    // now never will. It stops as it would for a lost player, instead of
    // waiting for frames that will not come.
    for (SClient *c : m_clients) {
        if (!c || !c->accepted || !c->playing)
            continue;
        consolePrint(QStringLiteral("   %1 did not reach the end of the game").arg(c->name));
        c->playing = false;
        if (std::find(c->heldLost.begin(), c->heldLost.end(), ender) == c->heldLost.end())
            c->heldLost.insert(c->heldLost.begin(), ender);
        flushHeldLost(c);
    }
}
