#pragma once
// Scripted protocol peers for the server and client tests: a raw TCP
// connection on loopback that cuts what it receives into messages, can answer
// pings and acknowledge frames by itself, and sends hand-made messages (well
// formed or not).

#include "engine/bytes.h"
#include "game/protocol.h"
#include "tests/engine/net/net_test_util.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/socket.h>

#include <memory>
#include <vector>

namespace prototest {

struct Message {
    int id = 0;
    QByteArray payload;
};

class Peer {
public:
    // Connects to a server on loopback, from the loopback address `from`
    // (another machine to the server when it is not 127.0.0.1).
    explicit Peer(quint16 port, const QHostAddress &from = QHostAddress()) : m_socket(new QTcpSocket)
    {
        hook();
        if (!from.isNull())
            m_socket->bind(from);
        m_socket->connectToHost(QHostAddress::LocalHost, port);
    }
    // Takes over a connection a fake server accepted.
    explicit Peer(QTcpSocket *accepted) : m_socket(accepted)
    {
        m_socket->setParent(nullptr);
        hook();
        parse();
    }

    void send(int id, const QByteArray &payload)
    {
        m_socket->write(nettest::frame(uint32_t(id), payload));
        m_socket->flush();
    }
    void sendRaw(const QByteArray &bytes)
    {
        m_socket->write(bytes);
        m_socket->flush();
    }
    void sendHello(const QString &name, const QString &product = QString::fromLatin1(protocol::ProductName),
                   uint32_t a = protocol::ownVersionA(), uint32_t b = protocol::ownVersionB())
    {
        protocol::ClientHello h;
        h.product = product;
        h.versionA = a;
        h.versionB = b;
        h.name = name;
        send(protocol::CmHello, protocol::encodeClientHello(h));
    }

    int count(int id) const
    {
        int n = 0;
        for (const Message &m : messages)
            n += m.id == id ? 1 : 0;
        return n;
    }
    std::vector<Message> all(int id) const
    {
        std::vector<Message> out;
        for (const Message &m : messages) {
            if (m.id == id)
                out.push_back(m);
        }
        return out;
    }
    QByteArray last(int id) const
    {
        for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
            if (it->id == id)
                return it->payload;
        }
        return QByteArray();
    }
    bool waitFor(int id, int n = 1, int ms = 3000)
    {
        return nettest::waitUntil([&] { return count(id) >= n; }, ms);
    }

    bool connected() const { return m_socket->state() == QAbstractSocket::ConnectedState; }
    bool closed() const { return m_socket->state() == QAbstractSocket::UnconnectedState; }
    void close() { m_socket->abort(); }
    // Drops the connection with a reset instead of an orderly close: the
    // far end's next write to it fails at once.
    void reset()
    {
        const linger hard{1, 0};
        ::setsockopt(int(m_socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        m_socket->abort();
    }

    std::vector<Message> messages;
    bool autoAck = false;  // acknowledge every frame (message 14) as it arrives
    bool autoPong = false; // answer every ping (message 3)

private:
    void hook()
    {
        QObject::connect(m_socket.get(), &QTcpSocket::readyRead, [this] { parse(); });
    }
    void parse()
    {
        m_buffer += m_socket->readAll();
        while (m_buffer.size() >= 12) {
            ByteReader r(m_buffer);
            uint32_t sync = 0, id = 0, length = 0;
            r.u32(sync);
            r.u32(id);
            r.u32(length);
            if (uint32_t(m_buffer.size() - 12) < length)
                break;
            messages.push_back(Message{int(id), m_buffer.mid(12, int(length))});
            m_buffer.remove(0, 12 + int(length));
            if (autoAck && id == uint32_t(protocol::SmFrame))
                send(protocol::CmAck, QByteArray());
            if (autoPong && id == uint32_t(protocol::SmPing))
                send(protocol::CmPingReply, QByteArray());
        }
    }

    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_buffer;
};

// A server hello the way a real server makes it.
inline protocol::ServerHello serverHello(int players, int episode = 0, int mission = 0)
{
    protocol::ServerHello h;
    h.versionA = protocol::ownVersionA();
    h.versionB = protocol::ownVersionB();
    h.episode = uint32_t(episode);
    h.mission = uint32_t(mission);
    h.gameName = episode ? QStringLiteral("e%1m%2").arg(episode).arg(mission) : QStringLiteral("survival");
    for (int i = 1; i <= players; ++i)
        h.setup.addPlayer(i)->name = QStringLiteral("player %1").arg(i);
    h.setupOpen = protocol::setupOpenFlag(h.setup, episode);
    return h;
}

} // namespace prototest
