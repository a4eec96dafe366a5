// Survival on the generated "maps/survival.map", headless and seeded: one
// invulnerable soldier in the middle firing at the nearest creature, and a
// log of every creature the mission makes (kind, cell, game time, health,
// what it carries). The log checks the schedules, the bat windows, the
// toughness ramp and the loot; the same seed gives the same log and world
// digest every time, with visual effects on or off.

#include "engine/pak.h"
#include "missions/missionfactory.h"
#include "missions/mtimer.h"
#include "tests/missions/survival_run.h"
#include "tests/support/test_support.h"
#include "world/box.h"
#include "world/mapground.h"

#include <cmath>

using namespace missiontest;

namespace {

const float ZombieBase[3] = {20.0f, 80.0f, 200.0f};

class SurvivalTest : public MissionFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(openPak(testsupport::runFile(QStringLiteral("pak0.pak"))));
    }
    void TearDown() override
    {
        g_map.unload();
        g_mapHooks.createSoldiers = nullptr;
        if (g_effectsOn)
            resetEffectPool();
        g_effectsOn = false;
        closeAllPaks();
    }

    RunResult play(uint32_t seed, int32_t ms, bool effects) { return playSurvival(game, seed, ms, effects); }
};

void checkLoot(const Made &m)
{
    for (const auto &item : m.items) {
        const int32_t kind = std::get<0>(item), lifetime = std::get<2>(item);
        const int32_t expected = kind == KindWeapon ? -1 : SurvivalItemLifetime; // weapons stay
        EXPECT_EQ(lifetime, expected) << "item kind " << kind << " at " << m.time;
    }
}

} // namespace

TEST_F(SurvivalTest, TheFirstMinutesFollowTheSchedules)
{
    const RunResult run = play(12345, 355000, false);
    ASSERT_FALSE(run.log.empty());
    const int32_t h = mapHeight(), w = mapWidth();
    int32_t zombies = 0, spiders = 0, bats = 0, weapons = 0, items = 0;
    for (const Made &m : run.log) {
        SCOPED_TRACE(testing::Message() << "kind " << m.kind << " at " << m.time << " ms, cell " << m.x << ", " << m.y);
        // Every creature comes in 10 cells from an edge.
        EXPECT_TRUE(m.x == 10 || m.x == w - 10 || m.y == 10 || m.y == h - 10);
        switch (m.kind) {
        case KindZombie:
            ++zombies;
            EXPECT_FALSE(m.time > 100000 && m.time < 130000);
            break;
        case KindSpider:
            ++spiders;
            if (m.time < 150000) {
                EXPECT_EQ(m.y, h - 10);
            }
            if (m.time >= 230000 && m.time <= 290000) {
                EXPECT_EQ(m.y, 10);
            }
            EXPECT_FALSE(m.time > 150000 && m.time < 230000);
            break;
        case KindBat:
            ++bats;
            EXPECT_GE(m.time, 260000);
            EXPECT_LE(m.time, 320000);
            EXPECT_EQ(m.y, h - 10);
            EXPECT_TRUE(m.items.empty() || m.items.size() == 1u) << "bats carry only a random item";
            break;
        case KindLightworm:
            break;
        default:
            ADD_FAILURE() << "unexpected kind";
        }
        checkLoot(m);
        for (const auto &item : m.items)
            (std::get<0>(item) == KindWeapon ? weapons : items)++;
    }
    EXPECT_GT(zombies, 50);
    EXPECT_GT(spiders, 50);
    EXPECT_GT(bats, 10);
    // Minute 2 hands out a slot-2 weapon; one player gets no more.
    EXPECT_EQ(weapons, 1);
    EXPECT_GT(items, 10);
}

