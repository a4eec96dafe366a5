#include "monster_fixture.h"
#include "world_fixture.h"

#include "world/item.h"
#include "world/monsterkinds.h"
#include "world/objectfactory.h"
#include "world/projectilekinds.h"

#include <gtest/gtest.h>

#include <functional>

using namespace monstertest;

namespace {

enum class Held { Target, LastBlocker, StatusSource };

void hold(Monster *m, Held how, int32_t id)
{
    switch (how) {
    case Held::Target: m->target = id; break;
    case Held::LastBlocker: m->lastBlocker = id; break;
    case Held::StatusSource: m->setPoison(1.0f, id); break;
    }
}

int32_t held(const Monster *m, Held how)
{
    switch (how) {
    case Held::Target: return m->target;
    case Held::LastBlocker: return m->lastBlocker;
    case Held::StatusSource: return m->statusSource;
    }
    return -1;
}

} // namespace

// Creatures may be passed over by the forget walk; each id they hold must
// still be forgotten, also after it was handed on, dropped, or the id reused.
TEST(ForgetWalkTest, CreaturesForgetEveryIdTheyHold)
{
    for (Held how : {Held::Target, Held::LastBlocker, Held::StatusSource}) {
        SCOPED_TRACE(int(how));
        World w;
        Monster *holder = creatureAt(KindZombie, 20, 20);
        Monster *other = creatureAt(KindZombie, 40, 40);
        auto *a = new worldtest::Thing;
        auto *b = new worldtest::Thing;

        hold(holder, how, a->id);
        hold(holder, how, b->id); // handed on: a is no longer held
        removeObject(a->id);
        EXPECT_EQ(held(holder, how), b->id);
        EXPECT_EQ(b->forgotten.size(), 1u); // plain objects hear of every removal

        removeObject(b->id);
        EXPECT_EQ(held(holder, how), 0);

        // The freed id comes back for a new object; held again, forgotten again.
        auto *c = new worldtest::Thing;
        hold(other, how, c->id);
        hold(holder, how, c->id);
        removeObject(c->id);
        EXPECT_EQ(held(holder, how), 0);
        EXPECT_EQ(held(other, how), 0);

        // A creature that dies holding an id no longer counts it.
        auto *d = new worldtest::Thing;
        hold(holder, how, d->id);
        removeObject(holder->id);
        hold(other, how, d->id);
        removeObject(d->id);
        EXPECT_EQ(held(other, how), 0);
    }
}

// Shots and items may be passed over as well: the owner, target, holder and
// group they hold are reached through the fields listed per id, also when
// several objects hold the id, one of them goes first, and a field whose
// owner's forget leaves it (a shot's lastBlocker) stays listed among them.
TEST(ForgetWalkTest, HeldFieldsForgetEveryIdTheyHold)
{
    const auto shot = []() -> Body * { return spawnShot<MeleeHit>(0, 20 * Cell, 20 * Cell, 0.0f, 0.0f, 0.0f); };
    const auto item = []() -> Body * { return new Aid; };
    const auto creature = []() -> Body * { return creatureAt(KindZombie, 30, 30); };
    const auto asShot = [](Body *b) { return static_cast<Projectile *>(b); };
    const auto asItem = [](Body *b) { return static_cast<Item *>(b); };
    struct Case {
        const char *name;
        std::function<Body *()> make;
        std::function<void(Body *, int32_t)> hold;
        std::function<int32_t(Body *)> held;
    };
    const Case cases[] = {
        {"shot owner", shot, [&](Body *b, int32_t id) { asShot(b)->owner = id; },
         [&](Body *b) -> int32_t { return asShot(b)->owner; }},
        {"shot target", shot, [](Body *b, int32_t id) { b->target = id; },
         [](Body *b) -> int32_t { return b->target; }},
        {"item holder", item, [&](Body *b, int32_t id) { asItem(b)->holder = id; },
         [&](Body *b) -> int32_t { return asItem(b)->holder; }},
        {"item group", item, [&](Body *b, int32_t id) { asItem(b)->group = id; },
         [&](Body *b) -> int32_t { return asItem(b)->group; }},
        {"creature target", creature, [](Body *b, int32_t id) { b->target = id; },
         [](Body *b) -> int32_t { return b->target; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        auto *gone = new worldtest::Thing;
        Body *first = c.make();
        Body *leaving = c.make();
        Body *keeper = shot();
        Body *last = c.make();
        ASSERT_TRUE(first && leaving && keeper && last);
        c.hold(first, gone->id);
        c.hold(leaving, gone->id);
        keeper->lastBlocker = gone->id;
        c.hold(last, gone->id);

        removeObject(leaving->id);
        removeObject(gone->id);
        EXPECT_EQ(c.held(first), 0);
        EXPECT_EQ(c.held(last), 0);

        // The freed id comes back for a new object: held again, forgotten again.
        auto *again = new worldtest::Thing;
        c.hold(first, again->id);
        removeObject(again->id);
        EXPECT_EQ(c.held(first), 0);
    }
}
