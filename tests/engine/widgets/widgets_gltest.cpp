// The widgets on screen under Xvfb with Mesa: colours read back at known
// points of frames, fills and highlights, idle, hovered and pressed.

#include "engine/application.h"
#include "engine/clock.h"
#include "engine/glwindow.h"
#include "engine/pak.h"
#include "engine/painter.h"
#include "engine/widgets/button.h"
#include "engine/widgets/lineedit.h"
#include "engine/widgets/listbox.h"
#include "engine/widgets/messagebox.h"
#include "engine/widgets/page.h"
#include "engine/widgets/resources.h"
#include "engine/widgets/scrollbar.h"
#include "engine/widgets/slider.h"
#include "tests/engine/fake_display_modes.h"
#include "tests/engine/shown_frame.h"
#include "tests/support/gl_setup.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A page painted in one colour.
class PlainPage : public PageWidget {
public:
    explicit PlainPage(const GColor &c) : fill(c) {}
    void paintEvent(QPaintEvent *) override
    {
        GPainter p;
        p.setBlendMode(0);
        p.setColor(fill);
        p.fillRect(rect());
    }
    GColor fill;
};

struct Rgb {
    int r, g, b;
};

class WidgetsGlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(openPak(testsupport::runFile(QStringLiteral("pak0.pak"))));
        app = std::make_unique<GApplication>();
        app->setDisplayModes(std::make_unique<FakeDisplayModes>());
        ASSERT_NO_FATAL_FAILURE(testsupport::startWindowed(*app, 7, QSize(800, 600))); // 5 units a pixel
        app->glWindow->makeCurrent();
        ASSERT_TRUE(loadWidgetTextures());
        app->glWindow->input.setWindowSize(QSize(800, 600));
        page = new PlainPage(GColor(0, 0, 0, 1));
        showPage(page);
    }

    void TearDown() override
    {
        while (!app->windows.isEmpty())
            delete app->windows.last();
        releaseWidgetResources();
        app.reset();
        closeAllPaks();
    }

    // The cursor to a point of the drawing space.
    void moveTo(int x, int y) { app->glWindow->input.mouseMove(QPoint(x / 5, y / 5)); }
    void press() { app->glWindow->input.mousePress(Qt::LeftButton); }

    void grab()
    {
        image = gltest::shownFrame(*app);
        ASSERT_EQ(image.size(), QSize(800, 600));
    }
    // The pixel at a point of the drawing space.
    Rgb at(int x, int y) const
    {
        const QRgb p = image.pixel(x / 5, y / 5);
        return {qRed(p), qGreen(p), qBlue(p)};
    }
    // The brightest red among the pixels around a point (thin strokes).
    Rgb reddestNear(int x, int y, int radius = 2) const
    {
        Rgb best{0, 0, 0};
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) {
                const QRgb p = image.pixel(x / 5 + dx, y / 5 + dy);
                if (qRed(p) > best.r)
                    best = {qRed(p), qGreen(p), qBlue(p)};
            }
        return best;
    }

    std::unique_ptr<GApplication> app;
    PlainPage *page = nullptr;
    QImage image;
};

::testing::AssertionResult isIdleRed(const Rgb &c)
{
    if (c.r >= 70 && c.r <= 190 && c.g <= 20 && c.b <= 20)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not idle red: " << c.r << "," << c.g << "," << c.b;
}

::testing::AssertionResult isBlack(const Rgb &c)
{
    if (c.r <= 8 && c.g <= 8 && c.b <= 8)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not black: " << c.r << "," << c.g << "," << c.b;
}

