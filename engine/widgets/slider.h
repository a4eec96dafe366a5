#pragma once
// GSlider: a horizontal bar filled up to its value; dragging with the left
// button sets the value.

#include "engine/widgets/frame.h"

class GSlider : public GFrame {
    Q_OBJECT
public:
    explicit GSlider(GWidget *parent = nullptr, int flags = 0);

    void setRange(int min, int max);
    // Clamped to the range; valueChanged when it changed.
    void setValue(int v);
    int value() const { return val; }

    // The value for a mouse x: the nearest integer (halves up) to the range
    // times the position over the inner width, clamped. The current value
    // when the inner width is empty or the range is empty.
    int valueAt(int mouseX) const;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(GMouseEvent *event) override;
    void mouseReleaseEvent(GMouseEvent *event) override;

    int minValue = 0;
    int maxValue = 100;
    int stepValue = 1; // kept, not used
    int margin = 40;

signals:
    void valueChanged(int value);
    void sliderReleased();

private:
    int val = 0;
};
