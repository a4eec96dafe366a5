// The menus inside the whole application under Xvfb, driven by synthetic
// input: the intro at start and the key that ends it, a new quest from the
// main menu to the running game, the key bindings the options write to
// "config.cfg", and the options' settings and the menu music.

#include "app/app.h"
#include "app/consolewidget.h"
#include "engine/console.h"
#include "engine/glwindow.h"
#include "engine/widgets/button.h"
#include "engine/widgets/combobox.h"
#include "engine/widgets/label.h"
#include "engine/widgets/listbox.h"
#include "engine/widgets/lineedit.h"
#include "engine/widgets/messagebox.h"
#include "engine/widgets/slider.h"
#include "engine/widgets/widgetstack.h"
#include "game/appsettings.h"
#include "game/client.h"
#include "game/clientnet.h"
#include "game/commandline.h"
#include "game/gamesetup.h"
#include "game/server.h"
#include "missions/mission.h"
#include "tests/app/app_window_fixture.h"
#include "tests/engine/fake_display_modes.h"
#include "tests/engine/shown_frame.h"
#include "tests/support/test_support.h"
#include "windows/connectwindow.h"
#include "windows/loadingwindow.h"
#include "windows/lobbywindows.h"
#include "windows/mainwindow.h"
#include "windows/menuart.h"
#include "windows/moviewindow.h"
#include "windows/multiwindow.h"
#include "windows/optionswidget.h"
#include "windows/questwindows.h"
#include "windows/replaywidget.h"
#include "windows/statswindow.h"
#include "world/game.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <functional>
#include <gtest/gtest.h>

namespace {

// How much shows through a part of the screen: the mean and the largest of
// each pixel's brightest channel in a rectangle of the drawing space (the
// shots are 800 x 600, five drawing units a pixel).
struct Shine {
    int mean = 0;
    int most = 0;
};

Shine shineIn(const QImage &shown, const QRect &r)
{
    Shine shine;
    int sum = 0, n = 0;
    for (int y = r.top() / 5; y < (r.bottom() + 1) / 5; ++y) {
        for (int x = r.left() / 5; x < (r.right() + 1) / 5; ++x) {
            const QColor c = shown.pixelColor(x, y);
            const int v = std::max({c.red(), c.green(), c.blue()});
            sum += v;
            shine.most = std::max(shine.most, v);
            ++n;
        }
    }
    shine.mean = n > 0 ? sum / n : -1;
    return shine;
}

// The mean shine of a message box's band between its text and its buttons.
int meanShineBetweenTextAndButtons(const QImage &shown, const GMessageBox &box)
{
    const QRect band = box.globalRect();
    return shineIn(shown, QRect(QPoint(band.left() + 100, band.top() + 222), QPoint(band.right() - 101, band.top() + 257)))
        .mean;
}

class MenusInTheApp : public apptest::AppWindowFixture {
protected:
    void start(bool intro, const QByteArray &autoexec = QByteArray())
    {
        AppWindowFixture::start(intro, autoexec);
        menu = app->mainWindow;
        ASSERT_NE(menu, nullptr);
    }
    QStringList configLines()
    {
        EXPECT_TRUE(app->writeConfig(QStringLiteral("check.cfg")));
        return QString::fromUtf8(testsupport::readFile(QStringLiteral("check.cfg"))).split(QLatin1Char('\n'));
    }

    // The screen as the player sees it, kept as a PNG file when
    // PELTORIN_SHOTS names a folder.
    // A new one-player quest of the name from the main menu, with the person
    // of that button chosen: the loading page comes next.
    void newQuest(const QString &name, int person)
    {
        click(menu->buttons[0]);
        NewQuestWindow *quest = menu->newQuest;
        ASSERT_NE(quest, nullptr);
        for (int i = 0; i < 20; ++i)
            type(GKey::Backspace);
        typeText(name);
        type(GKey::Return);
        ASSERT_NE(quest->singleWindow, nullptr);
        click(quest->singleWindow->personButtons[person]);
    }
    QImage shot(const char *name) { return gltest::shownFrame(*app, QString::fromLatin1(name)); }

    // The message box on screen, if any.
    GMessageBox *messageBox() const
    {
        for (GWidget *w : qAsConst(app->windows)) {
            if (auto *box = qobject_cast<GMessageBox *>(w); box && box->isVisible())
                return box;
        }
        return nullptr;
    }

    // Double-clicks the replay list's line of that text, as a player
    // chooses a replay; false when no line has it.
    bool chooseReplay(ReplayWidget *replays, const QString &text)
    {
        GListBox *list = replays->list();
        GListBoxItem *item = list->firstItem();
        while (item && item->text() != text)
            item = item->next();
        if (!item)
            return false;
        doubleClickAt(list->viewport()->globalRect().topLeft() + QPoint(200, list->itemTop(item) + item->height() / 2));
        settle(100);
        return true;
    }

