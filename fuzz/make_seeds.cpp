// peltorin-fuzz-seeds OUT: writes the harnesses' seed corpora into
// OUT/<reader>/ from the project's own encoders and data: replays from the
// replay writer's header and frames (and the golden recordings), quest saves
// from the set-up's save bytes, the data's maps and scripts, archives from
// the data generator's archive writer, the generated fonts and pictures, the
// protocol's messages as each harness's records carry them, and the
// translation file (also compiled with a context table). Run in the fuzz
// build (it reads the build's "pak0.pak"); fuzz/corpus holds its output.

#include "app/app.h"
#include "engine/bytes.h"
#include "engine/console.h"
#include "engine/pak.h"
#include "game/client.h"
#include "game/clientnet.h"
#include "game/gamecommand.h"
#include "game/gamesetup.h"
#include "game/protocol.h"
#include "game/replayfile.h"
#include "tools/datagen/pakwriter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <map>

using namespace protocol;

namespace {

// Root folder given on the command line; each seed lands in a sub-folder named after the reader it
// feeds.
QString g_out;
// Set by any failed read, write, encode or tool run; seeding goes on regardless, and main turns
// this into the exit status.
bool g_failed = false;

// Creates OUT/reader as needed and writes the whole byte array, truncating an older seed. A short
// write counts as a failure just like a failed open. Empty bytes are written as an empty file.
void put(const QString &reader, const QString &name, const QByteArray &bytes)
{
    const QString dir = g_out + QLatin1Char('/') + reader;
    QDir().mkpath(dir);
    QFile file(dir + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        g_failed = true;
    }
}

// On a failed open this returns an empty array after flagging the failure, so callers still write
// a seed, just an empty one.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        g_failed = true;
        return QByteArray();
    }
    return file.readAll();
}

// Reads through whichever archives are open, so it gives results only between openPak and
// closeAllPaks in fontAndImageSeeds.
QByteArray pakEntry(const QString &name)
{
    QByteArray bytes;
    if (!readPakFile(name, bytes)) {
        std::fprintf(stderr, "no %s in pak0.pak\n", qPrintable(name));
        g_failed = true;
    }
    return bytes;
}

// Difficulty and shared experience are fixed at 1. Player n gets person n % 5 and a red part of
// 0.2 * n, so player 1 has 0.2 and player 2 has 0.4.
GameSetup setupOf(int players, bool quest)
{
    GameSetup setup;
    setup.difficulty = 1;
    setup.sharedExp = 1;
    for (int n = 1; n <= players; ++n) {
        SetupPlayer *p = setup.addPlayer(n);
        p->name = QStringLiteral("player%1").arg(n);
        p->person = n % 5;
        p->colour = GColor(0.2f * float(n), 0.5f, 1.0f, 1.0f);
        if (quest) {
            // mission() may return null, so availability is set only when a record exists for the
            // key built from 1 and 2.
            MissionRecord *r = p->mission(GameSetup::missionKey(1, 2));
            if (r)
                r->available = 1;
        }
    }
    return setup;
}

// One frame of every command kind the game takes, for player 1.
CommandList everyCommand()
{
    // Seventeen commands, all for player 1. The replay, server and client seeds each send one
    // frame or message per entry.
    return {
        {1, CmdMoveForwardOn}, {1, CmdMoveRightOn}, {1, CmdFireOn},
        {1, CmdAim, aimPayload(40 << 16, 44 << 16)},
        {1, CmdWeapon, QByteArray(1, '\2')}, {1, CmdGrenade}, {1, CmdFlash},
        {1, CmdNextWeapon}, {1, CmdPreviousWeapon}, {1, CmdPerk, QByteArray(1, '\3')},
        {1, CmdAbility, QByteArray(1, '\1')}, {1, CmdChat, chatPayload(QStringLiteral("/zun"))},
        {1, CmdPause}, {1, CmdUnpause}, {1, CmdFireOff}, {1, CmdMoveForwardOff}, {1, CmdSuicide},
    };
}

