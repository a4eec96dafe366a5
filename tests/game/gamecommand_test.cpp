/*
 * Checks the game-command layer against a RecordingTarget that turns every target call into one
 * text line, so each case compares the whole list of calls. runGameCommand checks a command's
 * payload length first, then its player, and only then dispatches. The named-command builders,
 * guarded by a CommandGuard, send payloads that pass the interpreter's own length check. Aim
 * points travel as two 16-bit units of 2048. Chat text is cut into pieces that each fit one
 * 127-byte command. A frame's commands are filtered and limited before they are written as network
 * frames or as single command messages.
 */
#include "game/gamecommand.h"

#include "engine/bytes.h"
#include "engine/codec.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Writes every call it receives as one line.
class RecordingTarget : public GameCommandTarget {
public:
    // Each entry is "slot text" for a dispatched call, "failed: message" for commandFailed or
    // "missing slot" for playerMissing.
    QStringList calls;
    // hasPlayer answers from this list, so any slot other than 1 or 2 reaches playerMissing.
    QList<uint32_t> players{1, 2};

    bool hasPlayer(uint32_t slot) override { return players.contains(slot); }
    void setMove(uint32_t s, MoveDirection d, bool on) override { log(s, QStringLiteral("move %1 %2").arg(int(d)).arg(on)); }
    void setFire(uint32_t s, bool on) override { log(s, QStringLiteral("fire %1").arg(on)); }
    void toggleFlash(uint32_t s) override { log(s, QStringLiteral("flash")); }
    void previousWeapon(uint32_t s) override { log(s, QStringLiteral("prev")); }
    void nextWeapon(uint32_t s) override { log(s, QStringLiteral("next")); }
    void selectWeapon(uint32_t s, int w) override { log(s, QStringLiteral("weapon %1").arg(w)); }
    void throwGrenade(uint32_t s) override { log(s, QStringLiteral("grenade")); }
    void aim(uint32_t s, int32_t x, int32_t y) override { log(s, QStringLiteral("aim %1 %2").arg(x).arg(y)); }
    void choosePerk(uint32_t s, int p) override { log(s, QStringLiteral("perk %1").arg(p)); }
    void activateAbility(uint32_t s, int a) override { log(s, QStringLiteral("ability %1").arg(a)); }
    void pause(uint32_t s) override { log(s, QStringLiteral("pause")); }
    void unpauseVote(uint32_t s) override { log(s, QStringLiteral("vote")); }
    void suicide(uint32_t s) override { log(s, QStringLiteral("suicide")); }
    void chat(uint32_t s, const QString &t) override { log(s, QStringLiteral("chat [%1]").arg(t)); }
    void commandFailed(const QString &message) override { calls << QStringLiteral("failed: ") + message; }
    void playerMissing(uint32_t s) override { calls << QStringLiteral("missing %1").arg(s); }

private:
    // Prefixes the slot so cases can tell commands of players 1 and 2 apart.
    void log(uint32_t slot, const QString &what) { calls << QStringLiteral("%1 %2").arg(slot).arg(what); }
};

// Keeps only the low 8 bits of each value, so 300 gives 44 and -1 gives 0xff, as the builder cases
// expect.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(uint8_t(v)));
    return b;
}

} // namespace