    MainWindow *menu = nullptr;
};

TEST_F(MenusInTheApp, TheIntroPlaysAtStartAndAKeyEndsItIntoTheMenu)
{
    start(true);
    ASSERT_NE(app->intro, nullptr);
    MovieWindow *intro = app->intro;
    EXPECT_TRUE(intro->isPlaying());
    EXPECT_TRUE(intro->isVisible());
    EXPECT_NE(currentPage(), static_cast<PageWidget *>(menu));
    type(GKey::Escape);
    settle(50);
    EXPECT_EQ(app->intro, nullptr);
    EXPECT_EQ(currentPage(), menu);
    EXPECT_FALSE(app->music.isNull()); // the menu music follows
    EXPECT_EQ(app->music.streamState(), Sound::Playing);
}

// Without its pictures (no "movie.pak") the intro was a minute and a half
// of a black and silent screen: it is left out, the menu and its music come
// at once, and a "once" stays for a start that has them.
TEST_F(MenusInTheApp, WithoutItsPicturesTheIntroIsLeftOutForTheMenu)
{
    leaveOut = QStringList{QStringLiteral("movie.pak")};
    start(true, "playMovie 2\n");
    EXPECT_EQ(app->intro, nullptr);
    EXPECT_EQ(currentPage(), menu);
    EXPECT_FALSE(app->music.isNull());
    EXPECT_EQ(app->music.streamState(), Sound::Playing);
    EXPECT_EQ(app->playMovie(), 2);
    EXPECT_TRUE(console->lines.contains(QStringLiteral("   the intro's pictures are missing, it is not played")));
}

TEST_F(MenusInTheApp, ANewQuestFromTheMainMenuToTheRunningGame)
{
    start(false);
    ASSERT_EQ(currentPage(), menu);
    click(menu->buttons[0]);
    NewQuestWindow *quest = menu->newQuest;
    ASSERT_NE(quest, nullptr);
    ASSERT_TRUE(quest->nameEdit->hasFocus());
    for (int i = 0; i < 20; ++i)
        type(GKey::Backspace);
    for (const char *c : {"Z", "o", "e"})
        type(QChar::fromLatin1(c[0]).toUpper().unicode(), QString::fromLatin1(c));
    type(GKey::Return);
    ASSERT_NE(quest->singleWindow, nullptr);
    ASSERT_TRUE(quest->singleWindow->isVisible());
    click(quest->singleWindow->personButtons[2]);

    auto *loading = qobject_cast<LoadingWindow *>(page(LoadingPage));
    ASSERT_NE(loading, nullptr);
    ASSERT_EQ(currentPage(), loading);
    EXPECT_EQ(loading->playButton->text(), QStringLiteral("Press to play"));
    const QByteArray save = testsupport::readFile(QStringLiteral("replays/quest01/quest.sav"));
    EXPECT_EQ(save.size(), 24811);
    GameSetup saved;
    ASSERT_TRUE(saved.loadQuest(QStringLiteral("quest01")));
    EXPECT_EQ(saved.player(1)->name, QStringLiteral("Zoe"));
    EXPECT_EQ(saved.player(1)->person, 2);
    EXPECT_EQ(saved.difficulty, 0u);
    EXPECT_TRUE(questMissionOpen(saved, 1, 1));

    click(loading->playButton);
    ASSERT_EQ(currentPage(), app->client);
    const int before = app->client->frameCount;
    // The game's ticks follow the wall clock: on a loaded machine they come
    // later, so the wait is bounded rather than fixed.
    for (int waited = 0; waited < 3000 && app->client->frameCount <= before + 3; waited += 50)
        settle(50);
    EXPECT_TRUE(app->client->running);
    EXPECT_GT(app->client->frameCount, before + 3);
}

TEST_F(MenusInTheApp, KeyBindingsChosenInTheOptionsReachTheConfig)
{
    start(false);
    click(menu->buttons[4]); // "options"
    OptionsWidget *o = menu->options;
    ASSERT_EQ(menu->sidePanel->visibleWidget(), o);
    click(o->pageButtons[OptionsWidget::ControlsPageId]);
    KeyBindRow *forward = o->rows.value(QStringLiteral("+moveForward"));
    ASSERT_EQ(forward->keyName, QStringLiteral("w"));

    click(forward); // the mouse stays where it clicked
    auto *dialog = KeyBindWindow::existing();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(forward->keyName, QStringLiteral("w")); // the opening click bound nothing
    {
        // The bindings listed behind the dialog do not show through it: beside
        // its button the brightest pixel is at most a tenth of white.
        const QPoint cursor(app->cursorX, app->cursorY);
        moveTo(QPoint(0, 0));
        const QImage shown = shot("key-binding");
        const QRect band = dialog->globalRect();
        EXPECT_LE(shineIn(shown, QRect(band.left() + 60, band.top() + 410, 340, 140)).most, 26);
        moveTo(cursor);
    }
    // Return and Enter have no key name: the dialog stays, waiting for a key,
    // rather than closing as if a binding had been made.
    for (const int nameless : {int(GKey::Return), int(GKey::Enter)}) {
        type(nameless, QStringLiteral("\r"));
        EXPECT_TRUE(dialog->isVisible()) << nameless;
        EXPECT_EQ(forward->keyName, QStringLiteral("w")) << nameless;
    }
    type('X', QStringLiteral("x"));
    EXPECT_TRUE(dialog->isHidden());
    EXPECT_EQ(forward->keyName, QStringLiteral("x"));
    QStringList config = configLines();
    EXPECT_TRUE(config.contains(QStringLiteral("bind x +moveForward")));
    EXPECT_FALSE(config.contains(QStringLiteral("bind w +moveForward")));

    KeyBindRow *flash = o->rows.value(QStringLiteral("flash"));
    click(flash);
    ASSERT_TRUE(dialog->isVisible());
    moveTo(dialog->globalRect().center());
    app->glWindow->input.mousePress(Qt::RightButton);
    app->glWindow->input.mouseRelease(Qt::RightButton);
    EXPECT_EQ(flash->keyName, QStringLiteral("mouse2"));
    EXPECT_EQ(o->rows.value(QStringLiteral("grenade"))->keyName, QString());

    KeyBindRow *special = o->rows.value(QStringLiteral("special"));
    click(special);
    ASSERT_TRUE(dialog->isVisible());
    app->glWindow->input.wheel(QPoint(400, 300), 120);
    EXPECT_EQ(special->keyName, QStringLiteral("wheelUp"));
    config = configLines();
    EXPECT_TRUE(config.contains(QStringLiteral("bind mouse2 flash")));
    EXPECT_TRUE(config.contains(QStringLiteral("bind wheelUp special")));

    execCommand(QStringLiteral("unbindAll"));
    for (KeyBindRow *row : qAsConst(o->rows))
        EXPECT_EQ(row->keyName, QString()) << row->command.toStdString();
    click(o->defaultsButton);
    EXPECT_EQ(forward->keyName, QStringLiteral("w"));
    EXPECT_TRUE(configLines().contains(QStringLiteral("bind w +moveForward")));
}

// The wheel turn that binds a row is the key-binding dialog's: it binds the
// command and does not run it too (the game would quit, or take a picture).
// A wheel tilted sideways binds nothing.
TEST_F(MenusInTheApp, TheWheelTurnThatBindsARowDoesNotRunItsCommand)
{
    start(false);
    click(menu->buttons[4]); // "options"
    OptionsWidget *o = menu->options;
    click(o->pageButtons[OptionsWidget::ControlsPageId]);
    o->bindView->scrollTo(0, o->bindView->contentsHeight()); // the last rows
    const struct {
        const char *command;
        int delta;
        const char *key;
    } turns[] = {{"quit", 120, "wheelUp"}, {"screenshot", -120, "wheelDown"}};
    for (const auto &t : turns) {
        SCOPED_TRACE(t.command);
        KeyBindRow *row = o->rows.value(QString::fromLatin1(t.command));
        ASSERT_NE(row, nullptr);
        click(row);
        auto *dialog = KeyBindWindow::existing();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->isVisible());
        app->glWindow->input.wheel(QPoint(400, 300), t.delta, Qt::Horizontal);
        EXPECT_TRUE(dialog->isVisible()) << "the wheel tilted sideways has no name";
        app->glWindow->input.wheel(QPoint(400, 300), t.delta);
        EXPECT_TRUE(dialog->isHidden());
        EXPECT_EQ(row->keyName, QString::fromLatin1(t.key));
        settle(50);
    }
    EXPECT_FALSE(app->quitRequested()) << "the turn ran \"quit\"";
    EXPECT_FALSE(QFile::exists(QStringLiteral("shot000001.jpg"))) << "the turn ran \"screenshot\"";
}

// The picture key pressed in the key-binding dialog is bound like any key:
// no picture is taken on the way. Outside the dialog it takes one again.
TEST_F(MenusInTheApp, ThePictureKeyPressedToBindItTakesNoPicture)
{
    start(false);
    click(menu->buttons[4]); // "options"
    OptionsWidget *o = menu->options;
    click(o->pageButtons[OptionsWidget::ControlsPageId]);
    KeyBindRow *right = o->rows.value(QStringLiteral("+moveRight"));
    click(right);
    auto *dialog = KeyBindWindow::existing();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    type(GKey::F1 + 11); // f12
    EXPECT_TRUE(dialog->isHidden());
    EXPECT_EQ(right->keyName, QStringLiteral("f12"));
    EXPECT_EQ(o->rows.value(QStringLiteral("screenshot"))->keyName, QString());
    settle(50);
    EXPECT_FALSE(QFile::exists(QStringLiteral("shot000001.jpg"))) << "binding the key took a picture";

    execCommand(QStringLiteral("bind f11 screenshot"));
    type(GKey::F1 + 10);
    settle(50);
    EXPECT_TRUE(QFile::exists(QStringLiteral("shot000001.jpg")));
}

// The player presses a menu button and the window goes away before he lets
// go (minimised, or hidden as a full-screen window is when it loses the
// focus): the release goes to another window. Back in the game, the button
// pressed before does not click by itself when the pointer comes back over
// it, and the first click on another button works.
TEST_F(MenusInTheApp, AReleaseLostWhileTheWindowWasAwayCostsNoClick)
{
    start(false);
    // As the window system gives them: window pixels and the buttons held.
    const auto native = [this](QEvent::Type type, const GWidget *w, Qt::MouseButton button, Qt::MouseButtons held) {
        const QPoint c = w->globalRect().center();
        QMouseEvent e(type, QPointF(c.x() / 5, c.y() / 5), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(app->glWindow, &e);
    };
    GButton *replays = menu->buttons[5];
    GButton *options = menu->buttons[4];
    native(QEvent::MouseMove, replays, Qt::NoButton, Qt::NoButton);
    native(QEvent::MouseButtonPress, replays, Qt::LeftButton, Qt::LeftButton);
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(app->glWindow, &out);
    QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(app->glWindow, &in);

    native(QEvent::MouseMove, replays, Qt::NoButton, Qt::NoButton);
    settle(50);
    EXPECT_TRUE(menu->sidePanel->isHidden() || menu->sidePanel->visibleWidget() != menu->replays)
        << "the lost release clicked the button";

    native(QEvent::MouseMove, options, Qt::NoButton, Qt::NoButton);
    native(QEvent::MouseButtonPress, options, Qt::LeftButton, Qt::LeftButton);
    native(QEvent::MouseButtonRelease, options, Qt::LeftButton, Qt::NoButton);
    settle(50);
    EXPECT_TRUE(menu->sidePanel->isVisible());
    EXPECT_EQ(menu->sidePanel->visibleWidget(), menu->options) << "the first click back was lost";
}


// The click that opens the key-binding dialog binds nothing; the next click
// binds its button at once, wherever in the dialog it lands.
TEST_F(MenusInTheApp, TheFirstClickInTheKeyBindingDialogBindsItsButton)
{
    start(false);
    click(menu->buttons[4]); // "options"
    OptionsWidget *o = menu->options;
    click(o->pageButtons[OptionsWidget::ControlsPageId]);
    const struct {
        const char *command;
        Qt::MouseButton button;
        const char *key;
    } clicks[] = {{"+moveRight", Qt::LeftButton, "mouse1"},
                  {"flash", Qt::RightButton, "mouse2"},
                  {"special", Qt::MiddleButton, "mouse3"}};
    for (const auto &c : clicks) {
        SCOPED_TRACE(c.key);
        KeyBindRow *row = o->rows.value(QString::fromLatin1(c.command));
        ASSERT_NE(row, nullptr);
        click(row);
        auto *dialog = KeyBindWindow::existing();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->isVisible());
        EXPECT_NE(row->keyName, QString::fromLatin1(c.key)) << "the opening click bound";
        moveTo(dialog->globalRect().topLeft() + QPoint(200, 200));
        app->glWindow->input.mousePress(c.button);
        app->glWindow->input.mouseRelease(c.button);
        EXPECT_TRUE(dialog->isHidden());
        EXPECT_EQ(row->keyName, QString::fromLatin1(c.key));
    }
}

