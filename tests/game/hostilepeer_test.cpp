// Hostile peers against the headless server (peltorin-lockstep-driver
// --server-only, a process of its own on loopback): one peer holds, ends or
// floods the lobby or a running game while two honest peers (answering pings,
// acknowledging frames) watch. Each row says who is dropped and whether the
// honest peers hear the Part of the protocol that ends their game for a lost
// player (message 9 naming the culprit), or stay in the lobby, or reach their
// own end; and the server's memory must be back to its level afterwards.

#include "game/protocol.h"
#include "game/server.h"
#include "tests/game/protocol_test_util.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>

#ifndef PELTORIN_LOCKSTEP_DRIVER
#error "the hostile peer test needs the driver's path"
#endif

using namespace protocol;
using namespace prototest;
using nettest::settle;
using nettest::waitUntil;

#if defined(__SANITIZE_ADDRESS__)
#define PELTORIN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELTORIN_ASAN 1
#endif
#endif
#ifndef PELTORIN_ASAN
#define PELTORIN_ASAN 0
#endif

namespace {

constexpr int PeerTimeout = 1500; // the server's bound on silence and on a lag hold
constexpr int EndGrace = 1000;    // the others' time to reach a game over's end

// The headless server of a three-player game: the set-up of a quest
// mission, short bounds, its console lines on standard output.
class HeadlessServer {
public:
    HeadlessServer()
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral(PELTORIN_LOCKSTEP_DRIVER),
                        {QStringLiteral("--server-only"), QStringLiteral("--players"), QStringLiteral("3"),
                         QStringLiteral("--episode"), QStringLiteral("1"), QStringLiteral("--mission"),
                         QStringLiteral("1"), QStringLiteral("--countdown"), QStringLiteral("20"),
                         QStringLiteral("--peer-timeout"), QString::number(PeerTimeout),
                         QStringLiteral("--end-grace"), QString::number(EndGrace)});
        if (!m_process.waitForStarted(5000))
            return;
        QElapsedTimer t;
        t.start();
        while (port == 0 && t.elapsed() < 10000 && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(100);
            m_out += m_process.readAll();
            const int at = m_out.indexOf("port=");
            const int end = at >= 0 ? m_out.indexOf('\n', at) : -1;
            if (end > at)
                port = quint16(m_out.mid(at + 5, end - at - 5).trimmed().toInt());
        }
    }
    ~HeadlessServer()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    // Resident memory in KiB.
    qint64 rssKb()
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
        return -1;
    }
    QByteArray output()
    {
        m_out += m_process.readAll();
        return m_out;
    }
    bool running() const { return m_process.state() == QProcess::Running; }

    quint16 port = 0;

private:
    QProcess m_process;
    QByteArray m_out;
};

// An honest peer or the culprit, accepted by the server; its slot in *slot.
std::unique_ptr<Peer> join(quint16 port, const QString &name, uint32_t *slot)
{
    auto peer = std::make_unique<Peer>(port);
    peer->autoPong = true;
    EXPECT_TRUE(peer->waitFor(SmHello, 1, 5000));
    peer->sendHello(name);
    EXPECT_TRUE(peer->waitFor(SmAccepted, 1, 5000));
    const QByteArray accepted = peer->last(SmAccepted);
    EXPECT_TRUE(decodeSlot(accepted.constData(), accepted.size(), *slot));
    return peer;
}

// Seats and readies the three, lets the countdown run, readies them again
// after "loading" and waits for the first frames.
void startGame(const std::vector<Peer *> &peers)
{
    for (size_t i = 0; i < peers.size(); ++i) {
        peers[i]->autoAck = true;
        peers[i]->send(CmSeat, encodeU32(uint32_t(i + 1)));
        peers[i]->send(CmReady, encodeU8(1));
    }
    for (Peer *p : peers)
        ASSERT_TRUE(p->waitFor(SmGameStart, 1, 5000));
    for (Peer *p : peers)
        p->send(CmReady, encodeU8(1));
    for (Peer *p : peers)
        ASSERT_TRUE(p->waitFor(SmFrame, 10, 5000));
}

