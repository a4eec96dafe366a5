// The running game inside the whole application under Xvfb, played with
// synthetic keys on a manual clock: the movement keys take the soldier the
// way they say on the screen, whatever the view's scale; the flashlight
// lights a cone ahead of him without darkening anything around it, and goes
// out with him; chat lines stay clear of the pause windows and the replay
// controls.
//
// PELTORIN_SHOTS=<folder> saves the pictures there.

#include "app/consolewidget.h"
#include "engine/clock.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/messagebox.h"
#include "engine/widgets/page.h"
#include "game/client.h"
#include "game/clientstate.h"
#include "game/gamecommand.h"
#include "game/gamesetup.h"
#include "game/viewtransform.h"
#include "tests/app/app_window_fixture.h"
#include "tests/engine/shown_frame.h"
#include "engine/widgets/lineedit.h"
#include "engine/widgets/textview.h"
#include "windows/clientswindow.h"
#include "windows/connectwindow.h"
#include "windows/gamewindows.h"
#include "windows/loadingwindow.h"
#include "windows/mainwindow.h"
#include "windows/replaywidget.h"
#include "windows/statswindow.h"
#include "windows/personwindow.h"
#include "engine/widgets/listbox.h"
#include "windows/lobbywindows.h"
#include "world/game.h"
#include "world/item.h"
#include "world/map.h"
#include "world/objectfactory.h"
#include "world/projectile.h"
#include "world/clocks.h"
#include "world/trooper.h"

#include <QDir>
#include <QImage>
#include <cmath>

namespace {

// The pixels in which two frames differ.
QVector<QPoint> differingPixels(const QImage &a, const QImage &b)
{
    QVector<QPoint> changed;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                changed.append(QPoint(x, y));
    return changed;
}

constexpr double Cell = 65536.0;

class InGame : public apptest::ClockedAppFixture {
protected:
    void TearDown() override
    {
        if (app && app->client && app->client->running)
            app->client->stopGame(-1);
    }
    // A mission under way, the soldier walking up (W held) and firing (the
    // left button held).
    void walkAndFire()
    {
        ASSERT_NO_FATAL_FAILURE(play(1, 1));
        moveTo(QPoint(2000, 1200));
        key(QEvent::KeyPress, 'W');
        app->glWindow->input.mousePress(Qt::LeftButton);
        run(300);
        ASSERT_TRUE(soldier->moveUp);
        ASSERT_TRUE(soldier->firing);
    }
    // A mission under way, paused by its key; the pause windows slid in and
    // the chat line clicked into.
    GameWindows *pausedInTheChatLine()
    {
        play(1, 1);
        if (HasFatalFailure())
            return nullptr;
        type(' ');
        EXPECT_TRUE(runUntil([&] { return app->client->paused; }));
        GameWindows *windows = app->lobbyWindows->gameWindows();
        EXPECT_TRUE(runUntil([&] { return windows->chatLine()->geometry().topLeft() == QPoint(700, 2400); }))
            << "slid in";
        click(windows->chatLine());
        return windows;
    }
    // Once his last step has run out the soldier stands where he is.
    void expectStandingStill()
    {
        run(1000);
        const double x = soldier->x, y = soldier->y;
        run(500);
        EXPECT_EQ(soldier->x, x);
        EXPECT_EQ(soldier->y, y);
    }
    // The application started, then a quest's mission played (see
    // playQuestMission).
    void play(int episode, int mission, const QString &name = QStringLiteral("Trooper"))
    {
        start(false);
        ASSERT_NO_FATAL_FAILURE(playQuestMission(episode, mission, name));
        run(500);
        soldier = app->client->followedTrooper();
        ASSERT_NE(soldier, nullptr);
    }
    // A survival game of a player of that name, lost by his suicide: the
    // statistics page is up.
    void survivalLost(const QString &name, StatsWindow *&stats)
    {
        ASSERT_NO_FATAL_FAILURE(play(0, 1, name));
        app->client->suicide();
        ASSERT_TRUE(runUntil([&] { return app->client->endRequest == Client::EndLost; }));
        run(500);
        type(GKey::Return); // the defeat box
        run(200);
        stats = qobject_cast<StatsWindow *>(currentPage());
        ASSERT_NE(stats, nullptr) << currentPage()->metaObject()->className();
    }
    // The message box on screen, if any.
    GMessageBox *messageBox() const
    {
        for (GWidget *w : qAsConst(app->windows)) {
            if (auto *box = qobject_cast<GMessageBox *>(w); box && box->isVisible())
                return box;
        }
        return nullptr;
    }
    // Where the view draws a world point (drawing space).
    QPointF drawn(const ViewTransform &v, double x, double y) const
    {
        return QPointF(v.screenX(int64_t(x)), v.screenY(int64_t(y)));
    }
    // The brightness (r + g + b) of the frame around a drawing-space point,
    // averaged over 5 x 5 pixels.
    static double brightness(const QImage &frame, const QPointF &p)
    {
        const int cx = int(p.x() / 5.0), cy = int(p.y() / 5.0);
        double sum = 0;
        int n = 0;
        for (int y = cy - 2; y <= cy + 2; ++y)
            for (int x = cx - 2; x <= cx + 2; ++x) {
                if (!frame.rect().contains(x, y))
                    continue;
                const QRgb c = frame.pixel(x, y);
                sum += qRed(c) + qGreen(c) + qBlue(c);
                ++n;
            }
        return n ? sum / n : -1.0;
    }

    // The pixels the HUD's message lines draw: the frame against the same
    // moment without them.
    QVector<QPoint> messagePixels(const QString &name)
    {
        const QImage with = gltest::shownFrame(*app, name);
        const int max = app->client->messageMax;
        const QList<Client::HudMessage> kept = app->client->hudMessages();
        app->client->setMessageMax(0);
        const QImage without = gltest::shownFrame(*app);
        app->client->setMessageMax(max);
        for (const Client::HudMessage &m : kept)
            app->client->addMessage(m.text);
        return differingPixels(with, without);
    }

    // The class of the shown pause window over a pixel ("" for none).
    const char *pauseWindowAt(const QPoint &pixel) const
    {
        for (const GameWindows::Slide &s : app->lobbyWindows->gameWindows()->slides()) {
            const QRect r = s.widget->globalRect();
            if (s.widget->isVisible() && QRect(r.x() / 5, r.y() / 5, r.width() / 5, r.height() / 5).contains(pixel))
                return s.widget->metaObject()->className();
        }
        return "";
    }

