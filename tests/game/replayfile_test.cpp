/*
 * Tests the replay file format end to end: ReplayWriter records a header and per-tick command
 * frames into a gzip stream, ReplayReader checks and plays them back, and free functions pack
 * command headers, cap frames, save named copies and recover cut recordings. Layout checks unpack
 * the stream with zlib and read fields at fixed offsets. Hand-patched headers and frames drive
 * each rejection path and its error code. The later tests cover the writer's file handling:
 * flushing, renaming the recording over last.zvr, refusing links, pipes and a second writer, and
 * reporting a write failure once.
 */
#include "game/replayfile.h"

#include "engine/bytes.h"
#include "engine/console.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>
#include <gtest/gtest.h>
#include <zlib.h>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Reads a whole gzip file in 4096-byte chunks. A failed open is recorded as a test failure but
// returns an empty array instead of aborting, so the caller's size checks fail next.
QByteArray gunzipFile(const QString &path)
{
    gzFile f = gzopen(QFile::encodeName(path).constData(), "rb");
    EXPECT_NE(f, nullptr);
    QByteArray out;
    char buf[4096];
    int n = 0;
    while (f && (n = gzread(f, buf, sizeof buf)) > 0)
        out.append(buf, n);
    if (f)
        gzclose(f);
    return out;
}

// Writes bytes as a maximum-compression gzip file, creating the parent folder first. The ASSERTs
// only leave this helper, so callers carry on after a failure. Empty input skips gzwrite, and the
// file gzopen created is still closed and left in place.
void gzipFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    gzFile f = gzopen(QFile::encodeName(path).constData(), "wb9");
    ASSERT_NE(f, nullptr);
    if (!bytes.isEmpty()) {
        ASSERT_EQ(gzwrite(f, bytes.constData(), unsigned(bytes.size())), bytes.size());
    }
    gzclose(f);
}

// Reads the 32-bit field at offset. A read past the end is reported with its offset and yields 0.
// It reads what le32 writes, so patched fields come back as the numbers given.
uint32_t u32At(const QByteArray &b, int offset)
{
    ByteReader r(b.constData() + offset, size_t(b.size() - offset));
    uint32_t v = 0;
    EXPECT_TRUE(r.u32(v)) << "offset " << offset;
    return v;
}

// Encodes one 32-bit value the way ByteWriter lays it out, for overwriting header fields in place.
QByteArray le32(uint32_t v)
{
    ByteWriter w;
    w.u32(v);
    return w.data();
}

// A two-player quest mission header (e3m4).
ReplayHeader questHeader()
{
    // With an episode set, every player block is written at 377 bytes with its mission record,
    // even beta's, which sets none. The values are picked so the layout test can find each one at
    // a known offset.
    ReplayHeader h;
    h.randomState = 0xDEADBEEF;
    h.episode = 3;
    h.mission = 4;
    h.gameName = QStringLiteral("e3m4");
    h.setup.difficulty = 1;
    h.setup.sharedExp = 1;
    SetupPlayer *a = h.setup.addPlayer(1);
    a->name = QStringLiteral("alpha");
    a->person = 4;
    a->colour = {1.0f, 0.5f, 0.0f, 1.0f};
    MissionRecord *r = a->mission(304);
    r->experience = 9000;
    r->currentWeapon = 3;
    r->perks[3] = 2;
    r->weapons[1] = 1;
    r->ammo[1] = -1;
    r->ammo[2] = 40;
    r->grenades = 4;
    SetupPlayer *b = h.setup.addPlayer(2);
    b->name = QStringLiteral("beta");
    b->person = 0;
    return h;
}

ReplayHeader survivalHeader()
{
    // Episode 0, so each player block is only the 84 bytes before the record.
    ReplayHeader h;
    h.randomState = 17;
    h.gameName = QStringLiteral("survival");
    SetupPlayer *p = h.setup.addPlayer(1);
    p->name = QStringLiteral("solo");
    p->person = 2;
    return h;
}

// A holds an aim command with a 4-byte payload and a fire command with none. B is empty, to check
// a zero-count frame. C carries a 3-byte chat text ending in NUL and a 1-byte weapon payload.
const CommandList frameA = {{1, CmdAim, aimPayload(-2048, 4096)}, {2, CmdFireOn}};
const CommandList frameB = {};
const CommandList frameC = {{2, CmdChat, QByteArray("gg\0", 3)}, {1, CmdWeapon, QByteArray(1, '\3')}};

} // namespace

