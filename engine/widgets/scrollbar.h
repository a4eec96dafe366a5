#pragma once
// GScrollBar: two arrow buttons, a track and a handle. Holding an arrow or
// the track repeats every 10 ms; the handle follows the mouse.

#include "engine/widget.h"

class QTimer;

class GScrollBar : public GWidget {
    Q_OBJECT
public:
    // Parts under the mouse, in hit-test order.
    enum Part { NoPart = 0, DecArrow = 1, IncArrow = 2, TrackBefore = 3, TrackAfter = 4, Handle = 5 };
    static constexpr int RepeatMs = 10;

    explicit GScrollBar(Qt::Orientation orientation, GWidget *parent = nullptr, int flags = 0);

    // A page step of -1 keeps the current one. The value is clamped again.
    void setRange(int min, int max, int pageStep = -1);
    // Clamped to [minValue, maxValue - pageStep] (the top end not below 0);
    // valueChanged when it changed.
    void setValue(int v);
    void setLineStep(int step) { lineStep = step; }
    int value() const { return val; }
    int minimum() const { return minValue; }
    int maximum() const { return maxValue; }
    int pageSize() const { return pageStep; }

    // The part at a position in the bar's own coordinates.
    Part partAt(const QPoint &pos) const;
    // The handle's start and length along the axis.
    int handleStart() const;
    int handleLength() const;
    bool isVertical() const { return vertical; }

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(GMouseEvent *event) override;
    void mouseMoveEvent(GMouseEvent *event) override;
    void mouseReleaseEvent(GMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

    int buttonSize = 100;
    int minValue = 0;
    int maxValue = 0;
    int lineStep = 1;
    int pageStep = 1;
    bool vertical = false;
    int pressedPart = NoPart;
    int hoverPart = NoPart;
    int valueAtPress = 0;

signals:
    void valueChanged(int value);

public slots:
    // The repeat: steps that fell due since the press (one per 10 ms, so a
    // late timer catches up), while the part under the mouse is still the
    // pressed one.
    void timerSlot();

private:
    int clamped(int v) const;
    int along(const QPoint &p) const { return vertical ? p.y() : p.x(); }
    int length() const { return vertical ? height() : width(); }
    void step();

    QPoint lastPoint;
    int pressedPos = 0; // along the axis
    qint64 pressTime = 0;
    qint64 stepsDone = 0;
    QTimer *timer = nullptr;
    int val = 0;
};
