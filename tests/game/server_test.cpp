// The game server against scripted peers on loopback: the hello deadline and
// check, the lobby rules, the countdown, the game start, frames on the 25 ms
// clock, acknowledgements, pings and the lag hold. Frame timing runs on a
// ManualClock and explicit step() calls.

#include "engine/clock.h"
#include "engine/console.h"
#include "engine/net/gserver.h"
#include "game/protocol.h"
#include "game/server.h"
#include "tests/game/protocol_test_util.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace protocol;
using namespace prototest;
using nettest::settle;
using nettest::waitUntil;

namespace {

GameSetup setupOf(int players)
{
    GameSetup setup;
    for (int i = 1; i <= players; ++i)
        setup.addPlayer(i)->name = QStringLiteral("seat %1").arg(i);
    return setup;
}

QStringList serverTexts(const Peer &peer)
{
    QStringList texts;
    for (const Message &m : peer.all(SmServerText)) {
        QString t;
        if (decodeText(m.payload.constData(), m.payload.size(), t))
            texts << t;
    }
    return texts;
}

ClientRecord lastRecord(const Peer &peer, uint32_t slot)
{
    ClientRecord found;
    for (const Message &m : peer.all(SmClientRecord)) {
        ClientRecord r;
        if (decodeClientRecord(m.payload.constData(), m.payload.size(), 15, r) && r.slot == slot)
            found = r;
    }
    return found;
}

std::vector<CommandList> frames(const Peer &peer, std::vector<uint32_t> *numbers = nullptr)
{
    std::vector<CommandList> out;
    for (const Message &m : peer.all(SmFrame)) {
        uint32_t number = 0;
        CommandList commands;
        EXPECT_TRUE(decodeFrame(m.payload.constData(), m.payload.size(), number, commands));
        out.push_back(commands);
        if (numbers)
            numbers->push_back(number);
    }
    return out;
}

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.seedSource = [] { return 0x1234abcdu; };
        server.countdownInterval = 20;
    }

    void open(int players, int episode = 0, int mission = 0)
    {
        ASSERT_TRUE(server.prepare(setupOf(players), episode, mission, 0));
        ASSERT_NE(server.port(), 0);
    }

    // A peer that said hello and was accepted; its slot in *slot.
    std::unique_ptr<Peer> join(const QString &name, uint32_t *slot = nullptr)
    {
        auto peer = std::make_unique<Peer>(server.port());
        EXPECT_TRUE(peer->waitFor(SmHello));
        peer->sendHello(name);
        EXPECT_TRUE(peer->waitFor(SmAccepted));
        uint32_t s = 0;
        const QByteArray accepted = peer->last(SmAccepted);
        EXPECT_TRUE(decodeSlot(accepted.constData(), accepted.size(), s));
        if (slot)
            *slot = s;
        return peer;
    }

    // Waits until everything the peer sent before has been handled: a chat
    // line goes round and comes back.
    void barrier(Peer &peer)
    {
        const int before = peer.count(SmClientText);
        peer.send(CmText, encodeText(QStringLiteral("sync")));
        EXPECT_TRUE(peer.waitFor(SmClientText, before + 1));
    }

    // Seats the peers 1..n, readies them, lets the countdown run and the game
    // start, and readies them again after "loading": the frames may flow.
    void startGame(const std::vector<Peer *> &peers)
    {
        for (size_t i = 0; i < peers.size(); ++i)
            peers[i]->send(CmSeat, encodeU32(uint32_t(i + 1)));
        for (Peer *p : peers)
            p->send(CmReady, encodeU8(1));
        for (Peer *p : peers)
            ASSERT_TRUE(p->waitFor(SmGameStart));
        for (Peer *p : peers)
            p->send(CmReady, encodeU8(1));
        for (Peer *p : peers)
            ASSERT_TRUE(p->waitFor(SmGo));
        ASSERT_TRUE(server.stepRunning());
    }

    // Back in the lobby for good: no frame clock, and a later step starts
    // no frames.
    void expectGameOverForGood(ManualClock &clock)
    {
        EXPECT_FALSE(server.stepRunning());
        EXPECT_EQ(server.frameNumber, -1);
        clock.advance(100);
        server.step();
        EXPECT_EQ(server.frameNumber, -1);
    }

    // Anna, Boris and, in a game of three, Clara, acknowledging every frame,
    // in a started game.
    struct Players {
        std::unique_ptr<Peer> a, b, c;
        uint32_t slotA = 0, slotB = 0, slotC = 0;
    };
    Players startGameOf(int count)
    {
        Players t;
        open(count);
        t.a = join(QStringLiteral("anna"), &t.slotA);
        t.b = join(QStringLiteral("boris"), &t.slotB);
        if (count > 2)
            t.c = join(QStringLiteral("clara"), &t.slotC);
        std::vector<Peer *> peers;
        for (Peer *p : {t.a.get(), t.b.get(), t.c.get()}) {
            if (p) {
                p->autoAck = true;
                peers.push_back(p);
            }
        }
        startGame(peers);
        return t;
    }

    Server server;
};

} // namespace

TEST_F(ServerTest, APeerWithoutHelloIsClosedAfterTwoSecondsAndGetsNoBroadcasts)
{
    open(2);
    QElapsedTimer timer;
    timer.start();
    Peer silent(server.port());
    ASSERT_TRUE(silent.waitFor(SmHello)); // the server's hello comes at once
    uint32_t slot = 0;
    auto talker = join(QStringLiteral("talker"), &slot);
    talker->send(CmText, encodeText(QStringLiteral("hello all")));
    ASSERT_TRUE(talker->waitFor(SmClientText));

    ASSERT_TRUE(waitUntil([&] { return silent.closed(); }, 4000));
    EXPECT_GE(timer.elapsed(), 1900);
    EXPECT_LE(timer.elapsed(), 3000);
    // It heard nothing meant for the players who joined.
    EXPECT_EQ(silent.count(SmClientRecord), 0);
    EXPECT_EQ(silent.count(SmClientText), 0);
    settle(50);
    EXPECT_TRUE(talker->connected());
    ASSERT_TRUE(server.client(int(slot)));
    EXPECT_TRUE(server.client(int(slot))->accepted);
}

