#pragma once
// The program's only native window: an OpenGL widget on which every toolkit
// window, the game view and the cursor are drawn. It turns native mouse,
// wheel and key events into events in the 4000 x 3000 drawing space and
// routes them to the top-level windows or to the application's hooks; its
// paint routine is the frame.

#include <QGLWidget>
#include <QPoint>
#include <QSize>

#include <QRect>

class GMouseEvent;
class GWheelEvent;
class GWidget;
class QKeyEvent;

// The last 40 frame intervals in milliseconds, newest first, and the frame
// rate computed from them: 39000 / their sum (0 while they sum to 0).
class FrameRate {
public:
    static constexpr int Frames = 40;

    // Records a frame at now (ms) and returns the frame rate.
    float frame(qint64 now);

private:
    quint32 intervals[Frames] = {};
    quint64 sum = 0;
    qint64 previous = 0;
    bool started = false;
};

// Where the drawing space lies in a window of the given pixel size. It fills
// the window of every shape the video modes have, from 5:4 (1280 x 1024) to
// 16:9 (1920 x 1080), stretched as those modes stretch it; a window wider or
// taller than these (one the window manager made 21:9, 32:9 or portrait)
// shows it at the nearest of those shapes, centred between black bars, so
// that circles stay near round and text keeps its proportions.
QRect drawingArea(const QSize &window);

// Native input in window pixels, routed through the application's window
// list and hooks. Needs no GL context: the window hands it native events, and
// tests drive it directly.
class InputRouter {
public:
    void setWindowSize(const QSize &pixels) { pixelSize = pixels; }
    QSize windowSize() const { return pixelSize; }

    // A window coordinate scaled into drawing-space units (value x units /
    // size, truncated); a size below 1 counts as 1.
    static int toUnits(int value, int units, int size);
    // A window pixel in drawing units through the drawing area; a pixel on a
    // black bar counts as the drawing area's nearest edge.
    QPoint toDrawing(const QPoint &pixel) const;

    void mouseMove(const QPoint &pixel, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void mousePress(Qt::MouseButton button, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void mouseRelease(Qt::MouseButton button, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void mouseDoubleClick(Qt::MouseButton button,
                          Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void wheel(const QPoint &pixel, int delta, Qt::Orientation orientation = Qt::Vertical,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // A key press or release, its key already in the stored form.
    void key(QKeyEvent *event);
    // Ends, as releases here, the buttons held by the router that the window
    // system says were let go: their releases went elsewhere while the
    // window was away (minimised or hidden with a button down).
    void dropLostButtons(Qt::MouseButtons held);
    // A move to the current cursor position that does not move the cursor:
    // hover and cursor follow widgets that move under a still mouse.
    void syntheticMove();

    // False only while the synthetic move is delivered.
    bool realMouse = true;

private:
    GWidget *target() const;
    void routePress(GMouseEvent &event);
    void routeRelease(GMouseEvent &event);

    QSize pixelSize;
};

class GLWindow : public QGLWidget {
public:
    GLWindow();
    ~GLWindow() override;

    InputRouter input;
    // True while the window minimises itself after losing the focus in full screen.
    bool changingMode = false;
    // True while the game is in the background with the desktop's mode given
    // back: the focus coming back applies the full-screen mode again.
    bool modeGivenBack = false;
    FrameRate frameRate;

    // True once initializeGL has run.
    bool glReady() const { return initialized; }
    // Runs initializeGL now when showing the window did not.
    void ensureInitialized();
    // Draws the frame once more into the back buffer and reads it: RGBA
    // bytes in memory, top row first.
    QImage grabFrame();

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void closeEvent(QCloseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Tab is a key like any other, not focus navigation.
    bool focusNextPrevChild(bool next) override;

private:
    // Every window tree, bottom to top, then the cursor.
    void drawScene();
    // The viewport on the drawing area of a surface of this size.
    void setDrawingViewport(const QSize &surface);
    void routeKey(QKeyEvent *event);

    bool initialized = false;
    bool cursorPlaced = false; // the first size has put the cursor in its corner
};
