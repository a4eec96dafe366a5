/*
 * Encodes, decodes, checks and runs game commands, each a small record of player slot, kind and
 * payload. Builders turn console names, mouse aim, perks and chat into a kind and payload, or
 * refuse them under a CommandGuard. Frame helpers first drop surplus aims and oversize commands,
 * then read and write the server frame and the client command message. runGameCommand checks each
 * record against g_commandLengths and the player slot before handing its decoded payload to a
 * GameCommandTarget. Because every payload byte is checked there first, the cases in its switch
 * can read the payload without further length tests.
 */
#include "game/gamecommand.h"

#include "engine/bytes.h"
#include "engine/codec.h"

#include <algorithm>
#include <limits>
#include <map>

// Indexed by kind. Chat is the only entry of -1, which accepts any payload length; every other
// kind must match its entry exactly.
const int g_commandLengths[CommandKindCount] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 0..12: movement, fire, flash, weapon cycling
    1,                                     // 13 weapon slot
    0,                                     // 14 grenade
    4,                                     // 15 aim
    1,                                     // 16 perk
    1,                                     // 17 ability
    0, 0, 0,                               // 18 pause, 19 unpause vote, 20 suicide
    -1,                                    // 21 chat
};

QString commandErrorText(uint32_t kind, uint32_t length)
{
    return QStringLiteral("error. cmd = %1. len = %2").arg(kind).arg(length);
}

QString commandLengthError(const GameCommand &command)
{
    // The range test has to come before the table lookup, because a kind of 22 or more would index
    // past the end of the array.
    if (command.kind >= uint32_t(CommandKindCount))
        return commandErrorText(command.kind, command.length());
    const int expected = g_commandLengths[command.kind];
    // For example, an aim with 3 bytes gives "error. cmd = 15. len = 3", and a chat of any length
    // passes.
    if (expected != -1 && uint32_t(expected) != command.length())
        return commandErrorText(command.kind, command.length());
    return QString();
}

// ---------------------------------------------------------------------------
// Payloads

