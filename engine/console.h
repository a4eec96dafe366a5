#pragma once
// The engine's command registry and text log. There is one console; every
// subsystem registers its commands here and prints through it.

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

using CommandHandler = void (*)(const QString &argument);

class Console {
public:
    Console();
    ~Console();
    Console(const Console &) = delete;
    Console &operator=(const Console &) = delete;

    // Registers (or replaces) the handler of a name; the name is listed again
    // even when it was registered before.
    void addCommand(const QString &name, CommandHandler handler);
    // Runs the handler of name (any case); false when no such command exists.
    bool execute(const QString &name, const QString &argument);
    // Registered names starting with prefix (any case), in registration order,
    // taken only from the initial-letter list of the prefix.
    QStringList complete(const QString &prefix) const;
    // Appends a line (at most 1024 kept, the oldest dropped first) and echoes
    // it to standard output; a line longer than MaxLineLength characters is
    // cut there.
    void print(const QString &line);
    void clear() { lines.clear(); }

    static constexpr int MaxLines = 1024;
    static constexpr int MaxLineLength = 1024;

    QStringList names;
    QStringList lines;

private:
    static int initialIndex(const QString &name);

    QMap<QString, CommandHandler> commands; // keyed by lower-case name
    QVector<QStringList> initials;          // 256 lists
};

// The one console, set by its constructor.
extern Console *console;

// Prints through the console when there is one, else to standard output only.
void consolePrint(const QString &line);
