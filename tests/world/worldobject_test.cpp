/*
 * Tests for the world object table, status effects, death, grid stamping and carried groups,
 * driven through a WorldHarness that each test builds fresh. Objects are made with new and belong
 * to the table from then on; tests end them through removeObject, requestRemoval, ticks or
 * clearObjectTable, never delete. Events and Groups plug into the world's global hooks for as long
 * as the local variable lives, logging what the world tells them. GridModel replays the stamping
 * rules on its own array so the real grid can be compared cell by cell after every step.
 */
#include "world_fixture.h"

#include "world/clocks.h"
#include "world/events.h"
#include "world/geometry.h"
#include "world/harness.h"
#include "world/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace worldtest;

namespace {

// Follows allNext from g_allObjects.head until an id of 0, so 0 is the list's end and never a live
// id; the order is the list's own, newest first as the tests show.
std::vector<int32_t> allIds()
{
    std::vector<int32_t> ids;
    for (int32_t i = g_allObjects.head; i; i = objectById(i)->allNext)
        ids.push_back(i);
    return ids;
}

// Records the named events and lets a test act on them.
class Events : public WorldEvents {
public:
    // Installing in the constructor and clearing in the destructor makes the hook last exactly as
    // long as the local Events.
    Events() { setWorldEvents(this); }
    ~Events() override { setWorldEvents(nullptr); }
    // Each entry is the event name, the object id, the value behind first or -1 when first is
    // null, and 1 or 0 for whether second was given; a death of object 5 with first pointing at 5
    // and no second logs "death 5 5 0".
    void emitEvent(int32_t objectId, const QString &event, const int32_t *first, const int32_t *second) override
    {
        log.push_back(event + QStringLiteral(" %1 %2 %3").arg(objectId).arg(first ? *first : -1).arg(second ? 1 : 0));
        if (onEvent)
            onEvent(objectId, event);
    }
    // Logged alongside the events so a test can check that dropping an object's events comes right
    // after its death event.
    void dropObjectEvents(int32_t objectId) override { log.push_back(QStringLiteral("drop %1").arg(objectId)); }
    void notifyItemTaken(int32_t) override {}
    void notifyElementBroken(const QString &name) override { log.push_back(QStringLiteral("broken ") + name); }
    WorldObject *queryMissionObject(int32_t, int32_t) override { return nullptr; }

    std::vector<QString> log;
    std::function<void(int32_t, const QString &)> onEvent;
};

// Carried groups as the item classes will make them: a group object whose
// destructor removes its members.
class Group : public WorldObject {
public:
    // Groups::drop recognises groups by this kind value, 37, when it scans the table.
    Group() : WorldObject(37, 2, 0) {}
    // Each id is popped before removeObject runs, so anything that scans members during that
    // removal no longer finds the member being removed.
    ~Group() override
    {
        ++destroyed;
        while (!members.empty()) {
            const int32_t m = members.back();
            members.pop_back();
            removeObject(m);
        }
    }
    std::vector<int32_t> members;
    // Owner id recorded by adopt; join touches the object with this id, and with 0 objectById
    // gives null so no touch happens.
    int32_t holder = 0;
    // Counts destructor runs over all groups; tests set it to 0 first because it outlives each
    // harness.
    static int destroyed;
};
int Group::destroyed = 0;

class Groups : public CarriedGroups {
public:
    Groups() { g_carriedGroups = this; }
    ~Groups() override { g_carriedGroups = nullptr; }
    WorldObject *makeGroup() override { return new Group; }
    // The group leaves the grid and remembers its owner, which join later reads.
    void adopt(WorldObject *group, int32_t ownerId) override
    {
        group->removeFromGrid();
        static_cast<Group *>(group)->holder = ownerId;
    }
    // The member leaves the grid, is appended to the group's list, and the group's holder, if it
    // still exists, is touched with the member's id.
    void join(WorldObject *object, int32_t groupId) override
    {
        object->removeFromGrid();
        static_cast<Group *>(objectById(groupId))->members.push_back(object->id);
        if (WorldObject *holder = objectById(static_cast<Group *>(objectById(groupId))->holder))
            holder->touch(object->id);
    }
    int32_t memberCount(int32_t groupId) override
    {
        return int32_t(static_cast<Group *>(objectById(groupId))->members.size());
    }
    int32_t member(int32_t groupId, int32_t index) override
    {
        // Members are indexed in the order they joined.
        return static_cast<Group *>(objectById(groupId))->members[size_t(index)];
    }
    // Erases the member from every kind-37 object rather than from one group, then moves it to (x,
    // y); the angles are kept so the scatter test can check the spread.
    void drop(int32_t memberId, int32_t x, int32_t y, float angle) override
    {
        for (int32_t g = g_allObjects.head; g; g = objectById(g)->allNext) {
            if (objectById(g)->kind == 37) {
                auto &m = static_cast<Group *>(objectById(g))->members;
                m.erase(std::remove(m.begin(), m.end(), memberId), m.end());
            }
        }
        objectById(memberId)->setPosition(x, y);
        drops.push_back(angle);
    }
    std::vector<float> drops;
};

// A carrier that, like the soldier, removes its group in its own destructor.
class Carrier : public Thing {
public:
    // Dropping in the destructor means removing a carrier also removes its group, which the group
    // tests count.
    ~Carrier() override { dropCarriedGroup(); }
};

} // namespace

