// The scripted test map ("maps/scripttest.map" and its ".scr" in pak0.pak)
// played by the real controller: the object factory, the soldiers and
// creatures, the mission layer's event dispatch and the script bridge. A
// hand-written replay of the map runs in this process and twice through
// peltorin-bench, which must print the same frames and digest.

#include "engine/bytes.h"
#include "engine/clock.h"
#include "engine/console.h"
#include "engine/pak.h"
#include "game/client.h"
#include "game/gamesetup.h"
#include "game/replayfile.h"
#include "script/scriptengine.h"
#include "tests/support/test_support.h"
#include "world/clocks.h"
#include "world/map.h"
#include "world/mapground.h"
#include "world/trooper.h"
#include "world/worldobject.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr int Cell = 65536;
// The script's clock ends the game at its third stroke: game time 3000.
constexpr int EndFrame = 120;

// One player, person 0 (whose slot-1 gun is the Ak the script hands out).
void makeSetup()
{
    g_gameSetup = GameSetup();
    SetupPlayer *p = g_gameSetup.addPlayer(1);
    p->name = QStringLiteral("alpha");
    p->person = 0;
    p->colour = GColor(1.0f, 0.5f, 0.25f, 1.0f);
}

// Every occupied grid cell holds a live, placed object stamping that layer.
::testing::AssertionResult gridHoldsOnlyLiveObjects()
{
    for (int32_t cy = 0; cy < g_map.height; ++cy) {
        for (int32_t cx = 0; cx < g_map.width; ++cx) {
            for (int layer = 0; layer < 2; ++layer) {
                const int32_t id = g_map.cell(cx, cy, layer);
                if (id == 0)
                    continue;
                const WorldObject *o = objectById(id);
                if (!o || !o->placed || o->gridLayer != layer || o->isDying())
                    return ::testing::AssertionFailure()
                           << "cell " << cx << "," << cy << " layer " << layer << " holds " << id;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

int countKind(int32_t kind)
{
    int n = 0;
    for (int32_t id = g_allObjects.head; id;) {
        const WorldObject *o = objectById(id);
        if (!o)
            break;
        n += o->kind == kind;
        id = o->allNext;
    }
    return n;
}

class ScriptedMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(openPak(testsupport::runFile(QStringLiteral("pak0.pak"))));
        client = std::make_unique<Client>();
        client->effectsAllowed = false;
        QObject::connect(client.get(), &Client::messageBoxShown, [this](const QString &text) { boxes << text; });
        g_gameName = QStringLiteral("scripttest");
        g_episode = 0;
        g_missionNumber = 0;
        makeSetup();
    }
    void TearDown() override
    {
        client.reset();
        g_gameName.clear();
        closeAllPaks();
    }

    double number(const char *name) const
    {
        const ScriptValue *v = g_scriptEngine.variable(QString::fromLatin1(name));
        EXPECT_NE(v, nullptr) << name;
        return v ? v->number() : -12345.0;
    }

    // The player's input: the rifle, aimed along the soldier's row at the
    // creatures, firing from the first tick.
    void aimAndFire()
    {
        client->runBuilder(QStringLiteral("weapon"), QStringLiteral("1"));
        client->aimAt(60 * Cell, 44 * Cell);
        client->runBuilder(QStringLiteral("+attack"));
    }

    // Local ticks until the game ends or stops (at most `limit`).
    void play(int limit)
    {
        for (int i = 0; i < limit && client->running && client->endRequest == Client::NoEnd; ++i) {
            clock.advance(25);
            client->singleplayerStep();
        }
    }

    int consoleLines(const QString &line) const { return int(log.lines.count(line)); }

    Console log;
    ManualClock clock{100000};
    std::unique_ptr<Client> client;
    QStringList boxes;
};

TEST_F(ScriptedMapTest, EveryStatementAndBuiltInRunsToTheKnownDefeat)
{
    client->startLocalGame();
    ASSERT_TRUE(client->running) << log.lines.join('\n').toStdString();
    ASSERT_TRUE(g_scriptEngine.loaded());
    aimAndFire();
    play(400);

    EXPECT_EQ(client->frameCount, EndFrame);
    EXPECT_EQ(g_gameTime, 3000);
    EXPECT_EQ(client->endRequest, Client::EndLost) << "Win(1, 2): the last argument stands";
    EXPECT_EQ(g_scriptEngine.errorLine(), -1) << g_scriptEngine.errorText().toStdString();
    EXPECT_TRUE(boxes.isEmpty());
    for (const QString &line : log.lines)
        EXPECT_FALSE(line.startsWith(QLatin1String("   "))) << "a failure: " << line.toStdString();

    // What the handlers, timers, single calls and loops did.
    EXPECT_EQ(number("tocks"), 3);
    EXPECT_EQ(number("quick"), 4) << "StopTimer inside its own handler";
    EXPECT_EQ(number("deaths"), 1) << "the alien's death, and nothing from the zombie in its place";
    EXPECT_EQ(number("respawns"), 1);
    EXPECT_EQ(number("entered"), 1) << "the zone fired once and was disabled";
    EXPECT_EQ(number("loops"), 3) << "a callee's return left the caller's loop running";
    EXPECT_EQ(number("found"), 3);
    EXPECT_EQ(number("free"), 74) << "continue skipped 73, break left at the first free spot";
    EXPECT_GE(number("pick"), 1);
    EXPECT_LE(number("pick"), 3);
    EXPECT_EQ(number("checks"), 5) << "Trooper/Players, map size/Dif, Sender/Param(0), Param(1), Sender of \"in\"";

    // The world the built-ins changed.
    EXPECT_EQ(countKind(2), 0) << "the alien removed inside its own death handler is gone";
    EXPECT_TRUE(gridHoldsOnlyLiveObjects());
    const Trooper *soldier = trooperById(int32_t(g_players.entry(1)->unit));
    ASSERT_NE(soldier, nullptr);
    EXPECT_NE(soldier->slotGun[1], 0) << "AddItem gave the soldier the Ak";
    const Wall *gate = g_wallRecords.get(g_walls.value(QStringLiteral("gate")));
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->closed, 1) << "opened at 500 ms, closed again at 2000 ms";
    EXPECT_EQ(gate->health, 50.0f);
    EXPECT_EQ(gate->hiddenArea, QStringLiteral("vault"));
    EXPECT_EQ(g_shadowColor.r, 0.9f);
    EXPECT_EQ(g_shadowColor.b, 1.0f);

    client->stopGame(-1);
    EXPECT_FALSE(g_map.loaded());
    EXPECT_FALSE(g_scriptEngine.loaded()) << "the unload cleared the script";
    EXPECT_EQ(g_allObjects.count, 0);
}

// A failing script stops the game once the stack has unwound: one box and
// one console line with the line number, the map unloaded, no crash. A
// script failing as the map loads tells its box after the loading page's.
TEST_F(ScriptedMapTest, AFailingScriptStopsTheGameWithOneBox)
{
    struct Case {
        const char *name;
        const char *script;
        int line;
        bool loads;
    };
    const Case cases[] = {
        {"a timer's handler",
         "timer t\n"
         "slot onStart\n"
         "{\n"
         "Connect(t, timeout, boom)\n"
         "StartTimer(t, 100)\n"
         "}\n"
         "slot boom\n"
         "{\n"
         "int a = 1\n"
         "a = a / 0\n"
         "}\n",
         9, true},
        {"a death handler deep inside the object walk",
         "unit alien\n"
         "slot onStart\n"
         "{\n"
         "Place(Trooper(1), 30, 44)\n"
         "unit gun = Create(Ak)\n"
         "AddItem(Trooper(1), gun)\n"
         "alien = Create(Alien)\n"
         "SetUnitHealth(alien, 1)\n"
         "Place(alien, 38, 44)\n"
         "Connect(alien, death, dead)\n"
         "}\n"
         "slot dead\n"
         "{\n"
         "Rand(0)\n"
         "}\n",
         13, true},
        {"onStart",
         "slot onStart\n"
         "{\n"
         "Create(Region, 1, 2)\n"
         "}\n",
         2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        log.clear();
        // A loose script wins over the archive's.
        testsupport::writeFile(QStringLiteral("maps/scripttest.scr"), c.script);
        client->startLocalGame();
        EXPECT_EQ(client->running, c.loads);
        if (c.loads) {
            aimAndFire();
            play(400);
        } else {
            // The box waits for the answer to the loading page's own.
            EXPECT_TRUE(boxes.isEmpty());
            client->showScriptErrorBox();
        }
        const QString error = QStringLiteral("error at line: %1").arg(c.line);
        EXPECT_FALSE(client->running);
        EXPECT_EQ(client->endRequest, Client::NoEnd);
        EXPECT_EQ(boxes, QStringList{error});
        EXPECT_EQ(consoleLines(QStringLiteral("   ") + error), 1) << log.lines.join('\n').toStdString();
        EXPECT_FALSE(g_map.loaded());
        EXPECT_FALSE(g_scriptEngine.loaded());
        EXPECT_FALSE(g_scriptEngine.abortRequested()) << "a new game starts clean";
        EXPECT_EQ(g_allObjects.count, 0);
    }
}

// A region the script makes and then moves with Place, as it moves a
// creature, watches its new place with its own size: the soldier standing
// at 30, 44 sets off the region moved onto him, and not the one moved away
// from him.
TEST_F(ScriptedMapTest, ARegionMovedByPlaceWatchesItsNewPlace)
{
    testsupport::writeFile(QStringLiteral("maps/scripttest.scr"),
                           "unit onto\n"
                           "unit away\n"
                           "int ontoIn = 0\n"
                           "int awayIn = 0\n"
                           "slot onStart\n"
                           "{\n"
                           "Place(Trooper(1), 30, 44)\n"
                           "onto = Create(Region, 0, 0, 8, 8)\n"
                           "RegionFunc(onto, troopers, 1)\n"
                           "Place(onto, 26, 40)\n"
                           "Connect(onto, in, ontoEntered)\n"
                           "away = Create(Region, 26, 40, 8, 8)\n"
                           "RegionFunc(away, troopers, 1)\n"
                           "Place(away, 10, 10)\n"
                           "Connect(away, in, awayEntered)\n"
                           "}\n"
                           "slot ontoEntered\n"
                           "{\n"
                           "ontoIn ++\n"
                           "}\n"
                           "slot awayEntered\n"
                           "{\n"
                           "awayIn ++\n"
                           "}\n");
    client->startLocalGame();
    ASSERT_TRUE(client->running) << log.lines.join('\n').toStdString();
    play(40);
    EXPECT_TRUE(client->running);
    EXPECT_EQ(g_scriptEngine.errorLine(), -1) << g_scriptEngine.errorText().toStdString();
    EXPECT_GE(number("ontoIn"), 1) << "the region moved onto the soldier never fired";
    EXPECT_EQ(number("awayIn"), 0) << "the region moved away still watched the soldier";
    client->stopGame(-1);
}

// A map that has no mission of its own and no script (the archive's "test"
// map) does not load, and the console names the file it lacks.
TEST_F(ScriptedMapTest, AMapWithoutItsScriptNamesTheMissingFile)
{
    g_gameName = QStringLiteral("test");
    client->startLocalGame();
    EXPECT_FALSE(client->running);
    EXPECT_FALSE(g_map.loaded());
    EXPECT_EQ(consoleLines(QStringLiteral("   can't open file maps/test.scr")), 1) << log.lines.join('\n').toStdString();
}

// --- the replay -------------------------------------------------------------------

// The replay written by hand: seed 2024, the scripted map, one player of
// person 0; the first frame selects the rifle, aims and starts firing, then
// 199 frames without commands (the game ends at frame 120).
QByteArray scriptedReplay()
{
    ReplayHeader header;
    header.randomState = 2024;
    header.gameName = QStringLiteral("scripttest");
    SetupPlayer *p = header.setup.addPlayer(1);
    p->name = QStringLiteral("alpha");
    p->person = 0;
    p->colour = GColor(1.0f, 0.5f, 0.25f, 1.0f);
    ByteWriter out;
    out.bytes(encodeReplayHeader(header));
    CommandList first;
    first.emplace_back(1u, uint32_t(CmdWeapon), QByteArray(1, '\1'));
    first.emplace_back(1u, uint32_t(CmdAim), aimPayload(60 * Cell, 44 * Cell));
    first.emplace_back(1u, uint32_t(CmdFireOn));
    writeReplayFrame(out, first);
    for (int i = 1; i < 200; ++i)
        writeReplayFrame(out, CommandList());
    return out.data();
}

QString hex(uint64_t v)
{
    return QString::number(qulonglong(v), 16).rightJustified(16, QLatin1Char('0'));
}

TEST_F(ScriptedMapTest, AHandWrittenReplayGivesTheSameFramesAndDigestInPeltorinBench)
{
    testsupport::writeFile(QStringLiteral("scripted.zvr"), scriptedReplay());

    // In this process, through the same playback as the game; the script's
    // counters as the last frame before the end left them.
    struct Seen {
        int frame = 0;
        double deaths = 0, tocks = 0, entered = 0;
    } lastSeen;
    client->timedRunFrame = [&](int frame) {
        lastSeen = Seen{frame, number("deaths"), number("tocks"), number("entered")};
    };
    ASSERT_TRUE(client->playReplay(QStringLiteral("scripted.zvr"), true, false, true))
        << client->replayError() << "\n" << log.lines.join('\n').toStdString();
    const TimedRunResult live = client->lastTimedRun();
    EXPECT_EQ(lastSeen.deaths, 1) << "the rifle killed the alien";
    EXPECT_EQ(lastSeen.tocks, 2) << "frame " << lastSeen.frame;
    EXPECT_EQ(lastSeen.entered, 1);
    EXPECT_EQ(live.frames, EndFrame);
    EXPECT_EQ(live.gameTime, 3000);
    EXPECT_EQ(g_scriptEngine.errorLine(), -1);
    client.reset();

    // peltorin-bench reads the map from the archive of its working directory.
    QFile::remove(QStringLiteral("pak0.pak"));
    ASSERT_TRUE(QFile::copy(testsupport::runFile(QStringLiteral("pak0.pak")), QStringLiteral("pak0.pak")));
    const QString program =
        QDir(testsupport::runDir() + QStringLiteral("/../bench")).absoluteFilePath(QStringLiteral("peltorin-bench"));
    ASSERT_TRUE(QFile::exists(program)) << program.toStdString();
    const QRegularExpression pattern(QStringLiteral(
        "^scripted\\.zvr frames=(\\d+) game_ms=(\\d+) wall_ms=[0-9.]+ speed=[0-9.]+ digest=([0-9a-f]{16})$"));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        QProcess process;
        process.setWorkingDirectory(QDir::currentPath());
        process.start(program, {QStringLiteral("scripted.zvr")});
        ASSERT_TRUE(process.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
        EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
        const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QStringList results = lines.filter(QRegularExpression(QStringLiteral("^scripted\\.zvr ")));
        ASSERT_EQ(results.size(), 1) << output.toStdString();
        const QRegularExpressionMatch m = pattern.match(results.first());
        ASSERT_TRUE(m.hasMatch()) << results.first().toStdString();
        EXPECT_EQ(m.captured(1).toInt(), EndFrame);
        EXPECT_EQ(m.captured(2).toInt(), 3000);
        EXPECT_EQ(m.captured(3), hex(live.digest));
        for (const QString &line : lines)
            EXPECT_FALSE(line.contains(QLatin1String("error at line"))) << line.toStdString();
    }
}

} // namespace
