/*
 * Tests the engine's picture code: a table of hand-built TGA byte streams fed to readTga, GImage
 * loading from loose files and opened pak archives, refusal of oversized, non-JPEG/PNG or
 * scan-heavy pictures, byte-level pixel operations, and GColor blending. Helpers write TGA headers
 * and pixels in file byte order (B, G, R, then A) and compare results byte for byte against a
 * QImage filled through Qt itself, so both values and memory order are checked. ImageLoad closes
 * every opened archive after each test, so an archive from one test never serves files to the
 * next.
 */
#include "engine/color.h"
#include "engine/image.h"
#include "engine/pak.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <vector>

using testsupport::writeFile;
using testsupport::writeZip;

namespace {

// A pixel as the picture means it.
struct Px {
    // Channel values 0..255, with a = 255 opaque, as passed to qRgba.
    int r, g, b, a;
};

// An 18-byte TGA header; imageType 2 with a zero id and colour map is the
// uncompressed form the reader recognises.
QByteArray tgaHeader(int imageType, int width, int height, int bits)
{
    // Byte 0 (id length) and the colour-map fields stay zero; width and height are little-endian
    // 16-bit, so a width of 300 gives 0x2c at 12 and 0x01 at 13.
    QByteArray h(18, '\0');
    h[2] = char(imageType);
    h[12] = char(width & 0xff);
    h[13] = char(width >> 8);
    h[14] = char(height & 0xff);
    h[15] = char(height >> 8);
    h[16] = char(bits);
    // Bit 0x20 of the descriptor gives top-down rows, matching the row order of expectedImage.
    h[17] = char(0x20); // rows from the top
    return h;
}

// A 24-bit pixel has no fourth byte, so its alpha is whatever the reader supplies.
QByteArray filePixel(const Px &p, int bits)
{
    QByteArray b;
    b.append(char(p.b)).append(char(p.g)).append(char(p.r));
    if (bits == 32)
        b.append(char(p.a));
    return b;
}

// What Qt itself holds for the picture: ARGB32, memory order B, G, R, A.
QImage expectedImage(int width, int height, const std::vector<Px> &pixels)
{
    // Filled through setPixel, so the stored bytes follow Qt's own memory order for ARGB32 on this
    // platform.
    QImage img(width, height, QImage::Format_ARGB32);
    for (int i = 0; i < width * height; ++i)
        img.setPixel(i % width, i / width, qRgba(pixels[i].r, pixels[i].g, pixels[i].b, pixels[i].a));
    return img;
}

// Copies only width * 4 bytes of each row, so two images compare by pixel bytes alone, whatever
// their line stride.
QByteArray bytesOf(const QImage &img)
{
    QByteArray out;
    for (int y = 0; y < img.height(); ++y)
        out.append(reinterpret_cast<const char *>(img.constScanLine(y)), img.width() * 4);
    return out;
}

// G and B carry alpha 128 and 0, so a reader that dropped or forced alpha would fail; G24 and B24
// are the same colours with the opaque alpha a 24-bit file yields.
const Px R{255, 0, 0, 255}, G{0, 255, 0, 128}, B{0, 0, 255, 0}, W{255, 255, 255, 255};
const Px G24{0, 255, 0, 255}, B24{0, 0, 255, 255};

struct TgaCase {
    const char *name;
    QByteArray data;
    bool ok;
    int width, height;
    std::vector<Px> pixels;
};

// Type 10 is run-length true colour; each packet byte with the high bit set repeats the next pixel
// (low seven bits + 1) times, otherwise that many + 1 literal pixels follow: 0x81 is a run of two,
// 2 is three literals.
QByteArray rle(int bits, int width, int height, const QByteArray &packets)
{
    return tgaHeader(10, width, height, bits) + packets;
}

std::vector<TgaCase> tgaCases()
{
    std::vector<TgaCase> c;
    // Run of two, then three literals.
    c.push_back({"rle32", rle(32, 5, 1, QByteArray(1, char(0x81)) + filePixel(G, 32) + QByteArray(1, 2)
                                            + filePixel(R, 32) + filePixel(B, 32) + filePixel(W, 32)),
                 true, 5, 1, {G, G, R, B, W}});
    c.push_back({"rle24 gets opaque alpha",
                 rle(24, 2, 2, QByteArray(1, 1) + filePixel(R, 24) + filePixel(G24, 24) + QByteArray(1, char(0x81))
                                   + filePixel(B24, 24)),
                 true, 2, 2, {R, G24, B24, B24}});
    // 0xff asks for a run of 128 pixels on a 2 x 2 picture; success means the reader stops at the
    // picture's four pixels.
    c.push_back({"rle run longer than the picture is clamped",
                 rle(24, 2, 2, QByteArray(1, char(0xff)) + filePixel(R, 24)), true, 2, 2, {R, R, R, R}});
    // Header 4 announces five literals but only two follow; the read still succeeds because two
    // pixels fill a 1 x 2 picture.
    c.push_back({"rle literals past the picture are not needed",
                 rle(32, 1, 2, QByteArray(1, 4) + filePixel(W, 32) + filePixel(R, 32)), true, 1, 2, {W, R}});
    // 0x80 is one W, 0x82 three B: the run starts at the end of row 0 and fills row 1.
    c.push_back({"rle run across rows", rle(32, 2, 2, QByteArray(1, char(0x80)) + filePixel(W, 32)
                                                        + QByteArray(1, char(0x82)) + filePixel(B, 32)),
                 true, 2, 2, {W, B, B, B}});
    {
        // The uncompressed form stores each pixel's fourth byte inverted.
        const auto inverted = [](Px p) { return Px{p.r, p.g, p.b, 255 - p.a}; };
        // File alpha bytes are 255 - a, so R is stored with 0 and read back as 255.
        c.push_back({"uncompressed32 inverts its fourth byte",
                     tgaHeader(2, 2, 2, 32) + filePixel(inverted(R), 32) + filePixel(inverted(G), 32)
                         + filePixel(inverted(B), 32) + filePixel(inverted(W), 32),
                     true, 2, 2, {R, G, B, W}});
    }
    c.push_back({"uncompressed24 is refused",
                 tgaHeader(2, 1, 1, 24) + filePixel(R, 24), false, 0, 0, {}});
    // Header 2 announces three literals; the third has only two of its four bytes.
    c.push_back({"rle truncated inside a literal packet",
                 rle(32, 3, 1, QByteArray(1, 2) + filePixel(R, 32) + filePixel(R, 32) + QByteArray("\x01\x02", 2)),
                 false, 0, 0, {}});
    c.push_back({"rle truncated inside a run pixel", rle(24, 2, 1, QByteArray(1, char(0x81)) + QByteArray("\x01", 1)),
                 false, 0, 0, {}});
    // A run of two for a four-pixel row, with no further packets.
    c.push_back({"rle missing packets", rle(24, 4, 1, QByteArray(1, char(0x81)) + filePixel(R, 24)), false, 0, 0, {}});
    c.push_back({"uncompressed truncated",
                 tgaHeader(2, 2, 2, 32) + filePixel(R, 32) + filePixel(G, 32) + filePixel(B, 32), false, 0, 0, {}});
    c.push_back({"width 0", rle(24, 0, 1, QByteArray(1, char(0x80)) + filePixel(R, 24)), false, 0, 0, {}});
    c.push_back({"height 0", tgaHeader(2, 1, 0, 32), false, 0, 0, {}});
    c.push_back({"16 bits", rle(16, 1, 1, QByteArray(1, char(0x80)) + QByteArray("\x01\x02", 2)), false, 0, 0, {}});
    // One byte short of the 18-byte header.
    c.push_back({"short header", tgaHeader(10, 1, 1, 24).left(17), false, 0, 0, {}});
    {
        QByteArray withId = rle(24, 2, 1, QByteArray(1, char(0x81)) + filePixel(G24, 24));
        // Byte 0 is the id length, so the reader must skip the three bytes at offset 18 before the
        // packets.
        withId[0] = char(3); // a three-byte image id precedes the pixels
        withId.insert(18, QByteArray("id!", 3));
        c.push_back({"rle after an image id field", withId, true, 2, 1, {G24, G24}});
    }
    // Type 9 is the run-length colour-mapped form.
    c.push_back({"colour-mapped picture is refused",
                 tgaHeader(9, 1, 1, 24) + QByteArray(1, char(0x80)) + filePixel(R, 24), false, 0, 0, {}});
    // A 23-byte file claiming 65535 x 65535 pixels of four bytes, about 16 GiB.
    c.push_back({"huge picture from a few bytes",
                 rle(32, 65535, 65535, QByteArray(1, char(0xff)) + filePixel(R, 32)), false, 0, 0, {}});
    return c;
}

TEST(Tga, ReaderTable)
{
    for (const TgaCase &tc : tgaCases()) {
        SCOPED_TRACE(tc.name);
        QImage out;
        // ASSERT stops on a mismatch, since the checks below read out; a refused read must also
        // leave out null.
        ASSERT_EQ(readTga(tc.data, out), tc.ok);
        if (!tc.ok) {
            EXPECT_TRUE(out.isNull());
            continue;
        }
        ASSERT_EQ(out.format(), QImage::Format_ARGB32);
        ASSERT_EQ(out.size(), QSize(tc.width, tc.height));
        EXPECT_EQ(bytesOf(out), bytesOf(expectedImage(tc.width, tc.height, tc.pixels)));
    }
}

// If saving fails the result is empty, and the loader is then given an empty file.
QByteArray png(const QImage &img)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

QImage solid(int w, int h, QRgb colour)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(colour);
    return img;
}

