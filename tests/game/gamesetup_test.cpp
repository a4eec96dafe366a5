/*
 * Tests that GameSetup saves a quest to replays/<name>/quest.sav and loads it back, refuses faulty
 * files and unsafe names without touching the setup, and keeps the old save when a write fails.
 * The tests also check the per-player hello block that writeHelloPlayer and readHelloPlayer
 * exchange. sampleSetup builds the shared fixture. u32At and f32At read values at byte offsets so
 * that each test can check the layout field by field.
 */
#include "game/gamesetup.h"

#include "engine/bytes.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/resource.h>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

uint32_t u32At(const QByteArray &b, int offset)
{
    // The reader spans from the offset to the end of the buffer. If fewer than 4 bytes remain, the
    // read fails, a non-fatal expectation is recorded, and 0 is returned.
    ByteReader r(b.constData() + offset, size_t(b.size() - offset));
    uint32_t v = 0;
    EXPECT_TRUE(r.u32(v)) << "offset " << offset;
    return v;
}

float f32At(const QByteArray &b, int offset)
{
    ByteReader r(b.constData() + offset, size_t(b.size() - offset));
    float v = 0;
    EXPECT_TRUE(r.f32(v)) << "offset " << offset;
    return v;
}

// A two-player quest with distinct values in the first and the last record.
GameSetup sampleSetup()
{
    GameSetup s;
    s.name = QStringLiteral("quest1");
    s.difficulty = 2;
    s.sharedExp = 1;
    // Seats start at 1. Player 2 keeps the defaults, so the second block tests empty-name and
    // no-person encoding.
    SetupPlayer *a = s.addPlayer(1);
    a->name = QString::fromUtf8("Аня");
    a->person = 3;
    a->colour = {0.25f, 0.5f, 0.75f, 1.0f};
    MissionRecord *r = a->mission(101);
    r->available = 1;
    r->experience = 123456;
    r->currentWeapon = 2;
    r->perks[0] = 5;
    r->perks[14] = 3;
    r->perks[49] = 1;
    r->weapons[1] = 1;
    r->weapons[4] = 1;
    // -1 marks unlimited ammo, which is written as 0xffffffff.
    r->ammo[1] = -1;
    r->ammo[4] = 77;
    r->secondGun = 1;
    r->grenades = 9;
    // Key 712 is the last of the 84 records, so a value here proves the final record reaches the
    // file.
    a->mission(712)->experience = 0xA1B2C3D4;
    SetupPlayer *b = s.addPlayer(2); // a seat not yet taken in the lobby
    b->person = -1;
    return s;
}

void saveBytes(const QString &quest, const QByteArray &bytes)
{
    writeFile(GameSetup::questFilePath(quest), bytes);
}

} // namespace

TEST(GameSetup, NewPlayerHoldsEveryMissionRecord)
{
    SetupPlayer p;
    // Keys run 101..112 through 701..712, which is 7 episodes of 12 missions, or 84 records. Keys
    // such as 100, 113 and 801 fall outside that range and return null.
    EXPECT_EQ(p.missions.size(), 84u);
    EXPECT_EQ(p.person, -1);
    for (int key : {101, 112, 701, 712}) {
        const MissionRecord *r = p.mission(key);
        ASSERT_NE(r, nullptr) << key;
        EXPECT_EQ(r->ammo[1], -1);
        EXPECT_EQ(r->ammo[2], 0);
        EXPECT_EQ(r->available, 0);
    }
    EXPECT_EQ(p.mission(100), nullptr);
    EXPECT_EQ(p.mission(113), nullptr);
    EXPECT_EQ(p.mission(801), nullptr);
}