TEST_F(ServerTest, BadHellosAndEarlyMessagesCloseTheConnection)
{
    open(2);
    struct Case {
        const char *name;
        std::function<void(Peer &)> send;
    };
    const Case cases[] = {
        {"another product", [](Peer &p) { p.sendHello(QStringLiteral("x"), QStringLiteral("Zorvamex")); }},
        {"another version A", [](Peer &p) { p.sendHello(QStringLiteral("x"), QStringLiteral("Zorvamet"), ownVersionA() + 1); }},
        {"another version B",
         [](Peer &p) { p.sendHello(QStringLiteral("x"), QStringLiteral("Zorvamet"), ownVersionA(), ownVersionB() + 1); }},
        {"a hello one byte short", [](Peer &p) {
             ClientHello h;
             h.versionA = ownVersionA();
             h.versionB = ownVersionB();
             p.send(CmHello, encodeClientHello(h).left(103));
         }},
        {"a seat before the hello", [](Peer &p) { p.send(CmSeat, encodeU32(1)); }},
        {"a command before the hello", [](Peer &p) { p.send(CmCommand, QByteArray("\x00\x00", 2)); }},
    };
    for (const Case &c : cases) {
        Peer peer(server.port());
        ASSERT_TRUE(peer.waitFor(SmHello)) << c.name;
        c.send(peer);
        EXPECT_TRUE(waitUntil([&] { return peer.closed(); }, 1000)) << c.name;
        EXPECT_EQ(peer.count(SmAccepted), 0) << c.name;
    }
}

TEST_F(ServerTest, AcceptedClientsLearnTheirSlotAndEveryRecordAndASecondHelloChangesNothing)
{
    open(2);
    uint32_t a = 0, b = 0;
    auto pa = join(QStringLiteral("anna"), &a);
    auto pb = join(QStringLiteral("boris"), &b);
    EXPECT_NE(a, b);
    // B got A's record, then its own; A got B's.
    ASSERT_TRUE(pa->waitFor(SmClientRecord, 2));
    EXPECT_EQ(lastRecord(*pb, a).name, QStringLiteral("anna"));
    EXPECT_EQ(lastRecord(*pb, b).name, QStringLiteral("boris"));
    EXPECT_EQ(lastRecord(*pa, b).name, QStringLiteral("boris"));
    const ClientRecord own = lastRecord(*pb, b);
    EXPECT_EQ(own.seat, 0u);
    EXPECT_EQ(own.local, 1); // loopback
    EXPECT_EQ(own.colour, GColor(1.0f, 1.0f, 1.0f, 1.0f));

    pb->sendHello(QStringLiteral("impostor"));
    barrier(*pb);
    EXPECT_EQ(pb->count(SmAccepted), 1);
    EXPECT_EQ(server.client(int(b))->name, QStringLiteral("boris"));
}

TEST_F(ServerTest, SeatColourPersonReadyAndSharedExperienceRules)
{
    open(2);
    uint32_t a = 0, b = 0;
    auto pa = join(QStringLiteral("anna"), &a);
    auto pb = join(QStringLiteral("boris"), &b);
    SClient *ca = server.client(int(a));
    SClient *cb = server.client(int(b));
    ASSERT_TRUE(ca && cb);

    pa->send(CmSeat, encodeU32(3));           // beyond the two set-up players
    pa->send(CmSeat, encodeU32(0xffffffffu)); // negative
    barrier(*pa);
    EXPECT_EQ(ca->seat, 0u);

    pa->send(CmSeat, encodeU32(1));
    pb->send(CmSeat, encodeU32(1)); // taken
    barrier(*pa);
    barrier(*pb);
    EXPECT_EQ(ca->seat, 1u);
    EXPECT_EQ(cb->seat, 0u);
    EXPECT_EQ(lastRecord(*pb, a).seat, 1u);
    pb->send(CmSeat, encodeU32(2));
    barrier(*pb);
    EXPECT_EQ(cb->seat, 2u);

    pa->send(CmPerson, encodeU32(5));
    pa->send(CmColour, QByteArray(15, '\0')); // short
    barrier(*pa);
    EXPECT_EQ(ca->person, 0);
    pa->send(CmPerson, encodeU32(4));
    pa->send(CmColour, encodeColour(GColor(0.0f, 1.0f, 0.0f, 1.0f)));
    barrier(*pa);
    EXPECT_EQ(ca->person, 4);
    EXPECT_EQ(lastRecord(*pb, a).person, 4);
    EXPECT_EQ(lastRecord(*pb, a).colour, GColor(0.0f, 1.0f, 0.0f, 1.0f));

    // Ready: the choices are frozen; a second ready of the same value does nothing.
    pa->send(CmReady, encodeU8(1));
    barrier(*pa);
    const int records = pb->count(SmClientRecord);
    pa->send(CmReady, encodeU8(1));
    pa->send(CmSeat, encodeU32(0));
    pa->send(CmPerson, encodeU32(2));
    pa->send(CmColour, encodeColour(GColor(1.0f, 0.0f, 0.0f, 1.0f)));
    barrier(*pa);
    EXPECT_EQ(pb->count(SmClientRecord), records);
    EXPECT_EQ(ca->seat, 1u);
    EXPECT_EQ(ca->person, 4);
    EXPECT_EQ(ca->ready, 1);

    // Not ready again: seat 0 frees the seat for the other client.
    pa->send(CmReady, encodeU8(0));
    pa->send(CmSeat, encodeU32(0));
    barrier(*pa);
    pb->send(CmSeat, encodeU32(1));
    barrier(*pb);
    EXPECT_EQ(ca->seat, 0u);
    EXPECT_EQ(cb->seat, 1u);

    // Shared experience: a local client's change goes to all, once.
    pb->send(CmSharedExp, encodeU8(1));
    pb->send(CmSharedExp, encodeU8(1));
    barrier(*pb);
    EXPECT_EQ(pa->count(SmSharedExp), 1);
    EXPECT_EQ(server.setup.sharedExp, 1);
}

