/*
 * Checks the archive layer through its free functions. openPak registers zip archives.
 * readGameFile and loadGameFile search loose files and archives, while readPakFile and
 * findPakEntry search archives only. closeAllPaks clears everything between cases. The expected
 * lookup order is a loose file in the working folder first, then the most recently opened archive,
 * with case-sensitive names. Malformed archives, built from a stored zip whose bytes are then
 * damaged, must either fail to open or yield no entry data.
 */
#include "engine/pak.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <minizip/zip.h>

using testsupport::writeFile;
using testsupport::writeZip;

namespace {

class PakTest : public ::testing::Test {
protected:
    // Archives opened in one case stay registered in shared state, so they are closed after every
    // test.
    void TearDown() override { closeAllPaks(); }

    static QByteArray read(const QString &path)
    {
        QByteArray out;
        // The placeholder makes a failed lookup compare unequal to any real content, including an
        // empty file.
        return readGameFile(path, out) ? out : QByteArray("<missing>");
    }
};

TEST_F(PakTest, LooseFileBeatsArchiveAndLaterArchiveWins)
{
    // Both archives hold music/menu.ogg and maps/x.map with different contents. Only a.pak holds
    // only/a.txt, so finding it shows that a.pak is still searched after b.pak is opened.
    ASSERT_TRUE(writeZip("a.pak", {{"music/menu.ogg", "from a"}, {"maps/x.map", "map from a"}, {"only/a.txt", "A"}}));
    ASSERT_TRUE(writeZip("b.pak", {{"music/menu.ogg", "from b"}, {"maps/x.map", "map from b"}}));
    ASSERT_TRUE(openPak("a.pak"));
    ASSERT_TRUE(openPak("b.pak"));
    // The loose file is written after both archives are open and must still take precedence over
    // them.
    writeFile("maps/x.map", "loose map");

    EXPECT_EQ(read("music/menu.ogg"), QByteArray("from b"));
    EXPECT_EQ(read("maps/x.map"), QByteArray("loose map"));
    EXPECT_EQ(read("only/a.txt"), QByteArray("A"));
    EXPECT_EQ(read("Music/Menu.ogg"), QByteArray("<missing>")) << "names are looked up with case";
    EXPECT_EQ(read("nothing"), QByteArray("<missing>"));
}

TEST_F(PakTest, ArchiveIsTriedWhenTheLooseFileDoesNotLoad)
{
    ASSERT_TRUE(writeZip("p.pak", {{"img.bin", "GOOD"}}));
    ASSERT_TRUE(openPak("p.pak"));
    writeFile("img.bin", "BAD!");
    QByteArray decoded;
    // The callback rejects the loose copy ("BAD!"), so success shows that loadGameFile falls back
    // to the archive entry when the decoder returns false.
    const bool ok = loadGameFile("img.bin", [&](const QByteArray &data) {
        if (data != "GOOD")
            return false;
        decoded = data;
        return true;
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(decoded, QByteArray("GOOD"));
}

TEST_F(PakTest, EmptyArchiveOpensAndSuppliesNothing)
{
    ASSERT_TRUE(writeZip("empty.pak", {}));
    EXPECT_TRUE(openPak("empty.pak"));
    // An empty name must match nothing in an archive that has no entries.
    EXPECT_EQ(findPakEntry(""), nullptr);
}

// Builds a stored (uncompressed) zip by hand so its bytes can be damaged.
QByteArray storedZip(const QByteArray &name, const QByteArray &content)
{
    // zipOpen works on a file path, so the archive is written to disk and then read back as bytes.
    const QString path = QStringLiteral("stored-src.zip");
    zipFile zf = zipOpen(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    zip_fileinfo info{};
    // Compression method 0 stores the payload verbatim, which lets the caller find the content
    // bytes inside the archive with indexOf.
    zipOpenNewFileInZip(zf, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0);
    zipWriteInFileInZip(zf, content.constData(), unsigned(content.size()));
    zipCloseFileInZip(zf);
    zipClose(zf, nullptr);
    return testsupport::readFile(path);
}

TEST_F(PakTest, MalformedArchivesFailCleanly)
{
    const QByteArray content(4000, 'x');
    const QByteArray good = storedZip("data.bin", content);
    ASSERT_FALSE(good.isEmpty());

    QByteArray badCrc = good;
    badCrc[badCrc.indexOf(content) + 100] = 'y'; // payload changed, CRC kept
    // Halving the file cuts off the zip's central directory, which sits at the end of the file.
    const QByteArray truncated = good.left(good.size() / 2);
    // An entry name of 300 bytes; the case table expects such an archive to be refused.
    const QByteArray longName = storedZip(QByteArray(300, 'n'), "z");

    struct Case { const char *label; QByteArray bytes; bool opens; } cases[] = {
        {"truncated", truncated, false},
        {"long entry name", longName, false},
        {"garbage", QByteArray(100, '\x50'), false},
        {"bad crc", badCrc, true},
    };
    for (const Case &c : cases) {
        // Each sub-case starts with no archives open, so an earlier one cannot supply data.bin.
        closeAllPaks();
        const QString path = QStringLiteral("case.pak");
        writeFile(path, c.bytes);
        EXPECT_EQ(openPak(path), c.opens) << c.label;
        QByteArray out;
        // data.bin must stay unreadable and out must stay empty for every case, including the bad
        // CRC archive that does open.
        EXPECT_FALSE(readPakFile("data.bin", out)) << c.label;
        EXPECT_TRUE(out.isEmpty()) << c.label;
    }
    EXPECT_FALSE(openPak("does-not-exist.pak"));
    // Looking up the long name afterwards checks that no entry from a refused archive was
    // registered.
    EXPECT_EQ(findPakEntry(QString(300, 'n')), nullptr) << "nothing of a failed archive is registered";
}

} // namespace