// The message has the form "error. cmd = K. len = N", with the kind and payload length in decimal.
// Aim needs exactly 4 bytes, moves and suicide none, weapon, perk and ability one each; kinds 22
// and 255 fail at any length. A perk byte of 50 or more fails with the same length message, while
// 49 runs. Chat runs with 0 to 127 bytes.
TEST(GameCommand, WrongKindOrLengthStopsWithTheExactMessage)
{
    struct Case {
        uint32_t player, kind;
        QByteArray payload;
        const char *message; // nullptr: runs
    } cases[] = {
        {1, CmdAim, QByteArray(3, '\0'), "error. cmd = 15. len = 3"},
        {1, CmdAim, QByteArray(5, '\0'), "error. cmd = 15. len = 5"},
        {1, CmdMoveForwardOn, QByteArray(1, '\0'), "error. cmd = 0. len = 1"},
        {1, CmdSuicide, QByteArray(2, '\0'), "error. cmd = 20. len = 2"},
        {1, CmdWeapon, QByteArray(), "error. cmd = 13. len = 0"},
        {1, CmdPerk, QByteArray(2, '\1'), "error. cmd = 16. len = 2"},
        {1, CmdAbility, QByteArray(), "error. cmd = 17. len = 0"},
        {1, 22, QByteArray(), "error. cmd = 22. len = 0"},
        {1, 255, QByteArray(4, '\0'), "error. cmd = 255. len = 4"},
        {1, CmdPerk, bytes({50}), "error. cmd = 16. len = 1"},
        {1, CmdPerk, bytes({255}), "error. cmd = 16. len = 1"},
        // The length check comes before the player check.
        {9, CmdAim, QByteArray(1, '\0'), "error. cmd = 15. len = 1"},
        {1, CmdChat, QByteArray(), nullptr},
        {1, CmdChat, QByteArray(127, 'a'), nullptr},
        {1, CmdPerk, bytes({49}), nullptr},
        {1, CmdAim, QByteArray(4, '\0'), nullptr},
    };
    // A fresh target per case, so its calls hold only this command's effects.
    for (const Case &c : cases) {
        RecordingTarget t;
        const GameCommand cmd(c.player, c.kind, c.payload);
        const bool ran = runGameCommand(cmd, t);
        if (c.message) {
            EXPECT_FALSE(ran) << c.message;
            // A rejected command makes exactly one call, commandFailed, and never reaches its
            // handler.
            EXPECT_EQ(t.calls, QStringList{QStringLiteral("failed: ") + QLatin1String(c.message)});
        } else {
            EXPECT_TRUE(ran) << c.kind;
            ASSERT_EQ(t.calls.size(), 1);
            EXPECT_FALSE(t.calls[0].startsWith(QLatin1String("failed"))) << qPrintable(t.calls[0]);
        }
    }
}

// Move kinds map to directions 0 to 3 (forward, back, left, right), with On and Off as the flag. A
// weapon outside 1..4 and an ability outside 0..1 still return true but make no call. Aim bytes ff
// ff 02 00 read as the 16-bit values -1 and 2, times 2048, giving -2048 and 4096. Chat stops at
// the first NUL, takes the whole payload when there is none, and reads bytes in the single-byte
// code page that toCp1251 writes.
TEST(GameCommand, InterpreterDecodesEveryKind)
{
    struct Case {
        GameCommand cmd;
        const char *call; // "" = no call
    } cases[] = {
        {{1, CmdMoveForwardOn}, "1 move 0 1"},
        {{1, CmdMoveForwardOff}, "1 move 0 0"},
        {{2, CmdMoveBackOn}, "2 move 1 1"},
        {{2, CmdMoveBackOff}, "2 move 1 0"},
        {{1, CmdMoveLeftOn}, "1 move 2 1"},
        {{1, CmdMoveLeftOff}, "1 move 2 0"},
        {{1, CmdMoveRightOn}, "1 move 3 1"},
        {{1, CmdMoveRightOff}, "1 move 3 0"},
        {{1, CmdFireOn}, "1 fire 1"},
        {{1, CmdFireOff}, "1 fire 0"},
        {{1, CmdFlash}, "1 flash"},
        {{1, CmdPreviousWeapon}, "1 prev"},
        {{1, CmdNextWeapon}, "1 next"},
        {{1, CmdWeapon, bytes({1})}, "1 weapon 1"},
        {{1, CmdWeapon, bytes({4})}, "1 weapon 4"},
        {{1, CmdWeapon, bytes({0})}, ""},
        {{1, CmdWeapon, bytes({5})}, ""},
        {{1, CmdGrenade}, "1 grenade"},
        {{1, CmdAim, bytes({0xff, 0xff, 2, 0})}, "1 aim -2048 4096"},
        {{1, CmdPerk, bytes({0})}, "1 perk 0"},
        {{1, CmdAbility, bytes({0})}, "1 ability 0"},
        {{1, CmdAbility, bytes({1})}, "1 ability 1"},
        {{1, CmdAbility, bytes({2})}, ""},
        {{1, CmdPause}, "1 pause"},
        {{2, CmdUnpause}, "2 vote"},
        {{1, CmdSuicide}, "1 suicide"},
        {{1, CmdChat, QByteArray("hi there\0junk", 13)}, "1 chat [hi there]"},
        {{1, CmdChat, QByteArray("no nul", 6)}, "1 chat [no nul]"},
        {{1, CmdChat, bytes({0xcf, 0xf0, 0xe8, 0})}, "1 chat [При]"},
    };
    for (const Case &c : cases) {
        RecordingTarget t;
        EXPECT_TRUE(runGameCommand(c.cmd, t)) << c.call;
        // An empty call string means the case expects no target call at all.
        const QStringList expected = *c.call ? QStringList{QString::fromUtf8(c.call)} : QStringList();
        EXPECT_EQ(t.calls, expected) << c.cmd.kind;
    }
}

