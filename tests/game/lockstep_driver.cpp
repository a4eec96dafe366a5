// peltorin-lockstep-driver: one headless peer of a scripted network game,
// for the lock-step test and for measuring the server on loopback.
//
//   host:   peltorin-lockstep-driver --host [--server-only] --players N --episode E --mission M
//           [--quest NAME] [--load-quest] [--frames F] [--trace K] [--countdown MS]
//           [--peer-timeout MS] [--end-grace MS]
//   client: peltorin-lockstep-driver --join PORT --seat S [--frames F] [--trace K]
//
// Every peer runs in its own working directory with "pak0.pak" and the maps.
// The host makes (or, with --load-quest, loads) the quest set-up NAME, starts
// its game server on a free port and prints "port=P". Each peer takes its
// seat, person and colour, gets ready, and after the countdown plays F frames
// of scripted input (moves, aims, fire, weapons, grenades, chat), printing
// "frame=F digest=H" after every K-th frame and "final frame=F digest=H" at
// the end. The game then ends as a win carried into mission M + 1 (the host
// saves the quest), the recording is kept as "replays/mission<M>.zvr", and
// the peers leave once everyone has said it is done.
//
// The driver runs the received frames itself, one tick per frame and in
// order, so that a digest can be taken after exactly the ticks the replay
// trace of peltorin-bench reports.
//
// Measurements: every peer prints "wire frames=N mean_ms=A worst_ms=W over30=K",
// the intervals between the frames it received; with --server-only the host
// plays no part itself (the players are all remote) and prints the same for
// the frames its server sent, and "server cpu_ms=C game_ms=G cpu_percent=P",
// the CPU time of the process over the game. That host runs no timer of its
// own: its CPU time is the server's.
//
// --peer-timeout and --end-grace set the server's bounds on silent or
// lagging clients and on the others' end after a game over (the hostile
// peer tests shorten them).

#include "engine/console.h"
#include "engine/net/gclient.h"
#include "engine/net/gserver.h"
#include "engine/pak.h"
#include "engine/widgets/page.h"
#include "game/client.h"
#include "game/clientnet.h"
#include "game/clientstate.h"
#include "game/gamesetup.h"
#include "game/server.h"
#include "world/digest.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <set>

namespace {

struct Options {
    bool host = false;
    quint16 port = 0;
    int seat = 1;
    int players = 4;
    int episode = 1;
    int mission = 1;
    QString quest = QStringLiteral("lockstep");
    bool loadQuest = false;
    int frames = 200;
    int trace = 20;
    int countdown = 50;
    bool serverOnly = false;
    int peerTimeout = 0; // 0: the server's own
    int endGrace = 0;
};

void out(const QByteArray &line)
{
    std::fprintf(stdout, "%s\n", line.constData());
    std::fflush(stdout);
}

QByteArray hex(uint64_t v)
{
    return QByteArray::number(qulonglong(v), 16).rightJustified(16, '0');
}

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

bool parse(Options &o)
{
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        auto next = [&](int &value) {
            bool ok = false;
            value = i + 1 < args.size() ? args[++i].toInt(&ok) : 0;
            return ok;
        };
        int v = 0;
        if (a == QLatin1String("--host"))
            o.host = true;
        else if (a == QLatin1String("--join") && next(v))
            o.port = quint16(v);
        else if (a == QLatin1String("--seat") && next(o.seat)) {
        } else if (a == QLatin1String("--players") && next(o.players)) {
        } else if (a == QLatin1String("--episode") && next(o.episode)) {
        } else if (a == QLatin1String("--mission") && next(o.mission)) {
        } else if (a == QLatin1String("--frames") && next(o.frames)) {
        } else if (a == QLatin1String("--trace") && next(o.trace)) {
        } else if (a == QLatin1String("--countdown") && next(o.countdown)) {
        } else if (a == QLatin1String("--peer-timeout") && next(o.peerTimeout)) {
        } else if (a == QLatin1String("--end-grace") && next(o.endGrace)) {
        } else if (a == QLatin1String("--quest") && i + 1 < args.size())
            o.quest = args[++i];
        else if (a == QLatin1String("--load-quest"))
            o.loadQuest = true;
        else if (a == QLatin1String("--server-only"))
            o.host = o.serverOnly = true;
        else
            return false;
    }
    return (o.host || o.port != 0) && o.frames > 0 && o.trace > 0 && o.players >= 1 && o.players <= 15;
}

