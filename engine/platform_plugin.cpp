/*
 * Holds the state behind the exported entry points that a plug-in host calls: the program entry, a
 * started flag, and two host callbacks with their contexts. Init marks the program started,
 * registers the at-exit callback through std::atexit and then runs the program entry.
 * setProgramEntry must therefore run before the host calls Init, or Init runs nothing.
 */
#include "engine/platform_plugin.h"

#include <cstdlib>

namespace {
ProgramEntry g_programEntry = nullptr;
bool g_started = false;
PluginNotifier g_atExitNotifier = nullptr;
void *g_atExitContext = nullptr;
PluginNotifier g_parseNotifier = nullptr;
void *g_parseContext = nullptr;

void notifyAtExit()
{
    if (g_atExitNotifier)
        g_atExitNotifier(g_atExitContext);
}
} // namespace

void setProgramEntry(ProgramEntry entry)
{
    g_programEntry = entry;
}

bool pluginStarted()
{
    return g_started;
}

void linkPluginEntryPoints()
{
    // Taking the addresses is enough to keep the exports in the executable.
    static volatile const void *keep[] = {
        reinterpret_cast<const void *>(&_nvebEffectEntryInit),
        reinterpret_cast<const void *>(&_nvebEffectEntryExit),
        reinterpret_cast<const void *>(&_nvebEffectRegisterAtExitNotifier),
        reinterpret_cast<const void *>(&_nvebEffectRegisterNvParseNotifier),
    };
    (void)keep;
}

extern "C" {

__attribute__((visibility("default"))) bool _nvebEffectEntryInit()
{
    g_started = true;
    // notifyAtExit reads the notifier only at exit, so a notifier registered after Init still gets
    // called; each Init call adds one more atexit registration.
    std::atexit(notifyAtExit);
    if (g_programEntry) {
        static char programName[] = "NVEffectsBrowser";
        // The argument list ends with a null pointer, as a main function expects.
        char *argv[] = {programName, nullptr};
        g_programEntry(1, argv);
    }
    return true;
}

__attribute__((visibility("default"))) bool _nvebEffectEntryExit()
{
    return true;
}

__attribute__((visibility("default"))) bool
_nvebEffectRegisterAtExitNotifier(PluginNotifier function, void *context)
{
    g_atExitNotifier = function;
    g_atExitContext = context;
    return true;
}

__attribute__((visibility("default"))) bool
_nvebEffectRegisterNvParseNotifier(PluginNotifier function, void *context)
{
    g_parseNotifier = function;
    g_parseContext = context;
    return true;
}

} // extern "C"
