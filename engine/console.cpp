/*
 * Keeps one global Console. Commands live in a map keyed by lower-case name for lookup, and each
 * name is also filed by its lower-cased first character, so completion scans only one of 256
 * lists. print keeps a capped log and echoes to standard output; consolePrint falls back to plain
 * output when no console exists.
 */
#include "engine/console.h"

#include <cstdio>

Console *console = nullptr;

Console::Console() : initials(256)
{
    console = this;
}

Console::~Console()
{
    // Clears the global only if it still points here, so a newer console stays registered.
    if (console == this)
        console = nullptr;
}

int Console::initialIndex(const QString &name)
{
    if (name.isEmpty())
        return 0;
    const QChar first = name.at(0).toLower();
    // Empty names and first characters above 255 all share list 0.
    return first.unicode() <= 255 ? first.unicode() : 0;
}

void Console::addCommand(const QString &name, CommandHandler handler)
{
    commands.insert(name.toLower(), handler);
    initials[initialIndex(name)].append(name);
    names.append(name);
}

bool Console::execute(const QString &name, const QString &argument)
{
    const auto it = commands.constFind(name.toLower());
    // A registered null handler is treated as no command.
    if (it == commands.constEnd() || !it.value())
        return false;
    it.value()(argument);
    return true;
}

QStringList Console::complete(const QString &prefix) const
{
    QStringList found;
    for (const QString &name : initials[initialIndex(prefix)]) {
        if (name.left(prefix.length()).compare(prefix, Qt::CaseInsensitive) == 0)
            found.append(name);
    }
    return found;
}

void Console::print(const QString &text)
{
    // A line is kept (and echoed) to a bounded length: a chat line or a
    // printed file name can be as long as its sender likes.
    const QString line = text.size() > MaxLineLength ? text.left(MaxLineLength) : text;
    if (lines.size() >= MaxLines)
        lines.removeFirst();
    lines.append(line);
    const QByteArray out = line.toLocal8Bit();
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void consolePrint(const QString &line)
{
    if (console) {
        console->print(line);
    } else {
        // Without a console the line is neither cut nor kept.
        const QByteArray out = line.toLocal8Bit();
        std::fprintf(stdout, "%s\n", out.constData());
        std::fflush(stdout);
    }
}
