/*
 * Implements a scroll bar whose value stays within [minimum, maximum - page]. Along its axis it
 * lays out an arrow of buttonSize at each end, with the track between them and a handle sized by
 * page over range. A press records the part hit and starts a repeat timer. timerSlot applies the
 * steps that fell due while the mouse stays on that part, and moving the mouse drags the handle.
 * Painting draws the track, then frames and arrows for both buttons and the handle.
 */
#include "engine/widgets/scrollbar.h"

#include "engine/clock.h"
#include "engine/painter.h"
#include "engine/widgets/frame.h"

#include <QOpenGLContext>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <qopengl.h>

namespace {
// The handle never gets shorter than this, so it stays easy to grab.
constexpr int MinHandle = 40;

GColor partColor(bool pressed, bool hovered)
{
    // A pressed part is brightest, a hovered part is middle red and any other part is dark red.
    if (pressed)
        return GColor(1.0f, 0.4f, 0.4f, 1.0f);
    return hovered ? GColor(1.0f, 0.1f, 0.1f, 1.0f) : GColor(0.7f, 0.0f, 0.0f, 1.0f);
}

// A filled triangle in the painter's colour (no texture).
void fillTriangle(const QPointF &a, const QPointF &b, const QPointF &c)
{
    // Without a current GL context the triangle is skipped; otherwise it is drawn in immediate
    // mode with texturing off.
    if (!QOpenGLContext::currentContext())
        return;
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_TRIANGLES);
    glVertex2d(a.x(), a.y());
    glVertex2d(b.x(), b.y());
    glVertex2d(c.x(), c.y());
    glEnd();
}
} // namespace

GScrollBar::GScrollBar(Qt::Orientation orientation, GWidget *parent, int flags)
    : GWidget(parent, flags), vertical(orientation == Qt::Vertical), timer(new QTimer(this))
{
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, &GScrollBar::timerSlot);
}

int GScrollBar::clamped(int v) const
{
    const int top = std::max(maxValue - pageStep, 0);
    // The minimum is applied last, so it wins when the top end falls below it. With min 50, max
    // 100 and page 80, the top is 20 and every value becomes 50.
    return std::max(std::min(v, top), minValue);
}

void GScrollBar::setRange(int min, int max, int page)
{
    minValue = min;
    maxValue = max;
    if (page != -1)
        pageStep = page;
    // Re-clamps the current value, emitting valueChanged when the new range moved it.
    setValue(val);
}

void GScrollBar::setValue(int v)
{
    const int c = clamped(v);
    if (c == val)
        return;
    val = c;
    emit valueChanged(val);
}

int GScrollBar::handleLength() const
{
    const int track = length() - 2 * buttonSize;
    if (track <= 0)
        return 0;
    const qint64 range = qint64(maxValue) - minValue;
    // With nothing to scroll, or a page covering the whole range, the handle fills the track.
    if (range <= 0 || pageStep >= range)
        return track;
    // Proportional length, computed in 64 bits against overflow. With track 800, page 300 and
    // range 1000 it is 240, kept between MinHandle and the track.
    const int len = int(qint64(track) * std::max(pageStep, 0) / range);
    return std::min(std::max(len, MinHandle), track);
}

int GScrollBar::handleStart() const
{
    const int track = length() - 2 * buttonSize;
    const qint64 range = qint64(maxValue) - minValue;
    if (track <= 0 || range <= 0)
        return buttonSize;
    // With track 800, range 1000 and val 700 (the top value) the offset is 560, which equals
    // latest (800 - 240). The handle then ends exactly at the track's end.
    const int offset = int(qint64(track) * (qint64(val) - minValue) / range);
    const int latest = track - handleLength();
    return buttonSize + std::max(0, std::min(offset, latest));
}

GScrollBar::Part GScrollBar::partAt(const QPoint &pos) const
{
    const int across = vertical ? pos.x() : pos.y();
    const int thickness = vertical ? width() : height();
    if (across < 0 || across >= thickness)
        return NoPart;
    const int a = along(pos);
    const int len = length();
    if (a < 0 || a >= len)
        return NoPart;
    // Arrows are tested before the track, so they win at a short track's edges.
    if (a < buttonSize)
        return DecArrow;
    if (a >= len - buttonSize)
        return IncArrow;
    const int start = handleStart();
    if (a < start)
        return TrackBefore;
    if (a >= start + handleLength())
        return TrackAfter;
    return Handle;
}

void GScrollBar::step()
{
    switch (pressedPart) {
    case DecArrow:
        setValue(val - lineStep);
        break;
    case IncArrow:
        setValue(val + lineStep);
        break;
    case TrackBefore:
        setValue(val - pageStep);
        break;
    case TrackAfter:
        setValue(val + pageStep);
        break;
    default:
        break;
    }
}