TEST(GameSetup, QuestSaveHasTheFileLayoutAndLoadsBack)
{
    const GameSetup s = sampleSetup();
    ASSERT_TRUE(s.saveQuest());
    const QByteArray b = readFile(QStringLiteral("replays/quest1/quest.sav"));
    // The header is 31 bytes. Each player block is 64 name bytes, 4 for the person, 16 for the
    // colour, then 84 records of 294 bytes: 84 + 84*294 = 24780.
    ASSERT_EQ(b.size(), 31 + 2 * 24780);

    EXPECT_EQ(b.left(14), QByteArray("zorvamet save\0", 14));
    // Header fields: two version words at 14 and 18, difficulty at 22, the shared-experience byte
    // at 26, and the player count at 27.
    EXPECT_EQ(u32At(b, 14), 1u);
    EXPECT_EQ(u32At(b, 18), 0u);
    EXPECT_EQ(u32At(b, 22), 2u);
    EXPECT_EQ(b.at(26), 1);
    EXPECT_EQ(u32At(b, 27), 2u);

    const int p1 = 31;
    // "Аня" becomes three CP1251 bytes, and the rest of the 64-byte name field is zeros.
    EXPECT_EQ(b.mid(p1, 7), QByteArray("\xc0\xed\xff\0\0\0\0", 7)) << "CP1251 name, NUL-terminated";
    EXPECT_EQ(u32At(b, p1 + 64), 3u);
    EXPECT_EQ(f32At(b, p1 + 68), 0.25f);
    EXPECT_EQ(f32At(b, p1 + 72), 0.5f);
    EXPECT_EQ(f32At(b, p1 + 76), 0.75f);
    EXPECT_EQ(f32At(b, p1 + 80), 1.0f);
    const int r = p1 + 84; // record e1m1
    // Record layout: available byte at 0, experience at 1, current weapon at 5, 50 perks from 9,
    // 10 weapon flags from 209, 10 ammo counts from 249, second-gun byte at 289, grenades at 290.
    // This totals 294 bytes.
    EXPECT_EQ(b.at(r), 1);
    EXPECT_EQ(u32At(b, r + 1), 123456u);
    EXPECT_EQ(u32At(b, r + 5), 2u);
    EXPECT_EQ(u32At(b, r + 9), 5u);               // perk 0
    EXPECT_EQ(u32At(b, r + 9 + 14 * 4), 3u);      // perk 14
    EXPECT_EQ(u32At(b, r + 9 + 49 * 4), 1u);      // perk 49
    EXPECT_EQ(u32At(b, r + 209 + 4), 1u);         // weapon slot 1
    EXPECT_EQ(u32At(b, r + 209 + 16), 1u);        // weapon slot 4
    EXPECT_EQ(u32At(b, r + 249 + 4), 0xffffffffu); // ammo slot 1 unlimited
    EXPECT_EQ(u32At(b, r + 249 + 16), 77u);
    EXPECT_EQ(b.at(r + 289), 1);                  // second gun
    EXPECT_EQ(u32At(b, r + 290), 9u);             // grenades
    EXPECT_EQ(u32At(b, r + 83 * 294 + 1), 0xA1B2C3D4u) << "e7m12 is the 84th record";
    // 12 records further on is the first record of episode 2, which was never touched, so its
    // default unlimited ammo must still be there.
    EXPECT_EQ(u32At(b, r + 12 * 294 + 249 + 4), 0xffffffffu) << "e2m1 of a fresh record";

    const int p2 = 31 + 24780;
    EXPECT_EQ(b.at(p2), 0) << "empty name";
    EXPECT_EQ(u32At(b, p2 + 64), 0xffffffffu) << "no person";

    GameSetup loaded;
    QString error;
    ASSERT_TRUE(loaded.loadQuest(QStringLiteral("quest1"), &error)) << qPrintable(error);
    EXPECT_TRUE(loaded == s);
}

TEST(GameSetup, ZeroPlayersEndAfterTheCount)
{
    GameSetup s;
    s.name = QStringLiteral("empty");
    s.difficulty = 1;
    ASSERT_TRUE(s.saveQuest());
    // With no players, the file ends right after the 4-byte player count.
    EXPECT_EQ(readFile(QStringLiteral("replays/empty/quest.sav")).size(), 31);
    GameSetup loaded;
    ASSERT_TRUE(loaded.loadQuest(QStringLiteral("empty")));
    EXPECT_EQ(loaded.playerCount(), 0);
    EXPECT_EQ(loaded.difficulty, 1u);
    EXPECT_EQ(loaded.name, QStringLiteral("empty"));
}