TEST_F(ServerTest, CountdownThenGameStartWithoutTheSeatlessClients)
{
    open(2);
    uint32_t a = 0, b = 0, c = 0;
    auto pa = join(QStringLiteral("anna"), &a);
    auto pb = join(QStringLiteral("boris"), &b);
    auto pc = join(QStringLiteral("watcher"), &c); // joins but takes no seat
    Peer silent(server.port());                     // never says hello
    ASSERT_TRUE(silent.waitFor(SmHello));

    pa->send(CmSeat, encodeU32(1));
    pb->send(CmSeat, encodeU32(2));
    pa->send(CmReady, encodeU8(1));
    barrier(*pa);
    EXPECT_FALSE(server.countdownRunning()); // one seat still waits
    pb->send(CmReady, encodeU8(1));
    ASSERT_TRUE(pa->waitFor(SmGameStart));
    ASSERT_TRUE(pb->waitFor(SmGameStart));

    EXPECT_EQ(serverTexts(*pa), (QStringList{QStringLiteral("starting in 3..."), QStringLiteral("2..."),
                                             QStringLiteral("1..."), QStringLiteral("0...")}));
    uint32_t seed = 0, period = 0;
    const QByteArray start = pa->last(SmGameStart);
    ASSERT_TRUE(decodeGameStart(start.constData(), start.size(), seed, period));
    EXPECT_EQ(seed, 0x1234abcdu);
    EXPECT_EQ(period, 25u);
    EXPECT_EQ(server.frameNumber, 0);

    // The seatless client was closed, and the others heard it was lost,
    // before the game start went out.
    EXPECT_TRUE(waitUntil([&] { return pc->closed() && silent.closed(); }, 1000));
    EXPECT_EQ(pc->count(SmGameStart), 0);
    int lost = -1, started = -1;
    for (size_t i = 0; i < pa->messages.size(); ++i) {
        if (pa->messages[i].id == SmClientLost)
            lost = int(i);
        if (pa->messages[i].id == SmGameStart)
            started = int(i);
    }
    ASSERT_GE(lost, 0);
    EXPECT_LT(lost, started);
    EXPECT_EQ(pa->last(SmClientLost), encodeU32(c));
    EXPECT_EQ(server.client(int(a))->ready, 0);

    // No one joins a running game.
    Peer late(server.port());
    EXPECT_TRUE(waitUntil([&] { return late.closed(); }, 1000));
    EXPECT_EQ(late.count(SmHello), 0);
}

TEST_F(ServerTest, TheCountdownStopsWhenAPlayerIsNoLongerReadyOrLeaves)
{
    open(2);
    server.countdownInterval = 5000; // only the first text comes in time
    auto pa = join(QStringLiteral("anna"));
    auto pb = join(QStringLiteral("boris"));
    pa->send(CmSeat, encodeU32(1));
    pb->send(CmSeat, encodeU32(2));
    pa->send(CmReady, encodeU8(1));
    pb->send(CmReady, encodeU8(1));
    barrier(*pb);
    barrier(*pa);
    ASSERT_TRUE(server.countdownRunning());
    pb->send(CmReady, encodeU8(0));
    barrier(*pb);
    EXPECT_FALSE(server.countdownRunning());
    EXPECT_EQ(serverTexts(*pa), (QStringList{QStringLiteral("starting in 3..."), QStringLiteral("countdown stopped")}));

    pb->send(CmReady, encodeU8(1));
    barrier(*pb);
    ASSERT_TRUE(server.countdownRunning());
    pb->close();
    ASSERT_TRUE(pa->waitFor(SmClientLost));
    EXPECT_FALSE(server.countdownRunning());
    EXPECT_EQ(serverTexts(*pa).last(), QStringLiteral("countdown stopped"));
    EXPECT_EQ(pa->count(SmGameStart), 0);
}

