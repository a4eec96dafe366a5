// The console window on the manual clock: the slide, Tab completion,
// history, scrolling, typed commands and chat, and the keys held when it
// takes the keyboard.

#include "engine/clock.h"
#include "engine/widgets/lineedit.h"
#include "game/gamecommand.h"
#include "tests/app/app_fixture.h"

#include <QCoreApplication>
#include <QKeyEvent>

using apptest::AppFixture;

namespace {

// key() sends a synthetic press straight to the console's line edit. type() sets the edit's text
// and presses Return.
class ConsoleWindow : public AppFixture {
protected:
    ConsoleWidget &widget() { return *app->consoleWidget; }
    GLineEdit &edit() { return *widget().lineEdit(); }

    void key(int code, const QString &text = QString(), bool autoRepeat = false)
    {
        QKeyEvent e(QEvent::KeyPress, code, Qt::NoModifier, text, autoRepeat);
        QCoreApplication::sendEvent(&edit(), &e);
    }
    void type(const QString &line)
    {
        edit().setText(line);
        key(GKey::Return);
    }
    // A local game that takes commands, without a map.
    void startGame()
    {
        Client &c = *app->client;
        c.mode = Client::LocalMode;
        c.running = true;
        c.ownSlot = 1;
        c.localCommands.clear();
    }
    // The kinds of the queued local commands, in queue order.
    std::vector<uint32_t> kinds() const
    {
        std::vector<uint32_t> k;
        for (const GameCommand &c : app->client->localCommands)
            k.push_back(c.kind);
        return k;
    }