TEST(ReplayFile, RecordingHasTheFileLayoutAndReadsBack)
{
    const ReplayHeader h = questHeader();
    ReplayWriter writer;
    ASSERT_TRUE(writer.open(lastReplayPath(), h));
    ASSERT_TRUE(writer.writeFrame(frameA));
    ASSERT_TRUE(writer.writeFrame(frameB));
    ASSERT_TRUE(writer.writeFrame(frameC));
    ASSERT_TRUE(writer.close());

    // The raw file is read first to see the gzip magic bytes, then unpacked to check the layout.
    const QByteArray raw = readFile(QStringLiteral("replays/last.zvr"));
    ASSERT_GE(raw.size(), 2);
    EXPECT_EQ(uint8_t(raw[0]), 0x1f) << "a gzip stream";
    EXPECT_EQ(uint8_t(raw[1]), 0x8b);

    const QByteArray b = gunzipFile(lastReplayPath());
    // 177 bytes of fixed fields plus one 377-byte block per player: 84 bytes of name, person and
    // colour, then the mission record.
    const int header = 177 + 2 * 377;
    // A is a count byte, two 2-byte command headers and the 4-byte aim payload (9). B is its count
    // alone (1). C is a count plus headers and payloads of 3 and 1 (9).
    ASSERT_EQ(b.size(), header + (1 + 2 + 4 + 2) + 1 + (1 + 2 + 3 + 2 + 1));
    // Fixed fields: 16-byte magic, versions A and B at 16 and 20, random state at 24, period at
    // 28, difficulty at 32, shared experience as one byte at 36, episode at 37, mission at 41, a
    // 128-byte game name at 45, and the player count at 173.
    EXPECT_EQ(b.left(16), QByteArray("zorvamet replay\0", 16));
    EXPECT_EQ(u32At(b, 16), 1u);
    EXPECT_EQ(u32At(b, 20), 0u);
    EXPECT_EQ(u32At(b, 24), 0xDEADBEEFu);
    EXPECT_EQ(u32At(b, 28), 25u);
    EXPECT_EQ(u32At(b, 32), 1u);
    EXPECT_EQ(b.at(36), 1);
    EXPECT_EQ(u32At(b, 37), 3u);
    EXPECT_EQ(u32At(b, 41), 4u);
    EXPECT_EQ(b.mid(45, 5), QByteArray("e3m4\0", 5));
    EXPECT_EQ(u32At(b, 173), 2u);
    // Inside a block: 64-byte name, person at 64, colour floats from 68, then the record from 84:
    // experience, current weapon at 88, perks from 92, weapons from 292, ammo from 332 and
    // grenades at 373.
    const int p1 = 177;
    EXPECT_EQ(b.mid(p1, 6), QByteArray("alpha\0", 6));
    EXPECT_EQ(u32At(b, p1 + 64), 4u);
    // 0x3f800000 is the IEEE single-precision bit pattern of 1.0f, the colour's first component.
    EXPECT_EQ(u32At(b, p1 + 68), 0x3f800000u);
    EXPECT_EQ(u32At(b, p1 + 84), 9000u) << "record without its available byte";
    EXPECT_EQ(u32At(b, p1 + 88), 3u);
    EXPECT_EQ(u32At(b, p1 + 92 + 3 * 4), 2u);
    EXPECT_EQ(u32At(b, p1 + 292 + 4), 1u);
    EXPECT_EQ(u32At(b, p1 + 332 + 8), 40u);
    EXPECT_EQ(u32At(b, p1 + 373), 4u);
    EXPECT_EQ(b.mid(p1 + 377, 5), QByteArray("beta\0", 5));

    // Frame A: count, then u16 slot | kind << 4 | length << 9 and the payload.
    EXPECT_EQ(uint8_t(b[header]), 2);
    // 1 + 15*16 + 4*512 = 2289 = 0x08f1, stored low byte first. The slot takes 4 bits, the kind 5
    // and the length 7.
    EXPECT_EQ(b.mid(header + 1, 2), QByteArray("\xf1\x08", 2)); // 1 | 15 << 4 | 4 << 9
    EXPECT_EQ(b.mid(header + 3, 4), aimPayload(-2048, 4096));
    // 2 + 8*16 = 0x0082. The length is 0, so no payload follows and frame B's count comes next.
    EXPECT_EQ(b.mid(header + 7, 2), QByteArray("\x82\x00", 2)); // 2 | 8 << 4
    EXPECT_EQ(uint8_t(b[header + 9]), 0) << "frame B is empty";

    ReplayReader reader;
    ASSERT_EQ(reader.open(lastReplayPath()), ReplayNoError);
    EXPECT_EQ(reader.header().randomState, h.randomState);
    EXPECT_EQ(reader.header().period, 25u);
    EXPECT_EQ(reader.header().episode, 3u);
    EXPECT_EQ(reader.header().mission, 4u);
    EXPECT_EQ(reader.header().gameName, h.gameName);
    EXPECT_EQ(reader.header().setup.difficulty, 1u);
    EXPECT_EQ(reader.header().setup.sharedExp, 1);
    ASSERT_EQ(reader.header().setup.playerCount(), 2);
    const SetupPlayer &a = *reader.header().setup.player(1);
    EXPECT_EQ(a.name, QStringLiteral("alpha"));
    EXPECT_EQ(a.person, 4);
    EXPECT_TRUE(a.colour == h.setup.player(1)->colour);
    EXPECT_TRUE(*a.mission(304) == *h.setup.player(1)->mission(304));

    CommandList frame;
    // Frames come back in order and equal to what was written, the empty frame B included.
    for (const CommandList &expected : {frameA, frameB, frameC}) {
        ASSERT_EQ(reader.readFrame(frame), ReplayReader::Frame::Ok);
        EXPECT_EQ(frame, expected);
    }
    // Three Ok reads count three frames, and the error stays clear until a read runs off the end.
    EXPECT_EQ(reader.frameCount(), 3);
    EXPECT_EQ(reader.error(), ReplayNoError);
    EXPECT_EQ(reader.readFrame(frame), ReplayReader::Frame::End);
    EXPECT_EQ(reader.frameCount(), 3) << "the read that finds the end counts no frame";
    EXPECT_EQ(reader.error(), ReplayCorrupted) << "as at any short read";
}

