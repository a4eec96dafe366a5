// The figures of the statistics page after a mission, in the whole
// application under Xvfb on a manual clock: the damage a soldier dealt and
// took, counted the way the player counts it.

#include "engine/widgets/listbox.h"
#include "engine/widgets/scrollview.h"
#include "game/clientstate.h"
#include "game/client.h"
#include "tests/app/app_window_fixture.h"
#include "tests/engine/shown_frame.h"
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
    void play(const QString &name = QStringLiteral("Trooper"))
    {
        start(false);
        ASSERT_NO_FATAL_FAILURE(playQuestMission(1, 1, name));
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
        stats = qobject_cast<StatsWindow *>(currentPage());
        ASSERT_NE(stats, nullptr) << currentPage()->metaObject()->className();
        ASSERT_GE(stats->statsList()->count(), 1);
        row = static_cast<const StatsListItem *>(stats->statsList()->item(0))->values();
    }
    // Which pixels of a row's name column are lit in the shown frame.
    QVector<bool> litName(const QImage &shown, int index, int threshold = 120) const
    {
        GListBox *list = stats->statsList();
        const int top = list->itemTop(list->item(index)) - list->contentsY();
        const QPoint at = list->viewport()->globalRect().topLeft() + QPoint(0, top);
        const QRect name(at + QPoint(40, 0), at + QPoint(559, 159));
        QVector<bool> lit;
        for (int y = name.top() / 5; y <= name.bottom() / 5; ++y)
            for (int x = name.left() / 5; x <= name.right() / 5; ++x)
                lit.append(qGray(shown.pixel(x, y)) > threshold);
        return lit;
    }
    Trooper *soldier = nullptr;
    StatsWindow *stats = nullptr;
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

// Two players whose names, as long as a name may be, differ only in their
// last letter: each row of the statistics shows the whole name, narrowed to
// its column, so the two rows read apart (cut at the column's edge both read
// "Player numbe").
TEST_F(Statistics, LongNamesThatDifferAtTheirEndReadApart)
{
    ASSERT_NO_FATAL_FAILURE(play(QStringLiteral("Player number 1")));
    g_gameSetup.player(1)->colour = GColor(1.0f, 1.0f, 1.0f, 1.0f);
    PlayerEntry *other = g_players.add(2);
    other->name = QStringLiteral("Player number 2");
    ASSERT_NO_FATAL_FAILURE(dieOfHits(50.0f));
    ASSERT_EQ(stats->statsList()->count(), 2);
    const QImage shown = gltest::shownFrame(*app, QStringLiteral("stats-long-names"));
    const QVector<bool> first = litName(shown, 0), second = litName(shown, 1);
    EXPECT_GT(first.count(true), 50) << "the first name is drawn";
    ASSERT_EQ(first.size(), second.size());
    int differing = 0;
    for (int i = 0; i < first.size(); ++i)
        differing += first[i] != second[i] ? 1 : 0;
    EXPECT_GT(differing, 10) << "pixels that differ between the two names (their rows' shading alone: 4)";
}

// A player who left after the end of a network game keeps his row, drawn
// faint: readable, yet plainly not one of those still here.
TEST_F(Statistics, ARowOfAPlayerWhoLeftIsDrawnFaint)
{
    ASSERT_NO_FATAL_FAILURE(play(QStringLiteral("Somebody")));
    g_gameSetup.player(1)->colour = GColor(1.0f, 1.0f, 1.0f, 1.0f);
    ASSERT_NO_FATAL_FAILURE(dieOfHits(50.0f));
    StatsListItem::Values gone = row;
    gone.gone = true;
    new StatsListItem(stats->statsList(), gone);
    ASSERT_EQ(stats->statsList()->count(), 2);
    const QImage shown = gltest::shownFrame(*app, QStringLiteral("stats-gone-row"));
    EXPECT_GT(litName(shown, 0).count(true), 50) << "the name of the player still here is bright";
    EXPECT_LT(litName(shown, 1).count(true), 5) << "the name of the one who left is as bright";
    EXPECT_GT(litName(shown, 1, 40).count(true), 50) << "the name of the one who left is not drawn";
}

} // namespace