// Ids 1, 2, 3 are handed out; freeing 2 then 1 leaves 1 on top of the free list, so the next ids
// are 1, then 2, then the fresh 4. The table has 9999 usable ids, so the free list holds 9999 - 4.
TEST(ObjectTable, LastFreedIdIsUsedFirst)
{
    WorldHarness world(64, 64, 1);
    auto *a = new Thing, *b = new Thing, *c = new Thing;
    EXPECT_EQ(a->id, 1);
    EXPECT_EQ(b->id, 2);
    EXPECT_EQ(c->id, 3);
    removeObject(2);
    removeObject(1);
    EXPECT_EQ(objectById(2), nullptr);
    EXPECT_EQ((new Thing)->id, 1);
    EXPECT_EQ((new Thing)->id, 2);
    EXPECT_EQ((new Thing)->id, 4);
    EXPECT_EQ(g_objectCount, 4);
    EXPECT_EQ(g_objectFreeList.count, 9999 - 4);
}

// Objects are put at the head of each list, so a, b, c gives c, b, a with a as tail. setLayer
// moves a to the head of layer 3's list, and removing c leaves a alone there.
TEST(ObjectTable, ListsAreNewestFirstAndFollowLayerChanges)
{
    WorldHarness world(64, 64, 1);
    auto *a = new Thing(1, 1);
    auto *b = new Thing(2, 1);
    auto *c = new Thing(1, 3);
    EXPECT_EQ(allIds(), (std::vector<int32_t>{c->id, b->id, a->id}));
    EXPECT_EQ(g_allObjects.tail, a->id);
    EXPECT_EQ(g_sideLists[1].count, 2);
    EXPECT_EQ(g_sideLists[1].head, c->id);
    EXPECT_EQ(g_sideLists[2].head, b->id);
    EXPECT_EQ(g_layerLists[1].count, 2);
    a->setLayer(3);
    EXPECT_EQ(g_layerLists[1].count, 1);
    EXPECT_EQ(g_layerLists[3].count, 2);
    EXPECT_EQ(g_layerLists[3].head, a->id);
    removeObject(c->id);
    EXPECT_EQ(g_layerLists[3].head, a->id);
    EXPECT_EQ(g_layerLists[3].tail, a->id);
    EXPECT_EQ(g_sideLists[1].count, 1);
    EXPECT_EQ(allIds(), (std::vector<int32_t>{b->id, a->id}));
}

// Removing a clears b's statusSource, which was a, but leaves c's, which is b; every surviving
// object is told to forget a exactly once.
TEST(ObjectTable, DestructionMakesEveryObjectForget)
{
    WorldHarness world(64, 64, 1);
    auto *a = new Thing, *b = new Thing, *c = new Thing;
    b->setFire(1.0f, a->id);
    c->setPoison(1.0f, b->id);
    const int32_t gone = a->id;
    removeObject(gone);
    EXPECT_EQ(b->statusSource, 0);
    EXPECT_EQ(c->statusSource, b->id);
    EXPECT_EQ(b->forgotten, std::vector<int32_t>{gone});
    EXPECT_EQ(c->forgotten, std::vector<int32_t>{gone});
}

