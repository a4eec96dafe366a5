/*
 * Runs GTexture and GPainter against a live GL context from the GfxGLTest fixture, aliased as
 * RenderTarget and Texture only to group test names. Render targets are made with the width,
 * height and mode constructor, painted by pointing a GPainter at them with setTarget, and read
 * back with readPixels as width × height × 4 RGBA bytes, where pixelAt(…, 0, 0) is the corner
 * painted at 0,0; renderFrom writes such bytes back into a target. Painting always ends with
 * setTarget(GTexture::nullTexture()) before pixels are read. The tests also check that binding and
 * reading targets restore the window's GL state, that textures created while a target is bound are
 * deleted with it, that copies of a handle share one GL texture, and that handles outliving their
 * context make no GL call.
 */
#include "engine/pak.h"
#include "engine/painter.h"
#include "engine/texture.h"
#include "tests/engine/painter_glfixture.h"
#include "tests/support/test_support.h"

#include <QOpenGLFunctions>
#include <vector>

#ifndef GL_FRAMEBUFFER_BINDING
// Fallback definition for GL headers that lack the name, so glGetIntegerv can query the bound
// framebuffer below.
#define GL_FRAMEBUFFER_BINDING 0x8CA6
#endif

namespace {

using RenderTarget = GfxGLTest;
using Texture = GfxGLTest;

// Opaque RGBA colours on a 0–255 scale, compared against readPixels bytes through nearPixel.
const std::array<int, 4> Black{0, 0, 0, 255}, Red{255, 0, 0, 255}, Green{0, 255, 0, 255}, Blue{0, 0, 255, 255};

TEST_F(RenderTarget, OrientationSurvivesReadPixelsAndRenderFrom)
{
    const int w = 32, h = 16;
    // The third argument is the mode; target.mode() reports it back in a later test.
    GTexture first(w, h, 0);
    GTexture second(w, h, 0);
    ASSERT_TRUE(first.isRenderTarget());
    ASSERT_TRUE(second.isRenderTarget());
    EXPECT_EQ(first.width(), w);
    EXPECT_EQ(first.height(), h);

    GPainter painter;
    painter.setTarget(first);
    painter.setBlendMode(0);
    painter.setColor(1, 0, 0, 1);
    // Covers x 0–7 and y 0–3, so (7,3) is red while (8,3) and (0,4) just outside stay black.
    painter.fillRect(0, 0, 8, 4);   // top-left corner
    painter.setColor(0, 0, 1, 1);
    // Covers x 24–31 and y 12–15 of the 32 × 16 target, so (31,15) and (24,12) are blue and
    // (23,12) is black.
    painter.fillRect(24, 12, 8, 4); // bottom-right corner
    painter.setTarget(GTexture::nullTexture());

    const QByteArray pixels = first.readPixels();
    // 32 × 16 pixels × 4 bytes = 2048.
    ASSERT_EQ(pixels.size(), w * h * 4);
    EXPECT_TRUE(nearPixel(pixelAt(pixels, w, h, 0, 0), Red, 0));
    EXPECT_TRUE(nearPixel(pixelAt(pixels, w, h, 7, 3), Red, 0));
    EXPECT_TRUE(nearPixel(pixelAt(pixels, w, h, 8, 3), Black, 0));
    EXPECT_TRUE(nearPixel(pixelAt(pixels, w, h, 0, 4), Black, 0));
    EXPECT_TRUE(nearPixel(pixelAt(pixels, w, h, 31, 15), Blue, 0));
    EXPECT_TRUE(nearPixel(pixelAt(pixels, w, h, 24, 12), Blue, 0));
    EXPECT_TRUE(nearPixel(pixelAt(pixels, w, h, 23, 12), Black, 0));

    // Writing the bytes into the second target and reading them back must give the same bytes, so
    // renderFrom and readPixels agree on which row is on top.
    ASSERT_TRUE(second.renderFrom(pixels));
    EXPECT_EQ(second.readPixels(), pixels);

    // And back into the first after it was painted over.
    painter.setTarget(first);
    painter.setColor(0, 1, 0, 1);
    // The first target is painted fully green so that only renderFrom can bring the red and blue
    // corners back.
    painter.fillRect(0, 0, w, h);
    painter.setTarget(GTexture::nullTexture());
    ASSERT_TRUE(first.renderFrom(second.readPixels()));
    EXPECT_EQ(first.readPixels(), pixels);
}

TEST_F(RenderTarget, NewTargetIsOpaqueBlackAndBadRequestsGiveTheNullTexture)
{
    // 4 × 4 × 4 = 64 bytes of RGBA.
    GTexture target(4, 4, 2);
    const QByteArray pixels = target.readPixels();
    ASSERT_EQ(pixels.size(), 64);
    // i % 4 is the column and i / 4 the row, so all 16 pixels are visited.
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(nearPixel(pixelAt(pixels, 4, 4, i % 4, i / 4), Black, 0));
    EXPECT_EQ(target.mode(), 2);

    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Zero width, negative height and one past GL_MAX_TEXTURE_SIZE each give the null texture,
    // which neither reads nor accepts pixels.
    for (const QSize &size : {QSize(0, 4), QSize(4, -1), QSize(maxSize + 1, 4)}) {
        GTexture bad(size.width(), size.height(), 0);
        EXPECT_TRUE(bad.isNull());
        EXPECT_FALSE(bad.isRenderTarget());
        EXPECT_TRUE(bad.readPixels().isEmpty());
        EXPECT_FALSE(bad.renderFrom(QByteArray(64, 0)));
    }
    // A 4 × 4 target needs exactly 64 bytes; one short is refused.
    EXPECT_FALSE(target.renderFrom(QByteArray(63, 0))) << "byte count must match";

    const unsigned char rgba[4] = {1, 2, 3, 4};
    // A texture built from pixel data is not a render target, so it has nothing to read.
    GTexture plain(rgba, 1, 1);
    EXPECT_FALSE(plain.isNull());
    EXPECT_TRUE(plain.readPixels().isEmpty()) << "not a render target";
}

TEST_F(RenderTarget, ReadingRestoresThePreviousTargetAndTheWindowState)
{
    GTexture a(8, 8, 0);
    GTexture b(8, 8, 0);
    GPainter painter;

    // The window's state: its own viewport, matrices, clip planes, clear colour.
    glViewport(0, 0, 40, 30);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 4000, 3000, 0, 0, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -70);
    // With plane (0,0,0,−1) a point with w = 1 gives −1 < 0, so every vertex is clipped; drawing
    // into a target would show nothing if this plane stayed enabled.
    const GLdouble everythingOut[4] = {0, 0, 0, -1};
    glClipPlane(GL_CLIP_PLANE0, everythingOut);
    glEnable(GL_CLIP_PLANE0);
    glDisable(GL_CLIP_PLANE1);
    glClearColor(0.25f, 0.5f, 0.75f, 0.0f);
    GLint screenFramebuffer = 0;
    // Snapshots of the framebuffer and both matrices are taken before any target is bound.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &screenFramebuffer);
    GLfloat projection[16], modelView[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);

