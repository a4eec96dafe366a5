// peltorin-draw-bench: the frame rate of the in-game drawing. Plays replays
// at once with drawing through the game's own controller in a window of one
// of the game's video modes, 1280 x 960 by default (every frame ticked,
// painted and swapped), as a player's timed run does, and prints the frames
// per second of each. Run it in a game run
// directory under an X display, e.g. for a replay of hundreds of creatures:
//
//   cd build/run
//   ../bench/peltorin-survival-recorder --minutes 8 --sweep 0 /tmp/crowd.zvr
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1200x24" ../bench/peltorin-draw-bench /tmp/crowd.zvr
//
// usage: peltorin-draw-bench [--size WxH] [--skip PASS,...] [--from F] [--frames N] [--shot FILE.png] FILE.zvr...
//   --size WxH: the window size, one of the video modes (1920x1080 needs a
//   screen that large); --skip: leaves passes out of the picture to measure
//   what each costs: ground, shadows, objects, effects, light, hud;
//   --from F: frames before F run with the game page hidden (the rate of the
//   frames from F on is printed apart); --frames N: stop each run N frames
//   after F (after N frames without --from); --shot FILE.png: the picture of
//   the last frame.

#include "engine/application.h"
#include "engine/glwindow.h"
#include "engine/painter.h"
#include "engine/pak.h"
#include "engine/widgets/page.h"
#include "game/client.h"
#include "game/hud.h"
#include "game/personlogo.h"
#include "world/clocks.h"
#include "world/effect.h"
#include "world/resources.h"
#include "world/worldobject.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QStringList>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

