// The XRandR display-mode layer against Xvfb (screen 1280 x 1024 x 24).

#include "engine/displaymodes.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

TEST(XRandrDisplayModes, ListsTheScreenAt32BitsAndSwitchesToIt)
{
    // createDisplayModes chooses the XRandR layer only on xcb, so on any other platform this test
    // would exercise a different layer.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    auto layer = createDisplayModes();
    const QVector<DisplayMode> modes = layer->modes();
    ASSERT_FALSE(modes.isEmpty());
    const QSize desktop = layer->desktopSize();
    EXPECT_EQ(desktop, QGuiApplication::primaryScreen()->size());

    const DisplayMode *current = nullptr;
    for (const DisplayMode &m : modes) {
        EXPECT_EQ(m.bitsPerPixel, 32) << m.width << "x" << m.height; // a 24-bit screen
        // Only the first mode matching the desktop size is taken; later modes of the same size are
        // ignored.
        if (QSize(m.width, m.height) == desktop && !current)
            current = &m;
    }
    ASSERT_NE(current, nullptr);
    // Switching to the mode already in use must succeed, and restoreDesktop must then leave the
    // desktop at its starting size.
    EXPECT_TRUE(layer->setMode(*current));
    layer->restoreDesktop();
    EXPECT_EQ(layer->desktopSize(), desktop);
}

TEST(XRandrDisplayModes, RefusesModesItDidNotOffer)
{
    auto layer = createDisplayModes();
    const QVector<DisplayMode> modes = layer->modes();
    ASSERT_FALSE(modes.isEmpty());
    // Each probe changes one field of an offered mode (depth, width or native id), and every such
    // mismatch must be refused.
    DisplayMode wrongDepth = modes.first();
    wrongDepth.bitsPerPixel = 16; // X cannot change the depth of a running screen
    EXPECT_FALSE(layer->setMode(wrongDepth));
    DisplayMode wrongSize = modes.first();
    wrongSize.width += 7;
    EXPECT_FALSE(layer->setMode(wrongSize));
    DisplayMode badId = modes.first();
    badId.nativeId = 1000;
    EXPECT_FALSE(layer->setMode(badId));
    // None of the refused requests may have changed the screen's size.
    EXPECT_EQ(layer->desktopSize(), QGuiApplication::primaryScreen()->size());
}
