// The generated game data: every promised file is in pak0.pak, decodes and is
// found through the archive loader; the fonts measure right; the generator is
// deterministic and refuses broken sources.

#include "engine/pak.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTranslator>
#include <cmath>
#include <cstring>
#include <map>
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

using testsupport::runFile;

namespace {

// Both paths are fixed at compile time; the tests run the generator as a separate process from
// DatagenPath and read its sources from DataDir.
const QString DatagenPath = QStringLiteral(PELTORIN_DATAGEN);
const QString DataDir = QStringLiteral(PELTORIN_SOURCE_DIR "/data");

// Gives an empty array whenever readGameFile reports failure, so a missing entry shows up as an
// isEmpty check or a failed image load in the caller.
QByteArray gameFile(const QString &path)
{
    QByteArray bytes;
    return readGameFile(path, bytes) ? bytes : QByteArray();
}

// Opens the generated pak0.pak before each test and closes every archive after it, so no archive
// stays open into the next test; the ASSERT in SetUp stops the test when pak0.pak cannot be
// opened.
class GeneratedData : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(openPak(runFile(QStringLiteral("pak0.pak")))); }
    void TearDown() override { closeAllPaks(); }
};

// --- Ogg Vorbis from memory -------------------------------------------------

struct Memory {
    // The read cursor over the Ogg bytes; memRead and memSeek keep pos within 0..bytes.size(),
    // clamping or refusing any move past either end.
    QByteArray bytes;
    qint64 pos = 0;
};

// An fread-style callback for vorbisfile that copies at most size*count bytes from pos and returns
// whole items read. Example: size 1, count 4096, 100 bytes left gives 100 copied and 100 returned;
// at the end it returns 0, which vorbisfile reads as end of stream.
size_t memRead(void *out, size_t size, size_t count, void *source)
{
    auto *m = static_cast<Memory *>(source);
    const qint64 n = std::min<qint64>(qint64(size * count), m->bytes.size() - m->pos);
    std::memcpy(out, m->bytes.constData() + m->pos, size_t(n));
    m->pos += n;
    return size ? size_t(n) / size : 0;
}

// Supplying a seek callback makes the stream seekable to vorbisfile; an offset before the start or
// past the end returns -1 and leaves pos where it was.
int memSeek(void *source, ogg_int64_t offset, int whence)
{
    auto *m = static_cast<Memory *>(source);
    // SEEK_SET counts from 0 and SEEK_CUR from pos; any other whence, SEEK_END, counts from the
    // size.
    const qint64 base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : m->bytes.size();
    if (base + offset < 0 || base + offset > m->bytes.size())
        return -1;
    m->pos = base + offset;
    return 0;
}

long memTell(void *source)
{
    return long(static_cast<Memory *>(source)->pos);
}

// Float PCM interleaved frame by frame: for stereo, samples[0] and samples[1] are the left and
// right values of frame 0.
struct DecodedSound {
    bool ok = false;
    int rate = 0, channels = 0;
    std::vector<float> samples;   // interleaved
    // Frames divided by rate: one second of stereo at 44100 Hz is 88200 samples / 2 / 44100 = 1.0.
    // It gives 0 when no stream info was read and channels stayed 0.
    double seconds() const { return channels ? double(samples.size()) / channels / rate : 0; }
    // The largest absolute value from frame `from` up to, but not including, frame `to`, with
    // frames turned into sample indices by channels and capped at the end. Example: stereo peak(0,
    // 441) scans samples 0..881; a range wholly past the end gives 0.
    float peak(size_t from, size_t to) const
    {
        float p = 0;
        for (size_t i = from * channels; i < std::min(samples.size(), to * channels); ++i)
            p = std::max(p, std::fabs(samples[i]));
        return p;
    }
};

// Decodes a whole Ogg Vorbis file from memory through the callbacks. ok turns true only after
// reading runs to end of stream; if opening fails, or a read fails, it returns with ok false,
// keeping in the second case the samples read so far.
DecodedSound decodeOgg(const QByteArray &bytes)
{
    DecodedSound out;
    Memory memory{bytes, 0};
    OggVorbis_File file;
    // No close callback: the Memory lives on this function's stack and there is nothing to close.
    const ov_callbacks callbacks{memRead, memSeek, nullptr, memTell};
    if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) != 0)
        return out;
    // Index -1 asks for the current bitstream's info; rate and channel count are taken from it
    // once, before decoding.
    const vorbis_info *info = ov_info(&file, -1);
    out.rate = int(info->rate);
    out.channels = info->channels;
    int section = 0;
    for (;;) {
        float **pcm = nullptr;
        // Each call gives up to 4096 frames as one float array per channel; a negative n is a read
        // error, 0 is end of stream, and section is filled in but not used.
        const long n = ov_read_float(&file, &pcm, 4096, &section);
        if (n < 0) {
            ov_clear(&file);
            return out;
        }
        if (n == 0)
            break;
        // Re-interleaves the per-channel arrays into samples, frame by frame.
        for (long i = 0; i < n; ++i)
            for (int c = 0; c < out.channels; ++c)
                out.samples.push_back(pcm[c][i]);
    }
    ov_clear(&file);
    out.ok = true;
    return out;
}

