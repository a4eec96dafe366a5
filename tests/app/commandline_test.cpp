// Command lines and key bindings: the parser's arguments and quotes, the
// comment cut of command files, how arguments are written back, and the
// binding table's press, release and reverse entries.

#include "engine/console.h"
#include "engine/events.h"
#include "game/commandline.h"
#include "app/keybindings.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase {
    const char *line;
    const char *word;
    QStringList arguments;
    bool quoteOpen;
};

// The cases show the parser's rules. Leading blanks are skipped and a trailing blank adds nothing.
// Two blanks between words give an empty argument ("say a  b" gives a, "", b). A quoted part is
// one argument and may hold "//", and an empty pair of quotes gives one empty argument. A blank or
// empty line gives an empty word and no arguments.
TEST(CommandLine, ParsesWordsQuotesAndBlanks)
{
    const ParseCase cases[] = {
        {"say \"a b\" c", "say", {"a b", "c"}, false},
        {"say \"a b", "say", {}, true},
        {"say a  b", "say", {"a", "", "b"}, false},
        {"   bind x y", "bind", {"x", "y"}, false},
        {"  say a", "say", {"a"}, false},
        {"quit", "quit", {}, false},
        {"say a ", "say", {"a"}, false},
        {"bind x \"say see http://x\"", "bind", {"x", "say see http://x"}, false},
        {"name \"\"", "name", {""}, false},
        {"   ", "", {}, false},
        {"", "", {}, false},
    };
    for (const ParseCase &c : cases) {
        const ParsedCommand p = parseCommandLine(QString::fromUtf8(c.line));
        EXPECT_EQ(p.word, QString::fromLatin1(c.word)) << c.line;
        EXPECT_EQ(p.quoteOpen, c.quoteOpen) << c.line;
        // When a quote is left open, only the flag is checked, so those cases list no arguments.
        if (!c.quoteOpen) {
            EXPECT_EQ(p.arguments, c.arguments) << c.line;
        }
    }
}

// The handler is a plain function, so what it received is kept in globals: the text it was handed
// and the arguments commandArguments gives for it.
QStringList g_seen;
QString g_seenText;
void recordArguments(const QString &text)
{
    g_seenText = text;
    g_seen = commandArguments(text);
}

TEST(CommandLine, RunsTheHandlerWithItsArgumentsOrSaysWhy)
{
    Console console;
    console.addCommand(QStringLiteral("say"), recordArguments);

    // The word matches case-insensitively. The quoted group stays one argument even though the
    // text handed on reads "a b c", with the quotes gone and single blanks.
    execCommand(QStringLiteral("SAY \"a b\" c"));
    EXPECT_EQ(g_seen, (QStringList{"a b", "c"}));
    EXPECT_EQ(g_seenText, QStringLiteral("a b c"));

    g_seen.clear();
    // A line with an open quote runs no handler and prints an indented reason instead.
    execCommand(QStringLiteral("say \"open"));
    EXPECT_TRUE(g_seen.isEmpty());
    EXPECT_EQ(console.lines.last(), QStringLiteral("   quote not closed"));

    execCommand(QStringLiteral("  nosuch 1"));
    EXPECT_EQ(console.lines.last(), QStringLiteral("   unknown command <nosuch>"));

    // With true as its second argument, execCommand also echoes the line to the console.
    execCommand(QStringLiteral("say echoed"), true);
    EXPECT_TRUE(console.lines.contains(QStringLiteral("say echoed")));

    // Called directly, a handler splits its text at blanks.
    console.execute(QStringLiteral("say"), QStringLiteral("x  y"));
    // Unlike parseCommandLine, this split yields no empty argument for the double blank.
    EXPECT_EQ(g_seen, (QStringList{"x", "y"}));
}

// commentStart gives the index of the first "//" outside quotes, or -1. The quote in a"b sits
// inside a word and opens no quoted part, so the "//" at 7 counts. A quote at the start of a word
// that is never closed hides the rest, giving -1.
TEST(CommandLine, CommentsStartOutsideQuotes)
{
    EXPECT_EQ(commentStart(QStringLiteral("bind x y // note")), 9);
    EXPECT_EQ(commentStart(QStringLiteral("// all")), 0);
    EXPECT_EQ(commentStart(QStringLiteral("bind x \"say see http://x\" // note")), 26);
    EXPECT_EQ(commentStart(QStringLiteral("bind x \"say http://x")), -1);
    EXPECT_EQ(commentStart(QStringLiteral("say a\"b//c")), 7);
    EXPECT_EQ(commentStart(QStringLiteral("say plain")), -1);
}

// An argument is quoted when it holds a blank or "//" or is empty. The loop checks the round trip:
// each quoted text, non-Latin text included, parses back to exactly one argument equal to it.
TEST(CommandLine, ArgumentsAreQuotedOnlyWhenTheyMustBe)
{
    EXPECT_EQ(quoteArgument(QStringLiteral("Trooper")), QStringLiteral("Trooper"));
    EXPECT_EQ(quoteArgument(QStringLiteral("Two Words")), QStringLiteral("\"Two Words\""));
    EXPECT_EQ(quoteArgument(QStringLiteral("http://x")), QStringLiteral("\"http://x\""));
    EXPECT_EQ(quoteArgument(QString()), QStringLiteral("\"\""));
    for (const char *text : {"Two Words", "http://x", "", "Тролль Иван"}) {
        const QString arg = QString::fromUtf8(text);
        const ParsedCommand p = parseCommandLine(QStringLiteral("name ") + quoteArgument(arg));
        EXPECT_EQ(p.arguments, QStringList{arg}) << text;
    }
}

