/*
 * Encodes and decodes the network messages: the hellos, client records, small value messages, chat
 * text, game commands and frames. Each encoder writes fixed fields through ByteWriter. Each
 * decoder checks the length, reads into a local value, checks every range, and only then assigns
 * its output, so a rejected message leaves the output as it was. Player blocks use the game set-up
 * serialisers, and text fields are converted to and from CP1251.
 */
#include "game/protocol.h"

#include "engine/bytes.h"
#include "engine/codec.h"
#include "world/game.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace protocol {

namespace {

// A fixed text field that must hold its NUL.
bool readField(ByteReader &in, QString &out, size_t size)
{
    QByteArray raw;
    // A field without a NUL is rejected instead of being read as text that runs to the field's
    // end.
    if (!in.bytes(raw, size) || !raw.contains('\0'))
        return false;
    out = fromCp1251Field(raw.constData(), size);
    return true;
}

bool isFlag(uint8_t v)
{
    return v <= 1;
}

bool isSlot(uint32_t slot)
{
    // Slots are numbered from 1, so 0 is refused.
    return slot >= 1 && slot <= uint32_t(MaxPlayerSlot);
}

bool isMission(uint32_t episode, uint32_t mission)
{
    if (episode == 0)
        return true; // survival or a custom map: the mission is not used
    return episode <= uint32_t(GameSetup::EpisodeCount) && mission >= 1
        && mission <= uint32_t(GameSetup::MissionsPerEpisode);
}

// A colour field with every component clamped to 0..1.
bool readColour(ByteReader &in, GColor &colour)
{
    // readColor already rejects short or non-finite input; the clamp then keeps each component in
    // 0..1.
    GColor c;
    if (!readColor(in, c))
        return false;
    float v[4] = {c.r, c.g, c.b, c.a};
    for (float &f : v)
        f = std::min(1.0f, std::max(0.0f, f));
    colour = GColor(v);
    return true;
}

} // namespace

uint32_t ownVersionA()
{
    return uint32_t(g_versionMajor);
}

uint32_t ownVersionB()
{
    return uint32_t(g_versionMinor);
}

// ---------------------------------------------------------------- client hello

QByteArray encodeClientHello(const ClientHello &hello)
{
    ByteWriter w;
    w.fixedText(hello.product, ProductSize);
    w.u32(hello.versionA);
    w.u32(hello.versionB);
    w.fixedText(hello.name, NameSize);
    return w.data();
}

bool decodeClientHello(const char *data, int length, ClientHello &hello)
{
    if (length != ClientHelloSize)
        return false;
    ByteReader in(data, size_t(length));
    ClientHello h;
    if (!readField(in, h.product, ProductSize) || !in.u32(h.versionA) || !in.u32(h.versionB)
        || !readField(in, h.name, NameSize))
        return false;
    hello = h;
    return true;
}

// ---------------------------------------------------------------- server hello

uint8_t setupOpenFlag(const GameSetup &setup, int episode)
{
    // Survival and custom maps are always open. In a campaign the set-up stays open only until the
    // first player has reached episode 1, mission 2 (key 102); with no players it is open too.
    if (episode == 0)
        return 1;
    const SetupPlayer *first = setup.players.empty() ? nullptr : &setup.players.begin()->second;
    const MissionRecord *second = first ? first->mission(GameSetup::missionKey(1, 2)) : nullptr;
    return second && second->available ? 0 : 1;
}

QByteArray encodeServerHello(const ServerHello &hello)
{
    ByteWriter w;
    w.fixedText(hello.product, ProductSize);
    w.u32(hello.versionA);
    w.u32(hello.versionB);
    w.u32(hello.period);
    w.u32(hello.setup.difficulty);
    w.u8(hello.setup.sharedExp);
    w.zeros(3);
    w.u32(hello.episode);
    w.u32(hello.mission);
    w.fixedText(hello.gameName, GameNameSize);
    // At most MaxPlayers blocks are sent, and the count written matches the blocks that follow.
    const int count = std::min(hello.setup.playerCount(), int(GameSetup::MaxPlayers));
    w.u32(uint32_t(count));
    w.u8(hello.setupOpen);
    w.zeros(3);
    const int key = hello.missionKey();
    int written = 0;
    for (const auto &entry : hello.setup.players) {
        if (written == count)
            break;
        writeHelloPlayer(w, entry.second, key);
        ++written;
    }
    return w.data();
}