    painter.setTarget(a);
    EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0)) << "clip planes are off while a target is bound";
    painter.setBlendMode(0);
    painter.setColor(1, 0, 0, 1);
    painter.fillRect(0, 0, 8, 8);
    // Reading another target comes back to this one, not to the window.
    const QByteArray other = b.readPixels();
    EXPECT_EQ(other.size(), 8 * 8 * 4);
    EXPECT_TRUE(painter.target().sharesDataWith(a));
    painter.setColor(0, 1, 0, 1);
    // Covers x 4–7 over the full height, so (5,0) turns green while (0,0) stays red.
    painter.fillRect(4, 0, 4, 8);
    // Refilling another target, like reading it, must also return to a.
    EXPECT_TRUE(b.renderFrom(other));
    EXPECT_TRUE(painter.target().sharesDataWith(a));
    // Covers x 0–3, y 4–7, so (0,5) turns green; only drawing into a still-bound a can produce it.
    painter.fillRect(0, 4, 4, 4);
    painter.setTarget(GTexture::nullTexture());

    const QByteArray pixels = a.readPixels();
    EXPECT_TRUE(nearPixel(pixelAt(pixels, 8, 8, 0, 0), Red, 0));
    EXPECT_TRUE(nearPixel(pixelAt(pixels, 8, 8, 5, 0), Green, 0));
    EXPECT_TRUE(nearPixel(pixelAt(pixels, 8, 8, 0, 5), Green, 0));
    EXPECT_TRUE(painter.target().isNull());

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The 40 × 30 viewport set for the window must come back after the target is released.
    EXPECT_EQ(viewport[2], 40);
    EXPECT_EQ(viewport[3], 30);
    GLint framebuffer = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_EQ(framebuffer, screenFramebuffer);
    EXPECT_TRUE(glIsEnabled(GL_CLIP_PLANE0));
    EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE1));
    GLfloat nowProjection[16], nowModelView[16], clear[4];
    glGetFloatv(GL_PROJECTION_MATRIX, nowProjection);
    glGetFloatv(GL_MODELVIEW_MATRIX, nowModelView);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(nowProjection[i], projection[i]);
        EXPECT_FLOAT_EQ(nowModelView[i], modelView[i]);
    }
    // The blue component, 0.75, was set only on the window's clear colour.
    EXPECT_FLOAT_EQ(clear[2], 0.75f);
}