// --- Every promised file ----------------------------------------------------

enum class Kind { Jpeg, Ogg, Font, Map };

// Expectations for one generated file. For sounds, width holds the channel count and seconds the
// length; a zero width leaves a picture's size unchecked.
struct Promised {
    const char *path;
    Kind kind;
    int width = 0, height = 0;   // pictures (0: any); for sounds: channels in width
    double seconds = 0;          // sounds
};

// The files that pak0.pak must hold, each with the kind its bytes must decode as.
const Promised promised[] = {
    {"fonts/VQ.xml", Kind::Font},
    {"fonts/Arial.xml", Kind::Font},
    {"fonts/VQ.jpg", Kind::Jpeg},
    {"fonts/Arial.jpg", Kind::Jpeg},
    {"textures/test/red.jpg", Kind::Jpeg, 64, 64},
    {"textures/test/redMask.jpg", Kind::Jpeg, 64, 64},
    {"textures/test/checker.jpg", Kind::Jpeg, 64, 64},
    {"textures/test/checkerMask.jpg", Kind::Jpeg, 64, 64},
    {"textures/test/half.jpg", Kind::Jpeg, 64, 64},
    {"textures/test/halfMask.jpg", Kind::Jpeg, 64, 64},
    {"textures/test/ground.jpg", Kind::Jpeg, 384, 384},
    {"textures/test/hidden.jpg", Kind::Jpeg, 64, 64},
    {"textures/test/hiddenMask.jpg", Kind::Jpeg, 64, 64},
    {"textures/test/roofMask.jpg", Kind::Jpeg, 96, 64},
    {"textures/menu/frameTopLeft.jpg", Kind::Jpeg, 32, 32},
    {"textures/menu/frameTopLeftMask.jpg", Kind::Jpeg, 32, 32},
    {"textures/menu/frameTop.jpg", Kind::Jpeg, 32, 32},
    {"textures/menu/frameTopMask.jpg", Kind::Jpeg, 32, 32},
    {"textures/menu/frameTopRight.jpg", Kind::Jpeg, 32, 32},
    {"textures/menu/frameTopRightMask.jpg", Kind::Jpeg, 32, 32},
    {"textures/menu/frameLeft.jpg", Kind::Jpeg, 32, 32},
    {"textures/menu/frameLeftMask.jpg", Kind::Jpeg, 32, 32},
    {"textures/menu/frameRight.jpg", Kind::Jpeg, 32, 32},
    {"textures/menu/frameRightMask.jpg", Kind::Jpeg, 32, 32},
    {"textures/menu/frameBottomLeft.jpg", Kind::Jpeg, 32, 32},
    {"textures/menu/frameBottomLeftMask.jpg", Kind::Jpeg, 32, 32},
    {"textures/menu/frameBottom.jpg", Kind::Jpeg, 32, 32},
    {"textures/menu/frameBottomMask.jpg", Kind::Jpeg, 32, 32},
    {"textures/menu/frameBottomRight.jpg", Kind::Jpeg, 32, 32},
    {"textures/menu/frameBottomRightMask.jpg", Kind::Jpeg, 32, 32},
    {"textures/menu/tick.jpg", Kind::Jpeg, 32, 32},
    {"textures/menu/tickMask.jpg", Kind::Jpeg, 32, 32},
    {"sound/test/mono.ogg", Kind::Ogg, 1, 0, 0.5},
    {"sound/test/stereo.ogg", Kind::Ogg, 2, 0, 0.5},
    {"sound/test/long.ogg", Kind::Ogg, 2, 0, 12.0},
    {"sound/test/click.ogg", Kind::Ogg, 2, 0, 2.0},
    {"sound/test/silence.ogg", Kind::Ogg, 1, 0, 1.0},
    {"sound/buttonEnter.ogg", Kind::Ogg, 1, 0, 0.08},
    {"sound/buttonClick.ogg", Kind::Ogg, 1, 0, 0.12},
    {"maps/test.map", Kind::Map},
};

