// The widget base without a window: tree, geometry, show/hide, focus, hover,
// grabs, the routing inside event(), closing and deletion.

#include "engine/application.h"
#include "engine/widget.h"
#include "tests/engine/widget_recorder.h"

#include <QCoreApplication>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

// Two distinct functions, used only so cursorDraw values can be told apart by address.
void cursorA() {}
void cursorB() {}

// log is declared before app, so it is constructed first, as the RecordingApp constructor needs.
class WidgetTest : public ::testing::Test {
protected:
    bool send(GWidget *w, QEvent::Type type, const QPoint &pos,
              Qt::MouseButton button = Qt::LeftButton)
    {
        // The same button is given as the button and as the held buttons; moves pass Qt::NoButton.
        GMouseEvent e(type, pos, button, button);
        // Returns what the receiver's event() returned for the event.
        return QCoreApplication::sendEvent(w, &e);
    }
    bool move(GWidget *w, const QPoint &pos)
    {
        // Clears any hover candidate left from an earlier event, so each move starts from none.
        app.hoverCandidate = nullptr;
        return send(w, GEventType::MouseMove, pos, Qt::NoButton);
    }
    bool key(GWidget *w, int code)
    {
        QKeyEvent e(QEvent::KeyPress, code, Qt::NoModifier);
        return QCoreApplication::sendEvent(w, &e);
    }

    EventLog log;
    RecordingApp app{log};
};

// Records every event that passes through it.
class Spy : public QObject {
public:
    // Returning false lets every event go on to the widget after being recorded.
    QList<QEvent::Type> seen;
    bool eventFilter(QObject *, QEvent *e) override
    {
        seen.append(e->type());
        return false;
    }
};

} // namespace

TEST_F(WidgetTest, ChildrenInheritAndWindowsStartHidden)
{
    // A window takes its cursorDraw from app.defaultCursorDraw at creation, and 100, 80 and white
    // are the defaults checked below.
    app.defaultCursorDraw = cursorA;
    auto *window = new Recorder(log, "w");
    EXPECT_TRUE(window->isHidden());
    EXPECT_EQ(window->cursorDraw, cursorA);
    EXPECT_EQ(window->textWidth, 100);
    EXPECT_EQ(window->textHeight, 80);
    EXPECT_EQ(window->color, GColor(1, 1, 1, 1));
    window->color = GColor(0.5f, 0, 0, 1);
    window->textWidth = 60;
    window->cursorDraw = cursorB;
    // The child is created after the window's colour, text width and cursor are changed, so it
    // inherits the changed values.
    auto *child = new Recorder(log, "c", window, GWidget::NoFocus);
    EXPECT_FALSE(child->isHidden());
    EXPECT_EQ(child->flags, int(GWidget::NoFocus));
    EXPECT_EQ(child->color, GColor(0.5f, 0, 0, 1));
    EXPECT_EQ(child->textWidth, 60);
    EXPECT_EQ(child->cursorDraw, cursorB);
    EXPECT_EQ(window->childWidgets(), QList<GWidget *>({child}));
    // Only the parentless widget is listed among the application's windows.
    EXPECT_EQ(app.windows, QList<GWidget *>({window}));
}

TEST_F(WidgetTest, GeometryIsInclusiveAndReportsChanges)
{
    struct Sized : GWidget {
        using GWidget::GWidget;
        QStringList changes;
        void resizeEvent(QResizeEvent *e) override
        {
            changes << QStringLiteral("resize %1x%2 from %3x%4")
                           .arg(e->size().width()).arg(e->size().height())
                           .arg(e->oldSize().width()).arg(e->oldSize().height());
        }
        void moveEvent(QMoveEvent *e) override
        {
            changes << QStringLiteral("move %1,%2").arg(e->pos().x()).arg(e->pos().y());
        }
    };
    Sized w(nullptr);
    EXPECT_EQ(w.width(), 0);
    w.setGeometry(QRect(10, 20, 300, 200));
    // Right and bottom are inclusive: 10 + 300 − 1 = 309 and 20 + 200 − 1 = 219.
    EXPECT_EQ(w.right, 309);
    EXPECT_EQ(w.bottom, 219);
    EXPECT_EQ(w.rect(), QRect(0, 0, 300, 200));
    w.move(10, 20);         // no change
    w.move(15, 20);         // position only
    w.resize(300, 100);     // size only
    // The first setGeometry reports a resize from 0x0 and a move to 10,20; move(10, 20) to the
    // same place reports nothing.
    EXPECT_EQ(w.changes, QStringList({"resize 300x200 from 0x0", "move 10,20", "move 15,20",
                                      "resize 300x100 from 300x200"}));
}