// Commands are looked up without regard to case, so a binding typed in the
// console in any case is the row's: the open options show its key at once.
TEST_F(MenusInTheApp, TheRowsShowBindingsTypedInAnyCase)
{
    start(false);
    click(menu->buttons[4]); // "options"
    OptionsWidget *o = menu->options;
    click(o->pageButtons[OptionsWidget::ControlsPageId]);
    const struct {
        const char *line;
        const char *command;
        const char *key;
    } lines[] = {{"bind x +moveforward", "+moveForward", "x"},
                 {"bind j WEAPON 2", "weapon 2", "j"},
                 {"unbind mouse2", "grenade", ""},
                 {"bind mouse3 Grenade", "grenade", "mouse3"}};
    for (const auto &l : lines) {
        SCOPED_TRACE(l.line);
        execCommand(QString::fromLatin1(l.line));
        EXPECT_EQ(o->rows.value(QString::fromLatin1(l.command))->keyName, QString::fromLatin1(l.key));
    }
}

// The console and the binding rows under the mouse: while the console is
// open it keeps every key, wherever the mouse rests; once it closes the
// hovered row takes the keys again (Delete unbinds).
TEST_F(MenusInTheApp, TheOpenConsoleKeepsTheKeysOverTheBindingRows)
{
    start(false);
    click(menu->buttons[4]); // "options"
    OptionsWidget *o = menu->options;
    click(o->pageButtons[OptionsWidget::ControlsPageId]);
    KeyBindRow *fire = o->rows.value(QStringLiteral("+attack"));
    ASSERT_EQ(fire->keyName, QStringLiteral("mouse1"));
    ConsoleWidget *console = app->consoleWidget;
    GLineEdit *line = console->lineEdit();

    type(0x60, QStringLiteral("`"));
    ASSERT_TRUE(console->isOpen());
    // The row lies below the console's half of the screen, so the mouse
    // rests on it while the console is open.
    ASSERT_GT(fire->globalRect().top(), ConsoleWidget::Height);
    moveTo(fire->globalRect().center());
    settle(50);
    ASSERT_TRUE(fire->hasMouse());
    typeText(QStringLiteral("ab"));
    type(GKey::Delete);
    EXPECT_EQ(line->text(), QStringLiteral("ab"));
    EXPECT_EQ(fire->keyName, QStringLiteral("mouse1")) << "Delete unbound the hovered row";
    EXPECT_EQ(app->keyboardGrabber, line);

    // Off the rows and back: the console still has the keys.
    moveTo(QPoint(3900, 2950));
    settle(50);
    typeText(QStringLiteral("c"));
    moveTo(o->rows.value(QStringLiteral("flash"))->globalRect().center());
    settle(50);
    typeText(QStringLiteral("d"));
    EXPECT_EQ(line->text(), QStringLiteral("abcd"));

    // Closed: the row under the mouse has the keys at once.
    moveTo(fire->globalRect().center());
    type(0x60, QStringLiteral("`"));
    ASSERT_FALSE(console->isOpen());
    moveTo(fire->globalRect().center());
    type(GKey::Delete);
    EXPECT_EQ(fire->keyName, QString());
    EXPECT_EQ(line->text(), QString());
}

// While the console slides away (1.5 s at its usual speed) the page under
// it is the player's: a key reaches its binding, a click its button, and
// the focused name line gets the keys back. The slide runs on the manual
// clock, so each stage is seen however slowly the machine draws.
class ConsoleSlideInTheApp : public apptest::ClockedAppFixture {};

TEST_F(ConsoleSlideInTheApp, AClosingConsoleLetsKeysAndClicksThroughAtOnce)
{
    start(false);
    MainWindow *menu = app->mainWindow;
    ASSERT_NE(menu, nullptr);
    ConsoleWidget *console = app->consoleWidget;
    ASSERT_EQ(console->speed, 1000);
    execCommand(QStringLiteral("bind j showFPS 1"));
    app->client->showFPS = false;

    type(0x60, QStringLiteral("`"));
    run(1700);
    ASSERT_EQ(console->y(), 0);
    type(0x60, QStringLiteral("`"));
    run(25);
    ASSERT_TRUE(console->isVisible()) << "still sliding";
    type('J', QStringLiteral("j"));
    EXPECT_TRUE(app->client->showFPS) << "the key went to the console";
    // "new game" lies under the sliding console.
    ASSERT_TRUE(console->globalRect().intersects(menu->buttons[0]->globalRect()));
    click(menu->buttons[0]);
    ASSERT_NE(menu->newQuest, nullptr);
    EXPECT_TRUE(menu->newQuest->isVisible());

    // The console opened and closed over the name line: typing goes on there.
    GLineEdit *name = menu->newQuest->nameEdit;
    ASSERT_TRUE(name->hasFocus());
    const QString before = name->text();
    type(0x60, QStringLiteral("`"));
    typeText(QStringLiteral("x"));
    type(0x60, QStringLiteral("`"));
    typeText(QStringLiteral("y"));
    EXPECT_TRUE(name->hasFocus());
    EXPECT_EQ(name->text(), before + QStringLiteral("y"));
    run(1700);
    EXPECT_TRUE(console->isHidden());
    EXPECT_TRUE(name->hasFocus());
}

// A player's name is at most 15 characters wherever it is typed, so every
// screen shows the name the quest saves; a name of blanks only is none; and
// a longer name (a quest saved by another program) stays in its column.
// A box that says what is missing from a dialog's line gives the keys back to
// that line when it closes: the player types what was missing at once, and
// Return then does what the line's Return does instead of closing the dialog.
TEST_F(MenusInTheApp, AfterABoxAboutAMissingEntryTheKeysGoBackToTheLine)
{
    start(false);
    g_lastHost.clear();
    click(menu->buttons[3]); // "connect"
    ConnectWindow *connect = app->lobbyWindows->connectWindow();
    ASSERT_NE(connect, nullptr);
    ASSERT_TRUE(connect->hostEdit()->hasFocus());
    type(GKey::Return);
    GMessageBox *box = messageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->textLabel()->text(), QStringLiteral("Enter the host's name"));
    type(GKey::Return); // the box
    settle(20);
    EXPECT_EQ(messageBox(), nullptr);
    EXPECT_TRUE(connect->hostEdit()->hasFocus());
    typeText(QStringLiteral("nohost"));
    EXPECT_EQ(connect->hostEdit()->text(), QStringLiteral("nohost"));
    type(GKey::Escape);
    ASSERT_TRUE(connect->isHidden());

    click(menu->buttons[0]); // "new game"
    NewQuestWindow *quest = menu->newQuest;
    ASSERT_NE(quest, nullptr);
    for (int i = 0; i < 20; ++i)
        type(GKey::Backspace);
    type(GKey::Return);
    box = messageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->textLabel()->text(), QStringLiteral("Fill in your name before you proceed"));
    type(GKey::Escape); // the box
    settle(20);
    typeText(QStringLiteral("Zoe"));
    EXPECT_EQ(quest->nameEdit->text(), QStringLiteral("Zoe"));
    type(GKey::Return);
    ASSERT_NE(quest->singleWindow, nullptr);
    EXPECT_TRUE(quest->singleWindow->isVisible());
}