// For each promised file: an archive entry, non-empty bytes, then a decode by kind. The ASSERTs
// end the test at the first file that fails, and SCOPED_TRACE names that file in the report.
TEST_F(GeneratedData, EveryPromisedFileIsInTheArchiveAndDecodes)
{
    for (const Promised &p : promised) {
        SCOPED_TRACE(p.path);
        const QString path = QString::fromLatin1(p.path);
        // EXPECT rather than ASSERT, so a missing entry is reported and the read below is still
        // tried.
        EXPECT_NE(findPakEntry(path), nullptr);
        const QByteArray bytes = gameFile(path);
        ASSERT_FALSE(bytes.isEmpty());
        switch (p.kind) {
        case Kind::Jpeg: {
            QImage image;
            ASSERT_TRUE(image.loadFromData(bytes, "JPG"));
            // Font sheets carry a zero width and skip this check; their size is tested in
            // FontsMeasureWhatTheirSheetsShow.
            if (p.width) {
                EXPECT_EQ(image.size(), QSize(p.width, p.height));
            }
            break;
        }
        case Kind::Ogg: {
            const DecodedSound sound = decodeOgg(bytes);
            ASSERT_TRUE(sound.ok);
            // Every sound must be 44100 Hz and within 0.02 s of its length, so the 0.08 s sound
            // may decode to anything from 0.06 to 0.10 s.
            EXPECT_EQ(sound.rate, 44100);
            EXPECT_EQ(sound.channels, p.width);
            EXPECT_NEAR(sound.seconds(), p.seconds, 0.02);
            break;
        }
        case Kind::Font:
        case Kind::Map: {
            QDomDocument doc;
            ASSERT_TRUE(doc.setContent(bytes));
            // Every file the document names is in the archive too.
            const QDomElement root = doc.documentElement();
            QStringList named;
            if (p.kind == Kind::Font)
                named << root.attribute(QStringLiteral("textureFile"));
            // elementsByTagName searches every descendant, so texture and mask attributes are
            // gathered from settings, hidden and ceiling elements at any depth; each named file
            // must load as an image from the archive.
            for (const char *tag : {"settings", "hidden", "ceiling"}) {
                const QDomNodeList list = root.elementsByTagName(QLatin1String(tag));
                for (int i = 0; i < list.count(); ++i)
                    for (const char *attr : {"texture", "mask"})
                        if (list.at(i).toElement().hasAttribute(QLatin1String(attr)))
                            named << list.at(i).toElement().attribute(QLatin1String(attr));
            }
            // A font or map that names no picture at all fails here.
            ASSERT_FALSE(named.isEmpty());
            for (const QString &file : named) {
                QImage image;
                EXPECT_TRUE(image.loadFromData(gameFile(file))) << file.toStdString();
            }
            break;
        }
        }
    }
}

// Samples chosen pixels of texture pairs X.jpg and XMask.jpg, which must be the same size. The
// tolerances allow for JPEG loss: ±6 grey levels on the mask, ±8 on each colour channel.
TEST_F(GeneratedData, TexturesAndMasksHoldTheirPictures)
{
    struct Case {
        const char *texture;
        QPoint at;
        QRgb colour;       // expected colour (ignored when 0)
        int mask;          // expected mask intensity
    } cases[] = {
        {"textures/test/red", {32, 32}, qRgb(255, 0, 0), 255},
        {"textures/test/half", {32, 32}, qRgb(32, 255, 32), 128},
        {"textures/test/checker", {4, 4}, qRgb(255, 255, 255), 255},
        {"textures/test/checker", {12, 4}, qRgb(32, 64, 255), 255},
        {"textures/menu/frameTop", {16, 6}, 0, 255},        // the band along the top edge
        {"textures/menu/frameTop", {16, 28}, 0, 0},         // open towards the middle
        {"textures/menu/frameTopLeft", {0, 0}, 0, 0},       // rounded outer corner
        {"textures/menu/frameTopLeft", {31, 31}, 0, 0},
        {"textures/menu/frameBottomRight", {31, 31}, 0, 0},
        {"textures/menu/frameBottomRight", {16, 26}, 0, 255},
        {"textures/menu/frameLeft", {6, 16}, 0, 255},
        {"textures/menu/frameRight", {25, 16}, 0, 255},
        {"textures/menu/tick", {0, 0}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.texture) + " at " + std::to_string(c.at.x()) + "," + std::to_string(c.at.y()));
        QImage picture, mask;
        ASSERT_TRUE(picture.loadFromData(gameFile(QString::fromLatin1(c.texture) + QStringLiteral(".jpg"))));
        ASSERT_TRUE(mask.loadFromData(gameFile(QString::fromLatin1(c.texture) + QStringLiteral("Mask.jpg"))));
        EXPECT_EQ(mask.size(), picture.size());
        EXPECT_NEAR(qGray(mask.pixel(c.at)), c.mask, 6);
        // A colour of 0 means only the mask is checked; qRgb always sets alpha to 255, so even
        // qRgb(0,0,0) is 0xff000000 and never 0.
        if (c.colour) {
            const QRgb got = picture.pixel(c.at);
            EXPECT_NEAR(qRed(got), qRed(c.colour), 8);
            EXPECT_NEAR(qGreen(got), qGreen(c.colour), 8);
            EXPECT_NEAR(qBlue(got), qBlue(c.colour), 8);
        }
    }
}

