// Line edit: the key table, selection, maximum length, control characters,
// the scroll that keeps the cursor in view, and keys it passes on.

#include "engine/widgets/dialog.h"
#include "engine/widgets/lineedit.h"
#include "tests/engine/widgets/widget_fixture.h"

#include <vector>

using widgettest::SignalLog;
using widgettest::WidgetTest;

namespace {

constexpr Qt::KeyboardModifiers NoMods = Qt::NoModifier;
constexpr Qt::KeyboardModifiers ShiftMod = Qt::ShiftModifier;

// One key event: a key code, the text it types and its modifiers.
struct Key {
    int code;
    const char *text;
    Qt::KeyboardModifiers mods;
};

// A typing key: every call uses the same code, so only the text decides what gets inserted.
Key ch(const char *text)
{
    return {0x41, text, NoMods};
}
// A key with no text, so only its code and modifiers act.
Key k(int code, Qt::KeyboardModifiers mods = NoMods)
{
    return {code, "", mods};
}

class LineEditTest : public WidgetTest {
protected:
    // 1000 wide at (1000, 1000): the text starts 40 units in, 9.2 cells fit.
    GLineEdit *makeEdit()
    {
        auto *edit = new GLineEdit(screen);
        edit->setGeometry(1000, 1000, 1000, 150);
        // Focus is needed so that key() delivers its events to this edit.
        edit->setFocus();
        return edit;
    }
};

TEST_F(LineEditTest, KeyTable)
{
    struct Case {
        const char *what;
        const char *start;
        int cursor;
        int maxLength;
        std::vector<Key> keys;
        const char *text;
        int cursorAfter;
        // -1 on both means no selection.
        int selStart, selEnd;
        int changes; // textChanged emissions
    } const cases[] = {
        {"typing inserts at the cursor", "ad", 1, 10, {ch("b"), ch("c")}, "abcd", 3, -1, -1, 2},
        {"a key's text may hold several characters", "", 0, 10, {ch("xyz")}, "xyz", 3, -1, -1, 1},
        {"full: further characters are ignored", "abc", 3, 3, {ch("d")}, "abc", 3, -1, -1, 0},
        {"full: Backspace still works", "abc", 3, 3, {ch("d"), k(GKey::Backspace)}, "ab", 2, -1, -1, 1},
        {"only what fits is inserted", "ab", 2, 3, {ch("xyz")}, "abx", 3, -1, -1, 1},
        {"Backspace deletes before the cursor", "abc", 1, 10, {k(GKey::Backspace)}, "bc", 0, -1, -1, 1},
        {"Backspace at the start does nothing", "abc", 0, 10, {k(GKey::Backspace)}, "abc", 0, -1, -1, 0},
        {"Delete deletes at the cursor", "abc", 1, 10, {k(GKey::Delete)}, "ac", 1, -1, -1, 1},
        {"Delete at the end does nothing", "abc", 3, 10, {k(GKey::Delete)}, "abc", 3, -1, -1, 0},
        {"Shift+Left selects", "hello", 5, 10, {k(GKey::Left, ShiftMod), k(GKey::Left, ShiftMod)}, "hello", 3, 3, 5, 0},
        {"typing replaces the selection", "hello", 5, 10,
         {k(GKey::Left, ShiftMod), k(GKey::Left, ShiftMod), ch("X")}, "helX", 4, -1, -1, 1},
        {"replacing within the maximum length", "abc", 3, 3, {k(GKey::Left, ShiftMod), ch("xy")}, "abx", 3, -1, -1, 1},
        {"Shift+Home selects back to the start", "hello", 3, 10, {k(GKey::Home, ShiftMod)}, "hello", 0, 0, 3, 0},
        {"Delete removes the selection", "hello", 3, 10, {k(GKey::Home, ShiftMod), k(GKey::Delete)}, "lo", 0, -1, -1, 1},
        {"Backspace removes the selection", "hello", 1, 10, {k(GKey::End, ShiftMod), k(GKey::Backspace)}, "h", 1, -1, -1, 1},
        {"Home then Shift+End selects everything", "hello", 2, 10, {k(GKey::Home), k(GKey::End, ShiftMod)}, "hello", 5, 0, 5, 0},
        {"moving without Shift drops the selection", "hello", 5, 10, {k(GKey::Left, ShiftMod), k(GKey::Right)}, "hello", 5, -1, -1, 0},
        {"selecting back to the anchor selects nothing", "hello", 2, 10, {k(GKey::Left, ShiftMod), k(GKey::Right, ShiftMod)}, "hello", 2, -1, -1, 0},
        {"Left and Right stop at the ends", "ab", 0, 10, {k(GKey::Left), k(GKey::Right), k(GKey::Right), k(GKey::Right)}, "ab", 2, -1, -1, 0},
        {"Ctrl+A's control character is ignored", "ab", 2, 10, {{0x41, "\x01", Qt::ControlModifier}}, "ab", 2, -1, -1, 0},
        {"control characters among text are dropped", "", 0, 10, {ch("a\x7f\x1b" "b")}, "ab", 2, -1, -1, 1},
        {"a key without text changes nothing", "ab", 1, 10, {k(GKey::Up), k(GKey::F1)}, "ab", 1, -1, -1, 0},
    };
    // Each case gets a fresh edit, deleted at the end, so no text, selection or signal connection
    // carries over. For example, "only what fits": "ab" with a maximum of 3, typing "xyz" keeps
    // just the "x", giving "abx" with the cursor at 3.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        GLineEdit *edit = makeEdit();
        // The maximum length is set before the start text, and every start text already fits
        // within it.
        edit->setMaxLength(c.maxLength);
        edit->setText(QString::fromLatin1(c.start));
        edit->setCursorPosition(c.cursor);
        // The log starts after setText, so only emissions caused by the keys are counted.
        SignalLog changed(edit, &GLineEdit::textChanged);
        for (const Key &key : c.keys)
            EXPECT_TRUE(this->key(key.code, QString::fromLatin1(key.text), key.mods));
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(edit->cursorPosition(), c.cursorAfter);
        EXPECT_EQ(edit->selectionStart(), c.selStart);
        EXPECT_EQ(edit->selectionEnd(), c.selEnd);
        EXPECT_EQ(changed.count(), c.changes);
        if (!changed.calls.empty()) {
            // The last textChanged carries the final text.
            EXPECT_EQ(std::get<0>(changed.calls.back()), edit->text());
        }
        delete edit;
    }
}

