#pragma once
// Game commands: everything a player does to the world travels as one small
// record (player slot, kind, payload). Builders turn input into commands under
// the client's guards; a local game queues them for the next tick, a network
// game sends them to the server, which returns them to every peer in numbered
// frames; every tick records the commands it runs into the replay. The
// interpreter (runGameCommand) checks a command and hands it, decoded, to the
// one place that changes the world, so every peer and every replay runs the
// same commands in the same order.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class ByteReader;
class ByteWriter;

enum CommandKind : uint32_t {
    CmdMoveForwardOn = 0,
    CmdMoveForwardOff = 1,
    CmdMoveBackOn = 2,
    CmdMoveBackOff = 3,
    CmdMoveLeftOn = 4,
    CmdMoveLeftOff = 5,
    CmdMoveRightOn = 6,
    CmdMoveRightOff = 7,
    CmdFireOn = 8,
    CmdFireOff = 9,
    CmdFlash = 10,
    CmdPreviousWeapon = 11,
    CmdNextWeapon = 12,
    CmdWeapon = 13,   // u8 weapon slot
    CmdGrenade = 14,
    CmdAim = 15,      // i16 x, i16 y: world coordinate / 2048
    CmdPerk = 16,     // u8 perk number
    CmdAbility = 17,  // u8: 0 special, 1 adrenalin
    CmdPause = 18,
    CmdUnpause = 19,  // the unpause vote
    CmdSuicide = 20,
    CmdChat = 21,     // CP1251 text and a NUL, at most 127 bytes
};

constexpr int CommandKindCount = 22;
constexpr int MaxCommandPayload = 127; // the replay's 7-bit length field
constexpr int MaxFrameCommands = 255;  // the replay's one-byte command count
constexpr int MaxPlayerSlot = 15;      // slots 1..15; the replay's 4-bit slot field
constexpr int MaxChatCharacters = 126;
constexpr int PerkSlotCount = 50;      // perk numbers 0..49
constexpr int AimScale = 2048;         // 16.16 world units per aim step

// Payload length of every kind, -1 = any length.
extern const int g_commandLengths[CommandKindCount];

struct GameCommand {
    GameCommand() = default;
    GameCommand(uint32_t player, uint32_t kind, const QByteArray &data = QByteArray())
        : player(player), kind(kind), data(data) {}

    uint32_t length() const { return uint32_t(data.size()); }
    bool operator==(const GameCommand &o) const { return player == o.player && kind == o.kind && data == o.data; }

    uint32_t player = 0; // slot 1..15
    uint32_t kind = 0;   // 0..21
    QByteArray data;     // the payload, length() bytes
};

using CommandList = std::vector<GameCommand>;

// "error. cmd = <kind>. len = <length>": the failure that stops the game.
QString commandErrorText(uint32_t kind, uint32_t length);
// The failure text when the kind is unknown or its payload length is not
// the table's; empty when the record is well formed.
QString commandLengthError(const GameCommand &command);

// Aim coordinates: 16.16 world units divided by 2048 with truncation toward
// zero (clamped to the 16-bit range), restored by multiplying by 2048.
int16_t encodeAim(int32_t worldValue);
int32_t decodeAim(int16_t encoded);
QByteArray aimPayload(int32_t worldX, int32_t worldY);
// False when the payload is not 4 bytes; else the restored world point.
bool readAimPayload(const QByteArray &payload, int32_t &worldX, int32_t &worldY);

// The chat payload: the text cut to 126 characters, in CP1251, then a NUL.
QByteArray chatPayload(const QString &text);
// The text of a chat payload: up to its NUL, never past the payload.
QString chatPayloadText(const QByteArray &payload);
// A chat line's first word (up to the first blank, or the whole text) and the
// rest after that blank (taken whole).
struct ChatWords {
    QString word;
    QString rest;
};
ChatWords splitChat(const QString &text);
// A chat line cut into the pieces one chat command each can carry (at most
// 126 characters): a line too long for one goes on in the next, broken at
// its last blank inside the piece where it has one (the blank is dropped),
// never inside a character that takes two UTF-16 units.
QStringList chatPieces(const QString &text);

// Keeps, of each player's aim commands, only the newest (the last in the
// list); the others are removed. Run before a tick records its commands.
void filterAims(CommandList &commands);
// What a tick may run and record: commands over 127 payload bytes are
// dropped, then the list is cut to 255 commands. Every peer applies the same
// rule before the commands run, so what is recorded is what ran. Returns the
// number of commands removed.
int limitFrame(CommandList &commands);