TEST_F(GeneratedData, SoundsSoundAsPromised)
{
    // Frame counts are at 44100 Hz: 44100 frames is the first second of the file.
    const DecodedSound silence = decodeOgg(gameFile(QStringLiteral("sound/test/silence.ogg")));
    EXPECT_LT(silence.peak(0, 44100), 0.01f);

    const DecodedSound click = decodeOgg(gameFile(QStringLiteral("sound/test/click.ogg")));
    // Frame 441 is 10 ms, 2205 is 50 ms and 88200 is the click file's full 2 s.
    EXPECT_GT(click.peak(0, 441), 0.8f) << "a loud click in the first 10 ms";
    EXPECT_LT(click.peak(2205, 88200), 0.6f) << "a quieter tone after it";

    for (const char *path : {"sound/test/mono.ogg", "sound/test/stereo.ogg", "sound/test/long.ogg"}) {
        const DecodedSound tone = decodeOgg(gameFile(QString::fromLatin1(path)));
        // Because peak caps at the end, the range up to frame 1000000 covers the whole file.
        EXPECT_GT(tone.peak(0, 1000000), 0.2f) << path;
    }
    // The melody is audible all through: no second of it is silent.
    const DecodedSound melody = decodeOgg(gameFile(QStringLiteral("sound/test/long.ogg")));
    // Twelve windows of 44100 frames, one per second of the 12-second file, and each must peak
    // above 0.05.
    for (int second = 0; second < 12; ++second)
        EXPECT_GT(melody.peak(size_t(second) * 44100, size_t(second + 1) * 44100), 0.05f) << second;
}

// --- Fonts -----------------------------------------------------------------

struct FontData {
    // The sheet image and each code's advance width, as a fraction of a cell (the test keeps them
    // within 0..1).
    QImage sheet;
    double widths[256];
};

// Reads fonts/<id>.xml, checking its id, shadow and textureFile attributes, then loads the sheet.
// All 256 widths start from the root's default attribute, and each w element overrides one code;
// its n is hex, so n="41" sets code 65. Out-of-range codes fail an EXPECT and are skipped. EXPECT
// is used rather than ASSERT because gtest's ASSERT cannot return a value.
FontData loadFont(const QString &id)
{
    FontData font;
    QDomDocument doc;
    EXPECT_TRUE(doc.setContent(gameFile(QStringLiteral("fonts/%1.xml").arg(id))));
    const QDomElement root = doc.documentElement();
    EXPECT_EQ(root.attribute(QStringLiteral("id")), id);
    EXPECT_EQ(root.attribute(QStringLiteral("shadow")), QStringLiteral("0"));
    EXPECT_TRUE(root.attribute(QStringLiteral("textureFile")).endsWith(QLatin1String(".jpg")));
    // A failed load leaves the sheet null, which the caller ASSERTs against.
    font.sheet.loadFromData(gameFile(root.attribute(QStringLiteral("textureFile"))));
    for (double &w : font.widths)
        w = root.attribute(QStringLiteral("default")).toDouble();
    const QDomNodeList ws = doc.elementsByTagName(QStringLiteral("w"));
    for (int i = 0; i < ws.count(); ++i) {
        bool ok = false;
        const int code = ws.at(i).toElement().attribute(QStringLiteral("n")).toInt(&ok, 16);
        EXPECT_TRUE(ok && code >= 0 && code < 256);
        if (ok && code >= 0 && code < 256)
            font.widths[code] = ws.at(i).toElement().attribute(QStringLiteral("w")).toDouble();
    }
    return font;
}

