/*
 * Exercises items and the groups that carry them on the soldier-world fixture. A carrier's group
 * is created on its first addCarried; members form a linked list with the newest first, and each
 * member records its group and holder. The tests follow how leaving, removing members, groups or
 * holders, and reusing freed ids keep that list and the carrier's group id consistent. They also
 * cover items scattered by a dying carrier, the hop of a dropped item, lifetimes, the default
 * looks of pick-ups and a weapon turning into a soldier's gun.
 */
#include "trooper_fixture.h"

#include "world/geometry.h"
#include "world/random.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace troopertest;

namespace {

using ItemTest = SoldierWorld;

// A body that carries things (a stand-in for any carrier).
class Porter : public Body {
public:
    // Records each touched id in order, so tests can check that the holder is told of every
    // addition.
    Porter() : Body(92, 2, 2) {}
    void touch(int32_t objectId) override { touched.push_back(objectId); }
    std::vector<int32_t> touched;
};

// Walks g_items from its head through nextItem. Carried groups sit on this list too, as the
// deletion test shows.
std::vector<int32_t> itemList()
{
    std::vector<int32_t> ids;
    for (int32_t i = g_items.head; i; i = itemById(i)->nextItem)
        ids.push_back(i);
    return ids;
}

// Creates an item of the given kind with no extra arguments and returns it looked up by its id.
Item *newItem(int32_t kind = KindAid)
{
    return itemById(createObject(kind, 0, nullptr, 0)->id);
}

// Members list newest first (c, b, a), while lastMember stays the first one added. The holder is
// touched in the order of adding. A positioned item stops being placed once it is carried.
TEST_F(ItemTest, ItemsJoinAGroupFirstAndTellTheHolder)
{
    auto *porter = new Porter;
    Item *a = newItem(), *b = newItem(), *c = newItem();
    a->setPosition(cells(50), cells(50));
    porter->addCarried(a);
    porter->addCarried(b);
    porter->addCarried(c);
    CarriedGroup *group = groupById(porter->carriedGroup);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->holder, porter->id);
    EXPECT_EQ(group->members(), (std::vector<int32_t>{c->id, b->id, a->id}));
    EXPECT_EQ(group->memberCount, 3);
    EXPECT_EQ(group->lastMember, a->id);
    EXPECT_EQ(porter->touched, (std::vector<int32_t>{a->id, b->id, c->id}));
    for (Item *i : {a, b, c}) {
        EXPECT_EQ(i->group, group->id);
        EXPECT_EQ(i->holder, porter->id);
    }
    EXPECT_FALSE(a->placed);
}

// Removing from the middle, the front and the back must each keep firstMember, lastMember and
// memberCount right. A second leave is a no-op.
TEST_F(ItemTest, LeavingKeepsTheListLinked)
{
    auto *porter = new Porter;
    Item *a = newItem(), *b = newItem(), *c = newItem(), *d = newItem();
    for (Item *i : {a, b, c, d})
        porter->addCarried(i);
    CarriedGroup *group = groupById(porter->carriedGroup);
    b->leaveGroup(); // middle
    EXPECT_EQ(group->members(), (std::vector<int32_t>{d->id, c->id, a->id}));
    d->leaveGroup(); // first
    a->leaveGroup(); // last
    EXPECT_EQ(group->members(), (std::vector<int32_t>{c->id}));
    EXPECT_EQ(group->firstMember, c->id);
    EXPECT_EQ(group->lastMember, c->id);
    EXPECT_EQ(group->memberCount, 1);
    EXPECT_EQ(b->group, 0);
    EXPECT_EQ(b->holder, 0);
    EXPECT_EQ(b->nextMember, 0);
    EXPECT_EQ(b->prevMember, 0);
    b->leaveGroup(); // twice: nothing
    EXPECT_EQ(group->memberCount, 1);

    // Joining another group leaves the old one.
    auto *other = new Porter;
    other->addCarried(c);
    EXPECT_EQ(group->memberCount, 0);
    EXPECT_EQ(group->firstMember, 0);
    EXPECT_EQ(c->holder, other->id);
}

