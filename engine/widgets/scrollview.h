#pragma once
// GScrollView: a scrollable area. A viewport child shows the contents
// (which can be larger than it) and forwards its input to the contents
// handlers, in contents coordinates; scroll bars appear as the modes say.

#include "engine/widgets/frame.h"

class GScrollBar;
class GScrollView;

// The visible window on the contents; belongs to its GScrollView.
class GScrollViewport : public GWidget {
    Q_OBJECT
public:
    explicit GScrollViewport(GScrollView *view);

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(GMouseEvent *event) override;
    void mouseReleaseEvent(GMouseEvent *event) override;
    void mouseDoubleClickEvent(GMouseEvent *event) override;
    void mouseMoveEvent(GMouseEvent *event) override;
    void wheelEvent(GWheelEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // Runs handler with a copy of the event moved into contents coordinates.
    void forward(GMouseEvent *event, void (GScrollView::*handler)(GMouseEvent *));

    GScrollView *view;
};

class GScrollView : public GFrame {
    Q_OBJECT
public:
    // Scroll-bar modes: 1 never shown, 2 always shown, anything else when needed.
    enum ScrollBarMode { Auto = 0, AlwaysOff = 1, AlwaysOn = 2 };
    // Wheel modes: 1 scrolls along the horizontal axis, 2 the vertical one,
    // anything else ignores the wheel.
    enum WheelMode { NoWheel = 0, WheelHorizontal = 1, WheelVertical = 2 };
    static constexpr int BarSize = 100;

    explicit GScrollView(GWidget *parent = nullptr, int flags = 0);

    GScrollViewport *viewport() const { return port; }
    GScrollBar *horizontalScrollBar() const { return hBar; }
    GScrollBar *verticalScrollBar() const { return vBar; }

    void setVerticalStep(int n);
    int verticalStep() const { return vStep; }
    void setHScrollBarMode(int mode);
    void setVScrollBarMode(int mode);
    void setLeftMargin(int m);
    void setTopMargin(int m);
    void setRightMargin(int m);
    void setBottomMargin(int m);
    void setMargins(int left, int top, int right, int bottom);

    void resizeContents(int w, int h);
    int contentsWidth() const { return contentsW; }
    int contentsHeight() const { return contentsH; }
    // The scroll position: the contents point at the viewport's top-left.
    int contentsX() const;
    int contentsY() const;
    void scrollTo(int x, int y);
    int visibleWidth() const;
    int visibleHeight() const;

    // Places the viewport inside the margins and shows, sizes and sets the
    // ranges of the bars (two passes: a shown bar narrows the other axis).
    void relayout();

    void resizeEvent(QResizeEvent *event) override;

    // Contents handlers: positions are in contents coordinates.
    virtual void contentsMousePressEvent(GMouseEvent *event);
    virtual void contentsMouseReleaseEvent(GMouseEvent *event);
    virtual void contentsMouseDoubleClickEvent(GMouseEvent *event);
    virtual void contentsMouseMoveEvent(GMouseEvent *event);
    // Scrolls one step back for a positive delta, forward for a negative one.
    virtual void contentsWheelEvent(GWheelEvent *event);
    virtual void contentsEnterEvent(QEvent *event);
    virtual void contentsLeaveEvent(QEvent *event);
    // Paints the contents; the origin is the contents' top-left.
    virtual void drawContents();

    int wheelMode = NoWheel;

public slots:
    void hSlot(int value);
    void vSlot(int value);

private:
    GScrollViewport *port = nullptr;
    GScrollBar *hBar = nullptr;
    GScrollBar *vBar = nullptr;
    int hMode = Auto;
    int vMode = Auto;
    int marginLeft = 0;
    int marginTop = 0;
    int marginRight = 0;
    int marginBottom = 0;
    int vStep = 120;
    int contentsW = 0;
    int contentsH = 0;
};
