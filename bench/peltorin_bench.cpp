// peltorin-bench: the replay benchmark and the outside check of determinism.
// Run in a game run directory (its "pak0.pak" supplies the maps), it plays
// each replay file at once without drawing, through the same playback path as
// the game, and prints one line per file:
//
//   FILE frames=N game_ms=T wall_ms=W speed=R digest=HHHHHHHHHHHHHHHH
//
// R is game time over wall time, the digest the world digest at the end.
// "--trace N" also prints "frame=F digest=H" after every N-th frame;
// "--speeds N" prints "frame=F objects=O speed=R cpu_speed=C" after every
// N-th frame, R the speed over those N frames by wall time and C by the
// process's CPU time (where a replay is slowest, and how full; C leaves out
// the time the process waited for a core on a machine busy with other work).
//
// A replay whose file ends inside a frame, or whose frame names a player it
// lacks or holds a command the game refuses, prints
//
//   FILE error=3 replay corrupted at frame F
//
// instead: its world is not the recorded game's end.
//
// Exit status: 0 when every file's header was read and all its frames ran;
// otherwise the code of the first file that failed: the replay reader's 1
// (not a replay), 2 (incorrect version), 3 (corrupted header or frame), or 4
// when the replay's map cannot be loaded.

#include "engine/pak.h"
#include "game/client.h"
#include "world/clocks.h"
#include "world/digest.h"
#include "world/worldobject.h"

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>
#include <ctime>

namespace {

constexpr int UsageError = 64;

void usage()
{
    std::fprintf(stderr, "usage: peltorin-bench [--trace N] [--speeds N] REPLAY...\n"
                         "Runs each replay at once without drawing, in a game run directory.\n");
}

// The CPU time this process has used, in ms.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

QByteArray digestText(uint64_t digest)
{
    return QByteArray::number(qulonglong(digest), 16).rightJustified(16, '0');
}

} // namespace

int main(int argc, char **argv)
{
    // No window: the game logic runs headless while effects are off.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    int trace = 0, speeds = 0;
    QStringList files;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--trace") || args[i] == QLatin1String("--speeds")) {
            bool ok = false;
            const int every = i + 1 < args.size() ? args[i + 1].toInt(&ok) : 0;
            if (!ok || every < 1) {
                usage();
                return UsageError;
            }
            (args[i] == QLatin1String("--trace") ? trace : speeds) = every;
            ++i;
        } else if (args[i].startsWith(QLatin1String("--"))) {
            usage();
            return UsageError;
        } else {
            files << args[i];
        }
    }
    if (files.isEmpty()) {
        usage();
        return UsageError;
    }

    if (!openPak(QStringLiteral("pak0.pak")))
        std::fprintf(stdout, "   can't open pak0.pak: maps are read from loose files only\n");

    Client client;
    client.effectsAllowed = false;
    // The window of "--speeds": its wall clock, and the CPU time and the game
    // time at its start.
    QElapsedTimer window;
    double windowCpuMs = 0.0;
    int32_t windowGameTime = 0;
    if (trace > 0 || speeds > 0) {
        client.timedRunFrame = [&, trace, speeds](int frame) {
            if (trace > 0 && frame % trace == 0)
                std::fprintf(stdout, "frame=%d digest=%s\n", frame, digestText(worldDigest()).constData());
            if (speeds > 0 && frame % speeds == 0) {
                const double wallMs = double(window.nsecsElapsed()) / 1e6;
                const double cpu = cpuMs() - windowCpuMs;
                const double gameMs = double(g_gameTime - windowGameTime);
                const double speed = wallMs > 0.0 ? gameMs / wallMs : 0.0;
                const double cpuSpeed = cpu > 0.0 ? gameMs / cpu : 0.0;
                std::fprintf(stdout, "frame=%d objects=%d speed=%.1f cpu_speed=%.1f\n", frame, int(g_objectCount),
                             speed, cpuSpeed);
                windowGameTime = g_gameTime;
                windowCpuMs = cpuMs();
                window.start();
            }
        };
    }

    int status = 0;
    for (const QString &file : qAsConst(files)) {
        const QByteArray name = file.toLocal8Bit();
        windowGameTime = 0;
        windowCpuMs = cpuMs();
        window.start();
        if (!client.playReplay(file, true, false, true)) {
            const int code = client.replayError();
            std::fprintf(stdout, "%s error=%d %s\n", name.constData(), code,
                         Client::replayErrorMessage(code).toLocal8Bit().constData());
            if (status == 0)
                status = code;
            continue;
        }
        const TimedRunResult &run = client.lastTimedRun();
        if (run.badFrame != 0) {
            std::fprintf(stdout, "%s error=%d %s at frame %d\n", name.constData(), int(ReplayCorrupted),
                         Client::replayErrorMessage(ReplayCorrupted).toLocal8Bit().constData(), run.badFrame);
            std::fflush(stdout);
            if (status == 0)
                status = ReplayCorrupted;
            continue;
        }
        const double speed = run.wallMs > 0.0 ? double(run.gameTime) / run.wallMs : 0.0;
        std::fprintf(stdout, "%s frames=%d game_ms=%d wall_ms=%.3f speed=%.1f digest=%s\n", name.constData(),
                     run.frames, run.gameTime, run.wallMs, speed, digestText(run.digest).constData());
        std::fflush(stdout);
    }
    closeAllPaks();
    return status;
}
