#include "monster_fixture.h"
#include "world_fixture.h"

#include "world/monsterkinds.h"
#include "world/objectfactory.h"

#include <gtest/gtest.h>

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
