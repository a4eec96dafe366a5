// The light map's multiply, read from the map only where its pictures
// reached and flat elsewhere, gives the picture of one textured quad over
// the whole region: lights in the middle, at the region's edges and beyond
// it, none at all, and a region smaller than the screen.

#include "engine/painter.h"
#include "game/lightmultiply.h"
#include "game/viewtransform.h"
#include "tests/engine/painter_glfixture.h"

#include <QRect>
#include <GL/gl.h>
#include <algorithm>
#include <vector>

namespace {

class LightMultiplyTest : public GfxGLTest {
protected:
    static constexpr int ScreenW = 400, ScreenH = 300; // a tenth of the drawing space
    static constexpr int MapSize = 64;

    void SetUp() override
    {
        GfxGLTest::SetUp();
        screen = GTexture(ScreenW, ScreenH, 0);
        lightMap = GTexture(MapSize, MapSize, 3);
        const unsigned char white[4] = {255, 255, 255, 255};
        plain = GTexture(white, 1, 1, 0);
        QImage soft(16, 16, QImage::Format_ARGB32);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const int d = std::max(std::abs(2 * x - 15), std::abs(2 * y - 15));
                soft.setPixel(x, y, qRgba(255, 230, 200, std::max(0, 255 - 17 * d)));
            }
        GImage image(soft);
        image.swapRedBlue();
        light = GTexture(image, 4);
        ASSERT_TRUE(screen.isRenderTarget());
        ASSERT_TRUE(lightMap.isRenderTarget());
        ASSERT_FALSE(light.isNull());
    }

    // Drawing units onto the bound target's pixels.
    static void drawingSpace(int width, int height)
    {
        glScalef(float(width) / float(ViewTransform::Width), float(height) / float(ViewTransform::Height), 1.0f);
    }

    // The light map: the ambient colour, then each light (drawing units),
    // marking the coverage as the game's light pass does.
    void drawLightMap(const std::vector<QRect> &lights, GCoverage &lit)
    {
        painter.setTarget(lightMap);
        glClearColor(Ambient.r, Ambient.g, Ambient.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        drawingSpace(MapSize, MapSize);
        painter.setCoverage(&lit);
        {
            GSpriteBatch batch;
            painter.setColor(1.0f, 1.0f, 1.0f, 0.8f);
            for (const QRect &r : lights)
                painter.drawTexture(r.x(), r.y(), r.width(), r.height(), light);
        }
        painter.setCoverage(nullptr);
    }

    // A screen of coloured stripes times the light map over region.
    QByteArray multiplied(const QRect &region, const GCoverage *lit)
    {
        painter.setTarget(screen);
        drawingSpace(ScreenW, ScreenH);
        painter.setBlendMode(0);
        for (int i = 0; i < 40; ++i) {
            painter.setColor(float(i % 5) / 4.0f, float(i % 3) / 2.0f, float(i % 7) / 6.0f, 1.0f);
            painter.fillRect(i * 100, 0, 100, ViewTransform::Height);
        }
        painter.setColor(0.9f, 0.9f, 0.9f, 1.0f);
        painter.drawTexture(0, 1000, 4000, 500, plain);
        multiplyByLightMap(lightMap, region, lit, storedColour(Ambient));
        const QByteArray pixels = screen.readPixels();
        painter.setTarget(GTexture::nullTexture());
        return pixels;
    }

    static int largestDifference(const QByteArray &a, const QByteArray &b)
    {
        int worst = 0;
        for (int i = 0; i < std::min(a.size(), b.size()); ++i)
            worst = std::max(worst, std::abs(int(uchar(a[i])) - int(uchar(b[i]))));
        return worst;
    }

    const GColor Ambient = GColor(0.3f, 0.42f, 0.55f, 1.0f);
    GPainter painter;
    GTexture screen, lightMap, light, plain;
};

TEST_F(LightMultiplyTest, ReadingTheMapOnlyWhereItsPicturesReachedDrawsTheWholeMultiply)
{
    struct Case {
        const char *name;
        std::vector<QRect> lights;
        QRect region;
        bool readsTheMap;
    };
    const QRect whole(0, 0, ViewTransform::Width, ViewTransform::Height);
    const Case cases[] = {
        {"no light", {}, whole, false},
        {"one light", {QRect(1700, 1200, 500, 400)}, whole, true},
        {"lights at the edges and beyond", {QRect(-200, -150, 600, 500), QRect(3700, 2600, 600, 600)}, whole, true},
        {"a light between cells", {QRect(1000, 750, 250, 125)}, whole, true},
        {"a smaller region", {QRect(900, 700, 800, 800), QRect(3000, 200, 300, 300)}, QRect(333, 251, 2900, 2011), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GCoverage lit(0.0f, 0.0f, float(ViewTransform::Width), float(ViewTransform::Height), LightColumns, LightRows,
                      2.0f * float(ViewTransform::Width) / float(MapSize));
        drawLightMap(c.lights, lit);
        const QByteArray whole = multiplied(c.region, nullptr);
        const int64_t drawsBefore = GPainter::state().batch.draws;
        const QByteArray tiled = multiplied(c.region, &lit);
        ASSERT_EQ(whole.size(), tiled.size());
        EXPECT_LE(largestDifference(whole, tiled), 1);
        EXPECT_EQ(GPainter::state().batch.draws - drawsBefore, c.readsTheMap ? 1 : 0)
            << "the lit cells are read in one draw, and none without lights";
    }
}

} // namespace
