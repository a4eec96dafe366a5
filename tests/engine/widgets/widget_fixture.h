#pragma once
// Headless widget tests: an application object (not started, so no window
// and no GL), a full-screen window to put widgets on, input driven through
// the real router in drawing-space units, and a font of known widths.

#include "engine/application.h"
#include "engine/events.h"
#include "engine/font.h"
#include "engine/glwindow.h"
#include "engine/widget.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>
#include <memory>
#include <tuple>
#include <type_traits>
#include <vector>

namespace widgettest {

// Installs "Arial" with every glyph 0.5 cells wide, "i" 0.25 and "W" 1.0,
// and no spacing, so text widths are easy to reckon: "abc" is 1.5 cells.
inline void installTestFont(float spacing = 0.0f)
{
    testsupport::writeFile(
        QStringLiteral("fonts/Arial.xml"),
        QStringLiteral(R"(<font id="Arial" textureFile="" default="0.5" between="%1">)"
                       R"(<w n="69" w="0.25"/><w n="57" w="1.0"/></font>)")
            .arg(double(spacing))
            .toUtf8());
    GFont::clearCache();
    ASSERT_TRUE(GFont::load(QStringLiteral("Arial")));
}

// Records every emission of one signal: spy.calls holds the arguments.
template <typename Sender, typename... Args>
class SignalLog {
public:
    template <typename Base>
    SignalLog(Sender *sender, void (Base::*signal)(Args...))
    {
        QObject::connect(sender, signal, &context,
                         [this](Args... args) { calls.emplace_back(std::decay_t<Args>(args)...); });
    }
    int count() const { return int(calls.size()); }
    // The first argument of every call.
    auto firsts() const
    {
        std::vector<std::tuple_element_t<0, std::tuple<std::decay_t<Args>...>>> out;
        for (const auto &c : calls)
            out.push_back(std::get<0>(c));
        return out;
    }
    std::vector<std::tuple<std::decay_t<Args>...>> calls;

private:
    QObject context; // disconnects when the log goes
};

// What one turn of the game's event loop does once the handlers that ran
// return: posted events, queued calls and deferred deletes. (Tests run
// outside any loop, where Qt holds deferred deletes back unless asked.)
inline void eventLoopTurn()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installTestFont();
        app = std::make_unique<GApplication>();
        router.setWindowSize(QSize(4000, 3000)); // one pixel per unit
        screen = new GWidget(nullptr);
        screen->setGeometry(0, 0, 4000, 3000);
        screen->show();
    }

    void TearDown() override
    {
        // Windows first, while the application still lists them.
        while (!app->windows.isEmpty())
            delete app->windows.last();
        eventLoopTurn();
        app.reset();
        GFont::clearCache();
    }

    void moveTo(int x, int y) { router.mouseMove(QPoint(x, y)); }
    void moveTo(const QPoint &p) { moveTo(p.x(), p.y()); }
    void press(Qt::MouseButton b = Qt::LeftButton) { router.mousePress(b); }
    void release(Qt::MouseButton b = Qt::LeftButton) { router.mouseRelease(b); }
    void click(const QPoint &p)
    {
        moveTo(p);
        press();
        release();
    }
    void doubleClick(Qt::MouseButton b = Qt::LeftButton) { router.mouseDoubleClick(b); }
    // A key press through the router, with its stored key code; returns
    // whether a widget accepted it.
    bool key(int storedKey, const QString &text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent e(QEvent::KeyPress, storedKey, mods, text);
        router.key(&e);
        return e.isAccepted();
    }

    std::unique_ptr<GApplication> app;
    InputRouter router;
    GWidget *screen = nullptr;
};

} // namespace widgettest
