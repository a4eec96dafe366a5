/*
 * FakeDisplayModes implements DisplayModes with fixed answers for tests. It reports the offered
 * list and desktop size given to its constructor, and it answers every setMode call with the
 * acceptModes flag. It logs each requested mode and counts each restore, so a test can check what
 * it was asked. displayMode fills in a DisplayMode from its fields in one call.
 */
#pragma once
// A display-mode layer that reports a fixed list and records what it is asked.

#include "engine/displaymodes.h"

class FakeDisplayModes : public DisplayModes {
public:
    explicit FakeDisplayModes(QVector<DisplayMode> offered = {}, QSize desktop = QSize(1280, 1024))
        : offered(std::move(offered)), desktop(desktop)
    {
    }

    QVector<DisplayMode> offered;
    QSize desktop;
    bool acceptModes = true;
    QVector<DisplayMode> requested;
    int restores = 0;

    QVector<DisplayMode> modes() override { return offered; }
    bool setMode(const DisplayMode &mode) override
    {
        // The request is logged before the answer is given, so refused modes are recorded as well.
        requested.append(mode);
        return acceptModes;
    }
    void restoreDesktop() override { ++restores; }
    QSize desktopSize() override { return desktop; }
};

inline DisplayMode displayMode(int width, int height, int bits, int rate, int id = 0)
{
    DisplayMode m;
    m.width = width;
    m.height = height;
    m.bitsPerPixel = bits;
    m.refreshRate = rate;
    m.nativeId = id;
    return m;
}
