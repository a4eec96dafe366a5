// The protocol's messages byte by byte: sizes, padding, the selected weapon
// of the hello's player blocks, and tables of malformed messages that every
// decoder must refuse.

#include "engine/bytes.h"
#include "engine/codec.h"
#include "game/protocol.h"

#include <QByteArray>
#include <functional>
#include <gtest/gtest.h>

using namespace protocol;

namespace {

// Reads the 32-bit value at offset through ByteReader, so it uses the protocol's own byte order.
uint32_t u32At(const QByteArray &bytes, int offset)
{
    ByteReader r(bytes.constData() + offset, 4);
    uint32_t v = 0;
    r.u32(v);
    return v;
}

// Overwrites the four bytes at offset with value as encoded by ByteWriter. The malformed-message
// tables use it to spoil one field at a time.
void putU32(QByteArray &bytes, int offset, uint32_t value)
{
    ByteWriter w;
    w.u32(value);
    bytes.replace(offset, 4, w.data());
}

ServerHello questHello()
{
    // Every record differs: experience 1000, 2000 and 3000; selected weapons 2, 3 and 4 with ammo
    // 40, 80 and 120; grenades 1 to 3. Mission 102 is available, so setupOpenFlag gives 0.
    ServerHello h;
    h.versionA = ownVersionA();
    h.versionB = ownVersionB();
    h.episode = 1;
    h.mission = 2;
    h.gameName = QStringLiteral("e1m2");
    h.setup.difficulty = 2;
    h.setup.sharedExp = 1;
    for (int i = 1; i <= 3; ++i) {
        SetupPlayer *p = h.setup.addPlayer(i);
        p->name = QStringLiteral("soldier %1").arg(i);
        p->person = i;
        p->colour = GColor(0.25f * i, 0.5f, 0.0f, 1.0f);
        MissionRecord *r = p->mission(102);
        r->available = 1;
        r->experience = 1000u * uint32_t(i);
        r->currentWeapon = uint32_t(i + 1); // 2, 3, 4: what the host's soldiers hold
        r->perks[3] = 2;
        r->weapons[1] = 1;
        r->weapons[uint32_t(i + 1)] = 1;
        r->ammo[uint32_t(i + 1)] = 40 * i;
        r->secondGun = 1;
        r->grenades = uint32_t(i);
    }
    h.setupOpen = setupOpenFlag(h.setup, 1);
    return h;
}

} // namespace

TEST(ProtocolTest, ClientHelloIsExactly104BytesAndCutsLongNamesAfterConversion)
{
    ClientHello h;
    h.versionA = 1;
    h.versionB = 0;
    // 70 Cyrillic letters: one CP1251 byte each, cut to 63 and a NUL.
    h.name = QString(70, QChar(0x0416));
    // The name is converted to CP1251 before it is cut, so the field holds 63 one-byte letters and
    // a NUL at 40 + 63 = 103, the hello's last byte.
    const QByteArray bytes = encodeClientHello(h);
    ASSERT_EQ(bytes.size(), ClientHelloSize);
    // Layout: the product with its NUL at offset 0, versionA at 32, versionB at 36, and the
    // 64-byte name field at 40.
    EXPECT_EQ(bytes.left(9), QByteArray("Zorvamet\0", 9));
    EXPECT_EQ(u32At(bytes, 32), 1u);
    EXPECT_EQ(u32At(bytes, 36), 0u);
    EXPECT_EQ(bytes.at(40 + 62), toCp1251(QString(QChar(0x0416))).at(0));
    EXPECT_EQ(bytes.at(40 + 63), '\0');

    ClientHello back;
    ASSERT_TRUE(decodeClientHello(bytes.constData(), bytes.size(), back));
    EXPECT_EQ(back.product, QStringLiteral("Zorvamet"));
    EXPECT_EQ(back.name, QString(63, QChar(0x0416)));

    // A hello one byte short or long, or a name field without its NUL.
    EXPECT_FALSE(decodeClientHello(bytes.constData(), 103, back));
    const QByteArray longer = bytes + '\0';
    EXPECT_FALSE(decodeClientHello(longer.constData(), longer.size(), back));
    QByteArray unterminated = bytes;
    unterminated.replace(40, 64, QByteArray(64, 'x'));
    EXPECT_FALSE(decodeClientHello(unterminated.constData(), unterminated.size(), back));
}