TEST_F(ServerTest, FramesEvery25MsAndTheLagHoldBeyond40Frames)
{
    ManualClock clock(100000);
    open(2);
    uint32_t a = 0, b = 0;
    auto pa = join(QStringLiteral("prompt"), &a);
    auto pb = join(QStringLiteral("laggard"), &b);
    pa->autoAck = true;
    startGame({pa.get(), pb.get()});

    // Strictly more than one period is needed for a frame.
    clock.advance(25);
    server.step();
    EXPECT_EQ(server.frameNumber, 0);
    clock.advance(1);
    server.step();
    EXPECT_EQ(server.frameNumber, 1);

    auto oneFrame = [&](int expected) {
        clock.advance(25);
        server.step();
        ASSERT_EQ(server.frameNumber, expected);
        ASSERT_TRUE(waitUntil([&] { return server.client(int(a))->acknowledged == uint32_t(expected); }));
    };
    for (int n = 2; n <= 40; ++n)
        oneFrame(n);
    // B is 40 frames (1000 ms) behind: not yet too far.
    barrier(*pa);
    EXPECT_EQ(pa->count(SmWaiting), 0);
    EXPECT_EQ(server.waitingSlot, 0);

    oneFrame(41);
    ASSERT_TRUE(pa->waitFor(SmWaiting));
    EXPECT_EQ(pa->last(SmWaiting), encodeU32(b));
    EXPECT_EQ(server.waitingSlot, int(b));

    // The game holds: time passes, no frame goes out.
    clock.advance(500);
    server.step();
    EXPECT_EQ(server.frameNumber, 41);

    // B catches up; the clocks restart without a burst of frames.
    for (int i = 0; i < 41; ++i)
        pb->send(CmAck, QByteArray());
    ASSERT_TRUE(waitUntil([&] { return server.client(int(b))->acknowledged == 41; }));
    server.step();
    EXPECT_EQ(server.waitingSlot, 0);
    EXPECT_EQ(server.frameNumber, 41);
    clock.advance(26);
    server.step();
    EXPECT_EQ(server.frameNumber, 42);

    std::vector<uint32_t> numbers;
    ASSERT_TRUE(pa->waitFor(SmFrame, 42));
    frames(*pa, &numbers);
    for (size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], uint32_t(i));

    // A stall of a second or more sends no catch-up frames.
    clock.advance(1500);
    server.step();
    EXPECT_EQ(server.frameNumber, 42);
}

// The frame clock sleeps until a frame or a ping is due: stepping only at
// the armed times gives the frames of the 25 ms clock and the pings on time,
// without a wake-up in between; a lag hold ends as the acknowledgements come.
TEST_F(ServerTest, TheFrameClockWakesOnlyWhenAFrameOrAPingIsDue)
{
    ManualClock clock(100000);
    open(2);
    uint32_t a = 0, b = 0;
    auto pa = join(QStringLiteral("prompt"), &a);
    auto pb = join(QStringLiteral("laggard"), &b);
    pa->autoAck = pb->autoAck = true;
    startGame({pa.get(), pb.get()});
    // The first frame once more than a period has passed.
    EXPECT_EQ(server.stepDue(), clock.now() + 26);

    // One step at the armed time; the peers that acknowledge have done so
    // when it returns. True when a frame went out.
    const auto stepAtDue = [&] {
        EXPECT_GE(server.stepDue(), clock.now());
        clock.set(server.stepDue());
        const int before = server.frameNumber;
        server.step();
        for (const auto *p : {pa.get(), pb.get()}) {
            const SClient *c = server.client(int(p == pa.get() ? a : b));
            if (p->autoAck) {
                EXPECT_TRUE(waitUntil([&] { return c->acknowledged == uint32_t(server.frameNumber); }));
            }
        }
        return server.frameNumber != before;
    };

    // Every armed step sends a frame, 25 ms apart, or pings: the clients'
    // pings were answered (at their hello) 200 ms ago or more.
    const qint64 start = clock.now();
    std::vector<qint64> frameTimes;
    int steps = 0;
    while (server.frameNumber < 40) {
        ++steps;
        if (stepAtDue())
            frameTimes.push_back(clock.now());
    }
    EXPECT_EQ(frameTimes.front(), start + 26);
    for (size_t i = 1; i < frameTimes.size(); ++i)
        EXPECT_EQ(frameTimes[i] - frameTimes[i - 1], 25) << "frame " << i;
    EXPECT_EQ(steps, 41); // and one for the first pings, 200 ms after the hellos
    ASSERT_TRUE(pa->waitFor(SmPing));

    // A ping answered now: the next one is due 200 ms later, between frames.
    clock.advance(3);
    pa->send(CmPingReply, QByteArray());
    ASSERT_TRUE(waitUntil([&] { return server.client(int(a))->pingAnswered == 1; }));
    const qint64 answered = clock.now();
    const int pings = pa->count(SmPing);
    while (clock.now() < answered + 200)
        stepAtDue();
    EXPECT_EQ(clock.now(), answered + 200);
    ASSERT_TRUE(pa->waitFor(SmPing, pings + 1));

    // B stops acknowledging: the hold. Its acknowledgements, once all are
    // in, end the hold from the event loop: no step of the test's own.
    pb->autoAck = false;
    const int acknowledged = server.frameNumber;
    while (server.waitingSlot == 0)
        stepAtDue();
    EXPECT_EQ(server.waitingSlot, int(b));
    EXPECT_GE(server.stepDue(), clock.now() + server.maxLag);
    for (int i = acknowledged; i < server.frameNumber; ++i)
        pb->send(CmAck, QByteArray());
    ASSERT_TRUE(waitUntil([&] { return server.waitingSlot == 0; }));
    EXPECT_EQ(server.stepDue(), clock.now() + 26);
}

