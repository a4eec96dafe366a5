// The person window's perk list, built from the soldier's state: what can be
// taken now, at which level, with the description of the hovered perk; and
// the list keeping its scroll position when it is filled again.

#include "engine/widgets/textview.h"
#include "tests/engine/widgets/widget_fixture.h"
#include "windows/personwindow.h"
#include "world/game.h"
#include "world/harness.h"
#include "engine/widgets/label.h"
#include "world/objectfactory.h"
#include "world/trooperrestore.h"
#include "world/trooper.h"

using namespace widgettest;

namespace {

// A soldier made in a fresh world, and a perk window filled from it. The fixture's tests change
// the soldier's level, points and perk levels and fill the window again to see the list follow.
class PersonWindowTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        world = std::make_unique<WorldHarness>(100, 100, 7);
        // These are process-wide game globals, set before the soldier is made so that no earlier
        // test's values carry into this one.
        g_playerCount = 1;
        g_sharedExperience = false;
        soldier = createSoldier(1, 2, GColor(1, 1, 1, 1), nullptr);
        ASSERT_NE(soldier, nullptr);
        window = new PersonWindow;
        window->move(0, 0);
        window->show();
    }
    void TearDown() override
    {
        // The window goes first, while the world it was filled from still exists.
        delete window;
        world.reset();
        WidgetTest::TearDown();
    }
    // The texts of the perk list, top to bottom, in the form the tests compare with their expected
    // lists.
    QStringList perks() const
    {
        QStringList out;
        for (GListBoxItem *it = window->perkList()->firstItem(); it; it = it->next())
            out << it->text();
        return out;
    }
    // The centre of the n-th perk line on the screen.
    QPoint perkLine(int n) const
    {
        const GListBox *list = window->perkList();
        // itemTop is in content coordinates, so subtracting contentsY gives viewport coordinates
        // even when the list is scrolled. The extra 40 moves the point a little below the line's
        // top edge, and mapToGlobal turns it into the screen point that moveTo expects.
        return list->viewport()->mapToGlobal(QPoint(100, list->itemTop(list->item(n)) - list->contentsY() + 40));
    }

    std::unique_ptr<WorldHarness> world;
    Trooper *soldier = nullptr;
    PersonWindow *window = nullptr;
};

// The expected lists show the rules. With fire taken at level 2, poison and freeze are no longer
// offered. A perk already taken comes back with its next level, as in "perkfire # 2". Perks at 5,
// 5 and 3 are not offered again, and with no points the list is empty.
TEST_F(PersonWindowTest, PerkListFollowsTheSoldiersState)
{
    struct Case {
        const char *name;
        int level;
        int points;
        std::vector<std::pair<int, int>> taken; // perk, level
        QStringList expected;
    };
    const Case cases[] = {
        {"level 2, one point", 2, 1, {}, {"perkfire", "perkpoison", "perkfreeze", "perkadrenalin"}},
        {"level 2 after taking fire", 2, 1, {{PerkFire, 1}}, {"perkadrenalin"}},
        {"level 8 with fire at level 1",
         8,
         1,
         {{PerkFire, 1}},
         {"perkfire # 2", "perkadrenalin", "perkregeneration", "perkhealth", "perkfirerate", "perkreload",
          "perksharpness", "perkbonussave", "perkspeed", "perkstrength", "perknightvision", "perktelekinetic"}},
        {"adrenalin at its last level", 32, 1, {{PerkAdrenalin, 5}, {PerkHealth, 3}, {PerkFreeze, 5}},
         {"perkregeneration", "perkfirerate", "perkreload", "perksharpness", "perkbonussave", "perkspeed",
          "perkstrength", "perknightvision", "perktelekinetic"}},
        {"no points", 8, 0, {}, {}},
    };
    for (const Case &c : cases) {
        // Every case starts from no perks taken; otherwise the taken perks of an earlier case
        // would still be counted.
        std::fill(std::begin(soldier->perkLevel), std::end(soldier->perkLevel), 0);
        for (const auto &t : c.taken)
            soldier->perkLevel[t.first] = t.second;
        soldier->level = c.level;
        soldier->perkPoints = c.points;
        window->fill(QStringLiteral("alpha"), soldier);
        EXPECT_EQ(perks(), c.expected) << c.name;
        EXPECT_EQ(window->levelLabel()->text(), QString::number(c.level)) << c.name;
        EXPECT_EQ(window->perkPointsLabel()->text(), QString::number(c.points)) << c.name;
    }
    EXPECT_EQ(window->nameLabel()->text(), QStringLiteral("alpha"));
    // The name and the person are checked once, after the last fill, because every case fills with
    // the same soldier.
    EXPECT_EQ(window->person(), 2);
}

