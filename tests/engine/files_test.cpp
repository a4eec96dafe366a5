// Files of the game folder as a hostile player leaves them: a pipe or a link
// to a device in place of a loose game file is refused at once (no hang, no
// endless read), a file over the bound is refused, and the loader then takes
// the archive entry of the name.

#include "engine/files.h"
#include "engine/pak.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::writeFile;

TEST(FolderFiles, OnlyRegularFilesWithinTheBoundAreRead)
{
    writeFile(QStringLiteral("plain.txt"), "twelve bytes");
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), QStringLiteral("zero")));
    ASSERT_TRUE(QFile::link(QStringLiteral("pipe"), QStringLiteral("to-pipe")));
    const struct {
        const char *path;
        qint64 bound;
        bool read;
        FileError error;
    } cases[] = {
        {"plain.txt", 12, true, FileError::None},
        {"plain.txt", 11, false, FileError::TooLarge},
        {"missing", 100, false, FileError::Missing},
        {"pipe", 100, false, FileError::NotRegular},
        {"to-pipe", 100, false, FileError::NotRegular},
        {"zero", 1 << 30, false, FileError::NotRegular},
        {".", 100, false, FileError::NotRegular},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        QByteArray out("old");
        FileError error = FileError::None;
        EXPECT_EQ(readRegularFile(QString::fromLatin1(c.path), c.bound, out, &error), c.read);
        EXPECT_EQ(int(error), int(c.error));
        EXPECT_EQ(out, c.read ? QByteArray("twelve bytes") : QByteArray());
        FILE *stream = openRegularStream(QString::fromLatin1(c.path));
        EXPECT_EQ(stream != nullptr, c.error == FileError::None || c.error == FileError::TooLarge);
        if (stream)
            fclose(stream);
    }
}

// A loose file shadows the archive; a loose pipe or device does not: the
// entry of the same name is loaded instead, and the console says why.
TEST(FolderFiles, AHostileLooseFileFallsBackToTheArchive)
{
    ASSERT_TRUE(testsupport::writeZip(QStringLiteral("data.pak"),
                                      {{QStringLiteral("textures/a.jpg"), QByteArray("from the archive")},
                                       {QStringLiteral("textures/b.jpg"), QByteArray("from the archive")}}));
    ASSERT_TRUE(openPak(QStringLiteral("data.pak")));
    QDir().mkpath(QStringLiteral("textures"));
    ASSERT_EQ(mkfifo("textures/a.jpg", 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), QStringLiteral("textures/b.jpg")));
    for (const char *name : {"textures/a.jpg", "textures/b.jpg"}) {
        QByteArray out;
        EXPECT_TRUE(readGameFile(QString::fromLatin1(name), out)) << name;
        EXPECT_EQ(out, QByteArray("from the archive")) << name;
    }
    // An archive that is a pipe is not opened (unzOpen would block on it).
    ASSERT_EQ(mkfifo("pipe.pak", 0600), 0);
    EXPECT_FALSE(openPak(QStringLiteral("pipe.pak")));
    closeAllPaks();
}

TEST(FolderFiles, ASaveReplacesOnlyARegularFileOrNone)
{
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("pipe"), QStringLiteral("link")));
    writeFile(QStringLiteral("old"), "old");
    writeFile(QStringLiteral("read-only"), "kept");
    ASSERT_EQ(chmod("read-only", 0444), 0);
    const struct {
        const char *path;
        bool saved;
    } cases[] = {
        {"new", true}, {"old", true}, {"pipe", false}, {"link", false}, {".", false}, {"read-only", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        QString error;
        EXPECT_EQ(saveWholeFile(QString::fromLatin1(c.path), "saved", &error), c.saved) << qPrintable(error);
        if (c.saved) {
            EXPECT_EQ(testsupport::readFile(QString::fromLatin1(c.path)), QByteArray("saved"));
        } else {
            EXPECT_FALSE(error.isEmpty());
        }
    }
    struct stat st;
    ASSERT_EQ(lstat("link", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat("pipe", &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(testsupport::readFile(QStringLiteral("read-only")), QByteArray("kept"));
}

// A save leaves the saved file as a file written in place would be: an old
// file's permissions kept, a new file readable by all, a link to a file
// still a link to it; and no temporary file
// beside it, whether the save was committed or dropped.
TEST(FolderFiles, ASaveKeepsThePermissionsAndLeavesNoTemporaryFile)
{
    writeFile(QStringLiteral("private"), "old");
    ASSERT_EQ(chmod("private", 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("private"), QStringLiteral("link")));
    ASSERT_TRUE(saveWholeFile(QStringLiteral("link"), "saved"));
    ASSERT_TRUE(saveWholeFile(QStringLiteral("fresh"), "saved"));
    {
        SaveFile dropped(QStringLiteral("dropped"));
        ASSERT_TRUE(dropped.open());
        ASSERT_TRUE(dropped.write("half"));
    }
    struct stat st;
    ASSERT_EQ(stat("private", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat("fresh", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(testsupport::readFile(QStringLiteral("private")), QByteArray("saved"));
    ASSERT_EQ(lstat("link", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link is saved through, not replaced";
    EXPECT_EQ(QDir().entryList(QDir::Files | QDir::System, QDir::Name), QStringList({"fresh", "link", "private"}));
}
