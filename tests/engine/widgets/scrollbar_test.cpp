// Scroll bar: clamping, the 10 ms repeat of arrows and track, and dragging
// the handle with a fractional ratio.

#include "engine/clock.h"
#include "engine/widgets/page.h"
#include "engine/widgets/scrollbar.h"
#include "tests/engine/widgets/widget_fixture.h"

#include <QPointer>
#include <QTimer>

using widgettest::WidgetTest;

namespace {

class ScrollBarTest : public WidgetTest {
protected:
    // A horizontal bar at (100, 100) on the screen, 1200 long: arrows
    // 100..199 and 1200..1299 globally, the track 1000 long in between.
    GScrollBar *makeBar(int min, int max, int page)
    {
        auto *bar = new GScrollBar(Qt::Horizontal, screen);
        bar->setGeometry(100, 100, 1200, 100);
        bar->setRange(min, max, page);
        return bar;
    }

    // Holds the mouse at x (bar coordinates) for ms, the repeat timer
    // firing every step ms (late timers catch up).
    void hold(GScrollBar *bar, int x, int ms, int step)
    {
        moveTo(100 + x, 150);
        press();
        for (int t = 0; t < ms; t += step) {
            clock.advance(step);
            bar->timerSlot();
        }
        release();
    }

    ManualClock clock{1000};
};

TEST_F(ScrollBarTest, ValueIsClampedToTheRangeLessThePage)
{
    struct Case {
        int min, max, page, set, want;
    } const cases[] = {
        {0, 1000, 100, 500, 500},  {0, 1000, 100, 950, 900}, {0, 1000, 100, -5, 0},
        {0, 100, 100, 50, 0},      {0, 50, 100, 10, 0},      {10, 100, 20, 5, 10},
        {10, 100, 20, 99, 80},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " page " << c.page << " set " << c.set);
        GScrollBar bar(Qt::Vertical, screen);
        bar.setRange(c.min, c.max, c.page);
        bar.setValue(c.set);
        EXPECT_EQ(bar.value(), c.want);
    }
}

TEST_F(ScrollBarTest, SetRangeWithoutPageKeepsItAndClampsAgain)
{
    GScrollBar *bar = makeBar(0, 1000, 100);
    bar->setValue(900);
    widgettest::SignalLog changed(bar, &GScrollBar::valueChanged);
    bar->setRange(0, 500);
    EXPECT_EQ(bar->pageSize(), 100);
    EXPECT_EQ(bar->value(), 400);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(std::get<0>(changed.calls.at(0)), 400);
}