bool heardLost(const Peer &peer, uint32_t slot)
{
    for (const Message &m : peer.all(SmClientLost)) {
        uint32_t s = 0;
        if (decodeSlot(m.payload.constData(), m.payload.size(), s) && s == slot)
            return true;
    }
    return false;
}

enum class Attack {
    SilentAfterHello, // says hello, then never a word (no ping answered)
    Frozen,           // stops acknowledging and answering in the middle of a game
    HalfFrame,        // sends half a frame, then nothing
    Laggard,          // answers pings but acknowledges no frame
    FalseGameOver,    // says its game is over in the middle of the game
    HonestEnd,        // every player reaches the end and says so
    ChatFlood,        // chat lines at loopback speed
    ChatBytes,        // a few chat lines of a kilobyte
    LobbyFlood,       // colour changes at loopback speed
    ConnectionFlood,  // silent connections from one other address, many a second
};

enum class Others {
    StayInLobby, // still connected, the lobby answers, they hear of the culprit's departure
    LostPlayer,  // their game ends with message 9 naming the culprit ("lost player")
    OwnEnd,      // nobody is reported lost: their game ends by their own game over
    NoNews,      // nothing reaches them: the culprit never got in
};

struct Row {
    const char *name;
    bool inGame;
    Attack attack;
    bool culpritDropped;
    Others others;
};

void PrintTo(const Row &row, std::ostream *os)
{
    *os << row.name;
}

class HostilePeer : public ::testing::TestWithParam<Row> {};

TEST_P(HostilePeer, OnlyTheCulpritIsDroppedAndTheOthersNeverFreeze)
{
    const Row row = GetParam();
    HeadlessServer server;
    ASSERT_NE(server.port, 0) << server.output().constData();
    uint32_t slotA = 0, slotB = 0, slotX = 0;
    auto a = join(server.port, QStringLiteral("anna"), &slotA);
    auto b = join(server.port, QStringLiteral("boris"), &slotB);
    std::unique_ptr<Peer> x;
    if (row.attack != Attack::ConnectionFlood)
        x = join(server.port, QStringLiteral("culprit"), &slotX);
    if (row.inGame) {
        ASSERT_NO_FATAL_FAILURE(startGame({a.get(), b.get(), x.get()}));
    }
    settle(200);
    const qint64 before = server.rssKb();
    ASSERT_GT(before, 0);

    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<Peer>> flood;
    switch (row.attack) {
    case Attack::SilentAfterHello:
    case Attack::Frozen:
        x->autoAck = false;
        x->autoPong = false;
        break;
    case Attack::HalfFrame:
        x->autoAck = false;
        x->autoPong = false;
        x->sendRaw(nettest::header(CmText, 60000) + QByteArray(30000, 'h'));
        break;
    case Attack::Laggard:
        x->autoAck = false;
        break;
    case Attack::FalseGameOver:
        x->send(CmGameOver, QByteArray());
        break;
    case Attack::HonestEnd:
        for (Peer *p : {a.get(), b.get(), x.get()})
            p->send(CmGameOver, QByteArray());
        break;
    case Attack::ChatFlood: {
        QByteArray burst;
        for (int i = 0; i < 2000; ++i)
            burst += nettest::frame(CmText, encodeText(QStringLiteral("spam %1").arg(i)));
        x->sendRaw(burst);
        break;
    }
    case Attack::ChatBytes:
        for (int i = 0; i < 6; ++i)
            x->send(CmText, encodeText(QString(1000, QLatin1Char('w'))));
        break;
    case Attack::LobbyFlood: {
        QByteArray burst;
        for (int i = 0; i < 2000; ++i)
            burst += nettest::frame(CmColour, encodeColour(GColor(float(i % 2), 0.0f, 0.0f, 1.0f)));
        x->sendRaw(burst);
        break;
    }
    case Attack::ConnectionFlood:
        // Forty at once, well within the hello deadline of the first: a
        // loop of connection attempts that never say hello.
        for (int i = 0; i < 40; ++i)
            flood.push_back(std::make_unique<Peer>(server.port, QHostAddress(QStringLiteral("127.0.0.2"))));
        settle(500);
        break;
    }

    // The outcome, within the bounds and some slack for a loaded machine.
    const int bound = PeerTimeout * 2 + EndGrace + 3000;
    if (row.culpritDropped) {
        ASSERT_TRUE(waitUntil([&] { return x->closed(); }, bound)) << server.output().constData();
    }
    switch (row.others) {
    case Others::StayInLobby:
    case Others::LostPlayer:
        EXPECT_TRUE(waitUntil([&] { return heardLost(*a, slotX) && heardLost(*b, slotX); }, bound))
            << server.output().constData();
        break;
    case Others::OwnEnd:
    case Others::NoNews:
        settle(EndGrace + 500);
        EXPECT_EQ(a->count(SmClientLost) + b->count(SmClientLost), 0);
        break;
    }
    if (row.attack == Attack::FalseGameOver) {
        // Not before the others had their time to reach an end.
        EXPECT_GE(clock.elapsed(), EndGrace);
    }
    if (row.attack == Attack::ChatFlood) {
        EXPECT_LE(a->count(SmClientText), int(Server::ChatLineBurst) + 1);
    }
    if (!row.culpritDropped && x) {
        EXPECT_TRUE(x->connected()) << "the server dropped a peer that did nothing wrong";
    }
    if (row.attack == Attack::ConnectionFlood) {
        // One address holds its share of the slots, never all; an honest
        // player still gets in.
        int held = 0;
        for (const auto &f : flood)
            held += f->count(SmHello) > 0 ? 1 : 0;
        EXPECT_GE(held, 1);
        EXPECT_LE(held, Server::MaxClientsPerAddress);
        uint32_t slotC = 0;
        auto c = join(server.port, QStringLiteral("clara"), &slotC);
        EXPECT_NE(slotC, 0u);
        flood.clear();
    }

    // The honest peers are never dropped, and in the lobby it still answers.
    settle(300);
    EXPECT_TRUE(a->connected());
    EXPECT_TRUE(b->connected());
    if (!row.inGame) {
        const int before = a->count(SmClientText);
        a->send(CmText, encodeText(QStringLiteral("still here")));
        EXPECT_TRUE(a->waitFor(SmClientText, before + 1));
    }

    // Memory back to its level once the culprit is gone: within a few
    // receive buffers (1 MiB each), which the allocator may keep for the
    // next connections; what a flood queues for the others would be tens of
    // megabytes.
    x.reset();
    settle(500);
    const qint64 after = server.rssKb();
    std::printf("server memory %lld KiB before, %lld KiB after\n", qlonglong(before), qlonglong(after));
#if !PELTORIN_ASAN
    // Under AddressSanitizer freed memory waits in its quarantine, so the
    // server's resident size says nothing of what it still holds.
    EXPECT_LE(after, before + 4 * 1024) << "server memory " << before << " KiB before, " << after << " KiB after";
#endif
    EXPECT_TRUE(server.running());
}

