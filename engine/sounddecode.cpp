/*
 * Decodes Ogg Vorbis through the decoder library's callback interface, either whole from bytes in
 * memory or as a stream from a FILE. readVorbis is the shared read step for both: it returns one
 * chunk of signed 16-bit little-endian samples, skips up to 64 holes in a row, and refuses a
 * section whose channel count differs from the expected one. decodeVorbis collects every chunk
 * into a DecodedSound under a byte cap. openVorbisStream opens the loose file first, else copies
 * the archive entry into a temporary file, and reports the outcome.
 */
#include "engine/sounddecode.h"

#include "engine/console.h"
#include "engine/files.h"
#include "engine/pak.h"

#include <QFile>
#include <algorithm>

namespace {

// Holes (lost or damaged pages) skipped in a row before the data counts as broken.
constexpr int MaxHolesInARow = 64;

// A file in memory, read by the decoder through callbacks.
struct MemoryFile {
    // The bytes are borrowed, not owned; memoryRead and memorySeek keep pos within 0..size.
    const char *data = nullptr;
    qint64 size = 0;
    qint64 pos = 0;
};

size_t memoryRead(void *ptr, size_t size, size_t count, void *source)
{
    auto *file = static_cast<MemoryFile *>(source);
    if (size == 0 || file->pos >= file->size)
        return 0;
    // Only whole items are copied: with 10 bytes left and size 4, items is 2 and 8 bytes move,
    // leaving pos 2 short of the end.
    const size_t items = std::min(count, size_t(file->size - file->pos) / size);
    std::copy_n(file->data + file->pos, items * size, static_cast<char *>(ptr));
    file->pos += qint64(items * size);
    return items;
}

int memorySeek(void *source, ogg_int64_t offset, int whence)
{
    auto *file = static_cast<MemoryFile *>(source);
    qint64 base = 0;
    switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = file->pos; break;
    case SEEK_END: base = file->size; break;
    default: return -1;
    }
    // Any target outside 0..size is refused: from SEEK_END (base = size) only offsets from -size
    // to 0 pass.
    if (offset < -base || offset > file->size - base)
        return -1;
    file->pos = base + offset;
    return 0;
}

long memoryTell(void *source)
{
    return long(static_cast<MemoryFile *>(source)->pos);
}

int fileSeek(void *source, ogg_int64_t offset, int whence)
{
    return source ? fseeko(static_cast<FILE *>(source), off_t(offset), whence) : -1;
}

int fileClose(void *source)
{
    return fclose(static_cast<FILE *>(source));
}

long fileTell(void *source)
{
    return long(ftello(static_cast<FILE *>(source)));
}

size_t fileRead(void *ptr, size_t size, size_t count, void *source)
{
    return fread(ptr, size, count, static_cast<FILE *>(source));
}

// With a null close callback, ov_clear leaves the memory source alone; the byte array stays the
// caller's.
const ov_callbacks MemoryCallbacks = {memoryRead, memorySeek, nullptr, memoryTell};
const ov_callbacks FileCallbacks = {fileRead, fileSeek, fileClose, fileTell};

// Hands an open file to the decoder, which then owns it; closes it on failure.
bool openDecoder(FILE *file, OggVorbis_File &vf)
{
    if (ov_open_callbacks(file, &vf, nullptr, 0, FileCallbacks) == 0)
        return true;
    fclose(file);
    return false;
}

} // namespace

VorbisRead readVorbis(OggVorbis_File &vf, char *buffer, int size, int channels, int &bytes)
{
    bytes = 0;
    int holes = 0;
    for (;;) {
        int section = 0;
        // Asks for little-endian (0), 16-bit (2), signed (1) samples; section receives the logical
        // stream the bytes came from.
        const long got = ov_read(&vf, buffer, size, 0, 2, 1, &section);
        if (got == OV_HOLE) {
            // Only holes in a row count: any successful read returns, so the next call starts from
            // zero again.
            if (++holes > MaxHolesInARow)
                return VorbisRead::Error;
            continue;
        }
        if (got < 0)
            return VorbisRead::Error;
        if (got == 0)
            return VorbisRead::End;
        const vorbis_info *info = ov_info(&vf, section);
        if (!info || info->channels != channels || got > size)
            return VorbisRead::Error;
        bytes = int(got);
        return VorbisRead::Data;
    }
}