TEST_F(SurvivalTest, SameSeedSameGameWithEffectsOnOrOff)
{
    const RunResult first = play(777, 330000, false);
    g_map.unload();
    const RunResult again = play(777, 330000, false);
    g_map.unload();
    const RunResult drawn = play(777, 330000, true);
    ASSERT_GT(first.log.size(), 100u);
    EXPECT_TRUE(first.log == again.log);
    EXPECT_TRUE(first.log == drawn.log);
    EXPECT_EQ(first.digests, again.digests);
    EXPECT_EQ(first.digests, drawn.digests);
    g_map.unload();
    const RunResult other = play(778, 100000, false);
    EXPECT_FALSE(std::equal(other.log.begin(), other.log.end(), first.log.begin()));
}

TEST_F(SurvivalTest, ThirtyMinutesOfGameTime)
{
    const RunResult run = play(4242, 1800000, false);
    ASSERT_FALSE(run.log.empty());
    int32_t late = 0;
    int32_t lastZombie = 0, lastSpider = 0;
    for (const Made &m : run.log) {
        SCOPED_TRACE(testing::Message() << "kind " << m.kind << " at " << m.time << " ms");
        checkLoot(m);
        if (m.kind == KindBat) {
            EXPECT_GE(m.time, m.batFrom);
            EXPECT_LE(m.time, m.batTo);
        }
        // Between the schedule's end and minute 15 no zombie; past it only
        // in the first 120 s of every 180 s.
        if (m.kind == KindZombie) {
            lastZombie = m.time;
            EXPECT_FALSE(m.time > 820000 && m.time < Survival::ZombieRepeatStart);
            if (m.time > Survival::ZombieRepeatStart) {
                EXPECT_LE((m.time - Survival::ZombieRepeatStart) % Survival::RepeatPeriod, Survival::ZombieRepeatLength);
            }
        }
        if (m.kind == KindSpider) {
            lastSpider = m.time;
            EXPECT_FALSE(m.time > 700000 && m.time < Survival::SpiderRepeatStart);
            if (m.time > Survival::SpiderRepeatStart) {
                EXPECT_LE((m.time - Survival::SpiderRepeatStart) % Survival::RepeatPeriod, Survival::SpiderRepeatLength);
            }
        }
        // Creatures made after 15 minutes are tougher by 0.3 a minute.
        if (m.kind == KindZombie && m.time > Survival::ToughnessStart) {
            ++late;
            const float factor = float(1.0 + 0.000005 * double(m.time - Survival::ToughnessStart));
            bool matches = false;
            for (float base : ZombieBase)
                matches = matches || std::fabs(m.health - base * factor) <= 1e-3f * base * factor;
            EXPECT_TRUE(matches) << "health " << m.health << ", factor " << factor;
        }
    }
    EXPECT_GT(late, 0);
    EXPECT_GT(lastZombie, Survival::ZombieRepeatStart);
    EXPECT_GT(lastSpider, Survival::SpiderRepeatStart);
    EXPECT_LE(run.peakObjects, MissionObjectLimit + 200);
    EXPECT_NE(trooperById(run.soldierId), nullptr);
}

// --- the routines on a bare map -----------------------------------------------------------

class SurvivalRoutines : public MissionFixture {
protected:
    SurvivalRoutines()
    {
        clearObjectTable();
        Map::resetRecords();
        g_map.allocate(120, 100);
        resetGameClocks();
        g_randomState = 99;
        EXPECT_TRUE(createMission(QStringLiteral("survival")));
        survival = dynamic_cast<Survival *>(g_mission);
        EXPECT_NE(survival, nullptr);
        g_missionHooks.creatureMade = [this](WorldObject *c) { made.push_back(c->id); };
    }

    Survival *survival = nullptr;
    std::vector<int32_t> made;
};

TEST_F(SurvivalRoutines, AZombieMadeAt1500000MsHasFourTimesTheHealth)
{
    g_gameTime = 1500000;
    WorldObject *zombie = nullptr;
    for (int32_t i = 0; i < 2000 && !zombie; ++i) {
        survival->tmslot();
        for (int32_t id : made) {
            if (WorldObject *o = objectById(id); o && o->kind == KindZombie)
                zombie = o;
        }
    }
    ASSERT_NE(zombie, nullptr);
    EXPECT_FLOAT_EQ(survival->healthFactor, 4.0f);
    const float h = zombie->health;
    EXPECT_TRUE(h == 80.0f || h == 320.0f || h == 800.0f) << h;
    EXPECT_FLOAT_EQ(zombie->meleeDamage / 4.0f, zombie->health == 80.0f ? 1.5f : (zombie->health == 320.0f ? 2.0f : 3.0f));
}