TEST_F(PersonWindowTest, ExperienceShowsTheThresholdOfTheCurrentLevel)
{
    soldier->level = 3;
    // The fraction is dropped: 2500.75 shows as 2500. The number after the slash belongs to the
    // current level, 3.
    soldier->experience = 2500.75f;
    window->fill(QStringLiteral("alpha"), soldier);
    EXPECT_EQ(window->experienceLabel()->text(), QStringLiteral("2500/6000"));
    // Filling with no soldier empties the labels and the list, and sets the person to -1.
    window->fill(QString(), nullptr);
    EXPECT_EQ(window->experienceLabel()->text(), QString());
    EXPECT_TRUE(perks().isEmpty());
    EXPECT_EQ(window->person(), -1);
}

TEST_F(PersonWindowTest, HoveredPerkShowsItsDescription)
{
    soldier->level = 9;
    soldier->perkPoints = 1;
    soldier->perkLevel[PerkAdrenalin] = 1;
    window->fill(QStringLiteral("alpha"), soldier);
    // The first two lines are checked before hovering, so perkLine(0) is known to land on fire.
    ASSERT_EQ(perks().mid(0, 2), (QStringList{"perkfire", "perkpoison"}));
    moveTo(perkLine(0));
    EXPECT_EQ(window->descriptionView()->text(), QStringLiteral("perkfiredes"));
    // Adrenalin has a description per level: the one it would reach.
    moveTo(perkLine(3));
    // Adrenalin is at level 1 here, so its line offers level 2. Its description is the one for
    // level 2, not for the level already held.
    EXPECT_EQ(perks().at(3), QStringLiteral("perkadrenalin # 2"));
    EXPECT_EQ(window->descriptionView()->text(), QStringLiteral("perkadrenalindes2"));
    // A point on no perk line clears the description, so the text only lasts while a perk is
    // hovered.
    moveTo(3900, 2900);
    EXPECT_EQ(window->descriptionView()->text(), QString());
    // Perk indices of -1 and 15 give an empty description rather than a text.
    EXPECT_EQ(PerkListItem::description(15, 1), QString());
    EXPECT_EQ(PerkListItem::description(-1, 1), QString());
}

TEST_F(PersonWindowTest, FillingAgainKeepsTheScrollPosition)
{
    soldier->level = 40;
    soldier->perkPoints = 5;
    window->fill(QStringLiteral("alpha"), soldier);
    GListBox *list = window->perkList();
    // The list has to be taller than its view, or there would be no scroll position of 240 to
    // keep.
    ASSERT_GT(list->contentsHeight(), list->visibleHeight());
    list->scrollTo(0, 240);
    ASSERT_EQ(list->contentsY(), 240);
    // Raising one perk's level changes the list, so the next fill rebuilds its items. The scroll
    // offset must survive that rebuild.
    soldier->perkLevel[PerkSpeed] = 1; // a perk taken: the list is made anew
    window->fill(QStringLiteral("alpha"), soldier);
    EXPECT_EQ(list->contentsY(), 240);
    EXPECT_TRUE(perks().contains(QStringLiteral("perkspeed # 2")));
}

} // namespace