TEST_F(RenderTarget, TexturesMadeForATargetGoWithIt)
{
    // 2 × 2 RGBA: red, green in the first row, blue, white in the second.
    const unsigned char rgba[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    // Created while no target is bound, so it belongs to the window.
    GTexture before(rgba, 2, 2);
    GTexture kept;
    GTexture owned;
    GLuint keptId = 0;
    GLuint targetId = 0;
    {
        GTexture target(16, 16, 0);
        targetId = target.id();
        GPainter painter;
        painter.setTarget(target);
        // Both are created while the target is bound, which ties them to that target.
        kept = GTexture(rgba, 2, 2);
        owned = GTexture(rgba, 2, 2);
        painter.setTarget(GTexture::nullTexture());
        keptId = kept.id();
        // Giving up ownership leaves the texture for the target to delete when it goes.
        kept.setOwnsTexture(false);
        ASSERT_TRUE(glIsTexture(keptId));

        // An owned texture released first is deleted at once and forgotten.
        const GLuint ownedId = owned.id();
        // owned still owns its texture, so clearing it deletes the GL texture right away.
        owned.clear();
        EXPECT_FALSE(glIsTexture(ownedId));
    }
    // Leaving the block destroys the target, and with it every texture made for it that was left
    // to it.
    EXPECT_FALSE(glIsTexture(targetId));
    EXPECT_FALSE(glIsTexture(keptId)) << "deleted with its target";
    EXPECT_TRUE(kept.isNull()) << "the handle no longer names a GL texture";
    EXPECT_TRUE(glIsTexture(before.id())) << "made for the window, not the target";

    // A new texture may reuse the freed name; the stale handle must not delete it.
    GTexture fresh(rgba, 2, 2);
    kept.setOwnsTexture(true);
    kept.clear();
    EXPECT_TRUE(glIsTexture(fresh.id()));
}

// A texture left to its target whose last handle goes while the target
// lives: the target no longer knows it, so it must not stay behind.
TEST_F(RenderTarget, ATextureLeftToItsTargetDoesNotOutliveIt)
{
    const unsigned char rgba[4] = {255, 255, 255, 255};
    GLuint leftId = 0, copiedId = 0;
    {
        GTexture target(16, 16, 0);
        GPainter painter;
        painter.setTarget(target);
        // Both are made while the target is bound, so they belong to it.
        GTexture left(rgba, 1, 1);
        GTexture copied(rgba, 1, 1);
        painter.setTarget(GTexture::nullTexture());
        leftId = left.id();
        copiedId = copied.id();
        left.setOwnsTexture(false);
        // The last handle to a texture left to its target goes here, so the texture is deleted now
        // rather than when the target goes.
        left.clear();
        EXPECT_FALSE(glIsTexture(leftId)) << "no handle and no target to delete it";

        // While a copy still names it, it stays.
        GTexture copy = copied;
        // copy still names copiedId, so giving up and clearing the original handle must not delete
        // it.
        copied.setOwnsTexture(false);
        copied.clear();
        EXPECT_TRUE(glIsTexture(copiedId));
        copy.clear();
        EXPECT_FALSE(glIsTexture(copiedId));
    }
    // Destroying the target afterwards leaves the texture deleted; the target no longer tracks it.
    EXPECT_FALSE(glIsTexture(leftId));
}

TEST_F(Texture, CopiesShareOneGlTexture)
{
    const unsigned char rgba[4] = {9, 8, 7, 6};
    GLuint id = 0;
    {
        // The fourth argument is the mode, carried to every copy.
        GTexture a(rgba, 1, 1, 4);
        id = a.id();
        GTexture b = a;
        GTexture c;
        // Copy construction and assignment both share the same GL name rather than making a new
        // texture.
        c = b;
        EXPECT_EQ(c.id(), id);
        EXPECT_EQ(c.mode(), 4);
        EXPECT_TRUE(c.sharesDataWith(a));
        a.clear();
        // Two of the three handles are released, one by clear() and one by assigning an empty
        // GTexture.
        b = GTexture();
        EXPECT_TRUE(a.isNull());
        EXPECT_TRUE(glIsTexture(id)) << "one copy still holds it";
    }
    // The last handle, c, goes at the end of the block and deletes the texture.
    EXPECT_FALSE(glIsTexture(id));
    // A default-constructed GTexture shares its data with the null texture.
    EXPECT_TRUE(GTexture().sharesDataWith(GTexture::nullTexture()));
}

TEST_F(Texture, HandleOutlivingItsContextMakesNoGlCall)
{
    const unsigned char rgba[4] = {9, 8, 7, 6};
    auto stale = std::make_unique<GTexture>(rgba, 1, 1);
    auto staleTarget = std::make_unique<GTexture>(8, 8, 0);
    ASSERT_FALSE(stale->isNull());
    ASSERT_TRUE(staleTarget->isRenderTarget());
    // Releasing and destroying the context leaves both handles naming textures in a context that
    // no longer exists.
    gl.doneCurrent();
    gl.context.reset();

    // With no context at all, a stale target has nothing to read or refill.
    EXPECT_TRUE(staleTarget->readPixels().isEmpty());
    EXPECT_FALSE(staleTarget->renderFrom(QByteArray(8 * 8 * 4, '\x7f')));

    // A new context hands out the same names again.
    QOpenGLContext second;
    ASSERT_TRUE(second.create());
    ASSERT_TRUE(second.makeCurrent(&gl.surface));
    GLuint names[4];
    // Four new names in the second context may coincide with the names the stale handles hold.
    glGenTextures(4, names);
    for (GLuint n : names) {
        glBindTexture(GL_TEXTURE_2D, n);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    }
    // Destroying the stale handles must not delete those names in the new context, as the
    // following check shows.
    stale.reset();
    staleTarget.reset();
    for (GLuint n : names)
        EXPECT_TRUE(glIsTexture(n));
    second.doneCurrent();
}

TEST_F(Texture, DrawnTexturePicturesTheImageUpright)
{
    // A 2 x 2 picture: red, green on top; blue, white below.
    const unsigned char rgba[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    GTexture picture(rgba, 2, 2, 0);
    GTexture target(8, 8, 0);
    GPainter painter;
    painter.setTarget(target);
    painter.setColor(1, 1, 1, 1);
    // The 2 × 2 picture is stretched over the whole 8 × 8 target, so each corner pixel shows one
    // source pixel.
    painter.drawTexture(0, 0, 8, 8, picture);
    painter.setTarget(GTexture::nullTexture());
    const QByteArray pixels = target.readPixels();
    EXPECT_TRUE(nearPixel(pixelAt(pixels, 8, 8, 0, 0), Red, 0));
    EXPECT_TRUE(nearPixel(pixelAt(pixels, 8, 8, 7, 0), Green, 0));
    EXPECT_TRUE(nearPixel(pixelAt(pixels, 8, 8, 0, 7), Blue, 0));
    // The bottom-right corner shows the white source pixel.
    EXPECT_TRUE(nearPixel(pixelAt(pixels, 8, 8, 7, 7), {255, 255, 255, 255}, 0));
}

TEST_F(Texture, LoadsWithMaskFromTheGeneratedArchive)
{
    ASSERT_TRUE(openPak(testsupport::runFile("pak0.pak")));
    // Loads a colour image with a separate mask image at mode 2; the result is 64 × 64.
    GTexture red(QStringLiteral("textures/test/red.jpg"), QStringLiteral("textures/test/redMask.jpg"), 2);
    ASSERT_FALSE(red.isNull());
    EXPECT_EQ(red.width(), 64);
    EXPECT_EQ(red.height(), 64);

    // A path absent from the archive gives the shared null texture instead of failing.
    GTexture missing(QStringLiteral("textures/test/none.jpg"));
    EXPECT_TRUE(missing.isNull());
    EXPECT_TRUE(missing.sharesDataWith(GTexture::nullTexture()));

    GTexture target(4, 4, 0);
    GPainter painter;
    painter.setTarget(target);
    painter.setColor(1, 1, 1, 1);
    painter.drawTexture(0, 0, 4, 4, red);
    painter.drawTexture(0, 0, 4, 4, missing); // draws nothing
    painter.setTarget(GTexture::nullTexture());
    // Pixel (2,2) of the 4 × 4 target must come out red after the red texture is drawn, with
    // nearPixel given 8 rather than 0.
    EXPECT_TRUE(nearPixel(pixelAt(target.readPixels(), 4, 4, 2, 2), Red, 8));
}

} // namespace