TEST(ProtocolTest, ServerHelloCarriesEveryPlayerRecordWithItsSelectedWeapon)
{
    const ServerHello h = questHello();
    const QByteArray bytes = encodeServerHello(h);
    // One fixed part plus one block for each player.
    ASSERT_EQ(bytes.size(), ServerHelloSize + 3 * HelloPlayerSize);
    // Fixed part: offset 40 holds 25 although questHello never sets it. Then 44 is the difficulty,
    // 48 the shared-experience byte with three zero padding bytes, 52 the episode, 56 the mission,
    // 92 the player count, and 96 the set-up flag with its padding.
    EXPECT_EQ(u32At(bytes, 40), 25u);
    EXPECT_EQ(u32At(bytes, 44), 2u);
    EXPECT_EQ(uint8_t(bytes.at(48)), 1);
    EXPECT_EQ(bytes.mid(49, 3), QByteArray(3, '\0'));
    EXPECT_EQ(u32At(bytes, 52), 1u);
    EXPECT_EQ(u32At(bytes, 56), 2u);
    EXPECT_EQ(u32At(bytes, 92), 3u);
    EXPECT_EQ(uint8_t(bytes.at(96)), 0); // the quest went past its first mission
    EXPECT_EQ(bytes.mid(97, 3), QByteArray(3, '\0'));
    // Block i starts at ServerHelloSize + i * HelloPlayerSize. Experience sits at 84, the selected
    // weapon at 88, and three zero padding bytes at 373.
    for (int i = 0; i < 3; ++i) {
        const int block = ServerHelloSize + i * HelloPlayerSize;
        EXPECT_EQ(u32At(bytes, block + 84), 1000u * uint32_t(i + 1)) << "experience";
        EXPECT_EQ(u32At(bytes, block + 88), uint32_t(i + 2)) << "selected weapon";
        EXPECT_EQ(bytes.mid(block + 373, 3), QByteArray(3, '\0')) << "padding";
    }

    ServerHello back;
    ASSERT_TRUE(decodeServerHello(bytes.constData(), bytes.size(), back));
    EXPECT_EQ(back.gameName, QStringLiteral("e1m2"));
    EXPECT_EQ(back.setup.difficulty, 2u);
    EXPECT_EQ(back.setup.sharedExp, 1);
    ASSERT_EQ(back.setup.playerCount(), 3);
    for (int i = 1; i <= 3; ++i) {
        const SetupPlayer *sent = h.setup.player(i);
        const SetupPlayer *got = back.setup.player(i);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->name, sent->name);
        EXPECT_EQ(got->person, sent->person);
        // The whole record arrives: a soldier rebuilt from it is the host's.
        EXPECT_EQ(*got->mission(102), *sent->mission(102)) << "player " << i;
    }
}

TEST(ProtocolTest, ServerHelloOutsideQuestsLeavesTheRecordBytesZeroAndZeroPlayersIsEmpty)
{
    ServerHello h;
    h.gameName = QStringLiteral("survival");
    SetupPlayer *p = h.setup.addPlayer(1);
    // A weapon selected in mission 101 is still not sent: outside a quest, every block byte from
    // offset 84 on is zero.
    p->mission(101)->currentWeapon = 3;
    const QByteArray bytes = encodeServerHello(h);
    ASSERT_EQ(bytes.size(), ServerHelloSize + HelloPlayerSize);
    EXPECT_EQ(bytes.mid(ServerHelloSize + 84), QByteArray(HelloPlayerSize - 84, '\0'));

    h.setup.players.clear();
    const QByteArray empty = encodeServerHello(h);
    ASSERT_EQ(empty.size(), ServerHelloSize);
    ServerHello back;
    // The stale player must be gone after decoding, so the decoder replaces the set-up rather than
    // adding to it.
    back.setup.addPlayer(1);
    ASSERT_TRUE(decodeServerHello(empty.constData(), empty.size(), back));
    EXPECT_EQ(back.setup.playerCount(), 0);
}

