// Sounds: synthesised waves encoded as Ogg Vorbis at 44,100 Hz.
//
// data/sounds.txt:  sound/<name>.ogg channels=1|2 wave=<kind> [parameters]
//   wave=tone     seconds= freq= [click=<seconds of noise burst at the start>]
//   wave=blip     seconds= freq= freq2=   (a pitch sweep with a fast decay)
//   wave=melody   notes=C4,E4,G4,-,... beat=<seconds per note>  ('-' is a rest)
//   wave=noise    seconds=                (decaying noise burst)
//   wave=silence  seconds=
//   every wave: [volume=0.5] [quality=0.3] [archive=pak0|movie|music]

#include "tools/datagen/asset.h"

#include <vorbis/vorbisenc.h>

#include <QRegularExpression>
#include <cmath>
#include <cstring>
#include <vector>

namespace datagen {

namespace {

// Every sound uses this rate, and synthesise converts seconds to sample frames with it.
constexpr int SampleRate = 44100;

// One parsed manifest line. Only the fields its wave uses are read; the rest keep these defaults.
struct SoundSpec {
    QString path;
    int channels = 1;
    QString wave;
    double seconds = 0;
    double freq = 440, freq2 = 440;
    double click = 0;
    double volume = 0.5;
    double quality = 0.3;
    double beat = 0.25;
    QList<double> notes;   // frequencies, 0 = rest
};

// Deterministic noise in -1..1.
struct Noise {
    // A linear congruential step. The top 24 bits divided by 2^23 give 0..2 (2 excluded), which is
    // shifted to -1..1. Each synthesise call starts from this same state, so a sound's noise is
    // identical on every run.
    quint32 state = 0x2545f491u;
    float next()
    {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / float(1u << 23) - 1.0f;
    }
};

// Short fades at both ends keep a tone from clicking where it starts and stops.
double edgeFade(long i, long count, double fadeSeconds)
{
    // fade is counted in frames, so 0.01 s is 441. Example count 1000, fade 441: frame 0 gives 0,
    // frame 220 about 0.5, frames 441..558 give 1, and the last frame gives 0.
    const double fade = fadeSeconds * SampleRate;
    return std::min({1.0, i / fade, (count - 1 - i) / fade});
}

// Interleaved samples in -1..1.
std::vector<float> synthesise(const SoundSpec &spec)
{
    const int ch = spec.channels;
    // A melody's length comes from its notes and beat instead of seconds. Example: 8 notes at beat
    // 0.25 give 88,200 frames.
    long frames = long(std::lround(spec.seconds * SampleRate));
    if (spec.wave == QLatin1String("melody"))
        frames = long(std::lround(spec.notes.size() * spec.beat * SampleRate));
    std::vector<float> out(size_t(frames) * size_t(ch), 0.0f);
    Noise noise;
    // Writes frame i. A mono sound keeps only left; a stereo one stores left and right side by
    // side at 2i and 2i+1.
    auto put = [&](long i, double left, double right) {
        out[size_t(i) * size_t(ch)] = float(left);
        if (ch == 2)
            out[size_t(i) * 2 + 1] = float(right);
    };

    if (spec.wave == QLatin1String("tone")) {
        // Frames before clickFrames hold the noise burst. The tone's fade is measured from the end
        // of the burst, so the sine fades in after it.
        const long clickFrames = long(spec.click * SampleRate);
        for (long i = 0; i < frames; ++i) {
            const double t = double(i) / SampleRate;
            double v = spec.volume * std::sin(2 * Pi * spec.freq * t) * edgeFade(i - clickFrames, frames - clickFrames, 0.01);
            if (i < clickFrames)
                v = noise.next() > 0 ? 1.0 : -1.0;    // full-scale burst: the audible loop point
            // A stereo tone is panned a little to the left channel so the two differ.
            put(i, v, ch == 2 ? v * 0.6 : v);
        }
    } else if (spec.wave == QLatin1String("blip")) {
        // The phase is summed frame by frame, so the sweeping frequency changes pitch without
        // jumps in the wave.
        double phase = 0;
        for (long i = 0; i < frames; ++i) {
            const double k = double(i) / frames;
            const double f = spec.freq + (spec.freq2 - spec.freq) * k;
            phase += 2 * Pi * f / SampleRate;
            // k runs from 0 to 1 over the sound, and exp(-4k) leaves about 2% of the volume at the
            // end.
            const double v = spec.volume * std::sin(phase) * std::exp(-4.0 * k) * edgeFade(i, frames, 0.002);
            put(i, v, v);
        }
    } else if (spec.wave == QLatin1String("noise")) {
        for (long i = 0; i < frames; ++i) {
            // exp(-6·i/frames) decays to about 0.25% by the end.
            const double v = spec.volume * noise.next() * std::exp(-6.0 * i / frames) * edgeFade(i, frames, 0.001);
            put(i, v, v);
        }
    } else if (spec.wave == QLatin1String("melody")) {
        // Every note gets the same number of frames (beat 0.25 gives 11,025). Rests leave their
        // slot as zeros.
        const long noteFrames = long(std::lround(spec.beat * SampleRate));
        for (int n = 0; n < spec.notes.size(); ++n) {
            const double f = spec.notes[n];
            if (f <= 0)
                continue;
            // Alternate notes lean left and right so stereo is audible.
            const double pan = (n % 2) ? 0.75 : 0.25;
            for (long j = 0; j < noteFrames; ++j) {
                const double t = double(j) / SampleRate;
                // Each note decays to about 5% (exp(-3)) over its beat and fades for 5 ms at both
                // ends.
                const double env = std::exp(-3.0 * t / spec.beat) * edgeFade(j, noteFrames, 0.005);
                // The three harmonics, weighted 1, 0.3 and 0.1, are divided by their sum 1.4, so
                // in mono a note peaks at no more than volume.
                const double v = spec.volume * env *
                                 (std::sin(2 * Pi * f * t) + 0.3 * std::sin(4 * Pi * f * t) + 0.1 * std::sin(6 * Pi * f * t)) / 1.4;
                const long i = n * noteFrames + j;
                // n·noteFrames can pass frames when rounding the whole length and rounding one
                // beat differ, so writes past the end are dropped.
                if (i < frames)
                    put(i, ch == 2 ? v * (1 - pan) * 2 : v, v * pan * 2);
            }
        }
    }
    // "silence" stays all zeros.
    return out;
}

QByteArray encodeVorbis(const SoundSpec &spec, const std::vector<float> &samples)
{
    const int ch = spec.channels;
    const long frames = long(samples.size()) / ch;
    vorbis_info info;
    vorbis_info_init(&info);
    // The quality comes straight from the manifest. If the encoder refuses it, the info is cleared
    // and an Error names the path.
    if (vorbis_encode_init_vbr(&info, ch, SampleRate, float(spec.quality)) != 0) {
        vorbis_info_clear(&info);
        throw Error(spec.path + QStringLiteral(": vorbis encoder refused the settings"));
    }
    // The comment block stays empty, so no tags go into the stream.
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // The stream serial number is a checksum of the path's UTF-8 bytes, so the same path gets the
    // same serial on every run.
    ogg_stream_init(&stream, int(qChecksum(spec.path.toUtf8().constData(), uint(spec.path.toUtf8().size()))));

    QByteArray bytes;
    ogg_page page;
    auto writePage = [&] {
        bytes.append(reinterpret_cast<const char *>(page.header), int(page.header_len));
        bytes.append(reinterpret_cast<const char *>(page.body), int(page.body_len));
    };

    ogg_packet header, headerComment, headerCode;
    // The three Vorbis header packets are flushed onto their own pages before any audio, as Ogg
    // Vorbis requires.
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    while (ogg_stream_flush(&stream, &page) != 0)
        writePage();

    // Samples go to the encoder 4096 frames at a time, split from interleaved order into one
    // buffer per channel.
    const long chunk = 4096;
    long done = 0;
    for (bool finished = false; !finished;) {
        const long n = std::min(chunk, frames - done);
        if (n > 0) {
            float **buffer = vorbis_analysis_buffer(&dsp, int(n));
            for (long i = 0; i < n; ++i)
                for (int c = 0; c < ch; ++c)
                    buffer[c][i] = samples[size_t(done + i) * size_t(ch) + size_t(c)];
            vorbis_analysis_wrote(&dsp, int(n));
            done += n;
        } else {
            vorbis_analysis_wrote(&dsp, 0);   // end of stream
            finished = true;
        }
        // After each write, every finished block is analysed and its packets are put into the
        // stream. pageout returns only full pages.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                    writePage();
            }
        }
    }
    // The final flush writes out the last, partly filled page.
    while (ogg_stream_flush(&stream, &page) != 0)
        writePage();

