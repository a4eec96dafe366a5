// Native input turned into drawing-space events and routed through the
// window list, without a window: scaling, the mouse routing table, the wheel,
// the key chain, the frame-rate ring and the stored key codes.

#include "engine/application.h"
#include "engine/clock.h"
#include "engine/glwindow.h"
#include "engine/platform_gl.h"
#include "engine/widget.h"
#include "tests/engine/widget_recorder.h"

#include <QCoreApplication>
#include <QPointer>
#include <cmath>
#include <gtest/gtest.h>

namespace {

class Routing : public ::testing::Test {
protected:
    Routing() { input.setWindowSize(QSize(800, 600)); }

    // Moves the cursor to a drawing-space point (800 x 600 window: 5 units a pixel).
    void moveTo(int x, int y) { input.mouseMove(QPoint(x / 5, y / 5)); }
    void click(int x, int y)
    {
        moveTo(x, y);
        log.clear();
        input.mousePress(Qt::LeftButton);
    }
    void key(int code, QEvent::Type type = QEvent::KeyPress)
    {
        QKeyEvent e(type, code, Qt::NoModifier);
        input.key(&e);
    }

    EventLog log;
    RecordingApp app{log};
    InputRouter input;
};

} // namespace

TEST(Scaling, WindowPixelsToDrawingUnits)
{
    struct Case {
        int value, units, size, expected;
    };
    const Case cases[] = {
        {799, 4000, 800, 3995}, {400, 4000, 800, 2000}, {0, 4000, 800, 0},
        {599, 3000, 600, 2995}, {1023, 3000, 1024, 2997}, {1, 4000, 3, 1333},
        {5, 4000, 0, 20000},    // a zero size must not divide by zero
        {5, 3000, -1, 15000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(InputRouter::toUnits(c.value, c.units, c.size), c.expected)
            << c.value << " of " << c.size;
}

TEST_F(Routing, MoveScalesTheCursorAndRemembersTheLastOne)
{
    input.mouseMove(QPoint(799, 300));
    EXPECT_EQ(app.cursorX, 3995);
    EXPECT_EQ(app.cursorY, 1500);
    input.mouseMove(QPoint(400, 0));
    EXPECT_EQ(app.cursorX, 2000);
    EXPECT_EQ(app.lastCursorX, 3995);
    EXPECT_EQ(app.lastCursorY, 1500);
    input.setWindowSize(QSize(0, 0));
    input.mouseMove(QPoint(0, 0));
    EXPECT_EQ(app.cursorX, 0);
}

// Every shape of the video modes (5:4 to 16:9) is filled; a window the window
// manager made wider or taller shows the drawing space at the nearest of
// those shapes between black bars, and the mouse is read through that area.
TEST(Scaling, TheDrawingAreaKeepsTheShapesOfTheModes)
{
    struct Case {
        QSize window;
        QRect area;
    };
    const Case cases[] = {
        {QSize(800, 600), QRect(0, 0, 800, 600)},     {QSize(320, 200), QRect(0, 0, 320, 200)},
        {QSize(1280, 1024), QRect(0, 0, 1280, 1024)}, {QSize(1920, 1080), QRect(0, 0, 1920, 1080)},
        {QSize(848, 480), QRect(0, 0, 848, 480)},     {QSize(3840, 2160), QRect(0, 0, 3840, 2160)},
        {QSize(2560, 1080), QRect(320, 0, 1920, 1080)}, // 21:9
        {QSize(3840, 1080), QRect(960, 0, 1920, 1080)}, // 32:9
        {QSize(600, 1000), QRect(0, 260, 600, 480)},    // portrait
        {QSize(1, 1000), QRect(0, 499, 1, 1)},          {QSize(0, 0), QRect(0, 0, 0, 0)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(drawingArea(c.window), c.area) << c.window.width() << "x" << c.window.height();
}

TEST_F(Routing, AWideOrTallWindowReadsTheMouseThroughItsDrawingArea)
{
    struct Case {
        QSize window;
        QPoint pixel, cursor;
    };
    const Case cases[] = {
        {QSize(3840, 1080), QPoint(1920, 540), QPoint(2000, 1500)}, // the middle
        {QSize(3840, 1080), QPoint(960, 0), QPoint(0, 0)},          // the area's corner
        {QSize(3840, 1080), QPoint(2879, 1079), QPoint(3997, 2997)},
        {QSize(3840, 1080), QPoint(100, 540), QPoint(0, 1500)},     // on the left bar
        {QSize(3840, 1080), QPoint(3800, 540), QPoint(3997, 1500)}, // on the right bar
        {QSize(3840, 1080), QPoint(1920, 1200), QPoint(2000, 3333)}, // below the window: beyond, as before
        {QSize(600, 1000), QPoint(300, 500), QPoint(2000, 1500)},
        {QSize(600, 1000), QPoint(300, 10), QPoint(2000, 0)}, // on the top bar
        {QSize(600, 1000), QPoint(300, 990), QPoint(2000, 2993)},
    };
    for (const Case &c : cases) {
        input.setWindowSize(c.window);
        input.mouseMove(c.pixel);
        EXPECT_EQ(QPoint(app.cursorX, app.cursorY), c.cursor)
            << c.window.width() << "x" << c.window.height() << " at " << c.pixel.x() << "," << c.pixel.y();
    }
    // The wheel reads its place the same way.
    makeWindow(log, "page", QRect(0, 0, 4000, 3000));
    input.setWindowSize(QSize(3840, 1080));
    log.clear();
    input.wheel(QPoint(100, 540), 120);
    EXPECT_EQ(log.lines, QStringList({"page:wheel 0,1500", "app:wheel 0,1500 120"}));
}

TEST_F(Routing, PressUsesTheCursorOfTheLastMoveAndTracksButtons)
{
    makeWindow(log, "w", QRect(0, 0, 4000, 3000));
    moveTo(1000, 500);
    log.clear();
    input.mousePress(Qt::LeftButton);
    input.mousePress(Qt::RightButton);
    EXPECT_EQ(app.buttons, Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(log.lines.first(), QStringLiteral("w:press 1000,500"));
    input.mouseRelease(Qt::LeftButton);
    EXPECT_EQ(app.buttons, Qt::RightButton);
}

TEST_F(Routing, PressWalksTheWindowsTopDown)
{
    // name, rectangle, flags, accepts
    makeWindow(log, "bottom", QRect(0, 0, 4000, 3000));
    auto *hidden = makeWindow(log, "hidden", QRect(0, 0, 4000, 3000));
    hidden->hide();
    makeWindow(log, "nomouse", QRect(0, 0, 4000, 3000), GWidget::NoMouse);
    auto *refuses = makeWindow(log, "refuses", QRect(1000, 1000, 1000, 1000));
    refuses->acceptMouse = false;
    makeWindow(log, "small", QRect(3000, 0, 1000, 1000));

    struct Case {
        int x, y;
        QStringList expected;
    };
    const Case cases[] = {
        // Hidden and no-mouse windows fall through to the one below.
        {100, 100, {"bottom:press 100,100"}},
        // Edges belong to the rectangle.
        {3000, 995, {"small:press 0,995"}},
        {2995, 995, {"bottom:press 2995,995"}},
        // Not accepted: the walk goes on below.
        {1500, 1500, {"refuses:press 500,500", "bottom:press 1500,1500"}},
    };
    for (const Case &c : cases) {
        click(c.x, c.y);
        EXPECT_EQ(log.lines, c.expected) << c.x << "," << c.y;
        input.mouseRelease(Qt::LeftButton);
    }
}

TEST_F(Routing, UnacceptedPressReachesTheUnhandledHook)
{
    auto *page = makeWindow(log, "page", QRect(0, 0, 4000, 3000), GWidget::NoFocus);
    (void)page;
    click(1234, 567);
    // The page's own handler is not called (NoFocus); the hook gets screen coordinates.
    EXPECT_EQ(log.lines, QStringList({"app:press 1230,565"}));
    log.clear();
    input.mouseRelease(Qt::LeftButton);
    EXPECT_EQ(log.lines, QStringList({"app:release 1230,565"}));
    log.clear();
    moveTo(0, 0);
    makeWindow(log, "off", QRect(2000, 2000, 10, 10));
    click(10, 10); // no window there but the page
    EXPECT_EQ(log.lines, QStringList({"app:press 10,10"}));
}

TEST_F(Routing, ModalWindowSwallowsPressesOutsideIt)
{
    makeWindow(log, "below", QRect(0, 0, 4000, 3000));
    makeWindow(log, "dialog", QRect(1000, 1000, 1000, 1000),
               GWidget::Modal | GWidget::StayOnTop);
    click(100, 100);
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join('|').toStdString();
    click(1500, 1500);
    EXPECT_EQ(log.lines, QStringList({"dialog:press 500,500"}));
    input.mouseRelease(Qt::LeftButton);
    // Moves and releases go to the modal window wherever the cursor is.
    log.clear();
    moveTo(100, 100);
    EXPECT_EQ(log.lines, QStringList({"dialog:move -900,-900"}));
}

TEST_F(Routing, GrabberGetsMovesAndTheReleaseOutsideIt)
{
    auto *w = makeWindow(log, "w", QRect(0, 0, 4000, 3000));
    auto *button = makeChild(log, "button", w, QRect(1000, 1000, 200, 200));
    click(1100, 1100);
    EXPECT_TRUE(button->isMouseGrabber());
    log.clear();
    moveTo(3000, 2000);
    input.mouseRelease(Qt::LeftButton);
    EXPECT_EQ(log.lines, QStringList({"button:move 2000,1000", "button:release 2000,1000"}));
    EXPECT_EQ(app.mouseGrabber, nullptr);
}

TEST_F(Routing, SecondPressOutsideTheGrabberIsDropped)
{
    auto *w = makeWindow(log, "w", QRect(100, 100, 3000, 2000));
    makeChild(log, "button", w, QRect(1000, 1000, 200, 200));
    click(1150, 1150); // the button's screen rectangle is 1100..1299
    EXPECT_EQ(log.lines, QStringList({"button:press 50,50"}));
    // Inside the button's parent-relative rectangle but outside its screen one.
    moveTo(1050, 1050);
    log.clear();
    input.mousePress(Qt::RightButton);
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join('|').toStdString();
    // Inside the screen rectangle: delivered.
    moveTo(1250, 1250);
    log.clear();
    input.mousePress(Qt::MiddleButton);
    EXPECT_EQ(log.lines, QStringList({"button:press 150,150"}));
}

TEST_F(Routing, PressElsewhereClosesOpenPopups)
{
    makeWindow(log, "page", QRect(0, 0, 4000, 3000));
    auto *popup = makeWindow(log, "popup", QRect(1000, 1000, 500, 500),
                             GWidget::Popup | GWidget::StayOnTop);
    click(1200, 1200); // on the popup itself: it stays
    EXPECT_FALSE(popup->isHidden());
    EXPECT_EQ(log.lines, QStringList({"popup:press 200,200"}));
    input.mouseRelease(Qt::LeftButton);
    click(100, 100);
    EXPECT_TRUE(popup->isHidden());
    EXPECT_EQ(log.lines, QStringList({"popup:close", "page:press 100,100"}));
}

TEST_F(Routing, PopupDeletedOnCloseDuringTheWalk)
{
    makeWindow(log, "page", QRect(0, 0, 4000, 3000));
    QPointer<GWidget> popup = makeWindow(log, "popup", QRect(1000, 1000, 500, 500),
                                         GWidget::Popup | GWidget::DeleteOnClose);
    makeWindow(log, "top", QRect(3000, 2000, 500, 500));
    click(100, 100);
    EXPECT_EQ(log.lines, QStringList({"popup:close", "page:press 100,100"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popup.isNull());
}

TEST_F(Routing, PopupWhoseCloseDeletesThePressedWindow)
{
    // Closing the open popup takes the window under the press with it: the
    // press goes on to the window below, never to the deleted one.
    struct OwningPopup : Recorder {
        using Recorder::Recorder;
        GWidget *owned = nullptr;
        void closeEvent(QCloseEvent *e) override
        {
            Recorder::closeEvent(e);
            delete owned;
            owned = nullptr;
        }
    };
    makeWindow(log, "page", QRect(0, 0, 4000, 3000));
    QPointer<GWidget> dialog = makeWindow(log, "dialog", QRect(500, 500, 1000, 1000));
    auto *popup = new OwningPopup(log, "popup", nullptr, GWidget::Popup | GWidget::StayOnTop);
    popup->setGeometry(QRect(3000, 2000, 500, 500));
    popup->show();
    popup->owned = dialog;
    click(1000, 1000);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(log.lines, QStringList({"popup:close", "page:press 1000,1000"}));
}

TEST_F(Routing, DoubleClickIsFirstAPress)
{
    makeWindow(log, "w", QRect(0, 0, 4000, 3000));
    moveTo(500, 500);
    log.clear();
    input.mouseDoubleClick(Qt::LeftButton);
    EXPECT_EQ(log.lines, QStringList({"w:press 500,500", "w:double 500,500"}));
}

TEST_F(Routing, WheelOverTheGamePageGoesToTheHookButAListKeepsIt)
{
    auto *page = makeWindow(log, "page", QRect(0, 0, 4000, 3000), GWidget::NoFocus);
    auto *window = makeWindow(log, "window", QRect(1000, 1000, 1000, 1000));
    auto *list = makeChild(log, "list", window, QRect(100, 100, 500, 500));
    list->acceptWheel = true; // a scrolling widget takes the wheel
    (void)page;

    input.wheel(QPoint(40, 40), 120); // over the page only
    EXPECT_EQ(log.lines, QStringList({"page:wheel 200,200", "app:wheel 200,200 120"}));
    log.clear();
    input.wheel(QPoint(240, 240), -120); // 1200,1200: over the list
    EXPECT_EQ(log.lines, QStringList({"list:wheel 100,100"}));
    log.clear();
    input.wheel(QPoint(380, 380), -120); // 1900,1900: the window, not the list
    EXPECT_EQ(log.lines, QStringList({"window:wheel 900,900", "page:wheel 1900,1900",
                                      "app:wheel 1900,1900 -120"}));
}

// A target gets the wheel wherever it turns; the hook gets it too unless the
// target took it (a dialog that binds the wheel must not run that binding).
TEST_F(Routing, WheelWithATargetReachesTheHookUnlessTheTargetTakesIt)
{
    auto *dialog = makeWindow(log, "dialog", QRect(1000, 1000, 1000, 1000),
                              GWidget::Modal | GWidget::StayOnTop);
    input.wheel(QPoint(0, 0), 120);
    EXPECT_EQ(log.lines, QStringList({"dialog:wheel -1000,-1000", "app:wheel 0,0 120"}));
    log.clear();
    dialog->acceptWheel = true;
    input.wheel(QPoint(0, 0), 120);
    EXPECT_EQ(log.lines, QStringList({"dialog:wheel -1000,-1000"}));
}

TEST_F(Routing, MoveClaimsTheHoverOnTheFirstWindowThatHandlesIt)
{
    auto *below = makeWindow(log, "below", QRect(0, 0, 4000, 3000));
    auto *page = makeWindow(log, "page", QRect(0, 0, 4000, 3000), GWidget::NoFocus);
    moveTo(100, 100);
    // The page (NoFocus) claims the hover but does not take the move; the
    // window below is offered it with the candidate cleared again.
    EXPECT_TRUE(below->hasMouse());
    EXPECT_FALSE(page->hasMouse());
}

TEST_F(Routing, KeyChain)
{
    app.filteredKey = '`';
    auto *dialog = makeWindow(log, "dialog", QRect(0, 0, 1000, 1000), GWidget::Modal);
    auto *edit = makeChild(log, "edit", dialog, QRect(0, 0, 100, 100));
    auto *page = makeWindow(log, "page", QRect(0, 0, 4000, 3000), GWidget::NoFocus);
    (void)page;
    log.clear();

    key('`'); // taken by the filter before any widget
    EXPECT_EQ(log.lines, QStringList({"app:filter 60"}));

    log.clear();
    key('a'); // the shown dialog has the focus and takes every key
    EXPECT_EQ(log.lines, QStringList({"dialog:key 61"}));

    app.focusWidget = nullptr;
    log.clear();
    key('d'); // no focus widget: straight to the hook
    EXPECT_EQ(log.lines, QStringList({"app:key 64"}));

    edit->setFocus();
    log.clear();
    key(0x1000); // bubbles to the dialog, which takes every key
    EXPECT_EQ(log.lines, QStringList({"edit:key 1000", "dialog:key 1000"}));

    log.clear();
    dialog->setFlag(GWidget::Modal, false);
    key('b', QEvent::KeyRelease); // nobody takes it: the release hook
    EXPECT_EQ(log.lines, QStringList({"edit:keyup 62", "dialog:keyup 62", "app:keyup 62"}));

    auto *grabber = makeChild(log, "grabber", dialog, QRect(0, 0, 10, 10));
    grabber->grabKeyboard();
    log.clear();
    key('c'); // a grabber ends the chain, accepted or not
    EXPECT_EQ(log.lines, QStringList({"grabber:key 63", "dialog:key 63"}));
}

TEST(StoredKeys, SpecialKeysTakeTheOldCodes)
{
    struct Case {
        int qt, stored;
    };
    const Case cases[] = {
        {Qt::Key_Escape, 0x1000}, {Qt::Key_Tab, 0x1001},  {Qt::Key_Return, 0x1004},
        {Qt::Key_Enter, 0x1005},  {Qt::Key_Left, 0x1012}, {Qt::Key_F1, 0x1030},
        {Qt::Key_Shift, 0x1020},  {Qt::Key_A, 0x41},      {0x60, 0x60},
        {Qt::Key_Space, 0x20},    {0x01000100, 0x01000100},
    };
    for (const Case &c : cases)
        EXPECT_EQ(storedKeyCode(c.qt), c.stored) << std::hex << c.qt;
}

TEST(FrameRateRing, FortyFramesOf25MsShow39)
{
    FrameRate rate;
    float fps = rate.frame(1000); // the first frame: no interval yet
    EXPECT_EQ(fps, 0.0f);
    EXPECT_FALSE(std::isinf(fps));
    EXPECT_EQ(rate.frame(1000), 0.0f); // two frames in one millisecond: still no division by 0
    qint64 t = 1000;
    for (int i = 0; i < 40; ++i)
        fps = rate.frame(t += 25);
    EXPECT_FLOAT_EQ(fps, 39.0f);
    for (int i = 0; i < 40; ++i)
        fps = rate.frame(t += 50);
    EXPECT_FLOAT_EQ(fps, 19.5f);
    fps = rate.frame(t - 10); // a clock that goes back counts as 0 ms
    EXPECT_TRUE(std::isfinite(fps));
}

TEST(ExtensionCheck, FailsWithoutAContext)
{
    EXPECT_FALSE(checkExtensions(renderTargetExtensions));
    EXPECT_TRUE(unsupportedExtensions().contains("GL_ARB_framebuffer_object "));
}
