/*
 * Implements the widget tree: children owned by their parents, geometry, and the focus, grab and
 * hover state kept on gApp, together with routing of mouse, wheel and key events and clipped
 * recursive painting. Mouse and wheel events go top-down, from a widget to a child under the
 * pointer, and come back to the widget itself when no child accepts. Keys go bottom-up, from the
 * receiver through its parents. Any handler may delete widgets, so the routing and focus code
 * holds QPointer guards and stops once the widget it runs for is gone. Windows are widgets without
 * a parent: they are registered with gApp, start hidden, and are raised and focused by show.
 */
#include "engine/widget.h"

#include "engine/painter.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVarLengthArray>
#include <algorithm>
#include <qopengl.h>

namespace {
using WidgetRefs = QVarLengthArray<QPointer<GWidget>, 16>;

// Guarded copies of a child list: handlers may delete siblings or add children.
void snapshot(const QList<GWidget *> &list, WidgetRefs &out)
{
    out.reserve(list.size());
    for (GWidget *w : list)
        out.append(w);
}
} // namespace

// A child takes its parent's font, text size, colour and cursor and joins the end of its parent's
// list, so it is painted last and tried first by mouseEvent.
GWidget::GWidget(GWidget *parent, int widgetFlags)
    : Drevanik(parent), flags(widgetFlags), parentW(parent)
{
    if (parent) {
        font = parent->font;
        textWidth = parent->textWidth;
        textHeight = parent->textHeight;
        color = parent->color;
        cursorDraw = parent->cursorDraw;
        parent->children_.append(this);
    } else {
        // A window stays hidden until show is called.
        flags |= Hidden;
        font = GFont::arialFont();
        if (gApp) {
            cursorDraw = gApp->defaultCursorDraw;
            gApp->addWindow(this);
        }
    }
}

GWidget::~GWidget()
{
    // Our own children go first, while this object is still a whole GWidget
    // (each one leaves children_ itself).
    while (!children_.isEmpty())
        delete children_.last();
    // Clearing every gApp pointer to this widget keeps later routing and hover from reaching a
    // destroyed object.
    if (gApp) {
        if (gApp->mouseGrabber == this)
            gApp->mouseGrabber = nullptr;
        if (gApp->keyboardGrabber == this)
            gApp->keyboardGrabber = nullptr;
        if (gApp->focusWidget == this)
            gApp->focusWidget = nullptr;
        if (gApp->hoverWidget == this)
            gApp->hoverWidget = nullptr;
        if (gApp->hoverCandidate == this)
            gApp->hoverCandidate = nullptr;
    }
    if (parentW)
        parentW->children_.removeOne(this);
    else if (gApp)
        gApp->removeWindow(this);
}

// right and bottom take QRect's inclusive edges; for example, QRect(10, 20, 30, 40) gives right 39
// and bottom 59. The resize handler runs before the move handler, and each runs only when its
// value changed.
void GWidget::setGeometry(const QRect &r)
{
    const QSize oldSize(width(), height());
    const QPoint oldPos(left, top);
    left = r.left();
    top = r.top();
    right = r.right();
    bottom = r.bottom();
    if (oldSize != r.size()) {
        QResizeEvent event(r.size(), oldSize);
        resizeEvent(&event);
    }
    if (oldPos != r.topLeft()) {
        QMoveEvent event(r.topLeft(), oldPos);
        moveEvent(&event);
    }
}

// Adds up the offsets of this widget and of every ancestor, the window's own position included.
QPoint GWidget::mapToGlobal() const
{
    QPoint p;
    for (const GWidget *w = this; w; w = w->parentW)
        p += QPoint(w->left, w->top);
    return p;
}

bool GWidget::isAncestorOf(const GWidget *other) const
{
    // The search starts at other's parent, so a widget is not its own ancestor, and a null other
    // gives false.
    for (const GWidget *w = other ? other->parentW : nullptr; w; w = w->parentW) {
        if (w == this)
            return true;
    }
    return false;
}

void GWidget::show()
{
    setFlag(Hidden, false);
    // Only a window is raised and focused; a child just becomes visible.
    if (parentW || !gApp)
        return;
    if (testFlag(StayOnTop))
        gApp->raiseOnTop(this);
    else
        gApp->raise(this);
    if (!testFlag(NoFocus))
        setFocus();
}

