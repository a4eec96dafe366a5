/*
 * Keeps the GL side of shared texture handles: it uploads RGBA pixels into GL textures, builds
 * render targets backed by framebuffers, reads and refills those targets, and deletes GL objects
 * when the last handle lets go. Each GTexture points at a GTextureData whose ref counts the
 * handles on it. release drops one reference, and destroyData frees the GL objects in the context
 * recorded at creation. While currentTarget is set, every upload made in that target's context
 * goes onto the target's madeHere list, so the target can delete it. Texture coordinates, picture
 * part, trim and mode live in each handle rather than in the shared data, so copies of one texture
 * can set them differently.
 */
#include "engine/texture.h"

#include "engine/glfuncs.h"
#include "engine/painter.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif
#ifndef GL_FRAMEBUFFER_BINDING
#define GL_FRAMEBUFFER_BINDING 0x8CA6
#endif

// Uploads made while this is non-null, in its context, are tied to this target (see upload).
GTextureData *GTexture::currentTarget = nullptr;

// Its id is 0, so every handle on it reports isNull, and its ref never falls to 0 through release,
// so destroyData is never reached for it.
GTextureData *GTextureData::sharedNull()
{
    // Never freed: the one extra reference keeps it alive until exit.
    static GTextureData *empty = new GTextureData;
    return empty;
}

const GTexture &GTexture::nullTexture()
{
    // Allocated and never deleted, so the returned reference stays valid during static destruction
    // at exit.
    static const GTexture *empty = new GTexture;
    return *empty;
}

namespace {

// A handle on the empty data holds a reference like any other handle, so release and destroyData
// need no special case for it.
GTextureData *takeNull()
{
    GTextureData *d = GTextureData::sharedNull();
    ++d->ref;
    return d;
}

// Edges clamp to the edge texels: GL_CLAMP would mix the (transparent black)
// border colour into every edge under linear filtering.
void setTextureParameters(GLint filter)
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

bool fitsTextureSize(int width, int height)
{
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Its bytes are counted, and read back, in an int.
    return width >= 1 && height >= 1 && width <= maxSize && height <= maxSize
           && int64_t(width) * height * 4 <= std::numeric_limits<int>::max();
}

// Runs once the last reference is gone. The GL deletions go through glWithContext with the context
// the data recorded when it was made, and the data itself is always deleted at the end.
void destroyData(GTextureData *d)
{
    if (d->isRenderTarget()) {
        // The framebuffer, its colour texture and whatever was made for it.
        const GLuint framebuffer = d->framebuffer;
        glWithContext(d->context, [d, framebuffer] {
            for (GTextureData *t : d->madeHere)
                if (t->id)
                    glDeleteTextures(1, &t->id);
            QOpenGLContext::currentContext()->functions()->glDeleteFramebuffers(1, &framebuffer);
            if (d->ownsTexture && d->id)
                glDeleteTextures(1, &d->id);
        });
        // Those textures keep their data, because other handles may still use them. Zeroing id
        // turns them into null handles. Clearing madeFor keeps their own destroyData from editing
        // the list of this freed target or deleting the id a second time.
        for (GTextureData *t : d->madeHere) {
            t->id = 0;
            t->madeFor = nullptr;
        }
    } else {
        // A texture left to its target goes now: once off the target's
        // list, the target would no longer delete it.
        bool leftToTarget = false;
        if (d->madeFor) {
            auto &list = d->madeFor->madeHere;
            list.erase(std::remove(list.begin(), list.end(), d), list.end());
            leftToTarget = true;
        }
        // For example, a texture set to setOwnsTexture(false) and uploaded while a target was
        // current is still deleted here, because leftToTarget is true. The same texture uploaded
        // with no target current keeps its GL texture.
        if ((d->ownsTexture || leftToTarget) && d->id) {
            const GLuint id = d->id;
            glWithContext(d->context, [id] { glDeleteTextures(1, &id); });
        }
    }
    delete d;
}

} // namespace

GTexture::GTexture() : d(takeNull()) {}

// Every constructor starts from the shared empty data, so a failed load, upload or target leaves a
// valid null handle.
GTexture::GTexture(const QString &fileName, int mode) : d(takeNull()), blendMode(mode)
{
    load(fileName);
}