void replaySeeds()
{
    const struct {
        const char *map;
        int players;
    } games[] = {{"test", 1}, {"scripttest", 1}, {"survival", 2}};
    // Each game writes one header followed by 21 frames: first a frame holding every command, then
    // 20 more.
    for (const auto &g : games) {
        ReplayHeader header;
        header.randomState = 12345;
        header.gameName = QString::fromLatin1(g.map);
        header.setup = setupOf(g.players, false);
        ByteWriter out;
        out.bytes(encodeReplayHeader(header));
        writeReplayFrame(out, everyCommand());
        // Only i = 0, 5, 10 and 15 carry an aim, so 4 of the 20 frames hold one command and the
        // other 16 are empty.
        for (int i = 0; i < 20; ++i)
            writeReplayFrame(out, i % 5 == 0 ? CommandList{{1, CmdAim, aimPayload(i << 16, 3 << 16)}} : CommandList());
        put(QStringLiteral("replay"), QStringLiteral("%1.zvr").arg(QString::fromLatin1(g.map)), out.data());
    }
    // The golden recordings (gzip), made by the survival recorder.
    const QDir golden(QStringLiteral(PELTORIN_SOURCE_DIR "/tests/data/golden"));
    // Copied byte for byte, so these seeds keep whatever compression the recorder gave them.
    for (const QString &file : golden.entryList({QStringLiteral("*.zvr")}, QDir::Files))
        put(QStringLiteral("replay"), file, fileBytes(golden.filePath(file)));
}

void questSeeds()
{
    // Built with quest set, so each player's mission record, where one exists, is marked available
    // before saving.
    for (int players = 1; players <= 2; ++players)
        put(QStringLiteral("questsave"), QStringLiteral("players%1.sav").arg(players),
            setupOf(players, true).toSaveBytes());
}

void mapAndScriptSeeds()
{
    const QDir maps(QStringLiteral(PELTORIN_SOURCE_DIR "/data/files/pak0/maps"));
    for (const QString &file : maps.entryList({QStringLiteral("*.map")}, QDir::Files))
        put(QStringLiteral("map"), file, fileBytes(maps.filePath(file)));
    for (const QString &file : maps.entryList({QStringLiteral("*.scr")}, QDir::Files))
        put(QStringLiteral("script"), file, fileBytes(maps.filePath(file)));
    // A script seed written inline rather than taken from the data. It uses a timer, slots,
    // Connect on a timer and on a unit's death, SingleCall and Message, plus nested if/endif
    // blocks.
    put(QStringLiteral("script"), QStringLiteral("timer.scr"),
        "int n = 0\ntimer t\nslot tick\n{\nn++\nif (n > 3)\nStopTimer(t)\nendif\n}\n"
        "slot onStart\n{\nConnect(t, timeout, tick)\nStartTimer(t, 100)\nunit a = Create(Alien)\n"
        "Place(a, 40, 40)\nConnect(a, death, tick)\nSingleCall(tick, 50)\nMessage(2, 75)\n}\n");
}

void pakSeeds()
{
    // The archive writer needs a file path, so each archive is written to this scratch file, read
    // back, and the scratch file is then removed.
    const QString path = g_out + QStringLiteral("/pak.tmp");
    std::map<QString, QByteArray> entries;
    entries[QStringLiteral("maps/test.map")] =
        fileBytes(QStringLiteral(PELTORIN_SOURCE_DIR "/data/files/pak0/maps/test.map"));
    entries[QStringLiteral("text/a.txt")] = QByteArray("a short entry\n");
    entries[QStringLiteral("text/empty.txt")] = QByteArray();
    // writePak reports failure by throwing. Any exception flags the run and skips whichever
    // archive seeds are still left.
    try {
        datagen::writePak(path, entries);
        put(QStringLiteral("pak"), QStringLiteral("three.pak"), fileBytes(path));
        // An archive with no entries at all, to test the reader's empty case.
        datagen::writePak(path, {});
        put(QStringLiteral("pak"), QStringLiteral("empty.pak"), fileBytes(path));
    } catch (...) {
        std::fprintf(stderr, "cannot write an archive\n");
        g_failed = true;
    }
    // Runs whether or not writing succeeded, so no scratch file is left beside the reader folders.
    QFile::remove(path);
}