// A new quest: every player holds the four guns of the first mission, each
// with a different one in hand, so the soldiers differ as soon as a weapon
// record is lost on the way.
void makeQuest(const Options &o)
{
    g_gameSetup = GameSetup();
    g_gameSetup.name = o.quest;
    g_gameSetup.difficulty = 1;
    for (int i = 1; i <= o.players; ++i) {
        SetupPlayer *p = g_gameSetup.addPlayer(i);
        MissionRecord *r = p->mission(GameSetup::missionKey(o.episode, o.mission));
        r->available = 1;
        for (int w = 1; w <= MissionRecord::MaxWeaponSlot; ++w)
            r->weapons[size_t(w)] = 1;
        for (int w = 2; w <= MissionRecord::MaxWeaponSlot; ++w)
            r->ammo[size_t(w)] = 60;
        r->currentWeapon = uint32_t(1 + i % MissionRecord::MaxWeaponSlot);
        r->grenades = 3;
    }
}

// Intervals between frames on the wire.
class Intervals {
public:
    Intervals() { m_clock.start(); }
    void mark()
    {
        const qint64 now = m_clock.nsecsElapsed();
        if (m_last >= 0) {
            const double ms = double(now - m_last) / 1e6;
            m_sum += ms;
            m_worst = std::max(m_worst, ms);
            m_over30 += ms > 30.0 ? 1 : 0;
            ++m_count;
        }
        m_last = now;
    }
    QByteArray text(const char *who) const
    {
        return QByteArray(who) + " frames=" + QByteArray::number(m_count + 1) + " mean_ms="
            + QByteArray::number(m_count ? m_sum / m_count : 0.0, 'f', 3) + " worst_ms="
            + QByteArray::number(m_worst, 'f', 3) + " over30=" + QByteArray::number(m_over30);
    }

private:
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    double m_sum = 0.0;
    double m_worst = 0.0;
    int m_count = 0;
    int m_over30 = 0;
};

class Peer : public QObject {
public:
    explicit Peer(const Options &o) : m_options(o), m_net(&m_client)
    {
        m_client.effectsAllowed = false;
        connect(m_net.socketClient(), &GClient::read, this, [this](int id, char *, int) {
            if (id == 14)
                m_received.mark();
        });
        connect(&m_server, &Server::frameSent, this, [this] { m_sent.mark(); });
        // The driver runs the frames itself (see the top of the file).
        setPage(GamePage, nullptr);
        m_net.playerName = QStringLiteral("peer %1").arg(o.seat);
        connect(&m_client, &Client::connected, this, &Peer::joinLobby);
        connect(&m_client, &Client::clientMessage, this, &Peer::chat);
        connect(&m_client, &Client::lostConnection, this, [this] { finish(m_done ? 0 : 3, "connection lost"); });
        if (o.serverOnly) {
            // No timer of its own, so that the process's CPU time is the
            // server's: it looks at the game whenever the server has sent a
            // frame, read a message (a game over) or lost a client.
            connect(&m_server, &Server::frameSent, this, &Peer::serverStep);
            connect(m_server.socketServer(), &GServer::read, this, &Peer::serverStep);
            connect(m_server.socketServer(), &GServer::lostClient, this,
                    [this] { QTimer::singleShot(0, this, &Peer::serverStep); });
        } else {
            m_timer.setTimerType(Qt::PreciseTimer);
            connect(&m_timer, &QTimer::timeout, this, &Peer::step);
            m_timer.start(1);
        }
    }