// The walk must hold up when an update removes another object: removing the one due next skips it,
// removing itself or one already updated leaves the order alone, and the cursor is back at 0 once
// the tick ends.
TEST(ObjectTable, UpdateWalkSurvivesDeletionsDuringIt)
{
    struct Case {
        const char *name;
        int remover;      // index of the object whose update removes
        int removed;      // index of the object it removes
        std::vector<int> updated; // indices updated, in order
    } cases[] = {
        // Objects 0..3 are made in order, so the walk runs 3, 2, 1, 0.
        {"the next one", 2, 1, {3, 2, 0}},
        {"itself", 2, 2, {3, 2, 1, 0}},
        {"an earlier one", 1, 3, {3, 2, 1, 0}},
        {"the last one", 3, 0, {3, 2, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WorldHarness world(64, 64, 1);
        std::vector<Thing *> things;
        std::vector<int32_t> ids;
        std::vector<int> order;
        for (int i = 0; i < 4; ++i) {
            things.push_back(new Thing);
            ids.push_back(things.back()->id);
        }
        for (int i = 0; i < 4; ++i)
            things[size_t(i)]->onUpdate = [&order, i](Thing *) { order.push_back(i); };
        const int32_t victim = ids[size_t(c.removed)];
        // Replaces the remover's recorder after the loop, so it records its own index and then
        // removes the victim.
        things[size_t(c.remover)]->onUpdate = [&order, i = c.remover, victim](Thing *) {
            order.push_back(i);
            removeObject(victim);
        };
        world.tick();
        EXPECT_EQ(order, c.updated);
        EXPECT_EQ(objectById(victim), nullptr);
        EXPECT_EQ(g_objectCount, 3);
        EXPECT_EQ(g_updateCursor, 0);
    }
}

// A requested removal leaves the object reachable until the next tick's update does it.
TEST(ObjectTable, RemoveRequestedGoesAtTheNextUpdate)
{
    WorldHarness world(64, 64, 1);
    auto *a = new Thing;
    const int32_t id = a->id;
    a->requestRemoval();
    EXPECT_EQ(objectById(id), a);
    world.tick();
    EXPECT_EQ(objectById(id), nullptr);
}

// Ids 1 to ObjectTableSize - 1 fill the table; one more object gets id 0, is not counted, and
// deleting it through unique_ptr changes nothing. Freeing 5000 makes it the next id handed out.
TEST(ObjectTable, FullTableGivesNoIdAndLinksNothing)
{
    WorldHarness world(64, 64, 1);
    for (int i = 1; i < ObjectTableSize; ++i)
        new Thing;
    EXPECT_TRUE(objectTableFull());
    EXPECT_EQ(g_objectCount, 9999);
    std::unique_ptr<Thing> extra(new Thing);
    EXPECT_EQ(extra->id, 0);
    EXPECT_EQ(g_objectCount, 9999);
    EXPECT_EQ(objectById(0), nullptr);
    extra.reset();
    EXPECT_EQ(g_objectCount, 9999);
    removeObject(5000);
    EXPECT_EQ((new Thing)->id, 5000);
}

// Clearing empties every list and resets the free list, so ids start at 1 again even though 4 and
// 7 were freed first and would otherwise be reused.
TEST(ObjectTable, ResetAfterClearHandsOutIdsFromOne)
{
    WorldHarness world(64, 64, 1);
    for (int i = 0; i < 10; ++i)
        new Thing;
    removeObject(4);
    removeObject(7);
    clearObjectTable();
    EXPECT_EQ(g_objectCount, 0);
    EXPECT_EQ(g_allObjects.head, 0);
    for (int l = 0; l < LayerCount; ++l)
        EXPECT_EQ(g_layerLists[l].count, 0);
    EXPECT_EQ((new Thing)->id, 1);
    EXPECT_EQ((new Thing)->id, 2);
}

// The cases fit the rule: the new value is the larger of the old value and min(old + amount, 2 *
// amount). For 7 + 3 the cap of 6 is below 7, so 7 stays. Each call sets statusSource, so the last
// one, 44, wins.
TEST(Status, RaiseIsCappedAtTwiceTheAmount)
{
    WorldHarness world(64, 64, 1);
    const struct {
        float before, amount, after;
    } cases[] = {{5, 3, 6}, {4, 3, 6}, {0, 3, 3}, {1, 3, 4}, {6, 3, 6}, {7, 3, 7}, {2, 0, 2}};
    for (const auto &c : cases) {
        auto *t = new Thing;
        t->fire = c.before;
        t->poison = c.before;
        t->freeze = c.before;
        t->setFire(c.amount, 42);
        EXPECT_EQ(t->statusSource, 42);
        t->setPoison(c.amount, 43);
        t->setFreeze(c.amount, 44);
        EXPECT_FLOAT_EQ(t->fire, c.after) << c.before << " + " << c.amount;
        EXPECT_FLOAT_EQ(t->poison, c.after);
        EXPECT_FLOAT_EQ(t->freeze, c.after);
        EXPECT_EQ(t->statusSource, 44);
    }
}

TEST(Status, DecayAndBurningPerTick)
{
    // One 25 ms tick: each status loses 25 * max(value, 1) * 0.0001; fire
    // above 0.41 then burns 25 * fire * 0.05, poison 25 * poison * 0.1.
    const struct {
        float fire, poison, freeze;
        double fireAfter, poisonAfter, freezeAfter, loss;
    } cases[] = {
        {0.41f, 0, 0, 0.4075, 0, 0, 0},
        {0.42f, 0, 0, 0.4175, 0, 0, 25 * 0.4175 * 0.05},
        {10, 0, 0, 9.975, 0, 0, 25 * 9.975 * 0.05},
        {0.001f, 0, 0, 0, 0, 0, 0},
        {0, 0.5f, 0, 0, 0.4975, 0, 25 * 0.4975 * 0.1},
        {0, 0.002f, 0, 0, 0, 0, 0},
        {0, 0, 2, 0, 0, 1.995, 0},
        {3, 3, 3, 2.9925, 2.9925, 2.9925, 25 * 2.9925 * 0.05 + 25 * 2.9925 * 0.1},
    };
    // Each case gets its own harness. Fire 0.42 decays by 25 * 1 * 0.0001 = 0.0025 to 0.4175,
    // which is above 0.41, so health drops by 25 * 0.4175 * 0.05, about 0.522; fire 0.001 would
    // fall below zero and ends at 0.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.fire << " " << c.poison << " " << c.freeze);
        WorldHarness world(64, 64, 1);
        auto *t = new Thing;
        t->health = 1000.0f;
        t->fire = c.fire;
        t->poison = c.poison;
        t->freeze = c.freeze;
        world.tick();
        EXPECT_NEAR(t->fire, c.fireAfter, 1e-5);
        EXPECT_NEAR(t->poison, c.poisonAfter, 1e-5);
        EXPECT_NEAR(t->freeze, c.freezeAfter, 1e-5);
        EXPECT_NEAR(1000.0 - t->health, c.loss, 1e-3);
    }
}

// Fire 10 burns about 12.5 health in the first tick, far past health 1, so the second tick checks
// that no second death follows. The soldier source is credited with the kill and the 30
// experience.
TEST(Status, BurningToDeathRaisesDeathOnceWithCredit)
{
    WorldHarness world(64, 64, 1);
    Events events;
    auto *source = new Soldier;
    auto *t = new Thing;
    t->health = 1.0f;
    t->experienceValue = 30.0f;
    t->setFire(10.0f, source->id);
    world.tick();
    world.tick();
    EXPECT_EQ(t->deaths, 1);
    EXPECT_EQ(t->lastKiller, source->id);
    EXPECT_EQ(source->kills, 1);
    EXPECT_FLOAT_EQ(source->experience, 30.0f);
    const QString death = QStringLiteral("death %1 %1 0").arg(t->id);
    EXPECT_EQ(std::count(events.log.begin(), events.log.end(), death), 1);
    auto at = std::find(events.log.begin(), events.log.end(), death);
    ASSERT_NE(at, events.log.end());
    ASSERT_NE(at + 1, events.log.end());
    EXPECT_EQ(*(at + 1), QStringLiteral("drop %1").arg(t->id));
}

// The damage call takes t from health 5 to dead; removing it from inside its own death handler
// only sets removeRequested, while the unrelated object goes at once. The next tick completes the
// removal, leaving the table empty.
TEST(Death, HandlerRemovingTheDyingObjectIsDeferred)
{
    WorldHarness world(64, 64, 1);
    Events events;
    auto *t = new Thing;
    auto *other = new Thing;
    const int32_t id = t->id, otherId = other->id;
    events.onEvent = [&](int32_t objectId, const QString &event) {
        if (event == QLatin1String("death")) {
            removeObject(objectId);
            removeObject(otherId); // not busy: goes at once
        }
    };
    t->health = 5.0f;
    applyDamage(0, id, 10.0f, 0.0f, 500.0f);
    // Still there after its death; the other one went at once.
    ASSERT_EQ(objectById(id), t);
    EXPECT_TRUE(t->removeRequested);
    EXPECT_EQ(objectById(otherId), nullptr);
    world.tick();
    EXPECT_EQ(objectById(id), nullptr);
    EXPECT_EQ(g_objectCount, 0);
}

// The map is 64 by 48 cells. A footprint of 1 at cell 0 would reach cell -1, and at 63 it would
// reach 64, so both fail; at 62.5, 46.5 it covers 61 to 63 and 45 to 47, which fit. m covers cells
// 9 to 11, so a footprint of 1 at 12 overlaps it unless m's id is passed or another layer is
// asked; at 13 it covers 12 to 14 and is clear.
TEST(Grid, CanPlaceAtTheBorder)
{
    WorldHarness world(64, 48, 1);
    EXPECT_FALSE(WorldObject::canPlace(0, 0, 1, 0, 0));
    EXPECT_TRUE(WorldObject::canPlace(0, 0, 0, 0, 0));
    EXPECT_TRUE(WorldObject::canPlace(cells(62.5), cells(46.5), 1, 0, 0));
    EXPECT_FALSE(WorldObject::canPlace(cells(63), cells(40), 1, 0, 0));
    EXPECT_FALSE(WorldObject::canPlace(cells(-1), cells(10), 0, 0, 0));
    auto *m = new Mover(0, 1);
    m->setPosition(cells(10.5), cells(10.5));
    EXPECT_FALSE(WorldObject::canPlace(cells(12), cells(10), 1, 0, 0));
    EXPECT_TRUE(WorldObject::canPlace(cells(12), cells(10), 1, 0, m->id));
    EXPECT_TRUE(WorldObject::canPlace(cells(12), cells(10), 1, 1, 0));
    EXPECT_TRUE(WorldObject::canPlace(cells(13), cells(10), 1, 0, 0));
}

// Off-map positions still count as placed, with cellX and cellY from the shifted coordinate, and
// the stamp is clipped: footprint 3 at (31, 31) stamps 28 to 31 in each axis, 16 cells, while
// (-10, -10) stamps none. Removal clears every stamped cell.
TEST(Grid, StampIsClippedToTheMapAndClearsOnlyOwnCells)
{
    WorldHarness world(32, 32, 1);
    const struct {
        double x, y;
    } spots[] = {{1, 1}, {-10, -10}, {31, 31}, {40, 5}, {5, -3}, {-30000, 30000}};
    for (const auto &s : spots) {
        SCOPED_TRACE(testing::Message() << s.x << "," << s.y);
        auto *m = new Mover(0, 3);
        m->setPosition(cells(s.x), cells(s.y));
        EXPECT_TRUE(m->placed);
        EXPECT_EQ(m->cellX, cells(s.x) >> 16);
        EXPECT_EQ(m->cellY, cells(s.y) >> 16);
        int stamped = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                stamped += g_map.cell(x, y, 0) == m->id;
        int expected = 0;
        for (int y = m->cellY - 3; y <= m->cellY + 3; ++y)
            for (int x = m->cellX - 3; x <= m->cellX + 3; ++x)
                expected += x >= 0 && y >= 0 && x < 32 && y < 32;
        EXPECT_EQ(stamped, expected);
        removeObject(m->id);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                ASSERT_EQ(g_map.cell(x, y, 0), 0);
    }
    // Overlapping stamps: leaving clears only the cells that still hold its id.
    auto *a = new Mover(0, 2);
    // a at 10 covers 8 to 12, b at 12 covers 10 to 14 and overwrites 10 to 12, so a leaving clears
    // only 8 and 9.
    auto *b = new Mover(0, 2);
    a->setPosition(cells(10), cells(10));
    b->setPosition(cells(12), cells(10));
    a->removeFromGrid();
    EXPECT_EQ(g_map.cell(11, 10, 0), b->id);
    EXPECT_EQ(g_map.cell(9, 10, 0), 0);
    EXPECT_EQ(g_map.cell(14, 10, 0), b->id);
}

// A plain model of the stamping rules on its own grid: a stamp writes the id
// over the clipped footprint, leaving clears only the cells holding the id.
class GridModel {
public:
    // Cells are stored row by row, starting all 0.
    GridModel(int w, int h) : m_w(w), m_h(h), m_cells(size_t(w * h), 0) {}
    // own false writes the id over the clipped square; own true is leaving, which zeroes only the
    // cells still holding the id.
    void stamp(int32_t id, int cx, int cy, int fp, bool own)
    {
        for (int y = std::max(cy - fp, 0); y <= std::min(cy + fp, m_h - 1); ++y)
            for (int x = std::max(cx - fp, 0); x <= std::min(cx + fp, m_w - 1); ++x) {
                int32_t &c = m_cells[size_t(y * m_w + x)];
                if (!own)
                    c = id;
                else if (c == id)
                    c = 0;
            }
    }
    // ASSERT_EQ only returns from this helper, so the caller must check HasFatalFailure to stop.
    void expectSame(int step) const
    {
        for (int y = 0; y < m_h; ++y)
            for (int x = 0; x < m_w; ++x)
                ASSERT_EQ(g_map.cell(x, y, 0), m_cells[size_t(y * m_w + x)])
                    << "cell " << x << "," << y << " after step " << step;
    }

private:
    int m_w, m_h;
    std::vector<int32_t> m_cells;
};

TEST(Grid, MovesWriteWhatLeavingAndStampingWould)
{
    // Overlapping movers, moves of every size, jumps that leave old stamps
    // behind, footprint changes and moves over the map's edges: after every
    // step the grid is what leaving and stamping again makes of it.
    constexpr int W = 40, H = 30;
    WorldHarness world(W, H, 7);
    GridModel model(W, H);
    std::vector<Mover *> movers;
    for (int i = 0; i < 6; ++i) {
        auto *m = new Mover(0, 1 + i % 3);
        const int cx = 5 + 6 * i, cy = 5 + 3 * i;
        m->setPosition(cells(cx + 0.5), cells(cy + 0.5));
        model.stamp(m->id, cx, cy, m->footprint, false);
        movers.push_back(m);
    }
    uint32_t seed = 12345;
    // A fixed-seed linear congruential step keeps the 3000 steps the same on every run; it returns
    // a value from 0 to n - 1.
    const auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % uint32_t(n));
    };
    for (int step = 0; step < 3000; ++step) {
        Mover *m = movers[size_t(next(int(movers.size())))];
        const int what = next(20);
        // Of 20 outcomes, 0 restamps, 1 jumps, 2 leaves and restamps, 3 changes the footprint, 4
        // to 11 move up to 2 cells and 12 to 19 up to 9.
        if (what == 0) {
            // Stamped again where it stands (over whatever moved onto it).
            m->setPosition(m->x, m->y);
            model.stamp(m->id, m->cellX, m->cellY, m->footprint, false);
        } else if (what == 1) {
            // A jump without leaving: the old cells keep the id.
            const int cx = next(W + 6) - 3, cy = next(H + 6) - 3;
            m->setPosition(cells(cx + 0.5), cells(cy + 0.5));
            model.stamp(m->id, cx, cy, m->footprint, false);
        } else if (what == 2) {
            m->removeFromGrid();
            model.stamp(m->id, m->cellX, m->cellY, m->footprint, true);
            m->setPosition(m->x, m->y);
            model.stamp(m->id, m->cellX, m->cellY, m->footprint, false);
        } else if (what == 3) {
            // The footprint grows or shrinks while it stands.
            m->footprint = 1 + next(4);
        } else {
            const int reach = what < 12 ? 2 : 9;
            // Clamping to -4 through W + 3 lets footprints run partly or wholly off each edge.
            const int cx = std::clamp(m->cellX + next(2 * reach + 1) - reach, -4, W + 3);
            const int cy = std::clamp(m->cellY + next(2 * reach + 1) - reach, -4, H + 3);
            // moveOnGrid must end exactly like leaving the old square and stamping the new one.
            model.stamp(m->id, m->cellX, m->cellY, m->footprint, true);
            m->moveOnGrid(cells(cx + 0.5), cells(cy + 0.5));
            model.stamp(m->id, cx, cy, m->footprint, false);
        }
        model.expectSame(step);
        // Stops at the first mismatch instead of running the rest of the steps.
        if (testing::Test::HasFatalFailure())
            return;
    }
}