// None of these slots is in {1, 2}: each command returns false with only playerMissing, and no
// commandFailed.
TEST(GameCommand, CommandOfAnEmptySlotStopsSilently)
{
    for (uint32_t slot : {0u, 3u, 15u, 16u}) {
        RecordingTarget t;
        EXPECT_FALSE(runGameCommand(GameCommand(slot, CmdFireOn), t));
        EXPECT_EQ(t.calls, QStringList{QStringLiteral("missing %1").arg(slot)});
    }
    RecordingTarget t;
    // Perk 60 is out of range, but the player check runs first, so only the missing player is
    // reported.
    EXPECT_FALSE(runGameCommand(GameCommand(7, CmdPerk, bytes({60})), t)) << "player check before the perk range";
    EXPECT_EQ(t.calls, QStringList{QStringLiteral("missing 7")});
}

// encodeAim divides by 2048, truncating toward zero, and clamps to the int16 range; decodeAim
// multiplies back. For example, -4095 / 2048 = -1.99 gives -1, which restores to -2048. (37 << 16)
// + 3000 = 2427832 gives 1185.46, hence 1185. INT32_MAX would be about 1048576 units, so it clamps
// to 32767.
TEST(GameCommand, AimEncodingTruncatesTowardZero)
{
    struct Case {
        int32_t world;
        int16_t encoded;
        int32_t restored;
    } cases[] = {
        {1, 0, 0},
        {-1, 0, 0},
        {2047, 0, 0},
        {-2047, 0, 0},
        {2048, 1, 2048},
        {-2048, -1, -2048},
        {-2049, -1, -2048},
        {-4095, -1, -2048},
        {-4096, -2, -4096},
        {-(10 << 16) - 5, -320, -(10 << 16)},
        {(37 << 16) + 3000, 1185, 1185 * 2048},
        {INT32_MAX, 32767, 32767 * 2048},
        {INT32_MIN, -32768, -32768 * 2048},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(encodeAim(c.world), c.encoded) << c.world;
        EXPECT_EQ(decodeAim(encodeAim(c.world)), c.restored) << c.world;
        int32_t x = 0, y = 0;
        // aimPayload packs both coordinates; y = -(world / 2) must survive the same encode-decode
        // round trip.
        ASSERT_TRUE(readAimPayload(aimPayload(c.world, -(c.world / 2)), x, y));
        EXPECT_EQ(x, c.restored);
        EXPECT_EQ(y, decodeAim(encodeAim(-(c.world / 2))));
    }
    // The two units are little-endian int16: -2048 becomes -1 (ff ff) and 4096 becomes 2 (02 00).
    EXPECT_EQ(aimPayload(-2048, 4096), bytes({0xff, 0xff, 2, 0}));
    int32_t x = 0, y = 0;
    // A payload shorter than the four bytes of two units is rejected.
    EXPECT_FALSE(readAimPayload(QByteArray(3, '\0'), x, y));
}

