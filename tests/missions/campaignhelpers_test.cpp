// The shared campaign helpers that episode 1 does not reach in full: the
// preset choosers at their thresholds, the experience pool, endless waves,
// the trigger region convention, doors and spawners.

#include "missions/campaign.h"
#include "missions/mtimer.h"
#include "tests/missions/mission_driver.h"
#include "world/effect.h"

#include <set>

using namespace missiontest;

namespace {

// A campaign mission of no episode's, on whatever map is loaded.
class HelperMission : public CampaignMission {
    Q_OBJECT
public:
    HelperMission() : CampaignMission(QStringLiteral("e1m1")) {}
    int32_t ticks = 0;

public slots:
    void w1() { ++ticks; }
    void w2() {}
    void hit() {}
};

class CampaignHelpers : public CampaignFixture {
protected:
    // The e1m1 map with a HelperMission in place of its own, 2 players.
    HelperMission *load(int32_t players = 2)
    {
        DriveOptions o;
        o.key = QStringLiteral("e1m1");
        o.players = players;
        o.clear = false;
        driver = std::make_unique<MissionDriver>(game, log, o);
        EXPECT_TRUE(driver->load());
        return new HelperMission; // replaces the running mission
    }
    std::unique_ptr<MissionDriver> driver;
};

} // namespace

// The choosers' thresholds, with p = 2: the first draw is the state modulo
// its range, so a state below the range gives that draw.
TEST_F(CampaignHelpers, ChoosersSplitAtTheirThresholds)
{
    HelperMission *m = load(2);
    m->addWave(1, 40, 100);
    struct Case {
        const char *what;
        uint32_t firstDraw;
        std::function<int32_t()> choose;
        std::vector<int32_t> allowed;
    } cases[] = {
        // r = rand(200 + 40): above 160 an alien 3, else 1 or 2.
        {"alien by wave, r = 161", 161, [m] { return m->alienByWave(1); }, {3}},
        {"alien by wave, r = 160", 160, [m] { return m->alienByWave(1); }, {1, 2}},
        // r <= limit p gives 2 or 3, above it 1.
        {"limit 60, r = 120", 120, [m] { return m->presetWithLimit(1, 60); }, {2, 3}},
        {"limit 60, r = 121", 121, [m] { return m->presetWithLimit(1, 60); }, {1}},
        {"one in 5, r = 1", 1, [] { return CampaignMission::oneInN(5); }, {1}},
        {"one in 5, r = 0", 0, [] { return CampaignMission::oneInN(5); }, {2, 3}},
        {"alien pair 1 in 3, r = 2", 2, [] { return CampaignMission::alienPair(3); }, {2}},
        {"alien pair 1 in 3, r = 0", 0, [] { return CampaignMission::alienPair(3); }, {1}},
        {"lightworm, r = 1", 1, [] { return CampaignMission::lightwormChoice(); }, {2}},
        {"lightworm, r = 0", 0, [] { return CampaignMission::lightwormChoice(); }, {3, 4}},
        {"lightworm of 3, r = 2", 2, [] { return CampaignMission::lightwormChoice(3); }, {2}},
        {"one in 4 then 1 in 2, r = 3", 3, [] { return CampaignMission::oneInN(4, 2); }, {1}},
        {"one in 4 then 1 in 2, r = 0", 0, [] { return CampaignMission::oneInN(4, 2); }, {2, 3}},
        {"one in 12 gives 3 else 1, r = 0", 0, [] { return CampaignMission::oneIn(12, 3, 1); }, {3}},
        {"one in 12 gives 3 else 1, r = 11", 11, [] { return CampaignMission::oneIn(12, 3, 1); }, {1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        g_randomState = c.firstDraw;
        const int32_t preset = c.choose();
        EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), preset), c.allowed.end()) << preset;
    }
    driver->finish();
}

// edgeCell: 10 cells inside one of the four edges, along it within the
// margins, facing into the map; over many draws every edge comes.
TEST_F(CampaignHelpers, AnEdgeCellLiesOnAnEdgeFacingIn)
{
    load();
    const int32_t w = mapWidth(), h = mapHeight();
    std::set<int32_t> edges;
    g_randomState = 99;
    for (int i = 0; i < 200; ++i) {
        float heading = -1.0f;
        const Cell c = CampaignMission::edgeCell(50, heading);
        int32_t edge = -1;
        if (c.y == 10 && heading == Pi / 2)
            edge = 0;
        else if (c.y == h - 10 && heading == 3 * Pi / 2)
            edge = 1;
        else if (c.x == 10 && heading == 0.0f)
            edge = 2;
        else if (c.x == w - 10 && heading == Pi)
            edge = 3;
        ASSERT_GE(edge, 0) << c.x << "," << c.y << " facing " << heading;
        const int32_t along = edge < 2 ? c.x : c.y, size = edge < 2 ? w : h;
        EXPECT_GE(along, 50);
        EXPECT_LT(along, size - 50);
        edges.insert(edge);
    }
    EXPECT_EQ(edges.size(), 4u);
    driver->finish();
}