    Trooper *soldier = nullptr;
};

TEST_F(InGame, TheMovementKeysWalkTheSoldierTheirWayOnTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(play(1, 1));
    struct Move {
        int key;
        const char *name;
        int dx, dy; // the sign of the drawn position's change (drawing space, y downward)
    };
    const Move moves[] = {{'W', "forward", 0, -1}, {'S', "back", 0, 1}, {'A', "left", -1, 0}, {'D', "right", 1, 0}};
    for (const float scale : {32.0f, 10.0f, 120.0f}) {
        app->client->viewScale = scale;
        for (const Move &m : moves) {
            SCOPED_TRACE(QStringLiteral("scale %1, %2").arg(double(scale)).arg(QLatin1String(m.name)).toStdString());
            app->glWindow->repaint();
            const double x0 = soldier->x, y0 = soldier->y;
            key(QEvent::KeyPress, m.key);
            run(600);
            key(QEvent::KeyRelease, m.key);
            run(300);
            // Where he stood and where he stands, as the latest frame draws them.
            const ViewTransform v = app->client->view();
            const QPointF before = drawn(v, x0, y0), after = drawn(v, soldier->x, soldier->y);
            const double step = v.s * Cell; // one cell in drawing units
            const double dx = after.x() - before.x(), dy = after.y() - before.y();
            const double along = m.dx != 0 ? dx * m.dx : dy * m.dy, across = m.dx != 0 ? dy : dx;
            EXPECT_GT(along, 2.0 * step) << dx << ", " << dy;
            EXPECT_LT(std::abs(across), along / 4.0) << dx << ", " << dy;
        }
    }
}

// e1m2 starts the soldier near the ground's bottom edge, where the view stops
// scrolling: at every scale he stays drawn clear of the HUD's bars, there
// and after he has walked back to the very edge.
TEST_F(InGame, TheSoldierAtTheGroundsBottomEdgeStaysClearOfTheHud)
{
    ASSERT_NO_FATAL_FAILURE(play(1, 2));
    const int barsTop = 2680;
    for (const float scale : {32.0f, 10.0f, 120.0f}) {
        app->client->viewScale = scale;
        for (const bool walked : {false, true}) {
            SCOPED_TRACE(QStringLiteral("scale %1%2").arg(double(scale)).arg(walked ? ", walked back" : "").toStdString());
            if (walked) {
                key(QEvent::KeyPress, 'S');
                run(3000);
                key(QEvent::KeyRelease, 'S');
                run(300);
            }
            app->glWindow->repaint();
            const ViewTransform v = app->client->view();
            const double half = 3.5 * Cell * v.s; // the soldier's drawn half size
            EXPECT_LE(drawn(v, soldier->x, soldier->y).y() + half, barsTop);
            // What lies below the ground is hidden behind the bars' row.
            EXPECT_GE(v.screenY(g_map.groundY), barsTop - 1);
        }
    }
    // Walked back to the edge, he stands where the ground ends.
    EXPECT_LE(soldier->y - g_map.groundY, (soldier->footprint + 1) * Cell);
}

// The crosshair stays where the player left it when the video mode changes
// in a game, instead of jumping to the bottom right corner until the mouse
// moves.
TEST_F(InGame, TheCrosshairStaysPutThroughAVideoModeChange)
{
    ASSERT_NO_FATAL_FAILURE(play(1, 1));
    const QPoint aim(1500, 1000);
    moveTo(aim);
    run(100);
    ASSERT_EQ(QPoint(app->cursorX, app->cursorY), aim);
    App::execCommand(QStringLiteral("r_mode 6"), false);
    App::execCommand(QStringLiteral("vid_restart"), false);
    for (int i = 0; i < 20 && app->glWindow->size() == QSize(800, 600); ++i)
        settle(50);
    ASSERT_NE(app->glWindow->size(), QSize(800, 600));
    run(100);
    EXPECT_EQ(QPoint(app->cursorX, app->cursorY), aim);
    App::execCommand(QStringLiteral("r_mode 7"), false);
    App::execCommand(QStringLiteral("vid_restart"), false);
    for (int i = 0; i < 20 && app->glWindow->size() != QSize(800, 600); ++i)
        settle(50);
}

// Pick-ups laid at the soldier's feet: each one he takes is named among the
// HUD's messages while item messages are on (as they are by default), and
// none is named with them off.
TEST_F(InGame, PickUpsAreNamedOnTheHudWhileItemMessagesAreOn)
{
    ASSERT_NO_FATAL_FAILURE(play(1, 1));
    const auto lay = [this](int32_t kind, double value) {
        const double args[1] = {value};
        WorldObject *o = createObject(kind, 0, args, 1);
        EXPECT_NE(o, nullptr) << "kind " << kind;
        if (!o)
            return 0;
        o->setPosition(soldier->x, soldier->y);
        const int32_t id = o->id;
        run(300);
        EXPECT_EQ(itemById(id), nullptr) << "kind " << kind << " lies untaken";
        return id;
    };
    struct PickUp {
        int32_t kind;
        double value;
        const char *text;
    };
    const PickUp pickUps[] = {{KindStimpack, 0, "Stimpack"},
                              {KindShield, 0, "Shield"},
                              {KindBullets, 6, "Grenade"},
                              {KindWeapon, 2, "New weapon"}};
    for (const PickUp &p : pickUps) {
        lay(p.kind, p.value);
        EXPECT_TRUE(app->client->messages().contains(QString::fromLatin1(p.text)))
            << p.text << " not in: " << app->client->messages().join(QStringLiteral(" | ")).toStdString();
    }
    gltest::shownFrame(*app, QStringLiteral("pickup-messages"));

    App::execCommand(QStringLiteral("itemMessage 0"), false);
    const int shown = app->client->messages().size();
    lay(KindSlowmo, 0);
    EXPECT_EQ(app->client->messages().size(), shown) << app->client->messages().join(QStringLiteral(" | ")).toStdString();
    g_itemMessages = 1;
}

// A gun picked up goes into the soldier's hand while auto-switch is on (as it
// is by default), and stays in its slot with auto-switch off.
TEST_F(InGame, AGunPickedUpIsTakenInHandWhileAutoSwitchIsOn)
{
    ASSERT_NO_FATAL_FAILURE(play(1, 1));
    const auto layGun = [this](int slot) {
        const double args[1] = {double(slot)};
        WorldObject *o = createObject(KindWeapon, 0, args, 1);
        ASSERT_NE(o, nullptr);
        o->setPosition(soldier->x, soldier->y);
        run(300);
        ASSERT_NE(soldier->slotWeapon(slot), nullptr) << "slot " << slot << " not taken";
    };
    ASSERT_EQ(soldier->selectedSlot, 1);
    ASSERT_NO_FATAL_FAILURE(layGun(2));
    EXPECT_EQ(soldier->selectedSlot, 2);
    gltest::shownFrame(*app, QStringLiteral("autoswitch-on"));

    App::execCommand(QStringLiteral("autoSwitch 0"), false);
    ASSERT_NO_FATAL_FAILURE(layGun(3));
    EXPECT_EQ(soldier->selectedSlot, 2);
    g_weaponAutoSwitch = true;
}

// The game ends while the console is open: its "victory" box comes up over
// the console, and once the console is closed Return answers the box and
// the statistics follow.
TEST_F(InGame, TheEndOfGameBoxTakesTheKeysAfterTheConsoleCloses)
{
    ASSERT_NO_FATAL_FAILURE(play(1, 1));
    App::execCommand(QStringLiteral("con_speed 0"), false);
    key(QEvent::KeyPress, 0x60, QStringLiteral("`"));
    key(QEvent::KeyRelease, 0x60, QStringLiteral("`"));
    ASSERT_TRUE(app->consoleWidget->isOpen());
    typeText(QStringLiteral("/qev")); // the chat word that wins the mission
    type(GKey::Return);
    run(500);
    ASSERT_EQ(app->client->endRequest, Client::EndWon);
    gltest::shownFrame(*app, QStringLiteral("end-box-under-console"));

    key(QEvent::KeyPress, 0x60, QStringLiteral("`"));
    key(QEvent::KeyRelease, 0x60, QStringLiteral("`"));
    run(100);
    ASSERT_FALSE(app->consoleWidget->isOpen());
    type(GKey::Return);
    run(200);
    ASSERT_NE(currentPage(), nullptr);
    EXPECT_EQ(currentPage(), page(StatsPage)) << currentPage()->metaObject()->className();
}

// A replay saved under a name typed with blanks around it and beginning with
// a dot is saved without the blanks and found in the replay list of the main
// menu under that name.
TEST_F(InGame, AReplaySavedUnderADottedNameShowsInTheReplayList)
{
    StatsWindow *stats = nullptr;
    ASSERT_NO_FATAL_FAILURE(survivalLost(QStringLiteral("Trooper"), stats));
    click(stats->continueButton()); // "save replay"
    SaveReplayWindow *save = stats->saveWindow();
    ASSERT_NE(save, nullptr);
    for (int i = 0; i < 40; ++i)
        type(GKey::Backspace);
    typeText(QStringLiteral("  .mine  "));
    type(GKey::Return);
    EXPECT_TRUE(save->isHidden());
    EXPECT_TRUE(QFile::exists(QStringLiteral("replays/.mine.zvr")));
    EXPECT_FALSE(QFile::exists(QStringLiteral("replays/  .mine  .zvr")));

    click(stats->menuButton());
    run(100);
    click(app->mainWindow->buttons[5]); // "replays"
    ReplayWidget *replays = app->lobbyWindows->replayWidget();
    ASSERT_TRUE(replays->isVisible());
    click(replays->otherButton());
    EXPECT_TRUE(replays->lines().contains(QStringLiteral(".mine"))) << qPrintable(replays->lines().join(QLatin1Char('|')));
}

// A replay name as long as the save dialog takes, already used: the box that
// asks before overwriting stays on the screen, its text in lines above its
// buttons, instead of running off both edges.
TEST_F(InGame, TheBoxAboutALongReplayNameFitsTheScreen)
{
    StatsWindow *stats = nullptr;
    ASSERT_NO_FATAL_FAILURE(survivalLost(QStringLiteral("Trooper"), stats));
    const QString name = QStringLiteral("Wide ") + QString(115, QLatin1Char('W'));
    testsupport::writeFile(QStringLiteral("replays/") + name + QStringLiteral(".zvr"), "old");
    click(stats->continueButton()); // "save replay"
    SaveReplayWindow *save = stats->saveWindow();
    ASSERT_NE(save, nullptr);
    save->nameEdit()->setText(name);
    type(GKey::Return);
    GMessageBox *box = messageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->textLabel()->text(), QStringLiteral("File %1.zvr exists. Overwrite it?").arg(name));
    const QRect screen(0, 0, 4000, 3000);
    EXPECT_TRUE(screen.contains(box->globalRect())) << box->globalRect().x() << " " << box->globalRect().width();
    const QRect text = box->textLabel()->globalRect();
    EXPECT_TRUE(box->globalRect().contains(text));
    for (int i = 0; i < box->buttonCount(); ++i) {
        EXPECT_TRUE(box->globalRect().contains(box->button(i)->globalRect())) << i;
        EXPECT_GT(box->button(i)->globalRect().top(), text.bottom()) << i;
    }
    // The text's letters show inside the label, across its lines.
    const QImage shown = gltest::shownFrame(*app, QStringLiteral("long-name-box"));
    int rowsLit = 0;
    for (int y = text.top() / 5; y <= text.bottom() / 5; ++y) {
        bool lit = false;
        for (int x = text.left() / 5; x <= text.right() / 5 && !lit; ++x)
            lit = qGray(shown.pixel(x, y)) > 200;
        rowsLit += lit ? 1 : 0;
    }
    EXPECT_GT(rowsLit * 5, 2 * box->textLabel()->textHeight) << "more than one line of text";
    type(GKey::Escape); // "no"
    EXPECT_EQ(testsupport::readFile(QStringLiteral("replays/") + name + QStringLiteral(".zvr")), QByteArray("old"));
}

