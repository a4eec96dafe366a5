// The expression evaluator: operands, the three passes (not C precedence),
// unary operators only in front, and the errors.

#include "script_fixture.h"

using namespace scripttest;

namespace {

// Declarations the expressions use; the expression is stored at line 11.
const QStringList Prelude = {
    QStringLiteral("int a = 7"),   QStringLiteral("int b = 2"), QStringLiteral("int z = 0"),
    QStringLiteral("float f = 2.5"), QStringLiteral("string s"), QStringLiteral("timer t"),
    QStringLiteral("unit u"),      QStringLiteral("effect e"),  QStringLiteral("slot fn"),
    QStringLiteral("{"),           QStringLiteral("}"),
};
constexpr int32_t ExpressionLine = 11;

class ScriptExpression : public ScriptTest {
protected:
    bool store(const QString &type, const QString &expression)
    {
        QStringList lines = Prelude;
        lines << type + QStringLiteral(" r = ") + expression;
        return run(lines);
    }
};

TEST_F(ScriptExpression, Values)
{
    struct Case {
        const char *expression;
        double value;
    };
    const Case cases[] = {
        {"5", 5},
        {"  5", 5},
        {"0.5 * 4", 2},
        {"2 + 3 * 4", 14},
        {"(2 + 3) * 4", 20},
        {"10 - 4 - 3", 3},
        {"8 - 2 + 1", 7},
        {"10 / 4 * 2", 5},
        {"a / b", 3.5},
        {"a * b - f", 11.5},
        {"-2 * 3", -6},
        {"-a", -7},
        {"-(a + 1)", -8},
        {"(1 + 2) * (3 + 4)", 21},
        {"((2))", 2},
        // every comparison and logic operator in one pass, from the left
        {"1 < 2 && 0", 0},
        {"0 && 1 < 2", 1},
        {"3 > 2 > 1", 0},
        {"1 < 2 == 1", 1},
        {"a && b", 1},
        {"0 || 0", 0},
        {"z || 3", 1},
        // == truncates both sides; the others compare the floats
        {"2.9 == 2", 1},
        {"-2.5 == 0 - 2", 1},
        {"2.9 >= 3", 0},
        {"f > 2", 1},
        // two-character operators before one-character ones
        {"3 <= 0", 0},
        {"-1 <= 0", 1},
        {"3 >= 3", 1},
        {"1 != 2", 1},
        {"2 != 2", 0},
        {"2.5 != 2", 1},
        // a leading ! or - takes the first operand alone
        {"!a + 1", 1},
        {"!z + 1", 2},
        {"!z", 1},
        // one token is an operand: a_b reads a, 3abc reads 3
        {"a_b", 7},
        {"a_b + 1", 8},
        {"3abc", 3},
        // a number is the whole token, locale-free; 1.5.3 does not convert
        {"1.5.3", 0},
        {"1.5.3 + 1", 1},
        {"007.25", 7.25},
        // units and built-ins
        {"u + 1", 1},
        {"Rand(1) + 1", 1},
        {"Rand(1 + 0) * 5", 0},
        {"MapWidth() + MapHeight()", 112},
        {"Sender()", 0},
        {"Param(0) + Param(1)", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expression);
        ASSERT_TRUE(store(QStringLiteral("float"), QLatin1String(c.expression))) << engine.errorText().toStdString();
        EXPECT_DOUBLE_EQ(number(QStringLiteral("r")), c.value);
    }
}

TEST_F(ScriptExpression, StoringTruncates)
{
    const struct {
        const char *type;
        const char *expression;
        double value;
    } cases[] = {
        {"int", "7 / 2", 3},
        {"int", "-7 / 2", -3},
        {"int", "f", 2},
        {"unit", "3.9", 3},
        {"int", "99999999999", INT32_MAX},
        {"effect", "e", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expression);
        ASSERT_TRUE(store(QLatin1String(c.type), QLatin1String(c.expression)));
        EXPECT_EQ(number(QStringLiteral("r")), c.value);
    }
}

TEST_F(ScriptExpression, Errors)
{
    const char *const cases[] = {
        "2 * -3",     // unary only at the start
        "fn(1)",      // a script function inside an expression
        "fn",         // a function is no value
        "s",          // a string variable
        "t + 1",      // a timer variable
        "nothere",    // an undeclared name
        "Nope(1)",    // no such built-in
        "1 / 0",      // division by zero
        "a / (b - 2)",
        "e + 1",      // an effect is not computed with
        "e == 0",
        "!e",
        "e",          // nor kept in a float
        "(1",         // parenthesis not closed
        "Rand(3) 5",  // no operator after ")"
        "(1)(2)",
        "",
        "a +",
        "+ 1",
        "_x",
        ".5",
        "Sender(1)",  // Sender takes no argument
        "Param(2)",
        "Rand(0)",
        "Rand(-4)",
        "MapWidth(1)",
    };
    for (const char *expression : cases) {
        SCOPED_TRACE(expression);
        game.errors.clear();
        EXPECT_FALSE(store(QStringLiteral("float"), QLatin1String(expression)));
        EXPECT_EQ(engine.errorLine(), ExpressionLine);
        EXPECT_EQ(engine.errorText(), QStringLiteral("error at line: 11"));
        EXPECT_EQ(game.errors, QStringList{QStringLiteral("error at line: 11")});
        EXPECT_FALSE(engine.loaded());
    }
}

TEST_F(ScriptExpression, OverflowIsAnError)
{
    QString big = QStringLiteral("1");
    big += QString(300, QLatin1Char('0'));
    ASSERT_TRUE(store(QStringLiteral("float"), big)); // a literal stays finite
    EXPECT_FALSE(store(QStringLiteral("float"), big + QStringLiteral(" * ") + big));
    EXPECT_EQ(engine.errorLine(), ExpressionLine);
}

// A line of hundreds of thousands of operators loads at once (each operand
// a step of the start's million): neither the operator search nor the
// passes over the operators go back over what they have done.
TEST_F(ScriptExpression, LongExpressionsLoad)
{
    ASSERT_TRUE(store(QStringLiteral("int"), QStringLiteral("1") + QStringLiteral("+1").repeated(300000)));
    EXPECT_EQ(number(QStringLiteral("r")), 300001);
    ASSERT_TRUE(store(QStringLiteral("int"), QStringLiteral("2") + QStringLiteral(" - 1 * 2 / 2").repeated(150000)));
    EXPECT_EQ(number(QStringLiteral("r")), -149998);
    // A million operands are more than the start may run.
    EXPECT_FALSE(store(QStringLiteral("int"), QStringLiteral("1") + QStringLiteral("+1").repeated(1000000)));
}

// A lone surrogate in the text begins no token and hides no operator.
TEST_F(ScriptExpression, LoneSurrogatesAreNoCharacters)
{
    ASSERT_TRUE(store(QStringLiteral("int"), QStringLiteral("1 + 2 ") + QChar(0xD800)));
    EXPECT_EQ(number(QStringLiteral("r")), 3);
    ASSERT_TRUE(store(QStringLiteral("int"), QStringLiteral("(4 ") + QChar(0xDC00) + QStringLiteral(") * a")));
    EXPECT_EQ(number(QStringLiteral("r")), 28);
}

TEST_F(ScriptExpression, DeepNestingIsAnError)
{
    const QString deep = QString(5000, QLatin1Char('(')) + QStringLiteral("1") + QString(5000, QLatin1Char(')'));
    EXPECT_FALSE(store(QStringLiteral("float"), deep));
    EXPECT_EQ(engine.errorLine(), ExpressionLine);
    const QString fine = QString(100, QLatin1Char('(')) + QStringLiteral("1") + QString(100, QLatin1Char(')'));
    EXPECT_TRUE(store(QStringLiteral("float"), fine));
}

} // namespace
