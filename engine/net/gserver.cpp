/*
 * Runs the listening side of the game's networking. GServerSocket opens a reusable IPv4 listener
 * and hands each accepted descriptor to GServer::accept, which wraps it in a GSocket in one of
 * slots 1..15. GServer relays each socket's frames as read(slot, ...). It turns a socket's close
 * or error into drop(), which emits lostClient before emptying the slot and deletes the socket
 * from the event loop. listen() and close() both begin by tearing down any previous listener and
 * every connection.
 */
#include "engine/net/gserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

GServer *g_netServer = nullptr;

const int GServerSocket::DefaultBacklog = SOMAXCONN;

namespace {

// The IPv4 address of an accepted connection's peer, as text ("127.0.0.1"),
// in the form GSocket::peerAddress gives.
QString peerOf(qintptr descriptor)
{
    sockaddr_in address;
    socklen_t size = sizeof address;
    std::memset(&address, 0, sizeof address);
    // Empty when the peer can't be read or isn't IPv4.
    if (::getpeername(int(descriptor), reinterpret_cast<sockaddr *>(&address), &size) != 0
        || address.sin_family != AF_INET)
        return QString();
    char text[INET_ADDRSTRLEN] = {};
    if (!::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text))
        return QString();
    return QString::fromLatin1(text);
}

} // namespace

// ---------------------------------------------------------------- GServerSocket

GServerSocket::GServerSocket(GServer *server, quint16 port, int backlog, QObject *parent)
    : QTcpServer(parent), m_server(server)
{
    // The socket is made non-blocking and close-on-exec from the start, so it can be handed to
    // QTcpServer as it is and is not inherited by child processes.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        m_failure = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    const int one = 1;
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    // SO_REUSEADDR has to be set before bind to take effect. The three calls stop at the first one
    // that fails.
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0
        || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::listen(fd, backlog) != 0) {
        // errno is read before ::close, which could overwrite it.
        m_failure = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return;
    }
    // On failure the server is not listening, so ok() reports false and failure() holds the
    // toolkit's message.
    if (!setSocketDescriptor(fd)) {
        m_failure = errorString();
        ::close(fd);
    }
}

void GServerSocket::incomingConnection(qintptr descriptor)
{
    // Slot 0 asks accept for the lowest free slot.
    m_server->accept(descriptor, 0);
}

// ---------------------------------------------------------------- GServer

GServer::GServer(QObject *parent) : Drevanik(parent)
{
    g_netServer = this;
}

GServer::~GServer()
{
    close();
    // Cleared only if no later server has taken the global over.
    if (g_netServer == this)
        g_netServer = nullptr;
}

bool GServer::listen(quint16 port)
{
    // Calling listen again replaces the listener and drops every current client without
    // lostClient.
    close();
    m_listener = new GServerSocket(this, port, GServerSocket::DefaultBacklog, this);
    if (!m_listener->ok()) {
        // Copied before close() releases the listener. close() leaves m_failure alone, so the
        // message survives the cleanup.
        m_failure = m_listener->failure();
        close();
        return false;
    }
    m_failure.clear();
    m_listening = true;
    m_accepting = true;
    return true;
}

void GServer::close()
{
    if (m_listener) {
        m_listener->close();
        // close() may run inside the listener's own notification.
        m_listener->deleteLater();
        m_listener = nullptr;
    }
    m_listening = false;
    m_accepting = false;
    // Slot 0 is included; it is never filled, so drop returns at once for it.
    for (int slot = 0; slot < SlotCount; ++slot)
        drop(slot, false);
}

quint16 GServer::port() const
{
    return m_listener ? m_listener->serverPort() : 0;
}