namespace {

constexpr int UsageError = 64;

class BenchApp : public GApplication {
};

void usage()
{
    std::fprintf(stderr, "usage: peltorin-draw-bench [--size WxH] [--skip PASS,...] [--from F] [--frames N] "
                         "[--shot FILE.png] FILE.zvr...\n");
}

// The CPU time of the process so far, all threads (the renderer's too), in
// ms: on a shared machine it tells the work of a frame where the wall
// clock also counts the waiting.
double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The video mode of a "WxH" size, or -1.
int modeOfSize(const QString &size)
{
    const QStringList parts = size.split(QLatin1Char('x'));
    if (parts.size() != 2)
        return -1;
    bool okW = false, okH = false;
    const int w = parts[0].toInt(&okW), h = parts[1].toInt(&okH);
    for (int i = 0; okW && okH && i < GApplication::ResolutionCount; ++i)
        if (GApplication::resolutions[i].width == w && GApplication::resolutions[i].height == h)
            return i;
    return -1;
}

// The pass bits of a comma-separated list of pass names, or false.
bool passesOf(const QString &list, unsigned &passes)
{
    static const std::pair<const char *, unsigned> names[] = {
        {"ground", Client::PassGround}, {"shadows", Client::PassShadows}, {"objects", Client::PassObjects},
        {"effects", Client::PassEffects}, {"light", Client::PassLight},     {"hud", Client::PassHud}};
    passes = 0;
    for (const QString &word : list.split(QLatin1Char(','))) {
        bool found = false;
        for (const auto &n : names)
            if (word == QLatin1String(n.first)) {
                passes |= n.second;
                found = true;
            }
        if (!found)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication qapp(argc, argv);
    auto owned = std::make_unique<BenchApp>();
    BenchApp &app = *owned;
    int maxFrames = 0;
    int fromFrame = 0;
    int mode = 11; // 1280 x 960
    unsigned skipped = 0;
    QString shot;
    QStringList files;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        bool ok = true;
        if (args[i] == QLatin1String("--frames") && i + 1 < args.size())
            maxFrames = args[++i].toInt(&ok);
        else if (args[i] == QLatin1String("--from") && i + 1 < args.size())
            fromFrame = args[++i].toInt(&ok);
        else if (args[i] == QLatin1String("--shot") && i + 1 < args.size())
            shot = args[++i];
        else if (args[i] == QLatin1String("--size") && i + 1 < args.size())
            ok = (mode = modeOfSize(args[++i])) >= 0;
        else if (args[i] == QLatin1String("--skip") && i + 1 < args.size())
            ok = passesOf(args[++i], skipped);
        else if (args[i].startsWith(QLatin1String("--")))
            ok = false;
        else
            files << args[i];
        if (!ok || maxFrames < 0 || fromFrame < 0) {
            usage();
            return UsageError;
        }
    }
    if (files.isEmpty()) {
        usage();
        return UsageError;
    }
    if (!openPak(QStringLiteral("pak0.pak"))) {
        std::fprintf(stderr, "   can't open pak0.pak\n");
        return 1;
    }
    app.modeIndex = mode;
    app.fullscreen = 0;
    if (!app.init())
        return 1;
    app.glWindow->makeCurrent();
    loadHudPieces();
    loadPersonLogos();
    g_effectsOn = true;
    loadCursorTextures();
    int exitCode = 0;
    {
        // The client is a window of the application: it goes before the
        // application, which would otherwise delete it as one of its own.
        Client client;
        client.drawPasses = Client::AllPasses & ~skipped;
        showPage(&client);
        for (const QString &file : files) {
            int peakObjects = 0, peakEffects = 0;
            QElapsedTimer drawnPart;
            int drawnFrom = 0;
            int64_t drawsBefore = 0, quadsBefore = 0;
            double cpuBefore = 0.0;
            client.setFlag(GWidget::Hidden, fromFrame > 0);
            client.timedRunFrame = [&](int frame) {
                if (frame == fromFrame) {
                    client.setFlag(GWidget::Hidden, false);
                    drawnPart.start();
                    drawnFrom = frame;
                    cpuBefore = processCpuMs();
                    drawsBefore = GPainter::state().batch.draws;
                    quadsBefore = GPainter::state().batch.quads;
                }
                peakObjects = std::max(peakObjects, int(g_allObjects.count));
                peakEffects = std::max(peakEffects, int(g_effectList.count));
                if (maxFrames > 0 && frame >= fromFrame + maxFrames) {
                    g_stopReplay = true;
                    if (!shot.isEmpty())
                        app.grabScreen().save(shot);
                }
            };
            if (!client.playReplay(file, true, true, false)) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(file), qPrintable(Client::replayErrorMessage(client.replayError())));
                exitCode = 1;
                continue;
            }
            const TimedRunResult &r = client.lastTimedRun();
            if (fromFrame > 0 && drawnPart.isValid()) {
                const double ms = double(drawnPart.nsecsElapsed()) / 1e6;
                const int drawn = std::max(1, r.frames - drawnFrom);
                const GPainterState::Batch &b = GPainter::state().batch;
                std::fprintf(stdout,
                             "%s: frames %d to %d drawn at %.1f frames per second (%.1f ms of CPU a frame in all "
                             "threads; %.0f sprite draws of %.0f quads a frame)\n",
                             qPrintable(file), drawnFrom, r.frames,
                             ms > 0.0 ? double(r.frames - drawnFrom) * 1000.0 / ms : 0.0,
                             (processCpuMs() - cpuBefore) / drawn, double(b.draws - drawsBefore) / drawn,
                             double(b.quads - quadsBefore) / drawn);
            }
            std::fprintf(stdout, "%s: %d frames drawn at %dx%d in %.2f s: %.1f frames per second (at most %d objects, %d effects)\n",
                         qPrintable(file), r.frames, app.glWindow->width(), app.glWindow->height(), r.wallMs / 1000.0,
                         r.wallMs > 0.0 ? double(r.frames) * 1000.0 / r.wallMs : 0.0, peakObjects, peakEffects);
        }
    }
    clearHudPieces();
    releasePersonLogos();
    clearWorldResources();
    owned.reset();
    return exitCode;
}