GTexture::GTexture(const QString &fileName, const QString &maskName, int mode)
    : d(takeNull()), blendMode(mode)
{
    load(fileName, maskName);
}

GTexture::GTexture(const GImage &image, int mode) : d(takeNull()), blendMode(mode)
{
    setImage(image);
}

GTexture::GTexture(const unsigned char *rgba, int width, int height, int mode)
    : d(takeNull()), blendMode(mode)
{
    setPixels(rgba, width, height);
}

GTexture::GTexture(int width, int height, int mode) : d(takeNull()), blendMode(mode)
{
    makeRenderTarget(width, height);
}

// Shares the data and takes one more reference. Coordinates, trim and mode belong to the handle
// and are copied.
GTexture::GTexture(const GTexture &other) : d(other.d), trimmed(other.trimmed), blendMode(other.blendMode)
{
    ++d->ref;
    std::memcpy(tex, other.tex, sizeof tex);
    std::memcpy(part, other.part, sizeof part);
}

GTexture &GTexture::operator=(const GTexture &other)
{
    if (this == &other)
        return *this;
    // The new reference is taken before release, so assigning a handle that shares the same data
    // never lets the count reach 0 in between.
    ++other.d->ref;
    release();
    d = other.d;
    std::memcpy(tex, other.tex, sizeof tex);
    std::memcpy(part, other.part, sizeof part);
    trimmed = other.trimmed;
    blendMode = other.blendMode;
    return *this;
}

GTexture::~GTexture()
{
    release();
}

// d is set to null before destroyData, so the handle never points at freed data; clear, upload and
// makeRenderTarget set d again right away.
void GTexture::release()
{
    GTextureData *old = d;
    d = nullptr;
    if (old && --old->ref == 0)
        destroyData(old);
}

void GTexture::clear()
{
    release();
    d = takeNull();
}

bool GTexture::load(const QString &fileName, const QString &mask)
{
    GImage image;
    if (!image.load(fileName, true)) {
        clear();
        return false;
    }
    if (!mask.isEmpty())
        image.setAlphaFromFile(mask);
    setImage(image);
    // setImage can still leave the null texture (wrong format, no context, too large), so the
    // result is read from the handle.
    return !isNull();
}

void GTexture::setImage(const GImage &image)
{
    const QImage &q = image.image();
    // Any other format, or an empty image, leaves the null texture instead of uploading bytes in
    // the wrong order.
    if (q.isNull() || q.format() != QImage::Format_ARGB32) {
        clear();
        return;
    }
    // Scan lines of a 32-bit picture are contiguous rows of width x 4 bytes.
    upload(q.constBits(), q.width(), q.height());
}

void GTexture::setPixels(const unsigned char *rgba, int width, int height)
{
    upload(rgba, width, height);
}

bool GTexture::upload(const unsigned char *rgba, int width, int height)
{
    // Clearing first means that on any failure the handle is the null texture and no longer the
    // old picture. For example, 30000 x 20000 is 2,400,000,000 bytes, which is more than INT_MAX,
    // so fitsTextureSize refuses it whatever GL_MAX_TEXTURE_SIZE allows.
    clear();
    QOpenGLContext *context = glCurrentContext();
    if (!rgba || !context || !fitsTextureSize(width, height))
        return false;

    auto *fresh = new GTextureData;
    fresh->width = width;
    fresh->height = height;
    fresh->depth = 32;
    fresh->byteSize = width * height * 4;
    fresh->context = context;
    glGenTextures(1, &fresh->id);
    glBindTexture(GL_TEXTURE_2D, fresh->id);
    // A row of width x 4 bytes is always a multiple of 4, so this alignment is right for any
    // width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The internal format 4 is the legacy component-count form of an RGBA texture.
    glTexImage2D(GL_TEXTURE_2D, 0, 4, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    setTextureParameters(GL_LINEAR);
    // A texture is recorded only for a target in the same context, because the target deletes its
    // made textures within its own context.
    if (currentTarget && currentTarget->context == context) {
        fresh->madeFor = currentTarget;
        currentTarget->madeHere.push_back(fresh);
    }
    // clear put the shared empty data here, so this only drops that reference.
    release();
    d = fresh;
    return true;
}

bool GTexture::makeRenderTarget(int width, int height)
{
    clear();
    QOpenGLContext *context = glCurrentContext();
    if (!context || !glFramebufferObjectsSupported() || !fitsTextureSize(width, height))
        return false;
    QOpenGLFunctions *f = context->functions();

    // The caller's texture and framebuffer bindings are saved and put back at the end, so making a
    // target in the middle of a frame leaves the painter's bindings as they were.
    GLint previousTexture = 0;
    GLint previousFramebuffer = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);

    GLuint texture = 0;
    GLuint framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // With a null pointer, GL allocates storage without pixels; the clear below fills it in.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    setTextureParameters(GL_LINEAR);
    f->glGenFramebuffers(1, &framebuffer);
    f->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = f->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        // A new target starts opaque black.
        GLfloat clearColor[4];
        // The clear has to cover the whole texture whatever scissor the caller set, and afterwards
        // the caller's clear colour and scissor state are put back.
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
        GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
        if (scissor)
            glEnable(GL_SCISSOR_TEST);
    }
    f->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFramebuffer));
    glBindTexture(GL_TEXTURE_2D, GLuint(previousTexture));
    // An incomplete framebuffer is deleted together with its texture only after the bindings are
    // restored, and the handle stays null.
    if (!complete) {
        f->glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &texture);
        return false;
    }

    auto *fresh = new GTextureData;
    fresh->id = texture;
    fresh->framebuffer = framebuffer;
    fresh->width = width;
    fresh->height = height;
    fresh->depth = 32;
    fresh->byteSize = width * height * 4;
    fresh->context = context;
    release();
    d = fresh;
    return true;
}