// A box comes up over the game while the player walks and fires (as the
// network side's notices do): the key and the button let go while it is up
// stop the walk and the fire, though the box takes the releases. After the
// box the soldier stands.
TEST_F(InGame, AKeyOrButtonLetGoUnderABoxStopsWhatItStarted)
{
    ASSERT_NO_FATAL_FAILURE(walkAndFire());

    GMessageBox *box = showMessageBox(QStringLiteral("a notice"), nullptr, nullptr, GMessageBox::Ok);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    moveTo(box->button(0)->globalRect().center()); // let go over its button
    key(QEvent::KeyRelease, 'W');
    app->glWindow->input.mouseRelease(Qt::LeftButton);
    run(100);
    EXPECT_FALSE(soldier->moveUp) << "W let go under the box";
    EXPECT_FALSE(soldier->firing) << "the button let go under the box";

    type(GKey::Return); // the box's "ok"
    expectStandingStill();
}

// The player switches to another window while he walks and fires: the
// releases go to that window, never to the game, so the game lets go of
// what it held when it loses the focus.
TEST_F(InGame, KeysHeldWhenTheWindowLosesTheFocusAreLetGo)
{
    ASSERT_NO_FATAL_FAILURE(walkAndFire());

    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(app->glWindow, &out);
    run(100);
    EXPECT_FALSE(soldier->moveUp);
    EXPECT_FALSE(soldier->firing);
    expectStandingStill();
}