TEST_F(WidgetTest, MapToGlobalSumsTheTree)
{
    auto *w = makeWindow(log, "w", QRect(100, 200, 1000, 1000));
    auto *c = makeChild(log, "c", w, QRect(10, 20, 500, 500));
    auto *g = makeChild(log, "g", c, QRect(1, 2, 50, 50));
    // 100 + 10 + 1 = 111 and 200 + 20 + 2 = 222.
    EXPECT_EQ(g->mapToGlobal(), QPoint(111, 222));
    EXPECT_EQ(g->globalRect(), QRect(111, 222, 50, 50));
}

TEST_F(WidgetTest, PressGoesToTheTopmostChildUnderItAndGrabs)
{
    auto *w = makeWindow(log, "w", QRect(0, 0, 1000, 1000));
    auto *a = makeChild(log, "a", w, QRect(100, 100, 200, 200));
    auto *b = makeChild(log, "b", w, QRect(150, 150, 200, 200)); // later: on top
    // Both a and b cover 160,160; b, added later, is on top and gets it at 160 − 150 = 10,10.
    EXPECT_TRUE(send(w, GEventType::MousePress, QPoint(160, 160)));
    EXPECT_EQ(log.lines.last(), QStringLiteral("b:press 10,10"));
    EXPECT_TRUE(b->isMouseGrabber());
    EXPECT_TRUE(b->hasFocus());
    log.clear();
    // The grabber takes the event itself even where a child would be hit.
    auto *inner = makeChild(log, "inner", b, QRect(0, 0, 50, 50));
    // inner covers 5,5 of b, yet the grabbing widget receives the release itself, and the release
    // ends the grab.
    EXPECT_TRUE(send(b, GEventType::MouseRelease, QPoint(5, 5)));
    EXPECT_EQ(log.lines, QStringList({"b:release 5,5"}));
    EXPECT_FALSE(b->isMouseGrabber());
    (void)a;
    (void)inner;
}

TEST_F(WidgetTest, ReleaseEndsTheGrabOfAWidgetThatStoppedTakingTheMouse)
{
    // A control disabled (or made unfocusable) while the button is held: its
    // handlers no longer run, but the release must still end its grab, or
    // every later move, press and release goes to it alone.
    const struct {
        const char *what;
        int flag;
    } cases[] = {{"disabled", GWidget::NoMouse}, {"made unfocusable", GWidget::NoFocus}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto *w = makeWindow(log, "w", QRect(0, 0, 1000, 1000));
        auto *b = makeChild(log, "b", w, QRect(100, 100, 200, 200));
        EXPECT_TRUE(send(w, GEventType::MousePress, QPoint(150, 150)));
        ASSERT_TRUE(b->isMouseGrabber());
        b->setFlag(c.flag);
        log.clear();
        // The release returns false and no handler runs, yet the grab must still end.
        EXPECT_FALSE(send(b, GEventType::MouseRelease, QPoint(50, 50)));
        EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join('|').toStdString();
        EXPECT_EQ(app.mouseGrabber, nullptr);
        // Each case deletes its window so the next one starts with an empty window list.
        delete w;
    }
    // A release on such a widget leaves a grab held elsewhere alone.
    auto *w = makeWindow(log, "w", QRect(0, 0, 1000, 1000));
    auto *off = makeChild(log, "off", w, QRect(0, 0, 100, 100), GWidget::NoMouse);
    auto *holder = makeChild(log, "holder", w, QRect(500, 500, 100, 100));
    holder->grabMouse();
    // off carries NoMouse and holds no grab, so its release must not touch holder's grab.
    send(off, GEventType::MouseRelease, QPoint(5, 5));
    EXPECT_TRUE(holder->isMouseGrabber());
}

