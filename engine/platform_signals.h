#pragma once
// The signals that ask a program to end: Ctrl+C in the terminal (SIGINT),
// kill or a system shutdown (SIGTERM), a closed terminal or a logout
// (SIGHUP). Each is turned into a call on the main thread, so the game ends
// as after "quit", writing its settings and its recording; a second one
// ends the process at once.

#include <functional>

// Installs the handlers; onQuit runs from the event loop on the first of
// these signals. Replaces an earlier installation. Also ignores SIGPIPE: a
// console line written to a pipe whose reader went (a launcher that logged
// the output and closed) fails instead of ending the game.
void installQuitSignals(std::function<void()> onQuit);
// Puts back the handlers that were there before, SIGPIPE's too.
void removeQuitSignals();