// The lobby's chat line sends what the player wrote without the blanks
// around it, and a line of blanks not at all: no one reads an empty line
// under the player's name.
TEST_F(MenusInTheApp, TheLobbyChatSendsNoBlankLines)
{
    start(false);
    ASSERT_NE(g_clientNet, nullptr);
    g_clientNet->port = 0; // the server takes a free port and the client follows it
    execCommand(QStringLiteral("name Zoe"));
    click(menu->buttons[0]); // "new game"
    NewQuestWindow *quest = menu->newQuest;
    ASSERT_NE(quest, nullptr);
    click(quest->playersButton);
    click(quest->okButton);
    MultiWindow *multi = app->lobbyWindows->multiWindow();
    ASSERT_NE(multi, nullptr);
    ASSERT_TRUE(testsupport::waitFor([&] { return currentPage() == multi; }));
    click(multi->chatLine());
    for (const QString &line : {QStringLiteral("   "), QStringLiteral("  hi there  "), QStringLiteral("last")}) {
        for (const QChar c : line)
            type(c == QLatin1Char(' ') ? int(' ') : int(c.toUpper().unicode()), QString(c));
        type(GKey::Return);
    }
    ASSERT_TRUE(testsupport::waitFor([&] { return multi->chatLines().contains(QStringLiteral("Zoe : last")); }));
    EXPECT_EQ(multi->chatLines(), QStringList() << QStringLiteral("Zoe : hi there") << QStringLiteral("Zoe : last"));
    click(multi->cancelButton());
    EXPECT_EQ(currentPage(), menu);
}

// A player who chose a colour in one lobby and left it starts the next lobby
// in white, as the server starts every player: the colour box shows that,
// not the colour of the lobby before, and the seat the player takes there
// is white too.
TEST_F(MenusInTheApp, TheColourBoxOfANewLobbyShowsThePlayersNewColour)
{
    start(false);
    ASSERT_NE(g_clientNet, nullptr);
    g_clientNet->port = 0; // the server takes a free port and the client follows it
    execCommand(QStringLiteral("name Zoe"));
    const auto host = [&](int menuButton, int players) {
        click(menu->buttons[menuButton]);
        NewQuestWindow *quest = menu->newQuest;
        ASSERT_NE(quest, nullptr);
        for (int i = 0; i < 20 && quest->players != players; ++i)
            click(quest->playersButton);
        click(quest->okButton);
        MultiWindow *multi = app->lobbyWindows->multiWindow();
        ASSERT_NE(multi, nullptr);
        ASSERT_TRUE(testsupport::waitFor([&] { return currentPage() == multi && g_players.entry(app->client->ownSlot); }));
    };
    // Opens the box and clicks its entry of that index.
    const auto choose = [&](GComboBox *box, int index) {
        click(box);
        GComboPopup *popup = box->popup();
        ASSERT_TRUE(popup && popup->isVisible());
        GListBoxItem *item = box->item(index);
        ASSERT_NE(item, nullptr);
        const int top = popup->itemTop(item) - popup->contentsY();
        moveTo(popup->viewport()->mapToGlobal(QPoint(popup->viewport()->width() / 2, top + item->height() / 2)));
        app->glWindow->input.mousePress(Qt::LeftButton);
        app->glWindow->input.mouseRelease(Qt::LeftButton);
    };
    const auto ownColour = [](MultiWindow *multi) {
        return static_cast<ColorComboItem *>(multi->colorBox()->item(0))->colour;
    };
    const GColor white(1, 1, 1, 1), red(1, 0, 0, 1);

    ASSERT_NO_FATAL_FAILURE(host(1, 2)); // a survival for two
    MultiWindow *multi = app->lobbyWindows->multiWindow();
    click(multi->seatButtons().at(0));
    ASSERT_TRUE(testsupport::waitFor([] { return g_gameSetup.player(1)->name == QLatin1String("Zoe"); }));
    ASSERT_NO_FATAL_FAILURE(choose(multi->colorBox(), 1));
    ASSERT_TRUE(testsupport::waitFor([&] { return g_gameSetup.player(1)->colour == red; }));
    EXPECT_EQ(ownColour(multi), red);
    click(multi->cancelButton());
    ASSERT_EQ(currentPage(), menu);

    ASSERT_NO_FATAL_FAILURE(host(0, 3)); // a new quest for three
    EXPECT_EQ(ownColour(multi), white) << "the colour of the lobby before";
    click(multi->seatButtons().at(2));
    ASSERT_TRUE(testsupport::waitFor([] { return g_gameSetup.player(3)->name == QLatin1String("Zoe"); }));
    EXPECT_EQ(g_gameSetup.player(3)->colour, white);
    EXPECT_EQ(ownColour(multi), white);
    click(multi->cancelButton());
    EXPECT_EQ(currentPage(), menu);
}

// A host typed with its port, as addresses are often passed on ("host:port"),
// is joined on that port; a host without one on the game's own.
TEST_F(MenusInTheApp, AHostTypedWithItsPortIsJoinedThere)
{
    start(false);
    ASSERT_NE(g_server, nullptr);
    GameSetup setup;
    setup.addPlayer(1);
    setup.addPlayer(2);
    ASSERT_TRUE(g_server->prepare(setup, 0, 0, 0)); // a free port, not the game's own
    const quint16 port = g_server->port();
    ASSERT_NE(port, DefaultGamePort);

    click(menu->buttons[3]); // "connect"
    ConnectWindow *connect = app->lobbyWindows->connectWindow();
    ASSERT_NE(connect, nullptr);
    connect->nameEdit()->setText(QStringLiteral("Zoe"));
    connect->hostEdit()->setText(QStringLiteral(" 127.0.0.1:%1 ").arg(port));
    type(GKey::Return);
    MultiWindow *multi = app->lobbyWindows->multiWindow();
    ASSERT_TRUE(testsupport::waitFor([&] { return multi && currentPage() == multi; }))
        << qPrintable(connect->statusText());
    EXPECT_EQ(g_lastHost, QStringLiteral("127.0.0.1:%1").arg(port));
    click(multi->cancelButton());
    EXPECT_EQ(currentPage(), menu);
}

// An address copied from elsewhere is pasted into a line with Ctrl+V or
// Shift+Insert: its line breaks and tabs become blanks, other control
// characters are left out, and the line's length still holds.
TEST_F(MenusInTheApp, TextIsPastedIntoTheLines)
{
    start(false);
    click(menu->buttons[3]); // "connect"
    ConnectWindow *connect = app->lobbyWindows->connectWindow();
    ASSERT_NE(connect, nullptr);
    ASSERT_TRUE(connect->hostEdit()->hasFocus());
    for (int i = 0; i < 40; ++i)
        type(GKey::Backspace);
    const auto ctrlV = [&] {
        QKeyEvent press(QEvent::KeyPress, 'V', Qt::ControlModifier, QStringLiteral("\x16"));
        app->glWindow->input.key(&press);
        QKeyEvent release(QEvent::KeyRelease, 'V', Qt::ControlModifier, QStringLiteral("\x16"));
        app->glWindow->input.key(&release);
    };
    QGuiApplication::clipboard()->setText(QStringLiteral("game.example\r\n"));
    ctrlV();
    EXPECT_EQ(connect->hostEdit()->text(), QStringLiteral("game.example  "));
    for (int i = 0; i < 2; ++i)
        type(GKey::Backspace);
    QGuiApplication::clipboard()->setText(QStringLiteral(":41\x01" "12"));
    QKeyEvent insert(QEvent::KeyPress, GKey::Insert, Qt::ShiftModifier);
    app->glWindow->input.key(&insert);
    EXPECT_EQ(connect->hostEdit()->text(), QStringLiteral("game.example:4112"));

    click(connect->nameEdit());
    for (int i = 0; i < 20; ++i)
        type(GKey::Backspace);
    QGuiApplication::clipboard()->setText(QStringLiteral("Abcdefghij\tklmnopqrstuvwxyz"));
    ctrlV();
    EXPECT_EQ(connect->nameEdit()->text(), QStringLiteral("Abcdefghij klmn"));
    type(GKey::Escape);
}

