#pragma once
// The base of the engine's own widget toolkit, drawn with OpenGL inside the
// one native window. Widgets form trees: a widget without parent is a
// top-level window in the application's window list; children are placed
// relative to their parent in drawing-space units (4000 x 3000).
// GWidget::event routes input down the tree (delivering through
// QCoreApplication::sendEvent, so event filters see every event), runs the
// hover, focus and grab rules and calls the virtual handlers.

#include "engine/application.h"
#include "engine/color.h"
#include "engine/drevanik.h"
#include "engine/events.h"
#include "engine/font.h"
#include "engine/texture.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QList>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QResizeEvent>
#include <QSize>

class GWidget : public Drevanik {
    Q_OBJECT
public:
    enum Flag : int {
        Popup = 2,            // closed when a press lands on another window
        StayOnTop = 4,        // kept above the other top-level windows
        Modal = 8,            // as topmost window takes all mouse input; keys stop here
        Hidden = 16,          // not painted, not hit by the mouse
        NoMouse = 64,         // own mouse handlers not called (children still are)
        NoFocus = 128,        // never focused by show() or a press; mouse not accepted
        DeleteOnClose = 512,  // deleted (later) when closed
        HoverToParent = 1024, // the hover goes to the parent
        KeepMatrix = 2048,    // paintEvent runs without a matrix push of its own
    };

    // With a parent: appended to its children, inheriting font, text size,
    // colour and cursor. Without: a hidden top-level window in the window list.
    explicit GWidget(GWidget *parent = nullptr, int flags = 0);
    // Deletes the children first, clears every application pointer that names
    // the widget, and leaves its parent or the window list.
    ~GWidget() override;
    GWidget(const GWidget &) = delete;
    GWidget &operator=(const GWidget &) = delete;

    GWidget *parentWidget() const { return parentW; }
    const QList<GWidget *> &childWidgets() const { return children_; }
    bool isTopLevel() const { return parentW == nullptr; }

    bool testFlag(int flag) const { return (flags & flag) != 0; }
    void setFlag(int flag, bool on = true) { flags = on ? (flags | flag) : (flags & ~flag); }
    bool isHidden() const { return testFlag(Hidden); }
    bool isVisible() const { return !testFlag(Hidden); }

    // Geometry (relative to the parent, or the drawing space for a window).
    void setGeometry(const QRect &rect);
    void setGeometry(int x, int y, int width, int height) { setGeometry(QRect(x, y, width, height)); }
    void move(int x, int y) { setGeometry(QRect(x, y, width(), height())); }
    void resize(int w, int h) { setGeometry(QRect(left, top, w, h)); }
    QRect geometry() const { return QRect(QPoint(left, top), QPoint(right, bottom)); }
    QRect rect() const { return QRect(0, 0, width(), height()); }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    int x() const { return left; }
    int y() const { return top; }
    // Position on the drawing space: left and top summed up the tree.
    QPoint mapToGlobal() const;
    QPoint mapToGlobal(const QPoint &p) const { return p + mapToGlobal(); }
    // The rectangle on the drawing space.
    QRect globalRect() const { return QRect(mapToGlobal(), QSize(width(), height())); }

    void show();
    // Sets Hidden, drops the focus and keyboard grab held by this widget or a
    // descendant; a window then shows the topmost visible window.
    void hide();
    void setVisible(bool visible) { visible ? show() : hide(); }

    // Focus is never refused here (pages carry NoFocus and still take the
    // focus when shown); show() and presses respect NoFocus.
    void setFocus();
    bool hasFocus() const;
    void setFocusEnabled(bool on) { setFlag(NoFocus, !on); }

    void grabMouse();
    void releaseMouse();
    bool isMouseGrabber() const;
    void grabKeyboard();
    void releaseKeyboard();
    bool isKeyboardGrabber() const;
    // This is the hovered widget.
    bool hasMouse() const;
    // This is the hovered widget or one of its ancestors.
    bool underMouse() const;
    bool isAncestorOf(const GWidget *other) const;

    // Paints the widget and its children, each clipped to itself and all its
    // ancestors. Called by the frame for every window, bottom to top.
    void paintTree();

    bool event(QEvent *event) override;

    // Fields, as the toolkit and the game use them directly.
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
    GFont font;
    int textWidth = 100; // glyph cell width
    int textHeight = 80; // line height
    int flags = 0;
    int background = 0; // 1: the default paint draws backgroundTexture
    GColor color{1.0f, 1.0f, 1.0f, 1.0f};
    GTexture backgroundTexture;
    CursorDrawFunc cursorDraw = nullptr;

public slots:
    // Sends a close event; when accepted, hides the widget and, with
    // DeleteOnClose, deletes it later. Returns whether it was accepted.
    bool close();

    // Handlers (public so that container widgets can forward to them).
    virtual void paintEvent(QPaintEvent *event);
    virtual void resizeEvent(QResizeEvent *event);
    virtual void moveEvent(QMoveEvent *event);
    virtual void mousePressEvent(GMouseEvent *event);
    virtual void mouseReleaseEvent(GMouseEvent *event);
    virtual void mouseDoubleClickEvent(GMouseEvent *event);
    virtual void mouseMoveEvent(GMouseEvent *event);
    virtual void wheelEvent(GWheelEvent *event);
    // Accept the key when the widget is Modal (keys never pass beyond it).
    virtual void keyPressEvent(QKeyEvent *event);
    virtual void keyReleaseEvent(QKeyEvent *event);
    virtual void focusInEvent(QFocusEvent *event);
    virtual void focusOutEvent(QFocusEvent *event);
    virtual void enterEvent(QEvent *event);
    virtual void leaveEvent(QEvent *event);
    virtual void closeEvent(QCloseEvent *event); // accepts

private:
    bool mouseEvent(GMouseEvent *event);
    bool wheelRoute(GWheelEvent *event);
    bool keyRoute(QKeyEvent *event);
    void setHover();

    GWidget *parentW = nullptr;
    QList<GWidget *> children_;
    // Of a window: the widget inside it that had the focus last, which gets
    // it back when the window above this one closes.
    QPointer<GWidget> lastFocus;
};