// a with footprint 2 at cell 20 covers 18 to 22, and b at 21, 21 sits inside it. The step is
// blocked: a stays in cell 20, records b as blocker and one collision, and hitObject is never
// called.
TEST(Grid, StampedOverCellsStillBlockAMove)
{
    // B is stamped over a cell inside A's footprint, away from its edges:
    // the walk of A's leading edge does not meet it, the new footprint
    // still covers it, and B blocks the step.
    WorldHarness world(64, 64, 1);
    auto *a = new Mover(0, 2);
    auto *b = new Mover(0, 0);
    a->setPosition(cells(20.5), cells(20.5));
    b->setPosition(cells(21.5), cells(21.5));
    a->velocityX = 1.0f * Cell / 25.0f;
    a->update();
    EXPECT_EQ(a->cellX, 20);
    EXPECT_EQ(a->lastBlocker, b->id);
    EXPECT_EQ(a->collisionCount, 1);
    EXPECT_EQ(a->objectHits, 0);
    // Without B the same step is taken.
    b->removeFromGrid();
    // b's stamp had overwritten a's cell, so a is stamped again and given the same velocity before
    // the second, unblocked step.
    a->setPosition(a->x, a->y);
    a->velocityX = 1.0f * Cell / 25.0f;
    a->update();
    EXPECT_EQ(a->cellX, 21);
}