TEST(GameSetup, FaultyFilesAreRefusedAndLeaveTheSetupUntouched)
{
    const QByteArray good = sampleSetup().toSaveBytes();
    // 31 header bytes plus the 84-byte name/person/colour part of the first player.
    const int rec = 31 + 84; // first record of player 1
    auto patched = [&](int offset, const QByteArray &bytes) {
        QByteArray b = good;
        b.replace(offset, bytes.size(), bytes);
        return b;
    };
    // Encodes a value with the same ByteWriter the save uses, so a patch matches the file's byte
    // order.
    auto le = [](uint32_t v) {
        ByteWriter w;
        w.u32(v);
        return w.data();
    };
    struct Case {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"empty file", QByteArray()},
        {"cut in the header", good.left(30)},
        {"cut in a block", good.left(31 + 24780 + 100)},
        {"one byte short", good.left(good.size() - 1)},
        {"one byte long", good + QByteArray(1, '\0')},
        {"other magic", patched(0, QByteArray("zorvamet savf", 13))},
        {"other version A", patched(14, le(2))},
        {"other version B", patched(18, le(1))},
        {"difficulty 3", patched(22, le(3))},
        {"player count 16", patched(27, le(16))},
        {"player count 1000", patched(27, le(1000))},
        {"player count says 3", patched(27, le(3))},
        {"person 5", patched(31 + 64, le(5))},
        {"person -2", patched(31 + 64, le(uint32_t(-2)))},
        {"name without NUL", patched(31, QByteArray(64, 'x'))},
        {"colour not a number", patched(31 + 68, le(0x7fc00000))},
        {"perk level 6", patched(rec + 9 + 3 * 4, le(6))},
        {"perk level huge", patched(rec + 9, le(0xffffffffu))},
        {"weapon flag 2", patched(rec + 209 + 8, le(2))},
        {"selected weapon 5", patched(rec + 5, le(5))},
        {"available 2", patched(rec, QByteArray(1, '\2'))},
    };
    GameSetup target;
    target.name = QStringLiteral("kept");
    target.difficulty = 1;
    target.addPlayer(1)->name = QStringLiteral("keeper");
    // Each refused load is compared against this copy. A failed load must not leave the setup
    // partly overwritten.
    const GameSetup before = target;
    for (const Case &c : cases) {
        saveBytes(QStringLiteral("bad"), c.bytes);
        QString error;
        EXPECT_FALSE(target.loadQuest(QStringLiteral("bad"), &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_TRUE(target == before) << c.what;
    }
    // A quest with no file is refused the same way.
    EXPECT_FALSE(target.loadQuest(QStringLiteral("missing")));
    EXPECT_TRUE(target == before);

    // The unchanged bytes load.
    saveBytes(QStringLiteral("good"), good);
    // The unpatched bytes load, so each refusal above comes from its patch and not from the
    // saveBytes route.
    EXPECT_TRUE(target.loadQuest(QStringLiteral("good")));
}

TEST(GameSetup, NamesThatBecomePathsAreChecked)
{
    struct Case {
        QString name;
        bool safe;
    } cases[] = {
        {QString(), false},
        {QStringLiteral("."), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("last"), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("a\\b"), false},
        {QStringLiteral("/abs"), false},
        {QStringLiteral("quest 1"), true},
        {QStringLiteral("last2"), true},
        {QStringLiteral("..x"), true},
    };
    for (const Case &c : cases) {
        // Empty and dot names, "last" and any path separator are refused. "last2" and "..x" are
        // accepted, so the check compares whole names, not prefixes.
        EXPECT_EQ(isSafeSaveName(c.name), c.safe) << qPrintable(c.name);
        GameSetup s;
        s.name = c.name;
        s.addPlayer(1);
        QString error;
        // Save and load follow the name check: an unsafe name makes both fail.
        EXPECT_EQ(s.saveQuest(&error), c.safe) << qPrintable(c.name) << qPrintable(error);
        GameSetup loaded;
        EXPECT_EQ(loaded.loadQuest(c.name), c.safe) << qPrintable(c.name);
    }
    // Nothing was written outside the quests' own folders.
    EXPECT_FALSE(QFile::exists(QStringLiteral("replays/quest.sav")));
    EXPECT_FALSE(QFile::exists(QStringLiteral("quest.sav")));
    EXPECT_FALSE(QDir(QStringLiteral("replays/a")).exists());
}

TEST(GameSetup, FailedWriteKeepsTheOldSave)
{
    GameSetup s = sampleSetup();
    ASSERT_TRUE(s.saveQuest());
    const QByteArray old = readFile(QStringLiteral("replays/quest1/quest.sav"));

    // Files may grow to 4 KiB only: the new save cannot be written.
    struct rlimit saved;
    // The new save with three players is 31 + 3*24780 = 74371 bytes, far over the 4096-byte limit
    // set below.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Without ignoring SIGXFSZ, going over RLIMIT_FSIZE would kill the test process instead of
    // making the write fail.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    s.difficulty = 0;
    s.addPlayer(3)->name = QStringLiteral("third");
    QString error;
    const bool written = s.saveQuest(&error);
    // The limit is restored before any assertion so that a failure cannot leave later tests with
    // the small limit.
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(QStringLiteral("replays/quest1/quest.sav")), old);
    // Only quest.sav remains in the folder, so whatever the failed save wrote was removed, and the
    // old bytes above stayed in place.
    EXPECT_EQ(QDir(QStringLiteral("replays/quest1")).entryList(QDir::Files), QStringList{QStringLiteral("quest.sav")})
        << "no temporary file is left behind";
}