// The player a hold waits for leaves: the hold ends as any hold ends, once
// everyone still there has acknowledged the last frame, and the frame clock
// starts again from that moment. The time the game stood still makes no
// burst of frames, and the frames after it keep their period.
TEST_F(ServerTest, AHoldWhosePlayerLeavesEndsLikeAnyHoldWithoutABurstOfFrames)
{
    ManualClock clock(100000);
    Players players = startGameOf(3);
    auto &pa = players.a, &pb = players.b, &pc = players.c;
    const uint32_t b = players.slotB, c = players.slotC;
    // No frame has gone out yet: Boris and Clara acknowledge none by themselves.
    pb->autoAck = pc->autoAck = false;
    const SClient *anna = server.client(int(players.slotA));

    // Steps at the armed times until a hold begins. Anna acknowledges every
    // frame; Clara, unless she lags too, all but the last claraBehind.
    int claraAcked = 0;
    const auto runUntilHold = [&](int claraBehind) {
        while (server.waitingSlot == 0) {
            clock.set(server.stepDue());
            server.step();
            for (; claraAcked < server.frameNumber - claraBehind; ++claraAcked)
                pc->send(CmAck, QByteArray());
            ASSERT_TRUE(waitUntil([&] { return anna->acknowledged == uint32_t(server.frameNumber); }));
        }
    };
    // The frames after a hold: the first once more than a period has passed
    // since its end, then one every period, one at each armed step.
    const auto expectFramesAtThePeriod = [&] {
        const int first = server.frameNumber;
        const qint64 resumed = clock.now();
        for (int n = 1; n <= 8; ++n) {
            clock.set(server.stepDue());
            server.step();
            ASSERT_EQ(server.frameNumber, first + n);
            ASSERT_TRUE(waitUntil([&] { return anna->acknowledged == uint32_t(server.frameNumber); }));
        }
        EXPECT_EQ(clock.now(), resumed + server.period + 1 + 7 * server.period);
    };

    // The hold waits for Boris, while Clara is a few frames behind.
    runUntilHold(5);
    ASSERT_EQ(server.waitingSlot, int(b));
    const int held = server.frameNumber;
    clock.advance(300);
    pb->close();
    ASSERT_TRUE(pa->waitFor(SmClientLost));
    barrier(*pa);
    EXPECT_NE(server.waitingSlot, 0) << "the hold ended while Clara was still behind";
    EXPECT_EQ(server.frameNumber, held);
    // Her acknowledgements end it, and the clock restarts there.
    clock.advance(200);
    for (; claraAcked < held; ++claraAcked)
        pc->send(CmAck, QByteArray());
    ASSERT_TRUE(waitUntil([&] { return server.waitingSlot == 0; }));
    barrier(*pa);
    EXPECT_EQ(server.frameNumber, held);
    expectFramesAtThePeriod();

    // Now the hold waits for Clara, and Anna is up to date: Clara's
    // departure ends it at once.
    runUntilHold(1 << 20);
    ASSERT_EQ(server.waitingSlot, int(c));
    const int heldAgain = server.frameNumber;
    clock.advance(600);
    pc->close();
    ASSERT_TRUE(waitUntil([&] { return !server.client(int(c)); }));
    ASSERT_TRUE(waitUntil([&] { return server.waitingSlot == 0; }));
    barrier(*pa);
    EXPECT_EQ(server.frameNumber, heldAgain);
    expectFramesAtThePeriod();

    // Anna got every frame once, in order, and no more than the clock made.
    ASSERT_TRUE(pa->waitFor(SmFrame, server.frameNumber));
    std::vector<uint32_t> numbers;
    frames(*pa, &numbers);
    ASSERT_EQ(numbers.size(), size_t(server.frameNumber));
    for (size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], uint32_t(i));
}

TEST_F(ServerTest, PingsEvery200MsFeedARingOfTenRoundTrips)
{
    ManualClock clock(5000);
    open(1);
    uint32_t a = 0;
    auto pa = join(QStringLiteral("anna"), &a);
    pa->autoAck = true;
    startGame({pa.get()});
    const int before = pa->count(SmPing);

    clock.advance(199);
    server.step();
    barrier(*pa);
    EXPECT_EQ(pa->count(SmPing), before);
    clock.advance(1);
    server.step();
    ASSERT_TRUE(pa->waitFor(SmPing, before + 1));

    // Answered 30 ms later: the mean over the ten slots of the ring is 3.
    clock.advance(30);
    pa->send(CmPingReply, QByteArray());
    ASSERT_TRUE(pa->waitFor(SmLatency));
    uint32_t slot = 0;
    int32_t latency = -1;
    const QByteArray lat = pa->last(SmLatency);
    ASSERT_TRUE(decodeLatency(lat.constData(), lat.size(), slot, latency));
    EXPECT_EQ(slot, a);
    EXPECT_EQ(latency, 3);

    // The next ping comes 200 ms after the answer; none while it is unanswered.
    clock.advance(199);
    server.step();
    barrier(*pa);
    EXPECT_EQ(pa->count(SmPing), before + 1);
    clock.advance(1);
    server.step();
    ASSERT_TRUE(pa->waitFor(SmPing, before + 2));
    clock.advance(1000);
    server.step();
    barrier(*pa);
    EXPECT_EQ(pa->count(SmPing), before + 2);

    // Answered after 1000 ms: the ring holds 30 and 1000, the mean is 103.
    pa->send(CmPingReply, QByteArray());
    ASSERT_TRUE(pa->waitFor(SmLatency, 2));
    const QByteArray lat2 = pa->last(SmLatency);
    ASSERT_TRUE(decodeLatency(lat2.constData(), lat2.size(), slot, latency));
    EXPECT_EQ(latency, 103);
    EXPECT_EQ(server.client(int(a))->latency, 103);
}

