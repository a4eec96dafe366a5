#pragma once
// The listening side: up to fifteen client connections in numbered slots
// 1..15 (slot 0 is never used), each a GSocket carrying frames.

#include "engine/drevanik.h"
#include "engine/net/gsocket.h"

#include <QString>
#include <QTcpServer>

#include <array>

class GServer;

// The listening socket. It is made by hand so that it gets SO_REUSEADDR (the
// next game can listen again at once while old connections linger); every new
// connection goes straight to GServer::accept. The backlog is the system's
// usual one: with a backlog of 1 a few connection attempts a second, never
// finished, keep honest players from getting in at all.
class GServerSocket : public QTcpServer {
    Q_OBJECT
public:
    static const int DefaultBacklog;

    GServerSocket(GServer *server, quint16 port, int backlog = DefaultBacklog, QObject *parent = nullptr);

    bool ok() const { return isListening(); }
    QString failure() const { return m_failure; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    GServer *const m_server;
    QString m_failure;
};

class GServer : public Drevanik {
    Q_OBJECT
public:
    static constexpr int SlotCount = 16;

    explicit GServer(QObject *parent = nullptr);
    ~GServer() override;

    // Listens on every IPv4 interface; port 0 takes any free port (see port()).
    bool listen(quint16 port = DefaultGamePort);
    // Stops listening and drops every connection (no lostClient signals).
    void close();
    // Takes a new connection: into the lowest free slot when slot is 0.
    // While not accepting, with every slot taken, or with the peer's address
    // holding its share of the slots already, it is closed at once.
    void accept(qintptr descriptor, int slot = 0);

    bool send(int slot, int id, const char *data, int length);
    // Sends to every connection marked active, except the slot `except`.
    void broadcast(int id, const char *data, int length, int except = 0);
    // Drops a connection: lostClient(slot), then the slot is emptied.
    void closeClient(int slot);
    QString peerAddress(int slot) const;

    bool isListening() const { return m_listening; }
    bool isAccepting() const { return m_accepting; }
    void setAccepting(bool accepting) { m_accepting = accepting; }
    // At most this many slots for the connections of one peer address
    // (0: no limit), so that one machine cannot fill them all.
    void setAddressLimit(int limit) { m_addressLimit = limit; }
    int addressLimit() const { return m_addressLimit; }
    // The port listened on (the one chosen when listen() was given 0).
    quint16 port() const;
    QString failure() const { return m_failure; }
    // The connection in a slot, or null.
    GSocket *socket(int slot) const;
    int clientCount() const;

signals:
    void newClient(int slot);
    void lostClient(int slot);
    void read(int slot, int id, char *data, int length);

public slots:
    void connectionClosedSlot();
    void errorSlot(int code);
    void readSlot(int id, char *data, int length);

private:
    // Takes the socket out of its slot (deleted from the event loop, since
    // its own signal may be on the stack), after lostClient when notify.
    void drop(int slot, bool notify);
    int slotOf(QObject *sender) const;

    bool m_listening = false;
    GServerSocket *m_listener = nullptr;
    std::array<GSocket *, SlotCount> m_sockets{};
    bool m_accepting = false;
    int m_addressLimit = 0;
    QString m_failure;
};

// The server of this process, set by its constructor.
extern GServer *g_netServer;
