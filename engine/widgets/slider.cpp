/*
 * A horizontal slider whose integer value is clamped into a range whose ends may come in either
 * order. Dragging with the left button maps the mouse x through valueAt into setValue, which emits
 * valueChanged only on a change; releasing emits sliderReleased.
 */
#include "engine/widgets/slider.h"

#include "engine/painter.h"

#include <algorithm>

namespace {
// Floor division for a positive divisor.
qint64 floorDiv(qint64 a, qint64 b)
{
    // C++ division truncates toward zero; stepping down once for a negative, inexact quotient
    // gives the floor: -7 over 2 is -3, corrected to -4.
    const qint64 q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}
} // namespace

GSlider::GSlider(GWidget *parent, int flags) : GFrame(parent, flags)
{
    frameOn = true;
}

void GSlider::setRange(int min, int max)
{
    minValue = min;
    maxValue = max;
    setValue(val);
}

void GSlider::setValue(int v)
{
    // The ends are sorted first, so setRange(100, 0) still clamps into 0 to 100.
    const int lo = std::min(minValue, maxValue);
    const int hi = std::max(minValue, maxValue);
    const int c = std::max(lo, std::min(v, hi));
    if (c == val)
        return;
    val = c;
    emit valueChanged(val);
}

int GSlider::valueAt(int mouseX) const
{
    const qint64 inner = qint64(width()) - 2 * qint64(margin);
    if (maxValue == minValue || inner <= 0)
        return val;
    const qint64 x = std::max<qint64>(0, std::min<qint64>(qint64(mouseX) - margin, inner));
    const qint64 range = qint64(maxValue) - minValue;
    // round(range * x / inner), halves going up.
    const qint64 rounded = floorDiv(2 * range * x + inner, 2 * inner);
    // Example: width 280, margin 40, range 0 to 100 and mouse x 141 give x 101 and 20400 / 400 =
    // 51, which is 50.5 rounded up. For the reversed range 100 to 0 this gives -20000 / 400 = -50,
    // so the value is 50.
    const qint64 v = rounded + minValue;
    const qint64 lo = std::min(minValue, maxValue);
    const qint64 hi = std::max(minValue, maxValue);
    return int(std::max(lo, std::min(v, hi)));
}

void GSlider::resizeEvent(QResizeEvent *)
{
    border = height() / 3;
}

void GSlider::mouseMoveEvent(GMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    setValue(valueAt(event->x()));
}

void GSlider::mouseReleaseEvent(GMouseEvent *)
{
    emit sliderReleased();
}

void GSlider::paintEvent(QPaintEvent *event)
{
    GFrame::paintEvent(event);
    GPainter p;
    const int innerW = width() - 2 * margin;
    const int innerH = height() - 2 * margin;
    if (innerW <= 0 || innerH <= 0)
        return;
    p.setBlendMode(2);
    p.setColor(currentFrameColor());
    p.drawRect(margin, margin, innerW, innerH);
    if (maxValue != minValue) {
        // The filled width is proportional, computed in 64 bits and truncated: an inner width of
        // 200 at value 51 of 0 to 100 fills 102.
        const qint64 filled = qint64(innerW) * (qint64(val) - minValue) / (qint64(maxValue) - minValue);
        p.fillRect(margin, margin, int(filled), innerH);
    }
}