TEST(ReplayFile, OutsideQuestMissionsBlocksHaveNoRecord)
{
    // Encodes the header directly, without a file: outside a quest it is 177 bytes plus one
    // 84-byte block.
    const QByteArray b = encodeReplayHeader(survivalHeader());
    ASSERT_EQ(b.size(), 177 + 84);
    EXPECT_EQ(b.mid(45, 9), QByteArray("survival\0", 9));
    // The person field sits at the same offset whether or not a record follows.
    EXPECT_EQ(u32At(b, 177 + 64), 2u);
}

TEST(ReplayFile, MalformedReplays)
{
    const QByteArray quest = encodeReplayHeader(questHeader());
    const QByteArray survival = encodeReplayHeader(survivalHeader());
    // Offsets match the layout test: rec+4 is the current weapon and rec+8 the first perk level.
    const int rec = 177 + 84; // record of player 1
    // Returns a copy with bytes overwritten at offset and the size unchanged, so only the named
    // field differs.
    auto patched = [](QByteArray b, int offset, const QByteArray &bytes) {
        b.replace(offset, bytes.size(), bytes);
        return b;
    };
    // Cases cover a bad magic and versions, truncation inside each region, and out-of-range
    // fields. These include player counts 0, 16, 1000 and one above the blocks present; periods 0
    // and 24; difficulty 3; episode 8; mission 13 or 0 in a quest; an unterminated, empty, ".." or
    // path-like game name; and person, perk and weapon values past their limits.
    struct Case {
        const char *what;
        QByteArray bytes;
        bool gzip;
        int code;
    } cases[] = {
        {"gzip", quest, true, ReplayNoError},
        {"plain bytes with the magic", quest, false, ReplayNoError},
        {"plain survival", survival, false, ReplayNoError},
        {"wrong magic", patched(quest, 0, "zorvamet replax"), true, ReplayNotReplay},
        {"plain text", QByteArray("just some text that is long enough to fill a header"), false, ReplayNotReplay},
        {"other version A", patched(quest, 16, le32(2)), true, ReplayBadVersion},
        {"other version B", patched(quest, 20, le32(1)), false, ReplayBadVersion},
        {"empty file", QByteArray(), false, ReplayCorrupted},
        {"cut in the magic", quest.left(10), true, ReplayCorrupted},
        {"cut in the versions", quest.left(20), true, ReplayCorrupted},
        {"cut in the game name", quest.left(100), true, ReplayCorrupted},
        {"cut in the player blocks", quest.left(177 + 377 + 50), true, ReplayCorrupted},
        {"cut one byte short", quest.left(quest.size() - 1), false, ReplayCorrupted},
        {"player count 1000", patched(quest, 173, le32(1000)), true, ReplayCorrupted},
        {"player count 0", patched(quest, 173, le32(0)), true, ReplayCorrupted},
        {"player count 16", patched(quest, 173, le32(16)), true, ReplayCorrupted},
        {"player count 3 with 2 blocks", patched(quest, 173, le32(3)), true, ReplayCorrupted},
        {"period 0", patched(quest, 28, le32(0)), true, ReplayCorrupted},
        {"period 24", patched(quest, 28, le32(24)), true, ReplayCorrupted},
        {"difficulty 3", patched(quest, 32, le32(3)), true, ReplayCorrupted},
        {"episode 8", patched(quest, 37, le32(8)), true, ReplayCorrupted},
        {"mission 13", patched(quest, 41, le32(13)), true, ReplayCorrupted},
        {"quest mission 0", patched(quest, 41, le32(0)), true, ReplayCorrupted},
        {"game name without NUL", patched(quest, 45, QByteArray(128, 'm')), true, ReplayCorrupted},
        {"empty game name", patched(quest, 45, QByteArray(1, '\0')), true, ReplayCorrupted},
        {"game name ..", patched(quest, 45, QByteArray("..\0", 3)), true, ReplayCorrupted},
        {"game name with a separator", patched(quest, 45, QByteArray("../e3m4\0", 8)), true, ReplayCorrupted},
        {"player name without NUL", patched(quest, 177, QByteArray(64, 'n')), true, ReplayCorrupted},
        {"person 5", patched(quest, 177 + 64, le32(5)), true, ReplayCorrupted},
        {"person -1", patched(quest, 177 + 64, le32(uint32_t(-1))), true, ReplayCorrupted},
        {"person of player 2 huge", patched(quest, 177 + 377 + 64, le32(0x7fffffff)), true, ReplayCorrupted},
        {"perk level 6", patched(quest, rec + 8 + 4, le32(6)), true, ReplayCorrupted},
        {"perk level huge", patched(quest, rec + 8, le32(0xffffffffu)), true, ReplayCorrupted},
        {"selected weapon 9", patched(quest, rec + 4, le32(9)), true, ReplayCorrupted},
    };
    // Each case goes to the same path, gzipped or plain, after the previous file is removed. The
    // plain cases that pass show the reader accepts uncompressed files too. A rejection must come
    // back from both open and error, leave no players in the header, and make readFrame fail
    // rather than play.
    for (const Case &c : cases) {
        const QString path = QStringLiteral("replays/case.zvr");
        QFile::remove(path);
        if (c.gzip)
            gzipFile(path, c.bytes);
        else
            writeFile(path, c.bytes);
        ReplayReader reader;
        EXPECT_EQ(reader.open(path), c.code) << c.what;
        EXPECT_EQ(reader.error(), c.code) << c.what;
        if (c.code != ReplayNoError) {
            EXPECT_EQ(reader.header().setup.playerCount(), 0) << c.what;
            CommandList frame;
            EXPECT_NE(reader.readFrame(frame), ReplayReader::Frame::Ok) << c.what;
        }
    }
    // A file that does not exist counts as not a replay, not as corrupted.
    ReplayReader missing;
    EXPECT_EQ(missing.open(QStringLiteral("replays/none.zvr")), ReplayNotReplay);
    EXPECT_STREQ(replayErrorText(ReplayNoError), "no error");
    EXPECT_STREQ(replayErrorText(ReplayNotReplay), "not a replay");
    EXPECT_STREQ(replayErrorText(ReplayBadVersion), "incorrect replay version");
    EXPECT_STREQ(replayErrorText(ReplayCorrupted), "replay corrupted");
}