void GWidget::hide()
{
    const bool wasHidden = isHidden();
    setFlag(Hidden, true);
    if (!gApp)
        return;
    QPointer<GWidget> self(this);
    GWidget *grabber = gApp->keyboardGrabber;
    // A keyboard grab or focus held by this widget or by any descendant is dropped. The widget
    // that had focus gets FocusOut after focusWidget has already been cleared.
    if (grabber && (grabber == this || isAncestorOf(grabber)))
        gApp->keyboardGrabber = nullptr;
    GWidget *focused = gApp->focusWidget;
    if (focused && (focused == this || isAncestorOf(focused))) {
        gApp->focusWidget = nullptr;
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(focused, &out);
    }
    // Stops when a focus-out handler deleted this widget. A child, or a window that was already
    // hidden, hands on nothing.
    if (!self || parentW || wasHidden || !gApp)
        return;
    // The last visible window in gApp->windows is shown again and gets back the focus it last had.
    for (int i = gApp->windows.size() - 1; i >= 0; --i) {
        GWidget *w = gApp->windows.at(i);
        if (!w->isHidden()) {
            // The window below a closed message box takes the keys where
            // they were: in the line the player was typing into.
            const QPointer<GWidget> before = w->lastFocus;
            w->show();
            if (before && before != w && w->isAncestorOf(before) && !before->testFlag(NoFocus)) {
                bool shown = true;
                // before takes focus only if it and every ancestor up to the window are visible.
                for (const GWidget *p = before; p && shown; p = p->parentW)
                    shown = !p->isHidden();
                if (shown)
                    before->setFocus();
            }
            break;
        }
    }
}

bool GWidget::close()
{
    QPointer<GWidget> self(this);
    QCloseEvent event;
    QCoreApplication::sendEvent(this, &event);
    // A close handler that deleted the widget counts as a close. A refused close keeps the widget
    // visible.
    if (!self)
        return true;
    if (!event.isAccepted())
        return false;
    hide();
    // Never deleted inside its own handler: the caller may still be running in it.
    if (self && testFlag(DeleteOnClose))
        deleteLater();
    return true;
}

void GWidget::setFocus()
{
    if (!gApp || gApp->focusWidget == this)
        return;
    QPointer<GWidget> old = gApp->focusWidget;
    QPointer<GWidget> self(this);
    // focusWidget and the window's lastFocus change before any event is sent, so the handlers
    // already see the new state. FocusIn is skipped when the FocusOut handler deleted this widget.
    gApp->focusWidget = this;
    GWidget *window = this;
    while (window->parentW)
        window = window->parentW;
    window->lastFocus = this;
    if (old) {
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(old, &out);
    }
    if (self) {
        QFocusEvent in(QEvent::FocusIn);
        QCoreApplication::sendEvent(this, &in);
    }
}

bool GWidget::hasFocus() const
{
    return gApp && gApp->focusWidget == this;
}

void GWidget::grabMouse()
{
    if (gApp)
        gApp->mouseGrabber = this;
}

void GWidget::releaseMouse()
{
    if (gApp && gApp->mouseGrabber == this)
        gApp->mouseGrabber = nullptr;
}

bool GWidget::isMouseGrabber() const
{
    return gApp && gApp->mouseGrabber == this;
}

void GWidget::grabKeyboard()
{
    if (gApp)
        gApp->keyboardGrabber = this;
}

void GWidget::releaseKeyboard()
{
    if (gApp && gApp->keyboardGrabber == this)
        gApp->keyboardGrabber = nullptr;
}

bool GWidget::isKeyboardGrabber() const
{
    return gApp && gApp->keyboardGrabber == this;
}

bool GWidget::hasMouse() const
{
    return gApp && gApp->hoverWidget == this;
}

bool GWidget::underMouse() const
{
    // True for the hovered widget and for each of its ancestors.
    return gApp && gApp->hoverWidget &&
           (gApp->hoverWidget == this || isAncestorOf(gApp->hoverWidget));
}

bool GWidget::event(QEvent *e)
{
    const QEvent::Type type = e->type();
    // Mouse and wheel types are custom types, checked before the switch. The returned bool tells
    // the routing code whether the event was taken.
    if (GEventType::isMouse(type))
        return mouseEvent(static_cast<GMouseEvent *>(e));
    if (type == GEventType::Wheel)
        return wheelRoute(static_cast<GWheelEvent *>(e));
    switch (type) {
    case QEvent::Enter:
        enterEvent(e);
        return true;
    case QEvent::Leave:
        leaveEvent(e);
        return true;
    case QEvent::Close:
        closeEvent(static_cast<QCloseEvent *>(e));
        return false; // the caller reads the accepted flag
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return keyRoute(static_cast<QKeyEvent *>(e));
    case QEvent::FocusIn:
        focusInEvent(static_cast<QFocusEvent *>(e));
        return true;
    case QEvent::FocusOut:
        focusOutEvent(static_cast<QFocusEvent *>(e));
        return true;
    default:
        // Timers, queued calls and deleteLater keep working.
        return Drevanik::event(e);
    }
}