TEST_F(MenusInTheApp, PlayerNamesStopAtFifteenCharactersAndLongOnesStayInTheirColumn)
{
    start(false);
    execCommand(QStringLiteral("name Abcdefghijklmnopqrstuvwxyz"));
    execCommand(QStringLiteral("name"));
    EXPECT_EQ(console->lines.last(), QStringLiteral("   name = Abcdefghijklmno"));

    click(menu->buttons[0]); // "new game"
    NewQuestWindow *quest = menu->newQuest;
    ASSERT_NE(quest, nullptr);
    EXPECT_EQ(quest->nameEdit->text(), QStringLiteral("Abcdefghijklmno"));
    for (int i = 0; i < 20; ++i)
        type(GKey::Backspace);
    typeText(QStringLiteral("Qwertyuiopasdfghjkl"));
    EXPECT_EQ(quest->nameEdit->text(), QStringLiteral("Qwertyuiopasdfg"));
    for (int i = 0; i < 20; ++i)
        type(GKey::Backspace);
    for (int i = 0; i < 3; ++i)
        type(' ', QStringLiteral(" "));
    type(GKey::Return);
    GMessageBox *box = messageBox();
    ASSERT_NE(box, nullptr) << "blanks were taken for a name";
    EXPECT_EQ(box->textLabel()->text(), QStringLiteral("Fill in your name before you proceed"));
    EXPECT_TRUE(quest->singleWindow == nullptr || quest->singleWindow->isHidden());
    type(GKey::Escape); // the box
    type(GKey::Escape); // the dialog
    ASSERT_TRUE(quest->isHidden());

    click(menu->buttons[3]); // "connect"
    ConnectWindow *connect = app->lobbyWindows->connectWindow();
    ASSERT_NE(connect, nullptr);
    EXPECT_EQ(connect->nameEdit()->text(), QStringLiteral("Abcdefghijklmno"));
    click(connect->nameEdit());
    typeText(QStringLiteral("Zyx"));
    EXPECT_EQ(connect->nameEdit()->text().size(), 15);
    type(GKey::Escape);

    // Two saved quests, one with a name as long as the save's field holds:
    // the entries' right-hand parts (the remove button) look the same.
    for (const auto &[folder, name] : {std::pair<const char *, QString>{"quest01", QStringLiteral("Zoe")},
                                       {"quest02", QString(63, QLatin1Char('W'))}}) {
        GameSetup s;
        s.name = QLatin1String(folder);
        SetupPlayer *p = s.addPlayer(1);
        p->name = name;
        p->person = 1;
        ASSERT_TRUE(QDir().mkpath(QStringLiteral("replays/") + s.name));
        ASSERT_TRUE(s.saveQuest());
    }
    click(menu->buttons[2]); // "continue"
    ContinueWindow *list = menu->continueWindow;
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->entries.size(), 2);
    moveTo(QPoint(20, 2980)); // hovering nothing
    settle(50);
    const QImage screen = shot("continue-long-name");
    const QuestEntryButton *shortEntry = list->entries[0]->playerName == QLatin1String("Zoe") ? list->entries[0] : list->entries[1];
    const QuestEntryButton *longEntry = shortEntry == list->entries[0] ? list->entries[1] : list->entries[0];
    // From the end of the text's place (260 short of the entry's right edge)
    // over the remove button.
    const QRect remove = shortEntry->removeButton->globalRect();
    const QRect right(QPoint(shortEntry->globalRect().right() - 255, remove.top()), remove.bottomRight());
    const int dy = longEntry->globalRect().top() - shortEntry->globalRect().top();
    int differing = 0;
    for (int y = right.top() / 5; y <= right.bottom() / 5; ++y) {
        for (int x = right.left() / 5; x <= right.right() / 5; ++x) {
            const QColor a = screen.pixelColor(x, y), b = screen.pixelColor(x, y + dy / 5);
            differing += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) > 60 ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0) << "the long name runs under the remove button";
}

// The dialogs' parts lie apart: the binding dialog's command name and its
// cancel button, the person dialog's hint line and its cancel button; with
// the fifth person the portraits overlap, and the mouse goes to the
// portrait seen at its point.
TEST_F(MenusInTheApp, DialogPartsLieApartAndTheFifthPortraitTakesOnlyItsDisc)
{
    start(false);
    click(menu->buttons[4]); // "options"
    OptionsWidget *o = menu->options;
    click(o->pageButtons[OptionsWidget::ControlsPageId]);
    click(o->rows.value(QStringLiteral("+moveForward")));
    KeyBindWindow *bind = KeyBindWindow::existing();
    ASSERT_NE(bind, nullptr);
    ASSERT_TRUE(bind->isVisible());
    shot("key-binding");
    EXPECT_FALSE(bind->descriptionLabel->geometry().intersects(bind->cancelButton->geometry()));
    EXPECT_TRUE(bind->rect().contains(bind->cancelButton->geometry()));
    click(bind->cancelButton);
    ASSERT_TRUE(bind->isHidden());

    const bool jady = g_useJady;
    g_useJady = true;
    click(menu->buttons[0]); // "new game"
    NewQuestWindow *quest = menu->newQuest;
    type(GKey::Return);
    SingleWindow *persons = quest->singleWindow;
    ASSERT_NE(persons, nullptr);
    ASSERT_TRUE(persons->isVisible());
    EXPECT_FALSE(persons->hintLine->geometry().intersects(persons->cancelButton->geometry()));
    EXPECT_TRUE(persons->rect().contains(persons->cancelButton->geometry()));
    GButton *fifth = persons->personButtons[4];
    ASSERT_TRUE(fifth->isVisible());
    ASSERT_TRUE(fifth->geometry().intersects(persons->personButtons[0]->geometry()));

    const auto hintFor = [](int person) {
        return QCoreApplication::translate("SingleWindow", "select %1")
            .arg(QCoreApplication::translate("Game", QStringLiteral("personname%1").arg(person).toLatin1().constData()));
    };
    // The fifth portrait's corner, outside its disc, shows the first one.
    const QPoint corner = fifth->globalRect().topLeft() + QPoint(40, 40);
    moveTo(fifth->globalRect().center());
    settle(30);
    shot("person-five");
    EXPECT_EQ(persons->hintLine->text(), hintFor(4));
    moveTo(corner);
    settle(30);
    EXPECT_EQ(persons->hintLine->text(), hintFor(0));
    app->glWindow->input.mousePress(Qt::LeftButton);
    app->glWindow->input.mouseRelease(Qt::LeftButton);
    g_useJady = jady;
    ASSERT_TRUE(persons->isHidden());
    ASSERT_NE(g_gameSetup.player(1), nullptr);
    EXPECT_EQ(g_gameSetup.player(1)->person, 0);
}

// Every credits line stays whole: a line too long for its place (the
// special thanks, at the screen's right edge) is drawn narrower instead.
TEST_F(MenusInTheApp, TheCreditsLinesFitTheirPlaces)
{
    start(false);
    click(menu->buttons[6]); // "credits"
    ASSERT_EQ(currentPage(), page(CreditsPage));
    shot("credits");
    // Each line is cut at its label's edge: it must fit there.
    for (const GWidget *w : page(CreditsPage)->childWidgets()) {
        if (auto *label = qobject_cast<const GLabel *>(w); label && !label->text().isEmpty()) {
            EXPECT_LE(label->font.width(label->text()) * float(label->textWidth), float(label->width()))
                << qPrintable(label->text());
        }
    }
}

