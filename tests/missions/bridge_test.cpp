// The script bridge over the real world: the factory's objects, regions,
// spawners, effects and carried items, with the named events dispatched by
// the mission layer (no mission runs, so they reach the script engine).

#include "engine/console.h"
#include "missions/mission.h"
#include "missions/scriptbridge.h"
#include "script/scriptengine.h"
#include "script/scriptworld.h"
#include "tests/missions/mission_fixture.h"
#include "world/body.h"
#include "world/clocks.h"
#include "world/damage.h"
#include "world/effect.h"
#include "world/gun.h"
#include "world/harness.h"
#include "world/item.h"
#include "world/map.h"
#include "world/monster.h"
#include "world/region.h"
#include "world/spawner.h"
#include "world/trooper.h"
#include "world/trooperrestore.h"
#include "world/worldobject.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// World coordinates use 65536 units per map cell; tests scale cell numbers by it. For example, a
// region made at cell 10 with width 6 ends at 16 * Cell.
constexpr int32_t Cell = 65536;

// The game seen by scripts has one player at difficulty 0. playerSoldier answers only for player
// 1, returning 0 otherwise. End requests and script errors are recorded so tests can inspect them.
class Game : public ScriptGame {
public:
    int32_t playerCount() override { return 1; }
    int32_t difficulty() override { return 0; }
    int32_t playerSoldier(int32_t n) override { return n == 1 ? soldier : 0; }
    void requestEnd(int32_t result) override { ends.push_back(result); }
    void showScriptError(const QString &text) override { errors << text; }

    // The id returned for player 1. It stays 0 until a test creates a soldier and stores its id
    // here, before the script uses Trooper(1).
    int32_t soldier = 0;
    std::vector<int32_t> ends;
    // Filled by showScriptError. start() fails the test if anything lands here while a script
    // starts.
    QStringList errors;
};

// A 96 x 96 map in one region, the mission layer and the bridge installed,
// no mission running.
class BridgeTest : public ::testing::Test {
protected:
    BridgeTest() : harness(96, 96, 4321)
    {
        for (int32_t cy = 0; cy < g_map.height; ++cy)
            for (int32_t cx = 0; cx < g_map.width; ++cx)
                g_map.cell(cx, cy, 2) = 1;
        g_map.regionCount = 1;
        // Order matters: the mission layer is installed before the bridge, and the engine gets its
        // game last. The destructor undoes this roughly in reverse.
        resetEffectPool();
        installMissions();
        installScriptBridge();
        g_scriptEngine.setGame(&game);
    }
    ~BridgeTest() override
    {
        g_scriptEngine.clear();
        clearEffects();
        // Reset because the effects test switches effects on and off, and the value is global.
        g_effectsOn = false;
        removeScriptBridge();
        removeMissions();
        g_scriptEngine.setGame(nullptr);
    }

    // Starts a script from Latin-1 text and returns the engine's verdict. Script errors fail the
    // test on their own, printed with the console log so the cause is visible.
    bool start(const char *text)
    {
        const bool ok = g_scriptEngine.start(QString::fromLatin1(text));
        EXPECT_TRUE(game.errors.isEmpty()) << game.errors.join('\n').toStdString() << "\n"
                                           << log.lines.join('\n').toStdString();
        return ok;
    }
    // Runs a named slot. It returns false when a built-in in it fails, as the removal test below
    // expects.
    bool call(const char *function) { return g_scriptEngine.callFunction(QString::fromLatin1(function)); }

    // Reads a script global as a number. A missing variable fails the test and yields -12345, so
    // later comparisons fail visibly instead of matching 0.
    double number(const char *name) const
    {
        const ScriptValue *v = g_scriptEngine.variable(QString::fromLatin1(name));
        EXPECT_NE(v, nullptr) << name;
        return v ? v->number() : -12345.0;
    }
    // Script unit variables hold object ids as numbers; this truncates one back to an id.
    int32_t id(const char *name) const { return int32_t(number(name)); }

    // One tick as the controller runs it: clocks, the script, the objects.
    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            WorldTick step;
            // The mission step runs before the object updates, so script timers and events fire
            // where the controller fires them. Each tick must run to its end.
            step.beforeUpdates = missionStep;
            ASSERT_EQ(runWorldTick(step), TickEnd::Ran);
        }
    }

    Console log;
    WorldHarness harness;
    Game game;
};

