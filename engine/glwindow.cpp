#include "engine/glwindow.h"

#include "engine/application.h"
#include "engine/clock.h"
#include "engine/events.h"
#include "engine/painter.h"
#include "engine/platform_keys.h"
#include "engine/sound.h"
#include "engine/widget.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QVarLengthArray>
#include <QWheelEvent>
#include <algorithm>

namespace {
constexpr int ScreenUnitsX = 4000;
constexpr int ScreenUnitsY = 3000;

using WindowRefs = QVarLengthArray<QPointer<GWidget>, 32>;

void snapshotWindows(WindowRefs &out)
{
    out.reserve(gApp->windows.size());
    for (GWidget *w : qAsConst(gApp->windows))
        out.append(w);
}

// The window's rectangle on the drawing space, edges included.
bool hits(const GWidget *w, const QPoint &p)
{
    return p.x() >= w->left && p.x() <= w->right && p.y() >= w->top && p.y() <= w->bottom;
}

bool deliver(GWidget *w, GMouseEvent &event)
{
    return QCoreApplication::sendEvent(w, &event);
}
} // namespace

// ---- FrameRate ----

float FrameRate::frame(qint64 now)
{
    if (!started) {
        started = true;
        previous = now;
    }
    const qint64 elapsed = now - previous;
    const quint32 interval = elapsed < 0 ? 0u : elapsed > 0xffffffffLL ? 0xffffffffu : quint32(elapsed);
    previous = now;
    sum -= intervals[Frames - 1];
    for (int i = Frames - 1; i > 0; --i)
        intervals[i] = intervals[i - 1];
    intervals[0] = interval;
    sum += interval;
    return sum == 0 ? 0.0f : float(39000.0 / double(sum));
}

// ---- the drawing area ----

QRect drawingArea(const QSize &window)
{
    const qint64 w = window.width(), h = window.height();
    if (w < 1 || h < 1)
        return QRect(QPoint(0, 0), window);
    // Widest: 16:9; narrowest: 5:4.
    if (w * 9 > h * 16) {
        const int width = int(std::max<qint64>(1, h * 16 / 9));
        return QRect(int((w - width) / 2), 0, width, int(h));
    }
    if (w * 4 < h * 5) {
        const int height = int(std::max<qint64>(1, w * 4 / 5));
        return QRect(0, int((h - height) / 2), int(w), height);
    }
    return QRect(0, 0, int(w), int(h));
}

// ---- InputRouter ----

int InputRouter::toUnits(int value, int units, int size)
{
    return int(qint64(value) * units / (size < 1 ? 1 : size));
}

QPoint InputRouter::toDrawing(const QPoint &pixel) const
{
    const QRect area = drawingArea(pixelSize);
    int x = pixel.x() - area.x();
    int y = pixel.y() - area.y();
    // Only an axis with bars holds the pixel inside: without them a pixel
    // off the window (a drag that left it) goes on beyond the edge as before.
    if (area.x() > 0)
        x = std::clamp(x, 0, area.width() - 1);
    if (area.y() > 0)
        y = std::clamp(y, 0, area.height() - 1);
    return QPoint(toUnits(x, ScreenUnitsX, area.width()), toUnits(y, ScreenUnitsY, area.height()));
}

GWidget *InputRouter::target() const
{
    if (gApp->mouseGrabber)
        return gApp->mouseGrabber;
    if (!gApp->windows.isEmpty()) {
        GWidget *top = gApp->windows.last();
        if (top->testFlag(GWidget::Modal) && !top->testFlag(GWidget::Hidden))
            return top;
    }
    return nullptr;
}