void GWidget::setHover()
{
    // During one move, the deepest widget reached calls this first, because mouseEvent hands the
    // event to children before the widget itself. That widget becomes the candidate, and ancestors
    // reached later leave hover alone. A mouse grab freezes hover, and HoverToParent leaves it to
    // an ancestor.
    if (!gApp->mouseGrabber && !gApp->hoverCandidate && !testFlag(HoverToParent)) {
        gApp->hoverCandidate = this;
        if (gApp->hoverWidget != this) {
            QPointer<GWidget> self(this);
            if (GWidget *old = gApp->hoverWidget) {
                QEvent leave(QEvent::Leave);
                QCoreApplication::sendEvent(old, &leave);
            }
            if (!self || !gApp)
                return;
            gApp->hoverWidget = this;
            QEvent enter(QEvent::Enter);
            QCoreApplication::sendEvent(this, &enter);
            if (!self || !gApp)
                return;
        }
    }
    // The cursor is set on every call, so the outermost widget that the move reaches sets it last.
    gApp->cursorDraw = cursorDraw;
}

bool GWidget::mouseEvent(GMouseEvent *e)
{
    if (!gApp)
        return false;
    QPointer<GWidget> self(this);
    // A grabber takes the event itself without offering it to its children.
    if (gApp->mouseGrabber != this) {
        WidgetRefs kids;
        snapshot(children_, kids);
        for (int i = kids.size() - 1; i >= 0; --i) {
            GWidget *child = kids[i];
            if (!child || child->isHidden() || !child->geometry().contains(e->pos()))
                continue;
            // The copy's position is in the child's own coordinates.
            GMouseEvent copy(*e, e->pos() - QPoint(child->left, child->top));
            if (QCoreApplication::sendEvent(child, &copy))
                return true;
            if (!self || !gApp)
                return false;
        }
    }

    const QEvent::Type type = e->type();
    if (type == GEventType::MousePress) {
        GWidget *w = this;
        // A press gives focus to the nearest widget, going up from this one, that takes focus.
        while (w && w->testFlag(NoFocus))
            w = w->parentW;
        if (w && !w->hasFocus())
            w->setFocus();
    } else if (type == GEventType::MouseMove) {
        setHover();
    }
    if (!self || !gApp)
        return false;

    if (testFlag(NoFocus) || testFlag(NoMouse)) {
        // Disabled (or made unfocusable) while it held the button: the
        // release still ends its grab, or the mouse would stay with it.
        if (type == GEventType::MouseRelease && gApp->mouseGrabber == this)
            gApp->mouseGrabber = nullptr;
        e->ignore();
        return false;
    }
    // A press sets the grab and a release clears it, before the handler runs, so a handler can
    // change either.
    if (type == GEventType::MousePress) {
        gApp->mouseGrabber = this;
        mousePressEvent(e);
    } else if (type == GEventType::MouseRelease) {
        gApp->mouseGrabber = nullptr;
        mouseReleaseEvent(e);
    } else if (type == GEventType::MouseDoubleClick) {
        mouseDoubleClickEvent(e);
    } else {
        mouseMoveEvent(e);
    }
    return e->isAccepted();
}

bool GWidget::wheelRoute(GWheelEvent *e)
{
    if (!(gApp && gApp->mouseGrabber == this)) {
        QPointer<GWidget> self(this);
        WidgetRefs kids;
        snapshot(children_, kids);
        // Visible children under the pointer that take the mouse are tried in list order.
        for (const QPointer<GWidget> &ref : kids) {
            GWidget *child = ref;
            if (!child || child->testFlag(Hidden) || child->testFlag(NoMouse) ||
                !child->geometry().contains(e->pos()))
                continue;
            GWheelEvent copy(*e, e->pos() - QPoint(child->left, child->top));
            if (QCoreApplication::sendEvent(child, &copy))
                return true;
            if (!self)
                return false;
        }
        // Unless it is the grabber, a NoMouse widget returns false, which leaves the wheel to its
        // parent.
        if (testFlag(NoMouse))
            return false;
    }
    wheelEvent(e);
    return e->isAccepted();
}

