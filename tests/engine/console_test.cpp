/*
 * Drives Console through its public fields: addCommand registers a name with a handler, and
 * execute finds the name regardless of case and runs that handler. complete returns registered
 * names that start with a prefix, and print appends to lines under a count cap and a length cap.
 * The handlers append to the shared g_calls list, and SetUp clears it so that every test starts
 * with no recorded calls.
 */
#include "engine/console.h"

#include <gtest/gtest.h>

namespace {

QStringList g_calls;
// Each handler records its call as a tagged string, so a test can tell which handler ran and with
// which argument.
void recordA(const QString &arg) { g_calls << QStringLiteral("a:") + arg; }
void recordB(const QString &arg) { g_calls << QStringLiteral("b:") + arg; }

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }
    Console con;
};

TEST_F(ConsoleTest, LookupIgnoresCaseAndUnknownNamesFail)
{
    con.addCommand(QStringLiteral("bind"), recordA);
    struct Case { const char *name; bool found; } cases[] = {
        {"bind", true}, {"BIND", true}, {"Bind", true}, {"bin", false}, {"binds", false}, {"", false},
    };
    for (const Case &c : cases) {
        g_calls.clear();
        // lines is cleared per case so that the check below sees only what this one execute call
        // printed.
        con.lines.clear();
        // execute returns whether any registered name matched; the second argument reaches the
        // handler unchanged.
        EXPECT_EQ(con.execute(QString::fromLatin1(c.name), QStringLiteral("x")), c.found) << c.name;
        EXPECT_EQ(g_calls.size(), c.found ? 1 : 0) << c.name;
        EXPECT_TRUE(con.lines.isEmpty()) << "the console prints nothing itself";
    }
}

TEST_F(ConsoleTest, CompletionTable)
{
    const QString eAcute = QString(QChar(0xC9)) + QStringLiteral("cran");   // Latin-1 'É'
    const QString cyrillic = QString(QChar(0x0431)) + QStringLiteral("ind"); // Cyrillic initial
    // Names are registered in this order, with "bind" added twice, and the expected lists below
    // keep that order and that duplicate.
    for (const QString &n : {QStringLiteral("bind"), QStringLiteral("b"), QStringLiteral("Bots"),
                             QStringLiteral("quit"), eAcute, cyrillic, QStringLiteral("bind")})
        con.addCommand(n, recordA);

    struct Case { QString prefix; QStringList expected; } cases[] = {
        {QStringLiteral("b"), {QStringLiteral("bind"), QStringLiteral("b"), QStringLiteral("Bots"), QStringLiteral("bind")}},
        {QStringLiteral("bi"), {QStringLiteral("bind"), QStringLiteral("bind")}},
        {QStringLiteral("BO"), {QStringLiteral("Bots")}},
        {QString(), {cyrillic}},
        {QString(QChar(0xE9)), {eAcute}}, // lower-case 'é' finds list 0xE9
        {QStringLiteral("x"), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(con.complete(c.prefix), c.expected) << c.prefix.toStdString();
}

TEST_F(ConsoleTest, DuplicateRegistrationListsTwiceAndLastHandlerRuns)
{
    con.addCommand(QStringLiteral("say"), recordA);
    con.addCommand(QStringLiteral("say"), recordB);
    // Both registrations stay in names, but lookup runs the handler of the later one, so only
    // "b:hi" is recorded.
    EXPECT_EQ(con.names, (QStringList{QStringLiteral("say"), QStringLiteral("say")}));
    EXPECT_TRUE(con.execute(QStringLiteral("SAY"), QStringLiteral("hi")));
    EXPECT_EQ(g_calls, QStringList{QStringLiteral("b:hi")});
}

TEST_F(ConsoleTest, PrintKeepsTheLast1024Lines)
{
    for (int i = 1; i <= 1500; ++i)
        con.print(QString::number(i));
    ASSERT_EQ(con.lines.size(), 1024);
    EXPECT_EQ(con.lines.first(), QStringLiteral("477"));
    EXPECT_EQ(con.lines.last(), QStringLiteral("1500"));
}

// A 900,000-character line (a chat flood, a printed path) kept whole made
// every frame of the open console draw it: lines are cut to a bound.
TEST_F(ConsoleTest, PrintCutsLongLinesToTheBound)
{
    const QString edge(Console::MaxLineLength, QLatin1Char('e'));
    con.print(edge);
    con.print(QString(900000, QLatin1Char('x')));
    ASSERT_EQ(con.lines.size(), 2);
    // A line of exactly MaxLineLength characters is kept whole; only longer ones are cut.
    EXPECT_EQ(con.lines[0], edge);
    EXPECT_EQ(con.lines[1], QString(Console::MaxLineLength, QLatin1Char('x')));
}

} // namespace