    // Encoder state is released in the reverse order of its creation.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return bytes;
}

// "C4", "F#3", "Bb5" -> frequency; "-" -> 0 (rest); < 0 when malformed.
double noteFrequency(const QString &note)
{
    // A rest is 0, so synthesise skips its slot.
    if (note == QLatin1String("-"))
        return 0;
    static const QRegularExpression pattern(QStringLiteral("^([A-G])([#b]?)([0-8])$"));
    const auto match = pattern.match(note);
    if (!match.hasMatch())
        return -1;
    // Semitones above C for each letter. midi = semitone + 12·(octave + 1), so A4 is 9 + 60 = 69,
    // which maps to 440 Hz, and C4 is 60, about 261.6 Hz. Bb5 is 11 + 72 − 1 = 82, about 932.3 Hz.
    static const int semitone[] = {9, 11, 0, 2, 4, 5, 7};   // A B C D E F G
    int midi = semitone[match.captured(1)[0].toLatin1() - 'A'] + 12 * (match.captured(3).toInt() + 1);
    if (match.captured(2) == QLatin1String("#"))
        ++midi;
    else if (match.captured(2) == QLatin1String("b"))
        --midi;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

void addSoundAssets(const QString &dataDir, AssetList &out)
{
    for (ManifestLine line : readManifest(dataDir, QStringLiteral("sounds.txt"))) {
        SoundSpec spec;
        spec.path = line.path;
        if (!spec.path.endsWith(QLatin1String(".ogg")))
            line.fail(QStringLiteral("a sound path ends in .ogg"));
        spec.channels = int(line.number(QStringLiteral("channels"), 1));
        const QString archive = line.text(QStringLiteral("archive"), QStringLiteral("pak0"));
        if (archive != QLatin1String("pak0") && archive != QLatin1String("movie") && archive != QLatin1String("music"))
            line.fail(QStringLiteral("archive must be pak0, movie or music"));
        if (spec.channels != 1 && spec.channels != 2)
            line.fail(QStringLiteral("channels must be 1 or 2"));
        spec.wave = line.text(QStringLiteral("wave"));
        spec.volume = line.number(QStringLiteral("volume"), 0.5);
        spec.quality = line.number(QStringLiteral("quality"), 0.3);
        if (spec.wave == QLatin1String("melody")) {
            spec.beat = line.number(QStringLiteral("beat"));
            // Notes are comma separated; empty items from doubled or trailing commas are dropped.
            for (const QString &note : line.text(QStringLiteral("notes")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const double f = noteFrequency(note);
                if (f < 0)
                    line.fail(QStringLiteral("bad note ") + note);
                spec.notes << f;
            }
            if (spec.notes.isEmpty() || spec.beat <= 0)
                line.fail(QStringLiteral("a melody needs notes= and beat="));
        } else {
            spec.seconds = line.number(QStringLiteral("seconds"));
            if (spec.wave == QLatin1String("tone")) {
                spec.freq = line.number(QStringLiteral("freq"));
                spec.click = line.number(QStringLiteral("click"), 0.0);
            } else if (spec.wave == QLatin1String("blip")) {
                spec.freq = line.number(QStringLiteral("freq"));
                spec.freq2 = line.number(QStringLiteral("freq2"));
            } else if (spec.wave != QLatin1String("noise") && spec.wave != QLatin1String("silence")) {
                line.fail(QStringLiteral("unknown wave ") + spec.wave);
            }
        }
        const double length = spec.wave == QLatin1String("melody") ? spec.notes.size() * spec.beat : spec.seconds;
        // The same check covers every wave: the length must be above 0 and at most 600 seconds,
        // and a tone's click must be shorter than the sound. Example: 8 notes at beat 0.25 last 2
        // seconds.
        if (length <= 0.0 || length > 600.0 || spec.click < 0 || spec.click >= length)
            line.fail(QStringLiteral("length must be 0..600 seconds"));
        line.finish();
        Asset asset;
        asset.origin = line.origin;
        asset.archive = archive;
        // spec is copied into make, so synthesis and encoding run only when the asset is built.
        asset.make = [spec] { return QList<OutputFile>{{spec.path, encodeVorbis(spec, synthesise(spec)), {}}}; };
        out << asset;
    }
}

// An object at namespace level, constructed during static initialisation with the family name and
// this reader.
const FamilyRegistrar registrar("sounds", addSoundAssets);

} // namespace

} // namespace datagen
