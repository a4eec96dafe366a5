/*
 * Scrolls a contents area larger than its window. GScrollView owns a viewport child and two scroll
 * bars, and relayout sizes them from the margins, the contents size and the bar modes. The bars'
 * values are the scroll position, which contentsX and contentsY read. The viewport shifts painting
 * and mouse positions by that position and hands them to the view's virtual contents handlers, so
 * a subclass paints and handles input in contents coordinates.
 */
#include "engine/widgets/scrollview.h"

#include "engine/painter.h"
#include "engine/widgets/scrollbar.h"

#include <QOpenGLContext>
#include <algorithm>
#include <qopengl.h>

// ---- GScrollViewport ----

GScrollViewport::GScrollViewport(GScrollView *owner) : GWidget(owner), view(owner) {}

void GScrollViewport::paintEvent(QPaintEvent *)
{
    // The translation applies only when a GL context is current; with the view scrolled to (30,
    // 50), the contents point (30, 50) then lands on the viewport's origin.
    if (QOpenGLContext::currentContext())
        glTranslatef(GLfloat(-view->contentsX()), GLfloat(-view->contentsY()), 0.0f);
    view->drawContents();
}

void GScrollViewport::forward(GMouseEvent *event, void (GScrollView::*handler)(GMouseEvent *))
{
    // The handler gets a copy whose position adds the scroll offset: a click at viewport (10, 5)
    // with the view scrolled to (0, 200) arrives at (10, 205).
    GMouseEvent copy(*event, event->pos() + QPoint(view->contentsX(), view->contentsY()));
    (view->*handler)(&copy);
    // Only a refusal travels back: the original is ignored when the copy was left unaccepted, and
    // otherwise keeps whatever acceptance it had.
    if (!copy.isAccepted())
        event->ignore();
}

void GScrollViewport::mousePressEvent(GMouseEvent *event)
{
    forward(event, &GScrollView::contentsMousePressEvent);
}

void GScrollViewport::mouseReleaseEvent(GMouseEvent *event)
{
    forward(event, &GScrollView::contentsMouseReleaseEvent);
}

void GScrollViewport::mouseDoubleClickEvent(GMouseEvent *event)
{
    forward(event, &GScrollView::contentsMouseDoubleClickEvent);
}

void GScrollViewport::mouseMoveEvent(GMouseEvent *event)
{
    forward(event, &GScrollView::contentsMouseMoveEvent);
}

void GScrollViewport::wheelEvent(GWheelEvent *event)
{
    GWheelEvent copy(*event, event->pos() + QPoint(view->contentsX(), view->contentsY()));
    view->contentsWheelEvent(&copy);
    // The wheel copies the copy's acceptance both ways, so the original is accepted exactly when
    // contentsWheelEvent accepted the copy.
    event->setAccepted(copy.isAccepted());
}

void GScrollViewport::enterEvent(QEvent *event)
{
    view->contentsEnterEvent(event);
}

void GScrollViewport::leaveEvent(QEvent *event)
{
    view->contentsLeaveEvent(event);
}

// ---- GScrollView ----

GScrollView::GScrollView(GWidget *parent, int flags) : GFrame(parent, flags)
{
    // The viewport and both bars are children of the view; the bars start hidden and relayout
    // decides whether they show.
    port = new GScrollViewport(this);
    hBar = new GScrollBar(Qt::Horizontal, this);
    vBar = new GScrollBar(Qt::Vertical, this);
    hBar->hide();
    vBar->hide();
    vBar->lineStep = vStep;
    connect(hBar, &GScrollBar::valueChanged, this, &GScrollView::hSlot);
    connect(vBar, &GScrollBar::valueChanged, this, &GScrollView::vSlot);
}

void GScrollView::setVerticalStep(int n)
{
    vStep = n;
    vBar->lineStep = n;
}

void GScrollView::setHScrollBarMode(int mode)
{
    hMode = mode;
    relayout();
}

void GScrollView::setVScrollBarMode(int mode)
{
    vMode = mode;
    relayout();
}

// Each single-margin setter keeps the other three and goes through setMargins, so every change
// relayouts.
void GScrollView::setLeftMargin(int m)
{
    setMargins(m, marginTop, marginRight, marginBottom);
}

void GScrollView::setTopMargin(int m)
{
    setMargins(marginLeft, m, marginRight, marginBottom);
}

void GScrollView::setRightMargin(int m)
{
    setMargins(marginLeft, marginTop, m, marginBottom);
}