// Walks the all-objects list from its head through allNext until id 0, counting objects of one
// kind. Dying objects are left out, so creatures killed but not yet removed are not counted.
int countKind(int32_t kind)
{
    int n = 0;
    for (int32_t i = g_allObjects.head; i;) {
        const WorldObject *o = objectById(i);
        n += o->kind == kind && !o->isDying();
        i = o->allNext;
    }
    return n;
}

// Each case starts a one-line onStart script. A kind can be named or given as a number: "9" yields
// kind 9.
TEST_F(BridgeTest, CreateMakesTheFactorysObjects)
{
    struct Case {
        const char *arguments;
        int32_t kind;
        std::function<void(WorldObject *)> check;
    };
    const Case cases[] = {
        {"Alien", 2, [](WorldObject *o) {
             EXPECT_NE(dynamic_cast<Monster *>(o), nullptr);
             EXPECT_FALSE(o->placed);
         }},
        {"9", 9, [](WorldObject *o) { EXPECT_NE(dynamic_cast<Monster *>(o), nullptr); }},
        {"Spawner, 300, 2", 15, [](WorldObject *o) {
             // For "Spawner, 300, 2", the second argument lands in intervalRandom and the third in
             // spawnFootprint.
             const Spawner *s = spawnerById(o->id);
             ASSERT_NE(s, nullptr);
             EXPECT_EQ(s->intervalRandom, 300);
             EXPECT_EQ(s->spawnFootprint, 2);
         }},
        {"Region, 10, 12, 6, 4", 64, [](WorldObject *o) {
             const Region *r = regionById(o->id);
             ASSERT_NE(r, nullptr);
             EXPECT_TRUE(r->placed);
             // Region arguments are x, y, width and height in cells. So x2 is (10 + 6) * Cell and
             // y2 is (12 + 4) * Cell.
             EXPECT_EQ(r->x, 10 * Cell);
             EXPECT_EQ(r->y, 12 * Cell);
             EXPECT_EQ(r->x2, 16 * Cell);
             EXPECT_EQ(r->y2, 16 * Cell);
         }},
        {"BarrelPoison", 34, nullptr},
        {"Box", 36, nullptr},
        {"Gauss", 45, [](WorldObject *o) { EXPECT_NE(gunById(o->id), nullptr); }},
        {"Weapon, 3", 55, [](WorldObject *o) {
             const Weapon *w = dynamic_cast<Weapon *>(o);
             ASSERT_NE(w, nullptr);
             EXPECT_EQ(w->value, 3);
         }},
        {"Grenades", 56, [](WorldObject *o) {
             const Bullets *b = dynamic_cast<Bullets *>(o);
             ASSERT_NE(b, nullptr);
             // The grenades pick-up stores GrenadeSlot as its value.
             EXPECT_EQ(b->value, GrenadeSlot);
         }},
        {"Slowmo", 63, [](WorldObject *o) { EXPECT_NE(itemById(o->id), nullptr); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments);
        // For example, "Spawner, 300, 2" yields "unit u / slot onStart { u = Create(Spawner, 300,
        // 2) }".
        const QByteArray script = QByteArray("unit u\nslot onStart\n{\nu = Create(") + c.arguments + ")\n}\n";
        ASSERT_TRUE(start(script.constData()));
        WorldObject *o = objectById(id("u"));
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->kind, c.kind);
        if (c.check)
            c.check(o);
    }
}

