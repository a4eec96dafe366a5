#pragma once
// The game protocol: every message between a client and the game server,
// field by field (little-endian; the padding bytes of the hello and the
// client record are written as zeros). Messages travel in the socket
// transport's frames (engine/net/gsocket.h) on TCP port 4112.
//
// Client to server:
//   0 hello            104 bytes: char[32] product, u32 version A, u32 version B, char[64] name
//   1 ping reply       empty
//   2 text             the chat text and a NUL
//   3 shared exp       u8 flag
//   4 seat             u32 seat (0 = none)
//   5 colour           four f32: red, green, blue, alpha
//   6 person           u32 person 0..4
//   7 ready            u8 flag
//   8 frame ack        empty
//   9 game over        empty
//  10 game command     u8 kind, u8 length, payload
//
// Server to client:
//   0 hello            100 bytes (below) and n player blocks of 380 bytes
//   1 accepted         u32 the client's slot
//   2 rejected         empty
//   3 ping             empty
//   4 client text      u32 sender slot, text and a NUL
//   5 server text      text and a NUL
//   6 shared exp       u8 flag
//   7 client record    96 bytes: u32 slot, char[64] name, u32 seat, four f32 colour,
//                      u32 person, u8 ready, u8 local, 2 pad
//   8 latency          u8 slot, u32 mean round trip in ms
//   9 client lost      u32 slot
//  10 game start       u32 random seed, u32 tick period
//  11 go               empty
//  13 waiting          u32 slot of the lagging client
//  14 frame            u32 frame number, u32 count, per command u8 slot, u8 kind, u8 length, payload
//
// Server hello: 0 char[32] product; 32 u32 version A; 36 u32 version B; 40 u32
// tick period; 44 u32 difficulty; 48 u8 shared experience; 49 3 pad; 52 u32
// episode; 56 u32 mission; 60 char[32] game name; 92 u32 player count n; 96 u8
// set-up-open flag; 97 3 pad. Player block (380 bytes): char[64] name, four
// f32 colour, i32 person, then in a quest mission the player's record of that
// mission: u32 experience, u32 selected weapon slot, 50 u32 perk levels, 10
// u32 weapon slots, 10 i32 ammunition, u8 second gun, 3 pad, u32 grenades
// (zeros outside quest missions).
//
// Every decoder checks the length before it reads anything and every value
// before it is used: a malformed message is refused whole, never half applied.

#include "engine/color.h"
#include "game/gamecommand.h"
#include "game/gamesetup.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace protocol {

constexpr char ProductName[] = "Zorvamet";
constexpr int ProductSize = 32;  // product field of both hellos
constexpr int GameNameSize = 32; // game name field of the server hello
constexpr int NameSize = 64;     // player names
constexpr int ClientHelloSize = 104;
constexpr int ServerHelloSize = 100; // before the player blocks
constexpr int HelloPlayerSize = 380;
constexpr int ClientRecordSize = 96;
constexpr int LatencySize = 5;
constexpr int TickPeriod = 25;   // the one period games run at
constexpr int MaxLag = 1000;     // ms a client may fall behind before the game waits
// Chat and server texts relayed by the server are cut to this many bytes.
constexpr int MaxTextBytes = 1024;

enum ClientMessageId : int {
    CmHello = 0,
    CmPingReply = 1,
    CmText = 2,
    CmSharedExp = 3,
    CmSeat = 4,
    CmColour = 5,
    CmPerson = 6,
    CmReady = 7,
    CmAck = 8,
    CmGameOver = 9,
    CmCommand = 10,
};

enum ServerMessageId : int {
    SmHello = 0,
    SmAccepted = 1,
    SmRejected = 2,
    SmPing = 3,
    SmClientText = 4,
    SmServerText = 5,
    SmSharedExp = 6,
    SmClientRecord = 7,
    SmLatency = 8,
    SmClientLost = 9,
    SmGameStart = 10,
    SmGo = 11,
    SmWaiting = 13,
    SmFrame = 14,
};

// The program's protocol version (the game's version words).
uint32_t ownVersionA();
uint32_t ownVersionB();

// ---------------------------------------------------------------- client hello

struct ClientHello {
    QString product = QString::fromLatin1(ProductName);
    uint32_t versionA = 0;
    uint32_t versionB = 0;
    QString name;
};