int16_t encodeAim(int32_t worldValue)
{
    // With truncation toward zero, -3000 encodes to -1 and decodes to -2048, while 3000 encodes to
    // 1 and decodes to 2048.
    const int32_t v = worldValue / AimScale; // C++ division truncates toward zero
    // Large inputs clamp: 2147483647 / 2048 = 1048575, which becomes 32767.
    return int16_t(std::clamp<int32_t>(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

int32_t decodeAim(int16_t encoded)
{
    return int32_t(encoded) * AimScale;
}

QByteArray aimPayload(int32_t worldX, int32_t worldY)
{
    ByteWriter out;
    out.i16(encodeAim(worldX));
    out.i16(encodeAim(worldY));
    return out.data();
}

bool readAimPayload(const QByteArray &payload, int32_t &worldX, int32_t &worldY)
{
    // Anything other than exactly two 16-bit values is refused, so the reads below cannot run
    // short.
    if (payload.size() != 4)
        return false;
    ByteReader in(payload);
    int16_t x = 0, y = 0;
    in.i16(x);
    in.i16(y);
    worldX = decodeAim(x);
    worldY = decodeAim(y);
    return true;
}

QByteArray chatPayload(const QString &text)
{
    // The text is cut to 126 characters and then, after encoding, to 126 bytes. With the NUL
    // appended, the payload stays within the 127-byte command limit.
    QByteArray bytes = toCp1251(text.left(MaxChatCharacters)).left(MaxChatCharacters);
    const int nul = bytes.indexOf('\0');
    // An embedded NUL would end the text early for the reader, so everything from it onward is
    // dropped before the terminating NUL is added.
    if (nul >= 0)
        bytes.truncate(nul);
    bytes.append('\0');
    return bytes;
}

QString chatPayloadText(const QByteArray &payload)
{
    return fromCp1251Field(payload.constData(), size_t(payload.size()));
}

ChatWords splitChat(const QString &text)
{
    // For example, "say hi there" gives {"say", "hi there"}; a text with no blank gives {text,
    // ""}.
    const int blank = text.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return {text, QString()};
    return {text.left(blank), text.mid(blank + 1)};
}

QStringList chatPieces(const QString &text)
{
    QStringList pieces;
    QString rest = text;
    while (rest.size() > MaxChatCharacters) {
        int cut = MaxChatCharacters;
        // If the character before the cut is a high surrogate, the cut moves back one unit so that
        // a surrogate pair is never split.
        if (rest.at(cut - 1).isHighSurrogate())
            --cut;
        // The backward search starts at index cut itself, so a blank just past the limit still
        // gives a full 126-character piece. Take a 130-character line with a blank at index 100:
        // it becomes a 100-character piece and a 29-character rest.
        const int blank = rest.lastIndexOf(QLatin1Char(' '), cut);
        // A blank at index 0, or no blank at all, would give an empty piece, so the line is cut
        // hard at the limit instead.
        if (blank > 0) {
            pieces << rest.left(blank);
            rest = rest.mid(blank + 1);
        } else {
            pieces << rest.left(cut);
            rest = rest.mid(cut);
        }
    }
    if (!rest.isEmpty())
        pieces << rest;
    return pieces;
}

// ---------------------------------------------------------------------------
// Frames

void filterAims(CommandList &commands)
{
    // Each player's newest aim takes the place of his first one, and his
    // other aims go: what he did after his first aim of the frame (a throw
    // at the crosshair) meets the aim he has at the frame's end, never the
    // one he had before the frame, should the mouse move again after it.
    // Player -> index of his newest aim, until that aim is placed.
    std::map<uint32_t, size_t> newest;
    // Walking backward means the first aim seen for each player is his last one in the list.
    for (size_t i = commands.size(); i-- > 0;)
        if (commands[i].kind == CmdAim && !newest.count(commands[i].player))
            newest[commands[i].player] = i;
    CommandList kept;
    kept.reserve(commands.size());
    for (GameCommand &c : commands) {
        if (c.kind != CmdAim) {
            // Only non-aim commands are moved out. Aims stay intact in commands, which is why the
            // copy below, taken by index, still reads a whole record.
            kept.push_back(std::move(c));
            continue;
        }
        const auto unplaced = newest.find(c.player);
        // This player's newest aim has already been placed, so this aim is dropped.
        if (unplaced == newest.end())
            continue;
        // The newest aim goes into the position of this player's first aim.
        kept.push_back(commands[unplaced->second]);
        newest.erase(unplaced);
    }
    commands = std::move(kept);
}

int limitFrame(CommandList &commands)
{
    const size_t before = commands.size();
    // Oversize records are removed before the count cap. Otherwise they could take up some of the
    // 255 places. For example, 300 commands with 2 oversize ones leave 298, which are cut to 255,
    // and the function returns 45.
    commands.erase(std::remove_if(commands.begin(), commands.end(),
                                  [](const GameCommand &c) { return c.length() > uint32_t(MaxCommandPayload); }),
                   commands.end());
    if (commands.size() > size_t(MaxFrameCommands))
        commands.resize(size_t(MaxFrameCommands));
    return int(before - commands.size());
}

void writeNetworkFrame(ByteWriter &out, uint32_t frameNumber, const CommandList &commands)
{
    out.u32(frameNumber);
    out.u32(uint32_t(commands.size()));
    for (const GameCommand &c : commands) {
        // The wire's one-byte fields: a payload over 255 bytes cannot be sent,
        // and no builder makes one.
        const QByteArray payload = c.data.left(255);
        // Slot and kind are written as single bytes, so only their low 8 bits travel.
        out.u8(uint8_t(c.player));
        out.u8(uint8_t(c.kind));
        out.u8(uint8_t(payload.size()));
        out.bytes(payload);
    }
}

bool readNetworkFrame(ByteReader &in, uint32_t &frameNumber, CommandList &commands)
{
    uint32_t number = 0, count = 0;
    if (!in.u32(number) || !in.u32(count))
        return false;
    // Each command takes at least three bytes: no count can ask for more
    // records than the message holds.
    if (count > in.remaining() / 3)
        return false;
    CommandList read;
    // The count was bounded by the remaining bytes above, so this reserve cannot be driven huge by
    // a forged count.
    read.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t slot = 0, kind = 0, length = 0;
        QByteArray payload;
        // Each read is checked, so a record that runs past the message fails the whole frame.
        // frameNumber and commands stay untouched.
        if (!in.u8(slot) || !in.u8(kind) || !in.u8(length) || !in.bytes(payload, length))
            return false;
        read.emplace_back(slot, kind, payload);
    }
    // Trailing bytes after the last record also reject the frame.
    if (!in.atEnd())
        return false;
    frameNumber = number;
    commands = std::move(read);
    return true;
}

void writeCommandMessage(ByteWriter &out, uint8_t kind, const QByteArray &payload)
{
    // The length field is one byte, so at most 255 payload bytes are written.
    const QByteArray p = payload.left(255);
    out.u8(kind);
    out.u8(uint8_t(p.size()));
    out.bytes(p);
}

bool readCommandMessage(ByteReader &in, uint32_t slot, GameCommand &command)
{
    uint8_t kind = 0, length = 0;
    QByteArray payload;
    // The message must end exactly after its payload. The slot is not in the message; it comes
    // from the caller.
    if (!in.u8(kind) || !in.u8(length) || !in.bytes(payload, length) || !in.atEnd())
        return false;
    command = GameCommand(slot, kind, payload);
    return true;
}

// ---------------------------------------------------------------------------
// Builders

namespace {

// The state each builder needs before it will produce a command; buildNamedCommand's switch
// applies these rules.
enum class Guard {
    Active,         // running, not paused, not replay
    Release,        // running, not replay (also while paused)
    Attack,         // running, not paused; in a replay: stop a timed run
    Weapon,         // as Active, and the argument must parse
    Ability,        // running, not replay
    Pause,          // running, not replay; 19 instead while paused
};

struct NamedBuilder {
    const char *name;
    uint8_t kind;
    Guard guard;
    // Only the two ability entries carry a byte. The entry decides whether "special" or
    // "adrenalin" is sent under the same kind.
    int payload; // -1 none, else the payload byte
};

// Searched in order by buildNamedCommand, and listed in this order by commandBuilderNames.
const NamedBuilder namedBuilders[] = {
    {"+moveForward", CmdMoveForwardOn, Guard::Active, -1},
    {"-moveForward", CmdMoveForwardOff, Guard::Release, -1},
    {"+moveBack", CmdMoveBackOn, Guard::Active, -1},
    {"-moveBack", CmdMoveBackOff, Guard::Release, -1},
    {"+moveLeft", CmdMoveLeftOn, Guard::Active, -1},
    {"-moveLeft", CmdMoveLeftOff, Guard::Release, -1},
    {"+moveRight", CmdMoveRightOn, Guard::Active, -1},
    {"-moveRight", CmdMoveRightOff, Guard::Release, -1},
    {"+attack", CmdFireOn, Guard::Attack, -1},
    {"-attack", CmdFireOff, Guard::Release, -1},
    {"flash", CmdFlash, Guard::Active, -1},
    {"prevWeapon", CmdPreviousWeapon, Guard::Active, -1},
    {"nextWeapon", CmdNextWeapon, Guard::Active, -1},
    {"weapon", CmdWeapon, Guard::Weapon, -1},
    {"grenade", CmdGrenade, Guard::Active, -1},
    {"special", CmdAbility, Guard::Ability, 0},
    {"adrenalin", CmdAbility, Guard::Ability, 1},
    {"pause", CmdPause, Guard::Pause, -1},
};

BuiltCommand send(uint8_t kind, const QByteArray &payload = QByteArray())
{
    BuiltCommand b;
    b.action = BuildAction::Send;
    b.kind = kind;
    b.payload = payload;
    return b;
}

QByteArray oneByte(int v)
{
    // Only the low 8 bits are kept: 260 becomes 4 and -1 becomes 255.
    return QByteArray(1, char(uint8_t(v)));
}

} // namespace

const QStringList &commandBuilderNames()
{
    // Built once, on first call, from the table.
    static const QStringList names = [] {
        QStringList list;
        for (const NamedBuilder &b : namedBuilders)
            list << QString::fromLatin1(b.name);
        return list;
    }();
    return names;
}

BuiltCommand buildNamedCommand(const QString &name, const QString &argument, const CommandGuard &guard)
{
    const NamedBuilder *builder = nullptr;
    for (const NamedBuilder &b : namedBuilders) {
        // The name match ignores case, so "+ATTACK" finds "+attack".
        if (name.compare(QLatin1String(b.name), Qt::CaseInsensitive) == 0) {
            builder = &b;
            break;
        }
    }
    // An unknown name, or any name while no game runs, is refused with BuildAction::None.
    if (!builder || !guard.running)
        return BuiltCommand();
    const bool active = !guard.paused && !guard.replay;
    switch (builder->guard) {
    case Guard::Active:
        return active ? send(builder->kind) : BuiltCommand();
    case Guard::Release:
        // Releases are still sent while paused, so a key let go during a pause does not stay held.
        return guard.replay ? BuiltCommand() : send(builder->kind);
    case Guard::Attack:
        if (guard.paused)
            return BuiltCommand();
        if (guard.replay) {
            BuiltCommand stop;
            stop.action = BuildAction::StopTimedRun;
            return stop;
        }
        return send(builder->kind);
    case Guard::Weapon: {
        if (!active)
            return BuiltCommand();
        // Only the first word of the argument counts. "  3 x" gives payload 3, while an empty or
        // non-numeric first word leaves ok false and the command is refused.
        const QStringList words = argument.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool ok = false;
        const int n = words.isEmpty() ? 0 : words.first().toInt(&ok, 10);
        return ok ? send(builder->kind, oneByte(n)) : BuiltCommand();
    }
    case Guard::Ability:
        // Ability builders ignore the pause flag; only a replay refuses them.
        return guard.replay ? BuiltCommand() : send(builder->kind, oneByte(builder->payload));
    case Guard::Pause:
        if (guard.replay)
            return BuiltCommand();
        // The same name toggles: while paused it sends the unpause vote, kind 19.
        return send(guard.paused ? uint8_t(CmdUnpause) : uint8_t(CmdPause));
    }
    return BuiltCommand();
}

BuiltCommand buildAim(const CommandGuard &guard, bool unitAlive, int32_t currentX, int32_t currentY,
                      int32_t worldX, int32_t worldY)
{
    if (!guard.running || guard.paused || guard.replay || !unitAlive)
        return BuiltCommand();
    // Points are compared after encoding, so moves within one 2048 step send nothing. For example,
    // a current x of 4095 and a new x of 2048 both encode to 1.
    if (encodeAim(worldX) == encodeAim(currentX) && encodeAim(worldY) == encodeAim(currentY))
        return BuiltCommand();
    return send(CmdAim, aimPayload(worldX, worldY));
}

BuiltCommand buildPerk(int perk)
{
    return send(CmdPerk, oneByte(perk));
}

BuiltCommand buildUnpause()
{
    return send(CmdUnpause);
}

BuiltCommand buildSuicide()
{
    return send(CmdSuicide);
}

BuiltCommand buildChat(const QString &text)
{
    if (text.isEmpty())
        return BuiltCommand();
    return send(CmdChat, chatPayload(text));
}

// ---------------------------------------------------------------------------
// Interpreter

bool runGameCommand(const GameCommand &command, GameCommandTarget &target)
{
    // Every later step relies on this check: byte() may read data.at(0) and the aim payload is
    // known to be 4 bytes.
    const QString failure = commandLengthError(command);
    if (!failure.isEmpty()) {
        target.commandFailed(failure);
        return false;
    }
    const uint32_t slot = command.player;
    if (!target.hasPlayer(slot)) {
        target.playerMissing(slot);
        return false;
    }
    // Only called in cases whose table length is 1, so index 0 always exists.
    const auto byte = [&command] { return int(uint8_t(command.data.at(0))); };
    switch (CommandKind(command.kind)) {
    case CmdMoveForwardOn:
    case CmdMoveForwardOff:
        target.setMove(slot, MoveDirection::Forward, command.kind == CmdMoveForwardOn);
        break;
    case CmdMoveBackOn:
    case CmdMoveBackOff:
        target.setMove(slot, MoveDirection::Back, command.kind == CmdMoveBackOn);
        break;
    case CmdMoveLeftOn:
    case CmdMoveLeftOff:
        target.setMove(slot, MoveDirection::Left, command.kind == CmdMoveLeftOn);
        break;
    case CmdMoveRightOn:
    case CmdMoveRightOff:
        target.setMove(slot, MoveDirection::Right, command.kind == CmdMoveRightOn);
        break;
    case CmdFireOn:
    case CmdFireOff:
        target.setFire(slot, command.kind == CmdFireOn);
        break;
    case CmdFlash:
        target.toggleFlash(slot);
        break;
    case CmdPreviousWeapon:
        target.previousWeapon(slot);
        break;
    case CmdNextWeapon:
        target.nextWeapon(slot);
        break;
    case CmdWeapon: {
        const int n = byte();
        // A weapon slot outside 1..4 is ignored without failing the game.
        if (n >= 1 && n <= 4)
            target.selectWeapon(slot, n);
        break;
    }
    case CmdGrenade:
        target.throwGrenade(slot);
        break;
    case CmdAim: {
        int32_t x = 0, y = 0;
        // The 4-byte length was already checked, so this read cannot fail.
        readAimPayload(command.data, x, y);
        target.aim(slot, x, y);
        break;
    }
    case CmdPerk: {
        const int perk = byte();
        // Unlike a bad weapon or ability, a perk number of 50 or more stops the game.
        if (perk >= PerkSlotCount) {
            target.commandFailed(commandErrorText(command.kind, command.length()));
            return false;
        }
        target.choosePerk(slot, perk);
        break;
    }
    case CmdAbility: {
        const int ability = byte();
        if (ability == 0 || ability == 1)
            target.activateAbility(slot, ability);
        break;
    }
    case CmdPause:
        target.pause(slot);
        break;
    case CmdUnpause:
        target.unpauseVote(slot);
        break;
    case CmdSuicide:
        target.suicide(slot);
        break;
    case CmdChat:
        target.chat(slot, chatPayloadText(command.data));
        break;
    }
    return true;
}
