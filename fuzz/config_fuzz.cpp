// "config.cfg" and the console's command lines: the bytes as "config.cfg",
// run by the application's command-file reader (comments, quotes, one
// command a line) through the console commands of the application and the
// controller: key bindings, settings, nested "exec", games asked for by
// "map" (there is no archive: none loads). The commands that need the window
// or reach the network ("r_mode", "r_bpp", "r_fullscreen", "vid_restart",
// "screenshot", "host", "connect") do nothing here, and "writeConfig" writes
// "written.cfg" whatever it is given, so that no input writes outside the
// harness's working directory. Between
// inputs the bindings, the settings the commands set and the console go back
// to their start.

#include "fuzz/fuzz_support.h"

#include "app/app.h"
#include "engine/console.h"
#include "game/appsettings.h"
#include "game/client.h"
#include "game/clientnet.h"
#include "game/commandline.h"

namespace {

App *app = nullptr;

// The settings the commands change, as the start left them.
struct Settings {
    GColor colour;
    float sensitivity, acceleration, musicVolume, scale;
    int messageMax, messageTime, messageFade, messageFontSize, latency;
    bool showFPS, showTimer, showFrags;
    QString name;

    void take()
    {
        const Client &c = *app->client;
        colour = c.playerColor, sensitivity = c.sensitivity, acceleration = c.acceleration;
        musicVolume = c.musicVolume, scale = c.scale, messageMax = c.messageMax, messageTime = c.messageTime;
        messageFade = c.messageFade, messageFontSize = c.messageFontSize, latency = c.latency;
        showFPS = c.showFPS, showTimer = c.showTimer, showFrags = c.showFrags;
        name = app->clientNet->playerName;
    }
    void give() const
    {
        Client &c = *app->client;
        c.playerColor = colour, c.sensitivity = sensitivity, c.acceleration = acceleration;
        c.musicVolume = musicVolume, c.scale = scale, c.messageMax = messageMax, c.messageTime = messageTime;
        c.messageFade = messageFade, c.messageFontSize = messageFontSize, c.latency = latency;
        c.showFPS = showFPS, c.showTimer = showTimer, c.showFrags = showFrags;
        c.messageFont = GFont();
        app->clientNet->playerName = name;
    }
} start;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::start(argc, argv, fuzz::Archive::None);
    app = new App(*argc, *argv);
    app->registerCommands();
    app->client = &fuzz::controller();
    app->clientNet = new ClientNet(app->client);
    for (const char *name : {"r_mode", "r_bpp", "r_fullscreen", "vid_restart", "screenshot", "host", "connect"})
        console->addCommand(QString::fromLatin1(name), [](const QString &) {});
    console->addCommand(QStringLiteral("writeConfig"), [](const QString &) { app->writeConfig(QStringLiteral("written.cfg")); });
    start.take();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::writeInput(QStringLiteral("config.cfg"), data, size);
    app->execFile(QStringLiteral("config"));
    app->client->stopNetwork();
    app->keys.unbindAll();
    g_appSettings = AppSettings();
    start.give();
    fuzz::resetState(fuzz::Touched::World);
    return 0;
}
