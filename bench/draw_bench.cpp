// peltorin-draw-bench: the frame rate of the in-game drawing. Plays replays
// at once with drawing through the game's own controller in a 1280 x 960
// window (every frame ticked, painted and swapped), as a player's timed run
// does, and prints the frames per second of each. Run it in a game run
// directory under an X display, e.g. for a replay of hundreds of creatures:
//
//   cd build/run
//   ../bench/peltorin-survival-recorder --minutes 8 --sweep 0 /tmp/crowd.zvr
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x1024x24" ../bench/peltorin-draw-bench /tmp/crowd.zvr
//
// usage: peltorin-draw-bench [--from F] [--frames N] [--shot FILE.png] FILE.zvr...
//   --from F: frames before F run with the game page hidden (the rate of the
//   frames from F on is printed apart); --frames N: stop each run after N
//   frames; --shot FILE.png: the picture of the last frame.

#include "engine/application.h"
#include "engine/glwindow.h"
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

namespace {

constexpr int UsageError = 64;

class BenchApp : public GApplication {
};

void usage()
{
    std::fprintf(stderr, "usage: peltorin-draw-bench [--from F] [--frames N] [--shot FILE.png] FILE.zvr...\n");
}

} // namespace

int main(int argc, char **argv)
{
    QApplication qapp(argc, argv);
    auto owned = std::make_unique<BenchApp>();
    BenchApp &app = *owned;
    int maxFrames = 0;
    int fromFrame = 0;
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
    app.modeIndex = 11; // 1280 x 960
    app.fullscreen = 0;
    if (!app.init())
        return 1;
    app.glWindow->makeCurrent();
    loadHudPieces();
    loadPersonLogos();
    g_effectsOn = true;
    loadCursorTextures();
    {
        Client client;
        showPage(&client);
        int exitCode = 0;
        for (const QString &file : files) {
            int peakObjects = 0, peakEffects = 0;
            QElapsedTimer drawnPart;
            int drawnFrom = 0;
            client.setFlag(GWidget::Hidden, fromFrame > 0);
            client.timedRunFrame = [&](int frame) {
                if (frame == fromFrame) {
                    client.setFlag(GWidget::Hidden, false);
                    drawnPart.start();
                    drawnFrom = frame;
                }
                peakObjects = std::max(peakObjects, int(g_allObjects.count));
                peakEffects = std::max(peakEffects, int(g_effectList.count));
                if (maxFrames > 0 && frame >= maxFrames) {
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
                std::fprintf(stdout, "%s: frames %d to %d drawn at %.1f frames per second\n", qPrintable(file),
                             drawnFrom, r.frames, ms > 0.0 ? double(r.frames - drawnFrom) * 1000.0 / ms : 0.0);
            }
            std::fprintf(stdout, "%s: %d frames drawn at %dx%d in %.2f s: %.1f frames per second (at most %d objects, %d effects)\n",
                         qPrintable(file), r.frames, app.glWindow->width(), app.glWindow->height(), r.wallMs / 1000.0,
                         r.wallMs > 0.0 ? double(r.frames) * 1000.0 / r.wallMs : 0.0, peakObjects, peakEffects);
        }
        clearHudPieces();
        releasePersonLogos();
        clearWorldResources();
        owned.reset();
        return exitCode;
    }
}