TEST(GameSetup, HelloPlayerBlockLayout)
{
    GameSetup s = sampleSetup();
    const SetupPlayer &p = *s.player(1);
    ByteWriter w;
    writeHelloPlayer(w, p, 101);
    const QByteArray b = w.data();
    // Hello layout: name 0..63, colour at 64, person at 80, then the record without its available
    // byte. That is experience at 84, weapon at 88, perks from 92, weapon flags from 292, ammo
    // from 332, second gun at 372 and grenades at 376.
    ASSERT_EQ(b.size(), 380);
    EXPECT_EQ(f32At(b, 64), 0.25f);
    EXPECT_EQ(u32At(b, 80), 3u);
    EXPECT_EQ(u32At(b, 84), 123456u);
    EXPECT_EQ(u32At(b, 88), 2u) << "selected weapon slot";
    EXPECT_EQ(u32At(b, 92), 5u);
    EXPECT_EQ(u32At(b, 292 + 16), 1u);
    EXPECT_EQ(u32At(b, 332 + 4), 0xffffffffu);
    EXPECT_EQ(b.at(372), 1);
    EXPECT_EQ(u32At(b, 376), 9u);

    SetupPlayer read;
    ByteReader in(b);
    ASSERT_TRUE(readHelloPlayer(in, read, 101));
    EXPECT_TRUE(in.atEnd());
    MissionRecord expected = *p.mission(101);
    // The hello block carries no available byte: reading it marks the mission available.
    expected.available = 1;
    EXPECT_TRUE(*read.mission(101) == expected);
    EXPECT_EQ(read.name, p.name);
    EXPECT_EQ(read.person, 3);

    ByteWriter none;
    writeHelloPlayer(none, p, 0);
    ASSERT_EQ(none.size(), 380);
    // Mission key 0 names no quest record, so all 296 record bytes are written as zeros.
    EXPECT_EQ(none.data().mid(84), QByteArray(296, '\0')) << "no record outside quest missions";
}