class ImageLoad : public ::testing::Test {
protected:
    // Archives stay open across tests unless closed here.
    void TearDown() override { closeAllPaks(); }
};

TEST_F(ImageLoad, LooseFileThenArchiveThenTga)
{
    // The stored fourth byte 215 is inverted on reading to alpha 40.
    const QByteArray tga = tgaHeader(2, 1, 1, 32) + filePixel({10, 20, 30, 255 - 40}, 32);
    ASSERT_TRUE(writeZip("p.pak", {{"pic/both.png", png(solid(1, 1, qRgb(0, 0, 255)))},
                                   {"pic/broken.png", png(solid(1, 1, qRgb(0, 255, 0)))},
                                   {"pic/packed.tga", tga}}));
    ASSERT_TRUE(openPak("p.pak"));
    // The loose red both.png must win over the blue one in the archive.
    writeFile("pic/both.png", png(solid(1, 1, qRgb(255, 0, 0))));
    // An undecodable loose file falls back to the archive's green copy.
    writeFile("pic/broken.png", "not a picture");
    writeFile("pic/loose.tga", tga);

    struct Case {
        const char *name;
        bool ok;
        QRgb pixel;
    } cases[] = {
        {"pic/both.png", true, qRgb(255, 0, 0)},
        {"pic/broken.png", true, qRgb(0, 255, 0)},
        {"pic/packed.tga", true, qRgba(10, 20, 30, 40)},
        {"pic/loose.tga", false, 0}, // the built-in reader is for archive data only
        {"pic/missing.png", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GImage img;
        ASSERT_EQ(img.load(c.name), c.ok);
        if (!c.ok) {
            EXPECT_TRUE(img.isNull());
            continue;
        }
        EXPECT_EQ(img.depth(), 32);
        EXPECT_EQ(img.image().format(), QImage::Format_ARGB32);
        // pixel() gives QRgb, so the TGA case compares against qRgba(10, 20, 30, 40) including
        // alpha.
        EXPECT_EQ(img.image().pixel(0, 0), c.pixel);
    }
}

TEST_F(ImageLoad, SwapOnLoadGivesRgbaMemoryOrder)
{
    writeFile("p.png", png(solid(2, 1, qRgba(200, 100, 50, 255))));
    GImage img(QStringLiteral("p.png"), true);
    ASSERT_FALSE(img.isNull());
    const uchar *p = img.image().constScanLine(0);
    // With the swap flag the first pixel's bytes are red, green, blue, alpha: 200, 100, 50, 255.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(p), 4), QByteArray("\xc8\x64\x32\xff", 4));
}

// A one-bit picture: a small file for a large size.
QByteArray monoPng(int w, int h)
{
    // One bit per pixel compresses to a small PNG while the loaded 32-bit picture takes w * h * 4
    // bytes.
    QImage img(w, h, QImage::Format_Mono);
    img.fill(0);
    return png(img);
}

// A tiny JPEG whose frame header claims width x height.
QByteArray jpegClaiming(int width, int height)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    solid(16, 16, qRgb(10, 200, 30)).save(&buffer, "JPG");
    // Only a baseline SOF0 frame is patched; on no match or a short header the empty result fails
    // the caller's ASSERT.
    const int sof = bytes.indexOf(QByteArray("\xff\xc0", 2));
    if (sof < 0 || sof + 9 > bytes.size())
        return QByteArray();
    // After marker (2), length (2) and precision (1) come height and width, big-endian, at offsets
    // 5..8; the scan data still codes only 16 x 16.
    bytes[sof + 5] = char(height >> 8);
    bytes[sof + 6] = char(height);
    bytes[sof + 7] = char(width >> 8);
    bytes[sof + 8] = char(width);
    return bytes;
}