TEST(ProtocolTest, MalformedServerHellosAreRefused)
{
    // Each case spoils one field of a good quest hello. Decoding must fail and leave the output
    // untouched.
    const QByteArray good = encodeServerHello(questHello());
    struct Case {
        const char *name;
        std::function<void(QByteArray &)> spoil;
    };
    const Case cases[] = {
        {"shorter than its fixed part", [](QByteArray &b) { b.truncate(99); }},
        {"a player block cut short", [](QByteArray &b) { b.chop(1); }},
        {"a byte past the last block", [](QByteArray &b) { b.append('\0'); }},
        {"count larger than the blocks", [](QByteArray &b) { putU32(b, 92, 4); }},
        {"sixteen players", [](QByteArray &b) {
             // Sixteen blocks are present (3 + 13), so the size agrees and only the count is out
             // of range.
             putU32(b, 92, 16);
             b.append(QByteArray(13 * HelloPlayerSize, '\0'));
         }},
        {"count near the 32-bit limit", [](QByteArray &b) { putU32(b, 92, 0xffffffffu); }},
        {"episode 8", [](QByteArray &b) { putU32(b, 52, 8); }},
        {"mission 0 of a quest", [](QByteArray &b) { putU32(b, 56, 0); }},
        {"mission 13", [](QByteArray &b) { putU32(b, 56, 13); }},
        {"difficulty 3", [](QByteArray &b) { putU32(b, 44, 3); }},
        {"game name with a separator", [](QByteArray &b) { b.replace(60, 7, QByteArray("../x\0\0\0", 7)); }},
        {"empty game name", [](QByteArray &b) { b[60] = '\0'; }},
        {"game name without its NUL", [](QByteArray &b) { b.replace(60, 32, QByteArray(32, 'e')); }},
        {"player name without its NUL", [](QByteArray &b) { b.replace(100, 64, QByteArray(64, 'n')); }},
        {"person 5", [](QByteArray &b) { putU32(b, 100 + 80, 5); }},
        {"selected weapon 5", [](QByteArray &b) { putU32(b, 100 + 88, 5); }},
        {"perk level 6", [](QByteArray &b) { putU32(b, 100 + 92, 6); }},
        {"set-up flag 2", [](QByteArray &b) { b[96] = 2; }},
    };
    for (const Case &c : cases) {
        QByteArray bytes = good;
        c.spoil(bytes);
        ServerHello back;
        // A preset gameName shows whether a refused hello wrote anything.
        back.gameName = QStringLiteral("untouched");
        EXPECT_FALSE(decodeServerHello(bytes.constData(), bytes.size(), back)) << c.name;
        EXPECT_EQ(back.gameName, QStringLiteral("untouched")) << c.name;
    }
}

TEST(ProtocolTest, ClientRecordLayoutAndMalformedRecords)
{
    ClientRecord r;
    r.slot = 7;
    r.name = QStringLiteral("anna");
    r.seat = 2;
    r.colour = GColor(1.0f, 0.0f, 0.5f, 1.0f);
    r.person = 4;
    r.ready = 1;
    r.local = 1;
    // Layout: slot at 0, name from 4 to 67, seat 68, colour from 72, person 88, ready 92, local
    // 93, and two zero padding bytes at 94 and 95.
    const QByteArray bytes = encodeClientRecord(r);
    ASSERT_EQ(bytes.size(), ClientRecordSize);
    EXPECT_EQ(u32At(bytes, 0), 7u);
    EXPECT_EQ(u32At(bytes, 68), 2u);
    EXPECT_EQ(u32At(bytes, 88), 4u);
    EXPECT_EQ(uint8_t(bytes.at(92)), 1);
    EXPECT_EQ(uint8_t(bytes.at(93)), 1);
    EXPECT_EQ(bytes.mid(94), QByteArray(2, '\0'));

    ClientRecord back;
    // The third argument is the set-up's player count, 2 here, against which the seat is checked.
    ASSERT_TRUE(decodeClientRecord(bytes.constData(), bytes.size(), 2, back));
    EXPECT_EQ(back.name, r.name);
    EXPECT_EQ(back.colour, r.colour);

    struct Case {
        const char *name;
        std::function<void(QByteArray &)> spoil;
    };
    // Slots 1 to 15 are accepted, and seat 3 is beyond the two seats. The colour case overwrites
    // the first four colour bytes with bytes that do not read as a number.
    const Case cases[] = {
        {"one byte short", [](QByteArray &b) { b.chop(1); }},
        {"slot 0", [](QByteArray &b) { putU32(b, 0, 0); }},
        {"slot 16", [](QByteArray &b) { putU32(b, 0, 16); }},
        {"slot 200", [](QByteArray &b) { putU32(b, 0, 200); }},
        {"seat beyond the set-up", [](QByteArray &b) { putU32(b, 68, 3); }},
        {"person 5", [](QByteArray &b) { putU32(b, 88, 5); }},
        {"person -2", [](QByteArray &b) { putU32(b, 88, uint32_t(-2)); }},
        {"ready 2", [](QByteArray &b) { b[92] = 2; }},
        {"a colour that is no number", [](QByteArray &b) { b.replace(72, 4, QByteArray("\0\0\xc0\x7f", 4)); }},
        {"name without its NUL", [](QByteArray &b) { b.replace(4, 64, QByteArray(64, 'a')); }},
    };
    for (const Case &c : cases) {
        QByteArray spoilt = bytes;
        c.spoil(spoilt);
        EXPECT_FALSE(decodeClientRecord(spoilt.constData(), spoilt.size(), 2, back)) << c.name;
    }
}

