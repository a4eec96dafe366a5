#include "engine/codec.h"
#include "engine/font.h"
#include "engine/pak.h"
#include "engine/painter.h"
#include "tests/engine/painter_glfixture.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <functional>
#include <vector>

namespace {

using Pixel = std::array<int, 4>;

class PainterTest : public GfxGLTest {
protected:
    void SetUp() override
    {
        GfxGLTest::SetUp();
        target = GTexture(W, H, 0);
        ASSERT_TRUE(target.isRenderTarget());
        painter.setTarget(target);
    }

    QByteArray read()
    {
        return target.readPixels();
    }
    // Runs draw inside a sprite batch when batched, else quad by quad.
    static void drawBatchedOrNot(bool batched, const std::function<void()> &draw)
    {
        if (!batched) {
            draw();
            return;
        }
        GSpriteBatch batch;
        draw();
    }
    // The largest difference of two read-backs, byte by byte.
    static int largestDifference(const QByteArray &a, const QByteArray &b)
    {
        int worst = 0;
        for (int i = 0; i < std::min(a.size(), b.size()); ++i)
            worst = std::max(worst, std::abs(int(uchar(a[i])) - int(uchar(b[i]))));
        return worst;
    }

    Pixel at(const QByteArray &pixels, int x, int y) const { return pixelAt(pixels, W, H, x, y); }

    // The smallest rectangle holding every pixel that differs from black.
    QRect litBox(const QByteArray &pixels) const
    {
        QRect box;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const Pixel p = at(pixels, x, y);
                if (p[0] || p[1] || p[2])
                    box |= QRect(x, y, 1, 1);
            }
        return box;
    }

    void clearToBlack()
    {
        painter.setOrigin(0, 0);
        painter.setBlendMode(0);
        painter.setColor(0, 0, 0, 1);
        painter.fillRect(0, 0, W, H);
    }

    static constexpr int W = 128;
    static constexpr int H = 64;
    GPainter painter;
    GTexture target;
};

