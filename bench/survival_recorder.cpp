// peltorin-survival-recorder: records the benchmark's survival replay. Run in
// a game run directory, it plays a local survival game headless through the
// game's own controller: one soldier, made invulnerable with the "/zun" chat
// word, fires without pause while his aim sweeps a full turn around him
// every 8 s (--sweep S: every S seconds; 0 keeps the aim east, so that the
// creatures from the other sides pile up to the object cap). With --walk he
// also walks a square (4 s a side), throws a grenade every 3 s and takes the
// next weapon every 10 s, picking up what lies in his way. --map NAME plays
// another map than survival's (one without a mission class runs its script,
// which may end the game early); --map e<n>m<m> plays that campaign mission
// with the guns a player who won the missions before it carries (see
// armForMission), and a full load of rounds and grenades; --unarmed starts
// it with nothing, so that nothing dies and the creatures pile up to the
// object cap (the cap benchmark). The recording is copied to OUT and the live
// end of the game is printed, for peltorin-bench to match:
//
//   OUT frames=N game_ms=T digest=HHHHHHHHHHHHHHHH
//      at the end: N objects, soldier experience E, health H
//      grenades thrown G, pick-ups P
//
// usage: peltorin-survival-recorder [--minutes M] [--seed S] [--sweep S] [--walk] [--map NAME] [--unarmed] OUT

#include "engine/clock.h"
#include "engine/pak.h"
#include "game/client.h"
#include "game/gamesetup.h"
#include "world/clocks.h"
#include "world/digest.h"
#include "world/random.h"
#include "world/trooper.h"
#include "world/worldobject.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int UsageError = 64;
constexpr double AimRadius = 12.0 * 65536.0;

void usage()
{
    std::fprintf(stderr, "usage: peltorin-survival-recorder [--minutes M] [--seed S] [--sweep S] [--walk] [--map NAME] [--unarmed] OUT\n");
}

// The campaign hands the guns out on the way: slot 1 at the start of e1m1,
// slot 2 dropped by e1m6's boss, slot 3 in a box of e3m3, slot 4 carried by
// a spawner of e5m3. A player who won the missions before the key's holds
// those from the next mission on; rounds and grenades beyond what he can
// carry are cut to his limits when the soldier is made.
constexpr int FirstMissionWith[MissionRecord::MaxWeaponSlot + 1] = {0, 102, 107, 304, 504};

void armForMission(MissionRecord &record, int key)
{
    for (int slot = 1; slot <= MissionRecord::MaxWeaponSlot; ++slot) {
        if (key < FirstMissionWith[slot])
            continue;
        record.weapons[size_t(slot)] = 1;
        record.ammo[size_t(slot)] = slot == 1 ? -1 : 100000;
        record.currentWeapon = uint32_t(slot);
    }
    record.grenades = 1000;
}

// What the soldier holds that a pick-up adds to: grenades, guns, timed
// items; a rise of any between two ticks is a pick-up (or a thrown grenade
// going the other way).
struct Holdings {
    int32_t grenades = 0, guns = 0, items = 0;
    static Holdings of(const Trooper *t)
    {
        Holdings h;
        if (!t)
            return h;
        h.grenades = t->grenades;
        h.items = t->itemCount;
        for (int32_t gun : t->slotGun)
            h.guns += gun != 0;
        return h;
    }
};