void GScrollBar::timerSlot()
{
    // The repeat belongs to the press and its grab: when the grab was taken
    // away (a page switch), the release never comes here to end it.
    if (!isMouseGrabber()) {
        pressedPart = NoPart;
        timer->stop();
        return;
    }
    // A handle press is driven by mouse moves, not by the repeat.
    if (pressedPart == NoPart || pressedPart == Handle)
        return;
    // One step falls due per RepeatMs since the press; 35 after it, three are due.
    const qint64 due = (Clock::now() - pressTime) / RepeatMs;
    // A valueChanged receiver may delete the bar (or the view that owns it).
    QPointer<GScrollBar> self(this);
    while (stepsDone < due) {
        ++stepsDone;
        // The part is tested again at each step, because the handle moves under a still mouse.
        // When track paging brings the handle under the mouse, the part becomes Handle and the
        // repeat ends.
        hoverPart = partAt(lastPoint);
        const bool scrollable = qint64(pageStep) <= qint64(maxValue) - minValue;
        if (!scrollable || hoverPart != pressedPart) {
            // Marking the missed steps as done keeps them from firing in a burst when the mouse
            // comes back to the pressed part.
            stepsDone = due;
            break;
        }
        const int before = val;
        step();
        // Returns without touching members once the bar was deleted.
        if (!self)
            return;
        // At an end (or a zero step) nothing more can happen until the value
        // changes elsewhere: the remaining steps are spent.
        if (val == before) {
            stepsDone = due;
            break;
        }
    }
}

void GScrollBar::mousePressEvent(GMouseEvent *event)
{
    lastPoint = event->pos();
    pressedPos = along(event->pos());
    valueAtPress = val;
    pressedPart = hoverPart = partAt(event->pos());
    pressTime = Clock::now();
    // The press itself does not step; the first step falls due one RepeatMs later.
    stepsDone = 0;
    timer->start(RepeatMs);
}

void GScrollBar::mouseMoveEvent(GMouseEvent *event)
{
    lastPoint = event->pos();
    hoverPart = partAt(event->pos());
    if (pressedPart != Handle)
        return;
    const int track = length() - 2 * buttonSize;
    if (track <= 0)
        return;
    // Value per pixel over the full range. Range 1000 on track 800 gives 1.25, so a drag of 80
    // pixels adds 100 to the value held at the press.
    const double ratio = (double(maxValue) - double(minValue)) / double(track);
    const double v = double(along(event->pos()) - pressedPos) * ratio + double(valueAtPress);
    // Truncates toward zero and bounds to the int range before converting; setValue then clamps.
    const double bounded = std::max(-2147483647.0, std::min(2147483647.0, std::trunc(v)));
    setValue(int(bounded));
}

void GScrollBar::mouseReleaseEvent(GMouseEvent *event)
{
    lastPoint = event->pos();
    pressedPart = NoPart;
    timer->stop();
}

void GScrollBar::leaveEvent(QEvent *)
{
    hoverPart = NoPart;
}

void GScrollBar::paintEvent(QPaintEvent *)
{
    GPainter p;
    const int w = width();
    const int h = height();
    const int len = length();
    const int thick = vertical ? w : h;
    // Rectangles along the axis mapped to the bar's orientation.
    const auto span = [&](int start, int size) {
        return vertical ? QRect(0, start, w, size) : QRect(start, 0, size, h);
    };

    p.setBlendMode(2);
    p.setColor(0.15f, 0.0f, 0.0f, 0.8f);
    p.fillRect(span(buttonSize, len - 2 * buttonSize));

    // The border is a third of the bar's thickness, at least 1.
    const int b = std::max(thick / 3, 1);
    const struct {
        int part;
        QRect r;
    } boxes[] = {
        {DecArrow, span(0, buttonSize)},
        {IncArrow, span(len - buttonSize, buttonSize)},
        {Handle, span(handleStart(), handleLength())},
    };
    for (const auto &box : boxes) {
        // Skips empty boxes, such as a zero-length handle when the arrows fill the bar.
        if (box.r.width() <= 0 || box.r.height() <= 0)
            continue;
        const GColor c = partColor(pressedPart == box.part, hoverPart == box.part);
        if (box.part == Handle) {
            p.setBlendMode(2);
            p.setColor(c.r * 0.5f, c.g * 0.5f, c.b * 0.5f, 0.9f);
            // The handle's inside is filled at half the part colour, inset by half the border.
            p.fillRect(box.r.adjusted(b / 2, b / 2, -(b / 2), -(b / 2)));
        }
        p.setColor(c);
        // The border is capped at half the box's smaller side.
        drawFrame(box.r.x(), box.r.y(), box.r.width(), box.r.height(), std::min(b, std::min(box.r.width(), box.r.height()) / 2));
        if (box.part == Handle)
            continue;
        // The arrow: a triangle pointing away from the track.
        const QPointF c0 = QRectF(box.r).center();
        const double s = std::min(box.r.width(), box.r.height()) * 0.2;
        // A dir of -1 puts the tip toward the bar's start (up or left) for the decrease arrow; the
        // tip sits 0.8 s from the centre and the base 0.6 s behind it.
        const double dir = box.part == DecArrow ? -1.0 : 1.0;
        p.setBlendMode(2);
        if (vertical)
            fillTriangle(QPointF(c0.x() - s, c0.y() - dir * s * 0.6), QPointF(c0.x() + s, c0.y() - dir * s * 0.6),
                         QPointF(c0.x(), c0.y() + dir * s * 0.8));
        else
            fillTriangle(QPointF(c0.x() - dir * s * 0.6, c0.y() - s), QPointF(c0.x() - dir * s * 0.6, c0.y() + s),
                         QPointF(c0.x() + dir * s * 0.8, c0.y()));
    }
}
