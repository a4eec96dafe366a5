/*
 * Routes the start-up log to a sink and implements GApplication. init() builds the console, the
 * quit-signal handlers, the display-mode layer and its mode table, then a hidden OpenGL window,
 * checks the extensions, and creates the sound system and fonts. After the game's initialize()
 * hook it starts the 1 ms timer and applies the mode with restartVideo(). Each timer tick updates
 * the sound and, when autoRepaint is set, repaints. The window list keeps ordinary windows below
 * stay-on-top ones, and the destructor tears things down in reverse: signals, timer, windows,
 * sound, input pointers, GL window, desktop mode.
 */
#include "engine/application.h"

#include "engine/console.h"
#include "engine/font.h"
#include "engine/glwindow.h"
#include "engine/image.h"
#include "engine/platform_gl.h"
#include "engine/platform_signals.h"
#include "engine/platform_url.h"
#include "engine/sound.h"
#include "engine/widget.h"

#include <QCoreApplication>
#include <QGLFormat>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QTimerEvent>
#include <QVarLengthArray>
#include <cstdio>
#include <cstdlib>

// Set by the constructor and cleared by the destructor only while it still names that object.
GApplication *gApp = nullptr;

// ---- log ----

namespace {
// Converts to the local 8-bit encoding and flushes after every write, so each piece shows at once,
// including the unfinished "checking ... " lines.
void stdoutSink(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// The static local reads the environment variable only on the first call, so setting it later
// changes nothing.
LogSink defaultSink()
{
    static const LogSink sink = qEnvironmentVariableIsSet("PELTORIN_LOG") ? stdoutSink : nullptr;
    return sink;
}

// g_logSinkSet tells an installed sink apart from the default; while it is false the
// environment-chosen sink applies.
LogSink g_logSink = nullptr;
bool g_logSinkSet = false;

LogSink currentSink()
{
    return g_logSinkSet ? g_logSink : defaultSink();
}
} // namespace

// With no sink, the line is dropped.
void logPrint(const QString &line)
{
    if (const LogSink sink = currentSink())
        sink(line + QLatin1Char('\n'));
}

void logPrintRaw(const QString &text)
{
    if (const LogSink sink = currentSink())
        sink(text);
}

// Returns the effective sink, which may be the default stdout sink rather than null; passing that
// back installs it explicitly.
LogSink setLogSink(LogSink sink)
{
    const LogSink previous = currentSink();
    g_logSink = sink;
    g_logSinkSet = sink != nullptr;
    return previous;
}

// ---- GApplication ----

const VideoResolution GApplication::resolutions[GApplication::ResolutionCount] = {
    {320, 200},   {320, 240},   {400, 300},   {480, 360},   {512, 384},   {640, 400},
    {640, 480},   {800, 600},   {848, 480},   {1024, 768},  {1152, 864},  {1280, 960},
    {1280, 1024}, {1600, 1200}, {1920, 1080}, {1920, 1200}, {1920, 1440}, {2048, 1536},
};

// Gives both entries of each pair the same size before any enumeration, e.g. i = 19 reads
// resolutions[9], 1024 x 768, as the 32-bit entry.
GApplication::GApplication()
{
    gApp = this;
    for (int i = 0; i < ModeCount; ++i) {
        modes[i].width = resolutions[i / 2].width;
        modes[i].height = resolutions[i / 2].height;
    }
}

GApplication::~GApplication()
{
    if (m_quitSignals)
        removeQuitSignals();
    if (timerId)
        killTimer(timerId);
    // The windows still listed go with us, before the sound system and the
    // GL window they may use.
    deleteWindows();
    // Only a sound system made by init() is deleted here.
    if (ownsSound && soundSystem)
        delete soundSystem;
    mouseGrabber = keyboardGrabber = focusWidget = hoverWidget = hoverCandidate = nullptr;
    // A widget cannot outlive Qt's application object: when that went first
    // (the game builds it after us), the window is left to the process exit.
    if (QCoreApplication::instance())
        delete glWindow;
    glWindow = nullptr;
    if (displayModes)
        displayModes->restoreDesktop();
    if (gApp == this)
        gApp = nullptr;
}

void GApplication::setDisplayModes(std::unique_ptr<DisplayModes> layer)
{
    displayModes = std::move(layer);
}

// Example: an offered 1024 x 768 at 32 bits and 60 Hz fails the 16-bit test at r = 9 and fills
// entry 19. A later 75 Hz mode replaces it, while a later 50 Hz one does not.
void GApplication::enumerateModes()
{
    for (int i = 0; i < ModeCount; ++i) {
        modes[i] = DisplayMode();
        modes[i].width = resolutions[i / 2].width;
        modes[i].height = resolutions[i / 2].height;
        modeSupported[i] = 0;
    }
    if (!displayModes)
        return;
    const QVector<DisplayMode> offered = displayModes->modes();
    for (const DisplayMode &mode : offered) {
        for (int r = 0; r < ResolutionCount; ++r) {
            int entry = -1;
            for (int depth = 0; depth < 2 && entry < 0; ++depth) {
                const DisplayMode &stored = modes[modeEntry(r, depth)];
                if (stored.width == mode.width && stored.height == mode.height &&
                    stored.refreshRate <= mode.refreshRate &&
                    mode.bitsPerPixel == (depth == 0 ? 16 : 32))
                    entry = modeEntry(r, depth);
            }
            if (entry >= 0) {
                modes[entry] = mode;
                modeSupported[entry] = 1;
                // A mode fills at most one entry; the 18 sizes are distinct, so only one r can
                // match.
                break;
            }
        }
    }
}

bool GApplication::init()
{
    logPrint(QString());
    logPrint(QStringLiteral("log started"));
    logPrint(QString());
    logPrintRaw(QStringLiteral("checking OpenGL support... "));
    // Checked before anything is created, so this failure leaves no window behind.
    if (!QGLFormat::hasOpenGL()) {
        logPrint(QStringLiteral("fail"));
        fatalStartupError(QStringLiteral("This system has no OpenGL support"));
        return false;
    }
    logPrint(QStringLiteral("done"));

    // A console set beforehand is kept; otherwise ownConsole holds the one made here.
    if (!console)
        ownConsole = std::make_unique<Console>();
    // Ctrl+C, kill or a logout end the game as "quit" does.
    installQuitSignals([this] { quit(); });
    // Tells the destructor to remove the handlers.
    m_quitSignals = true;

    mouseGrabber = keyboardGrabber = focusWidget = hoverWidget = hoverCandidate = nullptr;
    buttons = Qt::NoButton;
    fullscreenActive = false;
    autoRepaint = true;
    // A layer given earlier through setDisplayModes() is kept.
    if (!displayModes)
        displayModes = createDisplayModes();
    enumerateModes();

    logPrintRaw(QStringLiteral("creating OpenGL window... "));
    glWindow = new GLWindow();
    logPrint(QStringLiteral("done"));
    // The engine draws its own cursor; the window stays out of sight until
    // restartVideo() places it.
    glWindow->setCursor(Qt::BlankCursor);
    // A 200 x 0 window placed above the screen can be shown, letting GL initialize, without being
    // seen.
    glWindow->resize(200, 0);
    glWindow->move(0, -1000);
    glWindow->setWindowTitle(caption());

    logPrint(QStringLiteral("starting initializing OpenGL"));
    glWindow->show();
    // The context must exist before makeCurrent() and the extension check.
    glWindow->ensureInitialized();
    logPrint(QStringLiteral("finished initializing OpenGL"));

    logPrintRaw(QStringLiteral("initializing rtt extensions... "));
    glWindow->makeCurrent();
    if (!glWindow->glReady() || !checkExtensions(renderTargetExtensions)) {
        logPrint(QStringLiteral("fail"));
        fatalStartupError(
            QStringLiteral("Can't initialize OpenGL extensions. Minimum requiments GeForce."));
        return false;
    }
    logPrint(QStringLiteral("done"));

    // ownsSound marks the system made here as one the destructor deletes.
    if (!soundSystem) {
        new SoundSystem();
        ownsSound = true;
    }

    logPrintRaw(QStringLiteral("creating fonts... "));
    createFonts();
    logPrint(QStringLiteral("done"));

    initialize();

    // Started after initialize(), so the first tick finds the game's setup done.
    timerId = startTimer(1, Qt::PreciseTimer);
    restartVideo();
    return true;
}

// The text goes to standard error before the message box, so it is kept even if no box can be
// shown. In this base version the call does not return.
void GApplication::fatalStartupError(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    showStartupError(text);
    std::exit(1);
}

void GApplication::showStartupError(const QString &text)
{
    QMessageBox::information(nullptr, caption(), text);
}

QString GApplication::caption()
{
    return QStringLiteral("Zorvamet");
}

void GApplication::initialize() {}
void GApplication::shutdown() {}

void GApplication::createFonts()
{
    GFont::load(QStringLiteral("VQ"));
    GFont::load(QStringLiteral("Arial"));
}

void GApplication::keyPressFilter(QKeyEvent *) {}
void GApplication::keyReleaseFilter(QKeyEvent *) {}
void GApplication::unhandledKeyPress(QKeyEvent *) {}
void GApplication::unhandledKeyRelease(QKeyEvent *) {}
void GApplication::inputFocusLost() {}
void GApplication::unhandledMousePress(GMouseEvent *) {}
void GApplication::unhandledMouseRelease(GMouseEvent *) {}
void GApplication::unhandledWheel(GWheelEvent *) {}
void GApplication::videoModeAboutToChange() {}
void GApplication::videoModeChanged() {}

void GApplication::quit()
{
    logPrint(QStringLiteral("quiting"));
    m_quitAsked = true;
    // Outside every event loop only the flag is set; QCoreApplication::quit() there would make
    // later loops return at once.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::quit();
}

void GApplication::changeFullscreen()
{
    fullscreen = fullscreen ? 0 : 1;
    restartVideo();
}

// Out-of-range indices are clamped first; e.g. modeIndex 9 and depthIndex 1 give entry 19, 1024 x
// 768. A refused full-screen request falls back to a window of the same size.
void GApplication::restartVideo()
{
    fullscreenActive = false;
    modeIndex = qBound(0, modeIndex, ResolutionCount - 1);
    depthIndex = qBound(0, depthIndex, 1);
    const int entry = modeEntry(modeIndex, depthIndex);
    static const QString refused =
        QStringLiteral("   can't go in fullscreen with this resolution");
    if (fullscreen && !modeSupported[entry]) {
        consolePrint(refused);
        fullscreen = 0;
    }
    screenWidth = modes[entry].width;
    screenHeight = modes[entry].height;

    videoModeAboutToChange();
    if (fullscreen) {
        if (displayModes && displayModes->setMode(modes[entry])) {
            if (glWindow) {
                glWindow->showNormal();
                // The window covers the screen of the new mode itself: a
                // window manager may or may not resize a full-screen window,
                // and the window of a game started full screen has no size
                // yet (it would never be mapped).
                glWindow->setGeometry(0, 0, screenWidth, screenHeight);
                glWindow->showFullScreen();
            }
            videoModeChanged();
            fullscreenActive = true;
            return;
        }
        // The display refused the mode: the same size in a window.
        consolePrint(refused);
        fullscreen = 0;
    }
    placeWindowed();
    videoModeChanged();
}

void GApplication::placeWindowed()
{
    if (glWindow)
        glWindow->showNormal();
    // Without a layer both stay default: QSize() is -1 x -1, so the size test sends the window to
    // the origin.
    QSize desktop;
    QPoint origin;
    if (displayModes) {
        displayModes->restoreDesktop();
        desktop = displayModes->desktopSize();
        origin = displayModes->desktopOrigin();
    }
    // Centred on the desktop (the primary monitor of several), or at its
    // corner when it does not fit.
    QPoint at = origin + QPoint((desktop.width() - screenWidth) / 2, (desktop.height() - screenHeight) / 2);
    // Example: on a 1920 x 1080 desktop, 1024 x 768 lands at origin + (448, 156).
    if (screenWidth > desktop.width() || screenHeight > desktop.height())
        at = origin;
    windowRect = QRect(at, QSize(screenWidth, screenHeight));
    if (glWindow)
        glWindow->setGeometry(windowRect);
}

void GApplication::timerEvent(QTimerEvent *event)
{
    // Timers other than the 1 ms one go to the base class.
    if (event->timerId() != timerId) {
        Drevanik::timerEvent(event);
        return;
    }
    updateSound();
    if (autoRepaint)
        repaint();
}

void GApplication::updateSound()
{
    if (soundSystem)
        soundSystem->update();
}

void GApplication::repaint()
{
    // Nothing is painted while the window is hidden; the sound is updated either way.
    if (glWindow && glWindow->isVisible())
        glWindow->updateGL();
    updateSound();
}

void GApplication::swapBuffers()
{
    if (glWindow)
        glWindow->swapBuffers();
}

QImage GApplication::grabScreen()
{
    if (!glWindow)
        return QImage();
    // Read as R, G, B, A per pixel; ARGB32 keeps B, G, R, A in memory.
    GImage picture(glWindow->grabFrame());
    // The frame holds R, G, B, A bytes; swapping red and blue gives the B, G, R, A byte order of
    // ARGB32.
    picture.swapRedBlue();
    return picture.image();
}

bool GApplication::openUrl(const QString &text)
{
    if (!platformOpenUrl(text))
        return false;
    if (glWindow) {
        glWindow->activateWindow();
        glWindow->setFocus();
    }
    return true;
}

// ---- window list ----

namespace {
// The index of the first stay-on-top window, or the list size when there is none; ordinary windows
// are inserted there.
int firstStayOnTop(const QList<GWidget *> &list)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i)->testFlag(GWidget::StayOnTop))
            return i;
    }
    return list.size();
}

