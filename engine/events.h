#pragma once
// The engine's own mouse and wheel events, delivered to the widget toolkit in
// drawing-space units (Qt's own mouse events cannot be moved to a new
// position), and the key codes widgets see.
//
// Mouse events start accepted; wheel events start not accepted, so a wheel
// turn reaches the application's unhandled hook (weapon switching) unless a
// widget that scrolls takes it. Key events stay Qt's QKeyEvent; they are made
// not accepted before routing.

#include <QEvent>
#include <QPoint>
#include <Qt>

namespace GEventType {
// Our own types, numbered after Qt's press, release, double click, move, wheel.
constexpr QEvent::Type MousePress = QEvent::Type(QEvent::User + 2);
constexpr QEvent::Type MouseRelease = QEvent::Type(QEvent::User + 3);
constexpr QEvent::Type MouseDoubleClick = QEvent::Type(QEvent::User + 4);
constexpr QEvent::Type MouseMove = QEvent::Type(QEvent::User + 5);
constexpr QEvent::Type Wheel = QEvent::Type(QEvent::User + 31);

inline bool isMouse(QEvent::Type type)
{
    return type == MousePress || type == MouseRelease || type == MouseDoubleClick ||
           type == MouseMove;
}
} // namespace GEventType

class GMouseEvent : public QEvent {
public:
    GMouseEvent(QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
                Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
        : QEvent(type), m_pos(pos), m_button(button), m_buttons(buttons), m_modifiers(modifiers)
    {
        setAccepted(true);
    }
    // A fresh (accepted) copy at another position.
    GMouseEvent(const GMouseEvent &other, const QPoint &pos)
        : GMouseEvent(other.type(), pos, other.m_button, other.m_buttons, other.m_modifiers)
    {
    }

    QPoint pos() const { return m_pos; }
    int x() const { return m_pos.x(); }
    int y() const { return m_pos.y(); }
    void setPos(const QPoint &pos) { m_pos = pos; }
    // The button that caused a press, release or double click (none for a move).
    Qt::MouseButton button() const { return m_button; }
    // The buttons held.
    Qt::MouseButtons buttons() const { return m_buttons; }
    Qt::KeyboardModifiers modifiers() const { return m_modifiers; }

private:
    QPoint m_pos;
    Qt::MouseButton m_button;
    Qt::MouseButtons m_buttons;
    Qt::KeyboardModifiers m_modifiers;
};

class GWheelEvent : public QEvent {
public:
    GWheelEvent(const QPoint &pos, int delta, Qt::MouseButtons buttons,
                Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                Qt::Orientation orientation = Qt::Vertical)
        : QEvent(GEventType::Wheel), m_pos(pos), m_delta(delta), m_buttons(buttons),
          m_modifiers(modifiers), m_orientation(orientation)
    {
        setAccepted(false);
    }
    // A fresh (not accepted) copy at another position.
    GWheelEvent(const GWheelEvent &other, const QPoint &pos)
        : GWheelEvent(pos, other.m_delta, other.m_buttons, other.m_modifiers, other.m_orientation)
    {
    }

    QPoint pos() const { return m_pos; }
    int x() const { return m_pos.x(); }
    int y() const { return m_pos.y(); }
    void setPos(const QPoint &pos) { m_pos = pos; }
    // Eighths of a degree; positive away from the user.
    int delta() const { return m_delta; }
    Qt::MouseButtons buttons() const { return m_buttons; }
    Qt::KeyboardModifiers modifiers() const { return m_modifiers; }
    Qt::Orientation orientation() const { return m_orientation; }

private:
    QPoint m_pos;
    int m_delta;
    Qt::MouseButtons m_buttons;
    Qt::KeyboardModifiers m_modifiers;
    Qt::Orientation m_orientation;
};

// Key codes as the game stores them (bindings, "config.cfg"): printable keys
// are their character codes as in Qt; special keys are 0x1000 + n where Qt 5
// numbers them 0x01000000 + n.
inline int storedKeyCode(int qtKey)
{
    if (qtKey >= 0x01000000 && qtKey <= 0x010000ff)
        return 0x1000 + (qtKey - 0x01000000);
    return qtKey;
}

namespace GKey {
enum : int {
    Escape = 0x1000,
    Tab = 0x1001,
    Backtab = 0x1002,
    Backspace = 0x1003,
    Return = 0x1004,
    Enter = 0x1005,
    Insert = 0x1006,
    Delete = 0x1007,
    Pause = 0x1008,
    Print = 0x1009,
    Home = 0x1010,
    End = 0x1011,
    Left = 0x1012,
    Up = 0x1013,
    Right = 0x1014,
    Down = 0x1015,
    PageUp = 0x1016,
    PageDown = 0x1017,
    Shift = 0x1020,
    Control = 0x1021,
    Meta = 0x1022,
    Alt = 0x1023,
    CapsLock = 0x1024,
    NumLock = 0x1025,
    ScrollLock = 0x1026,
    F1 = 0x1030, // F2..F35 follow
};
} // namespace GKey