void GServer::accept(qintptr descriptor, int slot)
{
    // setAccepting(false) keeps the listener open but refuses newcomers here.
    if (!m_accepting) {
        ::close(int(descriptor));
        return;
    }
    if (slot == 0) {
        // Example: with slots 1 and 2 taken and 3 free, slot becomes 3. With 1..15 all taken, slot
        // stays 0 and the check below closes the descriptor.
        for (int s = 1; s < SlotCount; ++s) {
            if (!m_sockets[size_t(s)]) {
                slot = s;
                break;
            }
        }
    }
    if (slot < 1 || slot >= SlotCount || m_sockets[size_t(slot)]) {
        // Full (or a bad slot): the peer sees the connection closed at once.
        ::close(int(descriptor));
        return;
    }
    if (m_addressLimit > 0) {
        const QString peer = peerOf(descriptor);
        int held = 0;
        for (const GSocket *s : m_sockets)
            held += s && s->peerAddress() == peer ? 1 : 0;
        if (held >= m_addressLimit) {
            ::close(int(descriptor));
            return;
        }
    }
    auto *socket = new GSocket(slot, this);
    if (!socket->setSocket(descriptor)) {
        ::close(int(descriptor));
        delete socket;
        return;
    }
    connect(socket, &GSocket::connectionClosed, this, &GServer::connectionClosedSlot);
    connect(socket, &GSocket::error, this, &GServer::errorSlot);
    connect(socket, &GSocket::read, this, &GServer::readSlot);
    // Stored only after the signals are connected, and newClient comes last, so its handlers find
    // socket(slot) ready.
    m_sockets[size_t(slot)] = socket;
    emit newClient(slot);
}

GSocket *GServer::socket(int slot) const
{
    return slot >= 0 && slot < SlotCount ? m_sockets[size_t(slot)] : nullptr;
}

int GServer::clientCount() const
{
    int n = 0;
    for (GSocket *s : m_sockets)
        n += s ? 1 : 0;
    return n;
}

bool GServer::send(int slot, int id, const char *data, int length)
{
    GSocket *s = socket(slot);
    return s && s->send(id, data, length);
}

void GServer::broadcast(int id, const char *data, int length, int except)
{
    for (int slot = 0; slot < SlotCount; ++slot) {
        GSocket *s = m_sockets[size_t(slot)];
        // except defaults to 0, a slot never used, so by default no connection is left out.
        if (s && s->isActive() && slot != except)
            s->send(id, data, length);
    }
}

void GServer::closeClient(int slot)
{
    drop(slot, true);
}

QString GServer::peerAddress(int slot) const
{
    GSocket *s = socket(slot);
    return s ? s->peerAddress() : QString();
}

void GServer::drop(int slot, bool notify)
{
    GSocket *s = socket(slot);
    // m_leaving makes a nested drop from a lostClient handler return here, so each socket is
    // reported at most once.
    if (!s || s->m_leaving)
        return; // empty, or already being dropped further up the stack
    s->m_leaving = true;
    // Disconnected first, so the reset and any later events of this socket reach none of the slots
    // below.
    s->disconnect(this);
    s->reset();
    if (notify)
        emit lostClient(slot);
    // A lostClient handler ran in between, so the slot is emptied only if it still holds this
    // socket.
    if (m_sockets[size_t(slot)] == s)
        m_sockets[size_t(slot)] = nullptr;
    s->deleteLater();
}

int GServer::slotOf(QObject *sender) const
{
    // Slot 0 is never searched. -1 means the sender sits in no slot, and the slots below then
    // ignore it.
    for (int slot = 1; slot < SlotCount; ++slot)
        if (sender && m_sockets[size_t(slot)] == sender)
            return slot;
    return -1;
}

void GServer::connectionClosedSlot()
{
    const int slot = slotOf(sender());
    if (slot > 0)
        drop(slot, true);
}

void GServer::errorSlot(int)
{
    const int slot = slotOf(sender());
    if (slot > 0)
        drop(slot, true);
}

void GServer::readSlot(int id, char *data, int length)
{
    const int slot = slotOf(sender());
    if (slot > 0)
        emit read(slot, id, data, length);
}
