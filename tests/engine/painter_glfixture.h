#pragma once
// An OpenGL context for the drawing tests: the shared off-screen context,
// made current, with the fixed-function state the game window sets up (flat
// shading, texturing, modulate).

#include "engine/painter.h"
#include "tests/support/gl_setup.h"

#include <QByteArray>
#include <QOpenGLContext>
#include <GL/gl.h>
#include <array>
#include <gtest/gtest.h>

class GfxGLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.makeCurrent());
        glShadeModel(GL_FLAT);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glDisable(GL_DEPTH_TEST);
    }

    void TearDown() override
    {
        if (gl.context && QOpenGLContext::currentContext() == gl.context.get())
            GPainter().setTarget(GTexture::nullTexture());
        // The painter state is the process's: the next test starts from the
        // first painter's (origin, colours, font), keeping only the target
        // and the saved window state.
        GPainterState &s = GPainter::state();
        GPainterState fresh;
        fresh.target = s.target;
        fresh.screen = s.screen;
        s = fresh;
        // Fonts hold textures of this test's context, which goes now.
        GFont::clearCache();
    }

    // Pixel (x, y) of a render target's read-back bytes, y counted from the
    // top as the painter draws (the bytes run bottom row first).
    static std::array<int, 4> pixelAt(const QByteArray &rgba, int width, int height, int x, int y)
    {
        const int at = ((height - 1 - y) * width + x) * 4;
        const auto *p = reinterpret_cast<const unsigned char *>(rgba.constData()) + at;
        return {p[0], p[1], p[2], p[3]};
    }

    testsupport::OffscreenGl gl;
};

inline ::testing::AssertionResult nearPixel(const std::array<int, 4> &got, const std::array<int, 4> &want, int tolerance = 2)
{
    for (int k = 0; k < 4; ++k)
        if (std::abs(got[k] - want[k]) > tolerance)
            return ::testing::AssertionFailure() << "got (" << got[0] << ", " << got[1] << ", " << got[2] << ", "
                                                 << got[3] << ") want (" << want[0] << ", " << want[1] << ", "
                                                 << want[2] << ", " << want[3] << ")";
    return ::testing::AssertionSuccess();
}
