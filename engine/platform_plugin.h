#pragma once
// The program can be loaded as an effect plug-in by an effects browser, which
// looks up four C entry points in the executable and runs the program through
// the first. The executable must export them (link it with -rdynamic, CMake's
// ENABLE_EXPORTS) and reference linkPluginEntryPoints() so that the linker
// keeps them.

extern "C" {
using PluginNotifier = void (*)(void *context);

// Sets the started flag, registers the at-exit notice, runs the program's
// entry (see setProgramEntry) with the one argument "NVEffectsBrowser", and
// returns true when it returns.
bool _nvebEffectEntryInit();
// Returns true, nothing else.
bool _nvebEffectEntryExit();
// Stores the function and its context; at process exit the function, when
// set, is called with the context. Returns true.
bool _nvebEffectRegisterAtExitNotifier(PluginNotifier function, void *context);
// Stores the function and its context (nothing calls it). Returns true.
bool _nvebEffectRegisterNvParseNotifier(PluginNotifier function, void *context);
}

using ProgramEntry = int (*)(int argc, char **argv);

// The program's entry as the plug-in host runs it. The host never runs main
// itself, so the executable sets this from a static initialiser.
void setProgramEntry(ProgramEntry entry);
// True once the host has started the program through _nvebEffectEntryInit.
bool pluginStarted();
// Referenced by the executable so that the entry points are linked in.
void linkPluginEntryPoints();