// Five items go to one carrier, and ids[2] is removed from the middle. The group's id falls
// between ids[0] and ids[1] on the item list because it was made during the first addCarried.
TEST_F(ItemTest, DeletingMembersGroupsAndHoldersLeavesNothingDangling)
{
    auto *porter = new Porter;
    std::vector<int32_t> ids;
    for (int i = 0; i < 5; ++i) {
        Item *item = newItem();
        ids.push_back(item->id);
        porter->addCarried(item);
    }
    const int32_t groupId = porter->carriedGroup;
    CarriedGroup *group = groupById(groupId);
    removeObject(ids[2]); // a member in the middle
    EXPECT_EQ(group->memberCount, 4);
    EXPECT_EQ(group->members(), (std::vector<int32_t>{ids[4], ids[3], ids[1], ids[0]}));
    // The group was made at the first addCarried, after the first item.
    EXPECT_EQ(itemList(), (std::vector<int32_t>{ids[0], groupId, ids[1], ids[3], ids[4]}));

    // Ids are reused at once: a new item takes the freed id and is no member.
    Item *fresh = newItem();
    EXPECT_EQ(fresh->id, ids[2]);
    EXPECT_EQ(fresh->group, 0);
    EXPECT_EQ(group->memberCount, 4);

    // Removing the holder takes the group and its four members. The reused item, which was never a
    // member, survives.
    removeObject(porter->id); // the holder takes its group and members along
    EXPECT_EQ(objectById(groupId), nullptr);
    for (int32_t id : {ids[0], ids[1], ids[3], ids[4]})
        EXPECT_EQ(objectById(id), nullptr);
    EXPECT_EQ(itemList(), (std::vector<int32_t>{fresh->id}));
    EXPECT_EQ(g_items.count, 1);
}

// Four objects go: the three items and the group itself.
TEST_F(ItemTest, RemovingAGroupRemovesEveryMember)
{
    auto *porter = new Porter;
    for (int i = 0; i < 3; ++i)
        porter->addCarried(newItem());
    const int32_t count = g_objectCount;
    porter->dropCarriedGroup();
    EXPECT_EQ(porter->carriedGroup, 0);
    EXPECT_EQ(g_objectCount, count - 4);
    EXPECT_EQ(g_items.count, 0);
}

// While a is busy in its update it cannot be deleted. Dropping the group detaches it and marks it
// for removal instead, and the next tick removes it.
TEST_F(ItemTest, AMemberBusyInItsUpdateGoesLaterAndLoose)
{
    auto *porter = new Porter;
    Item *a = newItem();
    porter->addCarried(a);
    porter->addCarried(newItem());
    const int32_t aId = a->id;
    {
        BusyScope busy(a);
        porter->dropCarriedGroup();
        ASSERT_EQ(itemById(aId), a);
        EXPECT_EQ(a->group, 0);
        EXPECT_TRUE(a->removeRequested);
    }
    world.tick();
    EXPECT_EQ(objectById(aId), nullptr);
    EXPECT_EQ(g_items.count, 0);
}

// Each item is placed at the carrier's position with height 0.1, phase 0.35 and speed 1000.
// Directions are a third of a turn apart. The group itself outlives the death, left empty.
TEST_F(ItemTest, DyingCarrierScattersItsItems)
{
    auto *porter = new Porter;
    porter->setPosition(cells(80), cells(90));
    Item *a = newItem(), *b = newItem(), *c = newItem();
    for (Item *i : {a, b, c})
        porter->addCarried(i);
    porter->die(nullptr);
    const CarriedGroup *group = groupById(porter->carriedGroup);
    EXPECT_EQ(group->memberCount, 0);
    std::vector<float> angles;
    for (Item *i : {c, b, a}) { // list order: the newest member first
        EXPECT_TRUE(i->placed);
        EXPECT_EQ(i->x, cells(80));
        EXPECT_EQ(i->y, cells(90));
        EXPECT_FLOAT_EQ(i->height, 0.1f);
        EXPECT_FLOAT_EQ(i->phase, 0.35f);
        EXPECT_NEAR(std::hypot(i->velocityX, i->velocityY), 1000.0f, 0.1f);
        angles.push_back(std::atan2(i->velocityY, i->velocityX));
    }
    // remainder folds the angle difference into −π..π, so a step that crosses the ±π seam still
    // compares correctly.
    const float step = std::remainder(angles[1] - angles[0], TwoPi);
    EXPECT_NEAR(std::fabs(step), TwoPi / 3.0f, 1e-3);
}

TEST_F(ItemTest, ACarriedGroupIsNeverAMemberOfAGroup)
{
    // A script may hand any item id to AddItem, a carrier's group among them.
    // Groups inside groups would go round in circles (a holder change walks
    // the members) and take over the other carrier's holder.
    auto *first = new Porter, *second = new Porter;
    first->addCarried(newItem());
    second->addCarried(newItem());
    CarriedGroup *a = groupById(first->carriedGroup);
    CarriedGroup *b = groupById(second->carriedGroup);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Both additions are refused. Each group keeps its own holder and its single member.
    second->addCarried(a);
    first->addCarried(b);
    for (CarriedGroup *g : {a, b}) {
        EXPECT_EQ(g->group, 0);
        EXPECT_EQ(g->memberCount, 1);
    }
    EXPECT_EQ(a->holder, first->id);
    EXPECT_EQ(b->holder, second->id);
}