// The rightmost and leftmost inked columns of a glyph cell, -1 when blank.
std::pair<int, int> inkColumns(const QImage &sheet, int code)
{
    // The sheet is a 16 by 16 grid of square cells, with code c at column c % 16 and row c / 16.
    // Example: a 512-pixel sheet has 32-pixel cells, so code 65 covers x 32..63 and y 128..159. A
    // column counts as inked if any of its pixels is brighter than grey 128; the break stops at
    // the first such pixel, and the result is the first and last inked columns.
    const int cell = sheet.width() / 16;
    int first = -1, last = -1;
    for (int x = 0; x < cell; ++x)
        for (int y = 0; y < cell; ++y)
            if (qGray(sheet.pixel((code % 16) * cell + x, (code / 16) * cell + y)) > 128) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

TEST_F(GeneratedData, FontsMeasureWhatTheirSheetsShow)
{
    for (const QString &id : {QStringLiteral("VQ"), QStringLiteral("Arial")}) {
        SCOPED_TRACE(id.toStdString());
        const FontData font = loadFont(id);
        ASSERT_FALSE(font.sheet.isNull());
        // A square sheet of at least 512 pixels, divisible by 16, so every cell is a whole number
        // of pixels.
        ASSERT_EQ(font.sheet.width(), font.sheet.height());
        ASSERT_GE(font.sheet.width(), 512);
        ASSERT_EQ(font.sheet.width() % 16, 0);
        const int cell = font.sheet.width() / 16;

        EXPECT_GT(font.widths[int('W')], font.widths[int('i')] * 2);
        EXPECT_GT(font.widths[int('M')], font.widths[int('l')]);
        EXPECT_GT(font.widths[0xC6], font.widths[0xE3]);   // Cyrillic Zhe wider than ghe
        // The digits '0' and '8' must have exactly the same width.
        EXPECT_DOUBLE_EQ(font.widths[int('0')], font.widths[int('8')]);
        EXPECT_GT(font.widths[int(' ')], 0.1);

        // Every glyph's ink lies within its advance, and the visible
        // characters are drawn where code c belongs: column c % 16, row c / 16.
        for (int code = 0; code < 256; ++code) {
            const double w = font.widths[code];
            EXPECT_GE(w, 0.0) << code;
            EXPECT_LE(w, 1.0) << code;
            const auto ink = inkColumns(font.sheet, code);
            if (ink.second >= 0) {
                // Ink may overrun the advance by an eighth of a cell: a width of 0.5 with 32-pixel
                // cells allows ink up to column 0.5 * 32 + 4 = 20.
                EXPECT_LE(ink.second, w * cell + cell / 8) << "ink past the advance of code " << code;
            }
        }
        // Each listed byte code must show ink, spread over at least 15% of its advance: with width
        // 0.5 and 32-pixel cells, the ink must span at least 2.4 columns.
        for (const char *text : {"AWgi09@", "\xc0\xc6\xdf\xe0\xff"})
            for (const char *c = text; *c; ++c) {
                const int code = uchar(*c);
                const auto ink = inkColumns(font.sheet, code);
                EXPECT_GE(ink.first, 0) << "code " << code << " is blank";
                EXPECT_GE(ink.second - ink.first, font.widths[code] * cell * 0.15) << code;
            }
        // The space and newline cells must hold no ink at all.
        EXPECT_EQ(inkColumns(font.sheet, ' ').second, -1);
        EXPECT_EQ(inkColumns(font.sheet, '\n').second, -1);
    }
}

// Loads the generated lang as a QTranslator and checks that one known key gives its English text.
TEST(GeneratedLang, TranslationFileLoads)
{
    QTranslator translator;
    ASSERT_TRUE(translator.load(runFile(QStringLiteral("lang"))));
    EXPECT_EQ(translator.translate("Game", "survival"), QStringLiteral("Survival"));
}

// --- The generator itself ----------------------------------------------------

struct RunResult {
    int exitCode = -1;
    QString errors;
};

// Runs the generator on the data and run directories, with the offscreen platform so it needs no
// display and with AddressSanitizer's leak check off. exitCode stays -1 when the process fails to
// start, runs past 60 s or crashes; stderr is read only after a normal exit.
RunResult runDatagen(const QString &dataDir, const QString &runDir)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    process.setProcessEnvironment(env);
    process.start(DatagenPath, {dataDir, runDir});
    RunResult result;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.errors = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// Two runs on the same sources, each into its own empty directory, must write byte-identical
// archives.
TEST(Datagen, TwoRunsGiveTheSameArchiveAndNoLooseFiles)
{
    QTemporaryDir first, second;
    ASSERT_EQ(runDatagen(DataDir, first.path()).exitCode, 0);
    ASSERT_EQ(runDatagen(DataDir, second.path()).exitCode, 0);
    const QStringList archives = {QStringLiteral("movie.pak"), QStringLiteral("music.pak"), QStringLiteral("pak0.pak")};
    for (const QString &archive : archives) {
        const QByteArray a = testsupport::readFile(first.path() + QLatin1Char('/') + archive);
        ASSERT_FALSE(a.isEmpty()) << archive.toStdString();
        // A bare == inside EXPECT_TRUE reports only the archive name, not the contents of both
        // archives.
        EXPECT_TRUE(a == testsupport::readFile(second.path() + QLatin1Char('/') + archive)) << archive.toStdString();
    }
    // Only the archives: a loose copy would shadow an entry, a leftover
    // temporary file means an unfinished write.
    EXPECT_EQ(QDir(first.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), archives);
}

// Entry names are 8-bit text in the game's code page: a file named in Cyrillic
// is found under its own name, one the code page cannot write fails the build.
TEST(Datagen, EntryNamesAreStoredInTheGameCodePage)
{
    // A name given in UTF-8 that the game's code page can hold; the generator stores files under
    // files/pak0/ by their path relative to that folder.
    const QString cyrillic = QString::fromUtf8("music/\xd0\x9f\xd0\xb5\xd1\x81\xd0\xbd\xd1\x8f \xe2\x84\x96" "1.ogg");
    const QByteArray content("not decoded by the generator");
    {
        QTemporaryDir data, run;
        testsupport::writeFile(data.filePath(QStringLiteral("files/pak0/") + cyrillic), content);
        ASSERT_EQ(runDatagen(data.path(), run.path()).exitCode, 0);
        ASSERT_TRUE(openPak(run.filePath(QStringLiteral("pak0.pak"))));
        QByteArray bytes;
        // The entry is read back by the same QString name, so the loader has to map it to the same
        // code-page bytes.
        EXPECT_TRUE(readPakFile(cyrillic, bytes));
        EXPECT_EQ(bytes, content);
        closeAllPaks();
    }
    {
        // A name the code page cannot hold: the run must exit with 1, name the file on stderr and
        // leave no pak0.pak behind.
        const QString outside = QString::fromUtf8("music/\xe6\x97\xa5\xe6\x9c\xac.ogg");
        QTemporaryDir data, run;
        testsupport::writeFile(data.filePath(QStringLiteral("files/pak0/") + outside), content);
        const RunResult result = runDatagen(data.path(), run.path());
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.errors.contains(outside)) << result.errors.toStdString();
        EXPECT_FALSE(QFile::exists(run.filePath(QStringLiteral("pak0.pak"))));
    }
}