// A ping reply counts only as the answer to the ping that went out. Replies
// nobody asked for (in the lobby before any ping went out, or a second
// answer to one ping) would each fill the ring with a time that is no round trip
// and send a latency message to every player.
TEST_F(ServerTest, PingRepliesNobodyAskedForAreIgnored)
{
    ManualClock clock(5000);
    open(2);
    uint32_t a = 0;
    auto pa = join(QStringLiteral("anna"), &a);
    auto pb = join(QStringLiteral("boris"));
    for (int i = 0; i < 20; ++i) {
        clock.advance(7);
        pa->send(CmPingReply, QByteArray());
    }
    barrier(*pa);
    barrier(*pb);
    EXPECT_EQ(pb->count(SmLatency), 0);
    EXPECT_EQ(server.client(int(a))->latency, 0);

    pa->autoAck = true;
    pb->autoAck = true;
    startGame({pa.get(), pb.get()});
    clock.advance(200);
    server.step();
    ASSERT_TRUE(pa->waitFor(SmPing));
    clock.advance(50);
    pa->send(CmPingReply, QByteArray());
    ASSERT_TRUE(pb->waitFor(SmLatency));
    EXPECT_EQ(server.client(int(a))->latency, 5);
    // A second answer to the same ping changes nothing.
    clock.advance(100);
    pa->send(CmPingReply, QByteArray());
    barrier(*pa);
    barrier(*pb);
    EXPECT_EQ(pb->count(SmLatency), 1);
    EXPECT_EQ(server.client(int(a))->latency, 5);
}

TEST_F(ServerTest, FramesCarryWellFormedCommandsAtMost255AtATime)
{
    ManualClock clock(0);
    Players players = startGameOf(2);
    auto &pa = players.a, &pb = players.b;
    const uint32_t a = players.slotA, b = players.slotB;

    ByteWriter aim;
    writeCommandMessage(aim, CmdAim, aimPayload(65536, -65536));
    for (int i = 0; i < 300; ++i)
        pa->send(CmCommand, aim.data());
    pa->send(CmCommand, QByteArray("\x0f\x03\x01\x00\x02", 5)); // aim of three bytes
    pa->send(CmCommand, QByteArray("\x16\x00", 2));             // kind 22
    pa->send(CmCommand, QByteArray("\x15\x09hi\0", 5));         // length beyond the payload
    pa->send(CmCommand, QByteArray("\x10\x01\x32", 3));         // perk 50
    pb->send(CmCommand, QByteArray("\x00\x00", 2));
    barrier(*pa);
    barrier(*pb);
    EXPECT_EQ(server.pending.size(), 301u);

    clock.advance(26);
    server.step();
    clock.advance(25);
    server.step();
    ASSERT_TRUE(pa->waitFor(SmFrame, 2));
    const std::vector<CommandList> got = frames(*pa);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].size(), 255u);
    EXPECT_EQ(got[1].size(), 46u);
    int fromA = 0, fromB = 0;
    for (const CommandList &frame : got) {
        for (const GameCommand &c : frame) {
            if (c == GameCommand(a, CmdAim, aimPayload(65536, -65536)))
                ++fromA;
            else if (c == GameCommand(b, CmdMoveForwardOn))
                ++fromB;
        }
    }
    EXPECT_EQ(fromA, 300);
    EXPECT_EQ(fromB, 1);

    // A lost client's waiting commands go with it.
    pb->send(CmCommand, QByteArray("\x00\x00", 2));
    pb->send(CmCommand, QByteArray("\x02\x00", 2));
    pa->send(CmCommand, QByteArray("\x04\x00", 2));
    barrier(*pb);
    barrier(*pa);
    pb->close();
    ASSERT_TRUE(pa->waitFor(SmClientLost));
    clock.advance(25);
    server.step();
    ASSERT_TRUE(pa->waitFor(SmFrame, 3));
    EXPECT_EQ(frames(*pa).back(), (CommandList{GameCommand(a, CmdMoveLeftOn)}));

    // Game over: no more frames, readiness cleared.
    pa->send(CmGameOver, QByteArray());
    barrier(*pa);
    EXPECT_EQ(server.frameNumber, -1);
    EXPECT_FALSE(server.stepRunning());
    EXPECT_EQ(server.client(int(a))->ready, 0);
}

TEST_F(ServerTest, TheGameEndsWhenItsLastPlayerLeaves)
{
    ManualClock clock(0);
    Players players = startGameOf(2);
    auto &pa = players.a, &pb = players.b;
    const uint32_t a = players.slotA;

    // One player left: the game goes on for the other.
    pb->close();
    ASSERT_TRUE(pa->waitFor(SmClientLost));
    EXPECT_TRUE(server.stepRunning());
    EXPECT_EQ(server.frameNumber, 0);

    // Nobody left: the game is over and its frame clock stops.
    pa->close();
    ASSERT_TRUE(waitUntil([&] { return !server.client(int(a)); }));
    EXPECT_EQ(server.waitingSlot, 0);
    expectGameOverForGood(clock);
}

// Records go to the clients as they arrive, while frames wait in their
// queues: a seat, colour or person changed during a game would reach every
// peer at a different tick (the record's ready flag is the in-game unpause
// vote, its seat the set-up player a quest saves into). The server keeps
// lobby choices for the lobby.
TEST_F(ServerTest, LobbyChoicesDuringAGameAreIgnored)
{
    ManualClock clock(100000);
    Players players = startGameOf(2);
    auto &pa = players.a, &pb = players.b;
    const uint32_t b = players.slotB;
    // No longer ready: the lobby rules would let B choose again.
    pb->send(CmReady, encodeU8(0));
    barrier(*pb);

    struct Case {
        const char *name;
        int id;
        QByteArray payload;
    };
    const Case cases[] = {
        {"seat", CmSeat, encodeU32(0)},
        {"colour", CmColour, encodeColour(GColor(1.0f, 0.0f, 0.0f, 1.0f))},
        {"person", CmPerson, encodeU32(3)},
    };
    const SClient *before = server.client(int(b));
    const uint32_t seat = before->seat;
    const GColor colour = before->colour;
    const int32_t person = before->person;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int records = pa->count(SmClientRecord);
        pb->send(c.id, c.payload);
        barrier(*pb);
        barrier(*pa);
        EXPECT_EQ(pa->count(SmClientRecord), records);
        const SClient *now = server.client(int(b));
        EXPECT_EQ(now->seat, seat);
        EXPECT_EQ(now->colour, colour);
        EXPECT_EQ(now->person, person);
    }

    // Back in the lobby the choices count again.
    pa->send(CmGameOver, QByteArray());
    barrier(*pa);
    ASSERT_EQ(server.frameNumber, -1);
    const int records = pa->count(SmClientRecord);
    pb->send(CmPerson, encodeU32(3));
    ASSERT_TRUE(pa->waitFor(SmClientRecord, records + 1));
    EXPECT_EQ(lastRecord(*pa, b).person, 3);
}

