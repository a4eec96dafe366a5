// The server's byte stream and clocks: three clients on loopback TCP
// connections (a connected pair of sockets each, the server's end handed to
// the socket server as an accepted connection) whose bytes come from the
// input as a network would deliver them: frames cut anywhere, glued
// together, garbage between them, up to a bit over 1 MiB long. The server's
// timers run on a manual clock: the countdown, the frame clock with its lag
// hold and pings, the watch over silent clients and the hello deadline. The
// input is a run of records:
//
//   u8 control, u16 length (little-endian), length bytes
//
// control bits 0-1: the client (0..2 for slots 1..3; 3 none); bits 4-7 the
// action:
//   0  the bytes, as they are, on the client's connection
//   1  one frame: the first byte is the message id, the rest its payload
//   2  a long frame: a u8 message id, a u32 length (cut to MaxPayload + 64),
//      then the rest repeated to fill that length
//   3  the clock: advance by a u16 of milliseconds, then a step
//   4  a countdown beat
//   5  the watch, then the client's hello deadline
//   6  the client's end closes; a new connection takes its slot
//   7  the client's end stops reading (its receive buffer fills)
// What the server sends is read and dropped unless the client stopped reading.

#include "fuzz/fuzz_support.h"

#include "engine/bytes.h"
#include "engine/clock.h"
#include "engine/net/gserver.h"
#include "game/gamesetup.h"
#include "game/server.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int Clients = 3;

Server *server = nullptr;
int listener = -1;          // where the pairs are made
sockaddr_in listenAddress{};

struct End {
    int fd = -1;       // the client's end
    bool reading = true;
};
std::array<End, Clients> ends;

void closeEnd(End &e)
{
    if (e.fd >= 0)
        ::close(e.fd);
    e = End();
}

// A connected pair: the client's end (non-blocking) in e, the server's end
// given to the socket server in slot.
void connectClient(int index)
{
    End &e = ends[size_t(index)];
    closeEnd(e);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&listenAddress), sizeof listenAddress) != 0) {
        ::close(fd);
        return;
    }
    const int accepted = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (accepted < 0) {
        ::close(fd);
        return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    e.fd = fd;
    server->socketServer()->accept(accepted, index + 1);
}

// Reads and drops what the server sent to clients that still read.
void drainClients()
{
    char sink[65536];
    for (End &e : ends) {
        if (e.fd < 0 || !e.reading)
            continue;
        while (::recv(e.fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {
        }
    }
}

// Lets the server take in what reached its sockets, as its event loop would:
// every connection with bytes waiting is read until none are left, then the
// work it queued for the event loop (losses found while sending) runs.
void pump()
{
    for (int round = 0; round < 64; ++round) {
        bool more = false;
        for (int slot = 1; slot <= Clients; ++slot) {
            GSocket *s = server->socketServer()->socket(slot);
            if (s && s->tcpSocket()->waitForReadyRead(0))
                more = true;
        }
        drainClients();
        if (!more)
            break;
    }
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Writes everything, letting the server read whenever the connection is
// full; gives up when neither side moves.
void writeAll(int index, const QByteArray &bytes)
{
    End &e = ends[size_t(index)];
    int done = 0, stuck = 0;
    while (e.fd >= 0 && done < bytes.size() && stuck < 4) {
        const ssize_t n = ::send(e.fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += int(n);
            stuck = 0;
        } else {
            ++stuck;
        }
        pump();
    }
}

QByteArray frame(uint32_t id, const QByteArray &payload, uint32_t length)
{
    ByteWriter w;
    w.u32(GSocket::SyncWord);
    w.u32(id);
    w.u32(length);
    w.bytes(payload);
    return w.data();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::start(argc, argv, fuzz::Archive::None);
    fuzz::manualClock();
    server = new Server;
    server->seedSource = [] { return 4321u; };
    server->countdownInterval = 1000;
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    listenAddress.sin_family = AF_INET;
    listenAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof listenAddress;
    if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr *>(&listenAddress), sizeof listenAddress) != 0
        || ::listen(listener, 16) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr *>(&listenAddress), &size) != 0) {
        std::fprintf(stderr, "cannot listen on loopback\n");
        std::exit(1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::manualClock().set(1000);
    GameSetup setup;
    for (int n = 1; n <= 2; ++n)
        setup.addPlayer(n)->person = n;
    if (!server->prepare(setup, 0, 0, 0))
        return 0;
    for (int i = 0; i < Clients; ++i)
        connectClient(i);
    pump();

    ByteReader in(reinterpret_cast<const char *>(data), size);
    uint8_t control = 0;
    uint16_t length = 0;
    QByteArray bytes;
    while (in.u8(control) && in.u16(length)) {
        if (!in.bytes(bytes, std::min<size_t>(length, in.remaining())))
            break;
        const int index = control & 3;
        const bool client = index < Clients;
        switch (control >> 4) {
        case 0:
            if (client)
                writeAll(index, bytes);
            break;
        case 1:
            if (client && !bytes.isEmpty())
                writeAll(index, frame(uint8_t(bytes[0]), bytes.mid(1), uint32_t(bytes.size() - 1)));
            break;
        case 2: {
            ByteReader r(bytes);
            uint8_t id = 0;
            uint32_t claimed = 0;
            if (!client || !r.u8(id) || !r.u32(claimed))
                break;
            claimed = std::min<uint32_t>(claimed, uint32_t(GSocket::MaxPayload + 64));
            QByteArray fill = bytes.mid(5);
            if (fill.isEmpty())
                fill = QByteArray(1, '\0');
            QByteArray payload;
            payload.reserve(int(claimed));
            while (uint32_t(payload.size()) < claimed)
                payload += fill.left(int(claimed) - payload.size());
            writeAll(index, frame(id, payload, claimed));
            break;
        }
        case 3: {
            ByteReader r(bytes);
            uint16_t ms = 0;
            r.u16(ms);
            fuzz::manualClock().advance(ms);
            server->step();
            pump();
            break;
        }
        case 4:
            server->ready();
            pump();
            break;
        case 5:
            server->watch();
            if (client) {
                if (SClient *c = server->client(index + 1))
                    c->checkSelf();
            }
            pump();
            break;
        case 6:
            if (client) {
                closeEnd(ends[size_t(index)]);
                pump();
                connectClient(index);
                pump();
            }
            break;
        case 7:
            if (client)
                ends[size_t(index)].reading = false;
            break;
        default:
            break;
        }
    }
    server->shutdown();
    for (End &e : ends)
        closeEnd(e);
    fuzz::resetState(fuzz::Touched::Readers);
    return 0;
}