TEST(ProtocolTest, TextsNeedTheirNulAndStopThere)
{
    QString text;
    // The decoded text ends at the first NUL and the bytes after it are ignored. A buffer without
    // a NUL, an empty one included, is refused.
    const QByteArray good("hello\0rest", 10);
    ASSERT_TRUE(decodeText(good.constData(), good.size(), text));
    EXPECT_EQ(text, QStringLiteral("hello"));
    EXPECT_FALSE(decodeText("hello", 5, text));
    EXPECT_FALSE(decodeText("", 0, text));

    uint32_t slot = 0;
    const QByteArray clientText = encodeClientText(3, "hi");
    ASSERT_TRUE(decodeClientText(clientText.constData(), clientText.size(), slot, text));
    EXPECT_EQ(slot, 3u);
    EXPECT_EQ(text, QStringLiteral("hi"));
    // Slot 16 is refused, and so is a client text missing its final NUL byte.
    QByteArray badSlot = clientText;
    putU32(badSlot, 0, 16);
    EXPECT_FALSE(decodeClientText(badSlot.constData(), badSlot.size(), slot, text));
    EXPECT_FALSE(decodeClientText(clientText.constData(), clientText.size() - 1, slot, text));

    // Long texts are cut to what the server relays.
    EXPECT_EQ(encodeText(QString(5000, 'a')).size(), MaxTextBytes);
}

TEST(ProtocolTest, SmallMessagesCheckTheirLengthAndRange)
{
    uint32_t slot = 0, seed = 0, period = 0;
    int32_t latency = 0;
    // A latency message holds a slot and a value in LatencySize bytes. Four bytes or slot 16 are
    // refused.
    const QByteArray lat = encodeLatency(15, 87);
    ASSERT_EQ(lat.size(), LatencySize);
    ASSERT_TRUE(decodeLatency(lat.constData(), lat.size(), slot, latency));
    EXPECT_EQ(slot, 15u);
    EXPECT_EQ(latency, 87);
    EXPECT_FALSE(decodeLatency(lat.constData(), 4, slot, latency));
    const QByteArray lat16 = encodeLatency(16, 1);
    EXPECT_FALSE(decodeLatency(lat16.constData(), lat16.size(), slot, latency));

    // decodeSlot needs four bytes holding a slot from 1 to 15.
    const QByteArray s = encodeU32(15);
    EXPECT_TRUE(decodeSlot(s.constData(), 4, slot));
    const QByteArray s0 = encodeU32(0), s16 = encodeU32(16);
    EXPECT_FALSE(decodeSlot(s0.constData(), 4, slot));
    EXPECT_FALSE(decodeSlot(s16.constData(), 4, slot));
    EXPECT_FALSE(decodeSlot(s.constData(), 3, slot));

    // A game start holds the seed, then the period. Seven bytes are too few.
    const QByteArray start = encodeGameStart(0xdeadbeef, 25);
    ASSERT_TRUE(decodeGameStart(start.constData(), start.size(), seed, period));
    EXPECT_EQ(seed, 0xdeadbeefu);
    EXPECT_EQ(period, 25u);
    EXPECT_FALSE(decodeGameStart(start.constData(), 7, seed, period));

    GColor c;
    const QByteArray colour = encodeColour(GColor(2.0f, -1.0f, 0.5f, 1.0f));
    ASSERT_TRUE(decodeColour(colour.constData(), colour.size(), c));
    EXPECT_EQ(c, GColor(1.0f, 0.0f, 0.5f, 1.0f)); // clamped into 0..1
}

