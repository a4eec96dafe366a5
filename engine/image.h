#pragma once
// Pictures in memory and the pixel operations that turn artwork into
// textures. A loaded GImage always holds 32-bit ARGB pixels (QImage's
// Format_ARGB32): in memory each pixel is the four bytes B, G, R, A, and the
// byte operations below name them byte 0 to byte 3. Loading with "swap"
// exchanges bytes 0 and 2, which gives R, G, B, A: the order textures upload.

#include <QByteArray>
#include <QImage>
#include <QString>

class GImage {
public:
    GImage() = default;
    // Loads name (see load); swap exchanges red and blue.
    explicit GImage(const QString &fileName, bool swap = false);
    // Loads name with red and blue swapped and takes the alpha from a mask.
    GImage(const QString &fileName, const QString &maskName);
    GImage(const QString &fileName, const char *maskName);
    GImage(const char *fileName, const char *maskName);
    // Wraps a picture, converted to 32-bit ARGB.
    explicit GImage(const QImage &image);
    GImage(const GImage &) = default;
    GImage &operator=(const GImage &) = default;

    // The loose file through Qt's image readers; else the archive entry of that
    // name, decoded by Qt or else by the built-in TGA reader. Qt reads JPEG
    // and PNG only, told by their first bytes, and the size their header
    // states is checked before anything is decoded. False when nothing
    // decodes, the picture would take more than 256 MiB of 32-bit pixels, or
    // it is a JPEG of more than 256 scans (the image is then empty).
    bool load(const QString &name, bool swap = false);
    // load(name, true), then setAlphaFromFile(mask).
    bool loadWithMask(const QString &name, const QString &mask);

    void swapRedBlue();                             // bytes 0 <-> 2
    void swapBlueGreen();                           // bytes 0 <-> 1
    void setAlphaFromIntensity(float factor);       // byte 3 = min(255, sum(0..2) x factor / 3)
    void fillWhite();                               // bytes 0..2 = 255
    void toGray(float w0, float w1, float w2);      // bytes 0..2 = min(255, weighted sum)
    // Loads name (red and blue swapped) and takes its intensity as alpha.
    bool setAlphaFromFile(const QString &name);
    // Byte 3 = min(255, mean of other's bytes 0..2 x factor); only when both
    // images have the same width, height and depth.
    void setAlphaFromImage(const GImage &other, float factor = 1.0f);

    bool isNull() const { return qimage.isNull(); }
    int width() const { return qimage.width(); }
    int height() const { return qimage.height(); }
    int depth() const { return qimage.depth(); }
    QSize size() const { return qimage.size(); }
    const QImage &image() const { return qimage; }
    QImage &image() { return qimage; }

private:
    QImage qimage;
};

// The built-in TGA reader for archive data that Qt cannot decode: 24- or
// 32-bit true colour, uncompressed (32-bit only) or run-length encoded.
// Every read is bounded by the input; truncated or malformed data is refused.
// The result is a Format_ARGB32 image, rows in file order.
bool readTga(const QByteArray &data, QImage &out);