TEST(ReplayFile, BadFramesEndPlayback)
{
    // Every case starts from a valid header and the good frame A, so the first read must succeed
    // and only the second meets the damage.
    const QByteArray header = encodeReplayHeader(questHeader()); // players 1 and 2
    ByteWriter good;
    writeReplayFrame(good, frameA);
    // Builds raw frame bytes from byte values. Command headers are given low byte first, as the
    // writer stores them.
    auto frameOf = [](std::initializer_list<int> values) {
        QByteArray b;
        for (int v : values)
            b.append(char(uint8_t(v)));
        return b;
    };
    // An unknown kind (22 or 30), slot 0, or a slot past the two players gives BadCommand and
    // leaves the error clear. A frame cut short anywhere, or the plain end of the file, sets
    // ReplayCorrupted. In "cut in a payload", 0x08f1 promises 4 bytes but only 2 follow.
    struct Case {
        const char *what;
        QByteArray frames;
        ReplayReader::Frame last;
        int error;
    } cases[] = {
        // kind 30 in a command of slot 1: u16 = 1 | 30 << 4 = 0x01e1
        {"kind 30", good.data() + frameOf({1, 0xe1, 0x01}), ReplayReader::Frame::BadCommand, ReplayNoError},
        {"kind 22", good.data() + frameOf({1, 0x61, 0x01}), ReplayReader::Frame::BadCommand, ReplayNoError},
        {"slot 0", good.data() + frameOf({1, 0x80, 0x00}), ReplayReader::Frame::BadCommand, ReplayNoError},
        {"slot 3 of 2 players", good.data() + frameOf({1, 0x83, 0x00}), ReplayReader::Frame::BadCommand, ReplayNoError},
        {"cut before a command", good.data() + frameOf({2, 0x81, 0x00}), ReplayReader::Frame::Cut, ReplayCorrupted},
        {"cut in a command header", good.data() + frameOf({1, 0x81}), ReplayReader::Frame::Cut, ReplayCorrupted},
        {"cut in a payload", good.data() + frameOf({1, 0xf1, 0x08, 0, 0}), ReplayReader::Frame::Cut, ReplayCorrupted},
        {"ends after a frame", good.data(), ReplayReader::Frame::End, ReplayCorrupted},
    };
    for (const Case &c : cases) {
        // Each case runs on a gzip file and on a plain one.
        for (bool gzip : {true, false}) {
            const QString path = QStringLiteral("replays/frames.zvr");
            if (gzip)
                gzipFile(path, header + c.frames);
            else
                writeFile(path, header + c.frames);
            ReplayReader reader;
            ASSERT_EQ(reader.open(path), ReplayNoError) << c.what;
            CommandList frame;
            ASSERT_EQ(reader.readFrame(frame), ReplayReader::Frame::Ok) << c.what;
            EXPECT_EQ(frame, frameA) << c.what;
            EXPECT_EQ(reader.readFrame(frame), c.last) << c.what << " gzip " << gzip;
            EXPECT_EQ(reader.error(), c.error) << c.what;
            // Only the good frame counts; a failed read adds none.
            EXPECT_EQ(reader.frameCount(), 1) << c.what;
        }
    }
}

