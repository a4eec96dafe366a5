/*
 * Checks decodeVorbis and openVorbisStream against Ogg Vorbis tones built by
 * soundfixture::encodeTone. A parameter table drives whole-file decodes: each case encodes a tone,
 * may enlarge the length the last granule claims, truncates the bytes to a fraction, writes them
 * to case.ogg and compares the decoder's PCM with the byte count soundfixture::decodedBytes gets
 * from that same file. Other tests feed bytes that are not Vorbis, and open streams either from
 * loose files or from entries of an archive opened with openPak, including under a descriptor
 * limit that makes tmpfile() fail. The stream fixture closes every pak after each test so archives
 * do not carry over.
 */
#include "engine/pak.h"
#include "engine/sounddecode.h"
#include "tests/engine/sound_fixture.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using testsupport::writeFile;
using testsupport::writeZip;

namespace {

// At the 44100 Hz rate checked below, 88200 frames is two seconds of tone.
constexpr long Frames = 88200; // two seconds: the headers are a small part of the file

// One row of the decode table; name becomes the test name through the lambda passed to
// INSTANTIATE_TEST_SUITE_P.
struct WholeCase {
    const char *name;
    int channels;
    bool headersOnly;
    double keep;       // fraction of the file kept (1 = whole)
    qint64 inflate;    // frames added to the claimed length
    // Whether decodeVorbis is expected to return true for this file.
    bool decodes;
};

class WholeFileDecode : public ::testing::TestWithParam<WholeCase> {};

TEST_P(WholeFileDecode, KeepsExactlyWhatDecodes)
{
    const WholeCase c = GetParam();
    // With headersOnly set the fixture writes a file that has the Vorbis headers but no audio
    // packets.
    QByteArray file = soundfixture::encodeTone(c.channels, Frames, c.headersOnly);
    ASSERT_FALSE(file.isEmpty());
    // Only a non-zero inflate rewrites the file, so the plain cases decode exactly what was
    // encoded.
    if (c.inflate)
        file = soundfixture::inflateLastGranule(file, c.inflate);
    // Truncation comes after inflation; for example keep 0.5 on a 20001-byte file keeps
    // int(10000.5) = 10000 bytes.
    file.truncate(int(file.size() * c.keep));
    // The same bytes go to disk so decodedBytes can decode them independently as the reference
    // count.
    writeFile("case.ogg", file);

    DecodedSound decoded;
    // ASSERT stops the case at once when success and failure disagree, before any field of decoded
    // is read.
    ASSERT_EQ(decodeVorbis(file, decoded), c.decodes);
    if (!c.decodes) {
        // A refused file must leave no partial PCM behind.
        EXPECT_TRUE(decoded.pcm.isEmpty());
        return;
    }
    EXPECT_EQ(decoded.channels, c.channels);
    EXPECT_EQ(decoded.rate, 44100);
    EXPECT_EQ(decoded.pcm.size(), soundfixture::decodedBytes("case.ogg"));
    // Samples are 16-bit, so every frame takes 2 bytes per channel and the size must be a whole
    // number of frames.
    EXPECT_EQ(decoded.pcm.size() % (2 * c.channels), 0);
    // For stereo: 88200 frames × 2 channels × 2 bytes = 352800 bytes.
    const qint64 whole = qint64(Frames) * c.channels * 2;
    if (c.inflate) // the last packet is no longer trimmed, but nothing is invented
        EXPECT_LT(decoded.pcm.size(), whole + 8192);
    else if (c.keep < 1.0)
        EXPECT_LT(decoded.pcm.size(), whole);
    else
        EXPECT_EQ(decoded.pcm.size(), whole);
}

// In claimsStereoBytesPast64Bits the claimed length becomes 88200 + (2^62 − 1 − 88200) = 2^62 − 1
// frames, and × 2 channels × 2 bytes that is nearly 2^64 bytes; the mono case claims max − 1
// frames, which × 2 bytes also passes 64 bits. cutInsideHeaders keeps 2% of the file, which the
// Frames comment says lies within the headers.
INSTANTIATE_TEST_SUITE_P(
    Files, WholeFileDecode,
    ::testing::Values(WholeCase{"mono", 1, false, 1.0, 0, true}, WholeCase{"stereo", 2, false, 1.0, 0, true},
                      WholeCase{"cutAtHalf", 2, false, 0.5, 0, true}, WholeCase{"cutNearEnd", 1, false, 0.93, 0, true},
                      WholeCase{"claimsTenTimesMore", 2, false, 1.0, 10 * Frames, true},
                      WholeCase{"claimsHugeLength", 1, false, 1.0, qint64(1) << 40, true},
                      // Claimed lengths whose byte counts pass 64 bits.
                      WholeCase{"claimsStereoBytesPast64Bits", 2, false, 1.0, (qint64(1) << 62) - 1 - Frames, true},
                      WholeCase{"claimsMonoBytesPast64Bits", 1, false, 1.0, std::numeric_limits<qint64>::max() - 1 - Frames, true},
                      WholeCase{"threeChannels", 3, false, 1.0, 0, false},
                      WholeCase{"headersOnly", 2, true, 1.0, 0, false},
                      WholeCase{"cutInsideHeaders", 2, false, 0.02, 0, false}),
    [](const ::testing::TestParamInfo<WholeCase> &info) { return std::string(info.param.name); });

// An empty array, a text that starts like an Ogg page, and 5000 bytes of 0xff must all be refused;
// the same decoded is reused for each.
TEST(SoundDecode, RefusesWhatIsNotVorbis)
{
    DecodedSound decoded;
    EXPECT_FALSE(decodeVorbis(QByteArray(), decoded));
    EXPECT_FALSE(decodeVorbis(QByteArray("OggS not really a page"), decoded));
    EXPECT_FALSE(decodeVorbis(QByteArray(5000, '\xff'), decoded));
}

class StreamOpen : public ::testing::Test {
protected:
    // Each test opens its own s.pak; closing them all keeps one test's archive from serving the
    // next.
    void TearDown() override { closeAllPaks(); }
};

TEST_F(StreamOpen, LooseFileThenArchiveEntryThroughATemporaryFile)
{
    const QByteArray mono = soundfixture::encodeTone(1, Frames);
    const QByteArray stereo = soundfixture::encodeTone(2, Frames);
    // The archive holds stereo copies of a and b plus an entry that is not Vorbis at all.
    ASSERT_TRUE(writeZip("s.pak", {{"music/a.ogg", stereo}, {"music/b.ogg", stereo}, {"music/bad.ogg", "junk"}}));
    ASSERT_TRUE(openPak("s.pak"));
    writeFile("music/a.ogg", mono);          // the loose file wins
    writeFile("music/b.ogg", "not vorbis");  // refused: the archive entry is used

    struct Case {
        const char *path;
        bool opens;
        int channels;
    };
    // a finds the loose mono file, b falls back to the stereo archive entry because the loose one
    // is refused, bad fails in the archive, and none exists anywhere.
    const Case cases[] = {{"music/a.ogg", true, 1}, {"music/b.ogg", true, 2}, {"music/bad.ogg", false, 0},
                          {"music/none.ogg", false, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        OggVorbis_File vf;
        // ASSERT ends the loop on a mismatch, so vf is never cleared unless it was opened.
        ASSERT_EQ(openVorbisStream(QString::fromLatin1(c.path), vf), c.opens);
        if (!c.opens)
            continue;
        EXPECT_EQ(ov_info(&vf, -1)->channels, c.channels);
        // ov_pcm_total with link −1 counts every frame of the stream, which must equal the 88200
        // encoded.
        EXPECT_EQ(ov_pcm_total(&vf, -1), Frames);
        // The archive copy is seekable, as looping needs.
        EXPECT_EQ(ov_raw_seek(&vf, 0), 0);
        // Each opened stream is released before vf is reused for the next case.
        ov_clear(&vf);
    }
}

TEST_F(StreamOpen, FailedTemporaryFileRefusesTheStream)
{
    ASSERT_TRUE(writeZip("s.pak", {{"music/a.ogg", soundfixture::encodeTone(1, Frames)}}));
    ASSERT_TRUE(openPak("s.pak"));

    // Use up every file descriptor, so that tmpfile() fails.
    rlimit old{};
    // The old limits are kept so they can be put back after the attempt.
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    // Only the soft limit is lowered, which a process may raise again up to its hard limit when
    // restoring.
    low.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> held;
    // Opening /dev/null until open fails leaves no free descriptor under the lowered limit.
    for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;)
        held.push_back(fd);

    OggVorbis_File vf;
    // The result is only stored here; descriptors and the limit are restored before anything is
    // asserted, so a failed expectation cannot leave the process starved.
    const bool opened = openVorbisStream(QStringLiteral("music/a.ogg"), vf);

    for (int fd : held)
        close(fd);
    setrlimit(RLIMIT_NOFILE, &old);
    // If it opened anyway, the stream is cleared so its resources are not left behind.
    if (opened)
        ov_clear(&vf);
    EXPECT_FALSE(opened);

    // With descriptors back the same entry opens.
    ASSERT_TRUE(openVorbisStream(QStringLiteral("music/a.ogg"), vf));
    ov_clear(&vf);
}

} // namespace