TEST(Datagen, BrokenSourcesFailTheBuildNamingTheFault)
{
    // A valid map with three points; %1 marks where each case inserts one broken element.
    const char *goodMap =
        "<map><settings width='64' height='64' texture='textures/g.jpg'/>"
        "<point id='1' x='20' y='20'/><point id='2' x='30' y='20'/><point id='3' x='30' y='30'/>"
        "%1</map>";
    // The ground texture that goodMap names, written for every case except the textures.txt ones,
    // so each case trips over only its own broken input.
    const QString ground = QStringLiteral("textures/g.jpg size=8x8 shape=solid mask=no\n");
    struct Case {
        const char *file;
        QString content;
        const char *error;
    } cases[] = {
        {"textures.txt", QStringLiteral("textures/x.jpg size=8x8 shape=solid colr=#ffffff\n"), "unknown key(s): colr"},
        {"textures.txt", QStringLiteral("textures/x.jpg size=8 shape=solid\n"), "size must be WIDTHxHEIGHT"},
        {"textures.txt", QStringLiteral("textures/x.jpg size=8x8 shape=blob\n"), "unknown shape blob"},
        {"sounds.txt", QStringLiteral("sound/x.ogg channels=3 wave=tone seconds=1 freq=440\n"), "channels must be 1 or 2"},
        {"sounds.txt", QStringLiteral("sound/x.ogg wave=melody beat=0.5 notes=C4,H9\n"), "bad note H9"},
        {"fonts.txt", QStringLiteral("fonts/X.xml id=X ttf=NoSuchFont.ttf\n"), "no font file"},
        {"files/pak0/maps/m.map", QString::fromLatin1(goodMap).arg(
             "<wall><p id='1' n='0'/><p id='2' n='1'/><p id='7' n='2'/></wall>"), "names no point"},
        {"files/pak0/maps/m.map", QString::fromLatin1(goodMap).arg(
             "<wall><p id='1' n='0'/><p id='2' n='2'/><p id='3' n='2'/></wall>"), "n must run 0..2"},
        {"files/pak0/maps/m.map", QString::fromLatin1(goodMap).arg(
             "<region id='2'><p id='1' n='0'/><p id='2' n='1'/><p id='3' n='2'/></region>"), "ids must run 1..1"},
        {"files/pak0/maps/m.map", QString::fromLatin1(goodMap).arg(
             "<hidden id='h' x='0' y='0' w='8' h='8' texture='textures/g.jpg' mask='textures/none.jpg'/>"),
         "refers to textures/none.jpg"},
        {"files/pak0/maps/m.map", QStringLiteral("<map><settings width='64'"), "line"},
    };
    // Every case gets fresh directories and must exit with 1, print the expected phrase and leave
    // no pak0.pak.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.content.toStdString());
        QTemporaryDir data, run;
        testsupport::writeFile(data.filePath(QLatin1String(c.file)), c.content.toUtf8());
        if (QLatin1String(c.file) != QLatin1String("textures.txt"))
            testsupport::writeFile(data.filePath(QStringLiteral("textures.txt")), ground.toUtf8());
        const RunResult result = runDatagen(data.path(), run.path());
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.errors.contains(QLatin1String(c.error))) << result.errors.toStdString();
        EXPECT_FALSE(QFile::exists(run.filePath(QStringLiteral("pak0.pak"))));
    }
}


// --- The map family ----------------------------------------------------------