TEST(ReplayFile, FramesAreCappedAsTheTickRunsThem)
{
    CommandList big;
    // 200 bytes cannot fit the 7-bit length field, whose limit is 127.
    big.emplace_back(1, CmdChat, QByteArray(200, 'x')); // over 127 bytes: dropped
    for (int i = 0; i < 300; ++i)
        big.emplace_back(1 + i % 2, CmdFireOn);
    // limitFrame runs on a copy, so the writer receives the uncapped list and must cap it the same
    // way itself.
    CommandList ran = big;
    limitFrame(ran);

    ReplayWriter writer;
    ASSERT_TRUE(writer.open(QStringLiteral("replays/big.zvr"), questHeader()));
    ASSERT_TRUE(writer.writeFrame(big));
    ASSERT_TRUE(writer.close());
    ReplayReader reader;
    ASSERT_EQ(reader.open(QStringLiteral("replays/big.zvr")), ReplayNoError);
    CommandList frame;
    ASSERT_EQ(reader.readFrame(frame), ReplayReader::Frame::Ok);
    // The chat is dropped and the 300 fire commands are cut to 255, the most the one-byte frame
    // count can hold.
    EXPECT_EQ(frame.size(), 255u);
    EXPECT_EQ(frame, ran) << "what is recorded is what the tick runs";

    uint32_t slot = 0, kind = 0, length = 0;
    // 15 and 127 fill the slot and length fields completely, and all three values come back
    // unchanged.
    unpackCommandHeader(packCommandHeader(15, 21, 127), slot, kind, length);
    EXPECT_EQ(slot, 15u);
    EXPECT_EQ(kind, 21u);
    EXPECT_EQ(length, 127u);
    // Values out of range do not spill into neighbouring fields: slot 16 unpacks as 0, which the
    // reader rejects as shown above, and kind 40 unpacks as 31.
    unpackCommandHeader(packCommandHeader(16, 40, 0), slot, kind, length);
    EXPECT_EQ(slot, 0u) << "an impossible slot plays back as no player";
    EXPECT_EQ(kind, 31u) << "an impossible kind plays back as a bad kind";
}