// The guard's fields are running, paused and replay. Names match case-insensitively. Presses need
// a running, unpaused live game. Releases (-moveForward, -attack) may be sent while paused but
// never in a replay or when stopped. +attack in an unpaused replay asks to stop the timed run
// instead. weapon skips leading blanks and takes the first word, which must be a whole number, and
// sends only its low byte. special is sent even while paused. pause sends 18 when playing and 19
// when paused.
TEST(GameCommand, BuildersFollowTheirGuards)
{
    const CommandGuard stopped{false, false, false};
    const CommandGuard playing{true, false, false};
    const CommandGuard paused{true, true, false};
    const CommandGuard replay{true, false, true};
    const CommandGuard pausedReplay{true, true, true};
    struct Case {
        const char *name;
        const char *argument;
        CommandGuard guard;
        BuildAction action;
        int kind;
        QByteArray payload;
    } cases[] = {
        {"+moveForward", "", playing, BuildAction::Send, 0, {}},
        {"+MOVEFORWARD", "", playing, BuildAction::Send, 0, {}},
        {"+moveForward", "", paused, BuildAction::None, 0, {}},
        {"+moveForward", "", replay, BuildAction::None, 0, {}},
        {"+moveForward", "", stopped, BuildAction::None, 0, {}},
        {"-moveForward", "", paused, BuildAction::Send, 1, {}},
        {"-moveForward", "", replay, BuildAction::None, 0, {}},
        {"-moveForward", "", stopped, BuildAction::None, 0, {}},
        {"+moveBack", "", playing, BuildAction::Send, 2, {}},
        {"-moveBack", "", paused, BuildAction::Send, 3, {}},
        {"+moveLeft", "", playing, BuildAction::Send, 4, {}},
        {"-moveLeft", "", playing, BuildAction::Send, 5, {}},
        {"+moveRight", "", playing, BuildAction::Send, 6, {}},
        {"-moveRight", "", playing, BuildAction::Send, 7, {}},
        {"+attack", "", playing, BuildAction::Send, 8, {}},
        {"+attack", "", paused, BuildAction::None, 0, {}},
        {"+attack", "", replay, BuildAction::StopTimedRun, 0, {}},
        {"+attack", "", pausedReplay, BuildAction::None, 0, {}},
        {"-attack", "", paused, BuildAction::Send, 9, {}},
        {"-attack", "", replay, BuildAction::None, 0, {}},
        {"flash", "", playing, BuildAction::Send, 10, {}},
        {"flash", "", paused, BuildAction::None, 0, {}},
        {"prevWeapon", "", playing, BuildAction::Send, 11, {}},
        {"nextWeapon", "", replay, BuildAction::None, 0, {}},
        {"nextWeapon", "", playing, BuildAction::Send, 12, {}},
        {"weapon", "3", playing, BuildAction::Send, 13, bytes({3})},
        {"weapon", " 2 7", playing, BuildAction::Send, 13, bytes({2})},
        {"weapon", "300", playing, BuildAction::Send, 13, bytes({300 & 0xff})},
        {"weapon", "-1", playing, BuildAction::Send, 13, bytes({0xff})},
        {"weapon", "x", playing, BuildAction::None, 0, {}},
        {"weapon", "2x", playing, BuildAction::None, 0, {}},
        {"weapon", "", playing, BuildAction::None, 0, {}},
        {"weapon", "3", paused, BuildAction::None, 0, {}},
        {"grenade", "", playing, BuildAction::Send, 14, {}},
        {"grenade", "", paused, BuildAction::None, 0, {}},
        {"special", "", paused, BuildAction::Send, 17, bytes({0})},
        {"adrenalin", "", playing, BuildAction::Send, 17, bytes({1})},
        {"adrenalin", "", replay, BuildAction::None, 0, {}},
        {"pause", "", playing, BuildAction::Send, 18, {}},
        {"pause", "", paused, BuildAction::Send, 19, {}},
        {"pause", "", replay, BuildAction::None, 0, {}},
        {"pause", "", stopped, BuildAction::None, 0, {}},
        {"unknown", "", playing, BuildAction::None, 0, {}},
    };
    for (const Case &c : cases) {
        const BuiltCommand b = buildNamedCommand(QLatin1String(c.name), QLatin1String(c.argument), c.guard);
        const QString what = QStringLiteral("%1 '%2' running=%3 paused=%4 replay=%5")
                                 .arg(QLatin1String(c.name), QLatin1String(c.argument))
                                 .arg(c.guard.running).arg(c.guard.paused).arg(c.guard.replay);
        EXPECT_EQ(b.action, c.action) << qPrintable(what);
        if (c.action == BuildAction::Send) {
            EXPECT_EQ(b.kind, c.kind) << qPrintable(what);
            EXPECT_EQ(b.payload, c.payload) << qPrintable(what);
            // Whatever a builder sends passes the interpreter's length check.
            EXPECT_TRUE(commandLengthError(GameCommand(1, b.kind, b.payload)).isEmpty()) << qPrintable(what);
        }
    }
    // Eighteen builders: exactly the distinct names the cases above use, "unknown" aside.
    EXPECT_EQ(commandBuilderNames().size(), 18);
}