    bool start()
    {
        if (!m_options.host) {
            m_net.port = m_options.port;
            m_net.connectToHost(QStringLiteral("127.0.0.1"));
            return true;
        }
        m_server.countdownInterval = m_options.countdown;
        if (m_options.peerTimeout > 0)
            m_server.peerTimeout = m_options.peerTimeout;
        if (m_options.endGrace > 0)
            m_server.endGrace = m_options.endGrace;
        if (m_options.loadQuest) {
            QString error;
            if (!g_gameSetup.loadQuest(m_options.quest, &error)) {
                out("cannot load quest: " + error.toLocal8Bit());
                return false;
            }
        } else {
            makeQuest(m_options);
        }
        if (m_options.serverOnly) {
            if (!m_server.prepare(g_gameSetup, m_options.episode, m_options.mission, 0))
                return false;
        } else {
            m_net.port = 0; // any free port
            m_client.startGame(m_options.episode, m_options.mission);
            if (!m_server.isListening())
                return false;
        }
        out("port=" + QByteArray::number(m_server.port()));
        return true;
    }

    int result() const { return m_result; }

private:
    void joinLobby()
    {
        m_net.sendPlayerSlot(uint32_t(m_options.seat));
        m_net.sendPerson((m_options.seat - 1) % 4);
        const float shade = float(m_options.seat) / 16.0f;
        m_net.sendColor(GColor(1.0f - shade, shade, 0.5f, 1.0f));
        m_net.sendReady(true);
    }

    void chat(int slot, const QString &text)
    {
        if (text == QLatin1String("done")) {
            m_finished.insert(slot);
            if (int(m_finished.size()) >= m_options.players && !m_options.host)
                finish(0, nullptr);
        }
    }

    void step()
    {
        if (m_done) {
            // The host leaves when every other peer has left.
            if (m_options.host && m_server.socketServer()->clientCount() <= 1)
                finish(0, nullptr);
            return;
        }
        if (!m_client.running)
            return;
        if (!m_loaded) {
            m_loaded = true;
            m_net.sendReady(true); // loading done
        }
        while (!m_client.frameQueue.empty() && !m_done) {
            CommandList frame = std::move(m_client.frameQueue.front());
            m_client.frameQueue.pop_front();
            ++m_client.frameCount;
            if (!m_client.tick(frame)) {
                finish(4, "the game stopped");
                return;
            }
            const int f = m_client.frameCount;
            if (f % m_options.trace == 0)
                out("frame=" + QByteArray::number(f) + " digest=" + hex(worldDigest()));
            if (f >= m_options.frames) {
                endGame();
                return;
            }
            script(f);
        }
    }

    // A server without a player of its own: it watches the game and leaves
    // when the players have.
    void serverStep()
    {
        if (!m_gameStart.isValid() && m_server.frameNumber >= 0) {
            m_gameStart.start();
            m_cpuStart = cpuSeconds();
        }
        if (m_gameStart.isValid() && !m_done && m_server.frameNumber < 0) {
            m_done = true; // game over
            const double wall = double(m_gameStart.elapsed());
            const double cpu = (cpuSeconds() - m_cpuStart) * 1000.0;
            out(m_sent.text("wire sent"));
            out("server cpu_ms=" + QByteArray::number(cpu, 'f', 0) + " game_ms=" + QByteArray::number(wall, 'f', 0)
                + " cpu_percent=" + QByteArray::number(wall > 0 ? cpu * 100.0 / wall : 0.0, 'f', 2));
        }
        if (m_done && m_server.socketServer()->clientCount() == 0)
            finish(0, nullptr);
    }