TEST(ReplayFile, NetworkSlotsAreRecordedAsPlayerNumbers)
{
    // Slots 3 and 5 are occupied; the header lists slot 3's seat first.
    SlotRanks ranks{};
    // Ranks give the player number recorded in place of each network slot. Slot 4 keeps rank 0.
    ranks[3] = 1;
    ranks[5] = 2;
    ReplayWriter writer;
    ASSERT_TRUE(writer.open(QStringLiteral("replays/net.zvr"), questHeader()));
    writer.setSlotRanks(ranks);
    // Slot 5 is recorded as player 2 and slot 3 as player 1, keeping the frame's order.
    ASSERT_TRUE(writer.writeFrame({{5, CmdFireOn}, {3, CmdFlash}}));
    // Slot 4 has no rank, so the reader rejects the command recorded for it.
    ASSERT_TRUE(writer.writeFrame({{4, CmdFireOff}}));
    ASSERT_TRUE(writer.close());

    ReplayReader reader;
    ASSERT_EQ(reader.open(QStringLiteral("replays/net.zvr")), ReplayNoError);
    CommandList frame;
    ASSERT_EQ(reader.readFrame(frame), ReplayReader::Frame::Ok);
    EXPECT_EQ(frame, (CommandList{{2, CmdFireOn}, {1, CmdFlash}}));
    EXPECT_EQ(reader.readFrame(frame), ReplayReader::Frame::BadCommand) << "slot 4 held no player";
}

