#pragma once
// The display-mode layer: which screen modes the display offers, switching to
// one for full screen and back to the desktop. On X it talks to XRandR; on
// any other platform (or without the extension) it only reports the screen
// as Qt sees it and can "switch" to nothing but the current mode. Tests fake
// it through the same interface.

#include <QPoint>
#include <QSize>
#include <QVector>
#include <memory>

struct DisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int refreshRate = 0; // Hz, 0 when unknown
    // The layer's own handle of the mode (for XRandR the size index); only
    // the layer that reported the mode reads it.
    int nativeId = -1;

    bool operator==(const DisplayMode &o) const
    {
        return width == o.width && height == o.height && bitsPerPixel == o.bitsPerPixel &&
               refreshRate == o.refreshRate;
    }
};

class DisplayModes {
public:
    virtual ~DisplayModes() = default;
    // Every mode the display offers, in the display's own order.
    virtual QVector<DisplayMode> modes() = 0;
    // Switches the display to mode for full screen; false when refused.
    virtual bool setMode(const DisplayMode &mode) = 0;
    // Puts back the mode the desktop had before the first setMode.
    virtual void restoreDesktop() = 0;
    // The desktop's size in pixels (the mode before any switch): on a
    // display of several monitors, the primary monitor's.
    virtual QSize desktopSize() = 0;
    // Where that desktop begins on the screen: the primary monitor's corner.
    virtual QPoint desktopOrigin() { return QPoint(0, 0); }
};

// Bits per pixel of a screen of the given colour depth: a 24-bit X visual
// keeps its pixels in 32 bits.
int bitsPerPixelForDepth(int depth);

// The layer for this process: XRandR when Qt runs on X and the server has the
// extension, else the Qt screen layer.
std::unique_ptr<DisplayModes> createDisplayModes();
// The layer over Qt's primary screen alone (no mode switching).
std::unique_ptr<DisplayModes> createScreenDisplayModes();