// English texts that the player reads as sentences.
TEST_F(MenusInTheApp, TheEnglishTextsSayWhatHappensAndBeginWithCapitals)
{
    start(false);
    struct Case {
        const char *context, *key, *text;
    };
    const Case cases[] = {
        {"GameWindows", "exit to windows?", "Quit the game and close the program?"},
        {"Client", "lost player %1", "Lost player %1"},
        {"Client", "cannot create game server", "Cannot start the game server"},
        {"Client", "cannot create folder for quest", "Cannot create a folder for the quest"},
        {"Client", "special", "Special"},
        {"Client", "adrenalin", "Adrenalin"},
        {"MultiWindow", "yes", "Yes"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QCoreApplication::translate(c.context, c.key), QLatin1String(c.text)) << c.key;
}

// Over the running game: the mission message's picture is the soldier's
// person logo (no face), and the won mission's box keeps its text readable
// on a nearly opaque fill whatever the scene behind it.
TEST_F(MenusInTheApp, TheMissionMessageAndTheVictoryBoxReadOverTheGame)
{
    start(false);
    newQuest(QStringLiteral("Zoe"), 2);
    ASSERT_FALSE(HasFatalFailure());
    auto *loading = qobject_cast<LoadingWindow *>(page(LoadingPage));
    ASSERT_NE(loading, nullptr);
    click(loading->playButton);
    settle(300);
    ASSERT_TRUE(app->client->running);
    app->cursorVisible = false;

    ASSERT_EQ(currentPage(), app->client);
    g_missionHooks.showMessage(0, QStringLiteral("Hold the line."));
    const QImage message = shot("mission-message");
    // The picture's square, left of the text.
    int bright = 0, skin = 0;
    for (int y = 210 / 5; y < 590 / 5; ++y) {
        for (int x = 290 / 5; x < 670 / 5; ++x) {
            const QColor c = message.pixelColor(x, y);
            bright += c.red() > 180 && c.green() > 180 && c.blue() > 180 ? 1 : 0;
            skin += c.red() > 200 && c.green() > 150 && c.green() < 215 && c.blue() > 110 && c.blue() < 175 ? 1 : 0;
        }
    }
    EXPECT_GT(bright, 50) << "no logo drawn";
    EXPECT_EQ(skin, 0) << "a face instead of the logo";

    int boxes = 0;
    QObject::connect(app->client, &Client::messageBoxShown, [&boxes] { ++boxes; });
    app->client->say(QStringLiteral("/qev"));
    QElapsedTimer timer;
    timer.start();
    while (boxes == 0 && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    GMessageBox *box = messageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->textLabel()->text(), QStringLiteral("Victory"));
    const QImage shown = shot("victory");
    // Between the text and the button the box's fill lets at most a tenth
    // of the scene through.
    EXPECT_LT(meanShineBetweenTextAndButtons(shown, *box), 26);
    type(GKey::Escape);
}

// A quest folder where nothing can be written (folders stand in the place of
// the save and of the won mission's replay): the won mission says so over
// the victory box, and the next mission's start says the save failed; both
// still play.
TEST_F(MenusInTheApp, AQuestSaveThatCannotBeWrittenIsToldInABox)
{
    start(false);
    newQuest(QStringLiteral("Ida"), 0);
    ASSERT_FALSE(HasFatalFailure());
    const QString save = GameSetup::questFilePath(g_gameSetup.name);
    ASSERT_TRUE(QFile::exists(save));
    auto *loading = qobject_cast<LoadingWindow *>(page(LoadingPage));
    ASSERT_NE(loading, nullptr);
    click(loading->playButton);
    settle(300);
    ASSERT_TRUE(app->client->running);
    ASSERT_TRUE(QFile::remove(save));
    ASSERT_TRUE(QDir().mkdir(save));
    const QString replay = QStringLiteral("replays/%1/e1m1.zvr").arg(g_gameSetup.name);
    ASSERT_TRUE(QDir().mkdir(replay));

    QStringList boxes;
    QObject::connect(app->client, &Client::messageBoxShown, [&boxes](const QString &text) { boxes << text; });
    app->client->say(QStringLiteral("/qev"));
    ASSERT_TRUE(testsupport::waitFor([&] { return boxes.size() >= 3; }, 10000)) << qPrintable(boxes.join(QLatin1Char('|')));
    const QString notSaved = QStringLiteral("Cannot save the quest to '%1'").arg(save);
    EXPECT_EQ(boxes, QStringList({QStringLiteral("Victory"), notSaved,
                                  QStringLiteral("Cannot save the replay to '%1'").arg(replay)}));
    shot("quest-not-saved");
    type(GKey::Escape); // the boxes on top
    type(GKey::Escape);
    type(GKey::Escape); // the victory box
    auto *stats = qobject_cast<StatsWindow *>(page(StatsPage));
    ASSERT_TRUE(testsupport::waitFor([&] { return stats && currentPage() == stats; }, 5000));

    boxes.clear();
    click(stats->continueButton());
    EXPECT_EQ(boxes, QStringList({notSaved}));
    EXPECT_EQ(g_gameName, QStringLiteral("e1m2"));
    type(GKey::Escape);

    // With the file writable again the next start saves without a word.
    ASSERT_TRUE(QDir().rmdir(save));
    app->client->stopNetwork();
    boxes.clear();
    app->client->startGame(1, 2);
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join(QLatin1Char('|')));
    GameSetup reloaded;
    ASSERT_TRUE(reloaded.loadQuest(g_gameSetup.name));
    ASSERT_NE(reloaded.player(1), nullptr);
    EXPECT_TRUE(reloaded.player(1)->mission(GameSetup::missionKey(1, 2))->available);
}

// A game folder where nothing can be kept ("replays" is a file there): the
// main menu says so once it is up, naming the folder, instead of settings,
// quests, replays and screenshots being lost without a word.
TEST_F(MenusInTheApp, AFolderWhereNothingCanBeKeptIsToldOverTheMenu)
{
    testsupport::writeFile(QStringLiteral("replays"), "not a folder");
    start(false);
    GMessageBox *box = messageBox();
    ASSERT_NE(box, nullptr);
    const QString folder = QDir::toNativeSeparators(QDir(QStringLiteral("replays")).absolutePath());
    EXPECT_EQ(box->textLabel()->text(),
              QStringLiteral("The folder %1 cannot be written: settings, quests, replays and screenshots will not be "
                             "kept").arg(folder));
    EXPECT_LE(box->width(), 4000);
    shot("folder-not-writable");
    type(GKey::Return);
    EXPECT_EQ(messageBox(), nullptr);
    EXPECT_EQ(currentPage(), page(MainPage));
}

// A replay that does not play, chosen in a list full of names: the box
// that says why lies on a nearly opaque fill, so its text does not mix with
// the names behind it.
TEST_F(MenusInTheApp, AReplayThatDoesNotPlayIsToldInABoxThatReadsOverTheList)
{
    for (int i = 0; i < 30; ++i)
        testsupport::writeFile(QStringLiteral("replays/replay%1.zvr").arg(i, 2, 10, QLatin1Char('0')), "x");
    testsupport::writeFile(QStringLiteral("replays/broken.zvr"), QByteArray());
    start(false);
    app->cursorVisible = false;
    click(menu->buttons[5]);
    ReplayWidget *replays = app->lobbyWindows->replayWidget();
    ASSERT_TRUE(replays->isVisible());
    click(replays->otherButton());
    ASSERT_TRUE(chooseReplay(replays, QStringLiteral("broken"))) << qPrintable(replays->lines().join(QLatin1Char('|')));
    GMessageBox *box = messageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->textLabel()->text(), QStringLiteral("Error: replay corrupted"));
    moveTo(QPoint(0, 0));
    const QImage shown = shot("replay-error");
    // Between the text and the button the box lets at most a tenth of the
    // list's white names through.
    EXPECT_LT(meanShineBetweenTextAndButtons(shown, *box), 26);
    type(GKey::Return);
}

// A replay removed from the disk after the list showed it, in either mode:
// the box says the file is gone (not that it is broken) and the list no
// longer offers it; the rest of the list stays.
TEST_F(MenusInTheApp, AReplayRemovedAfterTheListShowedItIsToldAsGone)
{
    testsupport::writeFile(QStringLiteral("replays/kept.zvr"), "x");
    testsupport::writeFile(QStringLiteral("replays/gone.zvr"), "x");
    GameSetup quest;
    quest.name = QStringLiteral("quest01");
    quest.addPlayer(1)->name = QStringLiteral("Ida");
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("replays/quest01")));
    ASSERT_TRUE(quest.saveQuest());
    testsupport::writeFile(QStringLiteral("replays/quest01/e1m1.zvr"), "x");
    testsupport::writeFile(QStringLiteral("replays/quest01/e1m2.zvr"), "x");
    start(false);
    app->cursorVisible = false;
    click(menu->buttons[5]);
    ReplayWidget *replays = app->lobbyWindows->replayWidget();
    ASSERT_TRUE(replays->isVisible());
    const QString gone = QStringLiteral("Error: the replay file is no longer there");

    click(replays->otherButton());
    ASSERT_EQ(replays->lines(), QStringList({"gone", "kept"}));
    ASSERT_TRUE(QFile::remove(QStringLiteral("replays/gone.zvr")));
    ASSERT_TRUE(chooseReplay(replays, QStringLiteral("gone")));
    GMessageBox *box = messageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->textLabel()->text(), gone);
    EXPECT_EQ(replays->lines(), QStringList({"kept"}));
    moveTo(QPoint(0, 0));
    shot("replay-gone");
    type(GKey::Return);
    EXPECT_EQ(messageBox(), nullptr);

    click(replays->questsButton());
    ASSERT_EQ(replays->lines().size(), 1);
    ASSERT_TRUE(chooseReplay(replays, replays->lines().first()));
    const QStringList missions = replays->lines();
    ASSERT_EQ(missions.size(), 2) << qPrintable(missions.join(QLatin1Char('|')));
    ASSERT_TRUE(QFile::remove(QStringLiteral("replays/quest01/e1m2.zvr")));
    ASSERT_TRUE(chooseReplay(replays, missions[1]));
    box = messageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->textLabel()->text(), gone);
    EXPECT_EQ(replays->lines(), missions.mid(0, 1));
    type(GKey::Return);

    // A file that is there but no replay is still told as such.
    testsupport::writeFile(QStringLiteral("replays/junk.zvr"), "hello, world: no replay here");
    click(replays->otherButton());
    ASSERT_TRUE(chooseReplay(replays, QStringLiteral("junk")));
    box = messageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->textLabel()->text(), QStringLiteral("Error: not a replay"));
    type(GKey::Return);
}