void GScrollView::setBottomMargin(int m)
{
    setMargins(marginLeft, marginTop, marginRight, m);
}

void GScrollView::setMargins(int left, int top, int right, int bottom)
{
    marginLeft = left;
    marginTop = top;
    marginRight = right;
    marginBottom = bottom;
    relayout();
}

void GScrollView::resizeContents(int w, int h)
{
    // Negative sizes are clamped to zero, so the Auto test never compares a negative contents
    // size.
    contentsW = std::max(w, 0);
    contentsH = std::max(h, 0);
    relayout();
}

int GScrollView::contentsX() const
{
    // The scroll position lives only in the bars' values; no separate offset has to be kept in
    // step.
    return hBar->value();
}

int GScrollView::contentsY() const
{
    return vBar->value();
}

void GScrollView::scrollTo(int x, int y)
{
    hBar->setValue(x);
    vBar->setValue(y);
}

int GScrollView::visibleWidth() const
{
    return port->width();
}

int GScrollView::visibleHeight() const
{
    return port->height();
}

void GScrollView::relayout()
{
    const int areaW = std::max(width() - marginLeft - marginRight, 0);
    const int areaH = std::max(height() - marginTop - marginBottom, 0);
    // AlwaysOff and AlwaysOn decide alone; any other mode shows the bar only when the contents
    // exceed the room.
    const auto shown = [](int mode, int contents, int room) {
        if (mode == AlwaysOff)
            return false;
        if (mode == AlwaysOn)
            return true;
        return contents > room;
    };
    bool showH = shown(hMode, contentsW, areaW);
    bool showV = shown(vMode, contentsH, areaH);
    // Second pass: a shown bar takes room from the other axis.
    if (showV && !showH)
        showH = shown(hMode, contentsW, areaW - BarSize);
    // Each re-check runs only while the other bar is still hidden, and a bar once shown stays
    // shown.
    if (showH && !showV)
        showV = shown(vMode, contentsH, areaH - BarSize);

    // Example: a 500 by 400 view with no margins and 450 by 1000 contents in Auto mode. The first
    // pass shows only the vertical bar (1000 > 400). The second re-tests the horizontal axis in
    // 400, and 450 > 400 shows it too. The viewport becomes 400 by 300.
    const int viewW = std::max(areaW - (showV ? BarSize : 0), 0);
    const int viewH = std::max(areaH - (showH ? BarSize : 0), 0);
    port->setGeometry(marginLeft, marginTop, viewW, viewH);

    // A hidden bar still gets a geometry, with zero width or height, to the right of or below the
    // viewport.
    vBar->setGeometry(marginLeft + viewW, marginTop, showV ? BarSize : 0, viewH);
    hBar->setGeometry(marginLeft, marginTop + viewH, viewW, showH ? BarSize : 0);
    vBar->setRange(0, contentsH, viewH);
    hBar->setRange(0, contentsW, viewW);
    vBar->setLineStep(vStep);
    hBar->setLineStep(vStep);
    // Showing or hiding comes last, after the geometries and ranges are set.
    showV ? vBar->show() : vBar->hide();
    showH ? hBar->show() : hBar->hide();
}

void GScrollView::resizeEvent(QResizeEvent *)
{
    relayout();
}

void GScrollView::hSlot(int) {}

void GScrollView::vSlot(int) {}

void GScrollView::contentsMousePressEvent(GMouseEvent *) {}
void GScrollView::contentsMouseReleaseEvent(GMouseEvent *) {}
void GScrollView::contentsMouseDoubleClickEvent(GMouseEvent *) {}
void GScrollView::contentsMouseMoveEvent(GMouseEvent *) {}

void GScrollView::contentsWheelEvent(GWheelEvent *event)
{
    // With NoWheel or any unknown mode no bar is chosen, and the event is returned untouched.
    GScrollBar *bar = wheelMode == WheelHorizontal ? hBar : wheelMode == WheelVertical ? vBar : nullptr;
    if (!bar || event->delta() == 0)
        return;
    // A positive delta scrolls back by vStep and a negative one forward, whatever its size: delta
    // 120 at value 360 asks for 240.
    bar->setValue(bar->value() + (event->delta() > 0 ? -vStep : vStep));
    event->accept();
}

void GScrollView::contentsEnterEvent(QEvent *) {}
void GScrollView::contentsLeaveEvent(QEvent *) {}
void GScrollView::drawContents() {}