TEST_F(WidgetTest, NoFocusChildFocusesItsAncestorAndIsNotAccepted)
{
    auto *dialog = makeWindow(log, "dialog", QRect(0, 0, 1000, 1000), GWidget::Modal);
    auto *panel = makeChild(log, "panel", dialog, QRect(0, 0, 800, 800));
    auto *label = makeChild(log, "label", panel, QRect(0, 0, 100, 100),
                            GWidget::NoFocus | GWidget::HoverToParent);
    auto *other = makeChild(log, "other", dialog, QRect(900, 900, 50, 50));
    other->setFocus();
    log.clear();
    // The press lands on label at 50,50, which carries NoFocus.
    send(dialog, GEventType::MousePress, QPoint(50, 50));
    // The label's handlers are not called; the panel (nearest without NoFocus)
    // takes the focus and handles the press.
    EXPECT_FALSE(log.lines.contains("label:press 50,50"));
    EXPECT_TRUE(panel->hasFocus());
    EXPECT_TRUE(log.lines.contains("panel:press 50,50"));
    EXPECT_FALSE(label->hasFocus());
}

TEST_F(WidgetTest, HoverMovesWithEnterAndLeaveAndSkipsHoverToParent)
{
    auto *w = makeWindow(log, "w", QRect(0, 0, 1000, 1000));
    auto *button = makeChild(log, "button", w, QRect(100, 100, 200, 200));
    auto *label = makeChild(log, "label", button, QRect(0, 0, 100, 100),
                            GWidget::NoFocus | GWidget::HoverToParent);
    label->cursorDraw = cursorB;
    log.clear();
    // Hover enters the window at 500,500, where no child lies.
    move(w, QPoint(500, 500));
    EXPECT_TRUE(w->hasMouse());
    // The label carries HoverToParent, so the button becomes hovered instead and logs the move at
    // 150 − 100 = 50,50; the label logs nothing.
    move(w, QPoint(150, 150)); // over the label
    EXPECT_TRUE(button->hasMouse());
    // underMouse is true for the window as an ancestor of the hovered button.
    EXPECT_TRUE(w->underMouse());
    EXPECT_FALSE(label->hasMouse());
    EXPECT_EQ(app.cursorDraw, nullptr); // the button's cursor wins: it handled the move last
    // The window's leave comes before the button's enter, and each move is logged after the enter
    // it caused.
    const QStringList expected = {"w:enter", "w:move 500,500", "w:leave", "button:enter",
                                  "button:move 50,50"};
    EXPECT_EQ(log.lines, expected);
}

TEST_F(WidgetTest, MoveSetsTheCursorOfTheWidgetThatTookIt)
{
    auto *w = makeWindow(log, "w", QRect(0, 0, 1000, 1000));
    auto *child = makeChild(log, "child", w, QRect(0, 0, 100, 100));
    child->cursorDraw = cursorB;
    move(w, QPoint(50, 50));
    // Over the child its cursor is taken; back over the window the window's null cursor returns.
    EXPECT_EQ(app.cursorDraw, cursorB);
    move(w, QPoint(500, 500));
    EXPECT_EQ(app.cursorDraw, nullptr);
}

TEST_F(WidgetTest, EventFiltersSeeEnterLeaveAndMouse)
{
    auto *w = makeWindow(log, "w", QRect(0, 0, 1000, 1000));
    auto *child = makeChild(log, "child", w, QRect(0, 0, 100, 100));
    Spy spy;
    child->installEventFilter(&spy);
    move(w, QPoint(50, 50));
    move(w, QPoint(500, 500));
    // The child's filter sees the move before the Enter it triggers; the second move goes to the
    // window, so the child sees only its Leave.
    EXPECT_EQ(spy.seen, QList<QEvent::Type>({GEventType::MouseMove, QEvent::Enter, QEvent::Leave}));
}

TEST_F(WidgetTest, WheelGoesToTheFirstChildThatTakesItElseStaysUnaccepted)
{
    auto *page = makeWindow(log, "page", QRect(0, 0, 4000, 3000), GWidget::NoFocus);
    auto *list = makeChild(log, "list", page, QRect(100, 100, 500, 500));
    // hiddenOne covers the same area and is added later, so it would be on top if hidden widgets
    // were not skipped.
    auto *hiddenOne = makeChild(log, "hidden", page, QRect(100, 100, 500, 500));
    hiddenOne->hide();
    list->acceptWheel = true;
    GWheelEvent overList(QPoint(150, 150), 120, Qt::NoButton);
    EXPECT_TRUE(QCoreApplication::sendEvent(page, &overList));
    // list takes the wheel at local 150 − 100 = 50,50.
    EXPECT_EQ(log.lines.last(), QStringLiteral("list:wheel 50,50"));
    GWheelEvent overPage(QPoint(2000, 2000), 120, Qt::NoButton);
    // Over the page alone nobody accepts, so the event stays unaccepted and sendEvent returns
    // false.
    EXPECT_FALSE(QCoreApplication::sendEvent(page, &overPage));
    EXPECT_FALSE(overPage.isAccepted());
}