// Once the frames flow, a ready flag cleared and set again is no new "go":
// it neither sends message 11 again nor restarts the frame clock, so a peer
// toggling it cannot hold every frame back.
TEST_F(ServerTest, ReadyAgainDuringAGameNeitherGoesAgainNorHoldsTheFrames)
{
    ManualClock clock(100000);
    Players players = startGameOf(2);
    auto &pa = players.a, &pb = players.b;
    ASSERT_EQ(pa->count(SmGo), 1);

    for (int expected = 1; expected <= 3; ++expected) {
        clock.advance(20);
        server.step();
        pb->send(CmReady, encodeU8(0));
        pb->send(CmReady, encodeU8(1));
        barrier(*pb);
        clock.advance(6); // 26 ms since the last frame, the toggle included
        server.step();
        EXPECT_EQ(server.frameNumber, expected);
    }
    barrier(*pa);
    EXPECT_EQ(pa->count(SmGo), 1);
}

// The first game over puts the server back in the lobby while slower peers
// still run their last frames; a player leaving then would stop them before
// their end (and their won mission's save). They hear of it after their own
// game over; peers already in the lobby hear of it at once.
TEST_F(ServerTest, APeerStillPlayingHearsOfADepartureAfterItsOwnGameOver)
{
    ManualClock clock(100000);
    Players players = startGameOf(3);
    auto &pa = players.a, &pb = players.b, &pc = players.c;
    const uint32_t b = players.slotB;

    pa->send(CmGameOver, QByteArray());
    barrier(*pa);
    ASSERT_EQ(server.frameNumber, -1);
    pb->close();
    ASSERT_TRUE(pa->waitFor(SmClientLost));
    barrier(*pc);
    EXPECT_EQ(pc->count(SmClientLost), 0) << "the slower peer heard of it before its end";

    pc->send(CmGameOver, QByteArray());
    ASSERT_TRUE(pc->waitFor(SmClientLost));
    const QByteArray lost = pc->last(SmClientLost);
    uint32_t slot = 0;
    ASSERT_TRUE(decodeSlot(lost.constData(), lost.size(), slot));
    EXPECT_EQ(slot, b);

    // In the lobby a departure is news for everyone at once.
    pa->close();
    ASSERT_TRUE(pc->waitFor(SmClientLost, 2));
    EXPECT_EQ(pa->count(SmClientLost), 1);
}

// Lobby news works the same way: a record carries the ready flag (the
// in-game unpause vote) and the seat a won quest mission is saved by, so a
// peer still running its last frames gets the records and the shared
// experience option as they stand after its own game over.
TEST_F(ServerTest, APeerStillPlayingGetsTheLobbyRecordsAfterItsOwnGameOver)
{
    ManualClock clock(100000);
    Players players = startGameOf(2);
    auto &pa = players.a, &pb = players.b;
    const uint32_t a = players.slotA;
    pa->send(CmGameOver, QByteArray());
    barrier(*pa);
    ASSERT_EQ(server.frameNumber, -1);

    const int records = pb->count(SmClientRecord);
    pa->send(CmSeat, encodeU32(0));
    pa->send(CmPerson, encodeU32(3));
    pa->send(CmSharedExp, encodeU8(1));
    ASSERT_TRUE(pa->waitFor(SmSharedExp));
    barrier(*pb);
    EXPECT_EQ(pb->count(SmClientRecord), records) << "a record reached a peer before its end";
    EXPECT_EQ(pb->count(SmSharedExp), 0);
    EXPECT_EQ(lastRecord(*pa, a).seat, 0u);

    pb->send(CmGameOver, QByteArray());
    ASSERT_TRUE(pb->waitFor(SmSharedExp));
    const ClientRecord r = lastRecord(*pb, a);
    EXPECT_EQ(r.seat, 0u);
    EXPECT_EQ(r.person, 3);
    EXPECT_EQ(pb->last(SmSharedExp), encodeU8(1));

    // Back in the lobby, news is for everyone at once.
    const int now = pb->count(SmClientRecord);
    pa->send(CmPerson, encodeU32(1));
    ASSERT_TRUE(pb->waitFor(SmClientRecord, now + 1));
    EXPECT_EQ(lastRecord(*pb, a).person, 1);
}

// A peer may drop its connection with a reset right after a message: the
// server learns of it while answering that message, with the answer half
// sent. What it does next must count the peer as gone.
TEST_F(ServerTest, APlayerWhoResetsRightAfterItsReadyStartsNoCountdown)
{
    open(2);
    auto pa = join(QStringLiteral("anna"));
    auto pb = join(QStringLiteral("boris"));
    pa->send(CmSeat, encodeU32(1));
    pb->send(CmSeat, encodeU32(2));
    pa->send(CmReady, encodeU8(1));
    barrier(*pa);
    barrier(*pb);
    pb->send(CmReady, encodeU8(1));
    pb->reset();
    ASSERT_TRUE(pa->waitFor(SmClientLost));
    settle(150); // several beats of the countdown
    EXPECT_FALSE(server.countdownRunning());
    EXPECT_EQ(pa->count(SmGameStart), 0);
    EXPECT_EQ(server.frameNumber, -1);
}

