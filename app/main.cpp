// The game's entry: one application, run to its end. The effects browser's
// plug-in host starts the program through the exported entry points instead.

#include "app/app.h"
#include "engine/platform_plugin.h"

namespace {

int runGame(int argc, char **argv)
{
    App app(argc, argv);
    return app.run();
}

// The plug-in host never calls main: the entry is known before it starts us.
const bool g_entrySet = (setProgramEntry(runGame), true);

} // namespace

int main(int argc, char **argv)
{
    linkPluginEntryPoints();
    return runGame(argc, argv);
}