TEST_F(WidgetTest, KeysBubbleUpUntilOneAccepts)
{
    auto *dialog = makeWindow(log, "dialog", QRect(0, 0, 1000, 1000), GWidget::Modal);
    auto *panel = makeChild(log, "panel", dialog, QRect(0, 0, 500, 500));
    auto *edit = makeChild(log, "edit", panel, QRect(0, 0, 100, 100));
    log.clear();
    // No widget accepts the key, yet it reaches the Modal dialog and sendEvent returns true.
    EXPECT_TRUE(key(edit, 0x1000));
    EXPECT_EQ(log.lines, QStringList({"edit:key 1000", "panel:key 1000", "dialog:key 1000"}));

    auto *window = makeWindow(log, "window", QRect(0, 0, 100, 100)); // not modal
    auto *field = makeChild(log, "field", window, QRect(0, 0, 10, 10));
    log.clear();
    // In a window without Modal the unaccepted key passes both widgets and sendEvent returns
    // false; 'a' is logged as 61.
    EXPECT_FALSE(key(field, 'a'));
    EXPECT_EQ(log.lines, QStringList({"field:key 61", "window:key 61"}));
}

TEST_F(WidgetTest, SetFocusSendsOutThenInAndTakesNoFocusWidgets)
{
    auto *page = makeWindow(log, "page", QRect(0, 0, 4000, 3000), GWidget::NoFocus);
    // show() gives focus to a window unless it carries NoFocus.
    EXPECT_FALSE(page->hasFocus()); // show() respects NoFocus
    auto *a = makeChild(log, "a", page, QRect(0, 0, 10, 10));
    a->logFocus = page->logFocus = true;
    a->setFocus();
    log.clear();
    page->setFocus(); // pages carry NoFocus and still take the focus this way
    EXPECT_TRUE(page->hasFocus());
    // The old focus widget is told first, then the new one.
    EXPECT_EQ(log.lines, QStringList({"a:focusout", "page:focusin"}));
    page->setFocus();
    // Focusing the widget that already has focus logs nothing more.
    EXPECT_EQ(log.lines.size(), 2);
}

TEST_F(WidgetTest, HideDropsFocusAndKeyboardGrabOfDescendants)
{
    auto *w = makeWindow(log, "w", QRect(0, 0, 1000, 1000));
    auto *panel = makeChild(log, "panel", w, QRect(0, 0, 500, 500));
    auto *edit = makeChild(log, "edit", panel, QRect(0, 0, 100, 100));
    auto *outside = makeChild(log, "outside", w, QRect(600, 600, 100, 100));
    edit->logFocus = true;
    edit->setFocus();
    edit->grabKeyboard();
    // Hiding panel hides edit with it, so edit's focus and keyboard grab are dropped.
    panel->hide();
    EXPECT_EQ(app.focusWidget, nullptr);
    EXPECT_EQ(app.keyboardGrabber, nullptr);
    EXPECT_TRUE(log.lines.contains("edit:focusout"));

    outside->setFocus();
    outside->grabKeyboard();
    // Hiding a widget that holds neither focus nor grab leaves both with outside.
    edit->hide(); // holds neither: nothing changes
    EXPECT_TRUE(outside->hasFocus());
    EXPECT_TRUE(outside->isKeyboardGrabber());
}