TEST(MapGenerator, BrokenDescriptionsFailNamingTheFault)
{
    struct Case {
        const char *text;
        const char *error;
    } cases[] = {
        {"regions 1 1\n", "size must be given"},
        {"size 60 60\nblock 30,30 40,30 40,30 30,40\n", "repeats point 40,30"},
        {"size 60 60\nblock 30,30 40,30 50,30\n", "has no area"},
        {"size 60 60\nblock 30,30 70,30 40,40\n", "lies off the map"},
        {"size 60 60\nregion 0 0 40 60\nregion 30 0 30 60\n", "overlap at 30,0"},
        {"size 60 60\nregion 0 0 30 60\n", "open cell 30,0 lies in no region"},
        {"size 60 60\nregions 1 1\nuse zombie dragon\n", "unknown kind in use: dragon"},
        {"size 60 60\nregions 1 1\nhidden h 10 30 10 10\n", "hidden area h leaves the ground"},
        {"size 1000 60\nregions 1 1\nground cell=8\n", "over 4096 pixels"},
        {"size 60 60\nregions 1 1\nflood 1 2\n", "unknown word flood"},
        {"size 60 60\nregions 1 1\nreach exit door=ajar\n", "unknown gate word door=ajar"},
        {"size 60 60\nregions 1 1\ndoor d 30,30 30,30\n", "a door needs two distinct ends"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QTemporaryDir data, run;
        testsupport::writeFile(data.filePath(QStringLiteral("maps/m.txt")), QByteArray(c.text));
        const RunResult result = runDatagen(data.path(), run.path());
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.errors.contains(QLatin1String(c.error))) << result.errors.toStdString();
        EXPECT_TRUE(result.errors.contains(QLatin1String("maps/m.txt"))) << result.errors.toStdString();
    }
    // Too many walls: 100 small blocks.
    QByteArray many = "size 400 60\nregions 1 1\n";
    for (int i = 0; i < 100; ++i)
        many += QStringLiteral("block %1,30 %2,30 %2,32\n").arg(2 + i * 3).arg(4 + i * 3).toUtf8();
    QTemporaryDir data, run;
    testsupport::writeFile(data.filePath(QStringLiteral("maps/m.txt")), many);
    EXPECT_TRUE(runDatagen(data.path(), run.path()).errors.contains(QLatin1String("100 walls, at most 99")));
}

// A small map: outlines come out counter-clockwise with points of their own,
// a branch joins two regions along the open part of their common side, the
// hidden area sits on the ground picture where its cells are.
TEST(MapGenerator, WritesTheMapItsGroundAndHiddenPictures)
{
    // Two regions meet at x = 40, with the block straddling that line; a door, a hidden area and
    // one use line follow.
    const QByteArray text =
        "size 80 60\n"
        "ground cell=4\n"
        "region 0 0 40 60\n"
        "region 40 0 40 60\n"
        "block 35,20 35,30 45,30 45,20   # clockwise, across the regions' common side\n"
        "door gate 60,25 60,35\n"
        "hidden vault 25 22 10 8\n"
        "use zombie\n";
    QTemporaryDir data, run;
    testsupport::writeFile(data.filePath(QStringLiteral("maps/m.txt")), text);
    const RunResult result = runDatagen(data.path(), run.path());
    ASSERT_EQ(result.exitCode, 0) << result.errors.toStdString();
    ASSERT_TRUE(openPak(run.filePath(QStringLiteral("pak0.pak"))));
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(gameFile(QStringLiteral("maps/m.map"))));
    const QDomElement root = doc.documentElement();
    EXPECT_EQ(root.firstChildElement(QStringLiteral("settings")).attribute(QStringLiteral("texture")),
              QStringLiteral("textures/maps/m/ground.jpg"));

    // Maps point ids to coordinates, so each wall's p elements can be turned into an outline.
    std::map<int, QPoint> points;
    const QDomNodeList ps = root.elementsByTagName(QStringLiteral("point"));
    for (int i = 0; i < ps.count(); ++i) {
        const QDomElement e = ps.at(i).toElement();
        points[e.attribute(QStringLiteral("id")).toInt()] =
            QPoint(e.attribute(QStringLiteral("x")).toInt(), e.attribute(QStringLiteral("y")).toInt());
    }
    EXPECT_EQ(ps.count(), 4 + 4 + 2 * 4) << "every outline has points of its own";
    const QDomNodeList walls = root.elementsByTagName(QStringLiteral("wall"));
    ASSERT_EQ(walls.count(), 2);
    EXPECT_EQ(walls.at(1).toElement().attribute(QStringLiteral("name")), QStringLiteral("gate"));
    for (int w = 0; w < walls.count(); ++w) {
        const QDomNodeList outline = walls.at(w).toElement().elementsByTagName(QStringLiteral("p"));
        // Twice the signed area (shoelace); it is positive for counter-clockwise order with y up.
        // Example: (0,0), (1,0), (1,1), (0,1) sums to 0 + 1 + 1 + 0 = 2.
        double area = 0;
        for (int i = 0; i < outline.count(); ++i) {
            const QPoint a = points[outline.at(i).toElement().attribute(QStringLiteral("id")).toInt()];
            // The modulo joins the last point back to the first.
            const QPoint b = points[outline.at((i + 1) % outline.count()).toElement().attribute(QStringLiteral("id")).toInt()];
            area += double(a.x()) * b.y() - double(b.x()) * a.y();
        }
        EXPECT_GT(area, 0.0) << "wall " << w << " runs counter-clockwise with y up";
    }
    // The common side x = 40 is open on rows 0..18 and 31..59 (the block
    // touches rows 19..30 on one side or the other).
    const QDomNodeList branches = root.elementsByTagName(QStringLiteral("branch"));
    ASSERT_EQ(branches.count(), 2);
    // The branches are taken in document order: one below the block, one above it, both joining
    // region 1 to region 2.
    const QDomElement low = branches.at(0).toElement(), high = branches.at(1).toElement();
    EXPECT_EQ(low.attribute(QStringLiteral("x1")), QStringLiteral("40"));
    EXPECT_EQ(low.attribute(QStringLiteral("y1")), QStringLiteral("0"));
    EXPECT_EQ(low.attribute(QStringLiteral("y2")), QStringLiteral("18"));
    EXPECT_EQ(high.attribute(QStringLiteral("y1")), QStringLiteral("31"));
    EXPECT_EQ(high.attribute(QStringLiteral("y2")), QStringLiteral("59"));
    EXPECT_EQ(low.attribute(QStringLiteral("r1")), QStringLiteral("1"));
    EXPECT_EQ(low.attribute(QStringLiteral("r2")), QStringLiteral("2"));

    // Ground: 40 x 20 cells of ground at 4 pixels; the hidden area's cells
    // 25..34 x 22..29 are pixels 20..59 x 40..71 (the ground's top row is
    // cell row 39).
    QImage ground;
    ASSERT_TRUE(ground.loadFromData(gameFile(QStringLiteral("textures/maps/m/ground.jpg"))));
    // 40 by 20 cells at 4 pixels each gives 160 by 80 pixels.
    EXPECT_EQ(ground.size(), QSize(160, 80));
    const QDomElement hidden = root.firstChildElement(QStringLiteral("hidden"));
    EXPECT_EQ(hidden.attribute(QStringLiteral("x")), QStringLiteral("20"));
    EXPECT_EQ(hidden.attribute(QStringLiteral("y")), QStringLiteral("40"));
    EXPECT_EQ(hidden.attribute(QStringLiteral("w")), QStringLiteral("40"));
    EXPECT_EQ(hidden.attribute(QStringLiteral("h")), QStringLiteral("32"));
    QImage picture, mask;
    ASSERT_TRUE(picture.loadFromData(gameFile(QStringLiteral("textures/maps/m/vault.jpg"))));
    ASSERT_TRUE(mask.loadFromData(gameFile(QStringLiteral("textures/maps/m/vaultMask.jpg"))));
    EXPECT_EQ(picture.size(), QSize(40, 32));
    EXPECT_EQ(mask.size(), QSize(40, 32));
    EXPECT_GT(qGray(mask.pixel(20, 16)), 240) << "opaque inside";
    EXPECT_LT(qGray(mask.pixel(0, 16)), 80) << "soft at the edge";
    // Rock (dark) where the block and the hidden area lie, floor elsewhere.
    const int floor = qGray(ground.pixel(140, 20));
    EXPECT_LT(qGray(ground.pixel(80, 60)), floor - 20) << "the block";
    EXPECT_LT(qGray(ground.pixel(40, 56)), floor - 20) << "the hidden area";
    // This test has no fixture, so it closes the archive it opened itself.
    closeAllPaks();
}

} // namespace

