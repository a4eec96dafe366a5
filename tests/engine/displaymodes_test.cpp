// The display-mode layer over Qt's screen (no X server needed).

#include "engine/displaymodes.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

TEST(DisplayDepth, TwentyFourBitScreensKeepPixelsIn32Bits)
{
    struct Case {
        int depth, bits;
    };
    // Only depth 24 is widened, to 32 bits per pixel; every other depth in the table maps to
    // itself.
    const Case cases[] = {{24, 32}, {32, 32}, {16, 16}, {15, 15}, {8, 8}, {30, 30}};
    for (const Case &c : cases)
        EXPECT_EQ(bitsPerPixelForDepth(c.depth), c.bits) << c.depth;
}

TEST(ScreenDisplayModes, ReportsTheScreenAndAcceptsOnlyItsOwnMode)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    auto layer = createScreenDisplayModes();
    const QVector<DisplayMode> modes = layer->modes();
    // The screen layer offers exactly one mode: the screen's current size at the bit depth derived
    // from its depth.
    ASSERT_EQ(modes.size(), 1);
    EXPECT_EQ(QSize(modes[0].width, modes[0].height), screen->size());
    EXPECT_EQ(modes[0].bitsPerPixel, bitsPerPixelForDepth(screen->depth()));
    EXPECT_EQ(layer->desktopSize(), screen->size());
    // Only that exact mode is accepted; the two probes below each change one field and must be
    // refused.
    EXPECT_TRUE(layer->setMode(modes[0]));
    DisplayMode other = modes[0];
    other.width += 16;
    EXPECT_FALSE(layer->setMode(other));
    other = modes[0];
    // Swapping 16 for 32, and any other value for 16, makes the depth differ from the offered one
    // whatever it was.
    other.bitsPerPixel = other.bitsPerPixel == 16 ? 32 : 16;
    EXPECT_FALSE(layer->setMode(other));
    layer->restoreDesktop();
}

TEST(ScreenDisplayModes, OffscreenProcessesGetTheScreenLayer)
{
    // Not on X: no XRandR, whatever DISPLAY says.
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // Off X, the factory returns the screen layer, which is recognisable here by its single mode.
    auto layer = createDisplayModes();
    EXPECT_EQ(layer->modes().size(), 1);
}
