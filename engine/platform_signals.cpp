/*
 * Turns SIGINT, SIGTERM and SIGHUP into a callback on the Qt event loop through a pipe. The
 * handler writes the signal number as one byte to the write end; a QSocketNotifier on the read end
 * drains the pipe and calls the stored onQuit. installQuitSignals saves the previous actions, and
 * removeQuitSignals restores them when the read end is open.
 */
#include "engine/platform_signals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

constexpr int QuitSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int SignalCount = int(sizeof QuitSignals / sizeof QuitSignals[0]);

// The handler only writes a byte into the pipe, the one thing it may do;
// the notifier reads it on the main thread.
int g_pipe[2] = {-1, -1};
struct sigaction g_previous[SignalCount];
struct sigaction g_previousPipe;
std::unique_ptr<QSocketNotifier> g_notifier;
std::function<void()> g_onQuit;

void onSignal(int signal)
{
    // write can change errno, and the interrupted code may be reading it.
    const int saved = errno;
    // The next one ends the process, in case the shutdown hangs.
    for (const int s : QuitSignals)
        std::signal(s, SIG_DFL);
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

void closePipe()
{
    for (int &fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

} // namespace

void installQuitSignals(std::function<void()> onQuit)
{
    removeQuitSignals();
    // Non-blocking, so the handler's write fails instead of blocking on a full pipe and the drain
    // loop stops once the pipe is empty. On failure nothing is installed.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    g_onQuit = std::move(onQuit);
    g_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(g_notifier.get(), &QSocketNotifier::activated, [] {
        char bytes[16];
        // Reads until the pipe is empty, so several signals queued together give one onQuit call.
        while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
        }
        if (g_onQuit)
            g_onQuit();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < SignalCount; ++i)
        sigaction(QuitSignals[i], &action, &g_previous[i]);
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &g_previousPipe);
}

void removeQuitSignals()
{
    // A closed pipe means nothing was installed, and the saved actions hold nothing to restore.
    if (g_pipe[0] < 0)
        return;
    for (int i = 0; i < SignalCount; ++i)
        sigaction(QuitSignals[i], &g_previous[i], nullptr);
    sigaction(SIGPIPE, &g_previousPipe, nullptr);
    g_notifier.reset();
    g_onQuit = nullptr;
    closePipe();
}