// An icon file whose directory lists one 16 x 16 entry that holds the
// given PNG: the directory says nothing true about the picture's size.
QByteArray iconHolding(const QByteArray &pngBytes)
{
    QByteArray ico;
    // Writes v as two little-endian bytes.
    auto le16 = [&ico](int v) { ico.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); };
    le16(0); // reserved
    le16(1); // icon
    le16(1); // one entry
    // Width 16, height 16, no palette, reserved byte.
    ico.append(char(16)).append(char(16)).append(char(0)).append(char(0));
    le16(1);  // planes
    le16(32); // bits per pixel
    // The entry's 32-bit data size, written as low then high half.
    le16(pngBytes.size() & 0xffff);
    le16(pngBytes.size() >> 16);
    // Six header bytes plus one 16-byte entry put the PNG at offset 22.
    le16(6 + 16); // the entry's data follows the directory
    le16(0);
    return ico + pngBytes;
}

TEST_F(ImageLoad, PicturesOverTheSizeLimitAreRefused)
{
    // The limit is 256 MiB of 32-bit pixels: 16384 x 4096.
    const QByteArray bomb = jpegClaiming(16384, 4097);
    // 16384 x 4097 x 4 bytes is one row over 16384 x 4096 x 4 = 268,435,456 bytes; the file itself
    // must stay under 4 KiB.
    ASSERT_FALSE(bomb.isEmpty());
    ASSERT_LT(bomb.size(), 4096);
    ASSERT_TRUE(writeZip("p.pak", {{"pic/packed.jpg", bomb}}));
    ASSERT_TRUE(openPak("p.pak"));
    writeFile("pic/claims.jpg", bomb);
    writeFile("pic/over.png", monoPng(16384, 4097));
    // 4096 x 4096 x 4 = 67,108,864 bytes, within the limit.
    writeFile("pic/large.png", monoPng(4096, 4096)); // 64 MiB of pixels: loads
    // Its directory says 16 x 16: no size can be checked before the decoder
    // has made the whole picture (of any size a PNG may claim).
    writeFile("pic/icon.jpg", iconHolding(monoPng(4096, 4096)));

    const struct {
        const char *name;
        bool ok;
    } cases[] = {
        {"pic/claims.jpg", false},
        {"pic/packed.jpg", false},
        {"pic/over.png", false},
        {"pic/large.png", true},
        {"pic/icon.jpg", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        GImage img;
        // Each name is loaded with the swap flag on, in loose and archive form alike.
        EXPECT_EQ(img.load(c.name, true), c.ok);
        EXPECT_EQ(img.isNull(), !c.ok);
    }
}

// The process's peak resident memory so far, in KiB.
long peakKib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // A peak never falls, so a difference between two readings grows only when a new peak is
    // reached.
    return usage.ru_maxrss;
}