// The player minimises the window, or another window takes the keyboard, in
// a game of his own: the game stops as the pause key stops it (nobody steers
// the soldier meanwhile) and goes on only when he says so. The focus lost
// again while paused keeps it paused.
TEST_F(InGame, AGameOfOnePlayerPausesWhenTheWindowLosesTheFocus)
{
    ASSERT_NO_FATAL_FAILURE(play(0, 1));
    const auto loseFocus = [&] {
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(app->glWindow, &out);
    };
    loseFocus();
    ASSERT_TRUE(runUntil([&] { return app->client->paused; }, 100));
    const int32_t stopped = g_gameTime;
    run(5000);
    EXPECT_EQ(g_gameTime, stopped) << "the world stands still while the player is away";
    loseFocus();
    run(500);
    EXPECT_TRUE(app->client->paused) << "losing the focus again does not vote to go on";

    type(' ');
    ASSERT_TRUE(runUntil([&] { return !app->client->paused; }));
    run(200);
    EXPECT_GT(g_gameTime, stopped);
}

// A quest mission lost: "continue" on its statistics is off, and its hint
// says why instead of offering the next mission.
TEST_F(InGame, TheStatisticsSayWhyContinueIsOff)
{
    ASSERT_NO_FATAL_FAILURE(play(1, 1));
    app->client->suicide();
    ASSERT_TRUE(runUntil([&] { return app->client->endRequest == Client::EndLost; }, 4000));
    run(500);
    type(GKey::Return); // the defeat box
    run(200);
    auto *stats = qobject_cast<StatsWindow *>(currentPage());
    ASSERT_NE(stats, nullptr);
    ASSERT_FALSE(stats->continueButton()->isEnabled());
    moveTo(stats->continueButton()->globalRect().center());
    run(25);
    EXPECT_EQ(stats->hintLabel()->text(), QStringLiteral("Win the mission first"));
    moveTo(stats->replayButton()->globalRect().center());
    run(25);
    EXPECT_EQ(stats->hintLabel()->text(), QStringLiteral("Play it again"));
}

// A survival game played where its replay cannot be recorded ("replays" is
// no folder): "save replay" on its statistics is off and says why, instead
// of asking for a name and then failing to save.
TEST_F(InGame, AGameThatCouldNotBeRecordedOffersNoReplayToSave)
{
    start(false);
    ASSERT_TRUE(QDir(QStringLiteral("replays")).removeRecursively());
    testsupport::writeFile(QStringLiteral("replays"), "not a folder");
    ASSERT_NO_FATAL_FAILURE(playQuestMission(0, 1));
    run(500);
    app->client->suicide();
    ASSERT_TRUE(runUntil([&] { return app->client->endRequest == Client::EndLost; }));
    run(500);
    type(GKey::Return); // the defeat box
    run(200);
    auto *stats = qobject_cast<StatsWindow *>(currentPage());
    ASSERT_NE(stats, nullptr);
    EXPECT_FALSE(stats->continueButton()->isEnabled());
    moveTo(stats->continueButton()->globalRect().center());
    run(25);
    EXPECT_EQ(stats->hintLabel()->text(), QStringLiteral("No replay was recorded"));
    EXPECT_TRUE(stats->replayButton()->isEnabled()) << "playing again needs no file";
}

// The player pauses, then presses a walk key and the fire button (the game
// takes neither while paused) and goes on with both held: the soldier walks
// and fires once the game goes on, without the keys pressed again. A key
// held from before the pause and let go during it stays let go.
TEST_F(InGame, KeysPressedDuringThePauseActOnceTheGameGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(play(1, 1));
    moveTo(QPoint(3700, 1500)); // beside the pause windows
    key(QEvent::KeyPress, 'A');
    run(100);
    ASSERT_TRUE(soldier->moveLeft);
    type(' ');
    ASSERT_TRUE(runUntil([&] { return app->client->paused; }));
    run(300);
    key(QEvent::KeyRelease, 'A');
    key(QEvent::KeyPress, 'W');
    app->glWindow->input.mousePress(Qt::LeftButton);
    run(100);
    EXPECT_FALSE(soldier->moveUp) << "refused while paused";
    EXPECT_FALSE(soldier->moveLeft) << "A let go during the pause";

    type(' '); // go on, W and the button still held
    ASSERT_TRUE(runUntil([&] { return !app->client->paused; }));
    run(300);
    EXPECT_TRUE(soldier->moveUp) << "W held through the end of the pause";
    EXPECT_TRUE(soldier->firing) << "the button held through the end of the pause";
    EXPECT_FALSE(soldier->moveLeft);
    const double y = soldier->y;
    run(300);
    EXPECT_GT(soldier->y, y) << "he walks up";

    key(QEvent::KeyRelease, 'W');
    app->glWindow->input.mouseRelease(Qt::LeftButton);
    run(100);
    EXPECT_FALSE(soldier->moveUp);
    EXPECT_FALSE(soldier->firing);
}

// The player aims at one side, then swings the mouse to the other and throws
// at once (the move and the button in one tick): the grenade flies where the
// crosshair now is, not where the soldier faced a tick before.
TEST_F(InGame, AGrenadeThrownAtOnceAfterAFlickFliesAtTheCrosshair)
{
    ASSERT_NO_FATAL_FAILURE(play(1, 1));
    soldier->grenades = 3;
    const ViewTransform v = app->client->view();
    const QPointF at = drawn(v, soldier->x, soldier->y);
    const struct {
        const char *name;
        QPoint first, then;
    } flicks[] = {{"right to left", QPoint(int(at.x()) + 600, int(at.y())), QPoint(int(at.x()) - 600, int(at.y()))},
                  {"down to up", QPoint(int(at.x()), int(at.y()) + 500), QPoint(int(at.x()), int(at.y()) - 500)}};
    for (const auto &f : flicks) {
        SCOPED_TRACE(f.name);
        moveTo(f.first);
        run(300);
        moveTo(f.then);
        app->glWindow->input.mousePress(Qt::RightButton);
        app->glWindow->input.mouseRelease(Qt::RightButton);
        // The mouse goes on a little before the frame ends.
        moveTo(f.then + QPoint(8, 8));
        run(25);
        const WorldObject *grenade = nullptr;
        for (int32_t id = 1; id < ObjectTableSize && !grenade; ++id) {
            const WorldObject *o = objectById(id);
            if (o && o->kind == KindGrenade && !o->isDying())
                grenade = o;
        }
        ASSERT_NE(grenade, nullptr) << "no grenade thrown";
        const auto *body = static_cast<const Body *>(grenade);
        // Its flight against the way to the crosshair (world y upward).
        const double wantX = f.then.x() - at.x(), wantY = at.y() - f.then.y();
        const double cosine = (body->velocityX * wantX + body->velocityY * wantY)
                              / (std::hypot(double(body->velocityX), double(body->velocityY)) * std::hypot(wantX, wantY));
        EXPECT_GT(cosine, 0.95) << "velocity " << body->velocityX << ", " << body->velocityY;
        run(3000); // it goes off
    }
}