bool GWidget::keyRoute(QKeyEvent *e)
{
    // Keys start not accepted: the widget, then each parent in turn, may take it.
    e->ignore();
    const bool press = e->type() == QEvent::KeyPress;
    QPointer<GWidget> w(this);
    while (w) {
        if (press)
            w->keyPressEvent(e);
        else
            w->keyReleaseEvent(e);
        if (e->isAccepted())
            return true;
        // Stops when a handler deleted the widget it was called on.
        if (!w)
            return false;
        w = w->parentW;
    }
    return false;
}

void GWidget::paintTree()
{
    if (isHidden())
        return;

    // Clip rectangle in our own coordinates: our area, intersected with the
    // area of every ancestor.
    int minX = 0;
    int minY = 0;
    int maxX = width();
    int maxY = height();
    int offsetX = 0;
    int offsetY = 0;
    // For example, a child at left 10 with width 60, inside a parent of width 50, gets offsetX =
    // -10 and maxX = min(60, 40) = 40, so x is clipped to 0..40.
    for (const GWidget *below = this, *a = parentW; a; below = a, a = a->parentW) {
        offsetX -= below->left;
        offsetY -= below->top;
        minX = std::max(minX, offsetX);
        minY = std::max(minY, offsetY);
        maxX = std::min(maxX, offsetX + a->width());
        maxY = std::min(maxY, offsetY + a->height());
    }
    // Wholly clipped away, and so is every child (it is clipped to us too).
    if (minX >= maxX || minY >= maxY)
        return;

    GPainter painter;
    painter.setOrigin(0, 0);
    painter.setFont(font);
    painter.setFontSize(textWidth, textHeight);

    glPushMatrix();
    glTranslatef(GLfloat(left), GLfloat(top), 0.0f);
    // Each plane keeps one side of the clip box. GL transforms a plane by the modelview matrix
    // current when it is set, so the planes follow the translation above.
    const GLdouble planes[4][4] = {{1.0, 0.0, 0.0, -double(minX)},
                                   {-1.0, 0.0, 0.0, double(maxX)},
                                   {0.0, 1.0, 0.0, -double(minY)},
                                   {0.0, -1.0, 0.0, double(maxY)}};
    for (int i = 0; i < 4; ++i)
        glClipPlane(GLenum(GL_CLIP_PLANE0 + i), planes[i]);

    QPaintEvent event(QRect(QPoint(minX, minY), QPoint(maxX - 1, maxY - 1)));
    // With KeepMatrix, matrix changes made in paintEvent carry over to the children; the outer pop
    // below still undoes them.
    const bool ownMatrix = !testFlag(KeepMatrix);
    if (ownMatrix)
        glPushMatrix();
    paintEvent(&event);
    if (ownMatrix)
        glPopMatrix();

    for (int i = 0; i < children_.size(); ++i)
        children_.at(i)->paintTree();
    glPopMatrix();
}

void GWidget::paintEvent(QPaintEvent *)
{
    // Only background mode 1 draws: the texture is stretched over the whole widget, tinted by its
    // colour, with corners in the drawing order top-left, bottom-left, bottom-right, top-right.
    if (background != 1)
        return;
    GPainter painter;
    painter.setColor(color);
    const float w = float(width());
    const float h = float(height());
    painter.drawTexture(0.0f, 0.0f, 0.0f, h, w, h, w, 0.0f, backgroundTexture);
}

void GWidget::resizeEvent(QResizeEvent *) {}
void GWidget::moveEvent(QMoveEvent *) {}
void GWidget::mousePressEvent(GMouseEvent *) {}
void GWidget::mouseReleaseEvent(GMouseEvent *) {}
void GWidget::mouseDoubleClickEvent(GMouseEvent *) {}
void GWidget::mouseMoveEvent(GMouseEvent *) {}
void GWidget::wheelEvent(GWheelEvent *) {}

void GWidget::keyPressEvent(QKeyEvent *event)
{
    // A modal widget takes every key, so the key goes no further up to its parents.
    if (testFlag(Modal))
        event->accept();
}

void GWidget::keyReleaseEvent(QKeyEvent *event)
{
    if (testFlag(Modal))
        event->accept();
}

void GWidget::focusInEvent(QFocusEvent *) {}
void GWidget::focusOutEvent(QFocusEvent *) {}
void GWidget::enterEvent(QEvent *) {}
void GWidget::leaveEvent(QEvent *) {}

void GWidget::closeEvent(QCloseEvent *event)
{
    // The close is accepted by default; a subclass refuses it by ignoring the event.
    event->accept();
}
