/*
 * Offers two display-mode layers behind one interface. One reads Qt's primary screen and can only
 * confirm the current size and depth; the other drives XRandR over its own X connection.
 * createDisplayModes picks XRandR only on the xcb platform when the server has the extension. The
 * XRandR layer records the desktop's configuration on its first real switch and restores it on
 * restoreDesktop or destruction. While switched it reports the saved desktop size instead of the
 * current screen.
 */
#include "engine/displaymodes.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

// X headers last: they define macros (None, Bool, Status...) that Qt headers
// must not see.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

int bitsPerPixelForDepth(int depth)
{
    // Example: depth 24 gives 32; depth 16 or 30 passes through unchanged.
    return depth == 24 ? 32 : depth;
}

namespace {

// Qt's primary screen: reports its one mode and accepts only that mode.
class ScreenDisplayModes : public DisplayModes {
public:
    QVector<DisplayMode> modes() override
    {
        QVector<DisplayMode> list;
        if (const QScreen *screen = primaryScreen()) {
            DisplayMode mode;
            mode.width = screen->size().width();
            mode.height = screen->size().height();
            mode.bitsPerPixel = bitsPerPixelForDepth(screen->depth());
            // Rounded to whole hertz.
            mode.refreshRate = qRound(screen->refreshRate());
            mode.nativeId = 0;
            list.append(mode);
        }
        return list;
    }

    bool setMode(const DisplayMode &mode) override
    {
        const QScreen *screen = primaryScreen();
        // Refresh rate is not compared, so any rate at the current size and depth is accepted.
        return screen && screen->size() == QSize(mode.width, mode.height) &&
               bitsPerPixelForDepth(screen->depth()) == mode.bitsPerPixel;
    }

    void restoreDesktop() override {}

    QSize desktopSize() override
    {
        const QScreen *screen = primaryScreen();
        return screen ? screen->size() : QSize();
    }

    QPoint desktopOrigin() override
    {
        const QScreen *screen = primaryScreen();
        return screen ? screen->geometry().topLeft() : QPoint(0, 0);
    }

private:
    static QScreen *primaryScreen()
    {
        // Null without a QGuiApplication, so a core-only process reports no modes and an empty
        // size.
        return qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                   ? QGuiApplication::primaryScreen()
                   : nullptr;
    }
};

// XRandR's screen configurations: one mode per (size, refresh rate) at the
// screen's depth (X cannot change the depth of a running screen).
class XRandrDisplayModes : public DisplayModes {
public:
    explicit XRandrDisplayModes(Display *display)
        : dpy(display), root(DefaultRootWindow(display)),
          bitsPerPixel(bitsPerPixelForDepth(DefaultDepth(display, DefaultScreen(display))))
    {
        int major = 0;
        int minor = 0;
        // Monitor queries need RandR 1.5 or later; older servers fall back to the whole screen.
        hasMonitors = XRRQueryVersion(dpy, &major, &minor) && (major > 1 || (major == 1 && minor >= 5));
    }

    ~XRandrDisplayModes() override
    {
        // Restored before the connection closes, since restoring needs it.
        restoreDesktop();
        XCloseDisplay(dpy);
    }

    QVector<DisplayMode> modes() override
    {
        QVector<DisplayMode> list;
        XRRScreenConfiguration *config = XRRGetScreenInfo(dpy, root);
        if (!config)
            return list;
        int sizeCount = 0;
        const XRRScreenSize *sizes = XRRConfigSizes(config, &sizeCount);
        for (int i = 0; sizes && i < sizeCount; ++i) {
            int rateCount = 0;
            const short *rates = XRRConfigRates(config, i, &rateCount);
            DisplayMode mode;
            mode.width = sizes[i].width;
            mode.height = sizes[i].height;
            mode.bitsPerPixel = bitsPerPixel;
            mode.nativeId = i;
            // A size with no listed rates still yields one mode, with refresh rate 0.
            if (!rates || rateCount <= 0) {
                list.append(mode);
                continue;
            }
            // One entry per rate: sizes with rates {60, 75} and {60} yield three modes, each
            // carrying its size index as nativeId.
            for (int r = 0; r < rateCount; ++r) {
                mode.refreshRate = rates[r];
                list.append(mode);
            }
        }
        XRRFreeScreenConfigInfo(config);
        return list;
    }