// remainingEnemies() sums the waves a mission names; one that names none
// (its Part's "base: 0") counts 0; E2M4 counts wave 2 twice.
TEST_F(CampaignHelpers, RemainingEnemiesSumTheNamedWaves)
{
    struct Case {
        const char *key;
        std::function<int32_t(const CampaignMission &)> expected;
    } cases[] = {
        {"e1m1", [](const CampaignMission &m) { return m.remaining(2) + m.remaining(3); }},
        {"e1m2", [](const CampaignMission &) { return 0; }},
        {"e1m4", [](const CampaignMission &m) {
             int32_t sum = 0;
             for (int32_t n = 1; n <= 7; ++n)
                 sum += m.remaining(n);
             return sum;
         }},
        {"e2m4", [](const CampaignMission &m) { return 2 * m.remaining(2) + m.remaining(3) + m.remaining(4); }},
        {"e7m3", [](const CampaignMission &) { return 0; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        DriveOptions o;
        o.key = QLatin1String(c.key);
        o.players = 2;
        o.clear = false;
        MissionDriver d(game, log, o);
        ASSERT_TRUE(d.load());
        CampaignMission *m = mission();
        ASSERT_NE(m, nullptr);
        // Part-way through: some waves have sent creatures.
        for (int i = 0; i < 2000; ++i)
            d.tick();
        EXPECT_EQ(m->remainingEnemies(), c.expected(*m));
        if (c.expected(*m) != 0) {
            EXPECT_GT(m->remainingEnemies(), 0);
        }
        d.finish();
    }
}

TEST_F(CampaignHelpers, AnExperiencePoolCutsWhatItGivesToWhatIsLeft)
{
    load();
    ExperiencePool pool{20.0f};
    const float given[] = {8.0f, 8.0f, 8.0f, 8.0f};
    const float kept[] = {8.0f, 8.0f, 4.0f, 0.0f};
    for (int i = 0; i < 4; ++i) {
        Monster *z = createZombie(1, 0.0f, 50 + 5 * i, 100);
        ASSERT_NE(z, nullptr);
        z->experienceValue = given[i];
        pool.spend(z);
        EXPECT_FLOAT_EQ(z->experienceValue, kept[i]);
    }
    EXPECT_FLOAT_EQ(pool.left, 0.0f);
    pool.spend(nullptr);
    driver->finish();
}

// An endless wave keeps no count and never stops itself; it holds back only
// while the world holds more than 1200 objects. A counted wave stops at 0.
TEST_F(CampaignHelpers, WavesCountDownOrRunWithoutEnd)
{
    HelperMission *m = load();
    m->addWave(1, 2, 100);
    m->addWave(2, CampaignMission::Endless, 100);
    m->startWave(1);
    m->startWave(2);
    EXPECT_EQ(m->waveTimer(1)->interval(), 66) << "player-scaled: 100 / 1.5";
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(m->spawned(2, createZombie(1, 0.0f, 60 + 4 * i, 60)));
        EXPECT_FALSE(m->spawned(1, nullptr));
    }
    EXPECT_TRUE(m->waveTimer(2)->isRunning());
    EXPECT_EQ(m->remaining(2), 0);
    EXPECT_TRUE(m->spawned(1, createZombie(1, 0.0f, 60, 80)));
    EXPECT_TRUE(m->waveTimer(1)->isRunning());
    EXPECT_TRUE(m->spawned(1, createZombie(1, 0.0f, 70, 80)));
    EXPECT_FALSE(m->waveTimer(1)->isRunning());
    EXPECT_EQ(m->remaining(1), 0);
    m->startWave(1);
    EXPECT_FALSE(m->waveTimer(1)->isRunning()) << "a used-up wave stays over when started again";
    EXPECT_FALSE(m->holdBack(1));
    EXPECT_FALSE(m->holdBack(2));
    {
        std::vector<WorldObject *> crowd;
        while (!tooManyObjects())
            crowd.push_back(new WorldObject(0, 0, 0));
        EXPECT_TRUE(m->holdBack(2));
        EXPECT_FALSE(m->holdBack(1)) << "a counted wave does not hold back";
        for (WorldObject *o : crowd)
            removeObject(o->id);
    }
    driver->finish();
}

// Each death of a counted creature lowers the kill counter; the last one
// enables the exit after the death delay (the first tick past it).
TEST_F(CampaignHelpers, TheCommonDeathEnablesTheExitAfterItsDelay)
{
    HelperMission *m = load();
    m->table({32.0f, {100, 180, 40, 40}, 2, {{116, 108}, {126, 108}, {116, 98}, {126, 98}}});
    EXPECT_EQ(driver->soldier(1)->cellX, 116);
    EXPECT_EQ(driver->soldier(2)->cellX, 126);
    EXPECT_EQ(m->nextMission, 2);
    m->addWave(1, 2, 100);
    m->killCounter = 2;
    m->deathDelay = 2000;
    Monster *a = createZombie(1, 0.0f, 60, 60);
    Monster *b = createZombie(1, 0.0f, 70, 60);
    ASSERT_TRUE(m->spawned(1, a));
    ASSERT_TRUE(m->spawned(1, b));
    EXPECT_EQ(m->eventSlot(a->id, QStringLiteral("death")), QByteArray("death"));
    kill(a->id);
    EXPECT_EQ(m->killCounter, 1);
    kill(b->id);
    const int32_t at = g_gameTime;
    const Region *exit = regionById(m->exitRegion());
    ASSERT_NE(exit, nullptr);
    while (!regionById(m->exitRegion())->enabled && g_gameTime < at + 5000)
        driver->tick();
    EXPECT_EQ(g_gameTime, at + 2025);
    driver->finish();
}

// A trigger region is invisible, enabled, single-shot, for one soldier and
// without stay unless told; its "in" reaches the slot.
TEST_F(CampaignHelpers, ATriggerRegionFollowsTheConvention)
{
    HelperMission *m = load();
    const Region *plain = m->trigger(10, 10, 20, 20, "hit");
    const Region *held = m->trigger(40, 10, 20, 20, "hit", 2000);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(held, nullptr);
    EXPECT_FALSE(plain->showParticles);
    EXPECT_TRUE(plain->enabled);
    EXPECT_TRUE(plain->singleShot);
    EXPECT_EQ(plain->requiredCount, 1);
    EXPECT_EQ(plain->stayDelay, 0);
    EXPECT_EQ(held->stayDelay, 2000);
    EXPECT_EQ(m->eventSlot(plain->id, QStringLiteral("in")), QByteArray("hit"));
    EXPECT_EQ(m->trigger(10, 10, 5, 5, "nosuchslot"), nullptr);
    driver->finish();
}

// A box holds its items in order; a spawner gets its health, its queue and
// its death slot; a door's effect goes when the door opens.
TEST_F(CampaignHelpers, BoxesSpawnersAndDoors)
{
    HelperMission *m = load(2);
    WorldObject *box = m->box(60, 60, {Give::Aid, Give::Bullets3, Give::Weapon2});
    ASSERT_NE(box, nullptr);
    const CarriedGroup *g = groupById(box->carriedGroup);
    ASSERT_NE(g, nullptr);
    std::vector<int32_t> kinds;
    for (int32_t id : g->members())
        kinds.push_back(objectById(id)->kind);
    // In order of joining (the group lists the newest first).
    EXPECT_EQ(kinds, (std::vector<int32_t>{KindWeapon, KindBullets, KindAid}));
    EXPECT_EQ(m->itemAt(Give::Grenades, 500, 60), nullptr) << "off the map";

    Monster *s = m->spawnerAt(400.0, 600.0, 2, Pi, 80, 80, 10000.0, KindScorp, "hit");
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->health, float(scaledHealth(10000.0)));
    EXPECT_EQ(spawnerById(s->id)->queuedCount(KindScorp), 1);
    EXPECT_EQ(m->eventSlot(s->id, QStringLiteral("death")), QByteArray("hit"));
    Monster *own = m->spawnerAt(400.0, 600.0, 2, Pi, 100, 80, 0.0, KindScorp, nullptr);
    ASSERT_NE(own, nullptr);
    EXPECT_FLOAT_EQ(own->health, float(scaledHealth(3000.0 * 2)));
    EXPECT_TRUE(m->eventSlot(own->id, QStringLiteral("death")).isEmpty());

    g_effectsOn = true;
    resetEffectPool();
    int32_t door = CampaignMission::doorEffect(10, 10, 20, 10, GColor(0.2f, 0.2f, 1.0f, 1.0f));
    ASSERT_NE(door, 0);
    const int32_t id = door;
    CampaignMission::openDoor(QStringLiteral("nosuchwall"), door);
    EXPECT_EQ(door, 0);
    EXPECT_EQ(effectById(id), nullptr);
    g_effectsOn = false;
    driver->finish();
}

#include "campaignhelpers_test.moc"
