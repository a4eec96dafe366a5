#pragma once
// A headless world for the script tests: a small map, the clocks at 0, and
// test implementations of the layers above the world (a factory making plain
// objects of the asked kind, regions and spawners that record what they are
// told, a game with players, soldiers and an end request).

#include "script/scriptengine.h"
#include "script/scriptevents.h"
#include "script/scriptworld.h"
#include "world/body.h"
#include "world/clocks.h"
#include "world/events.h"
#include "world/harness.h"
#include "world/map.h"
#include "world/worldobject.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace scripttest {

// A world object of any kind but a region; creatures, barrels and boxes are bodies on the
// ground grid, items carry the item flag.
class Thing : public Body {
public:
    explicit Thing(int32_t kind) : Body(kind, 2, kind >= 2 && kind <= 15 ? 2 : 0)
    {
        if ((kind >= 2 && kind <= 15) || (kind >= 33 && kind <= 36)) {
            flags |= ObjGrid;
            gridLayer = 0;
            footprint = 1;
        }
        if (kind >= 55 && kind <= 63)
            flags |= ObjItem;
    }
    void setVelocity(float value) override
    {
        Body::setVelocity(value);
        ++velocityCalls;
    }
    // A kill that ends with the object's own removal request.
    void killed(WorldObject *) override
    {
        ++deaths;
        requestRemoval();
    }
    // With onUpdateDie the object dies inside its next update, as a creature
    // killed during the tick does.
    int update() override
    {
        if (onUpdateDie) {
            onUpdateDie = false;
            die(nullptr);
        }
        return Body::update();
    }
    int velocityCalls = 0;
    int deaths = 0;
    bool onUpdateDie = false;
};

// A world object that does not move (a region is one).
class Plain : public WorldObject {
public:
    explicit Plain(int32_t kind) : WorldObject(kind, 1, 0) {}
};

// A soldier stand-in.
class Soldier : public Body {
public:
    Soldier() : Body(1, 2, 1) { flags |= ObjSoldier; }
};

// Carried groups: a group object that owns its members.
class Group : public WorldObject {
public:
    Group() : WorldObject(37, 2, 0) {}
    ~Group() override
    {
        for (int32_t m : members)
            removeObject(m);
    }
    std::vector<int32_t> members;
    int32_t owner = 0;
};

class Groups : public CarriedGroups {
public:
    Groups() { g_carriedGroups = this; }
    ~Groups() override { g_carriedGroups = nullptr; }
    WorldObject *makeGroup() override { return new Group; }
    void adopt(WorldObject *group, int32_t ownerId) override { static_cast<Group *>(group)->owner = ownerId; }
    void join(WorldObject *object, int32_t groupId) override
    {
        static_cast<Group *>(objectById(groupId))->members.push_back(object->id);
    }
    int32_t memberCount(int32_t groupId) override
    {
        return int32_t(static_cast<Group *>(objectById(groupId))->members.size());
    }
    int32_t member(int32_t groupId, int32_t index) override
    {
        return static_cast<Group *>(objectById(groupId))->members.at(size_t(index));
    }
    void drop(int32_t, int32_t, int32_t, float) override {}
};

class TestWorld : public ScriptWorld {
public:
    int32_t createObject(int32_t kind, const std::vector<double> &values) override
    {
        log << QStringLiteral("create %1 %2").arg(kind).arg(values.size());
        if (kind == 64)
            return (new Plain(kind))->id;
        return (new Thing(kind))->id;
    }
    int32_t createEffect(int32_t type, const std::vector<double> &values) override
    {
        log << QStringLiteral("effect %1 %2").arg(type).arg(values.size());
        return ++lastEffect;
    }
    void removeEffect(int32_t effectId) override { log << QStringLiteral("remove effect %1").arg(effectId); }
    void setRegionWatch(int32_t regionId, int32_t watchMode, int32_t count, int32_t flag) override
    {
        log << QStringLiteral("watch %1 %2 %3 %4").arg(regionId).arg(watchMode).arg(count).arg(flag);
    }
    void setRegionEnabled(int32_t regionId, bool enabled) override
    {
        log << QStringLiteral("enable %1 %2").arg(regionId).arg(enabled ? 1 : 0);
    }
    void moveRegion(int32_t regionId, int32_t x, int32_t y) override
    {
        log << QStringLiteral("move %1 %2 %3").arg(regionId).arg(x).arg(y);
    }
    void spawnerAddUnit(int32_t spawnerId, int32_t kind, int32_t count) override
    {
        log << QStringLiteral("spawn %1 %2 %3").arg(spawnerId).arg(kind).arg(count);
    }

    QStringList log;
    int32_t lastEffect = 100;
};

class TestGame : public ScriptGame {
public:
    int32_t playerCount() override { return players; }
    int32_t difficulty() override { return level; }
    int32_t playerSoldier(int32_t n) override
    {
        return n >= 1 && n <= int32_t(soldiers.size()) ? soldiers[size_t(n - 1)] : 0;
    }
    void requestEnd(int32_t result) override { ends.push_back(result); }
    void showScriptError(const QString &text) override { errors << text; }

    int32_t players = 1;
    int32_t level = 0;
    std::vector<int32_t> soldiers;
    std::vector<int32_t> ends;
    QStringList errors;
};

// The engine with both layers installed, a 64 x 48 map and the named events
// going to the engine.
class ScriptTest : public ::testing::Test {
protected:
    ScriptTest() : harness(64, 48, 12345), receiver(engine)
    {
        engine.setWorld(&world);
        engine.setGame(&game);
        setWorldEvents(&receiver);
    }
    ~ScriptTest() override
    {
        setWorldEvents(nullptr);
        engine.clear();
    }

    // Starts a script given as lines (each ends with a line feed).
    bool run(const QStringList &lines) { return engine.start(lines.join(QLatin1Char('\n')) + QLatin1Char('\n')); }

    double number(const QString &name) const
    {
        const ScriptValue *v = engine.variable(name);
        EXPECT_NE(v, nullptr) << name.toStdString();
        return v ? v->number() : -12345.0;
    }

    // Ticks the script at a game time.
    bool tickAt(int32_t time)
    {
        g_gameTime = time;
        return engine.tick();
    }

    WorldHarness harness;
    ScriptEngine engine;
    TestWorld world;
    TestGame game;
    ScriptEventReceiver receiver;
};

} // namespace scripttest
