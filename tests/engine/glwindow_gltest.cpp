// The frame under Xvfb with Mesa: colours painted by widget trees, read back
// through the screenshot path.

#include "engine/application.h"
#include "engine/glwindow.h"
#include "engine/painter.h"
#include "engine/widget.h"
#include "tests/engine/fake_display_modes.h"
#include "tests/engine/shown_frame.h"
#include "tests/engine/widget_recorder.h"
#include "tests/support/gl_setup.h"

#include <QCoreApplication>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Fills its whole area, or a given rectangle of it, with one colour.
class Fill : public GWidget {
public:
    Fill(GWidget *parent, const QRect &geometry, const GColor &color, int flags = 0)
        : GWidget(parent, flags), fillColor(color)
    {
        setGeometry(geometry);
    }
    void paintEvent(QPaintEvent *) override
    {
        GPainter p;
        p.setBlendMode(0);
        p.setColor(fillColor);
        p.fillRect(area.isNull() ? rect() : area);
    }
    GColor fillColor;
    QRect area;
};

void drawWhiteSquare()
{
    GPainter p;
    p.setBlendMode(0);
    p.setColor(1, 1, 1, 1);
    p.fillRect(0, 0, 100, 100);
}

class GlWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = std::make_unique<RecordingApp>(log);
        app->setDisplayModes(std::make_unique<FakeDisplayModes>());
        ASSERT_NO_FATAL_FAILURE(testsupport::startWindowed(*app, 7, QSize(800, 600))); // 800 x 600
        ASSERT_TRUE(app->glWindow->testAttribute(Qt::WA_Mapped));
    }

    QImage frame() { return gltest::shownFrame(*app); }

    EventLog log;
    std::unique_ptr<RecordingApp> app;
};

bool isColor(QRgb pixel, int r, int g, int b)
{
    return std::abs(qRed(pixel) - r) <= 2 && std::abs(qGreen(pixel) - g) <= 2 &&
           std::abs(qBlue(pixel) - b) <= 2;
}

} // namespace

TEST_F(GlWindowTest, ScreenshotIsUprightWithRedAndBlueInPlace)
{
    auto *page = new Fill(nullptr, QRect(0, 0, 4000, 3000), GColor(0, 0, 0, 1));
    new Fill(page, QRect(0, 0, 2000, 1500), GColor(1, 0, 0, 1));       // top left red
    new Fill(page, QRect(2000, 1500, 2000, 1500), GColor(0, 0, 1, 1)); // bottom right blue
    page->show();

    const QImage image = frame();
    ASSERT_EQ(image.size(), QSize(800, 600));
    EXPECT_TRUE(isColor(image.pixel(10, 10), 255, 0, 0)) << std::hex << image.pixel(10, 10);
    EXPECT_TRUE(isColor(image.pixel(790, 590), 0, 0, 255)) << std::hex << image.pixel(790, 590);
    EXPECT_TRUE(isColor(image.pixel(790, 10), 0, 0, 0));
    EXPECT_TRUE(isColor(image.pixel(10, 590), 0, 0, 0));
    // Exact edges: 2000 units are 400 pixels.
    EXPECT_TRUE(isColor(image.pixel(399, 299), 255, 0, 0));
    EXPECT_TRUE(isColor(image.pixel(400, 300), 0, 0, 255));
}

TEST_F(GlWindowTest, GrandchildIsClippedToEveryAncestor)
{
    // Window (1000..2000), child (1500..2500 globally), grandchild covering
    // far more than both: only 1500..2000 on each axis may show it.
    auto *window = new Fill(nullptr, QRect(1000, 1000, 1000, 1000), GColor(0, 0, 0, 1));
    auto *child = new Fill(window, QRect(500, 500, 1000, 1000), GColor(0, 0, 0, 1));
    new Fill(child, QRect(-400, -400, 3000, 3000), GColor(0, 1, 0, 1));
    window->show();

    const QImage image = frame();
    struct Probe {
        int x, y;
        bool green;
    };
    const Probe probes[] = {
        {350, 350, true},  {301, 301, true},  {398, 398, true},  // inside all three
        {290, 350, false}, {350, 290, false},                    // left of / above the child
        {410, 350, false}, {350, 410, false},                    // right of / below the window
        {250, 250, false}, {450, 450, false},
    };
    for (const Probe &p : probes) {
        EXPECT_EQ(isColor(image.pixel(p.x, p.y), 0, 255, 0), p.green)
            << p.x << "," << p.y << " " << std::hex << image.pixel(p.x, p.y);
    }
}

TEST_F(GlWindowTest, HiddenWindowsAndChildrenAreNotPainted)
{
    auto *window = new Fill(nullptr, QRect(0, 0, 4000, 3000), GColor(1, 0, 0, 1));
    auto *child = new Fill(window, QRect(0, 0, 2000, 3000), GColor(0, 1, 0, 1));
    window->show();
    child->hide();
    auto *hidden = new Fill(nullptr, QRect(0, 0, 4000, 3000), GColor(0, 0, 1, 1));
    (void)hidden; // never shown

    const QImage image = frame();
    EXPECT_TRUE(isColor(image.pixel(100, 300), 255, 0, 0));
    EXPECT_TRUE(isColor(image.pixel(700, 300), 255, 0, 0));
}

TEST_F(GlWindowTest, CursorIsDrawnAtTheCursorOverEverythingUnclipped)
{
    // Every new window takes the default cursor; the frame's synthetic move
    // makes the hovered window's cursor the one drawn.
    app->defaultCursorDraw = drawWhiteSquare;
    auto *window = new Fill(nullptr, QRect(0, 0, 4000, 3000), GColor(0, 0, 0, 1));
    new Fill(window, QRect(0, 0, 100, 100), GColor(0, 0, 1, 1)); // leaves small clip planes set
    window->show();
    app->cursorX = 3000;
    app->cursorY = 2500;

    const QImage image = frame();
    EXPECT_TRUE(isColor(image.pixel(610, 510), 255, 255, 255)) << std::hex << image.pixel(610, 510);
    EXPECT_TRUE(isColor(image.pixel(590, 490), 0, 0, 0));

    app->cursorVisible = false;
    const QImage hiddenCursor = frame();
    EXPECT_TRUE(isColor(hiddenCursor.pixel(610, 510), 0, 0, 0));
}

TEST_F(GlWindowTest, FramesGiveAFiniteFrameRate)
{
    for (int i = 0; i < 5; ++i) {
        app->repaint();
        EXPECT_TRUE(std::isfinite(app->fps)) << i;
        EXPECT_GE(app->fps, 0.0f);
    }
}

TEST_F(GlWindowTest, SyntheticMoveHoversAWidgetThatMovedUnderTheCursor)
{
    auto *window = makeWindow(log, QStringLiteral("w"), QRect(0, 0, 4000, 3000));
    auto *button = makeChild(log, QStringLiteral("b"), window, QRect(0, 0, 100, 100));
    app->cursorX = 2000;
    app->cursorY = 1500;
    app->repaint();
    EXPECT_TRUE(window->hasMouse());
    button->move(1950, 1450);
    app->repaint();
    EXPECT_TRUE(button->hasMouse());
    EXPECT_EQ(app->cursorX, 2000); // the synthetic move leaves the cursor where it was
    EXPECT_EQ(app->cursorY, 1500);
}