// The walk's four legs, 4 s each: the builder that starts a leg.
const char *const WalkLegs[] = {"moveForward", "moveRight", "moveBack", "moveLeft"};
constexpr int WalkLegTicks = 4000 / 25;
constexpr int GrenadeTicks = 3000 / 25;
constexpr int WeaponTicks = 10000 / 25;

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    int minutes = 30;
    uint32_t seed = 20240101;
    int sweepSeconds = 8;
    int episode = 0, mission = 0;
    bool walk = false;
    bool unarmed = false;
    QString mapName = QStringLiteral("survival");
    QString out;
    static const QRegularExpression campaignKey(QStringLiteral("^e([1-7])m([0-9]{1,2})$"));
    static const QRegularExpression missionLike(QStringLiteral("^e[0-9]+m[0-9]+$"));
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        bool ok = true;
        if (args[i] == QLatin1String("--minutes") && i + 1 < args.size())
            minutes = args[++i].toInt(&ok);
        else if (args[i] == QLatin1String("--seed") && i + 1 < args.size())
            seed = args[++i].toUInt(&ok);
        else if (args[i] == QLatin1String("--sweep") && i + 1 < args.size())
            sweepSeconds = args[++i].toInt(&ok);
        else if (args[i] == QLatin1String("--walk"))
            walk = true;
        else if (args[i] == QLatin1String("--unarmed"))
            unarmed = true;
        else if (args[i] == QLatin1String("--map") && i + 1 < args.size()) {
            mapName = args[++i];
            const QRegularExpressionMatch m = campaignKey.match(mapName);
            // A name of a mission's form names a mission of the campaign.
            ok = !mapName.isEmpty() && (m.hasMatch() || !missionLike.match(mapName).hasMatch());
            episode = m.hasMatch() ? m.captured(1).toInt() : 0;
            mission = m.hasMatch() ? m.captured(2).toInt() : 0;
        }
        else if (args[i].startsWith(QLatin1String("--")) || !out.isEmpty())
            ok = false;
        else
            out = args[i];
        if (!ok || minutes < 1 || minutes > 600 || sweepSeconds < 0 || sweepSeconds > 3600) {
            usage();
            return UsageError;
        }
    }
    if (out.isEmpty()) {
        usage();
        return UsageError;
    }
    if (!openPak(QStringLiteral("pak0.pak"))) {
        std::fprintf(stderr, "   can't open pak0.pak\n");
        return 1;
    }

    ManualClock clock(1000);
    Client client;
    client.effectsAllowed = false;
    g_gameSetup = GameSetup();
    SetupPlayer *player = g_gameSetup.addPlayer(1);
    player->name = QStringLiteral("bench");
    player->person = 0;
    player->colour = GColor(1.0f, 0.5f, 0.25f, 1.0f);
    g_episode = episode;
    g_missionNumber = mission;
    g_gameName = mapName;
    if (episode != 0) {
        MissionRecord *record = player->mission(GameSetup::missionKey(episode, mission));
        record->available = 1;
        if (!unarmed)
            armForMission(*record, GameSetup::missionKey(episode, mission));
    }
    client.startLocalGame();
    if (!client.running) {
        std::fprintf(stderr, "   the map %s did not load\n", qPrintable(mapName));
        return 4;
    }
    // The start seed is the wall clock's; the recording keeps whatever it is,
    // but a fixed one makes runs of the recorder comparable. The map is
    // loaded already, so the header holds the clock's seed: restart instead.
    client.stopGame(-1);
    g_randomState = seed;
    client.mode = Client::LocalMode;
    client.beginGame();
    if (!client.running) {
        std::fprintf(stderr, "   the map %s did not load\n", qPrintable(mapName));
        return 4;
    }

    client.say(QStringLiteral("/zun"));
    client.runBuilder(QStringLiteral("+attack"));
    const int ticks = minutes * 60 * 1000 / 25;
    const int ticksPerSweep = sweepSeconds * 1000 / 25;
    const auto soldier = []() -> const Trooper * {
        const PlayerEntry *e = g_players.entry(1);
        return e ? trooperById(int32_t(e->unit)) : nullptr;
    };
    int thrown = 0, pickUps = 0;
    Holdings held = Holdings::of(soldier());
    for (int i = 0; i < ticks && client.running && client.endRequest == Client::NoEnd; ++i) {
        if (walk) {
            if (i % WalkLegTicks == 0) {
                const int leg = (i / WalkLegTicks) % 4;
                if (i > 0)
                    client.runBuilder(QLatin1Char('-') + QLatin1String(WalkLegs[(leg + 3) % 4]));
                client.runBuilder(QLatin1Char('+') + QLatin1String(WalkLegs[leg]));
            }
            if (i % GrenadeTicks == GrenadeTicks - 1)
                client.runBuilder(QStringLiteral("grenade"));
            if (i % WeaponTicks == WeaponTicks - 1)
                client.runBuilder(QStringLiteral("nextWeapon"));
        }
        if (i % 8 == 0) {
            if (const Trooper *t = soldier()) {
                const double a =
                    ticksPerSweep > 0 ? 2.0 * M_PI * double(i % ticksPerSweep) / double(ticksPerSweep) : 0.0;
                client.aimAt(t->x + int32_t(AimRadius * std::cos(a)), t->y + int32_t(AimRadius * std::sin(a)));
            }
        }
        clock.advance(25);
        client.singleplayerStep();
        const Holdings now = Holdings::of(soldier());
        thrown += std::max(0, held.grenades - now.grenades);
        pickUps += (now.grenades > held.grenades) + (now.guns > held.guns) + (now.items > held.items);
        held = now;
    }
    const int frames = client.frameCount;
    const int32_t gameTime = g_gameTime;
    const uint64_t digest = worldDigest();
    const bool wasRunning = client.running && client.endRequest == Client::NoEnd;
    float experience = 0.0f, health = 0.0f;
    if (const PlayerEntry *e = g_players.entry(1)) {
        if (const Trooper *t = trooperById(int32_t(e->unit))) {
            experience = t->experience;
            health = t->health;
        }
    }
    const int32_t objects = g_allObjects.count;
    client.stopGame(-1);

    // OUT may name the recording itself: removing it first would lose it.
    const QFileInfo target(out), recording(lastReplayPath());
    const bool isRecording = target.exists() && target.canonicalFilePath() == recording.canonicalFilePath();
    if (!isRecording && QFile::exists(out))
        QFile::remove(out);
    if (!isRecording && !QFile::copy(lastReplayPath(), out)) {
        std::fprintf(stderr, "   can't copy %s to %s\n", qPrintable(lastReplayPath()), qPrintable(out));
        return 1;
    }
    std::fprintf(stdout, "%s frames=%d game_ms=%d digest=%s%s\n", qPrintable(out), frames, gameTime,
                 QByteArray::number(qulonglong(digest), 16).rightJustified(16, '0').constData(),
                 wasRunning ? "" : " (the game ended early)");
    std::fprintf(stdout, "   at the end: %d objects, soldier experience %.0f, health %.0f\n", int(objects),
                 double(experience), double(health));
    std::fprintf(stdout, "   grenades thrown %d, pick-ups %d\n", thrown, pickUps);
    closeAllPaks();
    return 0;
}