// Encodes into memory through a QBuffer. If the format cannot be saved, the failure is flagged and
// the bytes may be empty.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        g_failed = true;
    return bytes;
}

// A TGA of 2 x 2 pixels: uncompressed 32-bit, or run-length 24-bit.
QByteArray tga(bool runLength)
{
    ByteWriter out;
    // Standard TGA header, where image type 2 is uncompressed true-colour and 10 is run-length
    // true-colour. The remaining header bytes are zero.
    const uint8_t header[12] = {0, 0, uint8_t(runLength ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    out.bytes(header, sizeof header);
    // Width and then height, both 2.
    out.u16(2);
    out.u16(2);
    out.u8(runLength ? 24 : 32);
    // Descriptor bit 5 marks a top-left origin in TGA.
    out.u8(0x20);
    if (runLength) {
        // Packet header 0x81 has the high bit set, which makes it a run of (0x81 & 0x7f) + 1 = 2
        // copies of the next 3-byte pixel.
        out.u8(0x81); // two of one pixel
        out.u8(10), out.u8(20), out.u8(30);
        // Packet header 0x01 has the high bit clear, so 1 + 1 = 2 raw pixels follow, which is 6
        // bytes at 24 bits each.
        out.u8(0x01); // two literal pixels
        for (int i = 0; i < 6; ++i)
            out.u8(uint8_t(40 * i));
    } else {
        // 2 x 2 pixels at 4 bytes each gives 16 bytes.
        for (int i = 0; i < 16; ++i)
            out.u8(uint8_t(16 * i));
    }
    return out.data();
}

void fontAndImageSeeds()
{
    // pakEntry reads only through an open archive. If the open fails, every font and image seed is
    // skipped.
    if (!openPak(QStringLiteral(PELTORIN_RUN_DIR "/pak0.pak"))) {
        std::fprintf(stderr, "cannot open " PELTORIN_RUN_DIR "/pak0.pak\n");
        g_failed = true;
        return;
    }
    // The generated fonts, with a short width table.
    QByteArray font = pakEntry(QStringLiteral("fonts/Arial.xml"));
    put(QStringLiteral("font"), QStringLiteral("Arial.xml"), font);
    // A font with only two width entries and a texture name that does not exist, set beside the
    // full generated font.
    put(QStringLiteral("font"), QStringLiteral("short.xml"),
        "<font textureFile=\"fonts/none.jpg\" shadow=\"1\" id=\"VQ\" default=\"0.5\" between=\"0.1\">"
        "<w n=\"41\" w=\"0.75\"/><w n=\"ff\" w=\"1\"/></font>\n");
    // Small pictures: a generated JPEG and its mask, a PNG, two TGAs.
    put(QStringLiteral("image"), QStringLiteral("hidden.jpg"), pakEntry(QStringLiteral("textures/test/hidden.jpg")));
    put(QStringLiteral("image"), QStringLiteral("hiddenMask.jpg"),
        pakEntry(QStringLiteral("textures/test/hiddenMask.jpg")));
    // The same 4 x 3 half-transparent picture is saved as PNG and as JPG, so the alpha survives
    // only in the PNG.
    QImage small(4, 3, QImage::Format_ARGB32);
    small.fill(qRgba(200, 100, 50, 128));
    put(QStringLiteral("image"), QStringLiteral("small.png"), encoded(small, "PNG"));
    put(QStringLiteral("image"), QStringLiteral("small.jpg"), encoded(small, "JPG"));
    put(QStringLiteral("image"), QStringLiteral("plain.tga"), tga(false));
    put(QStringLiteral("image"), QStringLiteral("packed.tga"), tga(true));
    closeAllPaks();
}

// Server harness record: control (slot and actions), id, u16 length, payload.
void serverRecord(ByteWriter &out, int control, int id, const QByteArray &payload)
{
    // Control and id are cut to one byte and the length to 16 bits. Payloads longer than 65535
    // bytes would therefore get a wrong length.
    out.u8(uint8_t(control));
    out.u8(uint8_t(id));
    out.u16(uint16_t(payload.size()));
    out.bytes(payload);
}

void serverSeeds()
{
    // The peer's versions are the build's own, so the hello matches and the later records reach
    // the rest of the protocol.
    ClientHello hello;
    hello.versionA = ownVersionA();
    hello.versionB = ownVersionB();
    ByteWriter lobby;
    // Each of the two slots sends seven lobby messages, in the order hello, seat, colour, person,
    // text, shared experience and ping reply.
    for (int slot = 1; slot <= 2; ++slot) {
        hello.name = QStringLiteral("peer%1").arg(slot);
        serverRecord(lobby, slot, CmHello, encodeClientHello(hello));
        serverRecord(lobby, slot, CmSeat, encodeU32(uint32_t(slot)));
        serverRecord(lobby, slot, CmColour, encodeColour(GColor(1.0f, 0.5f, 0.0f, 1.0f)));
        serverRecord(lobby, slot, CmPerson, encodeU32(uint32_t(slot + 1)));
        serverRecord(lobby, slot, CmText, encodeText(QStringLiteral("hello")));
        serverRecord(lobby, slot, CmSharedExp, encodeU8(1));
        serverRecord(lobby, slot, CmPingReply, QByteArray());
    }
    put(QStringLiteral("server"), QStringLiteral("lobby.bin"), lobby.data());

    // The game seed starts with the whole lobby seed, so it reaches readiness from the same state.
    ByteWriter game;
    game.bytes(lobby.data());
    for (int slot = 1; slot <= 2; ++slot)
        serverRecord(game, slot, CmReady, encodeU8(1));
    // Control here is slot 1 with bit 0x40 set, which picks an action as the record format
    // describes.
    for (int beat = 0; beat < 4; ++beat)
        serverRecord(game, 1 | 0x40, CmAck, encodeU32(0));
    uint32_t frame = 0;
    // For each of the 17 commands, slot 1 sends it with bit 0x80 set in the control and slot 2
    // acknowledges. Slot 2's frame counter runs from 0 to 16.
    for (const GameCommand &c : everyCommand()) {
        ByteWriter message;
        writeCommandMessage(message, uint8_t(c.kind), c.data);
        serverRecord(game, 1 | 0x80, CmCommand, message.data());
        serverRecord(game, 2, CmAck, encodeU32(frame++));
    }
    serverRecord(game, 1, CmGameOver, QByteArray());
    // After game over, slot 2 sends a hello again with bit 0x20 set in the control.
    serverRecord(game, 2 | 0x20, CmHello, encodeClientHello(hello));
    put(QStringLiteral("server"), QStringLiteral("game.bin"), game.data());
}

// Stream harness record: control (client, action << 4), u16 length, bytes.
void streamRecord(ByteWriter &out, int client, int action, const QByteArray &bytes = QByteArray())
{
    // The client sits in the low four bits and the action in the high four, so client values must
    // stay below 16.
    out.u8(uint8_t(client | action << 4));
    out.u16(uint16_t(bytes.size()));
    out.bytes(bytes);
}

// Action 1: one frame of message id with its payload.
void streamMessage(ByteWriter &out, int client, int id, const QByteArray &payload = QByteArray())
{
    // The message id becomes the first byte, so a frame's length counts the id plus its payload.
    streamRecord(out, client, 1, QByteArray(1, char(id)) + payload);
}

void streamClock(ByteWriter &out, int ms)
{
    // Milliseconds are cut to 16 bits, so one clock record advances at most 65535 ms. These
    // records use client 3 and action 3.
    ByteWriter w;
    w.u16(uint16_t(ms));
    streamRecord(out, 3, 3, w.data());
}

void streamSeeds()
{
    ClientHello hello;
    hello.versionA = ownVersionA();
    hello.versionB = ownVersionB();
    ByteWriter lobby;
    // Three clients say hello, but only the first two take a seat and a colour, so client 2 stays
    // unseated.
    for (int client = 0; client < 3; ++client) {
        hello.name = QStringLiteral("peer%1").arg(client + 1);
        streamMessage(lobby, client, CmHello, encodeClientHello(hello));
    }
    for (int client = 0; client < 2; ++client) {
        streamMessage(lobby, client, CmSeat, encodeU32(uint32_t(client + 1)));
        streamMessage(lobby, client, CmColour, encodeColour(GColor(1.0f, 0.5f, 0.0f, 1.0f)));
    }
    // A chat frame cut in two, and one behind bytes that are no frame.
    ByteWriter chat;
    // The raw frame is a 32-bit word, the id, the length and then the text. The words go out
    // through action 0 as bare bytes.
    chat.u32(0x76543210u);
    chat.u32(CmText);
    const QByteArray text = encodeText(QStringLiteral("split across two reads"));
    chat.u32(uint32_t(text.size()));
    chat.bytes(text);
    // The first seven bytes end partway into the id word, so the reader must hold a partial header
    // until the next read.
    streamRecord(lobby, 0, 0, chat.data().left(7));
    streamRecord(lobby, 0, 0, chat.data().mid(7));
    // Junk bytes come before a whole copy of the frame, so the reader must cope with bytes that
    // make no frame.
    streamRecord(lobby, 1, 0, QByteArray("\x10\x32\x54garbage\x10") + chat.data());
    streamMessage(lobby, 2, CmPingReply);
    streamClock(lobby, 600);
    // A record of action 5 with no bytes, for client 2.
    streamRecord(lobby, 2, 5);
    put(QStringLiteral("stream"), QStringLiteral("lobby.bin"), lobby.data());

    ByteWriter game;
    game.bytes(lobby.data());
    for (int client = 0; client < 2; ++client)
        streamMessage(game, client, CmReady, encodeU8(1));
    // The clients send ready before and after three action-4 records from client 3.
    for (int beat = 0; beat < 3; ++beat)
        streamRecord(game, 3, 4);
    for (int client = 0; client < 2; ++client)
        streamMessage(game, client, CmReady, encodeU8(1));
    ByteWriter move;
    writeCommandMessage(move, CmdMoveForwardOn, QByteArray());
    // Ten rounds of command, a 26 ms tick, acknowledgements from both clients and a ping reply,
    // 260 ms in all.
    for (int f = 0; f < 10; ++f) {
        streamMessage(game, 0, CmCommand, move.data());
        streamClock(game, 26);
        streamMessage(game, 0, CmAck);
        streamMessage(game, 1, CmAck);
        streamMessage(game, 0, CmPingReply);
    }
    // The second player stops acknowledging: the lag hold, then the watch.
    for (int f = 0; f < 45; ++f) {
        streamClock(game, 26);
        streamMessage(game, 0, CmAck);
    }
    // Both answer their pings: only the hold's bound drops the laggard.
    for (int second = 0; second < 11; ++second) {
        // Eleven rounds of 1000 ms each, each with an action-5 record from client 3 and ping
        // replies from both clients.
        streamClock(game, 1000);
        streamRecord(game, 3, 5);
        streamMessage(game, 0, CmPingReply);
        streamMessage(game, 1, CmPingReply);
    }
    streamRecord(game, 3, 5);
    streamClock(game, 26);
    streamMessage(game, 0, CmGameOver);
    // A 4000 ms step after game over, before client 0's action-5 record.
    streamClock(game, 4000);
    streamRecord(game, 0, 5);
    put(QStringLiteral("stream"), QStringLiteral("game.bin"), game.data());

    // Frames of the largest size the buffer holds, and one byte more.
    ByteWriter big;
    hello.name = QStringLiteral("big");
    streamMessage(big, 0, CmHello, encodeClientHello(hello));
    // Each length is declared in the record header, but only five bytes of text follow it.
    for (uint32_t length : {uint32_t(1048564), uint32_t(1048565)}) {
        ByteWriter r;
        r.u8(CmText);
        r.u32(length);
        r.bytes(QByteArray("chat "));
        streamRecord(big, 0, 2, r.data());
        streamMessage(big, 1, CmHello, encodeClientHello(hello));
    }
    streamRecord(big, 1, 7);
    // Twenty framed text messages of 1 + 1000 + 1 = 1002 bytes each, all sent by client 0.
    for (int i = 0; i < 20; ++i)
        streamRecord(big, 0, 1, QByteArray(1, char(CmText)) + QByteArray(1000, 'x') + QByteArray(1, '\0'));
    streamRecord(big, 2, 6);
    put(QStringLiteral("stream"), QStringLiteral("big.bin"), big.data());
}

// Client harness record: id (255: a step), u16 length, payload.
void clientRecord(ByteWriter &out, int id, const QByteArray &payload = QByteArray())
{
    // The id is one byte, so 255 is never a real message id here and marks a step instead. The
    // length is cut to 16 bits.
    out.u8(uint8_t(id));
    out.u16(uint16_t(payload.size()));
    out.bytes(payload);
}

void clientSeeds()
{
    // One seed per map, each going from the server's hello through acceptance, two client records,
    // text, latency, ping, start and go into frames.
    for (const char *map : {"survival", "scripttest"}) {
        ServerHello hello;
        hello.versionA = ownVersionA();
        hello.versionB = ownVersionB();
        hello.gameName = QString::fromLatin1(map);
        hello.setup = setupOf(2, false);
        ByteWriter out;
        clientRecord(out, SmHello, encodeServerHello(hello));
        clientRecord(out, SmAccepted, encodeU32(1));
        ClientRecord record;
        record.slot = 1;
        record.name = QStringLiteral("me");
        record.seat = 1;
        record.person = 2;
        record.ready = 1;
        record.local = 1;
        clientRecord(out, SmClientRecord, encodeClientRecord(record));
        record.slot = 2;
        record.name = QStringLiteral("other");
        record.seat = 2;
        clientRecord(out, SmClientRecord, encodeClientRecord(record));
        clientRecord(out, SmClientText, encodeClientText(2, "hi"));
        clientRecord(out, SmServerText, encodeText(QStringLiteral("3...")));
        clientRecord(out, SmLatency, encodeLatency(2, 40));
        clientRecord(out, SmSharedExp, encodeU8(1));
        clientRecord(out, SmPing);
        clientRecord(out, SmGameStart, encodeGameStart(777, 25));
        clientRecord(out, SmGo);
        uint32_t number = 0;
        // Frame numbers run from 0 to 16. Each frame pairs the listed command with player 2's
        // fire, and a step follows each frame.
        for (const GameCommand &c : everyCommand()) {
            ByteWriter frame;
            writeNetworkFrame(frame, number++, {c, GameCommand(2, CmdFireOn)});
            clientRecord(out, SmFrame, frame.data());
            clientRecord(out, 255);
        }
        // Player 2 is first reported waiting and then lost, followed by eight steps with no
        // frames.
        clientRecord(out, SmWaiting, encodeU32(2));
        clientRecord(out, SmClientLost, encodeU32(2));
        for (int i = 0; i < 8; ++i)
            clientRecord(out, 255);
        put(QStringLiteral("client"), QStringLiteral("%1.bin").arg(QString::fromLatin1(map)), out.data());
    }
}

// The configuration the application writes for its default bindings, and
// command lines of every form a file may hold.
void configSeeds(App &app)
{
    // Commands are registered and a Client and ClientNet are placed on the app before the default
    // keys are bound and the configuration is written.
    app.registerCommands();
    app.client = new Client;
    app.clientNet = new ClientNet(app.client);
    app.bindDefaultKeys();
    // writeConfig needs a path, so the configuration goes to a scratch file in OUT that is read
    // back and then removed.
    const QString path = g_out + QStringLiteral("/config.tmp");
    if (!app.writeConfig(path)) {
        std::fprintf(stderr, "cannot write a configuration\n");
        g_failed = true;
    }
    put(QStringLiteral("config"), QStringLiteral("default.cfg"), fileBytes(path));
    QFile::remove(path);
    // The lines cover a full-line comment, escaped quotes, // inside quotes, a trailing comment,
    // an unclosed quote, a whitespace-only line and an unknown command.
    put(QStringLiteral("config"), QStringLiteral("lines.cfg"),
        "// a comment line\n"
        "bind f5 \"say \\\"quoted // not a comment\\\"\" // a comment\n"
        "unbind f5\n"
        "name \"two words\"\n"
        "color ff8000\n"
        "scale 40\n"
        "h_messageMax 3\n"
        "say \"unclosed\n"
        "exec autoexec\n"
        "map survival\n"
        "unknownCommand with arguments\n"
        "   \t   \n"
        "showFPS 1\n");
}

// The generated "lang", and the same source compiled with a context table
// (lrelease -compress writes one), so both table kinds are fuzzed.
void langSeeds()
{
    put(QStringLiteral("lang"), QStringLiteral("lang.qm"), fileBytes(QStringLiteral(PELTORIN_RUN_DIR "/lang")));
    // QTemporaryDir removes the compiled file when it goes out of scope, which is after it has
    // been read back.
    QTemporaryDir dir;
    const QString compressed = dir.path() + QStringLiteral("/contexts.qm");
    // QProcess::execute returns the tool's exit code, or a negative value if the tool could not
    // start or crashed. Any result other than 0 counts as failure.
    const int rc = QProcess::execute(QStringLiteral(PELTORIN_LRELEASE),
                                     {QStringLiteral("-silent"), QStringLiteral("-compress"),
                                      QStringLiteral(PELTORIN_SOURCE_DIR "/data/lang.ts"), QStringLiteral("-qm"), compressed});
    // The plain lang.qm seed has already been written by this point, so only the context-table
    // seed is lost.
    if (rc != 0) {
        std::fprintf(stderr, "lrelease -compress failed\n");
        g_failed = true;
        return;
    }
    put(QStringLiteral("lang"), QStringLiteral("contexts.qm"), fileBytes(compressed));
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before App is constructed so that the Qt application starts headless.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    // A console lives on the stack for the whole run, alongside the App.
    Console theConsole;
    const QStringList args = QCoreApplication::arguments();
    // 64 is the sysexits usage code. No seeds are written without exactly one output folder.
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: peltorin-fuzz-seeds OUT\n");
        return 64;
    }
    // Every generator below runs even if an earlier one failed, and each one writes only under
    // this folder.
    g_out = args[1];
    replaySeeds();
    questSeeds();
    mapAndScriptSeeds();
    pakSeeds();
    fontAndImageSeeds();
    serverSeeds();
    streamSeeds();
    clientSeeds();
    configSeeds(app);
    langSeeds();
    // Returns 1 if any seed could not be made, even though the others were written.
    return g_failed ? 1 : 0;
}