TEST_F(ServerTest, PlayersWhoseConnectionsFailUnderAFrameEndTheGame)
{
    ManualClock clock(0);
    Players players = startGameOf(2);
    const int a = int(players.slotA), b = int(players.slotB);
    players.a->reset();
    players.b->reset();
    clock.advance(26);
    server.step();
    ASSERT_TRUE(waitUntil([&] { return !server.client(a) && !server.client(b); }));
    expectGameOverForGood(clock);
}

// Frames carry at most 255 commands and the queue behind them is bounded.
// One player flooding it must not crowd out the others: their commands
// still go out, behind no more than that player's share of the queue.
TEST_F(ServerTest, APlayerFloodingCommandsCannotCrowdOutTheOthers)
{
    ManualClock clock(0);
    Players players = startGameOf(2);
    auto &pa = players.a, &pb = players.b;
    const uint32_t b = players.slotB;
    ByteWriter aim;
    writeCommandMessage(aim, CmdAim, aimPayload(65536, 65536));
    const QByteArray one = nettest::frame(CmCommand, aim.data());
    const GameCommand fromB(b, CmdMoveForwardOn);

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        QByteArray burst;
        for (int i = 0; i < Server::MaxPending + 10; ++i)
            burst += one;
        pa->sendRaw(burst);
        barrier(*pa);
        pb->send(CmCommand, QByteArray("\x00\x00", 2));
        barrier(*pb);
        const int before = pa->count(SmFrame);
        const int enough = Server::MaxPendingPerClient / MaxFrameCommands + 1;
        for (int n = 0; n < enough; ++n) {
            clock.advance(26);
            server.step();
        }
        ASSERT_TRUE(pa->waitFor(SmFrame, before + enough));
        const std::vector<CommandList> got = frames(*pa);
        int seen = 0;
        for (size_t f = size_t(before); f < got.size(); ++f)
            seen += int(std::count(got[f].begin(), got[f].end(), fromB));
        EXPECT_EQ(seen, 1);
    }
}

// A game over reaches the others as frames they already hold: a player whose
// own end does not follow within the grace was told of an end its frames do
// not reach (a false game over). It hears that the player who ended the game
// is lost, the lost-player end of the game, instead of waiting for ever; a
// player who did reach the end hears nothing of it.
TEST_F(ServerTest, APlayerWhoNeverReachesAGameOversEndHearsThatItsPlayerIsLost)
{
    ManualClock clock(100000);
    Players players = startGameOf(3);
    auto &pa = players.a, &pb = players.b, &pc = players.c;
    const uint32_t a = players.slotA;
    clock.advance(26);
    server.step();

    pa->send(CmGameOver, QByteArray());
    barrier(*pa);
    ASSERT_EQ(server.frameNumber, -1);
    pb->send(CmGameOver, QByteArray());
    barrier(*pb);

    clock.advance(server.endGrace);
    server.watch();
    barrier(*pc);
    EXPECT_EQ(pc->count(SmClientLost), 0) << "told before its grace was over";
    clock.advance(1);
    server.watch();
    ASSERT_TRUE(pc->waitFor(SmClientLost));
    const QByteArray lost = pc->last(SmClientLost);
    uint32_t slot = 0;
    ASSERT_TRUE(decodeSlot(lost.constData(), lost.size(), slot));
    EXPECT_EQ(slot, a);
    barrier(*pa);
    barrier(*pb);
    EXPECT_EQ(pa->count(SmClientLost) + pb->count(SmClientLost), 0);
    // Nobody is dropped for it, and it is told once.
    clock.advance(server.endGrace + 1);
    server.watch();
    barrier(*pc);
    EXPECT_EQ(pc->count(SmClientLost), 1);
    EXPECT_TRUE(pa->connected() && pb->connected() && pc->connected());
}

// The server runs in the host's process, which can stand still (a map
// loading for the host's own game): messages of the peers then wait unread,
// and the time it stood still does not count as their silence. A peer that
// stays silent afterwards is still dropped.
TEST_F(ServerTest, TheHostsOwnStallIsNoPeersSilence)
{
    server.peerTimeout = 400;
    open(2);
    auto talker = join(QStringLiteral("talker"));
    talker->autoPong = true;
    uint32_t quiet = 0;
    auto silent = join(QStringLiteral("silent"), &quiet);
    settle(150);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200)); // the whole process stands still
    settle(150);
    EXPECT_TRUE(talker->connected());
    EXPECT_TRUE(silent->connected()) << "dropped for the host's own stall";
    ASSERT_TRUE(waitUntil([&] { return silent->closed(); }, 3000));
    EXPECT_TRUE(talker->connected());
    EXPECT_TRUE(talker->waitFor(SmClientLost));
    EXPECT_EQ(talker->last(SmClientLost), encodeU32(quiet));
}

// The host's console names a dropped player as he is called, a '%' in his
// name and all: the name never takes the place of the message's figures.
TEST_F(ServerTest, ADroppedPlayerIsNamedAsHeIsCalled)
{
    Console lines;
    ManualClock clock(100000);
    open(1);
    auto peer = join(QStringLiteral("R%1 D%2"));
    clock.advance(server.peerTimeout + 1);
    server.watch();
    ASSERT_FALSE(lines.lines.isEmpty());
    EXPECT_EQ(lines.lines.last(), QStringLiteral("   R%1 D%2 sent nothing for ") + QString::number(server.peerTimeout + 1) +
                                      QStringLiteral(" ms: dropped"));
}