bool decodeVorbis(const QByteArray &file, DecodedSound &out)
{
    // Resetting first means every failure path leaves out empty.
    out = DecodedSound();
    MemoryFile source;
    source.data = file.constData();
    source.size = file.size();
    OggVorbis_File vf;
    if (ov_open_callbacks(&source, &vf, nullptr, 0, MemoryCallbacks) != 0)
        return false;

    const vorbis_info *info = ov_info(&vf, -1);
    if (!info || info->channels < 1 || info->channels > 2 || !playableRate(info->rate)) {
        ov_clear(&vf);
        return false;
    }
    const int channels = info->channels;
    const long rate = info->rate;

    // The claimed length only sizes the first allocation: a damaged or
    // hostile file may claim far more (or less) than it holds, even a length
    // whose byte count leaves 64 bits, so the frames are capped first.
    const qint64 claimed = ov_pcm_total(&vf, -1);
    if (claimed > 0) {
        // Example: a stereo file claiming 1,000,000 frames wants 4,000,000 bytes, but a
        // 10,000-byte file limits the reservation to 640,000.
        const qint64 frames = std::min(claimed, MaxDecodedSoundBytes / (channels * 2));
        out.pcm.reserve(int(std::min({frames * channels * 2, file.size() * 64ll, MaxDecodedSoundBytes})));
    }

    char block[4096];
    bool ok = true;
    for (;;) {
        int bytes = 0;
        const VorbisRead result = readVorbis(vf, block, int(sizeof block), channels, bytes);
        if (result != VorbisRead::Data)
            break; // an error ends the data; what decoded so far is kept
        // Passing the cap throws away everything decoded, unlike a read error, which keeps it.
        if (out.pcm.size() + qint64(bytes) > MaxDecodedSoundBytes) {
            ok = false;
            break;
        }
        out.pcm.append(block, bytes);
    }
    ov_clear(&vf);
    // A file that decodes to no samples fails even without an error.
    if (!ok || out.pcm.isEmpty()) {
        out = DecodedSound();
        return false;
    }
    out.channels = channels;
    out.rate = rate;
    return true;
}

static bool openVorbisFile(const QString &path, OggVorbis_File &vf)
{
    // A loose file the decoder refuses is closed inside openDecoder, and the archive entry is
    // tried next.
    if (FILE *loose = openRegularStream(path)) {
        if (openDecoder(loose, vf))
            return true;
    }

    QByteArray entry;
    if (!readPakFile(path, entry))
        return false;
    // The decoder needs a seekable FILE, so the archive entry is copied into one; a tmpfile is
    // removed when the decoder closes it.
    FILE *copy = tmpfile();
    if (!copy) {
        consolePrint(QStringLiteral("   cannot create a temporary file for %1").arg(path));
        return false;
    }
    // Without the rewind the decoder would start reading at the end of the copied data.
    if (fwrite(entry.constData(), 1, size_t(entry.size()), copy) != size_t(entry.size()) || fflush(copy) != 0
        || fseek(copy, 0, SEEK_SET) != 0) {
        consolePrint(QStringLiteral("   cannot write a temporary file for %1").arg(path));
        fclose(copy);
        return false;
    }
    return openDecoder(copy, vf);
}

bool openVorbisStream(const QString &path, OggVorbis_File &vf)
{
    const bool ok = openVorbisFile(path, vf);
    // The outcome is reported for loose and archived files alike.
    noteGameFileRequest(path, ok);
    return ok;
}