// --- bindings ---------------------------------------------------------------

class Bindings : public ::testing::Test {
protected:
    // Unknown key names give code 0, so these helpers then act on code 0.
    int code(const char *name) const { return keys.keyCode(QString::fromLatin1(name)); }
    QString press(const char *name) const { return keys.pressCommand(code(name)); }
    QString release(const char *name) const { return keys.releaseCommand(code(name)); }
    void bind(const char *name, const char *command) { keys.setBinding(code(name), QString::fromLatin1(command)); }

    KeyBindings keys;
};

TEST_F(Bindings, KeyNamesMapToStoredCodesBothWays)
{
    // Name lookup ignores case ("Z" finds 0x5a), and names come back lower-case ("w" for 0x57). An
    // unknown name gives 0, and an unknown code gives an empty name.
    EXPECT_EQ(KeyBindings::keyNames().size(), 60);
    const struct {
        const char *name;
        int code;
    } cases[] = {{"mouse1", 0x10001}, {"wheelDown", 0x10005}, {"escape", GKey::Escape}, {"f1", 0x1030},
                 {"f12", 0x103b},     {"0", 0x30},           {"9", 0x39},             {"a", 0x41},
                 {"Z", 0x5a},         {"space", 0x20},       {"left", 0x1012},        {"up", 0x1013},
                 {"right", 0x1014},   {"down", 0x1015},      {"tab", 0x1001}};
    for (const auto &c : cases)
        EXPECT_EQ(code(c.name), c.code) << c.name;
    EXPECT_EQ(keys.keyName(0x57), QStringLiteral("w"));
    EXPECT_EQ(keys.keyName(0x10004), QStringLiteral("wheelUp"));
    EXPECT_EQ(code("f13"), 0);
    EXPECT_TRUE(keys.keyName(0x1099).isEmpty());
}

TEST_F(Bindings, PressReleaseAndReverseEntries)
{
    QStringList changed;
    // bindChanged carries the command that was added or removed.
    QObject::connect(&keys, &KeyBindings::bindChanged, [&](const QString &c) { changed << c; });

    bind("w", "+moveForward");
    EXPECT_EQ(press("w"), QStringLiteral("+moveForward"));
    EXPECT_EQ(release("w"), QStringLiteral("-moveForward"));
    // keyOf ignores case and finds the key from the release form too.
    EXPECT_EQ(keys.keyOf(QStringLiteral("+MOVEFORWARD")), code("w"));
    EXPECT_EQ(keys.keyOf(QStringLiteral("-moveForward")), code("w"));

    // A plain command releases nothing: "-moveForward" would stop a walk
    // held on another key.
    bind("w", "flash");
    EXPECT_EQ(press("w"), QStringLiteral("flash"));
    // An entry without "+" gets no release command, and its old "+" entries vanish from keyOf.
    EXPECT_TRUE(release("w").isEmpty());
    EXPECT_EQ(keys.keyOf(QStringLiteral("+moveForward")), 0);
    EXPECT_EQ(keys.keyOf(QStringLiteral("-moveForward")), 0);
    // Rebinding "w" emits the old command first, then the new one.
    EXPECT_EQ(changed, (QStringList{"+moveForward", "+moveForward", "flash"}));

    // A command has one key: binding it elsewhere unbinds the first.
    bind("mouse1", "+attack");
    bind("mouse2", "+attack");
    // mouse1 loses both its press and its release entries.
    EXPECT_TRUE(press("mouse1").isEmpty());
    EXPECT_TRUE(release("mouse1").isEmpty());
    EXPECT_EQ(release("mouse2"), QStringLiteral("-attack"));
    EXPECT_EQ(keys.keyOf(QStringLiteral("+attack")), code("mouse2"));

    bind("x", "weapon 2");
    EXPECT_EQ(press("x"), QStringLiteral("weapon 2"));
    EXPECT_EQ(keys.keyOf(QStringLiteral("weapon 2")), code("x"));

    changed.clear();
    keys.unbindKey(code("mouse2"));
    // unbindKey emits the command it removed.
    EXPECT_EQ(changed, QStringList{"+attack"});
    EXPECT_EQ(keys.keyOf(QStringLiteral("-attack")), 0);
    keys.unbindAll();
    EXPECT_TRUE(keys.pressBindings().empty());
    // unbindAll ends with a signal carrying an empty string.
    EXPECT_EQ(changed.last(), QString());
}

TEST_F(Bindings, DefaultsBindEighteenKeys)
{
    keys.bindDefaultKeys();
    // Eighteen press entries, each matching the defaults table.
    EXPECT_EQ(keys.pressBindings().size(), 18u);
    for (const KeyBindings::Default &d : KeyBindings::defaults)
        EXPECT_EQ(press(d.key), QString::fromLatin1(d.command)) << d.key;
    EXPECT_EQ(release("mouse1"), QStringLiteral("-attack"));
    EXPECT_EQ(press("f12"), QStringLiteral("screenshot"));
}

} // namespace
