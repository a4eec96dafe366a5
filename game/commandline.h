#pragma once
// Console command lines: "word arg arg ...", where an argument that starts
// with a double quote runs to the next double quote (blanks included). Key
// bindings, command files, "config.cfg" and the console window all run their
// lines through execCommand.
//
// Console handlers take one argument text: execCommand hands them the
// arguments joined with single blanks, and a handler that needs them one by
// one asks commandArguments() for the list the line was parsed into.

#include <QString>
#include <QStringList>

struct ParsedCommand {
    QString word;          // empty: nothing to run
    QStringList arguments;
    bool quoteOpen = false; // a double quote without its closing one
};

ParsedCommand parseCommandLine(const QString &line);

// Runs one line: an unclosed quote prints "   quote not closed", an unknown
// word "   unknown command <word>"; with echo the line is printed first.
void execCommand(const QString &line, bool echo = false);

// The arguments of the running handler: those of the line execCommand parsed
// when text is its argument text, else text split at blanks.
QStringList commandArguments(const QString &text);

// Where a "//" comment starts in a command-file line (outside quoted
// arguments), or -1.
int commentStart(const QString &line);

// An argument as a command line writes it: quoted when it is empty or holds
// a blank or "//".
QString quoteArgument(const QString &argument);

// "useJady" and "useHard" (any case): the unlock commands that the command
// list and completion never show.
bool isUnlockCommand(const QString &name);