// With a Cyrillic keyboard layout chosen, the keys in the places of W, 1
// and the grave accent bring Cyrillic letters, not the Latin ones the
// bindings name: the bindings still follow the keys' places, so the soldier
// walks, takes his gun and the console opens, while what is typed into the
// console stays Cyrillic.
TEST_F(InGame, BindingsFollowTheKeysPlacesUnderACyrillicLayout)
{
    ASSERT_NO_FATAL_FAILURE(play(1, 1));
    // As X11 gives them: the key code of the layout's character, the key's
    // place (X key code) and the character.
    const auto press = [this](QEvent::Type type, int qtKey, quint32 place, const QString &text) {
        QKeyEvent e(type, qtKey, Qt::NoModifier, place, 0, 0, text);
        QCoreApplication::sendEvent(app->glWindow, &e);
    };
    const int tse = 0x426, io = 0x401; // "Ц" where W is, "Ё" where ` is
    press(QEvent::KeyPress, tse, 25, QString(QChar(0x446)));
    run(300);
    EXPECT_TRUE(soldier->moveUp) << "the key in W's place walks";
    press(QEvent::KeyRelease, tse, 25, QString(QChar(0x446)));
    run(100);
    EXPECT_FALSE(soldier->moveUp);

    App::execCommand(QStringLiteral("con_speed 0"), false);
    press(QEvent::KeyPress, io, 49, QString(QChar(0x451)));
    press(QEvent::KeyRelease, io, 49, QString(QChar(0x451)));
    ASSERT_TRUE(app->consoleWidget->isOpen()) << "the key in the grave accent's place opens the console";
    press(QEvent::KeyPress, tse, 25, QString(QChar(0x446)));
    press(QEvent::KeyRelease, tse, 25, QString(QChar(0x446)));
    EXPECT_EQ(app->consoleWidget->lineEdit()->text(), QString(QChar(0x446)));
    EXPECT_FALSE(soldier->moveUp);
    press(QEvent::KeyPress, io, 49, QString(QChar(0x451)));
    press(QEvent::KeyRelease, io, 49, QString(QChar(0x451)));
    EXPECT_FALSE(app->consoleWidget->isOpen());

    // The digit row counts by place whatever it brings: a French layout's
    // "&" and "é", or Shift's "!", are 1 and 2.
    App::execCommand(QStringLiteral("bind 1 \"host one\""), false);
    App::execCommand(QStringLiteral("bind 2 \"host two\""), false);
    press(QEvent::KeyPress, '&', 10, QStringLiteral("&"));
    EXPECT_EQ(g_lastHost, QStringLiteral("one"));
    press(QEvent::KeyPress, 0xc9, 11, QString(QChar(0xe9)));
    EXPECT_EQ(g_lastHost, QStringLiteral("two"));
    press(QEvent::KeyPress, '!', 10, QStringLiteral("!"));
    EXPECT_EQ(g_lastHost, QStringLiteral("one"));

    // A Latin layout's own letters still count as themselves wherever their
    // keys lie (the key in W's place of a French layout is Z).
    App::execCommand(QStringLiteral("bind z +moveBack"), false);
    press(QEvent::KeyPress, 'Z', 25, QStringLiteral("z"));
    run(100);
    EXPECT_TRUE(soldier->moveDown);
    EXPECT_FALSE(soldier->moveUp);
    press(QEvent::KeyRelease, 'Z', 25, QStringLiteral("z"));
    run(100);
    EXPECT_FALSE(soldier->moveDown);
}

// Chat in the pause windows: the chat line keeps the focus after a send, so
// the pause key pressed to go on lands in it as a blank. The next line said
// there is still said whole: a chat command word still works, and the HUD
// shows no stray blanks.
TEST_F(InGame, ABlankLeftInTheChatLineSpoilsNoChatWord)
{
    ASSERT_NO_FATAL_FAILURE(pausedInTheChatLine());
    typeText(QStringLiteral("hi"));
    type(GKey::Return);
    run(100);
    type(' ', QStringLiteral(" ")); // the pause key, into the chat line
    typeText(QStringLiteral("/zun"));
    type(GKey::Return);
    run(100);
    EXPECT_TRUE(soldier->invulnerable) << app->client->messages().join(QStringLiteral(" | ")).toStdString();
    type(' ', QStringLiteral(" "));
    type(GKey::Return); // nothing but a blank: nothing is said
    run(100);
    const QStringList said = app->client->messages();
    ASSERT_EQ(said.size(), 1) << said.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(said.first().endsWith(QStringLiteral(" : hi"))) << said.first().toStdString();
}

// A chat line as long as a chat line may be is wider than the screen: the
// HUD shows the rest of it on the next line of the message area.
TEST_F(InGame, AChatLineWiderThanTheScreenGoesOnBelow)
{
    ASSERT_NO_FATAL_FAILURE(pausedInTheChatLine());
    run(100);
    const QImage before = gltest::shownFrame(*app, QStringLiteral("chat-before"));
    QString words;
    while (words.size() < MaxChatCharacters)
        words += QStringLiteral("look at all these creatures ");
    for (QChar c : words.left(MaxChatCharacters))
        type(c == QLatin1Char(' ') ? int(' ') : c.toUpper().unicode(), QString(c));
    type(GKey::Return);
    ASSERT_TRUE(runUntil([&] { return !app->client->messages().isEmpty(); }));
    run(100);
    const QImage after = gltest::shownFrame(*app, QStringLiteral("chat-long"));
    // The HUD's lines lie in the room the pause windows leave, one message
    // font size apart.
    const QRect area = app->client->messageArea();
    const int size = app->client->messageFontSize;
    const auto changed = [&](int top) {
        int n = 0;
        for (int y = top / 5; y < (top + size) / 5; ++y)
            for (int x = area.left() / 5; x < (area.left() + 600) / 5; ++x)
                n += qAbs(qGray(after.pixel(x, y)) - qGray(before.pixel(x, y))) > 60 ? 1 : 0;
        return n;
    };
    EXPECT_GT(changed(area.top()), 0) << "the first line";
    EXPECT_GT(changed(area.top() + size), 0) << "the rest of the line";
}