bool decodeServerHello(const char *data, int length, ServerHello &hello)
{
    if (length < ServerHelloSize)
        return false;
    ByteReader in(data, size_t(length));
    ServerHello h;
    uint32_t difficulty = 0, count = 0;
    uint8_t sharedExp = 0;
    if (!readField(in, h.product, ProductSize) || !in.u32(h.versionA) || !in.u32(h.versionB) || !in.u32(h.period)
        || !in.u32(difficulty) || !in.u8(sharedExp) || !in.skip(3) || !in.u32(h.episode) || !in.u32(h.mission)
        || !readField(in, h.gameName, GameNameSize) || !in.u32(count) || !in.u8(h.setupOpen) || !in.skip(3))
        return false;
    // The count is checked before the multiplication, and the product is taken in size_t, so a
    // huge count cannot wrap. Two players need exactly two player blocks after the header, with no
    // trailing bytes.
    if (count > uint32_t(GameSetup::MaxPlayers) || in.remaining() != size_t(count) * HelloPlayerSize)
        return false;
    // The game name is checked with isSafeFileName so that it can safely become part of a path.
    if (difficulty >= uint32_t(GameSetup::DifficultyCount) || !isFlag(sharedExp) || !isFlag(h.setupOpen)
        || !isMission(h.episode, h.mission) || !isSafeFileName(h.gameName))
        return false;
    h.setup.difficulty = difficulty;
    h.setup.sharedExp = sharedExp;
    const int key = h.missionKey();
    // Players are numbered from 1 in the order they were read.
    for (uint32_t i = 1; i <= count; ++i) {
        SetupPlayer player;
        if (!readHelloPlayer(in, player, key))
            return false;
        h.setup.players[int(i)] = std::move(player);
    }
    hello = std::move(h);
    return true;
}

// ---------------------------------------------------------------- client record

QByteArray encodeClientRecord(const ClientRecord &r)
{
    ByteWriter w;
    w.u32(r.slot);
    w.fixedText(r.name, NameSize);
    w.u32(r.seat);
    writeColor(w, r.colour);
    w.i32(r.person);
    w.u8(r.ready);
    w.u8(r.local);
    w.zeros(2);
    return w.data();
}

bool decodeClientRecord(const char *data, int length, int maxSeat, ClientRecord &record)
{
    if (length != ClientRecordSize)
        return false;
    ByteReader in(data, size_t(length));
    ClientRecord r;
    if (!in.u32(r.slot) || !readField(in, r.name, NameSize) || !in.u32(r.seat) || !readColour(in, r.colour)
        || !in.i32(r.person) || !in.u8(r.ready) || !in.u8(r.local))
        return false;
    // A negative maxSeat allows only seat 0. The person may be -1 (none chosen) up to PersonCount
    // - 1.
    if (!isSlot(r.slot) || r.seat > uint32_t(std::max(0, maxSeat)) || r.person < -1
        || r.person >= GameSetup::PersonCount || !isFlag(r.ready) || !isFlag(r.local))
        return false;
    record = r;
    return true;
}

// ---------------------------------------------------------------- small messages

QByteArray encodeU32(uint32_t value)
{
    ByteWriter w;
    w.u32(value);
    return w.data();
}

bool decodeU32(const char *data, int length, uint32_t &value)
{
    if (length != 4)
        return false;
    ByteReader in(data, 4);
    return in.u32(value);
}

QByteArray encodeU8(uint8_t value)
{
    return QByteArray(1, char(value));
}

bool decodeU8(const char *data, int length, uint8_t &value)
{
    if (length != 1)
        return false;
    value = uint8_t(data[0]);
    return true;
}

bool decodeSlot(const char *data, int length, uint32_t &slot)
{
    uint32_t v = 0;
    if (!decodeU32(data, length, v) || !isSlot(v))
        return false;
    slot = v;
    return true;
}

QByteArray encodeLatency(uint32_t slot, int32_t latency)
{
    ByteWriter w;
    // The slot travels as one byte here, not four as in the other messages.
    w.u8(uint8_t(slot));
    w.i32(latency);
    return w.data();
}

bool decodeLatency(const char *data, int length, uint32_t &slot, int32_t &latency)
{
    if (length != LatencySize)
        return false;
    ByteReader in(data, size_t(length));
    uint8_t s = 0;
    int32_t l = 0;
    // The slot is checked after both reads succeed; any slot outside 1..MaxPlayerSlot rejects the
    // message.
    if (!in.u8(s) || !in.i32(l) || !isSlot(s))
        return false;
    slot = s;
    latency = l;
    return true;
}

