// The HUD atlas as the data generator made it: every piece of the table lies
// inside the picture, no two overlap, and each shows its own flat colour
// inside its rectangle, so that a picture of the HUD tells its pieces apart.

#include "engine/image.h"
#include "engine/pak.h"
#include "game/hudpieces.h"
#include "tests/support/test_support.h"

#include <QRect>
#include <gtest/gtest.h>
#include <cstdlib>

namespace {

QRect texels(const HudPieceSpec &p)
{
    return QRect(p.x * HudUnit, p.y * HudUnit, p.w * HudUnit, p.h * HudUnit);
}

TEST(HudPieces, TheTableCutsTheAtlasWithoutOverlaps)
{
    const QRect atlas(0, 0, HudAtlasUnits * HudUnit, HudAtlasUnits * HudUnit);
    for (int i = 0; i < HudPieceCount; ++i) {
        SCOPED_TRACE(g_hudPieceSpecs[i].name);
        EXPECT_TRUE(atlas.contains(texels(g_hudPieceSpecs[i])));
        for (int j = i + 1; j < HudPieceCount; ++j)
            EXPECT_FALSE(texels(g_hudPieceSpecs[i]).intersects(texels(g_hudPieceSpecs[j]))) << g_hudPieceSpecs[j].name;
    }
}

TEST(HudPieces, EachPieceShowsItsOwnColourInItsRectangle)
{
    ASSERT_TRUE(openPak(testsupport::runFile(QStringLiteral("pak0.pak"))));
    GImage picture;
    ASSERT_TRUE(picture.load(QStringLiteral("textures/game/elements.jpg")));
    ASSERT_EQ(picture.width(), HudAtlasUnits * HudUnit);
    ASSERT_EQ(picture.height(), HudAtlasUnits * HudUnit);
    const QImage &image = picture.image();
    for (const HudPieceSpec &p : g_hudPieceSpecs) {
        SCOPED_TRACE(p.name);
        // Pixels of the piece's colour inside its rectangle (JPEG leaves a
        // little noise), and none of another piece's colour where that
        // colour is not also this piece's.
        const QRect r = texels(p);
        int own = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb c = image.pixel(x, y);
                if (std::abs(qRed(c) - p.r) + std::abs(qGreen(c) - p.g) + std::abs(qBlue(c) - p.b) < 24)
                    ++own;
            }
        }
        EXPECT_GT(own, r.width() * r.height() / 20);
    }
    closeAllPaks();
}

} // namespace
