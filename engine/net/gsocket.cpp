#include "engine/net/gsocket.h"

#include "engine/bytes.h"
#include "engine/net/ndns.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QSignalBlocker>

#include <cstring>

GSocket::GSocket(int id, QObject *parent)
    : Drevanik(parent),
      m_socket(new QTcpSocket(this)),
      m_dns(new NDns(this)),
      m_buffer(size_t(BufferSize)),
      m_id(id)
{
    m_socket->setProxy(QNetworkProxy::NoProxy);
    // Never let the toolkit hold more than one buffer's worth: we drain it on
    // every notification anyway.
    m_socket->setReadBufferSize(BufferSize);
    connect(m_socket, &QTcpSocket::connected, this, &GSocket::s_connected);
    connect(m_socket, &QTcpSocket::disconnected, this, &GSocket::s_connectionClosed);
    connect(m_socket, &QTcpSocket::readyRead, this, &GSocket::s_readyRead);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &GSocket::s_socketError);
    connect(m_dns, &NDns::resultsReady, this, &GSocket::ndns_done);
    reset();
}

GSocket::~GSocket()
{
    m_dns->cancel();
    m_socket->disconnect(this);
    m_socket->abort();
}

void GSocket::reset()
{
    ++m_generation;
    m_dns->cancel();
    {
        // Our own close: the toolkit's disconnected() must not come back as
        // a lost connection.
        const QSignalBlocker block(m_socket);
        m_socket->abort();
    }
    m_used = 0;
    m_readPos = 0;
    m_state = Idle;
    m_lostInSend = false;
}

void GSocket::connectToHost(const QString &host, quint16 port)
{
    reset();
    m_host = host;
    m_port = port;
    m_state = LookingUp;
    m_dns->setLabel(host);
}

void GSocket::ndns_done()
{
    if (m_state != LookingUp)
        return;
    if (!m_dns->hasResult()) {
        // Stays in the look-up state until the next connect or reset.
        emit error(HostNotFound);
        return;
    }
    m_host = m_dns->address();
    m_state = Connecting;
    QPointer<GSocket> self(this);
    const quint64 generation = m_generation;
    emit hostFound();
    if (!self || m_generation != generation)
        return;
    m_socket->connectToHost(QHostAddress(m_host), quint16(m_port));
}

bool GSocket::setSocket(qintptr descriptor)
{
    reset();
    if (!m_socket->setSocketDescriptor(descriptor))
        return false;
    m_state = Connected;
    m_host = peerAddress();
    m_port = m_socket->peerPort();
    applyNoDelay();
    return true;
}

void GSocket::applyNoDelay()
{
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

void GSocket::s_connected()
{
    if (m_state != Connecting)
        return;
    m_state = Connected;
    applyNoDelay();
    emit connected();
}

void GSocket::s_connectionClosed()
{
    if (m_state == Idle)
        return; // closed by us, or already reported
    QPointer<GSocket> self(this);
    const quint64 generation = m_generation;
    // Frames that arrived just before the close are still delivered, unless
    // a read handler further up the stack is in the middle of the buffer.
    if (m_state == Connected && !m_reading && m_socket->bytesAvailable() > 0) {
        m_reading = true;
        const bool more = drain();
        if (!self)
            return;
        m_reading = false;
        if (!more || m_generation != generation)
            return;
    }
    reset();
    emit connectionClosed();
}

void GSocket::s_delayedCloseFinished()
{
    reset();
    emit delayedCloseFinished();
}

int GSocket::errorCode(QAbstractSocket::SocketError error) const
{
    if (m_state != Connecting && m_state != Connected)
        return -1; // stale: the connection is gone already
    const bool up = m_state == Connected;
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return ConnectionRefused;
    case QAbstractSocket::HostNotFoundError:
        return HostNotFound;
    case QAbstractSocket::SocketTimeoutError:
        // Only a connect times out; waiting calls are never used.
        return up ? -1 : ConnectionRefused;
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::SocketAccessError:
    case QAbstractSocket::SocketResourceError:
    case QAbstractSocket::AddressInUseError:
    case QAbstractSocket::SocketAddressNotAvailableError:
    case QAbstractSocket::UnsupportedSocketOperationError:
    case QAbstractSocket::ProxyAuthenticationRequiredError:
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyNotFoundError:
    case QAbstractSocket::ProxyProtocolError:
    case QAbstractSocket::UnknownSocketError:
        // The connection is lost: while connecting it could not be made.
        return up ? ReadError : ConnectionRefused;
    default:
        // Datagram, unfinished-operation, temporary, operation and TLS
        // errors leave a stream connection as it is.
        return -1;
    }
}

void GSocket::s_socketError(QAbstractSocket::SocketError error)
{
    if (error == QAbstractSocket::RemoteHostClosedError && m_state == Connected) {
        // The peer closed: an ordinary end, reported as connectionClosed().
        s_connectionClosed();
        return;
    }
    const int code = errorCode(error);
    if (code >= 0)
        s_error(code);
}