TEST_F(PainterTest, BlendModesTable)
{
    struct Case {
        const char *name;
        std::vector<int> modes; // set one after the other
        GColor source;
        Pixel expected;
    } cases[] = {
        {"0 opaque", {0}, GColor(1, 0.5f, 0, 0.5f), {255, 128, 0, 128}},
        {"1 alpha test passes above 0.2", {1}, GColor(1, 0.5f, 0, 0.5f), {255, 128, 0, 128}},
        {"1 alpha test drops 0.2 and below", {1}, GColor(1, 0.5f, 0, 0.2f), {128, 128, 128, 255}},
        {"2 alpha blending", {2}, GColor(1, 0.5f, 0, 0.5f), {191, 128, 64, 191}},
        {"3 multiply", {3}, GColor(1, 0.5f, 0, 0.5f), {128, 64, 0, 128}},
        {"4 additive", {4}, GColor(1, 0.5f, 0, 0.5f), {255, 191, 128, 255}},
        {"an unknown mode changes nothing", {4, 1, 7}, GColor(1, 0.5f, 0, 0.1f), {128, 128, 128, 255}},
        {"blending off again after additive", {4, 0}, GColor(1, 0.5f, 0, 0.5f), {255, 128, 0, 128}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        painter.setBlendMode(0);
        painter.setColor(0.5f, 0.5f, 0.5f, 1.0f);
        painter.fillRect(0, 0, W, H);
        for (int mode : c.modes)
            painter.setBlendMode(mode);
        painter.setColor(c.source);
        painter.fillRect(10, 10, 20, 20);
        const QByteArray pixels = read();
        EXPECT_TRUE(nearPixel(at(pixels, 20, 20), c.expected));
        EXPECT_TRUE(nearPixel(at(pixels, 5, 5), {128, 128, 128, 255})) << "outside the rectangle";
    }
}

TEST_F(PainterTest, RectanglesFollowTheOrigin)
{
    clearToBlack();
    painter.setOrigin(100, 50);
    painter.setColor(1, 0, 0, 1);
    painter.fillRect(0, 0, 10, 10);
    EXPECT_EQ(litBox(read()), QRect(QPoint(100, 50), QPoint(109, 59)));

    clearToBlack();
    painter.setOrigin(100, 50);
    painter.setColor(0, 1, 0, 1);
    painter.drawRect(0, 0, 10, 10);
    const QByteArray pixels = read();
    EXPECT_EQ(litBox(pixels), QRect(QPoint(100, 50), QPoint(109, 59)));
    for (const QPoint &p : {QPoint(100, 50), QPoint(109, 50), QPoint(100, 59), QPoint(109, 59), QPoint(104, 50),
                            QPoint(100, 55), QPoint(109, 55), QPoint(104, 59)})
        EXPECT_TRUE(nearPixel(at(pixels, p.x(), p.y()), {0, 255, 0, 255})) << p.x() << "," << p.y();
    EXPECT_TRUE(nearPixel(at(pixels, 104, 55), {0, 0, 0, 255})) << "an outline only";
}

TEST_F(PainterTest, CornerColoursThenFlatAgain)
{
    painter.setBlendMode(0);
    painter.setCornerColors(GColor(1, 0, 0, 1), GColor(0, 1, 0, 1), GColor(0, 0, 1, 1), GColor(1, 1, 1, 1));
    painter.fillRect(0, 0, W, H);
    QByteArray pixels = read();
    EXPECT_TRUE(nearPixel(at(pixels, 0, 0), {255, 0, 0, 255}, 12));
    EXPECT_TRUE(nearPixel(at(pixels, 0, H - 1), {0, 255, 0, 255}, 12));
    EXPECT_TRUE(nearPixel(at(pixels, W - 1, H - 1), {0, 0, 255, 255}, 12));
    EXPECT_TRUE(nearPixel(at(pixels, W - 1, 0), {255, 255, 255, 255}, 12));
    EXPECT_EQ(GPainter::state().colorMode, 4);

    painter.setColor(0, 0, 1, 1);
    painter.fillRect(0, 0, W, H);
    pixels = read();
    EXPECT_TRUE(nearPixel(at(pixels, 0, 0), {0, 0, 255, 255}, 0));
    EXPECT_TRUE(nearPixel(at(pixels, W - 1, H - 1), {0, 0, 255, 255}, 0));
}

TEST_F(PainterTest, NullTextureAndTriangle)
{
    clearToBlack();
    painter.setColor(1, 1, 1, 1);
    painter.drawTexture(0, 0, 0, 64, 64, 64, 64, 0, GTexture::nullTexture());
    EXPECT_TRUE(litBox(read()).isNull()) << "the null texture draws nothing";

    const unsigned char white[4] = {255, 255, 255, 255};
    const GTexture plain(white, 1, 1, 0);
    painter.drawTexture(0, 0, 0, 32, 32, 32, 0, 0, plain, true);
    const QByteArray pixels = read();
    EXPECT_TRUE(nearPixel(at(pixels, 2, 29), {255, 255, 255, 255}, 0));
    EXPECT_TRUE(nearPixel(at(pixels, 29, 2), {0, 0, 0, 255}, 0)) << "only the first three points";
}

// Moving and turning on the CPU gives GL's own matrices.
TEST_F(PainterTest, TransformMatchesGlTranslateAndRotate)
{
    struct Step {
        float x, y, radians;
    };
    const std::vector<std::vector<Step>> cases = {
        {{10.0f, -4.0f, 0.0f}},
        {{0.0f, 0.0f, 1.5707964f}},
        {{30.0f, 20.0f, 0.7f}, {-5.0f, 8.0f, -2.1f}},
        {{1.5e6f, -3.0e6f, 3.1f}, {200.0f, 100.0f, 0.25f}},
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(k);
        GTransform2D t;
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        for (const Step &step : cases[k]) {
            t.translate(step.x, step.y);
            t.rotate(step.radians);
            glTranslatef(step.x, step.y, 0.0f);
            glRotatef(step.radians * 57.29578f, 0.0f, 0.0f, 1.0f);
        }
        float gl[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, gl);
        glPopMatrix();
        const float want[6] = {gl[0], gl[1], gl[4], gl[5], gl[12], gl[13]};
        for (int i = 0; i < 6; ++i) {
            const float tolerance = i < 4 ? 1e-5f : 1e-6f * std::max(1.0f, std::abs(want[i]));
            EXPECT_NEAR(t.m[i], want[i], tolerance) << "entry " << i;
        }
    }
}

// Quads gathered in a batch land as the same pixels, in the same order, as
// quads drawn one by one: runs of one texture, a second texture and blend
// mode between them, colours and corner colours, the transform, a
// rectangle and a triangle in between, and the colour after the batch.
TEST_F(PainterTest, BatchedQuadsDrawWhatSingleQuadsDraw)
{
    QImage picture(8, 8, QImage::Format_ARGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            picture.setPixel(x, y, qRgba(40 + 25 * x, 200 - 20 * y, 120, x < 2 ? 0 : 160 + 10 * y));
    GImage image(picture);
    image.swapRedBlue();
    GTexture a(image, 2);
    GTexture glow = a; // the same picture added, as a creature's glow
    glow.setMode(4);
    const unsigned char white[4] = {255, 255, 255, 255};
    const GTexture plain(white, 1, 1, 0);
    ASSERT_FALSE(a.isNull());

    const auto scene = [&] {
        painter.setColor(1, 1, 1, 1);
        painter.drawTexture(4, 4, 40, 40, a);
        painter.setColor(0, 0, 0, 0.4f);
        painter.drawTexture(10, 10, 40, 40, a); // a shadow: same texture, its own colour
        painter.setColor(0.2f, 0.9f, 0.5f, 1);
        painter.drawTexture(20, 6, 30, 30, a);
        painter.drawTexture(30, 8, 30, 30, glow); // another blend mode
        painter.setCornerColors(GColor(1, 0, 0, 1), GColor(0, 1, 0, 1), GColor(0, 0, 1, 1), GColor(1, 1, 1, 1));
        painter.drawTexture(60, 4, 40, 40, a);
        painter.setBlendMode(0);
        painter.setColor(0.3f, 0.3f, 0.9f, 1);
        painter.fillRect(70, 30, 20, 20); // a rectangle over the quads before it
        const GTransform2D before = painter.transform();
        painter.translate(100, 30);
        painter.rotate(0.6f);
        painter.setColor(1, 0.5f, 0.2f, 0.8f);
        painter.drawTexture(-12, -12, 24, 24, a);
        painter.setTransform(before);
        painter.drawTexture(96, 40, 96, 60, 120, 60, 120, 40, plain, true); // a triangle
        painter.drawTexture(100, 2, 20, 20, a);
        painter.setColor(0.6f, 0.1f, 0.7f, 1);
    };
    const auto render = [&](bool batched) {
        clearToBlack();
        drawBatchedOrNot(batched, scene);
        painter.setBlendMode(0);
        painter.fillRect(0, 56, 8, 8); // in the colour set last
        return read();
    };
    const QByteArray single = render(false);
    const QByteArray batched = render(true);
    ASSERT_EQ(single.size(), batched.size());
    EXPECT_LE(largestDifference(single, batched), 1);
    EXPECT_TRUE(nearPixel(at(batched, 4, 60), {153, 26, 179, 255}));
    EXPECT_FALSE(litBox(single).isNull());

    // Quads of one texture and mode wait for one draw; another mode draws
    // them first.
    {
        GSpriteBatch batch;
        painter.drawTexture(0, 0, 8, 8, a);
        painter.drawTexture(8, 0, 8, 8, a);
        EXPECT_EQ(GPainter::state().batch.waitingQuads(), 2u);
        painter.drawTexture(16, 0, 8, 8, glow);
        EXPECT_EQ(GPainter::state().batch.waitingQuads(), 1u);
    }
    EXPECT_EQ(GPainter::state().batch.waitingQuads(), 0u) << "the batch drew what was left when it closed";
}

// With a merge gap, quads of two pictures in two blend modes that
// alternate in the drawing order (a crowd of two kinds of creatures, each
// with its shadow, some with a glow) take fewer draws, and the picture is
// the one drawn quad by quad: wherever quads of the two kinds overlap, the
// later stays on top.
TEST_F(PainterTest, MergedRunsDrawWhatQuadsInOrderDraw)
{
    const auto sheet = [](int tint) {
        QImage picture(8, 8, QImage::Format_ARGB32);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                picture.setPixel(x, y, qRgba(tint, 30 * x, 30 * y, x == 0 || y == 7 ? 0 : 110 + 20 * x));
        GImage image(picture);
        image.swapRedBlue();
        return image;
    };
    const GTexture blended(sheet(220), 2);
    const GTexture tested(sheet(60), 1);
    GTexture added = tested;
    added.setMode(4);
    ASSERT_FALSE(blended.isNull());
    ASSERT_FALSE(tested.isNull());

    enum Merging { All, Some, Any };
    struct Case {
        const char *name;
        int count;
        bool grid; // on a grid 12.5 apart (each creature's pictures reach 11)
        bool turned;
        Merging merging;
    };
    const Case cases[] = {
        {"apart", 40, true, false, All},
        {"scattered", 30, false, false, Some},
        {"scattered and turned", 30, false, true, Some},
        {"crowded", 120, false, true, Any},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto scene = [&] {
            uint32_t seed = 12345;
            const auto next = [&seed](int range) {
                seed = seed * 1103515245u + 12345u;
                return int((seed >> 16) % uint32_t(range));
            };
            for (int i = 0; i < c.count; ++i) {
                const float x = c.grid ? 6.0f + float(i % 10) * 12.5f : float(6 + next(W - 12));
                const float y = c.grid ? 6.0f + float(i / 10) * 12.5f : float(6 + next(H - 12));
                const GTransform2D before = painter.transform();
                painter.translate(x, y);
                if (c.turned)
                    painter.rotate(0.3f * float(i));
                const GTexture &picture = i % 2 ? tested : blended;
                painter.setColor(0, 0, 0, 0.4f); // its shadow
                painter.drawTexture(-4, -4, 10, 10, picture);
                painter.setColor(1, 1, 1, 1);
                painter.drawTexture(-5, -5, 10, 10, picture);
                if (i % 7 == 3)
                    painter.drawTexture(-5, -5, 10, 10, added);
                painter.setTransform(before);
            }
        };
        const auto render = [&](float gap, int64_t &draws) {
            clearToBlack();
            const int64_t before = GPainter::state().batch.draws;
            {
                GSpriteBatch batch(gap);
                scene();
            }
            draws = GPainter::state().batch.draws - before;
            return read();
        };
        int64_t inOrderDraws = 0, mergedDraws = 0;
        const QByteArray inOrder = render(0.0f, inOrderDraws);
        const QByteArray merged = render(1.0f, mergedDraws);
        ASSERT_EQ(inOrder.size(), merged.size());
        EXPECT_LE(largestDifference(inOrder, merged), 1);
        if (c.merging == All)
            EXPECT_EQ(mergedDraws, 3) << "every picture joins the first run of its texture and mode";
        else if (c.merging == Some)
            EXPECT_LT(mergedDraws, inOrderDraws);
        else
            EXPECT_LE(mergedDraws, inOrderDraws);
    }
}

// While a coverage is set, every textured quad drawn (batched or not,
// turned, a triangle) marks the cells its box reaches with the margin; a
// culled quad and quads drawn before or after mark nothing; a grid whose
// rows run upward maps boxes the other way round.
TEST_F(PainterTest, CoverageMarksTheCellsTheDrawnQuadsReach)
{
    const unsigned char white[4] = {255, 255, 255, 255};
    const GTexture plain(white, 1, 1, 2);
    const auto markedCells = [](const GCoverage &grid) {
        std::vector<std::pair<int, int>> cells;
        for (int row = 0; row < grid.rows(); ++row)
            for (int column = 0; column < grid.columns(); ++column)
                if (grid.marked(column, row))
                    cells.emplace_back(column, row);
        return cells;
    };
    using Cells = std::vector<std::pair<int, int>>;

    // 8 x 4 cells of 16 x 16 over the target, margin 2.
    GCoverage grid(0.0f, 0.0f, float(W), float(H), 8, 4, 2.0f);
    painter.drawTexture(1, 1, 4, 4, plain); // before the coverage is set
    painter.setCoverage(&grid);
    painter.setCullRect(0.0f, 0.0f, 100.0f, float(H));
    {
        GSpriteBatch batch(1.0f);
        painter.drawTexture(20, 20, 8, 8, plain);   // cell (1, 1) only
        painter.drawTexture(29, 3, 4, 4, plain);    // reaches (2, 0) by the margin
        painter.drawTexture(110, 40, 8, 8, plain);  // culled: marks nothing
        const GTransform2D before = painter.transform();
        painter.translate(56.0f, 56.0f);
        painter.rotate(0.785398f);                  // a turned square: its box is wider
        painter.drawTexture(-3, -3, 6, 6, plain);
        painter.setTransform(before);
    }
    painter.drawTexture(70, 4, 80, 24, 90, 4, 0, 0, plain, true); // an unbatched triangle
    painter.setCoverage(nullptr);
    painter.clearCullRect();
    painter.drawTexture(100, 50, 8, 8, plain); // after: marks nothing
    const Cells expected = {{1, 0}, {2, 0}, {4, 0}, {5, 0}, {1, 1}, {4, 1}, {5, 1}, {3, 3}};
    EXPECT_EQ(markedCells(grid), expected);

    // Rows running downward from y = 64 (a world with y up, row 0 on top).
    GCoverage upward(0.0f, float(H), float(W), 0.0f, 8, 4, 0.0f);
    painter.setCoverage(&upward);
    painter.drawTexture(2, 2, 4, 4, plain); // low y: the last row
    painter.setCoverage(nullptr);
    EXPECT_EQ(markedCells(upward), (Cells{{0, 3}}));
}

// Quads wholly outside the cull rectangle are left out (and do not break a
// batch); a quad reaching into it is drawn whole; clearing the cull draws all.
TEST_F(PainterTest, CullLeavesOutQuadsOffTheRectangle)
{
    const unsigned char white[4] = {255, 255, 255, 255};
    const GTexture plain(white, 1, 1, 0);
    GTexture other = plain;
    other.setMode(4);
    clearToBlack();
    painter.setColor(1, 1, 1, 1);
    painter.setCullRect(20.0f, 10.0f, 100.0f, 50.0f);
    {
        GSpriteBatch batch;
        painter.drawTexture(30, 20, 10, 10, plain);
        painter.drawTexture(0, 0, 19, 60, other); // left of it: no draw, no break
        EXPECT_EQ(GPainter::state().batch.waitingQuads(), 1u);
        const GTransform2D before = painter.transform();
        painter.translate(110, 20);
        painter.drawTexture(-4, -4, 8, 8, plain); // moved right of it
        painter.setTransform(before);
        painter.drawTexture(90, 40, 20, 20, plain); // reaching in: drawn whole
    }
    painter.drawTexture(40, 52, 6, 6, plain); // below it, unbatched
    painter.clearCullRect();
    painter.drawTexture(60, 0, 6, 6, plain); // above it, no cull any more
    const QByteArray pixels = read();
    EXPECT_TRUE(nearPixel(at(pixels, 35, 25), {255, 255, 255, 255}, 0));
    EXPECT_TRUE(nearPixel(at(pixels, 5, 30), {0, 0, 0, 255}, 0));
    EXPECT_TRUE(nearPixel(at(pixels, 110, 20), {0, 0, 0, 255}, 0));
    EXPECT_TRUE(nearPixel(at(pixels, 105, 55), {255, 255, 255, 255}, 0));
    EXPECT_TRUE(nearPixel(at(pixels, 42, 55), {0, 0, 0, 255}, 0));
    EXPECT_TRUE(nearPixel(at(pixels, 62, 2), {255, 255, 255, 255}, 0));
}

// A sheet of two 16 x 16 cells: the left cell holds a soft-edged picture in
// its upper left part over faint noise (alpha 1 or 2), the right cell a
// picture that reaches its right edge and nothing at all on its left half.
GImage trimSheet()
{
    QImage sheet(32, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            int alpha = (x * 7 + y * 3) % 3; // the noise, at most 2
            if (x >= 3 && x <= 8 && y >= 2 && y <= 6)
                alpha = x == 3 || x == 8 || y == 2 || y == 6 ? 90 : 240; // a soft edge
            if (x >= 24 && y >= 5 && y <= 12)
                alpha = 255;
            if (x >= 16 && x < 24)
                alpha = 0;
            sheet.setPixel(x, y, qRgba(30 + 7 * x, 250 - 9 * y, 60 + 5 * x, alpha));
        }
    GImage image(sheet);
    image.swapRedBlue();
    return image;
}

// The trim keeps the box around the texels above the threshold, one texel
// wider, as fractions of the quad, also for coordinates that run backwards.
TEST_F(PainterTest, TrimKeepsTheBoxAroundThePicture)
{
    const GImage image = trimSheet();
    const GTexture sheet(image, 2);
    struct Case {
        const char *name;
        float u, v, du, dv;
        int threshold;
        float left, top, right, bottom;
    };
    const Case cases[] = {
        {"left cell", 0.0f, 0.0f, 0.5f, 1.0f, 2, 2.0f / 16, 1.0f / 16, 10.0f / 16, 8.0f / 16},
        {"noise counts below the threshold", 0.0f, 0.0f, 0.5f, 1.0f, 0, 0.0f, 0.0f, 1.0f, 1.0f},
        {"soft edge left out above its alpha", 0.0f, 0.0f, 0.5f, 1.0f, 100, 3.0f / 16, 2.0f / 16, 9.0f / 16, 7.0f / 16},
        {"upside down", 0.0f, 1.0f, 0.5f, -1.0f, 2, 2.0f / 16, 8.0f / 16, 10.0f / 16, 15.0f / 16},
        {"right cell, to its edge", 0.5f, 0.0f, 0.5f, 1.0f, 2, 7.0f / 16, 4.0f / 16, 1.0f, 14.0f / 16},
        {"nothing there", 0.5f, 0.0f, 0.25f, 1.0f, 2, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GTexture t = sheet;
        t.setTexCoords(c.u, c.v, c.du, c.dv);
        t.trimToPicture(image, c.threshold);
        const float *part = t.picturePart();
        EXPECT_NEAR(part[0], c.left, 1e-6f);
        EXPECT_NEAR(part[1], c.top, 1e-6f);
        EXPECT_NEAR(part[2], c.right, 1e-6f);
        EXPECT_NEAR(part[3], c.bottom, 1e-6f);
        // New texture coordinates drop the trim.
        t.setTexCoords(c.u, c.v, c.du, c.dv);
        EXPECT_FALSE(t.isTrimmed());
    }
}

// A trimmed quad lands as the same pixels as the whole cell (within 2/255)
// over a coloured background: blended, added and alpha-tested, magnified,
// shrunk, turned, upside down, alone and in a batch, with corner colours.
TEST_F(PainterTest, TrimmedQuadDrawsWhatTheWholeCellDraws)
{
    const GImage image = trimSheet();
    const GTexture sheet(image, 2);
    struct Case {
        const char *name;
        float u, v, du, dv;
        int mode, threshold;
        float x, y, size, radians;
        bool batched, corners;
    };
    const Case cases[] = {
        {"blended", 0.0f, 0.0f, 0.5f, 1.0f, 2, 2, 10.0f, 4.0f, 48.0f, 0.0f, false, false},
        {"added, turned", 0.0f, 0.0f, 0.5f, 1.0f, 4, 2, 60.0f, 30.0f, 50.0f, 0.7f, false, false},
        {"alpha test", 0.0f, 0.0f, 0.5f, 1.0f, 1, 51, 70.0f, 2.0f, 56.0f, 0.0f, false, false},
        {"shrunk, batched", 0.0f, 0.0f, 0.5f, 1.0f, 2, 2, 30.0f, 20.0f, 11.0f, 2.2f, true, false},
        {"upside down, corner colours", 0.0f, 1.0f, 0.5f, -1.0f, 2, 2, 20.0f, 8.0f, 40.0f, -0.4f, true, true},
        {"to the cell's edge", 0.5f, 0.0f, 0.5f, 1.0f, 2, 2, 64.0f, 6.0f, 52.0f, 0.3f, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GTexture whole = sheet;
        whole.setTexCoords(c.u, c.v, c.du, c.dv);
        whole.setMode(c.mode);
        GTexture trimmed = whole;
        trimmed.trimToPicture(image, c.threshold);
        ASSERT_TRUE(trimmed.isTrimmed());
        const auto render = [&](const GTexture &t) {
            painter.setOrigin(0, 0);
            painter.setBlendMode(0);
            painter.setCornerColors(GColor(0.1f, 0.4f, 0.8f, 1), GColor(0.9f, 0.2f, 0.1f, 1),
                                    GColor(0.5f, 0.9f, 0.3f, 1), GColor(0.2f, 0.2f, 0.2f, 1));
            painter.fillRect(0, 0, W, H);
            const auto draw = [&] {
                if (c.corners)
                    painter.setCornerColors(GColor(1, 0.5f, 0.5f, 1), GColor(0.5f, 1, 0.5f, 0.8f),
                                            GColor(0.5f, 0.5f, 1, 1), GColor(1, 1, 1, 0.6f));
                else
                    painter.setColor(0.9f, 0.8f, 1.0f, 0.9f);
                const GTransform2D before = painter.transform();
                painter.translate(c.x, c.y);
                painter.rotate(c.radians);
                const float h = c.size / 2;
                painter.drawTexture(-h, -h, -h, h, h, h, h, -h, t);
                painter.setTransform(before);
            };
            drawBatchedOrNot(c.batched, draw);
            return read();
        };
        const QByteArray want = render(whole);
        const QByteArray got = render(trimmed);
        ASSERT_EQ(want.size(), got.size());
        EXPECT_LE(largestDifference(want, got), 2);
    }
}

// A font whose glyph sheet is 64 x 64 pixels (cells of 4 x 4): the cells of
// "A" (65) and of CP1251 0xC0 are opaque white, all others transparent.
class PainterText : public PainterTest {
protected:
    void SetUp() override
    {
        PainterTest::SetUp();
        QImage sheet(64, 64, QImage::Format_ARGB32);
        sheet.fill(qRgba(0, 0, 0, 0));
        for (int code : {65, 0xc0})
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    sheet.setPixel((code % 16) * 4 + x, (code / 16) * 4 + y, qRgba(255, 255, 255, 255));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(sheet.save(&buffer, "PNG"));
        testsupport::writeFile("fonts/T.png", png);
        testsupport::writeFile("fonts/T.xml",
                               R"(<font textureFile="fonts/T.png" shadow="0" id="T" default="1" between="0">
                                    <w n="42" w="0.5"/></font>)");
        font = GFont("T");
        ASSERT_FALSE(font.isEmpty());
        painter.setFont(font);
        painter.setFontSize(4, 4); // one texel per pixel
        clearToBlack();
        painter.setColor(0, 1, 0, 1);
    }

    GFont font;
};

TEST_F(PainterText, AlignmentTable)
{
    // left 10, top 20, right 49, bottom 39; "AAA" is 12 x 4 pixels.
    const QRect rect(10, 20, 40, 20);
    struct Case {
        const char *name;
        Qt::Alignment alignment;
        QPoint topLeft;
    } cases[] = {
        {"left top", Qt::AlignLeft | Qt::AlignTop, {10, 20}},
        {"right bottom", Qt::AlignRight | Qt::AlignBottom, {37, 35}},
        {"centred", Qt::AlignCenter, {24, 28}},
        {"no flags centre both ways", Qt::Alignment(), {24, 28}},
        {"left, vertically centred", Qt::AlignLeft | Qt::AlignVCenter, {10, 28}},
        {"horizontally centred, top", Qt::AlignHCenter | Qt::AlignTop, {24, 20}},
        {"right only", Qt::AlignRight, {37, 28}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearToBlack();
        painter.setColor(0, 1, 0, 1);
        painter.drawText(rect, "AAA", c.alignment);
        const QByteArray pixels = read();
        EXPECT_EQ(litBox(pixels), QRect(c.topLeft, QSize(12, 4)));
        EXPECT_TRUE(nearPixel(at(pixels, c.topLeft.x() + 5, c.topLeft.y() + 1), {0, 255, 0, 255}, 0))
            << "glyphs take the painter's colour";
    }
    // The origin moves aligned text as well.
    clearToBlack();
    painter.setColor(0, 1, 0, 1);
    painter.setOrigin(3, 2);
    painter.drawText(rect, QByteArray("AAA"), Qt::AlignLeft | Qt::AlignTop);
    EXPECT_EQ(litBox(read()), QRect(13, 22, 12, 4));
}

TEST_F(PainterText, GlyphCellsLengthsAndWidths)
{
    struct Case {
        const char *name;
        std::function<void(GPainter &)> draw;
        QRect box;
    } cases[] = {
        {"length 3 of a longer text", [](GPainter &p) { p.drawString(0, 0, "AAAAA", 3); }, QRect(0, 0, 12, 4)},
        {"explicit length stops at the terminator", [](GPainter &p) { p.drawString(0, 0, "AA", 40); },
         QRect(0, 0, 8, 4)},
        {"byte array length stops at its end", [](GPainter &p) { p.drawString(0, 0, QByteArray("AA"), 40); },
         QRect(0, 0, 8, 4)},
        {"CP1251 letter above 127 uses its own cell",
         [](GPainter &p) { p.drawString(8, 8, QString::fromUtf8("\xd0\x90")); }, QRect(8, 8, 4, 4)},
        {"a transparent cell shows nothing", [](GPainter &p) { p.drawString(0, 0, "BBB"); }, QRect()},
        {"advance by glyph width: B is half a cell", [](GPainter &p) { p.drawString(0, 0, "BA"); },
         QRect(2, 0, 4, 4)},
        {"origin moves text", [](GPainter &p) { p.setOrigin(20, 30); p.drawString(1, 1, "A"); }, QRect(21, 31, 4, 4)},
        {"empty text", [](GPainter &p) { p.drawString(0, 0, ""); }, QRect()},
        {"null text", [](GPainter &p) { p.drawString(0, 0, static_cast<const char *>(nullptr)); }, QRect()},
        {"a font without a texture draws nothing",
         [](GPainter &p) { p.setFont(GFont()); p.drawString(0, 0, "AAA"); }, QRect()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearToBlack();
        painter.setFont(font);
        painter.setColor(0, 1, 0, 1);
        c.draw(painter);
        EXPECT_EQ(litBox(read()), c.box);
    }
}

TEST_F(PainterText, GeneratedFontDrawsReadableText)
{
    GFont::clearCache();
    ASSERT_TRUE(openPak(testsupport::runFile("pak0.pak")));
    const GFont vq("VQ");
    ASSERT_FALSE(vq.isEmpty());
    painter.setFont(vq);
    painter.setFontSize(32, 32);
    clearToBlack();
    painter.setColor(1, 1, 1, 1);
    painter.drawString(0, 0, "W");
    const QRect box = litBox(read());
    EXPECT_FALSE(box.isNull()) << "the glyph shows";
    EXPECT_TRUE(QRect(0, 0, 32, 32).contains(box));
    closeAllPaks();
}

// Text draws only the part of each cell that holds the glyph: the same
// picture as the whole cells, over a background that shows any blend.
TEST_F(PainterText, TrimmedGlyphsDrawWhatTheirWholeCells)
{
    GFont::clearCache();
    ASSERT_TRUE(openPak(testsupport::runFile("pak0.pak")));
    const QByteArray lines[] = {"Wij, gq!", QByteArray("\xc0\xe9\xdf |_.") + char(0xb9)};
    for (const char *id : {"VQ", "Arial"}) {
        const GFont f(QString::fromLatin1(id));
        ASSERT_FALSE(f.isEmpty());
        float partArea = 0.0f;
        for (int c = 32; c < 127; ++c) {
            const float *part = f.glyphPart(uchar(c));
            partArea += std::max(0.0f, part[2] - part[0]) * std::max(0.0f, part[3] - part[1]);
        }
        EXPECT_LT(partArea, 0.6f * 95.0f) << id << ": the glyphs' parts are well inside their cells";
        for (const int size : {9, 14, 17}) {
            for (const QByteArray &line : lines) {
                SCOPED_TRACE(std::string(id) + " " + std::to_string(size) + " " + line.toStdString());
                const auto background = [&] {
                    painter.setOrigin(0, 0);
                    painter.setBlendMode(0);
                    painter.setCornerColors(GColor(0.1f, 0.4f, 0.8f, 1), GColor(0.9f, 0.2f, 0.1f, 1),
                                            GColor(0.5f, 0.9f, 0.3f, 1), GColor(0.2f, 0.2f, 0.2f, 1));
                    painter.fillRect(0, 0, W, H);
                    painter.setFont(f);
                    painter.setFontSize(size, size + 3);
                    painter.setColor(1.0f, 0.9f, 0.6f, 0.8f);
                };
                background();
                painter.drawString(3, 5, line);
                const QByteArray got = read();
                background();
                GTexture cell = f.texture();
                float pen = 3.0f;
                for (const char ch : line) {
                    const uchar c = uchar(ch);
                    cell.setTexCoords(float(c & 15) / 16.0f, float(c >> 4) / 16.0f, 1.0f / 16.0f, 1.0f / 16.0f);
                    const float x1 = pen + float(size), y1 = 5.0f + float(size + 3);
                    painter.drawTexture(pen, 5.0f, pen, y1, x1, y1, x1, 5.0f, cell);
                    pen += (f.glyphWidth(c) + f.spacing()) * float(size);
                }
                EXPECT_LE(largestDifference(read(), got), 1);
            }
        }
    }
    closeAllPaks();
}

} // namespace
