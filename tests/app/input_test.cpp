// Keys and mouse buttons no widget took run their bindings: presses and
// releases, auto-repeat ignored, the mouse codes, and a key during a timed
// replay run asking it to stop.

#include "engine/clock.h"
#include "game/clientstate.h"
#include "game/gamecommand.h"
#include "tests/app/app_fixture.h"

#include <QKeyEvent>

using apptest::AppFixture;

namespace {

class Input : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        app->bindDefaultKeys();
        Client &c = *app->client;
        c.mode = Client::LocalMode;
        c.running = true;
        c.ownSlot = 1;
    }
    void TearDown() override
    {
        app->client->running = false;
        app->client->mode = Client::NoMode;
        g_runAtOnce = false;
        g_stopReplay = false;
        AppFixture::TearDown();
    }
    std::vector<uint32_t> takeKinds()
    {
        std::vector<uint32_t> k;
        for (const GameCommand &c : app->client->localCommands)
            k.push_back(c.kind);
        app->client->localCommands.clear();
        return k;
    }
    void key(QEvent::Type type, int code, bool autoRepeat = false)
    {
        QKeyEvent e(type, code, Qt::NoModifier, QString(), autoRepeat);
        if (type == QEvent::KeyPress)
            app->unhandledKeyPress(&e);
        else
            app->unhandledKeyRelease(&e);
    }
    void mouse(QEvent::Type type, Qt::MouseButton button)
    {
        GMouseEvent e(type, QPoint(10, 10), button, button);
        if (type == GEventType::MousePress)
            app->unhandledMousePress(&e);
        else
            app->unhandledMouseRelease(&e);
    }
};

TEST_F(Input, KeysRunPressAndReleaseBindingsOnce)
{
    key(QEvent::KeyPress, 'D');
    key(QEvent::KeyPress, 'D', true);
    key(QEvent::KeyRelease, 'D', true);
    EXPECT_EQ(takeKinds(), std::vector<uint32_t>{CmdMoveRightOn});
    key(QEvent::KeyRelease, 'D');
    EXPECT_EQ(takeKinds(), std::vector<uint32_t>{CmdMoveRightOff});
    // A plain command has no release.
    key(QEvent::KeyPress, 'F');
    key(QEvent::KeyRelease, 'F');
    EXPECT_EQ(takeKinds(), std::vector<uint32_t>{CmdFlash});
    // An unbound key does nothing.
    key(QEvent::KeyPress, 'K');
    EXPECT_TRUE(takeKinds().empty());
}

TEST_F(Input, MouseButtonsAndTheWheelRunTheirCodes)
{
    mouse(GEventType::MousePress, Qt::LeftButton);
    mouse(GEventType::MouseRelease, Qt::LeftButton);
    mouse(GEventType::MousePress, Qt::RightButton);
    EXPECT_EQ(takeKinds(), (std::vector<uint32_t>{CmdFireOn, CmdFireOff, CmdGrenade}));
    run(QStringLiteral("bind mouse3 weapon 3"));
    mouse(GEventType::MousePress, Qt::MiddleButton);
    GWheelEvent down(QPoint(1, 1), -120, Qt::NoButton);
    app->unhandledWheel(&down);
    GWheelEvent up(QPoint(1, 1), 120, Qt::NoButton);
    app->unhandledWheel(&up);
    EXPECT_EQ(takeKinds(), (std::vector<uint32_t>{CmdWeapon, CmdPreviousWeapon, CmdNextWeapon}));
}

// The wheel has no release of its own: a turn is a press and a release at
// once, so a "+" command bound to it (as the options window binds a turn)
// stops what it started instead of walking or firing for ever.
TEST_F(Input, AWheelTurnBoundToAPlusCommandAlsoLetsGo)
{
    run(QStringLiteral("bind wheelUp +moveForward"));
    run(QStringLiteral("bind wheelDown +attack"));
    GWheelEvent up(QPoint(1, 1), 120, Qt::NoButton);
    app->unhandledWheel(&up);
    EXPECT_EQ(takeKinds(), (std::vector<uint32_t>{CmdMoveForwardOn, CmdMoveForwardOff}));
    GWheelEvent down(QPoint(1, 1), -120, Qt::NoButton);
    app->unhandledWheel(&down);
    EXPECT_EQ(takeKinds(), (std::vector<uint32_t>{CmdFireOn, CmdFireOff}));
}

// A wheel's step is 120 (eighths of a degree). Smooth wheels and touchpads
// turn in parts of a step: one notch changes the weapon once, however many
// parts it comes in; a wheel tilted or a touchpad swiped sideways changes
// nothing.
TEST_F(Input, TheWheelChangesTheWeaponOncePerStepWhateverItsParts)
{
    ManualClock clock(1000);
    const auto turn = [this, &clock](std::initializer_list<int> parts, Qt::Orientation orientation = Qt::Vertical) {
        for (const int delta : parts) {
            GWheelEvent e(QPoint(1, 1), delta, Qt::NoButton, Qt::NoModifier, orientation);
            app->unhandledWheel(&e);
            clock.advance(10);
        }
        clock.advance(2000); // the turn is over
        return takeKinds();
    };
    using Kinds = std::vector<uint32_t>;
    EXPECT_EQ(turn({120}), Kinds{CmdNextWeapon});
    EXPECT_EQ(turn({-120, -120}), (Kinds{CmdPreviousWeapon, CmdPreviousWeapon}));
    EXPECT_EQ(turn({240}), (Kinds{CmdNextWeapon, CmdNextWeapon})) << "two steps at once";
    EXPECT_EQ(turn({30, 30, 30, 30}), Kinds{CmdNextWeapon}) << "a high-resolution wheel's notch";
    EXPECT_EQ(turn({15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15}),
              (Kinds{CmdNextWeapon, CmdNextWeapon}));
    EXPECT_EQ(turn({-40, -50, -40}), Kinds{CmdPreviousWeapon}) << "a touchpad's swipe";
    EXPECT_EQ(turn({60, -60, 60, -60}), Kinds{}) << "back and forth within a step";
    EXPECT_EQ(turn({90}), Kinds{}) << "less than a step";
    EXPECT_EQ(turn({90}), Kinds{}) << "a part left from a turn before is not kept";
    EXPECT_EQ(turn({0}), Kinds{});
    EXPECT_EQ(turn({120, -120}, Qt::Horizontal), Kinds{}) << "sideways";
}

TEST_F(Input, AKeyStopsATimedReplayRun)
{
    app->client->mode = Client::ReplayMode;
    g_runAtOnce = true;
    QKeyEvent w(QEvent::KeyPress, 'W', Qt::NoModifier);
    app->keyPressFilter(&w);
    EXPECT_TRUE(w.isAccepted());
    EXPECT_TRUE(g_stopReplay);
    EXPECT_TRUE(takeKinds().empty());

    // Without a timed run, keys go on to the widgets.
    g_runAtOnce = false;
    g_stopReplay = false;
    QKeyEvent again(QEvent::KeyPress, 'W', Qt::NoModifier);
    again.ignore();
    app->keyPressFilter(&again);
    EXPECT_FALSE(again.isAccepted());
    EXPECT_FALSE(g_stopReplay);
}

} // namespace