TEST_F(LineEditTest, ReturnAndEnterEmitReturnPressed)
{
    GLineEdit *edit = makeEdit();
    SignalLog returned(edit, &GLineEdit::returnPressed);
    EXPECT_TRUE(key(GKey::Return));
    EXPECT_TRUE(key(GKey::Enter));
    EXPECT_EQ(returned.count(), 2);
}

TEST_F(LineEditTest, EscapeAndTabArePassedOnEscapeClosesTheDialog)
{
    GDialog *dialog = new GDialog;
    dialog->setCentredGeometry(2000, 1000);
    auto *edit = new GLineEdit(dialog);
    edit->setGeometry(100, 100, 1000, 150);
    // The dialog is shown and focused before the edit takes focus, so key events reach the edit
    // with the modal dialog above it.
    dialog->showAndFocus();
    edit->setFocus();
    SignalLog answers(dialog, &GDialog::ret);

    EXPECT_TRUE(key(GKey::Tab)); // the modal dialog takes it, and does nothing
    EXPECT_EQ(answers.count(), 0);
    EXPECT_TRUE(key(GKey::Return)); // the line edit's
    EXPECT_EQ(answers.count(), 0);
    EXPECT_TRUE(key(GKey::Escape));
    // Escape answers the dialog once, with 1, and hides it.
    EXPECT_EQ(answers.firsts(), std::vector<int>{1});
    EXPECT_TRUE(dialog->isHidden());

    // Without a dialog above it nothing takes Escape.
    GLineEdit *loose = makeEdit();
    // false: with nothing above the edit to take them, Escape and Tab go unhandled.
    EXPECT_FALSE(key(GKey::Escape));
    EXPECT_FALSE(key(GKey::Tab));
    EXPECT_EQ(loose->text(), QString());
}

