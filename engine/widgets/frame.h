#pragma once
// GFrame: a panel with the menu frame drawn from eight pieces around it and
// an optional translucent fill. Also the base of the framed controls, with
// the enabled state they share (a disabled control is a NoMouse one, drawn
// greyed by the frame colours).

#include "engine/widget.h"

// The eight frame pieces over x, y, width, height: corners border x border,
// edges between them; the middle stays empty. Uses the painter's colour.
void drawFrame(int x, int y, int width, int height, int border);

class GFrame : public GWidget {
    Q_OBJECT
public:
    explicit GFrame(GWidget *parent = nullptr, int flags = 0);

    // Disabling sets NoMouse: the control stops taking the mouse and draws
    // grey. Enabling clears it.
    virtual void setEnabled(bool on);
    bool isEnabled() const { return !testFlag(NoMouse); }

    // The colour the frame is drawn in now: frameColor when set, otherwise by
    // hover ((1, 0.1, 0.1) under the mouse, (0.7, 0, 0) not; greys when the
    // widget has NoMouse).
    GColor currentFrameColor() const;

    void paintEvent(QPaintEvent *event) override;

    bool frameOn = false;
    int border = 80;
    GColor fillColor;  // null: no fill
    GColor frameColor; // null: hover colours
};