TEST(ProtocolTest, CommandMessagesMustBeWellFormedKnownKindsOfTheirLength)
{
    struct Case {
        const char *name;
        QByteArray message;
        bool ok;
    };
    // A command message is a kind byte, a length byte and exactly that many payload bytes. On
    // success the player comes from the argument, 4 here. Aim needs four bytes, kind 22 is
    // unknown, a 128-byte chat is refused, and 49 is the highest perk accepted.
    const Case cases[] = {
        {"move forward", QByteArray("\x00\x00", 2), true},
        {"aim, four bytes", QByteArray("\x0f\x04\x01\x00\x02\x00", 6), true},
        {"chat", QByteArray("\x15\x03hi\0", 5), true},
        {"aim with three bytes", QByteArray("\x0f\x03\x01\x00\x02", 5), false},
        {"kind 22", QByteArray("\x16\x00", 2), false},
        {"length byte beyond the payload", QByteArray("\x15\x05hi\0", 5), false},
        {"bytes after the payload", QByteArray("\x00\x00\x00", 3), false},
        {"no length byte", QByteArray("\x00", 1), false},
        {"chat of 128 bytes", QByteArray("\x15\x80", 2) + QByteArray(128, 'a'), false},
        {"perk 49", QByteArray("\x10\x01\x31", 3), true},
        // A perk number that every peer would stop its game on.
        {"perk 50", QByteArray("\x10\x01\x32", 3), false},
        {"perk 255", QByteArray("\x10\x01\xff", 3), false},
    };
    for (const Case &c : cases) {
        GameCommand command;
        EXPECT_EQ(decodeCommandMessage(c.message.constData(), c.message.size(), 4, command), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(command.player, 4u) << c.name;
        }
    }
}

TEST(ProtocolTest, FramesAreCheckedCommandByCommand)
{
    // Frame layout: a 32-bit frame number, always 9 here, a 32-bit command count, then commands of
    // slot byte, kind byte, length byte and payload.
    auto frame = [](uint32_t count, const QByteArray &commands) {
        ByteWriter w;
        w.u32(9);
        w.u32(count);
        w.bytes(commands);
        return w.data();
    };
    // 256 three-byte commands from slot 1 with no payload, for the two count-limit cases.
    QByteArray full;
    for (int i = 0; i < 256; ++i)
        full += QByteArray("\x01\x00\x00", 3);
    struct Case {
        const char *name;
        QByteArray message;
        bool ok;
    };
    // The count must match the payload exactly and be at most 255. Every command needs a slot from
    // 1 to 15 and a valid kind and length. Seven bytes cannot hold the 8-byte header.
    const Case cases[] = {
        {"no commands", frame(0, QByteArray()), true},
        {"two commands", frame(2, QByteArray("\x01\x00\x00\x0f\x0f\x04\x01\x00\x02\x00", 10)), true},
        {"count beyond the payload", frame(3, QByteArray("\x01\x00\x00", 3)), false},
        {"count near the 32-bit limit", frame(0xffffffffu, QByteArray("\x01\x00\x00", 3)), false},
        {"payload cut inside a command", frame(1, QByteArray("\x01\x15\x05hi", 5)), false},
        {"bytes after the last command", frame(1, QByteArray("\x01\x00\x00\x00", 4)), false},
        {"slot 0", frame(1, QByteArray("\x00\x00\x00", 3)), false},
        {"slot 16", frame(1, QByteArray("\x10\x00\x00", 3)), false},
        {"slot 200", frame(1, QByteArray("\xc8\x00\x00", 3)), false},
        {"kind 22", frame(1, QByteArray("\x01\x16\x00", 3)), false},
        {"payload of 128 bytes", frame(1, QByteArray("\x01\x15\x80", 3) + QByteArray(128, 'a')), false},
        {"256 commands", frame(256, full), false},
        {"255 commands", frame(255, full.left(255 * 3)), true},
        {"shorter than its header", QByteArray(7, '\0'), false},
    };
    for (const Case &c : cases) {
        uint32_t number = 0;
        CommandList commands;
        EXPECT_EQ(decodeFrame(c.message.constData(), c.message.size(), number, commands), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(number, 9u) << c.name;
        }
    }
}

TEST(ProtocolTest, SetupIsOpenUntilTheQuestPassesItsFirstMission)
{
    GameSetup setup;
    setup.addPlayer(1);
    setup.addPlayer(2);
    // Survival (0) is always open. A quest (1) stays open until a player's mission 102 record is
    // available.
    EXPECT_EQ(setupOpenFlag(setup, 0), 1);
    EXPECT_EQ(setupOpenFlag(setup, 1), 1);
    setup.player(1)->mission(102)->available = 1;
    EXPECT_EQ(setupOpenFlag(setup, 1), 0);
    EXPECT_EQ(setupOpenFlag(setup, 0), 1); // survival always lets players choose
}