TEST_F(BridgeTest, RegionWordsSetTheRegionAndItsInEventReachesTheScript)
{
    ASSERT_TRUE(start("unit zone\n"
                      "int hits = 0\n"
                      "slot onStart\n"
                      "{\n"
                      "zone = Create(Region, 40, 40, 10, 10)\n"
                      "RegionFunc(zone, monsters, 2, 1)\n"
                      "}\n"
                      "slot soldiers\n"
                      "{\n"
                      "RegionFunc(zone, troopers, 1)\n"
                      "RegionEnable(zone, 0)\n"
                      "Connect(zone, in, entered)\n"
                      "}\n"
                      "slot enable\n"
                      "{\n"
                      "RegionEnable(zone, 1)\n"
                      "}\n"
                      "slot entered\n"
                      "{\n"
                      "hits ++\n"
                      "}\n"));
    Region *zone = regionById(id("zone"));
    ASSERT_NE(zone, nullptr);
    // RegionFunc(zone, monsters, 2, 1) set the watch to monsters, the count to 2, and particles on
    // with its fourth argument.
    EXPECT_EQ(zone->watchMode, WatchMonsters);
    EXPECT_EQ(zone->requiredCount, 2);
    EXPECT_TRUE(zone->showParticles);

    ASSERT_TRUE(call("soldiers"));
    EXPECT_EQ(zone->watchMode, WatchTroopers);
    EXPECT_EQ(zone->requiredCount, 1);
    EXPECT_TRUE(zone->showParticles) << "no fourth argument: the particles stay";
    EXPECT_FALSE(zone->enabled);

    // The soldier stands at cell 45,45, inside the region spanning cells 40 to 50.
    Trooper *soldier = createSoldier(1, 0, GColor(1, 1, 1, 1), nullptr);
    soldier->setPosition(45 * Cell, 45 * Cell);
    tick(20);
    EXPECT_EQ(number("hits"), 0) << "a disabled region stays quiet";
    ASSERT_TRUE(call("enable"));
    tick(20); // 500 ms: tests every 200 ms, the first raise on the second
    // The region was enabled in the same slot that connected "in", so only the raises after
    // enabling count.
    EXPECT_EQ(number("hits"), 2);
}

TEST_F(BridgeTest, SpawnAddUnitQueuesCreaturesThatTheSpawnerReleases)
{
    ASSERT_TRUE(start("unit spawner\n"
                      "slot onStart\n"
                      "{\n"
                      "spawner = Create(Spawner, 100, 2)\n"
                      "Place(spawner, 48, 48)\n"
                      "SpawnAddUnit(spawner, Zombie, 3)\n"
                      "SpawnAddUnit(spawner, Bat, 0)\n"
                      "}\n"));
    // Bat was added with weight 0, so only zombies should ever come out.
    const Spawner *spawner = spawnerById(id("spawner"));
    ASSERT_NE(spawner, nullptr);
    EXPECT_EQ(spawner->queuedCount(KindZombie), 3);
    EXPECT_EQ(spawner->queuedCount(KindBat), 0);
    // Ticks until six zombies exist, giving up after 400 ticks so a stuck spawner fails instead of
    // hanging.
    for (int i = 0; i < 400 && countKind(KindZombie) < 6; ++i)
        tick();
    EXPECT_EQ(spawner->queued, 3) << "the counts are weights: releases do not lower them";
    EXPECT_EQ(countKind(KindZombie), 6) << "made by the object factory: no mission runs";
    EXPECT_EQ(countKind(KindBat), 0);
}

// The nastiest removal: a burning alien dies inside its own update, and its
// "death" handler removes it and makes new creatures at once.
TEST_F(BridgeTest, RemovingTheSenderInsideItsOwnDeathHandlerThenCreating)
{
    ASSERT_TRUE(start("unit boss\n"
                      "unit fresh\n"
                      "unit third\n"
                      "int deaths = 0\n"
                      "int sender = 0\n"
                      "slot onStart\n"
                      "{\n"
                      "boss = Create(Alien)\n"
                      "SetUnitHealth(boss, 1)\n"
                      "Place(boss, 30, 30)\n"
                      "Connect(boss, death, died)\n"
                      "}\n"
                      "slot died\n"
                      "{\n"
                      "deaths ++\n"
                      "sender = Sender()\n"
                      "Remove(boss)\n"
                      "fresh = Create(Zombie)\n"
                      "Place(fresh, 60, 60)\n"
                      "SingleCall(again, 50)\n"
                      "}\n"
                      "slot again\n"
                      "{\n"
                      "third = Create(Spider)\n"
                      "Place(third, 30, 40)\n"
                      "}\n"));
    const int32_t bossId = id("boss");
    WorldObject *boss = objectById(bossId);
    ASSERT_NE(boss, nullptr);
    // With health 1, the burn kills the alien during its first update. Its death handler therefore
    // runs inside that update.
    boss->setFire(2.0f, 0);

    tick();
    // The handler ran once, and Sender() named the dying alien.
    EXPECT_EQ(number("deaths"), 1);
    EXPECT_EQ(id("sender"), bossId);
    // Removing the object dropped its connections, so nothing is left to fire for its id.
    EXPECT_TRUE(g_scriptEngine.objectConnection(bossId, QStringLiteral("death")).isEmpty());
    const int32_t freshId = id("fresh");
    ASSERT_NE(objectById(freshId), nullptr);
    EXPECT_NE(freshId, bossId) << "the removal waits until the alien's update is over";
    // Size 3 at the alien's cell 30,30 is free right after the handler, though the object itself
    // is still pending removal.
    EXPECT_EQ(WorldObject::canPlace(30 * Cell, 30 * Cell, 3, 0, 0), true) << "Remove took it off the grid at once";

    tick(3);
    EXPECT_EQ(countKind(KindAlien), 0);
    const int32_t thirdId = id("third");
    // The spider is made 50 ms later by SingleCall, after the alien is really gone. So it receives
    // the id the alien freed.
    ASSERT_EQ(thirdId, bossId) << "the freed id is the next one handed out";
    EXPECT_EQ(objectById(thirdId)->kind, KindSpider);
    EXPECT_TRUE(g_scriptEngine.objectConnection(thirdId, QStringLiteral("death")).isEmpty());

    // Neither newcomer has the alien's handler.
    applyDamage(0, thirdId, 10000.0f, 0.0f, 0.0f);
    applyDamage(0, freshId, 10000.0f, 0.0f, 0.0f);
    tick(100);
    EXPECT_EQ(number("deaths"), 1);
    EXPECT_EQ(countKind(KindSpider) + countKind(KindZombie), 0);
    EXPECT_TRUE(game.errors.isEmpty());
}