// The window's size is not among the display's modes (a window of 800 x
// 600 on a display that offers 1280 x 1024 alone): the video page shows it
// beside the offered ones, and choosing it and applying keeps the window.
// A window the window manager makes much wider or taller than any video mode
// (32:9, 4:1, portrait) shows the menu at the nearest shape of the modes
// between black bars instead of stretched across it, and a click lands on the
// button drawn under it; back at 4:3 the menu fills the window again.
TEST_F(MenusInTheApp, AWindowMadeWideOrTallKeepsTheMenusShapeAndItsClicks)
{
    start(false);
    struct Case {
        QSize window;
        QRect area; // where the drawing space is shown, in pixels
    };
    const Case cases[] = {
        {QSize(1200, 300), QRect(333, 0, 533, 300)},
        {QSize(1280, 360), QRect(320, 0, 640, 360)}, // 32:9
        {QSize(400, 900), QRect(0, 290, 400, 320)},
        {QSize(800, 600), QRect(0, 0, 800, 600)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.width() << "x" << c.window.height());
        app->glWindow->resize(c.window);
        settle(100);
        ASSERT_EQ(app->glWindow->size(), c.window);
        const QImage shown = shot("menu-in-a-stretched-window");
        ASSERT_EQ(shown.size(), c.window);
        // The bars are black, the menu's own red lies beside them.
        int barLight = 0;
        int areaRed = 0;
        for (int y = 0; y < shown.height(); y += 4) {
            for (int x = 0; x < shown.width(); x += 4) {
                const QColor p = shown.pixelColor(x, y);
                if (c.area.contains(x, y))
                    areaRed = std::max(areaRed, p.red());
                else
                    barLight = std::max({barLight, p.red(), p.green(), p.blue()});
            }
        }
        EXPECT_EQ(barLight, 0);
        EXPECT_GT(areaRed, 100);
        // The options button where it is drawn: the mouse lands on it.
        int clicks = 0;
        const QMetaObject::Connection counted =
            QObject::connect(menu->buttons[4], &GButton::clicked, [&clicks] { ++clicks; });
        const QPoint centre = menu->buttons[4]->globalRect().center();
        const QPoint pixel(c.area.x() + centre.x() * c.area.width() / 4000,
                           c.area.y() + centre.y() * c.area.height() / 3000);
        app->glWindow->input.mouseMove(pixel);
        EXPECT_TRUE(menu->buttons[4]->globalRect().contains(app->cursorX, app->cursorY))
            << app->cursorX << "," << app->cursorY;
        app->glWindow->input.mousePress(Qt::LeftButton);
        app->glWindow->input.mouseRelease(Qt::LeftButton);
        QObject::disconnect(counted);
        EXPECT_EQ(clicks, 1);
    }
}

TEST_F(MenusInTheApp, TheVideoPageShowsTheWindowSizeTheDisplayDoesNotOffer)
{
    displayLayer = std::make_unique<FakeDisplayModes>(
        QVector<DisplayMode>{displayMode(1280, 1024, 32, 60, 1), displayMode(1280, 1024, 16, 60, 2)});
    start(false);
    ASSERT_FALSE(app->modeSupported[GApplication::modeEntry(7, 1)]);
    click(menu->buttons[4]); // "options"
    OptionsWidget *o = menu->options;
    click(o->pageButtons[OptionsWidget::VideoPageId]);
    GComboBox *box = o->resolutionBox;
    EXPECT_EQ(box->currentText(), QStringLiteral("800x600@32"));
    QStringList items;
    for (GListBoxItem *it = box->popup()->firstItem(); it; it = it->next())
        items << it->text();
    EXPECT_EQ(items, QStringList({"800x600@32", "1280x1024@16", "1280x1024@32"}));
    moveTo(QPoint(0, 0));
    shot("video-options");

    click(box);
    ASSERT_TRUE(box->isPopupOpen());
    GListBox *list = box->popup();
    GListBoxItem *chosen = list->firstItem();
    moveTo(list->viewport()->globalRect().topLeft() + QPoint(200, list->itemTop(chosen) + chosen->height() / 2));
    app->glWindow->input.mousePress(Qt::LeftButton);
    app->glWindow->input.mouseRelease(Qt::LeftButton);
    settle(50);
    EXPECT_FALSE(box->isPopupOpen());
    EXPECT_EQ(box->currentText(), QStringLiteral("800x600@32"));
    click(o->applyButton);
    settle(200);
    EXPECT_EQ(app->modeIndex, 7);
    EXPECT_EQ(app->depthIndex, 1);
    EXPECT_FALSE(app->fullscreenActive);
    EXPECT_EQ(app->glWindow->size(), QSize(800, 600));
    EXPECT_TRUE(configLines().contains(QStringLiteral("r_mode 7")));
}

// Escape closes the open resolution list and chooses nothing; a second
// Escape goes where it went before.
TEST_F(MenusInTheApp, EscapeClosesTheResolutionListWithoutAChoice)
{
    start(false);
    click(menu->buttons[4]); // "options"
    OptionsWidget *o = menu->options;
    click(o->pageButtons[OptionsWidget::VideoPageId]);
    GComboBox *box = o->resolutionBox;
    const QString before = box->currentText();
    click(box);
    ASSERT_TRUE(box->isPopupOpen());
    GListBox *list = box->popup();
    moveTo(list->viewport()->globalRect().topLeft() + QPoint(200, list->itemTop(list->lastItem()) + 20));
    type(GKey::Escape);
    EXPECT_FALSE(box->isPopupOpen());
    EXPECT_EQ(box->currentText(), before);
    type(GKey::Escape);
    EXPECT_EQ(currentPage(), menu);
    EXPECT_TRUE(o->isVisible());
}

TEST_F(MenusInTheApp, OptionsKeepTheSettingsAndMoveTheMenuMusic)
{
    start(false);
    execCommand(QStringLiteral("latency 55"));
    execCommand(QStringLiteral("playMovie 0"));
    ASSERT_FALSE(app->music.isNull());
    click(menu->buttons[4]);
    OptionsWidget *o = menu->options;
    EXPECT_EQ(app->client->latency, 55);
    EXPECT_EQ(o->latencyLabel->text(), QStringLiteral("55 ms"));

    o->bloodSlider->setValue(0);
    EXPECT_EQ(o->bloodLabel->text(), QStringLiteral(" disabled"));
    o->bloodSlider->setValue(3);
    EXPECT_EQ(o->bloodLabel->text(), QStringLiteral("Level 3"));
    EXPECT_EQ(g_bloodLevel, 3);

    QStringList movie;
    for (int i = 0; i < 3; ++i) {
        click(o->movieButton);
        movie << o->movieButton->text() + QString::number(g_appSettings.playMovie);
    }
    EXPECT_EQ(movie, QStringList({"Yes1", "Once2", "No0"}));

    click(o->pageButtons[OptionsWidget::AudioPageId]);
    o->musicSlider->setValue(800);
    EXPECT_FLOAT_EQ(app->client->musicVolume, 0.8f);
    EXPECT_FLOAT_EQ(app->music.volume(), 0.8f);
    EXPECT_EQ(o->musicLabel->text(), QStringLiteral("80.0%"));
    // The console's "s_music" moves the slider back.
    execCommand(QStringLiteral("s_music 0.25"));
    EXPECT_EQ(o->musicSlider->value(), 250);
    EXPECT_TRUE(configLines().contains(QStringLiteral("latency 55")));
}

