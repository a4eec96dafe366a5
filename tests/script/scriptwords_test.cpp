// Lines, tokens and reserved words of the script language.

#include "script/scriptwords.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Reads tokens from the start until nextToken gives an empty one, so a character that ends a
// line's tokens also ends the list here.
QStringList tokens(const QString &line)
{
    QStringList out;
    int pos = 0;
    for (;;) {
        const QString t = script::nextToken(line, pos);
        if (t.isEmpty())
            break;
        out << t;
    }
    return out;
}

TEST(ScriptWords, TokenRules)
{
    struct Case {
        const char *line;
        const char *tokens; // joined by '|'
    };
    // A token of "||" joins as four bars, so "y||||z" reads as y, ||, z.
    const Case cases[] = {
        // words run over letters and digits; "!" may begin one
        {"unit boss2 = x", "unit|boss2|=|x"},
        {"!done", "!done"},
        {"! done", "!|done"},
        // "!=" is one operator, as are the other two-character ones
        {"a != b", "a|!=|b"},
        {"a<=b>=c==d", "a|<=|b|>=|c|==|d"},
        {"i++ j-- x&&y||z", "i|++|j|--|x|&&|y||||z"},
        // numbers run over digits and dots
        {"1.5.3+2", "1.5.3|+|2"},
        {"3abc", "3|abc"},
        // one-character tokens
        {"Rand(3)*[a],{}\".", "Rand|(|3|)|*|[|a|]|,|{|}|\"|."},
        // a comment ends the line
        {"x = 1 // note", "x|=|1"},
        // an underscore, "#", ";" or a lone "&" end the line's tokens
        {"a_b = 3", "a"},
        {"x # y", "x"},
        {"x; y", "x"},
        {"a & b", "a"},
        {"", ""},
    };
    for (const Case &c : cases) {
        const QString expected = QString::fromLatin1(c.tokens);
        EXPECT_EQ(tokens(QString::fromLatin1(c.line)).join(QLatin1Char('|')), expected) << c.line;
    }
}

// Spaces before the underscore are passed over, so pos is 2, but the underscore itself is not
// consumed.
TEST(ScriptWords, UnknownCharacterLeavesThePosition)
{
    int pos = 0;
    const QString line = QStringLiteral("  _x");
    EXPECT_TRUE(script::nextToken(line, pos).isEmpty());
    EXPECT_EQ(pos, 2);
}