::testing::AssertionResult near(const Rgb &c, int r, int g, int b, int tolerance = 6)
{
    if (std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << c.r << "," << c.g << "," << c.b << " want " << r << "," << g
                                         << "," << b;
}

TEST_F(WidgetsGlTest, ButtonFramesIdleHoveredPressedAndAToggleChecked)
{
    // Buttons 440 high: frame pieces 200 units, the band's middle 40 in.
    auto *idle = new GButton(page);
    idle->setGeometry(200, 200, 1000, 440);
    auto *hovered = new GButton(page);
    hovered->setGeometry(1400, 200, 1000, 440);
    auto *pressed = new GButton(page);
    pressed->setGeometry(2600, 200, 1000, 440);
    auto *disabled = new GButton(page);
    disabled->setGeometry(200, 800, 1000, 440);
    disabled->setEnabled(false);
    auto *checked = new GToggleButton(page);
    checked->setGeometry(1400, 800, 1000, 400);
    checked->setOn(true);
    auto *unchecked = new GToggleButton(page);
    unchecked->setGeometry(2600, 800, 1000, 400);

    moveTo(2700, 400);
    press(); // held on the third button
    moveTo(2800, 420);
    grab();
    const Rgb idleEdge = at(700, 240);
    EXPECT_TRUE(isIdleRed(idleEdge));
    EXPECT_TRUE(isBlack(at(700, 420))) << "the middle of a frame is not drawn";
    // The bevel is brightest at the outer rim and darker inside.
    EXPECT_GT(at(700, 212).r, at(700, 265).r);
    EXPECT_TRUE(near(at(3100, 240), idleEdge.r * 2 / 7, idleEdge.r * 10 / 7, idleEdge.r * 2 / 7, 20))
        << "pressed: green";

    moveTo(1900, 420); // over the second button now
    app->glWindow->input.mouseRelease(Qt::LeftButton);
    grab();
    const Rgb hover = at(1900, 240);
    EXPECT_TRUE(near(hover, idleEdge.r * 10 / 7, idleEdge.r / 7, idleEdge.r / 7, 20)) << "hovered: bright red";
    EXPECT_TRUE(isIdleRed(at(3100, 240))) << "released: idle again";
    const Rgb grey = at(700, 840);
    EXPECT_TRUE(near(grey, idleEdge.r * 6 / 7, idleEdge.r * 6 / 7, idleEdge.r * 6 / 7, 20)) << "disabled: grey";

    // Check boxes 119 wide centred in the toggles; the tick's corner lies at
    // 42 % across and 78 % down the 69-unit area inside the box.
    const int tickX = 1900 - 60 + 25 + 29;
    const int tickY = 1000 - 60 + 25 + 54;
    EXPECT_GT(reddestNear(tickX, tickY).r, 60);
    EXPECT_LT(reddestNear(tickX + 1200, tickY).r, 10) << "unchecked: no tick";
}

TEST_F(WidgetsGlTest, SliderFillAndScrollBarParts)
{
    auto *slider = new GSlider(page);
    slider->setGeometry(200, 200, 2080, 300); // inner 2000 x 220 from (240, 240)
    slider->setRange(0, 100);
    slider->setValue(25);
    auto *bar = new GScrollBar(Qt::Horizontal, page);
    bar->setGeometry(200, 1000, 2000, 100);
    bar->setRange(0, 1000, 100);

    moveTo(2150, 1050); // the increment arrow, held
    press();
    grab();
    // Filled up to a quarter of the inner width, in the frame's idle colour.
    EXPECT_TRUE(near(at(400, 350), 178, 0, 0, 8));
    EXPECT_TRUE(near(at(700, 350), 178, 0, 0, 8));
    EXPECT_TRUE(isBlack(at(800, 350)));
    EXPECT_TRUE(isBlack(at(2000, 350)));
    // Track: dark red fill; the pressed arrow brighter than the other one.
    EXPECT_TRUE(near(at(1500, 1050), 31, 0, 0, 6));
    EXPECT_GT(reddestNear(2150, 1010).g, reddestNear(250, 1010).g + 20);
    app->glWindow->input.mouseRelease(Qt::LeftButton);
}

TEST_F(WidgetsGlTest, ListHighlightsAndLineEditCursor)
{
    ManualClock clock(5000);
    auto *list = new GListBox(page);
    list->setGeometry(200, 200, 2000, 800);
    for (int i = 0; i < 5; ++i)
        list->insertItem(QStringLiteral("item %1").arg(i));
    list->setCurrentItem(list->item(1));
    auto *edit = new GLineEdit(page);
    edit->setGeometry(200, 1400, 2000, 200);
    edit->setFocus();

    moveTo(1000, 200 + 3 * 80 + 40); // over item 3
    grab();
    // Away from the texts at x 20: plain fills over black.
    EXPECT_TRUE(near(at(2000, 200 + 3 * 80 + 40), 51, 51, 51)) << "hovered item";
    EXPECT_TRUE(near(at(2000, 200 + 1 * 80 + 40), 80, 0, 0)) << "current item";
    EXPECT_TRUE(isBlack(at(2000, 200 + 2 * 80 + 40)));
    EXPECT_TRUE(isBlack(at(2000, 200 + 6 * 80 + 40))) << "below the items";

    // The cursor: at the text start plus half the spacing, bright red right
    // after a key, dark 0.8 s later.
    const int cursorX = 200 + 40 + int(edit->font.spacing() * 0.5f * 100);
    const int cursorY = 1400 + 100;
    EXPECT_GT(reddestNear(cursorX, cursorY, 1).r, 200);
    clock.advance(800);
    grab();
    EXPECT_LT(reddestNear(cursorX, cursorY, 1).r, 10);
    clock.advance(400);
    grab();
    const int half = reddestNear(cursorX, cursorY, 1).r;
    EXPECT_GT(half, 100);
    EXPECT_LT(half, 160);
}

TEST_F(WidgetsGlTest, MessageBoxFillFrameAndButtons)
{
    page->fill = GColor(1, 1, 1, 1);
    GMessageBox *box = showMessageBox(QString(), nullptr, nullptr, GMessageBox::Yes, GMessageBox::No);
    const QRect r = box->geometry(); // 1080 x 520, centred
    ASSERT_EQ(r, QRect(1460, 1240, 1080, 520));
    const int no = r.x() + 580; // the second button
    moveTo(no + 200, r.y() + 360);
    grab();
    // Black at 0.9 over white, between the label and the buttons: what lies
    // behind a box hardly shows through.
    EXPECT_TRUE(near(at(r.x() + 300, r.y() + 240), 26, 26, 26));
    EXPECT_TRUE(near(at(1000, 1000), 255, 255, 255)) << "outside the box";
    // The box's own frame, not under the mouse: idle red on the fill.
    EXPECT_GT(at(r.center().x(), r.y() + 15).r, 70);
    EXPECT_LT(at(r.center().x(), r.y() + 15).g, 20);
    // The hovered button's frame is brighter than the other's.
    const int edgeY = r.y() + 260 + 20; // button frames are 90 units
    EXPECT_GT(at(no + 200, edgeY).r, at(r.x() + 300, edgeY).r + 30);
}

} // namespace