// A line longer than one chat command carries (the chat line takes 256
// characters) reaches the HUD whole, in as many messages as it needs, none of
// its words cut.
TEST_F(InGame, AChatLineLongerThanOneCommandArrivesWhole)
{
    ASSERT_NO_FATAL_FAILURE(pausedInTheChatLine());
    QString words;
    for (int i = 0; words.size() < 200; ++i)
        words += QStringLiteral("w%1 ").arg(i);
    words = words.trimmed();
    for (QChar c : words)
        type(c == QLatin1Char(' ') ? int(' ') : c.toUpper().unicode(), QString(c));
    type(GKey::Return);
    ASSERT_TRUE(runUntil([&] { return app->client->messages().size() >= 2; }));
    run(100);
    QStringList said;
    for (const QString &line : app->client->messages()) {
        ASSERT_TRUE(line.startsWith(QStringLiteral("Trooper : "))) << line.toStdString();
        said << line.mid(10);
    }
    EXPECT_EQ(said.size(), 2);
    EXPECT_EQ(said.join(QLatin1Char(' ')), words);
}

// Chat said in the pause windows shows beside them, not under them: the
// pixels the message lines change lie outside every window, also when a
// line is longer than the room, which wraps it rather than cutting it at
// the edge of the screen. After the pause the lines are back where they
// are in play, as whole as before.
TEST_F(InGame, ChatLinesShowBesideThePauseWindowsAndWrap)
{
    GameWindows *windows = nullptr;
    ASSERT_NO_FATAL_FAILURE(windows = pausedInTheChatLine());
    for (const char *line : {"hello there", "ok",
                             "a long line of chat that goes on and says rather more than one row of the screen can "
                             "hold at the size it is written in"}) {
        typeText(QString::fromLatin1(line));
        type(GKey::Return);
        run(100);
    }
    ASSERT_EQ(app->client->messages().size(), 3) << app->client->messages().join(QStringLiteral(" | ")).toStdString();

    // At the usual size and at the largest a player may set.
    for (const int size : {100, 1000}) {
        SCOPED_TRACE("size " + std::to_string(size));
        app->client->messageFontSize = size;
        const QVector<QPoint> paused = messagePixels(QStringLiteral("chat-paused-%1").arg(size));
        EXPECT_GT(paused.size(), 300);
        int under = 0, atEdge = 0;
        for (const QPoint &p : paused) {
            if (*pauseWindowAt(p) && under++ < 5)
                ADD_FAILURE() << "a message line under the " << pauseWindowAt(p) << " at " << p.x() * 5 << ", "
                              << p.y() * 5;
            atEdge += p.x() >= 795;
        }
        EXPECT_EQ(under, 0);
        EXPECT_EQ(atEdge, 0) << "a line runs off the screen";
    }
    app->client->messageFontSize = 100;

    click(windows->clientsWindow()->readyButton());
    run(500);
    ASSERT_FALSE(app->client->paused);
    const QVector<QPoint> playing = messagePixels(QStringLiteral("chat-playing"));
    EXPECT_GT(playing.size(), 300);
    EXPECT_EQ(std::count_if(playing.begin(), playing.end(), [](const QPoint &p) { return p.x() >= 795; }), 0)
        << "a line runs off the screen";
}

// The HUD's rows of timed items stand above the health bar, where the pause
// windows lie once they are out: while they are, the rows (whose times
// stand still) are not drawn under them.
TEST_F(InGame, TimedItemRowsShowNothingUnderThePauseWindows)
{
    ASSERT_NO_FATAL_FAILURE(play(1, 1));
    const double args[1] = {0};
    for (int32_t kind : {KindStimpack, KindShield, KindDetector, KindInvisibility, KindSlowmo}) {
        WorldObject *o = createObject(kind, 0, args, 1);
        ASSERT_NE(o, nullptr);
        o->setPosition(soldier->x, soldier->y);
    }
    run(300);
    ASSERT_EQ(soldier->itemCount, 5);
    // The pixels the item rows draw: the frame against the same moment
    // with no item time left, where the rows go (the soldier's own looks
    // change with some items too).
    const QRect rows(480 / 5, 2260 / 5, 720 / 5, 410 / 5);
    const auto itemPixels = [this, &rows](const QString &name) {
        const QImage with = gltest::shownFrame(*app, name);
        int32_t times[ItemEntries];
        std::copy(std::begin(soldier->itemTime), std::begin(soldier->itemTime) + ItemEntries, times);
        std::fill(std::begin(soldier->itemTime), std::begin(soldier->itemTime) + ItemEntries, 0);
        const QImage without = gltest::shownFrame(*app);
        std::copy(times, times + ItemEntries, std::begin(soldier->itemTime));
        QVector<QPoint> changed;
        for (int y = rows.top(); y <= rows.bottom(); ++y)
            for (int x = rows.left(); x <= rows.right(); ++x)
                if (with.pixel(x, y) != without.pixel(x, y))
                    changed.append(QPoint(x, y));
        return changed;
    };
    EXPECT_GT(itemPixels(QStringLiteral("items-playing")).size(), 300) << "no item rows in play";

    type(' ');
    run(500);
    ASSERT_TRUE(app->client->paused);
    click(app->lobbyWindows->gameWindows()->chatLine());
    typeText(QStringLiteral("hello there"));
    int under = 0;
    for (const QPoint &p : itemPixels(QStringLiteral("items-paused"))) {
        if (*pauseWindowAt(p) && under++ < 5)
            ADD_FAILURE() << "an item row under the " << pauseWindowAt(p) << " at " << p.x() * 5 << ", " << p.y() * 5;
    }
    EXPECT_EQ(under, 0);

    click(app->lobbyWindows->gameWindows()->clientsWindow()->readyButton());
    run(500);
    ASSERT_FALSE(app->client->paused);
    EXPECT_GT(itemPixels(QStringLiteral("items-again")).size(), 300) << "the item rows did not come back";
}