// The options stay open beside the menu while the player types settings
// into the console, or changes them on another page and comes back: they
// show the settings as they are, so a button pressed next changes the
// value it shows ("No" becomes "Yes"), not one it no longer holds.
TEST_F(MenusInTheApp, OpenOptionsShowSettingsTheConsoleChanged)
{
    displayLayer = std::make_unique<FakeDisplayModes>(QVector<DisplayMode>{displayMode(1280, 1024, 32, 60, 1)});
    start(false);
    click(menu->buttons[4]); // "options"
    OptionsWidget *o = menu->options;
    ASSERT_TRUE(o->isVisible());
    // A resolution picked and not applied yet.
    click(o->pageButtons[OptionsWidget::VideoPageId]);
    GComboBox *box = o->resolutionBox;
    ASSERT_EQ(box->currentText(), QStringLiteral("800x600@32"));
    click(box);
    GListBox *list = box->popup();
    ASSERT_EQ(list->lastItem()->text(), QStringLiteral("1280x1024@32"));
    moveTo(list->viewport()->globalRect().topLeft() + QPoint(200, list->itemTop(list->lastItem()) + 20));
    app->glWindow->input.mousePress(Qt::LeftButton);
    app->glWindow->input.mouseRelease(Qt::LeftButton);
    ASSERT_EQ(box->currentText(), QStringLiteral("1280x1024@32"));
    click(o->pageButtons[OptionsWidget::GamePageId]);
    ConsoleWidget *console = app->consoleWidget;
    const auto consoleLine = [&](const QString &line) {
        if (!console->isOpen())
            type(0x60, QStringLiteral("`"));
        ASSERT_TRUE(console->isOpen());
        typeText(line);
        type(GKey::Return);
    };
    const auto shown = [o] {
        return QStringList{QString::number(o->bloodSlider->value()), o->bloodLabel->text(),
                           QString::number(o->effectSlider->value()), o->effectLabel->text(),
                           o->autoSwitchButton->text(), o->movieButton->text(),
                           QString::number(o->latencySlider->value()), o->latencyLabel->text(),
                           o->customMusicButton->text(), o->customMusicRandomButton->text()}
            .join(QLatin1Char('|'));
    };
    ASSERT_EQ(shown(), QStringLiteral("5|Level 5|5|Level 5|Yes|No|5|50 ms|No|Yes"));

    for (const char *line : {"\\bloodLevel 2", "\\effectLevel 0", "\\autoSwitch 0", "\\playMovie 2", "\\latency 120",
                             "\\s_customMusic 1", "\\s_customMusicRandom 0"})
        consoleLine(QString::fromLatin1(line));
    EXPECT_EQ(shown(), QStringLiteral("2|Level 2|0| disabled|No|Once|12|120 ms|Yes|No"));
    EXPECT_EQ(box->currentText(), QStringLiteral("1280x1024@32")) << "the pick was dropped";
    // The button pressed next turns what it shows.
    type(0x60, QStringLiteral("`"));
    ASSERT_FALSE(console->isOpen());
    click(o->autoSwitchButton);
    EXPECT_TRUE(g_weaponAutoSwitch);
    EXPECT_EQ(o->autoSwitchButton->text(), QStringLiteral("Yes"));

    // Changed while another page was up: shown on coming back to the menu.
    click(menu->buttons[6]); // "credits"
    ASSERT_EQ(currentPage(), page(CreditsPage));
    consoleLine(QStringLiteral("\\bloodLevel 3"));
    consoleLine(QStringLiteral("\\autoSwitch 0"));
    type(0x60, QStringLiteral("`"));
    showPage(MainPage);
    ASSERT_EQ(currentPage(), menu);
    EXPECT_EQ(o->bloodLabel->text(), QStringLiteral("Level 3"));
    EXPECT_EQ(o->autoSwitchButton->text(), QStringLiteral("No"));
    // A mode set from the console is shown in place of the pick.
    consoleLine(QStringLiteral("\\r_mode 7"));
    consoleLine(QStringLiteral("\\r_bpp 1"));
    EXPECT_EQ(box->currentText(), QStringLiteral("1280x1024@32"));
    consoleLine(QStringLiteral("\\r_mode 12"));
    EXPECT_EQ(box->currentText(), QStringLiteral("1280x1024@32"));
    consoleLine(QStringLiteral("\\r_mode 7"));
    EXPECT_EQ(box->currentText(), QStringLiteral("800x600@32"));
}

} // namespace

// The whole campaign as one player at difficulty 1: each mission is won at
// once with "/qev", the victory box and the statistics page lead on to the
// next mission of the table (through E4M7 and the secret E5M10, so all 48
// missions play), each mission's replay stays in the quest folder, and
// after E7M6 the outro plays and the unlock "useHard" reaches "config.cfg".
TEST_F(MenusInTheApp, AOnePlayerQuestPlaysAllFortyEightMissionsToTheOutro)
{
    start(false);
    g_useHard = false;
    click(menu->buttons[0]);
    NewQuestWindow *quest = menu->newQuest;
    ASSERT_NE(quest, nullptr);
    for (int i = 0; i < 20; ++i)
        type(GKey::Backspace);
    for (const char *c : {"C", "a", "m", "p"})
        type(QChar::fromLatin1(c[0]).toUpper().unicode(), QString::fromLatin1(c));
    click(quest->difficultyButton);
    ASSERT_EQ(quest->difficulty, 1);
    click(quest->okButton);
    ASSERT_NE(quest->singleWindow, nullptr);
    click(quest->singleWindow->personButtons[0]);
    const QString name = g_gameSetup.name;
    ASSERT_FALSE(name.isEmpty());

    int boxes = 0;
    QObject::connect(app->client, &Client::messageBoxShown, [&boxes] { ++boxes; });
    // The statistics page is made with the first game's end.
    auto stats = [] { return qobject_cast<StatsWindow *>(page(StatsPage)); };
    QStringList played;
    for (int n = 0; n < 60; ++n) {
        auto *loading = qobject_cast<LoadingWindow *>(page(LoadingPage));
        ASSERT_NE(loading, nullptr);
        ASSERT_TRUE(testsupport::waitFor([&] { return currentPage() == loading && loading->playButton->isEnabled(); }, 20000))
            << "after " << qPrintable(played.join(QLatin1Char(' ')));
        click(loading->playButton);
        ASSERT_TRUE(testsupport::waitFor([&] { return app->client->running && app->client->frameCount > 2; }, 20000))
            << qPrintable(g_gameName);
        const QString key = g_gameName;
        played << key;
        const int shown = boxes;
        app->client->say(QStringLiteral("/qev"));
        ASSERT_TRUE(testsupport::waitFor([&] { return boxes > shown; }, 20000)) << qPrintable(key);
        EXPECT_TRUE(QFile::exists(QStringLiteral("replays/%1/%2.zvr").arg(name, key))) << qPrintable(key);
        type(GKey::Escape); // the victory box
        ASSERT_TRUE(testsupport::waitFor([&] { return stats() && currentPage() == stats(); }, 5000)) << qPrintable(key);
        const int next = app->client->nextMission;
        click(stats()->continueButton());
        if (next < 0)
            break;
    }
    EXPECT_EQ(played.size(), 48) << qPrintable(played.join(QLatin1Char(' ')));
    EXPECT_EQ(played.removeDuplicates(), 0);
    EXPECT_EQ(played.last(), QStringLiteral("e7m6"));
    EXPECT_TRUE(played.contains(QStringLiteral("e5m10")));
    EXPECT_TRUE(played.contains(QStringLiteral("e4m7")));

    // The outro, then the main menu with the unlock.
    settle(300);
    EXPECT_FALSE(g_useHard);
    type(GKey::Escape);
    ASSERT_TRUE(testsupport::waitFor([&] { return currentPage() == menu; }, 5000));
    EXPECT_TRUE(g_useHard);
    ASSERT_TRUE(app->writeConfig(QStringLiteral("config.cfg")));
    EXPECT_TRUE(QString::fromUtf8(testsupport::readFile(QStringLiteral("config.cfg")))
                    .split(QLatin1Char('\n'))
                    .contains(QStringLiteral("useHard")));
    g_useHard = false;
}