// Server frame (message 14): u32 frame number, u32 count, per command u8
// slot, u8 kind, u8 length and the payload.
void writeNetworkFrame(ByteWriter &out, uint32_t frameNumber, const CommandList &commands);
// False on a cut frame or trailing bytes; commands holds the frame's records.
bool readNetworkFrame(ByteReader &in, uint32_t &frameNumber, CommandList &commands);
// Client command message (message 10): u8 kind, u8 length, payload.
void writeCommandMessage(ByteWriter &out, uint8_t kind, const QByteArray &payload);
// Reads a client's command message as a command of that slot; false when the
// message is cut or longer than its length byte says.
bool readCommandMessage(ByteReader &in, uint32_t slot, GameCommand &command);

// ---------------------------------------------------------------------------
// Builders. Each turns a player's input into the kind and payload that
// Client::sendCommand sends, or refuses it under the client's state.

struct CommandGuard {
    bool running = false; // a game runs
    bool paused = false;
    bool replay = false;  // the game is a replay playback
};

enum class BuildAction {
    None,         // refused: nothing is sent
    Send,         // send kind and payload
    StopTimedRun, // "+attack" during a replay: ask a timed run to stop
};

struct BuiltCommand {
    BuildAction action = BuildAction::None;
    uint8_t kind = 0;
    QByteArray payload;
};

// Names of the console builders: "+moveForward" ... "-attack", "flash",
// "prevWeapon", "nextWeapon", "weapon", "grenade", "special", "adrenalin",
// "pause".
const QStringList &commandBuilderNames();
// The console builder of name (any case) with its argument text.
BuiltCommand buildNamedCommand(const QString &name, const QString &argument, const CommandGuard &guard);
// Mouse aim: only while the unit lives (non-zero health) and the new point
// differs from its present aim point once both are divided by 2048.
BuiltCommand buildAim(const CommandGuard &guard, bool unitAlive, int32_t currentX, int32_t currentY,
                      int32_t worldX, int32_t worldY);
BuiltCommand buildPerk(int perk);  // no guard of its own
BuiltCommand buildUnpause();       // no guard of its own
BuiltCommand buildSuicide();       // no guard of its own
BuiltCommand buildChat(const QString &text); // refused for empty text

// ---------------------------------------------------------------------------
// Interpreter. runGameCommand validates a command and calls the target's
// operation for it; the target applies it to the player's unit (a target
// finds no unit, or a unit that is not a soldier: it does nothing).

enum class MoveDirection { Forward, Back, Left, Right };

class GameCommandTarget {
public:
    virtual ~GameCommandTarget() = default;

    // True when the slot holds a player entry.
    virtual bool hasPlayer(uint32_t slot) = 0;

    virtual void setMove(uint32_t slot, MoveDirection direction, bool on) = 0;
    virtual void setFire(uint32_t slot, bool on) = 0;
    virtual void toggleFlash(uint32_t slot) = 0;
    virtual void previousWeapon(uint32_t slot) = 0;
    virtual void nextWeapon(uint32_t slot) = 0;
    virtual void selectWeapon(uint32_t slot, int weaponSlot) = 0; // 1..4 only
    virtual void throwGrenade(uint32_t slot) = 0;
    virtual void aim(uint32_t slot, int32_t worldX, int32_t worldY) = 0;
    virtual void choosePerk(uint32_t slot, int perk) = 0;         // 0..49
    virtual void activateAbility(uint32_t slot, int ability) = 0; // 0 or 1 only
    virtual void pause(uint32_t slot) = 0;
    virtual void unpauseVote(uint32_t slot) = 0;
    virtual void suicide(uint32_t slot) = 0;
    virtual void chat(uint32_t slot, const QString &text) = 0;

    // A malformed command: the game must stop with a message box of this text.
    virtual void commandFailed(const QString &message) = 0;
    // A command of an empty slot: the game stops without a message.
    virtual void playerMissing(uint32_t slot) = 0;
};

// Runs one command. False when the game must stop: a kind above 21, a payload
// length other than the table's or a perk number of 50 or more (then
// commandFailed), or an empty player slot (then playerMissing). A weapon slot
// outside 1..4 and an ability other than 0 and 1 do nothing.
bool runGameCommand(const GameCommand &command, GameCommandTarget &target);