    // The widget reads its time from this clock, which starts at 1000. Each test therefore sets
    // the elapsed time exactly.
    ManualClock clock{1000};
};

// The position follows elapsed time, not the number of timer calls. At speed 1000 units a second,
// 750 ms moves 750 from -1500 to -750. A hundred 1 ms steps then move 100 more, to -650. At 2500,
// which is 1500 ms after the toggle, it reaches 0 and stays there. Closing from 0, it is still
// visible at -1499 and hides only on reaching -1500.
TEST_F(ConsoleWindow, SlidesAtItsSpeedWhateverTheTimerRate)
{
    widget().speed = 1000;
    widget().toggle();
    EXPECT_TRUE(widget().isVisible());
    EXPECT_EQ(widget().y(), -1500);
    clock.advance(750);
    widget().timerSlot();
    EXPECT_EQ(widget().y(), -750);
    // Many steps in between change nothing of the pace.
    for (int i = 0; i < 100; ++i) {
        clock.advance(1);
        widget().timerSlot();
    }
    EXPECT_EQ(widget().y(), -650);
    clock.set(1000 + 1500);
    widget().timerSlot();
    EXPECT_EQ(widget().y(), 0);
    clock.advance(5000);
    widget().timerSlot();
    EXPECT_EQ(widget().y(), 0);

    widget().toggle();
    clock.advance(1499);
    widget().timerSlot();
    EXPECT_EQ(widget().y(), -1499);
    EXPECT_TRUE(widget().isVisible());
    clock.advance(1);
    widget().timerSlot();
    EXPECT_EQ(widget().y(), -1500);
    EXPECT_FALSE(widget().isVisible());
}

TEST_F(ConsoleWindow, SpeedZeroShowsAndHidesAtOnce)
{
    // At speed 0 the console is at its end position at once. While open, the line edit holds the
    // keyboard, and it lets go on closing.
    run(QStringLiteral("con_speed 0"));
    widget().toggle();
    EXPECT_EQ(widget().y(), 0);
    EXPECT_TRUE(widget().isOpen());
    EXPECT_TRUE(edit().isKeyboardGrabber());
    widget().toggle();
    EXPECT_EQ(widget().y(), -1500);
    EXPECT_FALSE(widget().isVisible());
    EXPECT_FALSE(edit().isKeyboardGrabber());
    // hide() only closes an open console.
    widget().hide();
    EXPECT_FALSE(widget().isOpen());
}

struct TabCase {
    const char *line;
    const char *after;
    QStringList listed;
};

TEST_F(ConsoleWindow, TabCompletesOrListsTheCommands)
{
    run(QStringLiteral("con_speed 0"));
    widget().toggle();
    // A single match completes to a backslash, the command and a blank, and matching ignores case.
    // Several matches extend to their common prefix with a backslash and list each name indented
    // by three blanks. No match leaves the text as it is and prints nothing.
    const TabCase cases[] = {
        {"scr", "\\screenshot ", {}},
        {"\\vid", "\\vid_restart ", {}},
        {"SHOWt", "\\showTimer ", {}},
        {"show", "\\show", {"   showFPS", "   showTimer", "   showFrags"}},
        {"h_messageF", "\\h_messageF", {"   h_messageFade", "   h_messageFont", "   h_messageFontSize"}},
        {"zzz", "zzz", {}},
        // The unlock commands are never offered.
        {"useJ", "useJ", {}},
    };
    for (const TabCase &c : cases) {
        edit().setText(QString::fromLatin1(c.line));
        const int before = console.lines.size();
        key(GKey::Tab);
        EXPECT_EQ(edit().text(), QString::fromLatin1(c.after)) << c.line;
        EXPECT_EQ(console.lines.mid(before), c.listed) << c.line;
    }

    edit().setText(QString());
    const int before = console.lines.size();
    key(GKey::Tab);
    const QStringList all = console.lines.mid(before);
    // An empty line lists every offered name, and the unlock commands are absent from it.
    EXPECT_EQ(all.size(), 29 - 2 + 38);
    EXPECT_FALSE(all.contains(QStringLiteral("   useJady")));
    EXPECT_FALSE(all.contains(QStringLiteral("   useHard")));
    EXPECT_TRUE(all.contains(QStringLiteral("   adrenalin")));
}

TEST_F(ConsoleWindow, HistoryWalksTypedLines)
{
    widget().toggle();
    type(QStringLiteral("\\bloodLevel 3"));
    type(QStringLiteral("\\effectLevel 2"));
    EXPECT_EQ(g_bloodLevel, 3);
    EXPECT_EQ(g_effectsLevel, 2);
    // Return runs the line (the levels change) and empties the edit.
    EXPECT_TRUE(edit().text().isEmpty());
    key(GKey::Up);
    EXPECT_EQ(edit().text(), QStringLiteral("\\effectLevel 2"));
    EXPECT_EQ(edit().cursorPosition(), edit().text().size());
    key(GKey::Up);
    EXPECT_EQ(edit().text(), QStringLiteral("\\bloodLevel 3"));
    key(GKey::Up);
    // Up stops at the oldest line, and Down past the newest gives an empty edit. The cursor goes
    // to the end of each recalled line.
    EXPECT_EQ(edit().text(), QStringLiteral("\\bloodLevel 3"));
    key(GKey::Down);
    EXPECT_EQ(edit().text(), QStringLiteral("\\effectLevel 2"));
    key(GKey::Down);
    EXPECT_TRUE(edit().text().isEmpty());
    // The typed line shows on the console.
    EXPECT_TRUE(printed(QStringLiteral("\\bloodLevel 3")));

    // An older line run again comes back first, and the lines typed after
    // it are still there.
    key(GKey::Up);
    key(GKey::Up);
    ASSERT_EQ(edit().text(), QStringLiteral("\\bloodLevel 3"));
    // Running an older line again adds it as the newest entry and keeps the entries typed after
    // it.
    key(GKey::Return);
    for (const char *line : {"\\bloodLevel 3", "\\effectLevel 2", "\\bloodLevel 3"}) {
        key(GKey::Up);
        EXPECT_EQ(edit().text(), QLatin1String(line));
    }
}

TEST_F(ConsoleWindow, BackslashQuitQuitsAndPlainWordsOutsideAGameDoNothing)
{
    widget().toggle();
    const int before = console.lines.size();
    type(QStringLiteral("hello"));
    // Outside a game a plain word is only printed and not run. A leading backslash runs it as a
    // command.
    EXPECT_EQ(console.lines.mid(before), QStringList{"hello"});
    EXPECT_FALSE(app->quitRequested());
    type(QStringLiteral("\\quit"));
    EXPECT_TRUE(app->quitRequested());
}

TEST_F(ConsoleWindow, ScrollStaysWithinTheLinesAfterClear)
{
    for (int i = 0; i < 30; ++i)
        console.print(QStringLiteral("line %1").arg(i));
    widget().toggle();
    for (int i = 0; i < 5; ++i)
        key(GKey::PageUp);
    // Each PageUp and PageDown moves one step. The wheel delta of 240 moves two (4 to 6).
    EXPECT_EQ(widget().scrollPosition(), 5);
    key(GKey::PageDown);
    EXPECT_EQ(widget().scrollPosition(), 4);
    GWheelEvent wheel(QPoint(10, 10), 240, Qt::NoButton);
    QCoreApplication::sendEvent(&widget(), &wheel);
    EXPECT_EQ(widget().scrollPosition(), 6);

    // clear resets the scroll to 0. With no lines PageUp stays at 0, and with two lines it stops
    // at 1.
    run(QStringLiteral("clear"));
    EXPECT_EQ(widget().scrollPosition(), 0);
    key(GKey::PageUp);
    EXPECT_EQ(widget().scrollPosition(), 0);
    console.print(QStringLiteral("one"));
    console.print(QStringLiteral("two"));
    for (int i = 0; i < 5; ++i)
        key(GKey::PageUp);
    EXPECT_EQ(widget().scrollPosition(), 1);
}

TEST_F(ConsoleWindow, ChatGoesOutWholeWithItsQuotes)
{
    startGame();
    widget().toggle();
    // In a running game a line without a backslash goes out as one chat command. Its text is kept
    // whole, with the unclosed quote.
    type(QStringLiteral("he said \"hi"));
    ASSERT_EQ(app->client->localCommands.size(), 1u);
    const GameCommand &chat = app->client->localCommands.front();
    EXPECT_EQ(chat.kind, uint32_t(CmdChat));
    EXPECT_EQ(chatPayloadText(chat.data), QStringLiteral("he said \"hi"));
    app->client->running = false;
}

TEST_F(ConsoleWindow, HeldKeysAreReleasedWhenTheConsoleOpens)
{
    startGame();
    app->bindDefaultKeys();
    QKeyEvent w(QEvent::KeyPress, 'W', Qt::NoModifier, QStringLiteral("w"));
    app->unhandledKeyPress(&w);
    QKeyEvent repeat(QEvent::KeyPress, 'W', Qt::NoModifier, QStringLiteral("w"), true);
    app->unhandledKeyPress(&repeat);
    // W is a "+" binding among the defaults. The auto-repeat press queues nothing more than the
    // first press.
    EXPECT_EQ(kinds(), std::vector<uint32_t>{CmdMoveForwardOn});

    widget().toggle();
    // Opening the console queues the off for the held key at once.
    EXPECT_EQ(kinds(), (std::vector<uint32_t>{CmdMoveForwardOn, CmdMoveForwardOff}));
    // The real release, when it comes, changes nothing more than an off.
    QKeyEvent up(QEvent::KeyRelease, 'W', Qt::NoModifier, QStringLiteral("w"));
    app->unhandledKeyRelease(&up);
    EXPECT_EQ(kinds().back(), uint32_t(CmdMoveForwardOff));
    app->client->running = false;
}

TEST_F(ConsoleWindow, GraveAndTildeToggleTheConsoleBeforeAnyWidget)
{
    run(QStringLiteral("con_speed 0"));
    // 0x60 and 0x7e are grave and tilde. keyPressFilter accepts the event, and each press toggles
    // the console.
    for (int code : {0x60, 0x7e}) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
        app->keyPressFilter(&press);
        EXPECT_TRUE(press.isAccepted());
        EXPECT_TRUE(widget().isOpen());
        app->keyPressFilter(&press);
        EXPECT_FALSE(widget().isOpen());
    }
    // The controller's page asks the console to close.
    widget().toggle();
    // The client's signal closes an open console.
    emit app->client->consoleCloseRequested();
    EXPECT_FALSE(widget().isOpen());
}

} // namespace
