// The figures of the statistics page after a mission, in the whole
// application under Xvfb on a manual clock: the damage a soldier dealt and
// took, counted the way the player counts it.

#include "engine/widgets/listbox.h"
#include "game/client.h"
#include "tests/app/app_window_fixture.h"
#include "windows/statswindow.h"
#include "world/damage.h"
#include "world/monster.h"
#include "world/objectfactory.h"
#include "world/trooper.h"

namespace {

class Statistics : public apptest::ClockedAppFixture {
protected:
    void TearDown() override
    {
        if (app && app->client && app->client->running)
            app->client->stopGame(-1);
    }
    // The first mission under way, its soldier followed.
    void play()
    {
        start(false);
        ASSERT_NO_FATAL_FAILURE(playQuestMission(1, 1));
        run(500);
        soldier = app->client->followedTrooper();
        ASSERT_NE(soldier, nullptr);
    }
    // The soldier takes hits of that size until he is dead; the defeat box
    // that follows is answered, and the statistics page shows his row.
    void dieOfHits(float hit)
    {
        for (int i = 0; i < 100 && soldier->health != 0.0f; ++i)
            applyDamage(0, soldier->id, hit, 0.0f, 0.0f);
        ASSERT_EQ(soldier->health, 0.0f);
        ASSERT_TRUE(runUntil([&] { return app->client->endRequest == Client::EndLost; }, 4000));
        run(500);
        type(GKey::Return); // the defeat box
        run(200);
        auto *stats = qobject_cast<StatsWindow *>(currentPage());
        ASSERT_NE(stats, nullptr) << currentPage()->metaObject()->className();
        ASSERT_EQ(stats->statsList()->count(), 1);
        row = static_cast<const StatsListItem *>(stats->statsList()->item(0))->values();
    }
    Trooper *soldier = nullptr;
    StatsListItem::Values row;
};

// A soldier of 100 health dies of hits of 20.9 after dealing ten such hits
// to a box: his row shows 100 taken and 209 dealt, not the 99 and 208 that
// the float sums of the hits come to (99.9999924 and 208.99998).
TEST_F(Statistics, DamageDealtAndTakenShowTheWholePointsOfTheHits)
{
    ASSERT_NO_FATAL_FAILURE(play());
    ASSERT_EQ(soldier->maxHealth(), 100.0f);
    WorldObject *box = createObject(KindBox);
    ASSERT_NE(box, nullptr);
    box->health = 1000.0f;
    for (int i = 0; i < 10; ++i)
        applyDamage(soldier->id, box->id, 20.9f, 0.0f, 0.0f);
    ASSERT_NO_FATAL_FAILURE(dieOfHits(20.9f));
    EXPECT_EQ(row.taken, 100);
    EXPECT_EQ(row.dealt, 209);
}

// A zombie of 10 health killed by a hit of 20.9 counts 20.9 dealt, the whole
// of the hit. Its body, on the ground until its death has played, is shot
// once more and burns from the soldier's fire: nothing of that is dealt to
// anything alive, and the row still shows 20.
TEST_F(Statistics, HitsOnADyingCreatureAreNoDamageDealt)
{
    ASSERT_NO_FATAL_FAILURE(play());
    WorldObject *zombie = createObject(KindZombie);
    ASSERT_NE(zombie, nullptr);
    zombie->setPosition(soldier->x + 40 * 65536, soldier->y);
    zombie->health = 10.0f;
    const int32_t id = zombie->id;
    applyDamage(soldier->id, id, 20.9f, 0.0f, 0.0f);
    ASSERT_EQ(soldier->kills, 1);
    applyDamage(soldier->id, id, 20.9f, 0.0f, 0.0f);
    zombie->setFire(3.0f, soldier->id);
    ASSERT_TRUE(runUntil([&] { return objectById(id) == nullptr; }));
    ASSERT_NO_FATAL_FAILURE(dieOfHits(50.0f));
    EXPECT_EQ(row.dealt, 20);
    EXPECT_EQ(row.frags, 1);
}

} // namespace