TEST_F(ItemTest, ACarrierWhoseGroupWasRemovedForgetsItsId)
{
    // A script may remove a carrier's group by its id. The id is reused at
    // once: the carrier must neither carry into nor remove its new object.
    auto *porter = new Porter;
    porter->addCarried(newItem());
    const int32_t groupId = porter->carriedGroup;
    removeObject(groupId);
    EXPECT_EQ(porter->carriedGroup, 0);

    auto *stranger = new Porter;
    // The freed group id goes straight to the next object created.
    ASSERT_EQ(stranger->id, groupId);
    Item *item = newItem();
    porter->addCarried(item);
    EXPECT_NE(groupById(porter->carriedGroup), nullptr);
    EXPECT_EQ(item->group, porter->carriedGroup);
    removeObject(porter->id);
    EXPECT_EQ(objectById(groupId), stranger);
}

// A dropped stimpack is ticked until its horizontal velocity reaches zero, capped at 100 ticks.
TEST_F(ItemTest, ADroppedItemHopsAndComesToRest)
{
    Item *a = newItem(KindStimpack);
    a->drop(cells(100), cells(100), 0.0f);
    int ticks = 0;
    while (a->velocityX != 0.0f && ticks < 100) {
        world.tick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 17); // up at 0.35 from 0.1, down 0.002 per ms
    EXPECT_EQ(a->height, 0.0f);
    EXPECT_GT(a->x, cells(100));
    const int32_t restX = a->x;
    // Once at rest, the item bobs in height and heading but its x stays fixed.
    world.run(10); // bobbing in place
    EXPECT_EQ(a->x, restX);
    EXPECT_NE(a->height, 0.0f);
    EXPECT_NE(a->heading, 0.0f);
}

// Trace: 3000 − 119 * 25 = 25, so each tick takes 25 ms off the lifetime. The next tick reaches
// zero and requests removal, and the tick after that deletes the item.
TEST_F(ItemTest, LifetimeBlinksAndEnds)
{
    Item *a = newItem(KindAid);
    a->setPosition(cells(60), cells(60));
    a->lifetime = 3000;
    EXPECT_LT(a->blinkAlpha(), 1.0f); // within the last 4000 ms from the start
    const int32_t id = a->id;
    world.run(119);
    EXPECT_EQ(a->lifetime, 25);
    EXPECT_FALSE(a->removeRequested);
    world.tick();
    EXPECT_TRUE(a->removeRequested);
    world.tick();
    EXPECT_EQ(objectById(id), nullptr);

    // A lifetime of −1 never counts down, and its blink alpha stays at 1.
    Item *lasting = newItem(KindAid);
    lasting->setPosition(cells(60), cells(60));
    world.run(400);
    EXPECT_EQ(lasting->blinkAlpha(), 1.0f);
    EXPECT_EQ(lasting->lifetime, -1);
}

// Each kind is made with one argument, 1.0. Weapons are drawn at size 4 and the rest at 2.4; only
// the aid kit does not bob.
TEST_F(ItemTest, PickUpsStartWithTheirLooks)
{
    const struct {
        int32_t kind;
        float size;
        bool bobs;
    } cases[] = {{KindWeapon, 4.0f, true}, {KindBullets, 2.4f, true}, {KindAid, 2.4f, false},
                 {KindStimpack, 2.4f, true}, {KindSlowmo, 2.4f, true}};
    for (const auto &c : cases) {
        const double one = 1.0;
        Item *i = itemById(createObject(c.kind, 0, &one, 1)->id);
        EXPECT_EQ(i->spriteSize, c.size) << c.kind;
        EXPECT_EQ(i->bobs, c.bobs) << c.kind;
        EXPECT_EQ(i->alpha, 1.0f);
        EXPECT_EQ(i->lifetime, -1);
        EXPECT_TRUE(i->flags & ObjItem);
        EXPECT_EQ(i->layer, 2);
        EXPECT_EQ(i->side, 0);
    }
    Item *aid = newItem(KindAid);
    // An aid kit starts turned by at most 10 degrees either way.
    EXPECT_LE(std::fabs(aid->heading), 10.0f * Pi / 180.0f + 1e-6f);
}

// A weapon item made with argument 3 joins the soldier and is removed. Its gun, of kind KindWave,
// lands in slot 3, and the soldier's group then counts one member.
TEST_F(ItemTest, AWeaponJoiningASoldiersGroupGivesItsGun)
{
    Trooper *t = soldier(0);
    Item *weapon = pickUp(KindWeapon, 3);
    const int32_t weaponId = weapon->id;
    t->addCarried(weapon);
    EXPECT_EQ(objectById(weaponId), nullptr); // taken: removed
    ASSERT_NE(t->slotWeapon(3), nullptr);
    EXPECT_EQ(t->slotWeapon(3)->kind, KindWave);
    EXPECT_EQ(groupById(t->carriedGroup)->memberCount, 1);

    // A dropped gun is no longer the soldier's.
    Gun *gun = t->slotWeapon(3);
    // Dropping the gun clears the soldier's slot and places the gun in the world.
    gun->drop(t->x, t->y, 1.0f);
    EXPECT_EQ(t->slotWeapon(3), nullptr);
    EXPECT_TRUE(gun->placed);
}

} // namespace
