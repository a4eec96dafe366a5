#pragma once
// A render target for the world drawing tests: an off-screen context made
// current, a 64 x 64 target bound, a world harness, and read-back of the
// target's pixels around its centre.

#include "engine/painter.h"
#include "engine/texture.h"
#include "tests/support/gl_setup.h"
#include "world/harness.h"
#include "world/item.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

// A 4 x 4 opaque picture of one colour.
inline GTexture solid(uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<unsigned char> rgba(16 * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = r;
        rgba[i + 1] = g;
        rgba[i + 2] = b;
        rgba[i + 3] = 255;
    }
    return GTexture(rgba.data(), 4, 4, 2);
}

struct Rgb {
    int r, g, b;
};

class WorldDrawGLTest : public ::testing::Test {
protected:
    static constexpr int Size = 64;
    static constexpr int32_t Cell = 65536;

    void SetUp() override
    {
        ASSERT_TRUE(gl.makeCurrent());
        target = GTexture(Size, Size, 0);
        ASSERT_FALSE(target.isNull());
        GPainter().setTarget(target);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        world = std::make_unique<WorldHarness>(200, 200, 3);
    }

    void TearDown() override
    {
        world.reset();
        g_itemArt = ItemArt();
        resetGlobals();
        GPainter().setTarget(GTexture::nullTexture());
        target = GTexture();
        gl.doneCurrent();
    }

    // What a test's own kind of drawing set globally, put back after the
    // world is gone and while the context is still current.
    virtual void resetGlobals() {}

    // Clears the target; the drawing origin at its centre, pixelsPerCell,
    // y upward.
    void begin(float pixelsPerCell)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(Size / 2, Size / 2, 0);
        glScalef(pixelsPerCell / Cell, -pixelsPerCell / Cell, 1.0f);
    }

    // x to the right and y upward from the centre, in pixels.
    Rgb pixel(int dx, int dy)
    {
        const QByteArray bytes = target.readPixels();
        // Rows are bottom first; the drawing's y upward is the target's row
        // count downward from the top.
        const int yFromTop = Size / 2 - dy;
        const int row = Size - 1 - yFromTop;
        const int i = (row * Size + Size / 2 + dx) * 4;
        return {uint8_t(bytes[i]), uint8_t(bytes[i + 1]), uint8_t(bytes[i + 2])};
    }

    testsupport::OffscreenGl gl;
    GTexture target;
    std::unique_ptr<WorldHarness> world;
};