// Both ways of adding join the same group; removing the carrier destroys that group once, and its
// destructor removes both items, leaving the table empty.
TEST(Carried, GroupIsRemovedOnceWithItsMembers)
{
    WorldHarness world(64, 64, 1);
    Groups groups;
    Group::destroyed = 0;
    auto *carrier = new Carrier;
    auto *item1 = new Thing, *item2 = new Thing;
    carrier->addCarried(item1);
    carrier->addCarriedById(item2->id);
    const int32_t group = carrier->carriedGroup;
    ASSERT_NE(group, 0);
    EXPECT_EQ(static_cast<Group *>(objectById(group))->members.size(), 2u);
    removeObject(carrier->id);
    EXPECT_EQ(Group::destroyed, 1);
    EXPECT_EQ(objectById(group), nullptr);
    EXPECT_EQ(g_objectCount, 0);
}

// Setting a new group destroys the old one together with its member and has the new group adopted,
// so only the carrier and the new group remain.
TEST(Carried, ReplacingTheGroupRemovesTheOldOne)
{
    WorldHarness world(64, 64, 1);
    Groups groups;
    Group::destroyed = 0;
    auto *carrier = new Thing;
    carrier->addCarried(new Thing);
    const int32_t first = carrier->carriedGroup;
    auto *second = new Group;
    carrier->setCarriedGroup(second->id);
    EXPECT_EQ(Group::destroyed, 1);
    EXPECT_EQ(objectById(first), nullptr);
    EXPECT_EQ(second->holder, carrier->id);
    EXPECT_EQ(g_objectCount, 2);
}

