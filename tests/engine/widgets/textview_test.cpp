// Word wrapping and the text view built on it.

#include "engine/widgets/scrollbar.h"
#include "engine/widgets/textview.h"
#include "tests/engine/widgets/widget_fixture.h"

#include <vector>

using widgettest::WidgetTest;

namespace {

// Glyphs 0.5 cells wide ("i" 0.25, "W" 1.0), spacing as given.
GFont testFont(const QString &id, float spacing)
{
    // The font description is written to fonts/<id>.xml, where the load below finds it. The two w
    // entries set the narrow and wide glyph widths named above, and every other glyph takes the
    // default.
    testsupport::writeFile(QStringLiteral("fonts/%1.xml").arg(id),
                           QStringLiteral(R"(<font id="%1" default="0.5" between="%2">)"
                                          R"(<w n="69" w="0.25"/><w n="57" w="1.0"/></font>)")
                               .arg(id)
                               .arg(double(spacing))
                               .toUtf8());
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_TRUE(GFont::load(id));
    return GFont(id);
}

class WrapTextTest : public ::testing::Test {
protected:
    // Both test fonts are written again by every test, so the cache is dropped to keep one test's
    // loaded fonts out of the next.
    void TearDown() override { GFont::clearCache(); }
};

// Each case lists the byte offsets where lines start. With spacing 0.25, every glyph of "abcd"
// costs 0.75. Two glyphs are 1.5 and a third reaches 2.25, past 2.0, so the second line starts at
// 2. Below the width of any glyph, each character starts a line, blanks included, so wrapping
// always advances.
TEST_F(WrapTextTest, Table)
{
    const GFont plain = testFont(QStringLiteral("Plain"), 0.0f);
    const GFont spaced = testFont(QStringLiteral("Spaced"), 0.25f);
    struct Case {
        const char *what;
        const char *text;
        float maxWidth;
        bool withSpacing;
        std::vector<int> starts;
    } const cases[] = {
        {"empty text has no lines", "", 10.0f, false, {}},
        {"fits on one line", "abc def", 10.0f, false, {0}},
        {"exactly full does not break", "abcd", 2.0f, false, {0}},
        {"breaks after the blank", "a b", 1.0f, false, {0, 2}},
        {"a long word breaks at the overflowing character", "abcdef", 1.0f, false, {0, 2, 4}},
        {"breaks after the last blank of the line", "ab cd ef", 2.0f, false, {0, 3, 6}},
        {"the width restarts from the new line's start", "abc defgh", 2.0f, false, {0, 4, 8}},
        {"overflow at a blank skips all blanks", "abcd   ef", 2.0f, false, {0, 7}},
        {"blanks overflowing at the end start no line", "abcd   ", 2.0f, false, {0}},
        {"a line feed ends the line", "ab\ncd", 10.0f, false, {0, 3}},
        {"a final line feed starts no line", "ab\n", 10.0f, false, {0}},
        {"empty lines between line feeds", "\n\nx", 10.0f, false, {0, 1, 2}},
        {"the width restarts after a line feed", "abc\nabcd", 2.0f, false, {0, 4}},
        {"narrower than a glyph: one character a line", "WWW", 0.5f, false, {0, 1, 2}},
        {"zero width: one character a line", "ab c", 0.0f, false, {0, 1, 2, 3}},
        {"negative width: one character a line", "ab", -3.0f, false, {0, 1}},
        {"narrow glyphs fit more", "iiiiiiii", 1.0f, false, {0, 4}},
        {"every character adds the spacing", "abcd", 2.0f, true, {0, 2}},
        {"spacing: a blank that overflows", "ab  cd", 1.5f, true, {0, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The QVector is copied into a std::vector so that it can be compared with the table's
        // brace lists.
        const QVector<int> got = wrapText(QByteArray(c.text), c.withSpacing ? spaced : plain, c.maxWidth);
        EXPECT_EQ(std::vector<int>(got.begin(), got.end()), c.starts);
    }
}

// The overload writes line starts into the caller's table and returns how many it wrote. Each slot
// starts at -7, so any write past the capacity shows up. Capacity 8 still yields only the text's 5
// lines, and capacity 0 writes nothing.
TEST_F(WrapTextTest, TheCallersCapacityIsRespected)
{
    const GFont font = testFont(QStringLiteral("Plain"), 0.0f);
    const QByteArray text("abcdefghij"); // five lines of two at width 1
    for (int capacity : {0, 1, 2, 4, 5, 8}) {
        int table[10];
        for (int &slot : table)
            slot = -7;
        const int count = wrapText(text, font, 1.0f, table, capacity);
        EXPECT_EQ(count, std::min(capacity, 5)) << capacity;
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(table[i], 2 * i) << capacity;
        for (int i = count; i < 10; ++i)
            EXPECT_EQ(table[i], -7) << "written past the capacity " << capacity;
    }
}

// Each 1.0-wide W overflows the 0.1 width, so each of the 20000 characters must start its own
// line. The wrap must still end, with the last line starting at 19999.
TEST_F(WrapTextTest, ALongTextEndsWithoutRunningAway)
{
    const GFont font = testFont(QStringLiteral("Plain"), 0.0f);
    const QByteArray text(20000, 'W');
    const QVector<int> starts = wrapText(text, font, 0.1f);
    ASSERT_EQ(starts.size(), 20000);
    EXPECT_EQ(starts.last(), 19999);
}

// The lines themselves, as the chat list and the HUD draw them: a room of 5
// cells holds ten of the plain font's half-cell glyphs.
TEST_F(WrapTextTest, LinesBreakAfterBlanksAndInsideWordsTooWide)
{
    // Ten half-cell glyphs fill the 5 cells. "one two th" fills them exactly, so the r overflows
    // and the line breaks after the last blank. The blank stays at the end of "one two ", and
    // "three four" fits the next line exactly. In "a  b", both skipped blanks stay on the first
    // line.
    const GFont plain = testFont(QStringLiteral("Plain"), 0.0f);
    struct WrapCase {
        const char *text;
        float room;
        QList<QByteArray> lines;
    } const cases[] = {
        {"", 5.0f, {}},
        {"short", 5.0f, {"short"}},
        {"exactly 10", 5.0f, {"exactly 10"}},
        {"one two three four", 5.0f, {"one two ", "three four"}},
        {"one two three fours", 5.0f, {"one two ", "three ", "fours"}},
        {"abcdefghijklmnop", 5.0f, {"abcdefghij", "klmnop"}},
        {"ab abcdefghijklmnop", 5.0f, {"ab ", "abcdefghij", "klmnop"}},
        {"a  b", 1.0f, {"a  ", "b"}}, // blanks at a line's end show nothing
        {"wide", 0.1f, {"w", "i", "d", "e"}}, // one character a line at the least
        {"said:\nok", 5.0f, {"said:", "ok"}}, // the line feed is not drawn
    };
    for (const WrapCase &c : cases) {
        // The trace shows the text and its room, so a failing case can be told apart.
        SCOPED_TRACE(::testing::Message() << c.text << " in " << c.room);
        EXPECT_EQ(wrapLines(QByteArray(c.text), plain, c.room), c.lines);
    }
}

// The view tests run on the headless fixture with the test Arial font, one pixel per unit.
class TextViewTest : public WidgetTest {};

// "second line is long " has 18 half-cell glyphs and two quarter-cell i's, 9.5 cells. The e brings
// it to exactly 10, so the n breaks the line after the blank. Three lines of 80 make 240, under
// the 500 shown, so no scroll bar is needed.
TEST_F(TextViewTest, WrapsToTheViewportAndSizesTheContents)
{
    auto *view = new GTextView(screen);
    view->setGeometry(0, 0, 1000, 500); // 10 cells of 100 units, 6 lines of 80
    view->setText(QStringLiteral("first line\nsecond line is long enough to wrap"));
    // "second line is long e" reaches 10 cells ("i" is narrow); "n" overflows.
    ASSERT_EQ(view->lineCount(), 3);
    EXPECT_EQ(view->line(0), QByteArray("first line"));
    EXPECT_EQ(view->line(1), QByteArray("second line is long "));
    EXPECT_EQ(view->line(2), QByteArray("enough to wrap"));
    EXPECT_EQ(view->contentsHeight(), 3 * 80);
    EXPECT_TRUE(view->verticalScrollBar()->isHidden());
}

// Without the bar, 20 characters a line give 10 lines, 800 units, more than the 500 shown. With
// the bar, 900 units hold 18 characters, and 200 characters need 11 full lines plus 2 left over,
// so 12 lines. Text short enough for the bar to go again also resets the scroll position to 0.
TEST_F(TextViewTest, TheScrollBarNarrowsTheTextAndItIsWrappedAgain)
{
    auto *view = new GTextView(screen);
    view->setGeometry(0, 0, 1000, 500);
    // 200 characters: 10 lines of 20 would not fit the height, so the bar
    // comes and leaves 900 units: 18 characters a line.
    view->setText(QString(200, QLatin1Char('a')));
    EXPECT_FALSE(view->verticalScrollBar()->isHidden());
    EXPECT_EQ(view->visibleWidth(), 900);
    EXPECT_EQ(view->lineCount(), 12);
    EXPECT_EQ(view->line(0).size(), 18);
    EXPECT_EQ(view->contentsHeight(), 12 * 80);

    view->setText(QStringLiteral("short"));
    EXPECT_TRUE(view->verticalScrollBar()->isHidden());
    EXPECT_EQ(view->lineCount(), 1);
    EXPECT_EQ(view->contentsY(), 0);
}

// The final line feed starts no line, so 20 lines of 80 make 1600 units with 500 shown, which caps
// contentsY at 1100. A wheel delta of -120 scrolls down one step of 120. The 20 further turns
// would pass the cap, and one turn back gives 980.
TEST_F(TextViewTest, WheelScrollsByTheStepWithinTheContents)
{
    auto *view = new GTextView(screen);
    view->setGeometry(0, 0, 1000, 500);
    view->setVerticalStep(120);
    QString text;
    for (int i = 0; i < 20; ++i)
        text += QStringLiteral("line\n");
    view->setText(text); // 20 lines, 1600 high, 500 shown
    router.wheel(QPoint(300, 300), -120);
    EXPECT_EQ(view->contentsY(), 120);
    for (int i = 0; i < 20; ++i)
        router.wheel(QPoint(300, 300), -120);
    EXPECT_EQ(view->contentsY(), 1100);
    router.wheel(QPoint(300, 300), 120);
    EXPECT_EQ(view->contentsY(), 980);
}

} // namespace
