/*
 * Turns delivered events into lines of text in a shared EventLog, so routing tests can compare
 * ordered lists of strings. Recorder is a GWidget that logs mouse, wheel, key, focus, enter, leave
 * and close events as its name, a colon, the kind, and a position or hexadecimal key; public flags
 * decide whether each kind is accepted, ignored or passed to the GWidget base. RecordingApp logs
 * the application's unhandled-event hooks with an app: prefix, takes one chosen key in its key
 * filter, and counts video mode notifications. Both keep a reference to the log, which must
 * outlive them; makeWindow places and shows a parentless Recorder, makeChild places one under a
 * parent without calling show().
 */
#pragma once
// Widgets that record what reaches them, and an application that records its
// hooks, for the routing tests.

#include "engine/application.h"
#include "engine/events.h"
#include "engine/widget.h"

#include <QStringList>
#include <ostream>

// Readable failure messages for texts and lists of texts.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// Lines appear in the order events are delivered, so a test can check the exact sequence.
struct EventLog {
    QStringList lines;
    void add(const QString &line) { lines.append(line); }
    void clear() { lines.clear(); }
};

// For example QPoint(10, 10) gives "10,10".
inline QString pointText(const QPoint &p)
{
    return QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
}

class Recorder : public GWidget {
public:
    // The log is held by reference, so it must live at least as long as the widget.
    Recorder(EventLog &log, const QString &name, GWidget *parent = nullptr, int flags = 0)
        : GWidget(parent, flags), log(log), name(name)
    {
    }

    EventLog &log;
    QString name;
    bool acceptMouse = true;  // mouse events arrive accepted; false ignores them
    bool acceptWheel = false; // wheel events arrive not accepted; true takes them
    bool acceptKeys = false;  // keys arrive not accepted; true takes them
    bool logFocus = false;    // focus changes are logged only when asked

    void mousePressEvent(GMouseEvent *e) override { mouse(QStringLiteral("press"), e); }
    void mouseReleaseEvent(GMouseEvent *e) override { mouse(QStringLiteral("release"), e); }
    void mouseDoubleClickEvent(GMouseEvent *e) override { mouse(QStringLiteral("double"), e); }
    void mouseMoveEvent(GMouseEvent *e) override { mouse(QStringLiteral("move"), e); }
    void wheelEvent(GWheelEvent *e) override
    {
        log.add(name + QStringLiteral(":wheel ") + pointText(e->pos()));
        if (acceptWheel)
            e->accept();
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        // Keys are written in hexadecimal, so 'a' (97) is logged as 61.
        log.add(name + QStringLiteral(":key ") + QString::number(e->key(), 16));
        if (acceptKeys)
            e->accept();
        else
            GWidget::keyPressEvent(e);
    }
    void keyReleaseEvent(QKeyEvent *e) override
    {
        log.add(name + QStringLiteral(":keyup ") + QString::number(e->key(), 16));
        if (acceptKeys)
            e->accept();
        else
            GWidget::keyReleaseEvent(e);
    }
    void focusInEvent(QFocusEvent *) override
    {
        if (logFocus)
            log.add(name + QStringLiteral(":focusin"));
    }
    void focusOutEvent(QFocusEvent *) override
    {
        if (logFocus)
            log.add(name + QStringLiteral(":focusout"));
    }
    void enterEvent(QEvent *) override { log.add(name + QStringLiteral(":enter")); }
    void leaveEvent(QEvent *) override { log.add(name + QStringLiteral(":leave")); }
    void closeEvent(QCloseEvent *e) override
    {
        log.add(name + QStringLiteral(":close"));
        // Forwarding to the base keeps its handling of the close; only the log line is added.
        GWidget::closeEvent(e);
    }

private:
    void mouse(const QString &what, GMouseEvent *e)
    {
        // For example a press at local 10,10 on widget b logs "b:press 10,10".
        log.add(name + QLatin1Char(':') + what + QLatin1Char(' ') + pointText(e->pos()));
        // Only a false acceptMouse ignores; otherwise the event keeps the accepted state it
        // arrived with.
        if (!acceptMouse)
            e->ignore();
    }
};

class RecordingApp : public GApplication {
public:
    explicit RecordingApp(EventLog &log) : log(log) {}
    EventLog &log;
    int aboutToChange = 0;
    int changed = 0;
    // Left at −1 the filter takes no key used by these tests.
    int filteredKey = -1; // the key filter takes this key

    void keyPressFilter(QKeyEvent *e) override
    {
        // Keys that do not match are left as they arrived, neither accepted nor ignored here.
        if (e->key() == filteredKey) {
            log.add(QStringLiteral("app:filter ") + QString::number(e->key(), 16));
            e->accept();
        }
    }

    void unhandledMousePress(GMouseEvent *e) override
    {
        log.add(QStringLiteral("app:press ") + pointText(e->pos()));
    }
    void unhandledMouseRelease(GMouseEvent *e) override
    {
        log.add(QStringLiteral("app:release ") + pointText(e->pos()));
    }
    void unhandledWheel(GWheelEvent *e) override
    {
        // The delta is appended, for example "app:wheel 2000,2000 120".
        log.add(QStringLiteral("app:wheel ") + pointText(e->pos()) + QLatin1Char(' ') +
                QString::number(e->delta()));
    }
    void unhandledKeyPress(QKeyEvent *e) override
    {
        log.add(QStringLiteral("app:key ") + QString::number(e->key(), 16));
    }
    void unhandledKeyRelease(QKeyEvent *e) override
    {
        log.add(QStringLiteral("app:keyup ") + QString::number(e->key(), 16));
    }
    // Counters let a test check how many times each notification ran.
    void videoModeAboutToChange() override { ++aboutToChange; }
    void videoModeChanged() override { ++changed; }
};

// A window shown at a rectangle of the drawing space.
inline Recorder *makeWindow(EventLog &log, const QString &name, const QRect &r, int flags = 0)
{
    // Without a parent it is a window, and windows start hidden, so it is shown to receive events.
    auto *w = new Recorder(log, name, nullptr, flags);
    w->setGeometry(r);
    w->show();
    return w;
}

inline Recorder *makeChild(EventLog &log, const QString &name, GWidget *parent, const QRect &r,
                           int flags = 0)
{
    // Children start visible, so no show() is needed.
    auto *w = new Recorder(log, name, parent, flags);
    w->setGeometry(r);
    return w;
}
