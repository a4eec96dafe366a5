#pragma once
// One TCP connection carrying frames. Every message of the game travels in a
// frame (little-endian, no padding):
//
//   0  u32  sync word 0x76543210
//   4  u32  message id
//   8  u32  payload length
//   12      payload
//
// Incoming bytes collect in a fixed 1 MiB buffer and are cut back into frames
// there; garbage between frames is skipped byte by byte until a sync word
// turns up. A frame that can never fit the buffer is a broken stream: the
// connection is reset and error 2 reported.

#include "engine/drevanik.h"

#include <QPointer>
#include <QString>
#include <QTcpSocket>

#include <cstdint>
#include <vector>

class NDns;

// The game's TCP port.
constexpr quint16 DefaultGamePort = 4112;

class GSocket : public Drevanik {
    Q_OBJECT
public:
    static constexpr uint32_t SyncWord = 0x76543210u;
    static constexpr int HeaderSize = 12;
    static constexpr int BufferSize = 0x100000;               // 1,048,576 bytes
    static constexpr int MaxPayload = BufferSize - HeaderSize; // 1,048,564 bytes
    // Unsent bytes a peer may leave queued before the connection counts as dead.
    static constexpr qint64 MaxPendingSend = 16 * BufferSize;

    enum State { Idle = 0, LookingUp = 1, Connecting = 2, Connected = 3 };
    // Error codes of error(int).
    enum Error { ConnectionRefused = 0, HostNotFound = 1, ReadError = 2 };

    explicit GSocket(int id, QObject *parent = nullptr);
    ~GSocket() override;

    // Closes the connection at once (no connectionClosed() follows), cancels
    // a pending host-name look-up and empties the receive buffer. Safe inside
    // a read() handler: parsing stops there.
    void reset();
    // Resolves host on a worker thread, then connects to the address found.
    void connectToHost(const QString &host, quint16 port);
    // Server side: takes over an accepted connection.
    bool setSocket(qintptr descriptor);
    // Queues one frame and pushes it out; false when not connected. A
    // connection found lost here is reported from the event loop, never
    // inside the call.
    bool send(int id, const char *data, int length);
    // The peer's address as text ("127.0.0.1"); while connecting, the address
    // being connected to.
    QString peerAddress() const;

    int state() const { return m_state; }
    int id() const { return m_id; }
    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    QString host() const { return m_host; }
    quint16 port() const { return quint16(m_port); }
    // Bytes received but not yet handed out, in our buffer and the socket's.
    qint64 pendingBytes() const;
    QTcpSocket *tcpSocket() const { return m_socket; }

signals:
    void hostFound();
    void connected();
    void connectionClosed();
    void delayedCloseFinished();
    void error(int code);
    // data points into the receive buffer and is valid only during the call.
    void read(int id, char *data, int length);

public slots:
    void s_connected();
    void s_connectionClosed();
    void s_delayedCloseFinished();
    void s_readyRead();
    void s_error(int code);
    void ndns_done();

private slots:
    void s_socketError(QAbstractSocket::SocketError error);
    void s_sendOverflow();

private:
    friend class GServer;

    // Our code for a toolkit error in the current state, -1 for errors that
    // leave the connection as it is.
    int errorCode(QAbstractSocket::SocketError error) const;
    // A broken stream or a dead peer: reset, then error(2).
    void fail();
    // Reads everything the socket holds and hands out the complete frames;
    // false when a receiver reset or deleted this socket meanwhile.
    bool drain();
    void applyNoDelay();
    // A write found the connection gone: the loss, reported unless the
    // connection was closed or reset since.
    void reportLostInSend(quint64 generation);

    QTcpSocket *m_socket;
    NDns *m_dns;
    std::vector<char> m_buffer;
    int m_readPos = 0;
    int m_used = 0;
    QString m_host;
    quint32 m_port = 0;
    int m_state = Idle;
    const int m_id;
    bool m_active = false;

    // Bumped by every reset: code that emitted a signal compares it to learn
    // whether a receiver closed the connection meanwhile.
    quint64 m_generation = 0;
    bool m_reading = false;
    bool m_overflowQueued = false;
    bool m_lostInSend = false; // a write failed; the loss waits for the event loop
    bool m_leaving = false; // being dropped by its server
};
