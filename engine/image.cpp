#include "engine/image.h"

#include "engine/pak.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <cstring>

namespace {

// Largest picture a reader will make (bytes of 32-bit pixels).
constexpr qint64 MaxImageBytes = 256ll * 1024 * 1024;

bool fitsImageLimit(qint64 width, qint64 height)
{
    return width * height * 4 <= MaxImageBytes;
}

inline uchar clampByte(float value)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= 255.0f)
        return 255;
    return uchar(value);
}

// The formats the game's pictures come in, told by their first bytes: JPEG
// (the generated data) and PNG. Both state the picture's size in a header
// that the reader returns before it decodes anything. Qt is never asked to
// guess: its probe tries every plugin, and some (XBM) parse the whole
// picture for it, so a file of 78 bytes claiming 32767 x 32767 pixels would
// be allocated before its size could be checked. Anything else (icons,
// whatever plugins a system adds) is not read here; TGA has a reader of its
// own.
QByteArray pictureFormat(const QByteArray &bytes)
{
    static const char jpeg[] = "\xff\xd8\xff";
    static const char png[] = "\x89PNG\r\n\x1a\n";
    if (bytes.startsWith(QByteArray::fromRawData(jpeg, 3)))
        return QByteArrayLiteral("jpeg");
    if (bytes.startsWith(QByteArray::fromRawData(png, 8)))
        return QByteArrayLiteral("png");
    return QByteArray();
}

// A progressive JPEG may hold any number of scans, and the decoder walks the
// whole picture once per scan: a file of a few hundred kilobytes repeating a
// tiny scan keeps it busy for minutes. Real pictures have a dozen or so.
constexpr int MaxJpegScans = 256;

// The number of scans (start-of-scan markers) in JPEG data, counted at most
// to MaxJpegScans + 1. Only the markers are walked; decoding is the
// decoder's business.
int jpegScanCount(const QByteArray &bytes)
{
    const uchar *in = reinterpret_cast<const uchar *>(bytes.constData());
    const qint64 size = bytes.size();
    int scans = 0;
    qint64 pos = 2; // after the start-of-image marker
    while (pos + 1 < size && scans <= MaxJpegScans) {
        if (in[pos] != 0xff) {
            ++pos; // entropy-coded data, or stray bytes between segments
            continue;
        }
        const uchar marker = in[pos + 1];
        if (marker == 0xff || marker == 0x00 || (marker >= 0xd0 && marker <= 0xd7)) {
            ++pos; // fill byte, stuffed zero or restart marker: no length
            continue;
        }
        if (marker == 0xd9)
            break; // end of image
        if (pos + 3 >= size)
            break;
        const qint64 length = (in[pos + 2] << 8) | in[pos + 3];
        if (marker == 0xda)
            ++scans;
        // The segment's length covers its own two bytes; the entropy-coded
        // data of a scan follows its header and is walked byte by byte.
        pos += 2 + std::max<qint64>(length, 2);
    }
    return scans;
}

bool decodeWithQt(const QByteArray &bytes, QImage &out)
{
    QBuffer device;
    device.setData(bytes);
    if (!device.open(QIODevice::ReadOnly))
        return false;
    const QByteArray format = pictureFormat(bytes);
    if (format.isEmpty())
        return false;
    if (format == "jpeg" && jpegScanCount(bytes) > MaxJpegScans)
        return false;
    QImageReader reader(&device, format);
    reader.setAutoDetectImageFormat(false);
    // A file of a few hundred bytes may claim a picture of gigabytes: the
    // size in its header is checked before anything is allocated.
    const QSize claimed = reader.size();
    if (!claimed.isValid() || !fitsImageLimit(claimed.width(), claimed.height()))
        return false;
    QImage decoded;
    if (!reader.read(&decoded) || !fitsImageLimit(decoded.width(), decoded.height()))
        return false;
    out = decoded;
    return true;
}

} // namespace

GImage::GImage(const QString &fileName, bool swap)
{
    load(fileName, swap);
}

GImage::GImage(const QString &fileName, const QString &maskName)
{
    loadWithMask(fileName, maskName);
}

GImage::GImage(const QString &fileName, const char *maskName)
{
    loadWithMask(fileName, QString::fromUtf8(maskName));
}

GImage::GImage(const char *fileName, const char *maskName)
{
    loadWithMask(QString::fromUtf8(fileName), QString::fromUtf8(maskName));
}

GImage::GImage(const QImage &image)
{
    if (!image.isNull())
        qimage = image.convertToFormat(QImage::Format_ARGB32);
}

bool GImage::load(const QString &name, bool swap)
{
    QImage decoded;
    // Loose file, then the archive entry, both through Qt's readers; archive
    // data that Qt cannot read may still be a TGA.
    const bool ok = loadGameFile(
        name, [&decoded](const QByteArray &bytes) { return decodeWithQt(bytes, decoded); },
        [&decoded](const QByteArray &bytes) { return decodeWithQt(bytes, decoded) || readTga(bytes, decoded); });
    if (ok)
        decoded = decoded.convertToFormat(QImage::Format_ARGB32);
    if (!ok || decoded.isNull()) {
        qimage = QImage();
        return false;
    }
    qimage = decoded;
    if (swap)
        swapRedBlue();
    return true;
}

bool GImage::loadWithMask(const QString &name, const QString &mask)
{
    if (!load(name, true))
        return false;
    setAlphaFromFile(mask);
    return true;
}

// The byte operations walk the scan lines of the 32-bit picture; byte k of a
// pixel is line[4 * x + k].