    bool setMode(const DisplayMode &mode) override
    {
        if (mode.bitsPerPixel != bitsPerPixel)
            return false;
        XRRScreenConfiguration *config = XRRGetScreenInfo(dpy, root);
        if (!config)
            return false;
        int sizeCount = 0;
        const XRRScreenSize *sizes = XRRConfigSizes(config, &sizeCount);
        // Rejects a nativeId that is out of range or no longer names a size of these pixels.
        if (!sizes || mode.nativeId < 0 || mode.nativeId >= sizeCount ||
            sizes[mode.nativeId].width != mode.width ||
            sizes[mode.nativeId].height != mode.height) {
            XRRFreeScreenConfigInfo(config);
            return false;
        }
        Rotation rotation = 0;
        const SizeID current = XRRConfigCurrentConfiguration(config, &rotation);
        const short currentRate = XRRConfigCurrentRate(config);
        // Only the first switch records the desktop, so later switches still restore the original
        // mode.
        if (!switched) {
            originalSize = current;
            originalRotation = rotation;
            originalRate = currentRate;
            originalPixels = QSize(sizes[current].width, sizes[current].height);
        }
        bool ok = true;
        // Refresh rate 0 keeps the current rate.
        const short rate = mode.refreshRate > 0 ? short(mode.refreshRate) : currentRate;
        // Nothing is sent when size and rate already match; success then does not mark the display
        // as switched.
        if (SizeID(mode.nativeId) != current || rate != currentRate) {
            ok = XRRSetScreenConfigAndRate(dpy, config, root, SizeID(mode.nativeId), rotation, rate,
                                           CurrentTime) == RRSetConfigSuccess;
            // Waits for the server to handle the request, so the change has taken effect when
            // setMode returns.
            XSync(dpy, False);
            if (ok)
                switched = true;
        }
        XRRFreeScreenConfigInfo(config);
        return ok;
    }

    void restoreDesktop() override
    {
        if (!switched)
            return;
        // Cleared first, so restoring happens at most once per switch.
        switched = false;
        XRRScreenConfiguration *config = XRRGetScreenInfo(dpy, root);
        if (!config)
            return;
        XRRSetScreenConfigAndRate(dpy, config, root, originalSize, originalRotation, originalRate,
                                  CurrentTime);
        XSync(dpy, False);
        XRRFreeScreenConfigInfo(config);
    }

    QSize desktopSize() override
    {
        // While switched, the screen reports the new mode, so the saved desktop size is returned
        // instead.
        if (switched)
            return originalPixels;
        return primaryMonitor().size();
    }

    QPoint desktopOrigin() override
    {
        return switched ? QPoint(0, 0) : primaryMonitor().topLeft();
    }

private:
    // The screen spans every monitor of the desktop: the primary monitor
    // (the first active one when none is), or the whole screen when the
    // server lists no monitors.
    QRect primaryMonitor()
    {
        const int screen = DefaultScreen(dpy);
        const QRect whole(0, 0, DisplayWidth(dpy, screen), DisplayHeight(dpy, screen));
        if (!hasMonitors)
            return whole;
        int count = 0;
        // True asks only for active monitors.
        XRRMonitorInfo *monitors = XRRGetMonitors(dpy, root, True, &count);
        QRect chosen;
        for (int i = 0; monitors && i < count; ++i) {
            const QRect r(monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height);
            if (r.isEmpty())
                continue;
            // The primary monitor wins outright; otherwise the first non-empty one is kept.
            if (monitors[i].primary) {
                chosen = r;
                break;
            }
            if (chosen.isNull())
                chosen = r;
        }
        if (monitors)
            XRRFreeMonitors(monitors);
        return chosen.isNull() ? whole : chosen;
    }

    Display *dpy;
    Window root;
    int bitsPerPixel;
    bool hasMonitors = false;
    bool switched = false;
    SizeID originalSize = 0;
    Rotation originalRotation = 0;
    short originalRate = 0;
    QSize originalPixels;
};

} // namespace

std::unique_ptr<DisplayModes> createScreenDisplayModes()
{
    return std::make_unique<ScreenDisplayModes>();
}

std::unique_ptr<DisplayModes> createDisplayModes()
{
    // XRandR is tried only on Qt's xcb platform, over a separate connection that is closed again
    // when the extension is missing.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (Display *display = XOpenDisplay(nullptr)) {
            int eventBase = 0;
            int errorBase = 0;
            if (XRRQueryExtension(display, &eventBase, &errorBase))
                return std::make_unique<XRandrDisplayModes>(display);
            XCloseDisplay(display);
        }
    }
    return createScreenDisplayModes();
}