// Each line feed ends a line and text after the last one is dropped, so four line feeds give four
// lines. Comment-only and empty lines stay as empty entries, so later lines keep their numbers;
// runs of blanks become one space and the space before a comment is kept.
TEST(ScriptWords, LinesAreCutAtLineFeeds)
{
    const QStringList lines = script::cutLines(
        QStringLiteral("int\t a  =  1 \r\n// all comment\n\n  x = 2 // two\nlast without feed"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("int a = 1"));
    EXPECT_EQ(lines[1], QString());
    EXPECT_EQ(lines[2], QString());
    EXPECT_EQ(lines[3], QStringLiteral("x = 2 "));
    EXPECT_TRUE(script::cutLines(QStringLiteral("no line feed")).isEmpty());
}

// Commas inside parentheses do not split, and each piece is trimmed; only blanks give an empty
// list, while a lone comma gives two empty pieces.
TEST(ScriptWords, ArgumentsSplitOutsideParentheses)
{
    EXPECT_EQ(script::splitArguments(QStringLiteral(" a , Rand(2, 3) , (1,2) ")),
              (QStringList{QStringLiteral("a"), QStringLiteral("Rand(2, 3)"), QStringLiteral("(1,2)")}));
    EXPECT_TRUE(script::splitArguments(QStringLiteral("  ")).isEmpty());
    EXPECT_EQ(script::splitArguments(QStringLiteral(",")), (QStringList{QString(), QString()}));
    EXPECT_EQ(script::splitArguments(QStringLiteral("\"door\"")), QStringList{QStringLiteral("\"door\"")});

    // In "if (a * (b + 1)) x" the first "(" is at index 3 and its match is the outer ")" at 15,
    // not the inner one at 14.
    int open = 0, close = 0;
    EXPECT_TRUE(script::matchParen(QStringLiteral("if (a * (b + 1)) x"), 0, open, close));
    EXPECT_EQ(open, 3);
    EXPECT_EQ(close, 15);
    EXPECT_FALSE(script::matchParen(QStringLiteral("while (a"), 0, open, close));
    EXPECT_FALSE(script::matchParen(QStringLiteral("while a"), 0, open, close));
}

// Keywords are case-sensitive: "slot" is found and "Slot" gives -1.
TEST(ScriptWords, ReservedWordTables)
{
    EXPECT_EQ(script::keyword(QStringLiteral("slot")), KwSlot);
    EXPECT_EQ(script::keyword(QStringLiteral("!=")), KwNotEqual);
    EXPECT_EQ(script::keyword(QStringLiteral("||")), KwOr);
    EXPECT_EQ(script::keyword(QStringLiteral("endif")), KwEndif);
    EXPECT_EQ(script::keyword(QStringLiteral("Mantis")), KwMantis);
    EXPECT_EQ(script::keyword(QStringLiteral("Slot")), -1);

    bool found = false;
    EXPECT_EQ(script::typeOf(QStringLiteral("effect"), &found), ScriptType::Effect);
    EXPECT_TRUE(found);
    script::typeOf(QStringLiteral("double"), &found);
    EXPECT_FALSE(found);

    const char *const builtins[] = {
        "Sender", "Param", "Create", "Remove", "Connect", "Rand", "MapWidth", "MapHeight", "Dif",
        "Players", "Trooper", "RegionFunc", "RegionEnable", "WallFunc", "WallOpen", "SpawnAddUnit",
        "SpawnAddRange", "SetUnitRange", "SetUnitVelocity", "SetUnitAngle", "SetUnitHealth",
        "SetUnitMass", "SetUnitExp", "SetUnitDamage", "SetUnitColor", "AddItem", "CanPlaceGround",
        "CanPlaceFly", "Place", "SetShadow", "Message", "Win", "SingleCall", "StartTimer", "StopTimer"};
    // The list must hold every built-in in index order, since index i must name builtins[i] both
    // ways.
    ASSERT_EQ(int(sizeof builtins / sizeof *builtins), int(BuiltinCount));
    for (int i = 0; i < BuiltinCount; ++i) {
        EXPECT_EQ(script::builtin(QLatin1String(builtins[i])), i) << builtins[i];
        EXPECT_EQ(script::builtinName(i), QLatin1String(builtins[i]));
    }

    const struct {
        const char *name;
        int32_t kind;
    } kinds[] = {{"Alien", 2}, {"Mantis", 5}, {"Bug", 10}, {"Spawner", 15}, {"BarrelFire", 33},
                 {"BarrelFreeze", 35}, {"Box", 36}, {"Ak", 38}, {"Flamethrower", 42}, {"Gauss", 45},
                 {"PlasmaShotgun", 49}, {"Weapon", 55}, {"Grenades", 57}, {"Slowmo", 63}, {"Region", 64},
                 {"Farshman", 0}, {"Trooper", 0}};
    for (const auto &k : kinds)
        EXPECT_EQ(script::objectKind(QLatin1String(k.name)), k.kind) << k.name;

    EXPECT_EQ(script::effectKind(QStringLiteral("Smoke")), 16);
    EXPECT_EQ(script::effectKind(QStringLiteral("Splinter")), 19);
    EXPECT_EQ(script::effectKind(QStringLiteral("Crater")), 24);
    // An object name gives 0 as an effect kind.
    EXPECT_EQ(script::effectKind(QStringLiteral("Alien")), 0);

    EXPECT_EQ(script::groupWord(QStringLiteral("troopers")), 1);
    EXPECT_EQ(script::groupWord(QStringLiteral("monsters")), 2);
    // "all" gives 0, a real group, while -1 means the word is no group, as for "All".
    EXPECT_EQ(script::groupWord(QStringLiteral("all")), 0);
    EXPECT_EQ(script::groupWord(QStringLiteral("All")), -1);

    EXPECT_TRUE(script::isNameWord(QStringLiteral("Rand"))); // built-ins are not reserved
    EXPECT_FALSE(script::isNameWord(QStringLiteral("while")));
    EXPECT_FALSE(script::isNameWord(QStringLiteral("timer")));
    EXPECT_FALSE(script::isNameWord(QStringLiteral("9lives")));
}

// Numbers stored in an int truncate toward zero and clamp to the int32 range, and NaN becomes 0; a
// unit keeps the truncated id, 7.9 giving 7.
TEST(ScriptValue, ConversionsTruncateAndClamp)
{
    ScriptValue i(ScriptType::Int);
    i.setNumber(-2.9);
    EXPECT_EQ(i.intValue, -2);
    i.setNumber(1e300);
    EXPECT_EQ(i.intValue, INT32_MAX);
    i.setNumber(-1e300);
    EXPECT_EQ(i.intValue, INT32_MIN);
    i.setNumber(std::nan(""));
    EXPECT_EQ(i.intValue, 0);

    ScriptValue f(ScriptType::Float);
    f.setNumber(2.75);
    EXPECT_EQ(f.number(), 2.75);

    ScriptValue u(ScriptType::Unit);
    u.setNumber(7.9);
    EXPECT_EQ(u.id, 7);
    EXPECT_EQ(u.number(), 7.0);

    // A new timer is stopped with period 0, and as a non-numeric value its number() is 0.
    ScriptValue t(ScriptType::Timer);
    EXPECT_FALSE(t.running);
    EXPECT_EQ(t.period, 0);
    EXPECT_FALSE(t.isNumeric());
    EXPECT_EQ(t.number(), 0.0);
}

} // namespace
