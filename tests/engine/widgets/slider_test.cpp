// Slider: the value follows a drag with the left button, rounded half up,
// and nothing divides by the inner width when there is none.

#include "engine/widgets/slider.h"
#include "tests/engine/widgets/widget_fixture.h"

using widgettest::WidgetTest;

namespace {

// Each test builds its slider at (1000, 1000), so every drag position below is written as 1000
// plus an offset into the slider.
class SliderTest : public WidgetTest {
protected:
    // At (1000, 1000) on the screen; the inner width is width - 80.
    GSlider *makeSlider(int width, int min, int max)
    {
        // The slider goes straight onto the fixture's full-screen widget, so it can take routed
        // mouse input without being shown on its own.
        auto *s = new GSlider(screen);
        s->setGeometry(1000, 1000, width, 150);
        s->setRange(min, max);
        return s;
    }
    // Every point is at y 1075, the vertical middle of the 150-high slider. The press lands at
    // fromX and the button is held while moving to toX. The value is read after the release, so it
    // reflects where the drag ended.
    void drag(int fromX, int toX)
    {
        moveTo(1000 + fromX, 1075);
        press();
        moveTo(1000 + toX, 1075);
        release();
    }
};

TEST_F(SliderTest, DragSetsTheNearestValueHalvesUp)
{
    struct Case {
        const char *what;
        int width, min, max, x, want;
    } const cases[] = {
        // Inner width 200, range 4: one step every 50 units.
        {"exact step", 280, 0, 4, 40 + 100, 2},
        {"just below half a step rounds down", 280, 0, 4, 40 + 124, 2},
        {"half a step rounds up", 280, 0, 4, 40 + 125, 3},
        {"left of the inner area is the minimum", 280, 0, 4, 10, 0},
        {"right of it is the maximum", 280, 0, 4, 275, 4},
        {"offset range", 280, 10, 14, 40 + 75, 12},
        {"range 255 over 1020: half of 4 units", 1100, 0, 255, 40 + 2, 1},
        {"range 255 over 1020: under half", 1100, 0, 255, 40 + 1, 0},
        {"reversed range", 280, 4, 0, 40 + 150, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        GSlider *s = makeSlider(c.width, c.min, c.max);
        // The slider starts away from the expected value, so a drag that changed nothing could not
        // pass by chance.
        s->setValue(c.want == c.min ? c.max : c.min);
        drag(0, c.x);
        EXPECT_EQ(s->value(), c.want);
        // Each case's slider sits at the same place, so it is deleted before the next one is made.
        delete s;
    }
}

// A press at x 230 alone would map to value 4, a hover carries no button, and a right-button drag
// uses the other button, yet the value stays 1. Only movement with the left button held sets it.
// Both releases still emit sliderReleased, which gives the count of 2.
TEST_F(SliderTest, PressAloneOrMoveWithoutTheLeftButtonChangesNothing)
{
    GSlider *s = makeSlider(280, 0, 4);
    s->setValue(1);
    widgettest::SignalLog changed(s, &GSlider::valueChanged);
    widgettest::SignalLog released(s, &GSlider::sliderReleased);
    moveTo(1000 + 230, 1075);
    press();
    release();
    EXPECT_EQ(s->value(), 1);
    moveTo(1000 + 100, 1075); // hover, no button
    EXPECT_EQ(s->value(), 1);
    press(Qt::RightButton);
    moveTo(1000 + 240, 1075);
    release(Qt::RightButton);
    EXPECT_EQ(s->value(), 1);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(released.count(), 2);
}

// With one step every 50 units from x 1040, x 1091 maps to 51 / 50 = 1.02 and rounds to 1, the
// same value as x 1090. No second 1 is emitted for it.
TEST_F(SliderTest, DragEmitsOnlyOnChange)
{
    GSlider *s = makeSlider(280, 0, 4);
    widgettest::SignalLog changed(s, &GSlider::valueChanged);
    moveTo(1040, 1075);
    press();
    for (int x : {1090, 1091, 1130, 1190, 1240})
        moveTo(x, 1075);
    release();
    EXPECT_EQ(changed.firsts(), (std::vector<int>{1, 2, 3, 4}));
}

// Widths 80 and below leave an inner width of zero or less. Both the drag and valueAt at the
// slider's left edge must keep 7, whatever the drag covers.
TEST_F(SliderTest, NoInnerWidthKeepsTheValue)
{
    for (int width : {80, 79, 40, 1}) {
        GSlider *s = makeSlider(width, 0, 10);
        s->setValue(7);
        drag(0, width - 1);
        EXPECT_EQ(s->value(), 7) << width;
        EXPECT_EQ(s->valueAt(1000), 7) << width;
        delete s;
    }
}

} // namespace