void GSocket::s_error(int code)
{
    reset();
    if (code == ConnectionRefused || code == HostNotFound || code == ReadError)
        emit error(code);
}

void GSocket::fail()
{
    reset();
    emit error(ReadError);
}

void GSocket::s_readyRead()
{
    if (m_reading || m_state != Connected)
        return;
    QPointer<GSocket> self(this);
    m_reading = true;
    drain();
    if (self)
        m_reading = false;
}

bool GSocket::drain()
{
    QPointer<GSocket> self(this);
    const quint64 generation = m_generation;
    for (;;) {
        const qint64 available = m_socket->bytesAvailable();
        if (available <= 0)
            return true;
        if (m_readPos == m_used) {
            m_readPos = 0;
            m_used = 0;
        } else if (available > qint64(BufferSize - m_used) && m_readPos > 0) {
            // Compaction: only when what waits does not fit the free tail.
            std::memmove(m_buffer.data(), m_buffer.data() + m_readPos, size_t(m_used - m_readPos));
            m_used -= m_readPos;
            m_readPos = 0;
        }
        const qint64 room = BufferSize - m_used;
        if (room <= 0)
            return true; // cannot happen: a frame that fits is always < BufferSize
        const qint64 got = m_socket->read(m_buffer.data() + m_used, qMin(available, room));
        if (got < 0) {
            fail();
            return false;
        }
        if (got == 0)
            return true;
        m_used += int(got);

        // Cut frames out of the buffer.
        while (m_used - m_readPos >= HeaderSize) {
            const char *at = m_buffer.data() + m_readPos;
            ByteReader header(at, HeaderSize);
            uint32_t sync = 0, id = 0, length = 0;
            header.u32(sync);
            header.u32(id);
            header.u32(length);
            if (sync != SyncWord) {
                // Resynchronise: skip to the next byte that can start a sync
                // word (its first byte on the wire is 0x10).
                const void *next = std::memchr(at + 1, 0x10, size_t(m_used - m_readPos - 1));
                m_readPos = next ? int(static_cast<const char *>(next) - m_buffer.data()) : m_used;
                continue;
            }
            if (length > uint32_t(MaxPayload)) {
                // Can never fit the buffer: the stream is broken.
                fail();
                return false;
            }
            if (length > uint32_t(m_used - m_readPos - HeaderSize))
                break; // incomplete: read on while the socket holds bytes
            emit read(int(id), m_buffer.data() + m_readPos + HeaderSize, int(length));
            if (!self || m_generation != generation)
                return false; // a receiver reset, closed or deleted us
            m_readPos += HeaderSize + int(length);
        }
    }
}

bool GSocket::send(int id, const char *data, int length)
{
    if (m_state != Connected || m_lostInSend || length < 0 || length > MaxPayload || (length > 0 && !data))
        return false;
    ByteWriter header;
    header.u32(SyncWord);
    header.u32(uint32_t(id));
    header.u32(uint32_t(length));
    {
        // A write can meet a connection the peer has reset. The toolkit
        // reports that at once, which would drop this socket inside our
        // caller: a server walking its clients or halfway through answering
        // one. The loss is reported from the event loop instead.
        const QSignalBlocker block(m_socket);
        m_socket->write(header.data());
        if (length > 0)
            m_socket->write(data, length);
        m_socket->flush();
    }
    if (m_socket->state() == QAbstractSocket::UnconnectedState) {
        m_lostInSend = true;
        QMetaObject::invokeMethod(
            this, [this, generation = m_generation] { reportLostInSend(generation); }, Qt::QueuedConnection);
        return false;
    }
    if (m_socket->bytesToWrite() > MaxPendingSend && !m_overflowQueued) {
        // A peer that stops reading must not make us queue without end; the
        // connection is dropped from the event loop, not inside the caller.
        m_overflowQueued = true;
        QMetaObject::invokeMethod(this, &GSocket::s_sendOverflow, Qt::QueuedConnection);
    }
    return true;
}

void GSocket::reportLostInSend(quint64 generation)
{
    if (m_generation != generation || m_state != Connected)
        return; // closed or reset meanwhile: nothing left to report
    if (m_socket->error() == QAbstractSocket::RemoteHostClosedError)
        s_connectionClosed();
    else
        fail();
}

void GSocket::s_sendOverflow()
{
    m_overflowQueued = false;
    if (m_state == Connected && m_socket->bytesToWrite() > MaxPendingSend)
        fail();
}

QString GSocket::peerAddress() const
{
    const QHostAddress peer = m_socket->peerAddress();
    if (!peer.isNull()) {
        bool ok = false;
        const quint32 v4 = peer.toIPv4Address(&ok);
        return ok ? QHostAddress(v4).toString() : peer.toString();
    }
    return m_state == Connecting ? m_host : QString();
}

qint64 GSocket::pendingBytes() const
{
    return qint64(m_used - m_readPos) + m_socket->bytesAvailable();
}