TEST_F(SurvivalRoutines, AtTheObjectCapNothingComes)
{
    std::vector<WorldObject *> filler;
    while (g_objectCount <= MissionObjectLimit)
        filler.push_back(new WorldObject(0, 0, 0));
    g_shadowColor = GColor(0.2f, 0.2f, 0.2f, 1.0f); // dark enough for lightworms
    for (int32_t t = 270000; t < 300000; t += 10) {
        g_gameTime = t;
        survival->tmslot();
    }
    EXPECT_TRUE(made.empty());
    for (WorldObject *o : filler)
        removeObject(o->id);
    for (int32_t t = 300000; t < 310000; t += 10) {
        g_gameTime = t;
        survival->tmslot();
    }
    EXPECT_FALSE(made.empty());
}

TEST_F(SurvivalRoutines, SchedulesAtTheirEdgesAndPastTheirEnds)
{
    struct Case {
        int32_t time;
        float zombieRate, zombieShare1;
        float spiderRate;
    };
    const Case cases[] = {
        {0, 1.0f, 90.0f, 1.0f},
        {50000, 1.5f, 80.0f, 1.0f + 2.0f / 3.0f},
        // The end of a record still counts; then the gap.
        {100000, 2.0f, 70.0f, 1.0f + 4.0f / 3.0f},
        {100001, 0.0f, 0.0f, 1.0f + 2.0f * 100001.0f / 150000.0f},
        {129999, 0.0f, 0.0f, 1.0f + 2.0f * 129999.0f / 150000.0f},
        {130000, 1.0f, 80.0f, 1.0f + 2.0f * 130000.0f / 150000.0f},
        {160000, 1.25f, 80.0f, 0.0f},
        {820000, 5.0f, 40.0f, 0.0f},
        {850000, 0.0f, 0.0f, 0.0f},
        // Past the records: windows at the last record's rates and shares.
        {900000, 4.0f, 80.0f, 0.0f},
        {960000, 4.5f, 60.0f, 0.0f},
        {1030000, 0.0f, 0.0f, 0.0f},
        {1080000, 4.0f, 80.0f, 0.0f},
        {1230000, 0.0f, 0.0f, 5.5f},
        {1270000, 4.0f + 1.0f / 12.0f, 80.0f - 40.0f / 12.0f, 0.0f},
        {1380000, 5.0f, 40.0f, 4.0f},
        {1390000, 0.0f, 0.0f, 4.5f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.time);
        const Survival::Wave z = survival->zombieWave(c.time);
        EXPECT_NEAR(z.rate, c.zombieRate, 1e-4f);
        if (c.zombieRate > 0.0f) {
            EXPECT_NEAR(z.share1, c.zombieShare1, 1e-3f);
        }
        EXPECT_NEAR(survival->spiderWave(c.time).rate, c.spiderRate, 1e-4f);
    }
    EXPECT_EQ(survival->spiderWave(100000).edge, 3);
    EXPECT_EQ(survival->spiderWave(230000).edge, 2);
    EXPECT_EQ(survival->spiderWave(450000).edge, 0);
    EXPECT_EQ(survival->spiderWave(650000).edge, 1);
}