// An XBM of 77 bytes claiming 32767 x 32767 pixels: asking Qt which format
// it is parsed the whole picture into 134 MB before any size was checked.
// Formats are told by their first bytes, and only JPEG and PNG go to Qt.
TEST_F(ImageLoad, AHugeXbmIsRefusedWithoutAllocatingItsPicture)
{
    const QByteArray xbm =
        testsupport::readFile(QStringLiteral(PELTORIN_SOURCE_DIR "/tests/data/faults/huge.xbm"));
    // Pins the data file, so the test keeps meaning the same 77 bytes.
    ASSERT_EQ(xbm.size(), 77);
    writeFile("pic/huge.jpg", xbm);
    ASSERT_TRUE(writeZip("p.pak", {{"pic/packed.jpg", xbm}}));
    ASSERT_TRUE(openPak("p.pak"));
    // Read before the loads, so only growth caused by them counts.
    const long before = peakKib();
    for (const char *name : {"pic/huge.jpg", "pic/packed.jpg"}) {
        SCOPED_TRACE(name);
        GImage img;
        EXPECT_FALSE(img.load(name, true));
        EXPECT_TRUE(img.isNull());
    }
    // A 32 MiB allowance, far below the 134 MB the decoded picture would take.
    EXPECT_LT(peakKib() - before, 32 * 1024) << "KiB";
}

