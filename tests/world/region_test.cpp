#include "monster_fixture.h"

#include "world/barrel.h"
#include "world/box.h"
#include "world/damage.h"
#include "world/monsterkinds.h"
#include "world/gunfx.h"
#include "world/region.h"

#include <QColor>
#include <set>

#include <gtest/gtest.h>

using namespace monstertest;

namespace {

// A region over cells 90..110 on both axes.
Region *regionOver(int32_t mode, int32_t required, bool singleShot, int32_t delay)
{
    return static_cast<Region *>(createRegion(90 * Cell, 90 * Cell, 20 * Cell, 20 * Cell, mode,
                                              required, false, singleShot, delay));
}

std::vector<int32_t> fireTimes(const EventRecorder &events, int32_t id)
{
    std::vector<int32_t> times;
    for (const auto &e : events.events)
        if (e.name == QStringLiteral("in") && e.id == id)
            times.push_back(e.time);
    return times;
}

TEST(RegionTest, DelayZeroFiresAtTheSecondTestThenEvery200ms)
{
    World w;
    EventRecorder events;
    soldierAt(100, 100);
    Region *r = regionOver(WatchTroopers, 1, false, 0);
    w.run(40); // 1000 ms
    // Tests at 25, 225, 425, ...: the count matches at the first, fires from the second.
    const std::vector<int32_t> expected = {225, 425, 625, 825};
    EXPECT_EQ(fireTimes(events, r->id), expected);
}

TEST(RegionTest, StayDelayAndLeavingRestartsIt)
{
    World w;
    EventRecorder events;
    Trooper *s = soldierAt(100, 100);
    Region *r = regionOver(WatchTroopers, 1, false, 500);
    w.run(20); // to 500: the count matched at 25, deadline 525
    EXPECT_TRUE(fireTimes(events, r->id).empty());
    w.run(1); // the test at 625 (tests at 25, 225, 425, 625)
    w.run(4);
    EXPECT_EQ(fireTimes(events, r->id), std::vector<int32_t>{625});

    // Out for one test, back in: the delay starts again.
    s->removeFromGrid();
    s->setPosition(150 * Cell, 150 * Cell);
    w.run(8); // the test at 825 finds nobody
    s->removeFromGrid();
    s->setPosition(100 * Cell, 100 * Cell);
    const size_t before = fireTimes(events, r->id).size();
    w.run(32); // tests at 1025 (count, deadline 1525), 1225, 1425, 1625 (fires)
    const std::vector<int32_t> times = fireTimes(events, r->id);
    ASSERT_GT(times.size(), before);
    EXPECT_EQ(times[before], 1625);
}

TEST(RegionTest, EdgesCountAsInside)
{
    World w;
    Region *r = regionOver(WatchTroopers, 1, false, 0);
    EXPECT_TRUE(r->contains(90 * Cell, 90 * Cell));
    EXPECT_TRUE(r->contains(110 * Cell, 110 * Cell));
    EXPECT_FALSE(r->contains(110 * Cell + 1, 100 * Cell));
    EXPECT_FALSE(r->contains(100 * Cell, 90 * Cell - 1));
}

TEST(RegionTest, SingleShotFiresOnceAndGoes)
{
    World w;
    EventRecorder events;
    soldierAt(100, 100);
    Region *r = regionOver(WatchTroopers, 1, true, 0);
    const int32_t id = r->id;
    w.run(40);
    EXPECT_EQ(events.count(QStringLiteral("in"), id), 1);
    EXPECT_EQ(objectById(id), nullptr);
}

TEST(RegionTest, DisabledRegionNeverFiresAndEnablingStartsTheDelay)
{
    World w;
    EventRecorder events;
    soldierAt(100, 100);
    Region *r = regionOver(WatchTroopers, 1, false, 0);
    r->setEnabled(false);
    w.run(80);
    EXPECT_EQ(events.count(QStringLiteral("in")), 0);
    EXPECT_EQ(r->deadline, -1);
    r->setEnabled(true);
    w.run(1); // counts: deadline now
    EXPECT_EQ(events.count(QStringLiteral("in")), 0);
    w.run(8);
    EXPECT_EQ(events.count(QStringLiteral("in")), 1);
}

// A soldier region fires when at least its count of living soldiers stands
// in it; an all-soldier one when every living soldier (at least one) does; a
// dead soldier counts for nothing, inside or out. Monster regions keep the
// exact count.
TEST(RegionTest, SoldierRegionsCountTheLivingAtLeastMonsterRegionsExactly)
{
    struct Case {
        const char *what;
        int32_t mode;
        int32_t required;
        bool everySoldier;
        int32_t alive, deadInside, outside; // living soldiers inside, dead inside, living outside
        int32_t creaturesInside;
        bool fires;
    } cases[] = {
        {"one required, two in", WatchTroopers, 1, false, 2, 0, 0, 0, true},
        {"two required, two in", WatchTroopers, 2, false, 2, 0, 0, 0, true},
        {"two required, one in, one dead in", WatchTroopers, 2, false, 1, 1, 0, 0, false},
        {"one required, only a dead one in", WatchTroopers, 1, false, 0, 1, 0, 0, false},
        {"none required, a dead one in", WatchTroopers, 0, false, 0, 1, 1, 0, true},
        {"every soldier, all in", WatchTroopers, 2, true, 2, 0, 0, 0, true},
        {"every soldier, one out", WatchTroopers, 2, true, 1, 0, 1, 0, false},
        {"every soldier, the other dead out", WatchTroopers, 2, true, 1, 0, 0, 0, true},
        {"every soldier, the other dead in", WatchTroopers, 2, true, 1, 1, 0, 0, true},
        {"every soldier, all dead in", WatchTroopers, 2, true, 0, 2, 0, 0, false},
        {"monsters: one required, two in", WatchMonsters, 1, false, 0, 0, 0, 2, false},
        {"monsters: two required, two in", WatchMonsters, 2, false, 0, 0, 0, 2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        EventRecorder events;
        int32_t cell = 92;
        for (int32_t i = 0; i < c.alive; ++i, cell += 3)
            soldierAt(cell, 100);
        for (int32_t i = 0; i < c.deadInside; ++i, cell += 3)
            soldierAt(cell, 100)->killed(nullptr);
        for (int32_t i = 0; i < c.outside; ++i)
            soldierAt(150 + 3 * i, 150);
        // The every-soldier cases with fewer soldiers than players: the
        // rest lie dead far away.
        if (c.everySoldier && c.alive + c.deadInside + c.outside < c.required)
            soldierAt(150, 140)->killed(nullptr);
        for (int32_t i = 0; i < c.creaturesInside; ++i)
            creatureAt(KindAlien, 97 + 6 * i, 104);
        Region *r = regionOver(c.mode, c.required, false, 0);
        r->everySoldier = c.everySoldier;
        w.run(10); // tests at 25 and 225: a holding count fires at the second
        EXPECT_EQ(events.count(QStringLiteral("in"), r->id) > 0, c.fires);
    }
}

TEST(RegionTest, WatchModesCountTheirGroups)
{
    // Inside: one soldier, one creature, one barrel, one dead creature, one
    // region-less object (another region). Outside: a second soldier.
    World w;
    soldierAt(100, 100);
    soldierAt(150, 150);
    creatureAt(KindAlien, 95, 105);
    WorldObject *barrel = createBarrel(KindBarrelFire);
    barrel->setPosition(105 * Cell, 95 * Cell);
    Monster *dead = creatureAt(KindZombie, 92, 92);
    dead->deathDuration = 1000000;
    applyDamage(0, dead->id, 1000.0f, 0.0f, 0.0f);
    Region *troopers = regionOver(WatchTroopers, 0, false, 0);
    Region *monsters = regionOver(WatchMonsters, 0, false, 0);
    Region *all = regionOver(WatchAll, 0, false, 0);
    w.run(1);
    EXPECT_EQ(troopers->inside.size(), 1u);
    EXPECT_EQ(monsters->inside.size(), 2u) << "the creature and the barrel, not the corpse";
    EXPECT_EQ(all->inside.size(), 3u);
}

TEST(RegionTest, ConstructionValuesAndModeZeroDefault)
{
    World w;
    Region *r = static_cast<Region *>(createRegion(2 << 16, 3 << 16, 4 << 16, 5 << 16, 0, 1, false, false, 0));
    EXPECT_EQ(r->kind, 64);
    EXPECT_EQ(r->layer, 1);
    EXPECT_EQ(r->side, 0);
    EXPECT_TRUE(r->placed);
    EXPECT_EQ(r->x, 2 << 16);
    EXPECT_EQ(r->y, 3 << 16);
    EXPECT_EQ(r->x2, 6 << 16);
    EXPECT_EQ(r->y2, 8 << 16);
    EXPECT_EQ(r->watchMode, WatchAll);
    EXPECT_EQ(r->requiredCount, 1);
    EXPECT_EQ(r->deadline, -1);
    EXPECT_EQ(r->nextCheck, 0);
    EXPECT_TRUE(r->enabled);
    r->setWatch(7, -3);
    EXPECT_EQ(r->watchMode, WatchAll);
    EXPECT_EQ(r->requiredCount, 0);
}

} // namespace

namespace {

// The colours of the glows asked for, recorded instead of made.
std::set<QRgb> g_glowColours;

int32_t recordGlow(const EffectRequest &r)
{
    if (r.type == EffectGlow)
        g_glowColours.insert(qRgba(int(r.colour.r * 255), int(r.colour.g * 255), int(r.colour.b * 255),
                                   int(r.colour.a * 255)));
    return 0;
}

} // namespace

// A visible region (an exit) marks itself with circling particles whose
// colour tells whether it can fire: the player sees the exit open.
TEST(RegionTest, AVisibleRegionsMarkersShowWhetherItIsOpen)
{
    World w;
    g_effectsOn = true;
    g_effectMaker = recordGlow;
    auto *r = static_cast<Region *>(
        createRegion(90 * Cell, 90 * Cell, 20 * Cell, 20 * Cell, WatchTroopers, 1, true, false, 0));
    ASSERT_NE(r, nullptr);
    r->setEnabled(false);
    g_glowColours.clear();
    w.run(1);
    const std::set<QRgb> closed = g_glowColours;
    r->setEnabled(true);
    g_glowColours.clear();
    w.run(1);
    const std::set<QRgb> open = g_glowColours;
    g_effectMaker = nullptr;
    g_effectsOn = false;
    ASSERT_EQ(closed.size(), 1u);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_GT(qRed(*closed.begin()), qBlue(*closed.begin())) << "closed: red";
    EXPECT_GT(qBlue(*open.begin()), qRed(*open.begin())) << "open: blue";
}