TEST_F(ScrollBarTest, HoldingRepeatsEveryTenMilliseconds)
{
    struct Case {
        const char *what;
        int start, x, ms, step, want;
    } const cases[] = {
        {"increment arrow 1 s: 100 lines", 0, 1150, 1000, 10, 100},
        {"same with a timer late by 35 ms at a time", 0, 1150, 1015, 35, 101},
        {"one late tick catches up", 0, 1150, 1000, 1000, 100},
        {"less than 10 ms: nothing yet", 0, 1150, 9, 9, 0},
        {"decrement arrow from 500", 500, 50, 200, 10, 480},
        {"decrement arrow stops at the minimum", 5, 50, 1000, 10, 0},
        {"increment arrow stops at max - page", 880, 1150, 1000, 10, 900},
        // Handle at 100..199 for value 0 (track 1000, range 1000, page 100):
        // paging goes on until the handle reaches the cursor.
        {"track after the handle pages up to the cursor", 0, 700, 1000, 10, 600},
        {"track before the handle pages down to the cursor", 900, 400, 1000, 10, 300},
        {"pressing the handle never repeats", 0, 150, 1000, 10, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        GScrollBar *bar = makeBar(0, 1000, 100);
        bar->setValue(c.start);
        hold(bar, c.x, c.ms, c.step);
        EXPECT_EQ(bar->value(), c.want);
        delete bar;
    }
}

TEST_F(ScrollBarTest, RepeatStopsOnReleaseAndWhileTheMouseIsOffThePart)
{
    GScrollBar *bar = makeBar(0, 1000, 100);
    moveTo(1250, 150);
    press();
    clock.advance(100);
    bar->timerSlot();
    EXPECT_EQ(bar->value(), 10);
    moveTo(1250, 500); // off the bar, button still held
    clock.advance(100);
    bar->timerSlot();
    EXPECT_EQ(bar->value(), 10);
    moveTo(1250, 150); // back on the arrow: resumes
    clock.advance(100);
    bar->timerSlot();
    EXPECT_EQ(bar->value(), 20);
    release();
    clock.advance(1000);
    bar->timerSlot();
    EXPECT_EQ(bar->value(), 20);
}

TEST_F(ScrollBarTest, NothingToScrollWhenThePageCoversTheRange)
{
    GScrollBar *bar = makeBar(0, 100, 100);
    widgettest::SignalLog changed(bar, &GScrollBar::valueChanged);
    for (int x : {50, 1150, 600}) {
        hold(bar, x, 1000, 10);
        EXPECT_EQ(bar->value(), 0) << x;
    }
    // Drag the (track-filling) handle far along.
    moveTo(600, 150);
    press();
    moveTo(1200, 150);
    release();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(ScrollBarTest, DraggingTheHandleMovesByTheRangeOverTheTrack)
{
    struct Case {
        const char *what;
        int max, page, start, grabX, dx, want;
    } const cases[] = {
        {"1200 long, range 1000: 100 units are 100", 1000, 100, 0, 150, 100, 100},
        {"ratio 0.333: 100 units truncate to 33", 333, 33, 0, 120, 100, 33},
        {"ratio 0.333: 10 units truncate to 3", 333, 33, 0, 120, 10, 3},
        {"back past the start clamps to 0", 1000, 100, 50, 200, -300, 0},
        {"forward past the end clamps to max - page", 1000, 100, 800, 950, 900, 900},
        {"the drag counts from the press, not the last move", 1000, 100, 200, 350, 250, 450},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        GScrollBar *bar = makeBar(0, c.max, c.page);
        bar->setValue(c.start);
        ASSERT_EQ(bar->partAt(QPoint(c.grabX, 50)), GScrollBar::Handle);
        moveTo(100 + c.grabX, 150);
        press();
        moveTo(100 + c.grabX + c.dx / 2, 150);
        moveTo(100 + c.grabX + c.dx, 150);
        EXPECT_EQ(bar->value(), c.want);
        release();
        EXPECT_EQ(bar->value(), c.want);
        delete bar;
    }
}

TEST_F(ScrollBarTest, DeletedByItsOwnValueChangedDuringARepeat)
{
    // The list that owns the bar goes away on the first step; the steps that
    // were still due must not touch it.
    GScrollBar *bar = makeBar(0, 1000, 100);
    QPointer<GScrollBar> guard(bar);
    int emitted = 0;
    QObject::connect(bar, &GScrollBar::valueChanged, [bar, &emitted] {
        ++emitted;
        delete bar;
    });
    moveTo(1250, 150); // the incrementing arrow
    press();
    clock.advance(50); // five steps due at once
    bar->timerSlot();
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(emitted, 1);
    release();
}

TEST_F(ScrollBarTest, RepeatEndsWhenThePressLosesItsGrab)
{
    // A page switch while an arrow or the track is held takes the mouse grab:
    // the release goes elsewhere, and the bar must not go on scrolling by
    // itself (it would undo every later scroll, even with its page back).
    const struct {
        const char *what;
        int x;
    } cases[] = {{"increment arrow", 1150}, {"track after the handle", 700}, {"handle", 150}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        GScrollBar *bar = makeBar(0, 1000, 100);
        moveTo(100 + c.x, 150);
        press();
        ASSERT_TRUE(bar->isMouseGrabber());
        auto *other = new PageWidget();
        showPage(other);
        release();
        clock.advance(1000);
        bar->timerSlot();
        screen->show();
        clock.advance(1000);
        bar->timerSlot();
        EXPECT_EQ(bar->value(), 0);
        EXPECT_FALSE(bar->findChild<QTimer *>()->isActive());
        delete other;
        delete bar;
    }
}

TEST_F(ScrollBarTest, PressWithoutMoveChangesNothing)
{
    GScrollBar *bar = makeBar(0, 1000, 100);
    bar->setValue(300);
    widgettest::SignalLog changed(bar, &GScrollBar::valueChanged);
    for (int x : {450, 50, 1150, 800}) { // handle, arrows, track
        moveTo(100 + x, 150);
        press();
        release();
    }
    EXPECT_EQ(bar->value(), 300);
    EXPECT_EQ(changed.count(), 0);
}

} // namespace