// Only JPEG and PNG reach Qt's readers (and TGA the reader of its own): a
// picture Qt could read in another format is not loaded.
TEST_F(ImageLoad, OnlyJpegAndPngAreReadByQt)
{
    const struct {
        const char *format;
        bool ok;
    } cases[] = {{"JPG", true}, {"PNG", true}, {"BMP", false}, {"XBM", false}, {"PPM", false}, {"XPM", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // Saving must succeed in each format, so a refusal comes from GImage and not from a
        // missing writer.
        ASSERT_TRUE(solid(8, 8, qRgb(255, 255, 255)).save(&buffer, c.format));
        writeFile("pic/p.img", bytes);
        GImage img;
        EXPECT_EQ(img.load("pic/p.img"), c.ok);
        if (c.ok) {
            EXPECT_EQ(img.size(), QSize(8, 8));
        }
    }
}

// A progressive JPEG whose last scan is repeated extra times (the decoder
// takes a repeated scan as one more refinement of the picture).
QByteArray progressiveJpeg(int extraScans)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    if (!writer.write(solid(64, 64, qRgb(10, 200, 30))))
        return QByteArray();
    // The last start-of-scan marker; the file must end with the end-of-image marker.
    const int lastScan = bytes.lastIndexOf(QByteArray("\xff\xda", 2));
    if (lastScan < 0 || !bytes.endsWith(QByteArray("\xff\xd9", 2)))
        return QByteArray();
    // From the last scan up to, but not including, the final two marker bytes.
    const QByteArray scan = bytes.mid(lastScan, bytes.size() - 2 - lastScan);
    // Copies go just before the end-of-image marker, keeping the file well-formed.
    return bytes.left(bytes.size() - 2) + scan.repeated(extraScans) + bytes.right(2);
}

TEST_F(ImageLoad, JpegWithTooManyScansIsRefused)
{
    // Each scan costs a walk over the whole picture: a small file of many
    // tiny scans would keep the decoder busy for minutes at full size.
    const struct {
        int extraScans;
        bool ok;
    } cases[] = {{0, true}, {200, true}, {300, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.extraScans);
        const QByteArray jpeg = progressiveJpeg(c.extraScans);
        ASSERT_FALSE(jpeg.isEmpty());
        writeFile("pic/scans.jpg", jpeg);
        GImage img;
        EXPECT_EQ(img.load(QStringLiteral("pic/scans.jpg")), c.ok);
        EXPECT_EQ(img.isNull(), !c.ok);
    }
}