void InputRouter::mouseMove(const QPoint &pixel, Qt::KeyboardModifiers modifiers)
{
    if (!gApp)
        return;
    if (realMouse) {
        gApp->lastCursorX = gApp->cursorX;
        gApp->lastCursorY = gApp->cursorY;
        const QPoint cursor = toDrawing(pixel);
        gApp->cursorX = cursor.x();
        gApp->cursorY = cursor.y();
    }
    const QPoint cursor(gApp->cursorX, gApp->cursorY);
    GMouseEvent event(GEventType::MouseMove, cursor, Qt::NoButton, gApp->buttons, modifiers);
    // Every move finds its hovered widget anew, also inside a modal window.
    gApp->hoverCandidate = nullptr;
    if (GWidget *t = target()) {
        QPointer<GWidget> guard(t);
        event.setPos(cursor - t->mapToGlobal());
        deliver(t, event);
        if (guard && gApp)
            gApp->cursorDraw = guard->cursorDraw;
        return;
    }
    WindowRefs refs;
    snapshotWindows(refs);
    for (int i = refs.size() - 1; i >= 0 && gApp; --i) {
        GWidget *w = refs[i];
        if (!w || w->testFlag(GWidget::Hidden) || w->testFlag(GWidget::NoMouse) || !hits(w, cursor))
            continue;
        gApp->hoverCandidate = nullptr;
        GMouseEvent copy(event, cursor - QPoint(w->left, w->top));
        if (deliver(w, copy))
            return;
    }
}

void InputRouter::mousePress(Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    if (!gApp)
        return;
    gApp->buttons |= button;
    GMouseEvent event(GEventType::MousePress, QPoint(gApp->cursorX, gApp->cursorY), button,
                      gApp->buttons, modifiers);
    routePress(event);
}

void InputRouter::routePress(GMouseEvent &event)
{
    const QPoint cursor(gApp->cursorX, gApp->cursorY);
    bool accepted = false;
    if (GWidget *t = target()) {
        // Compared on the drawing space, whatever the target's parent.
        if (!t->globalRect().contains(cursor))
            return;
        GMouseEvent copy(event, cursor - t->mapToGlobal());
        accepted = deliver(t, copy);
    } else {
        WindowRefs refs;
        snapshotWindows(refs);
        for (int i = refs.size() - 1; i >= 0 && gApp && !accepted; --i) {
            GWidget *w = refs[i];
            if (!w || w->testFlag(GWidget::Hidden) || w->testFlag(GWidget::NoMouse) ||
                !hits(w, cursor))
                continue;
            gApp->closePopups(w);
            // A closing popup may have deleted this window: read the guard again.
            w = refs[i];
            if (!w || !gApp)
                continue;
            GMouseEvent copy(event, cursor - QPoint(w->left, w->top));
            accepted = deliver(w, copy);
        }
    }
    if (!accepted && gApp) {
        GMouseEvent screen(event, cursor);
        gApp->unhandledMousePress(&screen);
    }
}

void InputRouter::mouseRelease(Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    if (!gApp)
        return;
    gApp->buttons &= ~Qt::MouseButtons(button);
    GMouseEvent event(GEventType::MouseRelease, QPoint(gApp->cursorX, gApp->cursorY), button,
                      gApp->buttons, modifiers);
    routeRelease(event);
}

void InputRouter::routeRelease(GMouseEvent &event)
{
    const QPoint cursor(gApp->cursorX, gApp->cursorY);
    bool accepted = false;
    if (GWidget *t = target()) {
        GMouseEvent copy(event, cursor - t->mapToGlobal());
        accepted = deliver(t, copy);
    } else {
        WindowRefs refs;
        snapshotWindows(refs);
        for (int i = refs.size() - 1; i >= 0 && gApp && !accepted; --i) {
            GWidget *w = refs[i];
            if (!w || w->testFlag(GWidget::Hidden) || w->testFlag(GWidget::NoMouse) ||
                !hits(w, cursor))
                continue;
            GMouseEvent copy(event, cursor - QPoint(w->left, w->top));
            accepted = deliver(w, copy);
        }
    }
    if (!accepted && gApp) {
        GMouseEvent screen(event, cursor);
        gApp->unhandledMouseRelease(&screen);
    }
}