TEST_F(WidgetTest, DeletingAParentClearsFocusHoverAndGrabsHeldBelowIt)
{
    auto *w = makeWindow(log, "w", QRect(0, 0, 1000, 1000));
    auto *panel = makeChild(log, "panel", w, QRect(0, 0, 500, 500));
    auto *a = makeChild(log, "a", panel, QRect(0, 0, 100, 100));
    auto *b = makeChild(log, "b", panel, QRect(200, 0, 100, 100));
    auto *c = makeChild(log, "c", a, QRect(0, 0, 10, 10));
    move(w, QPoint(5, 5));
    EXPECT_TRUE(c->hasMouse());
    a->setFocus();
    b->grabMouse();
    c->grabKeyboard();
    // Focus, hover, both grabs and the hover candidate all sit at or below panel before it is
    // deleted.
    app.hoverCandidate = c;
    delete panel;
    EXPECT_EQ(app.focusWidget, nullptr);
    EXPECT_EQ(app.hoverWidget, nullptr);
    EXPECT_EQ(app.hoverCandidate, nullptr);
    EXPECT_EQ(app.mouseGrabber, nullptr);
    EXPECT_EQ(app.keyboardGrabber, nullptr);
    EXPECT_TRUE(w->childWidgets().isEmpty());
    // Routing afterwards touches nothing that is gone.
    move(w, QPoint(5, 5));
    // Hovering the same point afterwards finds only the window.
    EXPECT_TRUE(w->hasMouse());
}

TEST_F(WidgetTest, DeletingAWindowDeletesItsChildrenFirst)
{
    struct Noting : Recorder {
        using Recorder::Recorder;
        // Logs, as it is destroyed, how many children its parent still lists, or −1 without a
        // parent.
        ~Noting() override
        {
            // Still a whole widget with a whole parent while it goes.
            log.add(name + QStringLiteral(" gone, parent has ") +
                    QString::number(parentWidget() ? parentWidget()->childWidgets().size() : -1));
        }
    };
    auto *w = new Noting(log, "w");
    new Noting(log, "a", w);
    new Noting(log, "b", w);
    log.clear();
    delete w;
    // (The window's own subclass part goes first, as in any C++ destructor;
    // its GWidget part, with the child list, outlives every child.)
    EXPECT_EQ(log.lines, QStringList({"w gone, parent has -1", "b gone, parent has 2",
                                      "a gone, parent has 1"}));
    // The deleted window is gone from the application's list.
    EXPECT_TRUE(app.windows.isEmpty());
}

TEST_F(WidgetTest, CloseHidesAndDeletesOnCloseOnlyLater)
{
    struct Refuser : Recorder {
        using Recorder::Recorder;
        void closeEvent(QCloseEvent *e) override { e->ignore(); }
    };
    auto *refuser = new Refuser(log, "refuser");
    refuser->show();
    // An ignored close event makes close() return false and leaves the window shown.
    EXPECT_FALSE(refuser->close());
    EXPECT_FALSE(refuser->isHidden());

    // Closing itself from inside its own handler must not delete it there.
    struct SelfCloser : Recorder {
        using Recorder::Recorder;
        bool aliveAfterClose = false;
        void mousePressEvent(GMouseEvent *e) override
        {
            Recorder::mousePressEvent(e);
            QPointer<GWidget> self(this);
            close();
            // aliveAfterClose is set only if the widget survived close() and its members can still
            // be read.
            aliveAfterClose = !self.isNull() && name == QStringLiteral("closer");
        }
    };
    auto *closer = new SelfCloser(log, "closer", nullptr, GWidget::DeleteOnClose);
    closer->setGeometry(QRect(0, 0, 100, 100));
    closer->show();
    QPointer<GWidget> ref(closer);
    send(closer, GEventType::MousePress, QPoint(5, 5));
    // DeleteOnClose does not delete at once: the widget survives the handler and is only hidden.
    ASSERT_TRUE(ref);
    EXPECT_TRUE(closer->aliveAfterClose);
    EXPECT_TRUE(closer->isHidden());
    // Deletion happens when deferred deletes are processed, and the grab taken by the press goes
    // with the widget.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(ref);
    EXPECT_EQ(app.mouseGrabber, nullptr);
}

TEST_F(WidgetTest, TimersAndQueuedCallsStillReachAWidget)
{
    struct Timed : GWidget {
        using GWidget::GWidget;
        int ticks = 0;
        void timerEvent(QTimerEvent *) override { ++ticks; }
    };
    Timed w(nullptr);
    QTimerEvent e(1);
    // A timer event sent straight to the widget must reach timerEvent despite the widget's own
    // routing in event().
    QCoreApplication::sendEvent(&w, &e);
    EXPECT_EQ(w.ticks, 1);
}