const Row Rows[] = {
    {"LobbySilentAfterHello", false, Attack::SilentAfterHello, true, Others::StayInLobby},
    {"GameFrozenPlayer", true, Attack::Frozen, true, Others::LostPlayer},
    {"GameHalfFrameThenSilence", true, Attack::HalfFrame, true, Others::LostPlayer},
    {"LobbyHalfFrameThenSilence", false, Attack::HalfFrame, true, Others::StayInLobby},
    {"GameLaggardAnsweringPings", true, Attack::Laggard, true, Others::LostPlayer},
    {"GameFalseGameOver", true, Attack::FalseGameOver, false, Others::LostPlayer},
    {"GameHonestEnd", true, Attack::HonestEnd, false, Others::OwnEnd},
    {"LobbyChatFlood", false, Attack::ChatFlood, true, Others::StayInLobby},
    {"GameChatFlood", true, Attack::ChatFlood, true, Others::LostPlayer},
    {"LobbyLongChatLines", false, Attack::ChatBytes, true, Others::StayInLobby},
    {"LobbyColourFlood", false, Attack::LobbyFlood, true, Others::StayInLobby},
    {"LobbyConnectionFlood", false, Attack::ConnectionFlood, false, Others::NoNews},
};

INSTANTIATE_TEST_SUITE_P(Rows, HostilePeer, ::testing::ValuesIn(Rows),
                         [](const ::testing::TestParamInfo<Row> &info) { return std::string(info.param.name); });

} // namespace