TEST_F(BridgeTest, EffectsAreMadeAndRemovedOnlyWhileEffectsAreOn)
{
    const char *script = "effect smoke\n"
                         "effect crater\n"
                         "slot onStart\n"
                         "{\n"
                         "smoke = Create(Smoke, 10, 10, 1, 2, 0.5, 0.5, 1)\n"
                         "crater = Create(Crater, 12, 12, 2)\n"
                         "}\n"
                         "slot clean\n"
                         "{\n"
                         "Remove(smoke)\n"
                         "}\n";
    // The same script runs once with effects on and once with them off. Each pass restarts the
    // engine with start().
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "effects on" : "effects off");
        g_effectsOn = on;
        ASSERT_TRUE(start(script));
        const int32_t smoke = id("smoke"), crater = id("crater");
        if (on) {
            ASSERT_NE(effectById(smoke), nullptr);
            // Smoke and crater effects have types 16 and 24.
            EXPECT_EQ(effectById(smoke)->type, 16);
            ASSERT_NE(effectById(crater), nullptr);
            EXPECT_EQ(effectById(crater)->type, 24);
        } else {
            // With effects off, Create hands the script id 0 and nothing enters the effect list.
            EXPECT_EQ(smoke, 0);
            EXPECT_EQ(crater, 0);
            EXPECT_EQ(g_effectList.count, 0);
        }
        ASSERT_TRUE(call("clean"));
        EXPECT_EQ(effectById(smoke), nullptr);
        // Only smoke is removed, so the crater survives only on the pass where it was made.
        EXPECT_EQ(effectById(crater) != nullptr, on);
        // Clears the first pass's crater so the second pass starts from an empty list.
        clearEffects();
    }
}

TEST_F(BridgeTest, AddItemHandsTheSoldierAGunGrenadesAndAnItem)
{
    Trooper *soldier = createSoldier(1, 0, GColor(1, 1, 1, 1), nullptr);
    ASSERT_NE(soldier, nullptr);
    soldier->setPosition(40 * Cell, 40 * Cell);
    game.soldier = soldier->id;
    const int32_t grenades = soldier->grenades;
    ASSERT_TRUE(start("unit gun\n"
                      "unit stim\n"
                      "slot onStart\n"
                      "{\n"
                      "gun = Create(Ak)\n"
                      "AddItem(Trooper(1), gun)\n"
                      "AddItem(Trooper(1), Grenades)\n"
                      "stim = Create(Stimpack)\n"
                      "AddItem(Trooper(1), stim)\n"
                      "}\n"));
    // The gun goes into slot 1 and becomes the selected slot.
    EXPECT_EQ(soldier->slotGun[1], id("gun"));
    EXPECT_EQ(soldier->selectedSlot, 1);
    // AddItem(Trooper(1), Grenades) adds exactly one grenade to the soldier's count.
    EXPECT_EQ(soldier->grenades, grenades + 1);
    // An ordinary item joins the soldier's carried group rather than a slot.
    const CarriedGroup *group = groupById(soldier->carriedGroup);
    ASSERT_NE(group, nullptr);
    const std::vector<int32_t> members = group->members();
    EXPECT_NE(std::find(members.begin(), members.end(), id("stim")), members.end());
}