void GImage::swapRedBlue()
{
    const int w = qimage.width();
    for (int y = 0; y < qimage.height(); ++y) {
        uchar *p = qimage.scanLine(y);
        for (int x = 0; x < w; ++x, p += 4)
            std::swap(p[0], p[2]);
    }
}

void GImage::swapBlueGreen()
{
    const int w = qimage.width();
    for (int y = 0; y < qimage.height(); ++y) {
        uchar *p = qimage.scanLine(y);
        for (int x = 0; x < w; ++x, p += 4)
            std::swap(p[0], p[1]);
    }
}

void GImage::setAlphaFromIntensity(float factor)
{
    const int w = qimage.width();
    for (int y = 0; y < qimage.height(); ++y) {
        uchar *p = qimage.scanLine(y);
        for (int x = 0; x < w; ++x, p += 4)
            p[3] = clampByte(float(p[0] + p[1] + p[2]) * factor * 0.33333334f);
    }
}

void GImage::fillWhite()
{
    const int w = qimage.width();
    for (int y = 0; y < qimage.height(); ++y) {
        uchar *p = qimage.scanLine(y);
        for (int x = 0; x < w; ++x, p += 4)
            p[0] = p[1] = p[2] = 255;
    }
}

void GImage::toGray(float w0, float w1, float w2)
{
    const int w = qimage.width();
    for (int y = 0; y < qimage.height(); ++y) {
        uchar *p = qimage.scanLine(y);
        for (int x = 0; x < w; ++x, p += 4)
            p[0] = p[1] = p[2] = clampByte(p[0] * w0 + p[1] * w1 + p[2] * w2);
    }
}

bool GImage::setAlphaFromFile(const QString &name)
{
    GImage mask;
    if (!mask.load(name, true))
        return false;
    setAlphaFromImage(mask, 1.0f);
    return true;
}

void GImage::setAlphaFromImage(const GImage &other, float factor)
{
    if (qimage.isNull() || other.width() != width() || other.height() != height()
        || other.depth() != depth() || depth() != 32)
        return;
    const QImage &src = other.qimage;
    const int w = qimage.width();
    for (int y = 0; y < qimage.height(); ++y) {
        uchar *p = qimage.scanLine(y);
        const uchar *m = src.constScanLine(y);
        for (int x = 0; x < w; ++x, p += 4, m += 4)
            p[3] = clampByte(float(m[0] + m[1] + m[2]) / 3.0f * factor);
    }
}

bool readTga(const QByteArray &data, QImage &out)
{
    out = QImage();
    constexpr int HeaderSize = 18;
    if (data.size() < HeaderSize)
        return false;
    const uchar *in = reinterpret_cast<const uchar *>(data.constData());
    const qint64 size = data.size();

    static const uchar uncompressedHeader[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const bool uncompressed = std::memcmp(in, uncompressedHeader, sizeof uncompressedHeader) == 0;
    const int width = in[12] | (in[13] << 8);
    const int height = in[14] | (in[15] << 8);
    const int bits = in[16];
    if (width < 1 || height < 1 || (bits != 24 && bits != 32))
        return false;
    const int bpp = bits / 8;
    const qint64 pixels = qint64(width) * height;
    const qint64 available = size - HeaderSize;
    if (!fitsImageLimit(width, height))
        return false;

    if (uncompressed) {
        // Only 32-bit pictures are stored uncompressed; the file's bytes
        // B, G, R, A are already the memory order of ARGB32, the fourth byte
        // stored inverted (255 - alpha).
        if (bits != 32 || available < pixels * 4)
            return false;
        QImage image(width, height, QImage::Format_ARGB32);
        if (image.isNull())
            return false;
        const uchar *src = in + HeaderSize;
        for (int y = 0; y < height; ++y, src += width * 4) {
            uchar *line = image.scanLine(y);
            std::memcpy(line, src, size_t(width) * 4);
            for (int x = 0; x < width; ++x)
                line[4 * x + 3] = uchar(255 - line[4 * x + 3]);
        }
        out = image;
        return true;
    }

    // Anything else must be a run-length true-colour picture (type 10) without
    // a colour map; its pixel data starts after the optional image id field.
    constexpr int RunLengthTrueColour = 10;
    if (in[2] != RunLengthTrueColour || in[1] != 0)
        return false;
    const qint64 start = HeaderSize + in[0];
    // Run-length packets cover at most 128 pixels and take at least one byte
    // plus one pixel: data too short for the picture is refused up front.
    if (size - start < (pixels + 127) / 128 * (1 + bpp))
        return false;
    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull())
        return false;

    qint64 pos = start;
    qint64 filled = 0;
    int x = 0;
    int y = 0;
    uchar *line = image.scanLine(0);
    auto put = [&](const uchar *px) {
        uchar *d = line + 4 * x;
        d[0] = px[0];
        d[1] = px[1];
        d[2] = px[2];
        d[3] = bpp == 4 ? px[3] : 255;
        ++filled;
        if (++x == width && filled < pixels) {
            x = 0;
            line = image.scanLine(++y);
        }
    };
    while (filled < pixels) {
        if (pos >= size)
            return false;
        const int packet = in[pos++];
        const qint64 left = pixels - filled;
        if (packet >= 128) {
            const qint64 count = std::min<qint64>(packet - 127, left);
            if (size - pos < bpp)
                return false;
            const uchar *px = in + pos;
            pos += bpp;
            for (qint64 i = 0; i < count; ++i)
                put(px);
        } else {
            const qint64 count = std::min<qint64>(packet + 1, left);
            if (size - pos < count * bpp)
                return false;
            for (qint64 i = 0; i < count; ++i, pos += bpp)
                put(in + pos);
        }
    }
    out = image;
    return true;
}