void InputRouter::mouseDoubleClick(Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    if (!gApp)
        return;
    mousePress(button, modifiers);
    if (!gApp)
        return;
    const QPoint cursor(gApp->cursorX, gApp->cursorY);
    GMouseEvent event(GEventType::MouseDoubleClick, cursor, button, gApp->buttons, modifiers);
    if (GWidget *t = target()) {
        event.setPos(cursor - t->mapToGlobal());
        deliver(t, event);
        return;
    }
    WindowRefs refs;
    snapshotWindows(refs);
    for (int i = refs.size() - 1; i >= 0 && gApp; --i) {
        GWidget *w = refs[i];
        if (!w || w->testFlag(GWidget::Hidden) || w->testFlag(GWidget::NoMouse) || !hits(w, cursor))
            continue;
        GMouseEvent copy(event, cursor - QPoint(w->left, w->top));
        if (deliver(w, copy))
            return;
    }
}

void InputRouter::wheel(const QPoint &pixel, int delta, Qt::Orientation orientation,
                        Qt::KeyboardModifiers modifiers)
{
    if (!gApp)
        return;
    const QPoint pos = toDrawing(pixel);
    GWheelEvent event(pos, delta, gApp->buttons, modifiers, orientation);
    if (GWidget *t = target()) {
        // A turn the target takes is its own (a list scrolls, the key-binding
        // dialog binds the wheel): running the wheel's binding as well would
        // run the very command just bound to it. One it lets pass, such as
        // the game view holding the mouse while the fire button is down,
        // still changes the weapon.
        GWheelEvent copy(event, pos - t->mapToGlobal());
        const bool taken = QCoreApplication::sendEvent(t, &copy);
        if (!taken && gApp)
            gApp->unhandledWheel(&event);
        return;
    }
    WindowRefs refs;
    snapshotWindows(refs);
    for (int i = refs.size() - 1; i >= 0 && gApp; --i) {
        GWidget *win = refs[i];
        if (!win || win->testFlag(GWidget::Hidden) || win->testFlag(GWidget::NoMouse) ||
            !hits(win, pos))
            continue;
        GWheelEvent copy(event, pos - QPoint(win->left, win->top));
        if (QCoreApplication::sendEvent(win, &copy))
            return;
    }
    if (gApp)
        gApp->unhandledWheel(&event);
}

void InputRouter::key(QKeyEvent *event)
{
    if (!gApp)
        return;
    const bool press = event->type() == QEvent::KeyPress;
    event->ignore();
    if (press)
        gApp->keyPressFilter(event);
    else
        gApp->keyReleaseFilter(event);
    if (event->isAccepted() || !gApp)
        return;
    if (GWidget *grabber = gApp->keyboardGrabber) {
        QCoreApplication::sendEvent(grabber, event);
        return;
    }
    if (GWidget *focus = gApp->focusWidget)
        QCoreApplication::sendEvent(focus, event);
    if (!event->isAccepted() && gApp) {
        if (press)
            gApp->unhandledKeyPress(event);
        else
            gApp->unhandledKeyRelease(event);
    }
}

void InputRouter::dropLostButtons(Qt::MouseButtons held)
{
    if (!gApp || !(gApp->buttons & ~held))
        return;
    // Where the button came up is not known: it comes up off the drawing
    // space, so that what its press began ends (a drag, a repeating arrow,
    // the grab, the binding's release) without a click on what lies under
    // the cursor now.
    const QPoint cursor(gApp->cursorX, gApp->cursorY);
    gApp->cursorX = gApp->cursorY = -1;
    // (Only bits the router holds become buttons: each was a real button.)
    for (uint bit = 1; bit != 0 && gApp; bit <<= 1) {
        if (uint(gApp->buttons) & ~uint(held) & bit)
            mouseRelease(Qt::MouseButton(bit));
    }
    if (gApp) {
        gApp->cursorX = cursor.x();
        gApp->cursorY = cursor.y();
    }
}

void InputRouter::syntheticMove()
{
    if (!gApp)
        return;
    const QRect area = drawingArea(pixelSize);
    const QPoint pixel(area.x() + int(qint64(area.width()) * gApp->cursorX / ScreenUnitsX),
                       area.y() + int(qint64(area.height()) * gApp->cursorY / ScreenUnitsY));
    realMouse = false;
    gApp->hoverCandidate = nullptr;
    mouseMove(pixel);
    realMouse = true;
}

// ---- GLWindow ----

GLWindow::GLWindow() : QGLWidget(static_cast<QWidget *>(nullptr))
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
}

GLWindow::~GLWindow() = default;