// Exactly 104 bytes; the name is cut to 63 CP1251 bytes.
QByteArray encodeClientHello(const ClientHello &hello);
// Exactly 104 bytes, each text field holding its NUL.
bool decodeClientHello(const char *data, int length, ClientHello &hello);

// ---------------------------------------------------------------- server hello

struct ServerHello {
    QString product = QString::fromLatin1(ProductName);
    uint32_t versionA = 0;
    uint32_t versionB = 0;
    uint32_t period = TickPeriod;
    uint32_t episode = 0; // 0: not a quest mission
    uint32_t mission = 0;
    QString gameName;     // "e<episode>m<mission>", "survival" or a map name
    uint8_t setupOpen = 1;
    // Difficulty, shared experience and players 1..n (names, colours, persons
    // and, in a quest mission, that mission's records).
    GameSetup setup;

    int missionKey() const { return episode != 0 ? GameSetup::missionKey(int(episode), int(mission)) : 0; }
};

// The set-up-open flag: 1 outside quest missions, or while the quest's first
// player has not reached its second mission (key 102); else 0.
uint8_t setupOpenFlag(const GameSetup &setup, int episode);

// 100 + 380 x n bytes for players 1..n of the set-up (at most 15); the
// selected weapon slot of each record goes into bytes 88..91 of its block.
QByteArray encodeServerHello(const ServerHello &hello);
// Refuses a length other than 100 + 380 x n, more than 15 players, an
// episode or mission outside the campaign, a difficulty outside 0..2, a game
// name that cannot be a file name, text fields without their NUL, and any
// player block that readHelloPlayer refuses or whose selected weapon slot is
// above 4. Products and versions are compared by the caller.
bool decodeServerHello(const char *data, int length, ServerHello &hello);

// ---------------------------------------------------------------- client record

struct ClientRecord {
    uint32_t slot = 0;
    QString name;
    uint32_t seat = 0;
    GColor colour{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t person = 0;
    uint8_t ready = 0;
    uint8_t local = 0;
};

QByteArray encodeClientRecord(const ClientRecord &record);
// 96 bytes; slot 1..15, seat 0..maxSeat, person -1..4, a finite colour, flag
// bytes 0/1 and the name holding its NUL.
bool decodeClientRecord(const char *data, int length, int maxSeat, ClientRecord &record);

// ---------------------------------------------------------------- small messages

QByteArray encodeU32(uint32_t value);
bool decodeU32(const char *data, int length, uint32_t &value);
QByteArray encodeU8(uint8_t value);
bool decodeU8(const char *data, int length, uint8_t &value);
// A slot message (1, 9, 13): u32 slot 1..15.
bool decodeSlot(const char *data, int length, uint32_t &slot);

QByteArray encodeLatency(uint32_t slot, int32_t latency);
bool decodeLatency(const char *data, int length, uint32_t &slot, int32_t &latency);

// A text and a NUL (CP1251, cut to MaxTextBytes - 1 bytes).
QByteArray encodeText(const QString &text);
// The payload must hold a NUL; the text is what stands before it.
bool decodeText(const char *data, int length, QString &text);
// The raw bytes of a text payload up to its NUL (false without a NUL), cut
// to MaxTextBytes - 1 bytes.
bool textBytes(const char *data, int length, QByteArray &bytes);

QByteArray encodeClientText(uint32_t slot, const QByteArray &textBytes);
bool decodeClientText(const char *data, int length, uint32_t &slot, QString &text);

QByteArray encodeColour(const GColor &colour);
// Four finite floats, each clamped to 0..1.
bool decodeColour(const char *data, int length, GColor &colour);

QByteArray encodeGameStart(uint32_t seed, uint32_t period);
bool decodeGameStart(const char *data, int length, uint32_t &seed, uint32_t &period);

// ---------------------------------------------------------------- commands and frames

// A command as the network carries it: slot 1..15, kind 0..21, at most 127
// payload bytes.
bool isWireCommand(const GameCommand &command);
// Client message 10 of a slot: well formed, a known kind and the payload
// length that kind takes, and no perk number of 50 or more (it would stop the
// game on every peer). The server forwards nothing else.
bool decodeCommandMessage(const char *data, int length, uint32_t slot, GameCommand &command);
// Message 14: at most 255 commands, every one a wire command.
bool decodeFrame(const char *data, int length, uint32_t &frameNumber, CommandList &commands);

} // namespace protocol