// A mission message shown when the game is paused waits while the pause
// windows are out, rather than lying under them with its picture and its
// backing, and shows again for the rest of its time once they are gone.
TEST_F(InGame, TheMissionMessageWaitsWhileThePauseWindowsAreOut)
{
    ASSERT_NO_FATAL_FAILURE(play(1, 1));
    app->client->showMissionMessage(0, QStringLiteral("Find the three switches in the north building and get out "
                                                      "before the guards come back."));
    run(100);
    const auto messagePixels = [this](const QString &name) {
        const QImage with = gltest::shownFrame(*app, name);
        const QString text = app->client->missionView()->text();
        const bool visible = app->client->missionView()->isVisible();
        app->client->missionView()->hide();
        app->client->clearMissionMessage();
        const QImage without = gltest::shownFrame(*app);
        app->client->showMissionMessage(0, text);
        if (!visible)
            app->client->missionView()->hide();
        return differingPixels(with, without);
    };
    EXPECT_GT(messagePixels(QStringLiteral("mission-playing")).size(), 1000);

    type(' ');
    run(500);
    ASSERT_TRUE(app->client->paused);
    ASSERT_TRUE(app->client->missionMessageShown());
    int under = 0;
    for (const QPoint &p : messagePixels(QStringLiteral("mission-paused"))) {
        if (*pauseWindowAt(p) && under++ < 5)
            ADD_FAILURE() << "the mission message under the " << pauseWindowAt(p) << " at " << p.x() * 5 << ", "
                          << p.y() * 5;
    }
    EXPECT_EQ(under, 0);

    click(app->lobbyWindows->gameWindows()->clientsWindow()->readyButton());
    run(500);
    ASSERT_FALSE(app->client->paused);
    ASSERT_TRUE(app->client->missionMessageShown());
    EXPECT_GT(messagePixels(QStringLiteral("mission-again")).size(), 1000) << "the message did not come back";
}

// A long line of chat played back in a replay wraps short of the replay
// controls on the right instead of running under them.
TEST_F(InGame, ChatLinesInAReplayStayClearOfItsControls)
{
    ASSERT_NO_FATAL_FAILURE(play(1, 1));
    app->client->say(QStringLiteral("a long line of chat that goes on and says rather more than one row of the screen "
                                    "can hold at the size it is written in"));
    run(300);
    ASSERT_EQ(app->client->messages().size(), 1);
    app->client->stopGame(-1);
    ASSERT_TRUE(app->client->playReplay(QStringLiteral("replays/last.zvr"), false, true, false));
    ASSERT_EQ(app->client->mode, Client::ReplayMode);
    run(1500);
    ASSERT_EQ(app->client->messages().size(), 1) << "the replay did not say the line";
    GameWindows *windows = app->lobbyWindows->gameWindows();
    const QVector<QPoint> changed = messagePixels(QStringLiteral("chat-replay"));
    EXPECT_GT(changed.size(), 300);
    int under = 0;
    for (int c = 0; c < GameWindows::ReplayControlCount; ++c) {
        const GButton *b = windows->replayControl(c);
        ASSERT_TRUE(b->isVisible());
        const QRect r = b->globalRect();
        const QRect shown(r.x() / 5, r.y() / 5, r.width() / 5, r.height() / 5);
        under += int(std::count_if(changed.begin(), changed.end(), [&shown](const QPoint &p) { return shown.contains(p); }));
    }
    EXPECT_EQ(under, 0) << "pixels of the line under the replay controls";
}

// A soldier who dies with his flashlight on, both abilities charged and a
// shield held: while he lives the cone lights the night ahead of him, the
// HUD marks the abilities ready (a turning star and the ability's name over
// each bar) and counts the shield's time down; once he lies dead there is
// none of it.
TEST_F(InGame, ADeadSoldierShowsNoFlashlightNorReadyAbilitiesNorItemTimes)
{
    ASSERT_NO_FATAL_FAILURE(play(1, 4));
    key(QEvent::KeyPress, 'W');
    run(1000);
    key(QEvent::KeyRelease, 'W');
    run(300);
    const QPointF at = drawn(app->client->view(), soldier->x, soldier->y);
    const double side = at.x() < 2000.0 ? 1.0 : -1.0;
    moveTo(QPoint(int(at.x() + side * 1700.0), int(at.y())));
    soldier->perkLevel[PerkFire] = 1;
    soldier->perkLevel[PerkAdrenalin] = 1;
    const double args[1] = {0};
    WorldObject *shield = createObject(KindShield, 0, args, 1);
    ASSERT_NE(shield, nullptr);
    shield->setPosition(soldier->x, soldier->y);
    run(200);
    type('F');
    run(50);
    ASSERT_TRUE(soldier->flashlight);
    const int entry = soldier->itemIndex(ItemShield);
    ASSERT_GE(entry, 0);
    ASSERT_GT(soldier->itemTime[entry], 0);
    ASSERT_EQ(soldier->elementCharge, 1.0f);
    ASSERT_EQ(soldier->adrenalinCharge, 1.0f);

    // The pixels of the ability bars and of the item rows above the health
    // bar (drawing space) that differ between two frames.
    const QRect places[] = {QRect(2500 / 5, 2680 / 5, 1000 / 5, 300 / 5), QRect(480 / 5, 2270 / 5, 720 / 5, 400 / 5)};
    const auto differing = [&places](const QImage &a, const QImage &b) {
        int n = 0;
        for (const QRect &r : places)
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    n += a.pixel(x, y) != b.pixel(x, y);
        return n;
    };
    // The same moment without the cone, with both abilities running (no
    // marks) and no item time left, the bars otherwise alike.
    const auto compare = [&](const QString &name, bool alive) {
        SCOPED_TRACE(name.toStdString());
        const QImage shown = gltest::shownFrame(*app, name);
        soldier->flashlight = false;
        soldier->elementActive = soldier->adrenalinActive = true;
        const int32_t left = soldier->itemTime[entry];
        soldier->itemTime[entry] = 0;
        const QImage plain = gltest::shownFrame(*app, name + QStringLiteral("-plain"));
        soldier->flashlight = true;
        soldier->elementActive = soldier->adrenalinActive = false;
        soldier->itemTime[entry] = left;
        const ViewTransform v = app->client->view();
        const QPointF ahead = drawn(v, soldier->x + side * 25.0 * Cell, soldier->y);
        ASSERT_TRUE(QRectF(0, 700, 4000, 1900).contains(ahead)) << ahead.x() << ", " << ahead.y();
        if (alive) {
            EXPECT_GT(brightness(shown, ahead), brightness(plain, ahead) + 30.0);
            EXPECT_GT(differing(shown, plain), 100);
        } else {
            EXPECT_NEAR(brightness(shown, ahead), brightness(plain, ahead), 3.0);
            EXPECT_EQ(differing(shown, plain), 0);
        }
    };
    compare(QStringLiteral("ready-alive"), true);
    app->client->suicide();
    run(300);
    ASSERT_EQ(soldier->health, 0.0f);
    ASSERT_EQ(app->client->followedTrooper(), soldier);
    compare(QStringLiteral("ready-dead"), false);
}

// The flashlight of the soldier aiming across the view: the frame with the
// light on against the same moment with it off.
struct FlashCase {
    int episode, mission;
    bool brighter; // the ambient light is dark enough that the cone must show
};

void PrintTo(const FlashCase &c, std::ostream *out)
{
    *out << "e" << c.episode << "m" << c.mission;
}

class Flashlight : public InGame, public ::testing::WithParamInterface<FlashCase> {};