TEST_F(SurvivalRoutines, TheLastSecondOfAMinuteHandsOutWhatIsLeft)
{
    // Minute 3 with 2 grenades left, 30 s to go: one in fifteen.
    WorldObject *box = nullptr;
    int32_t given = 0;
    for (int32_t i = 0; i < 3000; ++i) {
        g_gameTime = 210000;
        survival->lootTable[3][Survival::ColGrenades] = 2;
        survival->lootTable[3][Survival::ColBullets2] = 0;
        survival->lootTable[2][Survival::ColGiven] = 1;
        box = createBox();
        survival->equip(box);
        if (survival->lootTable[3][Survival::ColGrenades] == 1)
            ++given;
        removeObject(box->id);
    }
    EXPECT_GT(given, 140);
    EXPECT_LT(given, 260);

    // In the last second the odds are 0: the item goes with no draw.
    g_gameTime = 239500;
    survival->lootTable[3][Survival::ColGrenades] = 1;
    box = createBox();
    survival->equip(box);
    EXPECT_EQ(survival->lootTable[3][Survival::ColGrenades], 0);
    const CarriedGroup *g = groupById(box->carriedGroup);
    ASSERT_NE(g, nullptr);
    bool grenade = false;
    for (int32_t id : g->members()) {
        const auto *b = dynamic_cast<const Bullets *>(itemById(id));
        grenade = grenade || (b && b->value == GrenadeSlot && b->lifetime == SurvivalItemLifetime);
    }
    EXPECT_TRUE(grenade);

    // Past minute 20 the schedule has no row: nothing from it, no crash.
    g_gameTime = 1300000;
    for (int32_t i = 0; i < 100; ++i) {
        box = createBox();
        survival->equip(box);
        const CarriedGroup *group = groupById(box->carriedGroup);
        if (group) {
            for (int32_t id : group->members())
                EXPECT_EQ(itemById(id)->kind, KindBullets);
        }
        removeObject(box->id);
    }
}

TEST_F(SurvivalRoutines, TheLightwormsFadeToTheirPeriodsColour)
{
    g_gameTime = 0;
    survival->tmslot();
    EXPECT_EQ(survival->shadowTarget(), GColor(0.4f, 0.4f, 7.0f, 1.0f));
    EXPECT_FLOAT_EQ(survival->fadeSpeed(), 0.01f);
    EXPECT_TRUE(survival->shadowTimer()->isRunning());
    g_gameTime = 7 * 120000 + 5;
    survival->tmslot();
    EXPECT_EQ(survival->shadowTarget(), GColor(0.1f, 0.1f, 0.3f, 1.0f));
    // From the eighth period on: a random colour.
    g_gameTime = 8 * 120000;
    survival->tmslot();
    const GColor c = survival->shadowTarget();
    EXPECT_EQ(c.a, 1.0f);
    EXPECT_TRUE(c.r >= 0.0f && c.r < 1.0f && c.g >= 0.0f && c.g < 1.0f && c.b >= 0.0f && c.b < 1.0f);
    EXPECT_EQ(survival->lightIndex, 8);
}

TEST_F(SurvivalRoutines, SchedulesHoldUpToTheEndOfTheClock)
{
    // The last repeating zombie window opens at 2147400000 and would end
    // past the 32-bit clock: it is open to the clock's last millisecond.
    struct Case {
        int32_t time;
        float zombieRate;
    };
    const Case cases[] = {
        {2147339999, 5.0f - 1.0f / 120000.0f},
        {2147399999, 0.0f},
        {2147400000, 4.0f},
        {2147483000, 4.0f + 83000.0f / 120000.0f},
        {INT32_MAX, 4.0f + 83647.0f / 120000.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_NEAR(survival->zombieWave(c.time).rate, c.zombieRate, 1e-4f);
    }

    // A bat window that closes near the end of the clock puts the next one
    // after it (or at its very end), never back at the start of the game.
    for (const int32_t time : {INT32_MAX - 200000, INT32_MAX - 100000, INT32_MAX - 1}) {
        SCOPED_TRACE(time);
        survival->batFrom = survival->batTo = time - 1;
        g_gameTime = time;
        survival->batRoutine();
        EXPECT_GT(survival->batFrom, time);
        EXPECT_GE(survival->batTo, survival->batFrom);
    }

    // The routines run on to the clock's end.
    for (int32_t time = INT32_MAX - 300000; time < INT32_MAX - 10; time += 10) {
        g_gameTime = time;
        survival->tmslot();
    }
    EXPECT_FALSE(made.empty());
}