TEST(ReplayFile, SaveReplayChecksNames)
{
    // Nothing recorded yet: no copy is made.
    QString error;
    // saveReplay copies the last recording under a new name. With nothing recorded there is
    // nothing to copy, so it fails.
    EXPECT_FALSE(saveReplay(QStringLiteral("first"), &error));
    EXPECT_FALSE(QFile::exists(QStringLiteral("replays/first.zvr")));

    ReplayWriter writer;
    ASSERT_TRUE(writer.open(lastReplayPath(), survivalHeader()));
    ASSERT_TRUE(writer.writeFrame(frameA));
    ASSERT_TRUE(writer.close());
    const QByteArray recorded = readFile(lastReplayPath());
    // Created so that a name one folder down, inside replays, can be saved.
    QDir().mkpath(QStringLiteral("replays/quest"));

    // Rejected: empty and dot names, "last" as a file or folder name, deeper paths, backslashes,
    // absolute paths, parent steps and a trailing separator. Accepted: a plain name, one with a
    // space, and one inside quest, each saved with ".zvr" appended.
    struct Case {
        const char *name;
        bool saved;
        const char *file;
    } cases[] = {
        {"", false, nullptr},
        {".", false, nullptr},
        {"..", false, nullptr},
        {"last", false, nullptr},
        {"a/b/c", false, nullptr},
        {"a\\b", false, nullptr},
        {"/tmp/x", false, nullptr},
        {"../x", false, nullptr},
        {"quest/", false, nullptr},
        {"quest/..", false, nullptr},
        {"quest/last", false, nullptr},
        {"last/e1m1", false, nullptr},
        {"mine", true, "replays/mine.zvr"},
        {"my game", true, "replays/my game.zvr"},
        {"quest/e1m2", true, "replays/quest/e1m2.zvr"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(saveReplay(QLatin1String(c.name), &error), c.saved) << c.name << " " << qPrintable(error);
        if (c.file) {
            EXPECT_EQ(readFile(QLatin1String(c.file)), recorded) << c.name;
        }
    }
    // The source must stay intact, and the listing shows no rejected name left a file in replays.
    // The x.zvr check shows "../x" did not write into the working folder.
    EXPECT_EQ(readFile(lastReplayPath()), recorded) << "the recording itself is untouched";
    QStringList all = QDir(QStringLiteral("replays")).entryList(QDir::Files);
    all.sort();
    EXPECT_EQ(all, (QStringList{QStringLiteral("last.zvr"), QStringLiteral("mine.zvr"), QStringLiteral("my game.zvr")}));
    EXPECT_FALSE(QFile::exists(QStringLiteral("x.zvr")));
}

// Small recordings stay in the stream's buffers until the end, so a full disk
// shows first when the stream is closed: that failure must be reported like
// any other, and only once. The file may grow a little past its header only.
TEST(ReplayFile, AFailedFinalWriteIsReportedOnce)
{
    const QString path = QStringLiteral("replays/full.zvr");
    // The log line is matched with its three-space indent, and it must appear exactly once per
    // run.
    const QString failure = QStringLiteral("   cannot write replay ") + path;
    // A single frame stays buffered until close, while 20000 frames of incompressible text reach
    // the disk during play, so both the late failure and the mid-game one are checked.
    for (const int frames : {1, 20000}) {
        Console log;
        ReplayWriter writer;
        ASSERT_TRUE(writer.open(path, questHeader()));
        struct rlimit saved;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Ignoring SIGXFSZ makes a write past the file size limit fail with an error instead of
        // killing the test process.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        // The limit is 16 bytes past what open left on disk, so little beyond that can be written.
        small.rlim_cur = rlim_t(QFileInfo(path).size() + 16);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        // Payloads that do not compress: the long recording fails mid-game.
        uint32_t noise = 12345;
        for (int i = 0; i < frames; ++i) {
            QByteArray text(60, '\0');
            for (char &c : text) {
                // A linear congruential step. (noise >> 24) % 255 + 1 gives bytes from 1 to 255,
                // never NUL, so each text ends only at the appended terminator: 61 bytes, within
                // the 127 limit.
                noise = noise * 1103515245u + 12345u;
                c = char(1 + (noise >> 24) % 255);
            }
            writer.writeFrame(CommandList{GameCommand(1, CmdChat, text + '\0')});
        }
        const bool closed = writer.close();
        // The limit is restored before any expectation runs, so later tests can write normally.
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_FALSE(closed) << frames << " frames";
        // A count of exactly one shows the failure was logged, and that a failure during play was
        // not logged again at close.
        EXPECT_EQ(log.lines.count(failure), 1) << frames << " frames: " << log.lines.join('|').toStdString();
    }
}

// The game records into "last.zvr.part", flushed every FlushFrames frames,
// and renames it over "last.zvr" at the end. Killed mid-game, the previous
// "last.zvr" is whole and the cut recording plays up to its last flush.
TEST(ReplayFile, AKilledRecordingKeepsLastAndReadsToItsLastFlush)
{
    // finish renames the recording over last.zvr, so no recording file is left behind.
    ReplayWriter previous;
    ASSERT_TRUE(previous.open(recordingPath(), survivalHeader()));
    ASSERT_TRUE(previous.writeFrame(frameA));
    ASSERT_TRUE(previous.finish(lastReplayPath()));
    EXPECT_FALSE(QFile::exists(recordingPath()));
    const QByteArray before = readFile(lastReplayPath());
    ASSERT_FALSE(before.isEmpty());

    // Two full flush intervals plus 30 frames, which the kill must lose.
    const int frames = 2 * ReplayWriter::FlushFrames + 30;
    // The child does the writing so that SIGKILL ends it with no destructor or close, while the
    // parent stays to check the files.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ReplayWriter writer;
        // Exit code 2 marks a failed open; the parent's signal check then fails.
        if (!writer.open(recordingPath(), questHeader()))
            _exit(2);
        for (int i = 0; i < frames; ++i)
            writer.writeFrame(i % 2 ? frameA : frameC);
        raise(SIGKILL); // a crash: nothing is closed
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    EXPECT_EQ(readFile(lastReplayPath()), before) << "the previous recording is untouched";
    ReplayReader reader;
    // Reads until the first read that is not Ok. The count must equal exactly the flushed frames.
    ASSERT_EQ(reader.open(recordingPath()), 0);
    CommandList commands;
    while (reader.readFrame(commands) == ReplayReader::Frame::Ok) {
    }
    EXPECT_EQ(reader.frameCount(), 2 * ReplayWriter::FlushFrames);
}

// A recording whose writes failed stays under its own name; "last.zvr" keeps
// the previous game. A link in place of the recording is replaced, not
// written through, and a pipe is refused without blocking.
TEST(ReplayFile, RecordingReplacesOnlyRegularFiles)
{
    // Sets up a placeholder last.zvr and a symlink at the recording path to a file outside
    // replays. The link's target is resolved from the link's own folder.
    writeFile(lastReplayPath(), "previous");
    writeFile(QStringLiteral("elsewhere.txt"), "not a replay");
    ASSERT_EQ(QFile::link(QStringLiteral("../elsewhere.txt"), recordingPath()), true);
    {
        ReplayWriter writer;
        ASSERT_TRUE(writer.open(recordingPath(), survivalHeader()));
        ASSERT_TRUE(writer.writeFrame(frameA));
        ASSERT_TRUE(writer.finish(lastReplayPath()));
    }
    // The target is unchanged and last.zvr is now a valid replay, so the writer replaced the link
    // instead of writing through it.
    EXPECT_EQ(readFile(QStringLiteral("elsewhere.txt")), QByteArray("not a replay"));
    ReplayReader reader;
    EXPECT_EQ(reader.open(lastReplayPath()), 0);
    reader.close();

    // finish renamed the recording away, so the path is free for a named pipe. Opening a FIFO for
    // writing can block until a reader appears, so the writer must refuse it.
    ASSERT_EQ(mkfifo(QFile::encodeName(recordingPath()).constData(), 0600), 0);
    Console log;
    ReplayWriter writer;
    EXPECT_FALSE(writer.open(recordingPath(), survivalHeader()));
    EXPECT_TRUE(log.lines.contains(QStringLiteral("   cannot write replay ") + recordingPath()));
    // After a failed open, finish fails too and leaves last.zvr as it was.
    EXPECT_FALSE(writer.finish(lastReplayPath()));
    EXPECT_EQ(reader.open(lastReplayPath()), 0) << "last.zvr kept";
    EXPECT_EQ(reader.open(recordingPath()), int(ReplayNotReplay)) << "a pipe is not read";
}

// A recording left behind becomes the last replay only when it plays a frame
// and no game still records into it; otherwise "last.zvr" stays as it was.
// Two games recording into one folder do not share the file: the second is
// refused and the first records on.
TEST(ReplayFile, OnlyACutRecordingThatPlaysBecomesTheLastReplay)
{
    // Makes what a failed finish leaves: a closed recording with the given number of frames that
    // was never renamed.
    const auto leave = [](int frames) {
        ReplayWriter writer;
        ASSERT_TRUE(writer.open(recordingPath(), questHeader()));
        for (int i = 0; i < frames; ++i)
            ASSERT_TRUE(writer.writeFrame(frameA));
        ASSERT_TRUE(writer.close()); // closed, never renamed: what a failed finish leaves
    };
    // Only a recording that plays at least one frame is moved over last.zvr. No file, a header
    // without frames, garbage or a pipe all leave "previous" in place and log nothing.
    const struct {
        const char *what;
        std::function<void()> make;
        bool recovered;
    } cases[] = {
        {"nothing left", [] {}, false},
        {"one frame", [&] { leave(1); }, true},
        {"a header only", [&] { leave(0); }, false},
        {"not a replay", [] { writeFile(recordingPath(), "garbage"); }, false},
        {"a pipe", [] { ASSERT_EQ(mkfifo(QFile::encodeName(recordingPath()).constData(), 0600), 0); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no recording and a placeholder last.zvr, so a recovery shows as
        // last.zvr no longer reading "previous".
        QFile::remove(recordingPath());
        writeFile(lastReplayPath(), "previous");
        c.make();
        Console log;
        EXPECT_EQ(recoverCutRecording(recordingPath(), lastReplayPath()), c.recovered);
        EXPECT_EQ(readFile(lastReplayPath()) == QByteArray("previous"), !c.recovered);
        EXPECT_EQ(log.lines.contains(QStringLiteral("   the recording of a game cut short is now ") + lastReplayPath()),
                  c.recovered);
    }

    QFile::remove(recordingPath());
    writeFile(lastReplayPath(), "previous");
    // The first writer has flushed a frame, so the file would be recovered if it were idle;
    // recovery must still refuse while it records.
    ReplayWriter first;
    ASSERT_TRUE(first.open(recordingPath(), questHeader()));
    ASSERT_TRUE(first.writeFrame(frameA));
    ASSERT_TRUE(first.flush());
    EXPECT_FALSE(recoverCutRecording(recordingPath(), lastReplayPath())) << "a game still records into it";
    Console log;
    ReplayWriter second;
    // The second open is refused without truncating the file, since the first writer carries on
    // and finishes with its own quest header.
    EXPECT_FALSE(second.open(recordingPath(), survivalHeader()));
    EXPECT_TRUE(log.lines.contains(QStringLiteral("   another game is recording ") + recordingPath()));
    ASSERT_TRUE(first.writeFrame(frameC));
    ASSERT_TRUE(first.finish(lastReplayPath()));
    ReplayReader reader;
    ASSERT_EQ(reader.open(lastReplayPath()), 0);
    EXPECT_EQ(reader.header().gameName, QStringLiteral("e3m4"));
    CommandList commands;
    while (reader.readFrame(commands) == ReplayReader::Frame::Ok) {
    }
    // Two frames, frameA and frameC, written before and after the refused open.
    EXPECT_EQ(reader.frameCount(), 2);
}
