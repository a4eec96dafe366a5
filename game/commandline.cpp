/*
 * Splits console lines into a command word and arguments, hands them to the console, and keeps the
 * running line's parsed arguments so a handler given only the joined text can still get the list.
 * commentStart uses the parser's rule that a double quote opens a quoted argument only where an
 * argument starts.
 */
#include "game/commandline.h"

#include "engine/console.h"

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

int nextBlank(const QString &line, int from)
{
    for (int i = from; i < line.size(); ++i) {
        if (isBlank(line.at(i)))
            return i;
    }
    return -1;
}

// The line execCommand is running, for commandArguments.
struct Running {
    bool active = false;
    QString text;
    QStringList arguments;
};
// Set only while execCommand runs a handler; execCommand restores the previous value afterwards.
Running g_running;

} // namespace

ParsedCommand parseCommandLine(const QString &line)
{
    ParsedCommand parsed;
    int start = 0;
    while (start < line.size() && isBlank(line.at(start)))
        ++start;
    if (start >= line.size())
        return parsed;
    int end = nextBlank(line, start);
    if (end < 0)
        end = line.size();
    parsed.word = line.mid(start, end - start);

    // The arguments start after the one blank that ends the word, wherever
    // the word stood in the line.
    int p = end + 1;
    while (p < line.size()) {
        if (line.at(p) == QLatin1Char('"')) {
            const int close = line.indexOf(QLatin1Char('"'), p + 1);
            if (close < 0) {
                // The arguments gathered so far come back too, but execCommand runs nothing with
                // quoteOpen set.
                parsed.quoteOpen = true;
                return parsed;
            }
            parsed.arguments << line.mid(p + 1, close - p - 1);
            // Steps over the closing quote and the one character after it, taken as the blank
            // before the next argument.
            p = close + 2;
        } else {
            const int blank = nextBlank(line, p);
            if (blank < 0) {
                parsed.arguments << line.mid(p);
                p = line.size();
            } else {
                // Doubled blanks give empty arguments: "go  x" yields "" and "x".
                parsed.arguments << line.mid(p, blank - p);
                p = blank + 1;
            }
        }
    }
    return parsed;
}

void execCommand(const QString &line, bool echo)
{
    const ParsedCommand parsed = parseCommandLine(line);
    if (parsed.word.isEmpty())
        return;
    if (parsed.quoteOpen) {
        consolePrint(QStringLiteral("   quote not closed"));
        return;
    }
    if (echo)
        consolePrint(line);
    // A handler may run another line (a key bound to "exec"): the outer
    // line's arguments come back when it returns.
    const Running outer = g_running;
    g_running.active = true;
    g_running.arguments = parsed.arguments;
    g_running.text = parsed.arguments.join(QLatin1Char(' '));
    // Without a console every word is reported unknown.
    const bool known = console && console->execute(parsed.word, g_running.text);
    g_running = outer;
    if (!known)
        consolePrint(QStringLiteral("   unknown command <") + parsed.word + QLatin1Char('>'));
}

QStringList commandArguments(const QString &text)
{
    // Matching the text keeps quoted blanks: for say "a b" c the handler gets a b c, and this
    // returns "a b" and "c" rather than three words.
    if (g_running.active && g_running.text == text)
        return g_running.arguments;
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

int commentStart(const QString &line)
{
    for (int i = 0; i < line.size(); ++i) {
        const bool argumentStart = i == 0 || isBlank(line.at(i - 1));
        // In bind k "x // y" // z the quoted // is skipped and the second one's index returned; an
        // unclosed quote means no comment.
        if (argumentStart && line.at(i) == QLatin1Char('"')) {
            const int close = line.indexOf(QLatin1Char('"'), i + 1);
            if (close < 0)
                return -1;
            i = close;
            continue;
        }
        if (line.midRef(i, 2) == QLatin1String("//"))
            return i;
    }
    return -1;
}

QString quoteArgument(const QString &argument)
{
    // An empty argument is quoted so that it still parses as one argument.
    const bool plain = !argument.isEmpty() && nextBlank(argument, 0) < 0 &&
                       !argument.contains(QLatin1String("//")) &&
                       !argument.startsWith(QLatin1Char('"'));
    if (plain)
        return argument;
    // A quoted argument cannot hold a double quote: it is left out.
    QString inner = argument;
    inner.remove(QLatin1Char('"'));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

bool isUnlockCommand(const QString &name)
{
    return name.compare(QLatin1String("useJady"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("useHard"), Qt::CaseInsensitive) == 0;
}
