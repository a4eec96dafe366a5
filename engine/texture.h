#pragma once
// Reference-counted OpenGL textures. A GTexture is a cheap handle: copies
// share one GTextureData, and the GL texture goes when the last handle does.
// Every empty handle shares one process-wide empty data; GTexture::nullTexture()
// is the empty texture, which draws nothing and, as the painter's target,
// means the main window.
//
// Render targets are framebuffer objects in the main context: the target's
// colour texture is what gets drawn, and the painter binds the framebuffer
// while the target is current (see GPainter::setTarget). Textures uploaded
// while a target is current are "made for" it and are deleted with it at the
// latest. A handle that is released after its GL context is gone (static
// handles at exit) makes no GL calls.

#include "engine/image.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <vector>

class QOpenGLContext;

struct GTextureData {
    int ref = 1;
    unsigned int id = 0;       // GL texture name, 0 = none
    int width = 0;
    int height = 0;
    int depth = 0;             // 32 for render targets and uploads
    int byteSize = 0;          // width x height x 4
    bool ownsTexture = true;   // the GL texture is deleted with the data
    unsigned int framebuffer = 0; // GL framebuffer of a render target, 0 = none
    QPointer<QOpenGLContext> context; // where the GL objects live
    GTextureData *madeFor = nullptr;  // the render target current at upload
    std::vector<GTextureData *> madeHere; // textures uploaded while this target was current

    bool isRenderTarget() const { return framebuffer != 0; }
    // The one shared empty data.
    static GTextureData *sharedNull();
};

class GTexture {
public:
    GTexture();
    // Loads a picture file (loose, then archive), red and blue swapped.
    explicit GTexture(const QString &fileName, int mode = 2);
    // The same with the alpha taken from a mask picture (none when empty).
    GTexture(const QString &fileName, const QString &maskName, int mode = 2);
    // Uploads the image (bytes R, G, B, A in memory, i.e. loaded with swap)
    // when it has pixels.
    explicit GTexture(const GImage &image, int mode = 2);
    // Uploads width x height RGBA bytes.
    GTexture(const unsigned char *rgba, int width, int height, int mode = 2);
    // A render target of exactly width x height pixels, cleared to opaque
    // black; the null texture when it cannot be made.
    GTexture(int width, int height, int mode);
    GTexture(const GTexture &other);
    GTexture &operator=(const GTexture &other);
    ~GTexture();

    // load(fileName, mask): loads (red and blue swapped), takes the mask's
    // intensity as alpha when mask is not empty, uploads. On failure the
    // texture is the null texture and false is returned.
    bool load(const QString &fileName, const QString &mask = QString());
    // Replaces the data with a fresh upload of the image (RGBA memory order).
    void setImage(const GImage &image);
    // Replaces the data with a fresh upload of width x height RGBA bytes.
    void setPixels(const unsigned char *rgba, int width, int height);
    // Drops the data: the handle becomes the null texture.
    void clear();

    // A render target's pixels: width x height x 4 RGBA bytes, rows as OpenGL
    // stores them (bottom row first). Empty for anything but a render target.
    // The painter's current target is restored afterwards.
    QByteArray readPixels() const;
    // Refills a render target from bytes as readPixels gives them, so that
    // readPixels afterwards gives the same bytes. False for no render target
    // or a wrong byte count. The painter's current target is restored.
    bool renderFrom(const QByteArray &rgba) const;

    // Corners in drawing order: top-left, bottom-left, bottom-right, top-right.
    // Setting them drops the trim (see trimToPicture).
    void setTexCoords(const float coords[8]);
    // (u, v), (u, v + dv), (u + du, v + dv), (u + du, v).
    void setTexCoords(float u, float v, float du, float dv);
    // The texture coordinates and the trim of other.
    void copyTexCoords(const GTexture &other);
    const float *texCoords() const { return tex; }

    // The part of every quad this handle draws that shows its picture, as
    // fractions of the quad: left and right along its top edge, top and
    // bottom along its left edge (0, 0, 1, 1 is the whole quad). The painter
    // draws only that part of a quad in a flat colour, its corners and
    // texture coordinates moved in together, so the pixels it covers are the
    // ones the whole quad gives.
    void setPicturePart(float left, float top, float right, float bottom);
    // Left, top, right, bottom.
    const float *picturePart() const { return part; }
    bool isTrimmed() const { return trimmed; }
    // Trims the quad to the texels under the texture coordinates whose alpha
    // is above alphaThreshold, one texel wider on each side (the linear
    // filter's reach), so that a quad drawn with it fills only the box
    // around its picture. image holds the texture's pixels (same size). A
    // part of the coordinates without such texels draws nothing. Nothing
    // changes for texture coordinates that are not an axis-aligned rectangle.
    void trimToPicture(const GImage &image, int alphaThreshold);
    void setMode(int m) { blendMode = m; }
    int mode() const { return blendMode; }

    int width() const { return d->width; }
    int height() const { return d->height; }
    unsigned int id() const { return d->id; }
    bool isNull() const { return d->id == 0; }
    bool isRenderTarget() const { return d->isRenderTarget(); }
    // Whether the GL texture is deleted with the last handle. A texture whose
    // flag is cleared is left to the render target it was made for.
    bool ownsTexture() const { return d->ownsTexture; }
    void setOwnsTexture(bool owns) { d->ownsTexture = owns; }
    GTextureData *data() const { return d; }
    bool sharesDataWith(const GTexture &other) const { return d == other.d; }

    static const GTexture &nullTexture();

private:
    friend class GPainter;
    void release();
    bool upload(const unsigned char *rgba, int width, int height);
    bool makeRenderTarget(int width, int height);
    // The render target that uploads are made for (set by the painter).
    static GTextureData *currentTarget;

    GTextureData *d;
    float tex[8] = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f};
    float part[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    bool trimmed = false;
    int blendMode = 2;
};