void GLWindow::ensureInitialized()
{
    if (!initialized && isValid())
        glInit();
}

void GLWindow::initializeGL()
{
    logPrintRaw(QStringLiteral("taking current DC... "));
    logPrint(QStringLiteral("done"));
    logPrintRaw(QStringLiteral("taking current RC... "));
    logPrint(QStringLiteral("done"));
    logPrintRaw(QStringLiteral("setting default params... "));
    glShadeModel(GL_FLAT);
    glEnable(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    for (int i = 0; i < 4; ++i)
        glEnable(GLenum(GL_CLIP_PLANE0 + i));
    logPrint(QStringLiteral("done"));
    initialized = true;
}

void GLWindow::resizeGL(int width, int height)
{
    input.setWindowSize(QSize(width, height));
    setDrawingViewport(QSize(width, height));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, double(ScreenUnitsX), double(ScreenUnitsY), 0.0, 0.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -70.0f);
    // The cursor starts in the bottom right corner. Later sizes (a video
    // mode change) leave it where the player put it: its place is in
    // drawing units, the same at every size.
    if (gApp && !cursorPlaced) {
        gApp->cursorX = ScreenUnitsX;
        gApp->cursorY = ScreenUnitsY;
        cursorPlaced = true;
    }
}

void GLWindow::setDrawingViewport(const QSize &surface)
{
    // (OpenGL counts rows from the bottom.)
    const QRect area = drawingArea(surface);
    glViewport(area.x(), surface.height() - area.y() - area.height(), area.width(), area.height());
}

void GLWindow::paintGL()
{
    if (isMinimized() || !gApp)
        return;
    logPrintRaw(QStringLiteral("paint... "));
    // (The window's context is current: updateGL made it so; render targets
    // live in this same context.)
    input.setWindowSize(size());
    input.syntheticMove();
    if (!gApp)
        return;
    gApp->fps = frameRate.frame(Clock::now());
    drawScene();
    logPrint(QStringLiteral("done"));
}

void GLWindow::drawScene()
{
    glClear(GL_COLOR_BUFFER_BIT);
    glPushMatrix();
    WindowRefs refs;
    snapshotWindows(refs);
    for (const QPointer<GWidget> &w : refs) {
        if (w)
            w->paintTree();
    }
    if (gApp->cursorVisible && gApp->cursorDraw) {
        const GLdouble planes[4][4] = {{1.0, 0.0, 0.0, 0.0},
                                       {-1.0, 0.0, 0.0, double(ScreenUnitsX)},
                                       {0.0, 1.0, 0.0, 0.0},
                                       {0.0, -1.0, 0.0, double(ScreenUnitsY)}};
        for (int i = 0; i < 4; ++i)
            glClipPlane(GLenum(GL_CLIP_PLANE0 + i), planes[i]);
        GPainter painter;
        painter.setOrigin(0, 0);
        glPushMatrix();
        glTranslatef(GLfloat(gApp->cursorX), GLfloat(gApp->cursorY), 0.0f);
        gApp->cursorDraw();
        glPopMatrix();
    }
    glPopMatrix();
}

QImage GLWindow::grabFrame()
{
    if (!initialized || !gApp || width() <= 0 || height() <= 0)
        return QImage();
    makeCurrent();
    // The surface's own pixel size, not a size remembered from an earlier
    // resize: the frame is drawn over all of it and all of it is read.
    const QSize surface = size() * devicePixelRatioF();
    const int w = surface.width();
    const int h = surface.height();
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    setDrawingViewport(QSize(w, h));
    // What a swap leaves in the buffers is up to the driver: draw the frame
    // again into the back buffer and read that once it is finished.
    drawScene();
    glFinish();
    QImage image(w, h, QImage::Format_ARGB32);
    GLint readBuffer = GL_BACK;
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glReadBuffer(doubleBuffer() ? GL_BACK : GL_FRONT);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // OpenGL rows run bottom-up: each goes to its mirrored place.
    for (int y = 0; y < h; ++y)
        glReadPixels(0, h - 1 - y, w, 1, GL_RGBA, GL_UNSIGNED_BYTE, image.scanLine(y));
    glReadBuffer(GLenum(readBuffer));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    return image;
}

void GLWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (gApp)
        gApp->quit();
}

void GLWindow::enterEvent(QEvent *) {}
void GLWindow::leaveEvent(QEvent *) {}

void GLWindow::mousePressEvent(QMouseEvent *event)
{
    input.setWindowSize(size());
    // (A button pressed again whose release was lost is let go first.)
    input.dropLostButtons(event->buttons() & ~Qt::MouseButtons(event->button()));
    input.mousePress(event->button(), event->modifiers());
    event->accept();
}

void GLWindow::mouseReleaseEvent(QMouseEvent *event)
{
    input.setWindowSize(size());
    input.dropLostButtons(event->buttons() | event->button());
    input.mouseRelease(event->button(), event->modifiers());
    event->accept();
}

void GLWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    input.setWindowSize(size());
    input.dropLostButtons(event->buttons() & ~Qt::MouseButtons(event->button()));
    input.mouseDoubleClick(event->button(), event->modifiers());
    event->accept();
}

void GLWindow::mouseMoveEvent(QMouseEvent *event)
{
    input.setWindowSize(size());
    input.dropLostButtons(event->buttons());
    input.mouseMove(event->pos(), event->modifiers());
    event->accept();
}

void GLWindow::wheelEvent(QWheelEvent *event)
{
    input.setWindowSize(size());
    input.dropLostButtons(event->buttons());
    const QPoint angle = event->angleDelta();
    const bool horizontal = angle.y() == 0 && angle.x() != 0;
    input.wheel(event->position().toPoint(), horizontal ? angle.x() : angle.y(),
                horizontal ? Qt::Horizontal : Qt::Vertical, event->modifiers());
    event->accept();
}

void GLWindow::routeKey(QKeyEvent *event)
{
    // Widgets and bindings see the stored key codes (0x1000 + n for special
    // keys), letters and digits of a non-Latin layout by their places; the
    // text stays the layout's.
    QKeyEvent stored(event->type(), placedKeyCode(event->key(), event->nativeScanCode()), event->modifiers(),
                     event->nativeScanCode(), event->nativeVirtualKey(),
                     event->nativeModifiers(), event->text(), event->isAutoRepeat(),
                     ushort(event->count()));
    input.key(&stored);
    event->accept();
}

void GLWindow::keyPressEvent(QKeyEvent *event)
{
    // The window's accelerators: Alt+Enter and Alt+Return switch between full
    // screen and a window.
    const int key = event->key();
    if ((key == Qt::Key_Enter || key == Qt::Key_Return) &&
        (event->modifiers() & Qt::AltModifier) && !event->isAutoRepeat()) {
        event->accept();
        if (gApp)
            gApp->changeFullscreen();
        return;
    }
    routeKey(event);
}

void GLWindow::keyReleaseEvent(QKeyEvent *event)
{
    routeKey(event);
}

void GLWindow::focusInEvent(QFocusEvent *)
{
    if (soundSystem)
        soundSystem->setPaused(false);
    // Only a mode given back is applied again: a window that keeps its full
    // screen (it is shown, say, and takes the focus) has nothing to redo.
    if (!changingMode && modeGivenBack && gApp && gApp->fullscreenActive) {
        modeGivenBack = false;
        gApp->restartVideo();
    }
}

void GLWindow::focusOutEvent(QFocusEvent *)
{
    if (gApp)
        gApp->inputFocusLost();
    if (soundSystem)
        soundSystem->setPaused(true);
    // (Hiding and minimising may bring focus events of their own: changingMode
    // keeps them from starting this again.)
    if (changingMode || !gApp || isMinimized() || !gApp->fullscreenActive)
        return;
    // Give the desktop its mode back while the game is in the background;
    // fullscreenActive stays set so that the focus coming back re-applies it.
    gApp->videoModeAboutToChange();
    changingMode = true;
    hide();
    if (DisplayModes *layer = gApp->displayModeLayer())
        layer->restoreDesktop();
    showMinimized();
    modeGivenBack = true;
    changingMode = false;
    gApp->videoModeChanged();
}

bool GLWindow::focusNextPrevChild(bool)
{
    return false;
}