    // The scripted player: every soldier first fires the gun it came with,
    // then follows a pattern of 160 frames shifted by the seat.
    void script(int frame)
    {
        const int s = m_options.seat;
        auto run = [this](const char *name, const QString &arg = QString()) {
            m_client.runBuilder(QString::fromLatin1(name), arg);
        };
        if (frame == 8)
            run("+attack");
        else if (frame == 40)
            run("-attack");
        const int p = (frame + 13 * s) % 160;
        switch (frame > 60 ? p : -1) {
        case 1: run("+moveForward"); break;
        case 30: run("-moveForward"); break;
        case 35: run(s % 2 ? "+moveLeft" : "+moveRight"); break;
        case 60: run(s % 2 ? "-moveLeft" : "-moveRight"); break;
        case 65: run("+moveBack"); break;
        case 80: run("-moveBack"); break;
        case 90: run("weapon", QString::number(1 + (s + frame / 160) % 4)); break;
        case 95: run("+attack"); break;
        case 120: run("-attack"); break;
        case 125: run("nextWeapon"); break;
        case 130: run("grenade"); break;
        case 140: m_client.say(QStringLiteral("%1 says hello at %2").arg(s).arg(frame)); break;
        case 150: run("flash"); break;
        default: break;
        }
        if (frame == 20 + 3 * s)
            run("+moveForward");
        else if (frame == 50 + 3 * s)
            run("-moveForward");
        if (frame % 4 == 0) {
            // Aim round a circle about the middle of the map.
            const double angle = double((frame * 7 + s * 90) % 360) * M_PI / 180.0;
            const int32_t cx = 32 << 16, cy = 32 << 16;
            m_client.aimAt(cx + int32_t(std::lround(std::cos(angle) * 6.0 * 65536.0)),
                           cy + int32_t(std::lround(std::sin(angle) * 6.0 * 65536.0)));
        }
    }

    void endGame()
    {
        out("final frame=" + QByteArray::number(m_client.frameCount) + " digest=" + hex(worldDigest()));
        out(m_received.text("wire received"));
        m_client.endRequest = Client::EndWon;
        m_client.nextMission = m_options.mission + 1;
        m_client.gameOver();
        const QString kept = QStringLiteral("replays/mission%1.zvr").arg(m_options.mission);
        QFile::remove(kept);
        QFile::copy(QStringLiteral("replays/last.zvr"), kept);
        m_done = true;
        m_net.sendText(QStringLiteral("done"));
    }

    void finish(int code, const char *why)
    {
        if (why)
            out(QByteArray("stopped: ") + why);
        m_result = code;
        m_timer.stop();
        m_done = true;
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }

    const Options m_options;
    Server m_server; // listens only on the host
    Client m_client;
    ClientNet m_net;
    QTimer m_timer;
    QElapsedTimer m_gameStart;
    Intervals m_received;
    Intervals m_sent;
    double m_cpuStart = 0.0;
    bool m_loaded = false;
    bool m_done = false;
    int m_result = 0;
    std::set<int> m_finished;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Options options;
    if (!parse(options)) {
        std::fprintf(stderr, "usage: peltorin-lockstep-driver --host [--server-only] [--players N] [--episode E] [--mission M]\n"
                             "         [--quest NAME] [--load-quest] [--frames F] [--trace K] [--countdown MS]\n"
                             "         [--peer-timeout MS] [--end-grace MS]\n"
                             "       peltorin-lockstep-driver --join PORT --seat S [--frames F] [--trace K]\n");
        return 64;
    }
    Console console;
    if (!openPak(QStringLiteral("pak0.pak")))
        out("   can't open pak0.pak");
    int code = 0;
    {
        Peer peer(options);
        if (!peer.start())
            return 2;
        // Bounded: a peer never outlives a stuck game.
        QTimer::singleShot(120000 + options.frames * 50, &app, [] {
            out("stopped: time out");
            QCoreApplication::exit(5);
        });
        code = app.exec();
        if (code == 0)
            code = peer.result();
    }
    closeAllPaks();
    return code;
}