TEST_F(BridgeTest, AnItemAddItemMakesButNobodyCanCarryGoesAgain)
{
    // One free id: AddItem makes the item, but the box's carried group cannot
    // be made. The item must not stay in the table, unplaced and carried by
    // nobody.
    ASSERT_TRUE(start("unit b = Create(Box)\nslot fill\n{\nAddItem(b, Aid)\n}\n"));
    WorldObject *box = objectById(id("b"));
    ASSERT_NE(box, nullptr);
    // Leaves the object table one free id, which the Aid item takes. The box's carried group then
    // has no id left.
    const missiontest::TableFiller filler(1);
    const int32_t before = g_objectCount;
    // Failing to carry is no script error: the slot still succeeds, the box gets no group, and the
    // object count returns to its value from before.
    EXPECT_TRUE(call("fill"));
    EXPECT_EQ(box->carriedGroup, 0);
    EXPECT_EQ(g_objectCount, before);
}

TEST_F(BridgeTest, AnArgumentThatRemovesTheUnitLeavesTheBuiltinNothingToTouch)
{
    // The second argument hands the weapon pick-up to the soldier, who takes
    // the gun and removes the pick-up at once: the built-in must not go on
    // with the object it looked up before.
    struct Case {
        const char *what;
        const char *line;
        const char *error;
    };
    // In each line, evaluating an argument hands the pick-up w to the soldier, which removes w
    // before the outer built-in acts. In "carrier", the argument evaluates to s's id, but the
    // carrier w is already gone.
    const Case cases[] = {
        {"exp", "SetUnitExp(w, AddItem(Trooper(1), w))", "SetUnitExp: w holds no live object"},
        {"velocity", "SetUnitVelocity(w, AddItem(Trooper(1), w))", "SetUnitVelocity: w holds no live object"},
        {"colour", "SetUnitColor(w, 1, AddItem(Trooper(1), w), 1)", "SetUnitColor: w holds no live object"},
        {"carrier", "AddItem(w, AddItem(Trooper(1), w) * 0 + s)", "AddItem: no carrier"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Trooper *soldier = createSoldier(1, 0, GColor(1, 1, 1, 1), nullptr);
        ASSERT_NE(soldier, nullptr);
        soldier->setPosition(40 * Cell, 40 * Cell);
        game.soldier = soldier->id;
        // A Weapon 2 pick-up goes into slot 2, so the slot starts empty and is checked as filled
        // afterwards.
        ASSERT_EQ(soldier->slotGun[2], 0);
        const QString script = QStringLiteral("unit w = Create(Weapon, 2)\n"
                                              "unit s = Create(Stimpack)\n"
                                              "slot hand\n"
                                              "{\n"
                                              "%1\n"
                                              "}\n")
                                   .arg(QLatin1String(c.line));
        ASSERT_TRUE(g_scriptEngine.start(script));
        const int32_t pickUp = id("w");
        ASSERT_NE(objectById(pickUp), nullptr);

        // The outer built-in fails on the vanished object, so the slot call returns false.
        EXPECT_FALSE(call("hand"));
        EXPECT_EQ(objectById(pickUp), nullptr) << "the soldier took the pick-up";
        EXPECT_NE(soldier->slotGun[2], 0);
        // The failing statement is the script's fourth line, the one filled in from the case.
        EXPECT_EQ(game.errors, QStringList{QStringLiteral("error at line: 4")});
        EXPECT_TRUE(log.lines.join('\n').contains(QLatin1String(c.error))) << log.lines.join('\n').toStdString();

        // Per-case cleanup: errors cleared, script state dropped, and the soldier removed. The
        // next case then builds a fresh soldier whose slot 2 is empty.
        game.errors.clear();
        g_scriptEngine.clear();
        removeObject(soldier->id);
    }
}

} // namespace