// Pixels given as memory bytes 0..3.
GImage bytesImage(int w, int h, const std::vector<std::array<int, 4>> &px)
{
    // Bytes go straight into the scan lines, so tests state memory bytes whatever the platform's
    // byte order.
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 4; ++k)
                img.scanLine(y)[4 * x + k] = uchar(px[y * w + x][k]);
    return GImage(img);
}

std::vector<std::array<int, 4>> bytesOf(const GImage &g)
{
    std::vector<std::array<int, 4>> out;
    for (int y = 0; y < g.height(); ++y)
        for (int x = 0; x < g.width(); ++x) {
            const uchar *p = g.image().constScanLine(y) + 4 * x;
            out.push_back({p[0], p[1], p[2], p[3]});
        }
    return out;
}

TEST(ImageBytes, OperationsTable)
{
    using Pixels = std::vector<std::array<int, 4>>;
    // Six pixels as a 3 x 2 picture, with varied fourth bytes so each operation can be seen to
    // keep or set it.
    const Pixels input = {{255, 255, 255, 7}, {10, 20, 30, 40}, {0, 0, 0, 99}, {200, 100, 50, 0}, {1, 2, 3, 4}, {90, 90, 90, 90}};
    struct Case {
        const char *name;
        std::function<void(GImage &)> op;
        Pixels expected;
    } cases[] = {
        {"swapRedBlue", [](GImage &i) { i.swapRedBlue(); },
         {{255, 255, 255, 7}, {30, 20, 10, 40}, {0, 0, 0, 99}, {50, 100, 200, 0}, {3, 2, 1, 4}, {90, 90, 90, 90}}},
        {"swapBlueGreen", [](GImage &i) { i.swapBlueGreen(); },
         {{255, 255, 255, 7}, {20, 10, 30, 40}, {0, 0, 0, 99}, {100, 200, 50, 0}, {2, 1, 3, 4}, {90, 90, 90, 90}}},
        {"setAlphaFromIntensity 0.1", [](GImage &i) { i.setAlphaFromIntensity(0.1f); },
         {{255, 255, 255, 25}, {10, 20, 30, 2}, {0, 0, 0, 0}, {200, 100, 50, 11}, {1, 2, 3, 0}, {90, 90, 90, 9}}},
        {"setAlphaFromIntensity 2 caps at 255", [](GImage &i) { i.setAlphaFromIntensity(2.0f); },
         {{255, 255, 255, 255}, {10, 20, 30, 40}, {0, 0, 0, 0}, {200, 100, 50, 233}, {1, 2, 3, 4}, {90, 90, 90, 180}}},
        {"fillWhite keeps alpha", [](GImage &i) { i.fillWhite(); },
         {{255, 255, 255, 7}, {255, 255, 255, 40}, {255, 255, 255, 99}, {255, 255, 255, 0}, {255, 255, 255, 4}, {255, 255, 255, 90}}},
        {"toGray caps at 255", [](GImage &i) { i.toGray(1.0f, 1.0f, 1.0f); },
         {{255, 255, 255, 7}, {60, 60, 60, 40}, {0, 0, 0, 99}, {255, 255, 255, 0}, {6, 6, 6, 4}, {255, 255, 255, 90}}},
        {"toGray weights", [](GImage &i) { i.toGray(0.5f, 0.25f, 0.0f); },
         {{191, 191, 191, 7}, {10, 10, 10, 40}, {0, 0, 0, 99}, {125, 125, 125, 0}, {1, 1, 1, 4}, {67, 67, 67, 90}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy per case, so operations never stack.
        GImage img = bytesImage(3, 2, input);
        c.op(img);
        EXPECT_EQ(bytesOf(img), c.expected);
    }
}

TEST(ImageBytes, AlphaFromImageNeedsTheSameSize)
{
    // Alpha comes from the mask's byte mean times the factor: (30 + 60 + 90) / 3 = 60.
    const GImage mask = bytesImage(2, 1, {{30, 60, 90, 0}, {255, 255, 255, 0}});
    GImage img = bytesImage(2, 1, {{1, 2, 3, 4}, {5, 6, 7, 8}});
    img.setAlphaFromImage(mask, 1.0f);
    EXPECT_EQ(bytesOf(img), (std::vector<std::array<int, 4>>{{1, 2, 3, 60}, {5, 6, 7, 255}}));
    // Truncated, not rounded: 255 * 0.5 = 127.5 gives 127.
    img.setAlphaFromImage(mask, 0.5f);
    EXPECT_EQ(bytesOf(img), (std::vector<std::array<int, 4>>{{1, 2, 3, 30}, {5, 6, 7, 127}}));

    // A 1 x 2 picture against a 2 x 1 mask: the same pixel count but a different size, so nothing
    // changes.
    GImage other = bytesImage(1, 2, {{1, 2, 3, 4}, {5, 6, 7, 8}});
    other.setAlphaFromImage(mask, 1.0f);
    EXPECT_EQ(bytesOf(other), (std::vector<std::array<int, 4>>{{1, 2, 3, 4}, {5, 6, 7, 8}}));
}

TEST_F(ImageLoad, JpegMaskFromTheGeneratedArchive)
{
    ASSERT_TRUE(openPak(testsupport::runFile("pak0.pak")));
    // A half-transparent test picture: its mask is mid grey.
    GImage half("textures/test/half.jpg", "textures/test/halfMask.jpg");
    ASSERT_FALSE(half.isNull());
    // The centre pixel, away from the edges.
    const uchar *p = half.image().constScanLine(half.height() / 2) + 4 * (half.width() / 2);
    // Tolerances allow for JPEG's lossy coding of the mask and colours.
    EXPECT_NEAR(p[3], 128, 6);
    EXPECT_NEAR(p[0], 0x20, 12) << "loaded with red and blue swapped: byte 0 is red";
    EXPECT_NEAR(p[1], 0xff, 12);

    // A mask of another size leaves the alpha as it was.
    GImage red(QStringLiteral("textures/test/red.jpg"), true);
    ASSERT_FALSE(red.isNull());
    ASSERT_NE(red.size(), QSize());
    // The roof mask has another size than red.jpg, so alpha stays at 255.
    red.setAlphaFromFile(QStringLiteral("textures/test/roofMask.jpg"));
    EXPECT_EQ(red.image().constScanLine(0)[3], 255);
}

TEST(Color, DefaultIsNullAndBlending)
{
    GColor none;
    EXPECT_TRUE(none.isNull);
    EXPECT_EQ(none.a, 1.0f);
    GColor c(0.5f, 0.5f, 0.5f, 0.5f);
    EXPECT_FALSE(c.isNull);
    none.setRgba(0, 0, 0, 1);
    EXPECT_FALSE(none.isNull);

    const GColor base(1.0f, 0.0f, 0.0f, 0.5f);
    // Mode 2 mixes the new colour in with weight 0.25: r = 1 * 0.75 + 0 * 0.25, g = 0.25, a = 0.5
    // * 0.75 + 0.25 = 0.625.
    const GColor mixed = blendColor(base, 0.0f, 1.0f, 0.0f, 0.25f, 2);
    EXPECT_FLOAT_EQ(mixed.r, 0.75f);
    EXPECT_FLOAT_EQ(mixed.g, 0.25f);
    EXPECT_FLOAT_EQ(mixed.a, 0.625f);
    // A weight of 3 is capped at 1: the new colour replaces the base and alpha becomes 1.
    const GColor capped = blendColor(base, 0.0f, 1.0f, 0.0f, 3.0f, 2);
    EXPECT_FLOAT_EQ(capped.r, 0.0f);
    EXPECT_FLOAT_EQ(capped.a, 1.0f);
    // Mode 0 stores the given alpha as it is, above 1 included.
    const GColor plain = blendColor(base, 0.1f, 0.2f, 0.3f, 3.0f, 0);
    EXPECT_FLOAT_EQ(plain.a, 3.0f);
    // Subtraction takes 0.25 from every channel, alpha included.
    const GColor less = c - 0.25f;
    EXPECT_FLOAT_EQ(less.r, 0.25f);
    EXPECT_FLOAT_EQ(less.a, 0.25f);
}

} // namespace
