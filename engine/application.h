#pragma once
// The engine's application object: owns the one OpenGL window, the console and
// the sound system, keeps the top-level widget windows in drawing order, holds
// the input state the widget toolkit routes by (grabs, focus, hover, cursor),
// chooses and applies the screen mode, and drives everything from one 1 ms
// timer. The game's application class derives from it and fills in the hooks.
//
// This is not Qt's application object: the game builds its GApplication first
// and then the QApplication, and init() needs the QApplication to exist.

#include "engine/displaymodes.h"
#include "engine/drevanik.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <memory>

class Console;
class GLWindow;
class GMouseEvent;
class GWheelEvent;
class GWidget;
class QKeyEvent;

// Draws the mouse cursor with the model-view origin already moved to the
// cursor position.
using CursorDrawFunc = void (*)();

// The start-up log. No log file is written: lines go to the log sink, which
// is silent unless the environment variable "PELTORIN_LOG" is set (then they
// go to standard output). Tests install a sink of their own.
using LogSink = void (*)(const QString &text);
void logPrint(const QString &line);   // with a line end
void logPrintRaw(const QString &text); // without
// Installs sink (null restores the default) and returns the previous one.
LogSink setLogSink(LogSink sink);

struct VideoResolution {
    int width;
    int height;
};

class GApplication : public Drevanik {
    Q_OBJECT
public:
    static constexpr int ResolutionCount = 18;
    static constexpr int ModeCount = ResolutionCount * 2; // 16- and 32-bit entry per size
    static const VideoResolution resolutions[ResolutionCount];

    // Sets the process-wide pointer; creates nothing (the window, console and
    // sound system come with init()).
    GApplication();
    ~GApplication() override;
    GApplication(const GApplication &) = delete;
    GApplication &operator=(const GApplication &) = delete;

    // The start-up sequence: console, mode table, OpenGL window, extension
    // check, sound system, fonts, initialize(), the 1 ms timer, restartVideo().
    // A missing OpenGL or a missing extension ends the process (exit code 1).
    bool init();

    // The display-mode layer; init() creates the real one unless one was set.
    void setDisplayModes(std::unique_ptr<DisplayModes> layer);
    DisplayModes *displayModeLayer() const { return displayModes.get(); }
    // Clears the mode table, writes the 18 sizes into both entries of each
    // pair and fills in what the display offers: the first size whose 16-bit
    // (else 32-bit) entry has that size, a stored refresh rate not above the
    // mode's and the mode's exact depth takes the mode, so every entry ends
    // with the highest rate offered (the later mode winning a tie).
    void enumerateModes();
    // Entry of the table: resolution index x 2 + depth index (0: 16 bits, 1: 32).
    static int modeEntry(int resolution, int depth) { return resolution * 2 + depth; }

    // Hooks (the base versions do nothing unless stated).
    virtual QString caption(); // "Zorvamet"
    virtual void initialize();
    virtual void shutdown();
    virtual void createFonts(); // loads VQ and "Arial"
    virtual void keyPressFilter(QKeyEvent *event);   // accept the event to consume it
    virtual void keyReleaseFilter(QKeyEvent *event); // likewise
    virtual void unhandledKeyPress(QKeyEvent *event);
    virtual void unhandledKeyRelease(QKeyEvent *event);
    virtual void unhandledMousePress(GMouseEvent *event); // drawing-space position
    virtual void unhandledMouseRelease(GMouseEvent *event);
    virtual void unhandledWheel(GWheelEvent *event);
    virtual void videoModeAboutToChange();
    virtual void videoModeChanged();
    // The window lost the keyboard (another window took it): the releases
    // of keys held now go elsewhere.
    virtual void inputFocusLost();

    // Paints a frame now (with buffer swap), then updates the sound system.
    void repaint();
    void swapBuffers();
    // The window's picture as shown, top row first, ARGB32.
    QImage grabScreen();
    // Opens a web address; on success the window takes the keyboard back.
    bool openUrl(const QString &text);

    // The top-level window list, first entry at the bottom. Stay-on-top
    // windows are kept above all others.
    void addWindow(GWidget *window);
    void removeWindow(GWidget *window);
    void raiseOnTop(GWidget *window);
    void raise(GWidget *window);
    // close() on every window, bottom to top (a window closed earlier may
    // delete or re-raise others: the walk goes over guarded pointers).
    void closeAll();
    // close() on every visible Popup window except one.
    void closePopups(GWidget *except = nullptr);
    // Deletes every window still listed, the topmost first, with the GL
    // context current (their pictures belong to it). Windows made on first
    // use by other windows go this way when the application ends.
    void deleteWindows();

    // Where restartVideo() put the window the last time it went windowed.
    QRect windowGeometry() const { return windowRect; }

    // The objects.
    GLWindow *glWindow = nullptr;
    float fps = 0.0f;
    QList<GWidget *> windows;

    // Input state; ~GWidget clears every pointer that names the widget.
    GWidget *mouseGrabber = nullptr;
    GWidget *keyboardGrabber = nullptr;
    GWidget *focusWidget = nullptr;
    GWidget *hoverWidget = nullptr;
    GWidget *hoverCandidate = nullptr;

    // Cursor in drawing-space units (4000 x 3000), and before the last real move.
    int cursorX = 0;
    int cursorY = 0;
    int lastCursorX = 0;
    int lastCursorY = 0;
    Qt::MouseButtons buttons = Qt::NoButton;
    CursorDrawFunc defaultCursorDraw = nullptr;
    CursorDrawFunc cursorDraw = nullptr;
    bool cursorVisible = true;
    bool autoRepaint = false;

    // The video-mode table and the selected mode.
    DisplayMode modes[ModeCount];
    quint8 modeSupported[ModeCount] = {};
    int modeIndex = 9;  // resolution, 0..17
    int depthIndex = 1; // 0: 16 bits, 1: 32 bits
    int fullscreen = 0; // requested
    int screenWidth = 0;
    int screenHeight = 0;
    bool fullscreenActive = false;

    // quit() was called (an event loop then ends, or, asked outside every
    // event loop, the application's loop is not to start).
    bool quitAsked() const { return m_quitAsked; }

public slots:
    // Ends the running event loop. Outside every event loop it only records
    // the request: Qt would otherwise mark the thread as quitting, and every
    // event loop started later would return at once without running.
    void quit();
    // Applies the selected mode: full screen when requested and the display
    // takes it, else a window of the table's size centred on the desktop.
    void restartVideo();
    void changeFullscreen();

protected:
    void timerEvent(QTimerEvent *event) override;
    // A start-up failure: the line on standard error, the message box
    // (showStartupError), then exit code 1.
    virtual void fatalStartupError(const QString &text);
    // The message box of a start-up failure; returns when it is closed.
    virtual void showStartupError(const QString &text);

private:
    void placeWindowed();
    void updateSound();

    std::unique_ptr<DisplayModes> displayModes;
    std::unique_ptr<Console> ownConsole;
    bool ownsSound = false;
    int timerId = 0;
    QRect windowRect;
    bool m_quitAsked = false;
    bool m_quitSignals = false;
};

// The one application, set by its constructor.
extern GApplication *gApp;
