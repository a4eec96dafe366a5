// peltorin-startup-bench [RUNDIR]: the game's start-up to the main menu,
// timed step by step. It starts the application as the executable does, in
// a fresh folder holding only the run directory's data (archives and "lang";
// no "config.cfg", an "autoexec" with "playMovie 0"), until the main menu is
// the current page and its first frame is drawn, then quits. Needs an X
// display (run it under xvfb-run); prints one line per step and the total.

#include "app/app.h"
#include "engine/clock.h"
#include "engine/glwindow.h"
#include "engine/widgets/page.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <GL/gl.h>
#include <cstdio>
#include <vector>

namespace {

QElapsedTimer g_clock;
struct Step {
    QString name;
    double ms;
};
std::vector<Step> g_steps;
double g_last = 0.0;

void mark(const QString &name)
{
    const double now = double(g_clock.nsecsElapsed()) / 1e6;
    g_steps.push_back({name, now - g_last});
    g_last = now;
}

// The engine's start-up log: each finished line closes a step.
QString g_pending;
void logSink(const QString &text)
{
    g_pending += text;
    if (!g_pending.endsWith(QLatin1Char('\n')))
        return;
    const QString line = g_pending.trimmed();
    g_pending.clear();
    if (!line.isEmpty())
        mark(QStringLiteral("engine: ") + line);
}

class TimedApp : public App {
public:
    using App::App;
    // The same steps as App::initialize, each timed.
    void initialize() override
    {
        registerCommands();
        mark(QStringLiteral("app: console commands"));
        loadSharedResources();
        mark(QStringLiteral("app: cursor, logos, HUD pieces, widget pictures, button sounds"));
        countMusic();
        mark(QStringLiteral("app: music list"));
        createObjects();
        mark(QStringLiteral("app: controller, network, server, windows, console"));
        loadConfig();
        mark(QStringLiteral("app: config.cfg and autoexec"));
        startIntro();
        mark(QStringLiteral("app: menu music and main menu"));
    }
};

} // namespace

int main(int argc, char **argv)
{
    const QString runDir = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath()).absolutePath();
    QTemporaryDir work;
    if (!work.isValid() || !QDir::setCurrent(work.path()))
        return 1;
    for (const char *name : {"pak0.pak", "movie.pak", "music.pak", "lang"}) {
        const QString from = runDir + QLatin1Char('/') + QLatin1String(name);
        if (QFile::exists(from))
            QFile::link(from, QLatin1String(name));
    }
    QFile autoexec(QStringLiteral("autoexec"));
    if (!autoexec.open(QIODevice::WriteOnly) || autoexec.write("playMovie 0\n") < 0)
        return 1;
    autoexec.close();

    setLogSink(logSink);
    g_clock.start();
    int qtArgc = 1;
    TimedApp app(qtArgc, argv);
    mark(QStringLiteral("app: Qt, archives, translation, key names"));
    if (!app.init())
        return 1;
    mark(QStringLiteral("engine: timer and video mode"));
    // The window shows and the menu's first frame is drawn.
    while (!app.glWindow->isVisible() || !app.glWindow->glReady() || currentPage() != page(MainPage))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    mark(QStringLiteral("events of the shown window"));
    app.repaint();
    glFinish();
    mark(QStringLiteral("first frame of the main menu (drawn and finished)"));
    const double total = double(g_clock.nsecsElapsed()) / 1e6;
    setLogSink(nullptr);

    for (const Step &s : g_steps)
        std::printf("%8.1f ms  %s\n", s.ms, s.name.toLocal8Bit().constData());
    std::printf("%8.1f ms  total, start-up to the main menu\n", total);
    app.shutdown();
    return 0;
}
