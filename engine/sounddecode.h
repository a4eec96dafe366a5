#pragma once
// Ogg Vorbis decoding for the sound system: whole files into memory (effects)
// and open decoders for streaming (music). Every decoded sample is signed
// 16-bit little-endian; files are mono or stereo.

#include <QByteArray>
#include <QString>
#include <cstdio>

// Our own file callbacks are used; the header's static ones would be unused.
#ifndef OV_EXCLUDE_STATIC_CALLBACKS
#define OV_EXCLUDE_STATIC_CALLBACKS
#endif
#include <vorbis/vorbisfile.h>

// Largest decoded sound held in memory (about six minutes of stereo).
constexpr qint64 MaxDecodedSoundBytes = 64ll * 1024 * 1024;

// The sample rates a file may declare. Samples go to OpenAL at the file's own
// rate, so that a file made at another rate keeps its speed and pitch.
constexpr long MinSoundRate = 8000;
constexpr long MaxSoundRate = 192000;
inline bool playableRate(long rate)
{
    return rate >= MinSoundRate && rate <= MaxSoundRate;
}

struct DecodedSound {
    int channels = 0;
    long rate = 0;
    QByteArray pcm; // interleaved signed 16-bit little-endian samples
};

// Decodes a whole Ogg Vorbis file held in memory. Only what actually decodes
// is kept, whatever length the file claims; a stream of more than two
// channels, one that changes its channel count, one at a rate outside
// MinSoundRate..MaxSoundRate, one that decodes to nothing or one larger than
// MaxDecodedSoundBytes is refused.
bool decodeVorbis(const QByteArray &file, DecodedSound &out);

// Opens path for streaming: the loose file first, else the archive entry
// copied into an anonymous temporary file. On success vf owns the file
// (ov_clear closes it); false when no source decodes.
bool openVorbisStream(const QString &path, OggVorbis_File &vf);

// Result of reading one block of a stream.
enum class VorbisRead { Data, End, Error };

// One ov_read call for 16-bit signed little-endian samples. Holes in the
// data are skipped (a bounded number in a row). Returns Data with bytes > 0,
// End at the end of the stream, or Error. A block whose channel count differs
// from channels is an error.
VorbisRead readVorbis(OggVorbis_File &vf, char *buffer, int size, int channels, int &bytes);