namespace {

// A render target whose context is the current one: a target outliving its
// context (its pointer then null) is never usable, even with no context current.
bool targetIsCurrent(const GTextureData *d)
{
    const QOpenGLContext *current = glCurrentContext();
    return d->isRenderTarget() && current && d->context == current;
}

} // namespace

QByteArray GTexture::readPixels() const
{
    // byteSize is width x height x 4, which fitsTextureSize keeps within an int.
    if (!targetIsCurrent(d))
        return QByteArray();
    GPainter painter;
    // Flushing first draws any quads still batched for this target; otherwise the bytes read would
    // miss them.
    GPainter::flush(); // quads a batch holds for this target
    const GTexture previous = painter.target();
    painter.setTarget(*this);
    QByteArray pixels(d->byteSize, Qt::Uninitialized);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, d->width, d->height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    painter.setTarget(previous);
    return pixels;
}

bool GTexture::renderFrom(const QByteArray &rgba) const
{
    // The bytes go into a temporary texture that is drawn once over the whole target with blending
    // and alpha test off, GL_REPLACE and nearest filtering, so each texel lands on its own pixel
    // unchanged.
    if (!targetIsCurrent(d) || rgba.size() != d->byteSize)
        return false;
    GPainter painter;
    GPainter::flush(); // quads a batch holds for this target
    const GTexture previous = painter.target();
    painter.setTarget(*this);

    // Saves the enable flags, current colour, texture binding and environment, colour buffer and
    // matrix-mode state that the steps below change; glPopAttrib restores them.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT
                 | GL_TRANSFORM_BIT);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_TEXTURE_2D);
    GLuint temporary = 0;
    glGenTextures(1, &temporary);
    glBindTexture(GL_TEXTURE_2D, temporary);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, d->width, d->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.constData());
    setTextureParameters(GL_NEAREST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // With y running downwards, vertex (0, 0) is the top-left corner. It takes v = 1, the last row
    // of the bytes, which readPixels gives as the top row.
    glOrtho(0, d->width, d->height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // The bytes run bottom row first, as OpenGL keeps a framebuffer: the
    // first row belongs at the bottom of the target.
    const float w = float(d->width);
    const float h = float(d->height);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex2f(0, 0);
    glTexCoord2f(0, 0);
    glVertex2f(0, h);
    glTexCoord2f(1, 0);
    glVertex2f(w, h);
    glTexCoord2f(1, 1);
    glVertex2f(w, 0);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);

    glDeleteTextures(1, &temporary);
    glPopAttrib();
    painter.setTarget(previous);
    return true;
}

void GTexture::setTexCoords(const float coords[8])
{
    std::memcpy(tex, coords, sizeof tex);
    // A trim computed for the old coordinates would not fit new ones, so the picture part goes
    // back to the whole quad.
    setPicturePart(0.0f, 0.0f, 1.0f, 1.0f);
}