using WindowRefs = QVarLengthArray<QPointer<GWidget>, 32>;
} // namespace

void GApplication::addWindow(GWidget *window)
{
    // Null and already-listed windows are ignored.
    if (!window || windows.contains(window))
        return;
    if (window->testFlag(GWidget::StayOnTop))
        windows.append(window);
    else
        windows.insert(firstStayOnTop(windows), window);
}

void GApplication::removeWindow(GWidget *window)
{
    // Only the mouse grab is dropped here; the other input pointers are left as they are.
    if (mouseGrabber == window)
        mouseGrabber = nullptr;
    windows.removeOne(window);
}

void GApplication::raiseOnTop(GWidget *window)
{
    // A window not in the list is left out.
    if (!windows.removeOne(window))
        return;
    windows.append(window);
}

void GApplication::raise(GWidget *window)
{
    if (!windows.removeOne(window))
        return;
    // A stay-on-top window raised this way goes to the bottom of the stay-on-top group, so the
    // ordering rule holds.
    windows.insert(firstStayOnTop(windows), window);
}

void GApplication::closeAll()
{
    // A guarded copy is walked because close() may delete or reorder windows; deleted ones read as
    // null and are skipped.
    WindowRefs refs;
    for (GWidget *w : qAsConst(windows))
        refs.append(w);
    for (const QPointer<GWidget> &w : refs) {
        if (w)
            w->close();
    }
}

void GApplication::deleteWindows()
{
    if (!windows.isEmpty() && glWindow && glWindow->glReady())
        glWindow->makeCurrent();
    // Each window leaves the list in its destructor, and so does every other
    // window it deletes.
    while (!windows.isEmpty())
        delete windows.last();
    mouseGrabber = keyboardGrabber = focusWidget = hoverWidget = hoverCandidate = nullptr;
}

void GApplication::closePopups(GWidget *except)
{
    // Guarded copy for the same reason as in closeAll().
    WindowRefs refs;
    for (GWidget *w : qAsConst(windows))
        refs.append(w);
    for (const QPointer<GWidget> &w : refs) {
        if (w && w != except && w->testFlag(GWidget::Popup) && !w->testFlag(GWidget::Hidden))
            w->close();
    }
}
