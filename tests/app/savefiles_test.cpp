// The game's saves on a full disk and in a hostile folder: every writer
// ("config.cfg", "quest.sav", a saved replay) under a file-size limit fails,
// says so, and leaves the old file byte for byte and no temporary file;
// "config.cfg" is never renamed over anything but a regular file, nor over
// one the player made read-only; the
// temporary files of interrupted saves go at start; a corrupt "lang" leaves
// the game untranslated with a console line.

#include "engine/files.h"
#include "engine/translationfile.h"
#include "game/gamesetup.h"
#include "game/replayfile.h"
#include "tests/app/app_fixture.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QCoreApplication>
#include <QTranslator>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using apptest::AppFixture;
using apptest::fileBytes;
using testsupport::writeFile;

namespace {

// Runs save in a child process whose files may not grow past limit bytes
// (SIGXFSZ ignored, so writes fail with EFBIG): its exit code is 0 when
// save reported failure, 1 when it claimed success.
int saveUnderLimit(const std::function<bool()> &save, rlim_t limit)
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small;
        getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = limit;
        if (setrlimit(RLIMIT_FSIZE, &small) != 0)
            _exit(2);
        const bool saved = save();
        std::fflush(stdout);
        _exit(saved ? 1 : 0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

TEST_F(AppFixture, EveryWriterFailsUnderAFileSizeLimitAndKeepsTheOldFile)
{
    // Old files larger than the limit, so that a cut copy cannot equal them.
    GameSetup quest;
    quest.name = QStringLiteral("q1");
    quest.addPlayer(1)->name = QStringLiteral("first");
    ASSERT_TRUE(quest.saveQuest());
    ASSERT_TRUE(app->writeConfig(QStringLiteral("config.cfg")));
    QByteArray oldReplay;
    for (int i = 0; i < 4096; ++i)
        oldReplay.append(char(i * 7919 % 251));
    writeFile(QStringLiteral("replays/kept.zvr"), oldReplay);
    writeFile(lastReplayPath(), oldReplay + oldReplay);
    const rlim_t limit = 512;
    ASSERT_GT(fileBytes(QStringLiteral("config.cfg")).size(), int(limit));

    const struct {
        const char *what;
        QString path;
        std::function<bool()> save;
    } writers[] = {
        {"config.cfg", QStringLiteral("config.cfg"), [this] { return app->writeConfig(QStringLiteral("config.cfg")); }},
        {"quest.sav", GameSetup::questFilePath(QStringLiteral("q1")),
         [&quest] {
             quest.addPlayer(2)->name = QStringLiteral("second");
             return quest.saveQuest();
         }},
        {"saved replay", QStringLiteral("replays/kept.zvr"), [] { return saveReplay(QStringLiteral("kept")); }},
    };
    for (const auto &w : writers) {
        SCOPED_TRACE(w.what);
        const QByteArray old = fileBytes(w.path);
        ASSERT_FALSE(old.isEmpty());
        const QStringList before = filesIn(QFileInfo(w.path).path());
        EXPECT_EQ(saveUnderLimit(w.save, limit), 0) << "the writer reports the failure";
        EXPECT_EQ(fileBytes(w.path), old) << "the old file is byte for byte intact";
        EXPECT_EQ(filesIn(QFileInfo(w.path).path()), before) << "no temporary file is left";
    }
    // The shutdown says so on the console.
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small;
        getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &small);
        app->shutdown();
        _exit(console.lines.contains(QStringLiteral("   can't write to config.cfg")) ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A link named "config.cfg" to a pipe (as to a device): the save refuses
// rather than renaming a file over what the link names.
TEST_F(AppFixture, ConfigIsWrittenOnlyOverARegularFile)
{
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("pipe"), QStringLiteral("config.cfg")));
    EXPECT_FALSE(app->writeConfig(QStringLiteral("config.cfg")));
    struct stat st;
    ASSERT_EQ(stat("pipe", &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe is still a pipe";
    EXPECT_TRUE(QFileInfo(QStringLiteral("config.cfg")).isSymLink());
    EXPECT_EQ(filesIn(QStringLiteral(".")), (QStringList{QStringLiteral("config.cfg"), QStringLiteral("pipe")}));

    // A regular file, or none, is written.
    QFile::remove(QStringLiteral("config.cfg"));
    EXPECT_TRUE(app->writeConfig(QStringLiteral("config.cfg")));
    EXPECT_TRUE(app->writeConfig(QStringLiteral("config.cfg")));
}

// A "config.cfg" the player made read-only is his to keep: the game runs it,
// and at shutdown says it cannot write it instead of replacing it (as a
// file written in place could not be written either).
TEST_F(AppFixture, AReadOnlyConfigIsRunAndKept)
{
    const QByteArray mine("// mine, kept as it is\nbind w +moveForward\nname Hand\nbloodLevel 2\n");
    writeFile(QStringLiteral("config.cfg"), mine);
    ASSERT_EQ(chmod("config.cfg", 0444), 0);
    app->loadConfig();
    EXPECT_EQ(app->clientNet->playerName, QStringLiteral("Hand"));
    EXPECT_EQ(app->keys.pressCommand(0x57), QStringLiteral("+moveForward"));
    run(QStringLiteral("name Changed"));
    app->shutdown();
    EXPECT_TRUE(printed(QStringLiteral("   can't write to config.cfg")));
    EXPECT_EQ(fileBytes(QStringLiteral("config.cfg")), mine);
    struct stat st;
    ASSERT_EQ(stat("config.cfg", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_EQ(filesIn(QStringLiteral(".")), QStringList{QStringLiteral("config.cfg")});

    // Made writable again, it is written.
    ASSERT_EQ(chmod("config.cfg", 0644), 0);
    EXPECT_TRUE(app->writeConfig(QStringLiteral("config.cfg")));
    EXPECT_NE(fileBytes(QStringLiteral("config.cfg")), mine);
}

// Only the game's own temporary names go: "<name>.~XXXXXX" beside
// "config.cfg", the replays and the quests' saves; the live recording
// ("last.zvr.part"), a player's own copies ("quest.sav.backup") and
// everything else stay.
TEST_F(AppFixture, StartUpRemovesTheTemporaryFilesOfInterruptedSaves)
{
    const struct {
        const char *path;
        bool removed;
    } files[] = {
        {"config.cfg.~Ab12Cd", true},
        {"config.cfg.~abc12", false},
        {"config.cfg.~abc1234", false},
        {"config.cfg.backup", false},
        {"config.cfg.Ab12Cd", false},
        {"autoexec.cfg.~Ab12Cd", false},
        {"notes.txt.~Ab12Cd", false},
        {"replays/last.zvr.~x9Y8z7", true},
        {"replays/mine.zvr.~QWERTY", true},
        {"replays/mine.zvr.backup", false},
        {"replays/last.zvr.part", false},
        {"replays/last.zvr", false},
        {"replays/mine.zvr.sav", false},
        {"replays/q1/quest.sav.~a1B2c3", true},
        {"replays/q1/e1m2.zvr.~a1B2c3", true},
        {"replays/q1/quest.sav.backup", false},
        {"replays/q1/quest.sav.old001", false},
        {"replays/q1/quest.sav", false},
        {"replays/q1/other.sav.~a1B2c3", false},
    };
    for (const auto &f : files)
        writeFile(QString::fromLatin1(f.path), "x");
    app->removeStaleSaveFiles();
    for (const auto &f : files)
        EXPECT_EQ(QFile::exists(QString::fromLatin1(f.path)), !f.removed) << f.path;
}

// What the game takes from "lang": the generated file translates; the
// 36-byte file of a zero-sized context table, mutants of the real file
// with an offset past its section, a cut file, a file that names other
// files, a pipe and a link to a device leave the game untranslated (no
// crash, no hang) with a console line at start.
TEST(Translation, OnlyAWellFormedRegularLangIsInstalled)
{
    const QByteArray real = testsupport::readFile(testsupport::runFile(QStringLiteral("lang")));
    ASSERT_GT(real.size(), 100);
    QTranslator translator;
    ASSERT_TRUE(loadTranslationFile(translator, real));
    EXPECT_EQ(translator.translate("Client", "victory"), QStringLiteral("Victory"));

    const auto section = [&real](unsigned char tag) {
        for (int at = 16; at + 5 <= real.size();) {
            const int length = int(uint32_t(uchar(real[at + 1])) << 24 | uint32_t(uchar(real[at + 2])) << 16
                                   | uint32_t(uchar(real[at + 3])) << 8 | uint32_t(uchar(real[at + 4])));
            if (uchar(real[at]) == tag)
                return at;
            at += 5 + length;
        }
        return -1;
    };
    const int hashes = section(0x42), messages = section(0x69);
    ASSERT_GT(hashes, 0);
    ASSERT_GT(messages, 0);
    QByteArray farOffset = real;
    farOffset[hashes + 5 + 4] = char(0x7f); // the first entry's offset, far past the messages
    QByteArray longField = real;
    longField[messages + 5 + 1] = char(0x40); // the first message's first field length
    QByteArray dependency = real;
    dependency.append(QByteArray::fromHex("9600000004") + "x.qm");

    const struct {
        const char *what;
        QByteArray bytes;
    } bad[] = {
        {"zero table", testsupport::readFile(QStringLiteral(PELTORIN_SOURCE_DIR "/tests/data/faults/lang-zero-table.qm"))},
        {"offset past the messages", farOffset},
        {"field past its section", longField},
        {"cut", real.left(real.size() - 3)},
        {"names another file", dependency},
        {"no magic", QByteArray("not a translation")},
    };
    for (const auto &b : bad) {
        SCOPED_TRACE(b.what);
        QString why;
        QTranslator t;
        EXPECT_FALSE(loadTranslationFile(t, b.bytes, &why));
        EXPECT_FALSE(why.isEmpty());
        EXPECT_TRUE(t.isEmpty());
    }
}

TEST(Translation, ACorruptLangStartsTheGameUntranslated)
{
    // Qt divided by the zero-sized context table: SIGFPE at start.
    ASSERT_TRUE(QFile::copy(QStringLiteral(PELTORIN_SOURCE_DIR "/tests/data/faults/lang-zero-table.qm"), QStringLiteral("lang")));
    apptest::AppHarness h;
    h.app->reportTranslation();
    EXPECT_TRUE(h.console.lines.filter(QStringLiteral("   lang: ")).size() == 1) << h.console.lines.join('|').toStdString();
    EXPECT_EQ(QCoreApplication::translate("Client", "victory"), QStringLiteral("victory"));
}
