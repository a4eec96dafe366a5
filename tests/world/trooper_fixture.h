#pragma once
// A headless world with soldiers for the soldier, item and factory tests.

#include "world/clocks.h"
#include "world/game.h"
#include "world/gun.h"
#include "world/harness.h"
#include "world/item.h"
#include "world/objectfactory.h"
#include "world/trooper.h"
#include "world/trooperrestore.h"

#include <gtest/gtest.h>

namespace troopertest {

constexpr int32_t Cell = 65536;

inline int32_t cells(double c)
{
    return int32_t(c * Cell);
}

// A 200 x 200-cell map, effects off, shared experience off, hooks cleared.
class SoldierWorld : public ::testing::Test {
protected:
    SoldierWorld() : world(200, 200, 7)
    {
        g_sharedExperience = false;
        g_playerCount = 0;
        g_weaponAutoSwitch = true;
        g_trooperHooks = TrooperHooks();
    }
    ~SoldierWorld() override { g_trooperHooks = TrooperHooks(); }

    // A soldier of the person standing at (x, y) cells, aiming to the right.
    Trooper *soldier(int32_t person, double x = 100, double y = 100)
    {
        Trooper *t = createSoldier(g_troopers.count + 1, person, GColor(1, 1, 1, 1), nullptr);
        EXPECT_NE(t, nullptr);
        t->setPosition(cells(x), cells(y));
        t->aimX = cells(x + 30);
        t->aimY = cells(y);
        return t;
    }

    // A pick-up made by the factory, lying at (x, y) cells.
    Item *pickUp(int32_t kind, double value = 0, double x = 100, double y = 100)
    {
        const double args[1] = {value};
        WorldObject *o = createObject(kind, 0, args, 1);
        EXPECT_NE(o, nullptr) << "kind " << kind;
        if (!o)
            return nullptr;
        o->setPosition(cells(x), cells(y));
        return itemById(o->id);
    }

    WorldHarness world;
};

} // namespace troopertest