QByteArray encodeText(const QString &text)
{
    QByteArray bytes = toCp1251(text);
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    // Cutting to MaxTextBytes - 1 before adding the NUL keeps the whole message within
    // MaxTextBytes bytes.
    bytes.truncate(MaxTextBytes - 1);
    bytes.append('\0');
    return bytes;
}

bool textBytes(const char *data, int length, QByteArray &bytes)
{
    if (length <= 0)
        return false;
    // The text must hold a NUL within the message. Bytes after the first NUL are ignored, and the
    // text is capped at MaxTextBytes - 1 bytes.
    const char *nul = static_cast<const char *>(std::memchr(data, 0, size_t(length)));
    if (!nul)
        return false;
    bytes = QByteArray(data, int(std::min<ptrdiff_t>(nul - data, MaxTextBytes - 1)));
    return true;
}

bool decodeText(const char *data, int length, QString &text)
{
    QByteArray bytes;
    if (!textBytes(data, length, bytes))
        return false;
    text = fromCp1251(bytes);
    return true;
}

QByteArray encodeClientText(uint32_t slot, const QByteArray &bytes)
{
    ByteWriter w;
    w.u32(slot);
    QByteArray text = bytes;
    const int nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    text.truncate(MaxTextBytes - 1);
    w.bytes(text);
    w.u8(0);
    return w.data();
}

bool decodeClientText(const char *data, int length, uint32_t &slot, QString &text)
{
    // The message needs four slot bytes and at least one text byte, the NUL.
    if (length < 5)
        return false;
    ByteReader in(data, size_t(length));
    uint32_t s = 0;
    QString t;
    // The reader only takes the slot; the text is decoded from the bytes after those four.
    if (!in.u32(s) || !isSlot(s) || !decodeText(data + 4, length - 4, t))
        return false;
    slot = s;
    text = t;
    return true;
}

QByteArray encodeColour(const GColor &colour)
{
    ByteWriter w;
    writeColor(w, colour);
    return w.data();
}

bool decodeColour(const char *data, int length, GColor &colour)
{
    if (length != 16)
        return false;
    ByteReader in(data, 16);
    return readColour(in, colour);
}

QByteArray encodeGameStart(uint32_t seed, uint32_t period)
{
    ByteWriter w;
    w.u32(seed);
    w.u32(period);
    return w.data();
}

bool decodeGameStart(const char *data, int length, uint32_t &seed, uint32_t &period)
{
    if (length != 8)
        return false;
    ByteReader in(data, 8);
    return in.u32(seed) && in.u32(period);
}

// ---------------------------------------------------------------- commands and frames

bool isWireCommand(const GameCommand &c)
{
    // The player must be a valid slot, the kind must be a known one, and the payload must be
    // within MaxCommandPayload.
    return isSlot(c.player) && c.kind < uint32_t(CommandKindCount) && c.length() <= uint32_t(MaxCommandPayload);
}

bool decodeCommandMessage(const char *data, int length, uint32_t slot, GameCommand &command)
{
    if (length < 2 || length > 2 + MaxCommandPayload)
        return false;
    ByteReader in(data, size_t(length));
    GameCommand c;
    // An empty commandLengthError means the payload length fits the kind.
    if (!readCommandMessage(in, slot, c) || !isWireCommand(c) || !commandLengthError(c).isEmpty())
        return false;
    // A perk number past the table stops the game on every peer that runs it:
    // one player must not be able to end everybody's game.
    if (c.kind == CmdPerk && uint8_t(c.data.at(0)) >= PerkSlotCount)
        return false;
    command = std::move(c);
    return true;
}

bool decodeFrame(const char *data, int length, uint32_t &frameNumber, CommandList &commands)
{
    if (length < 8)
        return false;
    ByteReader in(data, size_t(length));
    uint32_t number = 0;
    CommandList list;
    // A frame with more than MaxFrameCommands commands is refused outright.
    if (!readNetworkFrame(in, number, list) || list.size() > size_t(MaxFrameCommands))
        return false;
    // One bad command rejects the whole frame, and the outputs stay untouched.
    for (const GameCommand &c : list) {
        if (!isWireCommand(c))
            return false;
    }
    frameNumber = number;
    commands = std::move(list);
    return true;
}

} // namespace protocol