namespace {

// A hidden area reaching over the door that reveals it: its picture is the
// floor with the plain blocks inside drawn as rock, so the reveal paints
// the opened door as floor and leaves the wall beside it rock.
TEST(MapGenerator, AHiddenAreasPictureKeepsThePlainBlocksInsideItAsRock)
{
    // The vault covers cells 30..49 by 22..35, which holds the block at 30..40 by 30..36 and the
    // door from 40,33 to 50,33.
    const QByteArray text =
        "size 80 60\n"
        "ground cell=4\n"
        "regions 1 1\n"
        "block 30,30 40,30 40,36 30,36\n"
        "door gate 40,33 50,33 width=6\n"
        "hidden vault 30 22 20 14\n"
        "use zombie\n";
    QTemporaryDir data, run;
    testsupport::writeFile(data.filePath(QStringLiteral("maps/m.txt")), text);
    const RunResult result = runDatagen(data.path(), run.path());
    ASSERT_EQ(result.exitCode, 0) << result.errors.toStdString();
    ASSERT_TRUE(openPak(run.filePath(QStringLiteral("pak0.pak"))));
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(gameFile(QStringLiteral("textures/maps/m/vault.jpg"))));
    ASSERT_EQ(picture.size(), QSize(80, 56));
    // Cells 30..49 x 22..35, the top row (35) first: the block holds cells
    // 30..39 x 30..35 (pixels 0..39 x 0..23), the door 40..49 beside it.
    const int floor = qGray(picture.pixel(20, 44));
    EXPECT_LT(qGray(picture.pixel(20, 12)), floor - 20) << "the block stays rock";
    EXPECT_GT(qGray(picture.pixel(60, 12)), floor - 10) << "the door becomes floor";
    // No fixture here either, so the archive is closed by hand.
    closeAllPaks();
}

} // namespace
