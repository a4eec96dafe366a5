#pragma once
// Small Ogg Vorbis files made in the tests: a tone of a chosen length and
// channel count, and damaged copies (cut short, or claiming more samples than
// they hold). Independent decoding through vorbisfile's own file reader.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>
#ifndef OV_EXCLUDE_STATIC_CALLBACKS
#define OV_EXCLUDE_STATIC_CALLBACKS
#endif
#include <vorbis/vorbisfile.h>

namespace soundfixture {

// A sine tone of frames samples per channel at rate Hz; channels 1..8.
// With headersOnly the file ends after the three header packets.
inline QByteArray encodeTone(int channels, long frames, bool headersOnly = false, long rate = 44100)
{
    QByteArray out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.3f) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 7);

    ogg_packet header, commentPacket, codeBook;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codeBook);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codeBook);
    ogg_page page;
    const auto writePage = [&out, &page] {
        out.append(reinterpret_cast<const char *>(page.header), int(page.header_len));
        out.append(reinterpret_cast<const char *>(page.body), int(page.body_len));
    };
    while (ogg_stream_flush(&stream, &page))
        writePage();

    if (!headersOnly) {
        const long chunk = 4096;
        long done = 0;
        bool ended = false;
        while (!ended) {
            const long n = std::min(chunk, frames - done);
            if (n > 0) {
                float **buffer = vorbis_analysis_buffer(&dsp, int(n));
                for (long i = 0; i < n; ++i) {
                    for (int c = 0; c < channels; ++c)
                        buffer[c][i] = 0.5f * float(std::sin(double(done + i) * 0.0627 * (c + 1)));
                }
                vorbis_analysis_wrote(&dsp, int(n));
                done += n;
            } else {
                vorbis_analysis_wrote(&dsp, 0);
            }
            while (vorbis_analysis_blockout(&dsp, &block) == 1) {
                vorbis_analysis(&block, nullptr);
                vorbis_bitrate_addblock(&block);
                ogg_packet packet;
                while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                    ogg_stream_packetin(&stream, &packet);
                    // A page per packet: a cut file keeps most of its pages.
                    while (ogg_stream_flush(&stream, &page))
                        writePage();
                    if (ogg_page_eos(&page))
                        ended = true;
                }
            }
            if (n <= 0) {
                while (ogg_stream_flush(&stream, &page))
                    writePage();
                ended = true;
            }
        }
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// The file with the granule position of its last page raised by extraFrames
// (checksum fixed), so that it claims more samples than it holds.
inline QByteArray inflateLastGranule(const QByteArray &file, qint64 extraFrames)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char *buffer = ogg_sync_buffer(&sync, file.size());
    std::memcpy(buffer, file.constData(), size_t(file.size()));
    ogg_sync_wrote(&sync, file.size());
    QList<QByteArray> pages;
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        pages.append(QByteArray(reinterpret_cast<const char *>(page.header), int(page.header_len))
                     + QByteArray(reinterpret_cast<const char *>(page.body), int(page.body_len)));
    }
    ogg_sync_clear(&sync);
    if (pages.isEmpty())
        return file;
    QByteArray &last = pages.last();
    ogg_page edited;
    edited.header = reinterpret_cast<unsigned char *>(last.data());
    edited.header_len = 27 + uchar(last[26]);
    edited.body = edited.header + edited.header_len;
    edited.body_len = last.size() - edited.header_len;
    qint64 granule = ogg_page_granulepos(&edited) + extraFrames;
    for (int i = 0; i < 8; ++i)
        edited.header[6 + i] = uchar(granule >> (8 * i));
    ogg_page_checksum_set(&edited);
    QByteArray out;
    for (const QByteArray &p : pages)
        out += p;
    return out;
}

// Every byte vorbisfile decodes from a file (16-bit signed little-endian),
// read until its end or its first error; -1 when it does not open.
inline qint64 decodedBytes(const QString &path)
{
    OggVorbis_File vf;
    if (ov_fopen(QFile::encodeName(path).constData(), &vf) != 0)
        return -1;
    qint64 total = 0;
    char block[4096];
    for (;;) {
        int section = 0;
        const long got = ov_read(&vf, block, int(sizeof block), 0, 2, 1, &section);
        if (got == OV_HOLE)
            continue;
        if (got <= 0)
            break;
        total += got;
    }
    ov_clear(&vf);
    return total;
}

} // namespace soundfixture
