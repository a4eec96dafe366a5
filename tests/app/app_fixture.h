#pragma once
// The application without its window: the console, the commands, the
// controller, the network client, the server and the console window, with
// every setting at its default. Logic tests drive it through command lines.

#include "app/app.h"
#include "app/consolewidget.h"
#include "engine/console.h"
#include "engine/widgets/resources.h"
#include "game/appsettings.h"
#include "game/client.h"
#include "game/clientnet.h"
#include "game/commandline.h"
#include "windows/connectwindow.h"
#include "world/game.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace apptest {

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QStringList fileLines(const QString &path)
{
    return QString::fromLatin1(fileBytes(path)).split(QLatin1Char('\n'));
}

// One application with every setting at its default.
class AppHarness {
public:
    AppHarness()
    {
        g_appSettings = AppSettings();
        g_lastHost.clear();
        setEffectsVolume(0.6f);
        app = std::make_unique<App>(argc, argv);
        app->registerCommands();
        app->countMusic();
        app->createObjects();
        app->client->effectsAllowed = false;
        // Fresh game settings, whatever an earlier test in this process set;
        // the controller's Game stays the game (a second Game would take
        // g_game from it and leave it behind).
        resetGameSettings();
    }

    void run(const QString &line) { execCommand(line); }
    bool printed(const QString &line) const { return console.lines.contains(line); }
    QString lastLine() const { return console.lines.isEmpty() ? QString() : console.lines.last(); }

    Console console;
    int argc = 1;
    char arg0[5] = "test";
    char *argv[2] = {arg0, nullptr};
    std::unique_ptr<App> app;
};

class AppFixture : public ::testing::Test, public AppHarness {};

} // namespace apptest