TEST_F(LineEditTest, MaximumLengthDefaultsToSomethingSaneAndCutsTheText)
{
    GLineEdit *edit = makeEdit();
    EXPECT_EQ(edit->maxLength(), GLineEdit::DefaultMaxLength);
    // 100000 characters are cut to DefaultMaxLength.
    edit->setText(QString(100000, QLatin1Char('a')));
    EXPECT_EQ(edit->text().size(), GLineEdit::DefaultMaxLength);
    SignalLog changed(edit, &GLineEdit::textChanged);
    // Shortening the limit cuts the text to 4 characters, moves the cursor to the new end and
    // emits textChanged once.
    edit->setMaxLength(4);
    EXPECT_EQ(edit->text(), QStringLiteral("aaaa"));
    EXPECT_EQ(edit->cursorPosition(), 4);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(LineEditTest, TheScrollKeepsTheCursorInView)
{
    GLineEdit *edit = makeEdit();
    // 9.2 cells fit: 18 characters of half a cell.
    edit->setText(QString(30, QLatin1Char('a')));
    // 30 characters with 18 in view: the offset is 30 - 18 = 12, which shows the cursor at the
    // end.
    EXPECT_EQ(edit->scrollOffset(), 12);
    key(GKey::Home);
    EXPECT_EQ(edit->scrollOffset(), 0);
    for (int i = 0; i < 18; ++i)
        key(GKey::Right);
    // After 18 Rights the cursor sits at 18, the right edge of the view, so there is still no
    // scroll.
    EXPECT_EQ(edit->scrollOffset(), 0);
    key(GKey::Right);
    // A 19th Right pushes the view on by one character.
    EXPECT_EQ(edit->scrollOffset(), 1);
    key(GKey::End);
    for (int i = 0; i < 10; ++i)
        key(GKey::Backspace); // 20 left: the view slides back to show them
    // After End the offset is 12; ten Backspaces leave 20 characters with the cursor at 20, so the
    // offset becomes 20 - 18 = 2.
    EXPECT_EQ(edit->scrollOffset(), 2);
}

TEST_F(LineEditTest, MousePlacesTheCursorAndDragSelects)
{
    GLineEdit *edit = makeEdit();
    edit->setText(QStringLiteral("abcdef"));
    // Characters are 50 units wide from x 40: 1.2 cells in is inside "c".
    moveTo(1000 + 40 + 120, 1075);
    press();
    // 120 units in, at 50 per character, is 2.4, giving position 2.
    EXPECT_EQ(edit->cursorPosition(), 2);
    EXPECT_FALSE(edit->hasSelection());
    moveTo(1000 + 40 + 230, 1075);
    // 230 units in is 4.6, giving position 4, so dragging selects from 2 to 4: "cd".
    EXPECT_EQ(edit->selectedText(), QStringLiteral("cd"));
    moveTo(1900, 1075); // past the end
    release();
    EXPECT_EQ(edit->selectedText(), QStringLiteral("cdef"));
    EXPECT_EQ(edit->cursorPosition(), 6);
    EXPECT_TRUE(edit->hasFocus());
    // x 1010 lies left of where the text starts at 1040, so the cursor goes to 0.
    moveTo(1000 + 10, 1075); // left of the text
    press();
    release();
    EXPECT_EQ(edit->cursorPosition(), 0);
    EXPECT_FALSE(edit->hasSelection());
}

TEST_F(LineEditTest, EditingDuringADragKeepsTheSelectionInsideTheText)
{
    GLineEdit *edit = makeEdit();
    edit->setText(QStringLiteral("abcdef"));
    moveTo(1900, 1075); // press behind the last character: the drag starts at 6
    press();
    for (int i = 0; i < 4; ++i)
        key(GKey::Backspace); // "ab" is left, the button still held
    // x 10 into the text is position 0; the drag's start, which was 6, now lies at the end of
    // "ab", so the selection runs 0..2.
    moveTo(1000 + 40 + 10, 1075); // drag onto "a"
    EXPECT_EQ(edit->text(), QStringLiteral("ab"));
    EXPECT_EQ(edit->selectionStart(), 0);
    EXPECT_EQ(edit->selectionEnd(), 2);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("ab"));
    release();
    // The typed character replaces the whole selection.
    key(0x41, QStringLiteral("X"));
    EXPECT_EQ(edit->text(), QStringLiteral("X"));
    EXPECT_EQ(edit->cursorPosition(), 1);
}

TEST_F(LineEditTest, CharactersBeyondTheCodePageStayWholeCharacters)
{
    const QString grin = QString::fromUcs4(U"\U0001F600"); // two UTF-16 units
    // 0xD83D is a high surrogate with no low half after it.
    const QString lone = QString(QChar(0xD83D));              // half of a pair
    struct Case {
        const char *what;
        QString given;
        QString shown;
    } const cases[] = {
        {"a character outside the basic plane", QStringLiteral("a") + grin + QStringLiteral("bc"), QStringLiteral("a?bc")},
        {"two in a row", grin + grin + QStringLiteral("b"), QStringLiteral("??b")},
        {"a lone surrogate", QStringLiteral("a") + lone + QStringLiteral("bc"), QStringLiteral("a?bc")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        GLineEdit *edit = makeEdit();
        edit->setText(c.given);
        // One character per glyph drawn: what the box shows is what it holds.
        EXPECT_EQ(edit->text(), c.shown);
        // A click on the third glyph puts the cursor before it; typing lands there.
        moveTo(1000 + 40 + 120, 1075);
        press();
        release();
        EXPECT_EQ(edit->cursorPosition(), 2);
        key(0x41, QStringLiteral("X"));
        EXPECT_EQ(edit->text(), c.shown.left(2) + QStringLiteral("X") + c.shown.mid(2));
        delete edit;
    }
    // Cut to the maximum length without splitting a character in two.
    GLineEdit *edit = makeEdit();
    edit->setMaxLength(2);
    edit->setText(QStringLiteral("a") + grin);
    // The two-unit character becomes one '?', which fits within the limit of 2.
    EXPECT_EQ(edit->text(), QStringLiteral("a?"));
    key(GKey::Backspace);
    // Backspace removes that '?' as one character, leaving "a".
    EXPECT_EQ(edit->text(), QStringLiteral("a"));
}

} // namespace