TEST_P(Flashlight, LightsAConeAheadAndChangesNothingBesideIt)
{
    const FlashCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(play(c.episode, c.mission));
    const QString name = QStringLiteral("flash-e%1m%2").arg(c.episode).arg(c.mission);
    // Up from the bottom of the view, clear of the panels.
    key(QEvent::KeyPress, 'W');
    run(1000);
    key(QEvent::KeyRelease, 'W');
    run(300);
    gltest::shownFrame(*app, name + QStringLiteral("-start"));
    // Aim across the wider side of the view.
    const QPointF at = drawn(app->client->view(), soldier->x, soldier->y);
    const double side = at.x() < 2000.0 ? 1.0 : -1.0;
    moveTo(QPoint(int(at.x() + side * 1700.0), int(at.y())));
    run(200);
    EXPECT_LT(std::abs(std::cos(double(soldier->heading)) - side), 0.01) << soldier->heading;

    type('F');
    run(50);
    ASSERT_TRUE(soldier->flashlight) << "F turns the flashlight on";
    const QImage on = gltest::shownFrame(*app, name + QStringLiteral("-on"));
    soldier->flashlight = false;
    const QImage off = gltest::shownFrame(*app, name + QStringLiteral("-off"));
    soldier->flashlight = true;

    // Points along the aim (ahead, across): inside the cone, within the
    // cone's picture but beside the cone, behind the soldier.
    const ViewTransform v = app->client->view();
    const auto point = [&](double ahead, double across) {
        return drawn(v, soldier->x + side * ahead * Cell, soldier->y + across * Cell);
    };
    const double scale = v.s * Cell * 30.0; // 30 cells in drawing units, for the messages
    const QPointF inside[] = {point(25, 0), point(40, 3)};
    const QPointF beside[] = {point(45, 17), point(45, -17), point(70, 19), point(-30, 0)};
    for (const QPointF &p : inside) {
        ASSERT_TRUE(QRectF(0, 700, 4000, 1900).contains(p)) << p.x() << ", " << p.y() << " (30 cells " << scale << ")";
        const double lit = brightness(on, p), dark = brightness(off, p);
        EXPECT_GE(lit, dark) << "ahead at " << p.x() << ", " << p.y();
        if (c.brighter) {
            EXPECT_GT(lit, dark + 30.0) << "ahead at " << p.x() << ", " << p.y();
        }
    }
    int seen = 0;
    for (const QPointF &p : beside) {
        if (!QRectF(0, 700, 4000, 1900).contains(p))
            continue; // behind a soldier at the edge of the view
        ++seen;
        EXPECT_NEAR(brightness(on, p), brightness(off, p), 3.0) << "beside at " << p.x() << ", " << p.y();
    }
    EXPECT_GE(seen, 3);
}

// e1m2 under its pale light, where the flashlight first shows; e1m4 under
// its night sky.
INSTANTIATE_TEST_SUITE_P(Missions, Flashlight, ::testing::Values(FlashCase{1, 2, false}, FlashCase{1, 4, true}),
                         [](const ::testing::TestParamInfo<FlashCase> &info) {
                             return "e" + std::to_string(info.param.episode) + "m" + std::to_string(info.param.mission);
                         });

// The health perk taken while adrenalin holds the soldier above his maximum
// raises the maximum and leaves him the health he had: it never takes any.
TEST_F(InGame, TheHealthPerkNeverLowersTheSoldiersHealth)
{
    ASSERT_NO_FATAL_FAILURE(play(1, 1));
    soldier->invulnerable = true;
    soldier->addExperience(float(g_levelThresholds[31])); // level 32
    soldier->perkLevel[PerkAdrenalin] = 5;
    ASSERT_GT(soldier->perkPoints, 0);
    type('E'); // adrenalin: +50 at once at its fifth level
    run(500);
    ASSERT_TRUE(soldier->adrenalinActive);
    ASSERT_GT(soldier->health, 140.0f);

    type(' ');
    GameWindows *windows = app->lobbyWindows->gameWindows();
    PersonWindow *person = windows->personWindow();
    ASSERT_TRUE(runUntil([&] { return app->client->paused; }));
    run(500);
    const float before = soldier->health;
    // The health perk's line in the list, clicked.
    int y = 0;
    GListBoxItem *line = person->perkList()->firstItem();
    while (line && static_cast<PerkListItem *>(line)->perk() != PerkHealth) {
        y += line->height();
        line = line->next();
    }
    ASSERT_NE(line, nullptr);
    const QRect list = person->perkList()->globalRect();
    ASSERT_LT(y + line->height(), list.height());
    moveTo(QPoint(list.x() + 300, list.y() + y + line->height() / 2));
    app->glWindow->input.mousePress(Qt::LeftButton);
    app->glWindow->input.mouseRelease(Qt::LeftButton);
    run(100);
    ASSERT_EQ(soldier->perkLevel[PerkHealth], 1);
    EXPECT_EQ(soldier->maxHealth(), 120.0f);
    EXPECT_EQ(soldier->health, before);
}

// A timed item taken again just after the last one ran out (its entry is
// still listed for a moment) gives its whole time, as a first one does: its
// row on the HUD starts full.
TEST_F(InGame, AnItemTakenJustAfterTheLastRanOutGivesItsWholeTime)
{
    ASSERT_NO_FATAL_FAILURE(play(1, 1));
    soldier->invulnerable = true;
    const double args[1] = {0};
    const auto take = [&](int32_t kind) {
        WorldObject *o = createObject(kind, 0, args, 1);
        ASSERT_NE(o, nullptr);
        o->setPosition(soldier->x, soldier->y);
        const int32_t id = o->id;
        run(100);
        ASSERT_EQ(itemById(id), nullptr) << "kind " << kind << " lies untaken";
    };
    for (int32_t kind : {KindStimpack, KindShield}) {
        SCOPED_TRACE(kind);
        const int32_t code = kind - KindStimpack;
        ASSERT_NO_FATAL_FAILURE(take(kind));
        const int entry = soldier->itemIndex(code);
        ASSERT_GE(entry, 0);
        const int32_t full = soldier->itemTime[entry];
        EXPECT_GT(full, g_itemDurations[code] - 100);
        run(g_itemDurations[code]);
        ASSERT_TRUE(runUntil([&] { return soldier->itemTime[soldier->itemIndex(code)] < -400; }));
        ASSERT_FALSE(soldier->hasItem(code));
        ASSERT_NO_FATAL_FAILURE(take(kind));
        EXPECT_TRUE(soldier->hasItem(code));
        EXPECT_EQ(soldier->itemTime[soldier->itemIndex(code)], full);
    }
}

} // namespace
