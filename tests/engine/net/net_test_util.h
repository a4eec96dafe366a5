#pragma once
// Helpers of the network tests: bounded waits that keep the event loop
// running, frame building and parsing for raw peers, and a recorder of the
// frames a GServer or GClient hands out. Everything stays on loopback.

#include "engine/bytes.h"
#include "engine/net/gserver.h"
#include "engine/net/gsocket.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

// Readable test failures for texts and text lists.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace nettest {

// One turn of the event loop: waits at most about 2 ms for events, handles
// them and the deferred deletions. The wake-up timer is this turn's own, so
// no timer outlives the turn; and no QEventLoop is started, which would
// return at once, running nothing, once anything asked Qt to quit outside
// every event loop.
inline void eventTurn()
{
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(2);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs the event loop (deferred deletions included) for about ms milliseconds.
inline void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    do
        eventTurn();
    while (timer.elapsed() < ms);
}

// Runs the event loop until done() holds; false after ms milliseconds.
inline bool waitUntil(const std::function<bool()> &done, int ms = 3000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        eventTurn();
    }
    return true;
}

inline QByteArray frame(uint32_t id, const QByteArray &payload, uint32_t sync = GSocket::SyncWord)
{
    ByteWriter w;
    w.u32(sync);
    w.u32(id);
    w.u32(uint32_t(payload.size()));
    w.bytes(payload);
    return w.data();
}

inline QByteArray header(uint32_t id, uint32_t length)
{
    ByteWriter w;
    w.u32(GSocket::SyncWord);
    w.u32(id);
    w.u32(length);
    return w.data();
}

// A payload whose bytes depend on their position and a seed.
inline QByteArray pattern(int size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + seed * 7 + (i >> 8)) & 0xff);
    return bytes;
}

struct Frame {
    int slot;
    int id;
    QByteArray payload;
    bool operator==(const Frame &o) const { return slot == o.slot && id == o.id && payload == o.payload; }
};

// Cuts the frames a raw peer received (well-formed input only).
inline std::vector<Frame> parseFrames(const QByteArray &bytes)
{
    std::vector<Frame> frames;
    ByteReader r(bytes);
    for (;;) {
        uint32_t sync, id, length;
        QByteArray payload;
        if (!r.u32(sync) || !r.u32(id) || !r.u32(length) || !r.bytes(payload, length))
            break;
        frames.push_back(Frame{0, int(id), payload});
    }
    return frames;
}

// A plain toolkit socket on loopback that collects whatever it receives.
struct RawPeer {
    std::unique_ptr<QTcpSocket> socket = std::make_unique<QTcpSocket>();
    QByteArray received;

    // From the loopback address `from` when given (127.0.0.2 is another
    // machine to the server).
    explicit RawPeer(quint16 port, const QHostAddress &from = QHostAddress())
    {
        QObject::connect(socket.get(), &QTcpSocket::readyRead, [this] { received += socket->readAll(); });
        if (!from.isNull())
            socket->bind(from);
        socket->connectToHost(QHostAddress::LocalHost, port);
    }
    // Queues the bytes and pushes out what the system takes now; the rest
    // goes while the event loop runs.
    void write(const QByteArray &bytes)
    {
        socket->write(bytes);
        socket->flush();
    }
    bool connected() const { return socket->state() == QAbstractSocket::ConnectedState; }
    bool closed() const { return socket->state() == QAbstractSocket::UnconnectedState; }
};

// A GServer listening on a free loopback port that records its clients
// coming and going and the frames they send; onRead runs after each frame
// is recorded, inside the server's read handler.
class ServerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen(0)) << server.failure().toStdString();
        QObject::connect(&server, &GServer::newClient, [this](int slot) { newClients.push_back(slot); });
        QObject::connect(&server, &GServer::lostClient, [this](int slot) { lostClients.push_back(slot); });
        QObject::connect(&server, &GServer::read, [this](int slot, int id, char *data, int length) {
            frames.push_back(Frame{slot, id, QByteArray(data, length)});
            if (onRead)
                onRead(slot);
        });
    }

    // A peer that the server took into a slot.
    std::unique_ptr<RawPeer> connectPeer()
    {
        const size_t before = newClients.size();
        auto peer = std::make_unique<RawPeer>(server.port());
        EXPECT_TRUE(waitUntil([&] { return newClients.size() > before && peer->connected(); }));
        return peer;
    }

    GServer server;
    std::vector<int> newClients;
    std::vector<int> lostClients;
    std::vector<Frame> frames;
    std::function<void(int)> onRead;
};

inline std::ostream &operator<<(std::ostream &os, const Frame &f)
{
    return os << "{slot " << f.slot << ", id " << f.id << ", " << f.payload.size() << " bytes}";
}

} // namespace nettest