void GTexture::setTexCoords(float u, float v, float du, float dv)
{
    // For example, (0.25, 0, 0.5, 1) gives the corners (0.25, 0), (0.25, 1), (0.75, 1), (0.75, 0).
    const float coords[8] = {u, v, u, v + dv, u + du, v + dv, u + du, v};
    setTexCoords(coords);
}

void GTexture::copyTexCoords(const GTexture &other)
{
    std::memcpy(tex, other.tex, sizeof tex);
    std::memcpy(part, other.part, sizeof part);
    trimmed = other.trimmed;
}

void GTexture::setPicturePart(float left, float top, float right, float bottom)
{
    part[0] = left;
    part[1] = top;
    part[2] = right;
    part[3] = bottom;
    // Only the exact whole-quad part counts as untrimmed.
    trimmed = !(left == 0.0f && top == 0.0f && right == 1.0f && bottom == 1.0f);
}

void GTexture::trimToPicture(const GImage &image, int alphaThreshold)
{
    const QImage &q = image.image();
    if (q.isNull() || q.format() != QImage::Format_ARGB32 || q.width() != width() || q.height() != height())
        return;
    // Only a rectangle of the texture: u along the top edge, v down the left.
    const float u0 = tex[0], v0 = tex[1], u1 = tex[6], v1 = tex[3];
    // The corners are tex[0..1] top-left, tex[2..3] bottom-left, tex[4..5] bottom-right and
    // tex[6..7] top-right. u1 may be less than u0 and v1 less than v0 (mirrored); a zero-size
    // rectangle is refused.
    if (tex[2] != u0 || tex[7] != v0 || tex[4] != u1 || tex[5] != v1 || u0 == u1 || v0 == v1)
        return;
    const int w = q.width(), h = q.height();
    // The texels whose centres lie inside the rectangle.
    const auto firstTexel = [](float a, float b, int size) {
        // For example, a = 0.25, b = 0.75, size 8 gives first texel ceil(1.5) = 2 and end
        // ceil(5.5) = 6. Texels 2..5 have centres from 2.5/8 to 5.5/8, all inside 0.25..0.75,
        // while texels 1 and 6 fall outside.
        return std::clamp(int(std::ceil(std::min(a, b) * float(size) - 0.5f)), 0, size);
    };
    const auto endTexel = [](float a, float b, int size) {
        return std::clamp(int(std::ceil(std::max(a, b) * float(size) - 0.5f)), 0, size);
    };
    const int x0 = firstTexel(u0, u1, w), x1 = endTexel(u0, u1, w);
    const int y0 = firstTexel(v0, v1, h), y1 = endTexel(v0, v1, h);
    // The box starts empty (right < left), so that an area with no texel above the threshold can
    // be detected after the scan.
    int left = x1, right = x0 - 1, top = y1, bottom = y0 - 1;
    for (int y = y0; y < y1; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(q.constScanLine(y));
        for (int x = x0; x < x1; ++x) {
            if (qAlpha(row[x]) <= alphaThreshold)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < left) {
        setPicturePart(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    // The box in texture coordinates, one texel wider each side, within the
    // rectangle; then as fractions along the quad's edges (which may run
    // against u or v).
    const float boxU0 = std::max(std::min(u0, u1), float(left - 1) / float(w));
    const float boxU1 = std::min(std::max(u0, u1), float(right + 2) / float(w));
    const float boxV0 = std::max(std::min(v0, v1), float(top - 1) / float(h));
    const float boxV1 = std::min(std::max(v0, v1), float(bottom + 2) / float(h));
    // to - from is not 0, because the rectangle check refused equal coordinates. Mirrored
    // coordinates give s0 > s1, which is why min and max are taken below.
    const auto along = [](float value, float from, float to) { return std::clamp((value - from) / (to - from), 0.0f, 1.0f); };
    const float s0 = along(boxU0, u0, u1), s1 = along(boxU1, u0, u1);
    const float t0 = along(boxV0, v0, v1), t1 = along(boxV1, v0, v1);
    setPicturePart(std::min(s0, s1), std::min(t0, t1), std::max(s0, s1), std::max(t0, t1));
}