TEST(GameCommand, AimPerkChatAndOtherBuilders)
{
    const CommandGuard playing{true, false, false};
    // Aim only for a living unit and only when the encoded point changes.
    EXPECT_EQ(buildAim(playing, false, 0, 0, 1 << 20, 0).action, BuildAction::None);
    // 4096 and 4096 + 2047 both encode to 2, so the sent point would not change.
    EXPECT_EQ(buildAim(playing, true, 4096, 4096, 4096 + 2047, 4096).action, BuildAction::None);
    EXPECT_EQ(buildAim(playing, true, -1, 0, 1, 0).action, BuildAction::None) << "both encode as 0";
    // From (0, 0) to (-2048, 4096) the point changes, and the payload matches the interpreter
    // test's bytes.
    const BuiltCommand aim = buildAim(playing, true, 0, 0, -2048, 4096);
    EXPECT_EQ(aim.action, BuildAction::Send);
    EXPECT_EQ(aim.kind, CmdAim);
    EXPECT_EQ(aim.payload, bytes({0xff, 0xff, 2, 0}));
    // A paused game or a replay sends no aim even when the point moves.
    EXPECT_EQ(buildAim({true, true, false}, true, 0, 0, 1 << 20, 0).action, BuildAction::None);
    EXPECT_EQ(buildAim({true, false, true}, true, 0, 0, 1 << 20, 0).action, BuildAction::None);

    EXPECT_EQ(buildPerk(7).payload, bytes({7}));
    EXPECT_EQ(buildPerk(7).kind, CmdPerk);
    EXPECT_EQ(buildUnpause().kind, CmdUnpause);
    EXPECT_EQ(buildSuicide().kind, CmdSuicide);

    // Empty text sends nothing. Other text gets a NUL terminator appended.
    EXPECT_EQ(buildChat(QString()).action, BuildAction::None);
    EXPECT_EQ(buildChat(QStringLiteral("hello")).payload, QByteArray("hello\0", 6));
    // 300 characters are cut to 126 plus the NUL, 127 bytes in all: the most the length check
    // accepts.
    const BuiltCommand longChat = buildChat(QString(300, QLatin1Char('z')));
    ASSERT_EQ(longChat.payload.size(), 127);
    EXPECT_EQ(longChat.payload.at(126), '\0');
    EXPECT_EQ(chatPayloadText(longChat.payload), QString(126, QLatin1Char('z')));
    // Each Cyrillic letter becomes a single byte, then the NUL.
    EXPECT_EQ(buildChat(QString::fromUtf8("Привет")).payload, QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2\0", 7));
}

// The word runs up to the first blank, and only that one blank is dropped before the rest, so a
// double blank leaves one in the rest. A leading blank gives an empty word.
TEST(GameCommand, ChatWords)
{
    struct Case {
        const char *text, *word, *rest;
    } cases[] = {
        {"/trom all", "/trom", "all"},
        {"/trom", "/trom", ""},
        {"/trom  all", "/trom", " all"},
        {"/trom all now", "/trom", "all now"},
        {"hello", "hello", ""},
        {" lead", "", "lead"},
    };
    for (const Case &c : cases) {
        const ChatWords w = splitChat(QLatin1String(c.text));
        EXPECT_EQ(w.word, QLatin1String(c.word)) << c.text;
        EXPECT_EQ(w.rest, QLatin1String(c.rest)) << c.text;
    }
}

// A chat line too long for one command goes on in the next ones: broken at
// the last blank a piece holds, else where the piece is full, never inside a
// character of two UTF-16 units; each piece fits one command whole.
TEST(GameCommand, ALongChatLineIsSaidInPiecesThatEachFitOneCommand)
{
    // Forty units per word with its blank. In "words", four of them plus "end" make 163. The last
    // blank within the first 126 is at index 119, so the first piece is three words, trimmed.
    const QString word40 = QString(39, QLatin1Char('w')) + QLatin1Char(' ');
    const QString emoji = QString::fromUtf8("\xf0\x9f\x98\x80");
    struct Case {
        const char *name;
        QString text;
        QStringList pieces;
    } cases[] = {
        {"empty", QString(), {}},
        {"short", QStringLiteral("hi there"), {QStringLiteral("hi there")}},
        {"exactly full", QString(126, QLatin1Char('a')), {QString(126, QLatin1Char('a'))}},
        {"no blank", QString(300, QLatin1Char('z')),
         {QString(126, QLatin1Char('z')), QString(126, QLatin1Char('z')), QString(48, QLatin1Char('z'))}},
        {"words", word40.repeated(4) + QStringLiteral("end"),
         {word40.repeated(3).trimmed(), word40 + QStringLiteral("end")}},
        {"blank just after a full piece", QString(126, QLatin1Char('a')) + QStringLiteral(" b"),
         {QString(126, QLatin1Char('a')), QStringLiteral("b")}},
        {"two-unit character at the cut", QString(125, QLatin1Char('a')) + emoji + QStringLiteral("b"),
         {QString(125, QLatin1Char('a')), emoji + QStringLiteral("b")}},
    };
    for (const Case &c : cases) {
        const QStringList pieces = chatPieces(c.text);
        EXPECT_EQ(pieces, c.pieces) << c.name;
        // Each piece's decoded payload is as long as its code-page bytes, so buildChat cut nothing
        // from any piece.
        for (const QString &piece : pieces)
            EXPECT_EQ(chatPayloadText(buildChat(piece).payload).size(), toCp1251(piece).size()) << c.name;
    }
}

// Each player's newest aim stands where his first one stood: a throw sent
// between two moves of the mouse meets the newer aim, not the last frame's.
TEST(GameCommand, AimFilterKeepsEachPlayersNewestAimInThePlaceOfHisFirst)
{
    // Player 1 aims three times around a grenade; player 2 aims once, between fire on and off.
    CommandList commands = {
        {2, CmdFireOn},
        {1, CmdAim, aimPayload(2048, 0)},
        {1, CmdGrenade},
        {2, CmdAim, aimPayload(4096, 0)},
        {1, CmdAim, aimPayload(6144, 0)},
        {2, CmdFireOff},
        {1, CmdAim, aimPayload(8192, 0)},
    };
    // Player 1's newest aim (8192) takes the place of his first. His other two aims are dropped,
    // and player 2's single aim stays where it was.
    filterAims(commands);
    const CommandList expected = {
        {2, CmdFireOn},
        {1, CmdAim, aimPayload(8192, 0)},
        {1, CmdGrenade},
        {2, CmdAim, aimPayload(4096, 0)},
        {2, CmdFireOff},
    };
    EXPECT_EQ(commands, expected);
}

// 302 commands: the 128-byte chat is over the limit and is dropped, leaving 301. The list is then
// cut to 255, removing 46 more, so 47 are removed in all. The inserted 127-byte chat moves from
// index 5 to 4, and the last kept aim is number 253.
TEST(GameCommand, FrameLimitDropsOversizedPayloadsThenCuts)
{
    CommandList commands;
    commands.emplace_back(1, CmdChat, QByteArray(128, 'x'));
    for (int i = 0; i < 300; ++i)
        commands.emplace_back(1, CmdAim, aimPayload(i * 2048, 0));
    commands.insert(commands.begin() + 5, GameCommand(2, CmdChat, QByteArray(127, 'y')));
    EXPECT_EQ(limitFrame(commands), 47);
    ASSERT_EQ(commands.size(), 255u);
    EXPECT_EQ(commands[0], GameCommand(1, CmdAim, aimPayload(0, 0)));
    EXPECT_EQ(commands[4], GameCommand(2, CmdChat, QByteArray(127, 'y'))) << "127 bytes may be recorded";
    EXPECT_EQ(commands[254], GameCommand(1, CmdAim, aimPayload(253 * 2048, 0)));
}

TEST(GameCommand, NetworkFrameAndCommandMessage)
{
    // Player 1's aim, player 3's fire on, and player 2's chat of "a" plus NUL.
    const CommandList commands = {{1, CmdAim, aimPayload(-2048, 2048)}, {3, CmdFireOn}, {2, CmdChat, QByteArray("a\0", 2)}};
    ByteWriter w;
    writeNetworkFrame(w, 42, commands);
    // An 8-byte header, then 3 bytes per command (player, kind, length) plus payload: 8 + (3 + 4)
    // + 3 + (3 + 2) = 23.
    ASSERT_EQ(w.size(), 8 + 3 + 4 + 3 + 3 + 2);
    // The first command's player 1, kind 15 for aim and payload length 4.
    EXPECT_EQ(w.data().mid(8, 3), bytes({1, 15, 4}));

    ByteReader r(w.data());
    uint32_t number = 0;
    CommandList read;
    ASSERT_TRUE(readNetworkFrame(r, number, read));
    EXPECT_EQ(number, 42u);
    EXPECT_EQ(read, commands);

    // Every truncated prefix, down to zero bytes, must be refused.
    for (int cut = 0; cut < w.size(); ++cut) {
        ByteReader shortReader(w.data().constData(), size_t(cut));
        EXPECT_FALSE(readNetworkFrame(shortReader, number, read)) << cut;
    }
    // Header of frame number 1 with a command count of 0xffffffff and no commands after it.
    ByteWriter huge;
    huge.u32(1);
    huge.u32(0xffffffffu);
    ByteReader hugeReader(huge.data());
    EXPECT_FALSE(readNetworkFrame(hugeReader, number, read)) << "a count beyond the message";

    // A command message is kind, length, payload; the player is not stored and comes from the
    // reader's argument (4 here).
    ByteWriter m;
    writeCommandMessage(m, CmdWeapon, bytes({2}));
    EXPECT_EQ(m.data(), bytes({13, 1, 2}));
    GameCommand cmd;
    ByteReader mr(m.data());
    ASSERT_TRUE(readCommandMessage(mr, 4, cmd));
    EXPECT_EQ(cmd, GameCommand(4, CmdWeapon, bytes({2})));
    // It claims a 2-byte payload but holds one byte, so reading fails.
    const QByteArray cut = bytes({13, 2, 2});
    ByteReader cutMessage(cut);
    EXPECT_FALSE(readCommandMessage(cutMessage, 4, cmd));
}
