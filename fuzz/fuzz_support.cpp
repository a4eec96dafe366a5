#include "fuzz/fuzz_support.h"

#include "engine/clock.h"
#include "engine/console.h"
#include "engine/pak.h"
#include "game/client.h"
#include "game/clientstate.h"
#include "game/gamesetup.h"
#include "script/scriptengine.h"
#include "world/clocks.h"
#include "world/effect.h"
#include "world/map.h"
#include "world/random.h"
#include "world/worldobject.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace fuzz {

void start(int *argc, char ***argv, Archive archive)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("ALSOFT_DRIVERS", "null", 0);
    if (!std::getenv("PELTORIN_FUZZ_STDOUT")) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            close(null);
        }
    }
    static QApplication app(*argc, *argv);
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/peltorin-fuzz-XXXXXX"));
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) {
        std::fprintf(stderr, "cannot make a working directory\n");
        std::exit(1);
    }
    static Console theConsole;
    if (archive == Archive::Game && !openPak(QStringLiteral(PELTORIN_RUN_DIR "/pak0.pak"))) {
        std::fprintf(stderr, "cannot open " PELTORIN_RUN_DIR "/pak0.pak: build the data first\n");
        std::exit(1);
    }
}

Client &controller()
{
    static Client *client = [] {
        Client *c = new Client;
        c->effectsAllowed = false;
        return c;
    }();
    return *client;
}

ManualClock &manualClock()
{
    static ManualClock clock(1000);
    return clock;
}

void writeInput(const QString &path, const uint8_t *data, size_t size)
{
    const QString folder = QFileInfo(path).path();
    if (folder != QLatin1String("."))
        QDir().mkpath(folder);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
}

namespace {

// A free list as a fresh table has it: every id, first 1, last the top.
template <int32_t Size>
bool inFirstOrder(const IdFreeList<Size> &f)
{
    return f.count == Size - 1 && f.first == 1 && f.last == Size - 1 && f.next[1] == (Size > 2 ? 2 : 0);
}

} // namespace

void resetState(Touched touched)
{
    // Objects removed with deleteLater (server clients, sockets) go now:
    // no event loop runs between inputs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (touched == Touched::World) {
        g_map.unload(); // clears the object table when a map was loaded
        g_scriptEngine.clear();
        // The tables are rebuilt when an input left anything in them or
        // took ids out of their first order (a freed id goes to the front):
        // with effects off most inputs make no effect at all.
        if (g_allObjects.count != 0 || !inFirstOrder(g_objectFreeList))
            clearObjectTable();
        if (g_effectList.count != 0 || !inFirstOrder(g_effectFreeList))
            resetEffectPool();
        resetGameClocks();
        g_randomState = 0;
    }
    g_players.clear();
    g_gameSetup = GameSetup();
    if (console)
        console->clear();
}

} // namespace fuzz