// The start angle is 19 * TwoPi / 1000, each later member is TwoPi / 3 further on, and every
// dropped member has left the group.
TEST(Carried, ScatterSpreadsMembersEvenlyFromARandomStart)
{
    WorldHarness world(64, 64, 99);
    Groups groups;
    auto *carrier = new Thing;
    carrier->setPosition(cells(30), cells(30));
    for (int i = 0; i < 3; ++i)
        carrier->addCarried(new Thing);
    g_randomState = 0;
    gameRandom(10); // the next gameRandom(1000) is 19
    carrier->die(nullptr);
    ASSERT_EQ(groups.drops.size(), 3u);
    const float start = 19.0f * TwoPi * 0.001f;
    EXPECT_NEAR(groups.drops[0], start, 1e-5);
    EXPECT_NEAR(groups.drops[1] - groups.drops[0], TwoPi / 3, 1e-5);
    EXPECT_NEAR(groups.drops[2] - groups.drops[1], TwoPi / 3, 1e-5);
    EXPECT_EQ(static_cast<Group *>(objectById(carrier->carriedGroup))->members.size(), 0u);
}

// Carriers are destroyed during the clear and drop their groups while the table is being emptied;
// the count still reaches 0 and ids restart at 1.
TEST(Carried, ClearingTheTableWithCarriersIsClean)
{
    WorldHarness world(64, 64, 1);
    Groups groups;
    for (int i = 0; i < 20; ++i) {
        auto *carrier = new Carrier;
        carrier->addCarried(new Thing);
        carrier->addCarried(new Mover);
        new Thing;
    }
    clearObjectTable();
    EXPECT_EQ(g_objectCount, 0);
    EXPECT_EQ((new Thing)->id, 1);
}
