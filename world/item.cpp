/*
 * Implements the items: the global item list kept in age order by the Item constructor and
 * destructor, carried groups that chain their member items through prevMember and nextMember, the
 * per-tick rest, blink and hop of an item, its layered drawing, and the pick-up kinds with their
 * factory. ItemGroups reaches the object table through g_carriedGroups, set by a static object and
 * again by Item's constructor when still null. Every link is an id looked up in the object table,
 * so the walks end at an id that names no item. Group membership changes only through leaveGroup
 * and joinGroup, which keep firstMember, lastMember and memberCount in step.
 */
#include "world/item.h"

#include "world/clocks.h"
#include "world/game.h"
#include "world/geometry.h"
#include "world/itemdraw.h"
#include "world/random.h"

#include <cmath>

IdList g_items;
ItemArt g_itemArt;

namespace {

// The carried-items groups of the object table are CarriedGroup items.
class ItemGroups final : public CarriedGroups {
public:
    // A new object that got id 0 is deleted and null is returned, the same test createPickUp uses
    // for a full object table.
    WorldObject *makeGroup() override
    {
        auto *group = new CarriedGroup;
        if (group->id == 0) {
            delete group;
            return nullptr;
        }
        return group;
    }

    // The group leaves any group and the grid before holder is set, so ownerChanged hands the new
    // holder down to every member.
    void adopt(WorldObject *object, int32_t ownerId) override
    {
        CarriedGroup *group = dynamic_cast<CarriedGroup *>(object);
        if (!group)
            return;
        group->leaveGroup();
        group->removeFromGrid();
        group->holder = ownerId;
        group->ownerChanged();
    }

    void join(WorldObject *object, int32_t groupId) override
    {
        if (Item *item = object ? object->asItem() : nullptr)
            item->joinGroup(groupId);
    }

    int32_t memberCount(int32_t groupId) override
    {
        const CarriedGroup *group = groupById(groupId);
        return group ? group->memberCount : 0;
    }

    // Walks index steps along nextMember from firstMember; an index past the end or a broken link
    // gives 0. Example: members 5, 9, 12 and index 1 give 9.
    int32_t member(int32_t groupId, int32_t index) override
    {
        const CarriedGroup *group = groupById(groupId);
        if (!group || index < 0)
            return 0;
        int32_t m = group->firstMember;
        for (int32_t i = 0; m && i < index; ++i) {
            const Item *item = itemById(m);
            m = item ? item->nextMember : 0;
        }
        return m;
    }

    void drop(int32_t memberId, int32_t x, int32_t y, float angle) override
    {
        if (Item *item = itemById(memberId))
            item->drop(x, y, angle);
    }
};

ItemGroups s_itemGroups;

struct InstallGroups {
    InstallGroups() { g_carriedGroups = &s_itemGroups; }
} s_installGroups;

} // namespace

// The ObjItem flag is checked before asItem, so the id of a non-item object gives null.
Item *itemById(int32_t id)
{
    WorldObject *o = objectById(id);
    return (o && (o->flags & ObjItem)) ? o->asItem() : nullptr;
}

// The kind is checked first; the dynamic_cast still gives null for a kind 37 object that is no
// CarriedGroup.
CarriedGroup *groupById(int32_t id)
{
    WorldObject *o = objectById(id);
    if (!o || o->kind != KindCarriedGroup)
        return nullptr;
    return dynamic_cast<CarriedGroup *>(o);
}

// --- Item ------------------------------------------------------------------------

Item::Item(int32_t kind_) : Body(kind_, 2, 0)
{
    flags |= ObjItem;
    // Its forget clears only its own HeldId fields and statusSource: group
    // (with the member links that go with it) and holder.
    allowForgetSkip();
    if (!g_carriedGroups)
        g_carriedGroups = &s_itemGroups;
    // An item with id 0 is never linked, and the destructor returns early for the same case, so
    // the list and its count stay consistent.
    if (id == 0)
        return;
    // Appended at the end of the item list.
    prevItem = g_items.tail;
    nextItem = 0;
    if (Item *last = itemById(g_items.tail))
        last->nextItem = id;
    else
        g_items.head = id;
    g_items.tail = id;
    ++g_items.count;
}

Item::~Item()
{
    if (id == 0)
        return;
    // The group chain is left first, so the group's links and memberCount stop naming this id.
    leaveGroup();
    Item *p = itemById(prevItem);
    Item *n = itemById(nextItem);
    // When a neighbour is gone, head or tail moves only if it still names this item. Example:
    // removing the only item 7, with head and tail 7, sets both to 0.
    if (p)
        p->nextItem = nextItem;
    else if (g_items.head == id)
        g_items.head = nextItem;
    if (n)
        n->prevItem = prevItem;
    else if (g_items.tail == id)
        g_items.tail = prevItem;
    prevItem = nextItem = 0;
    --g_items.count;
}

void Item::forget(int32_t objectId)
{
    Body::forget(objectId);
    if (group == objectId) {
        // A group unlinks its members before it goes; this only guards
        // against a dangling id.
        group = 0;
        prevMember = nextMember = 0;
    }
    if (holder == objectId)
        holder = 0;
}

int Item::update()
{
    // A 0 from Body::update ends the step at once. Otherwise the item rests when placed with no x
    // speed, or plays its hop.
    if (Body::update() == 0)
        return 0;
    const float ft = float(g_frameTime);
    if (placed && velocityX == 0.0f) {
        if (lifetime != -1) {
            // lifetime counts down only while resting, and -1 never does. Example: lifetime 50
            // with 16 ms frames goes 34, 18, 2, -14, and that fourth rest requests removal.
            lifetime -= g_frameTime;
            if (lifetime <= 0) {
                removeRequested = true;
                return 1;
            }
        }
        if (bobs) {
            // The factor 1.35 keeps the bob out of step with the sway, and phase grows by 0.001
            // per ms.
            height = std::sin(1.35f * phase) * 0.1f;
            heading = std::sin(phase) * 0.15f;
            phase += ft * 0.001f;
        }
    } else {
        // The hop of a dropped item: phase is the vertical speed.
        height += ft * phase * 0.008f;
        phase -= ft * 0.002f;
        // Landing zeroes height, phase and both speeds, so a placed item takes the resting branch
        // next time.
        if (height <= 0.0f) {
            height = 0.0f;
            phase = 0.0f;
            velocityX = velocityY = 0.0f;
        }
    }
    return 1;
}

int Item::hitElement(int32_t, int32_t, int32_t)
{
    return HitBlocked;
}

void Item::ownerChanged()
{
}

float Item::blinkAlpha() const
{
    // Full alpha holds until 4000 ms remain. After that, t counts the ms since that point and the
    // cosine argument grows faster than t, so the blink quickens. Example: lifetime 2000 gives t
    // 2000 and an argument of 1.75 x 2000 x 0.005 = 17.5 radians.
    if (lifetime == -1 || lifetime > 4000)
        return 1.0f;
    const float t = float(4000 - lifetime);
    return std::fabs(std::cos((t * 0.000375f + 1.0f) * t * 0.005f));
}

int32_t Item::spriteHalfSize() const
{
    // Turns spriteSize cells into 16.16 and grows with height. Example: spriteSize 2.4 at height 0
    // gives 157286.
    return int32_t((height + 1.0f) * spriteSize * 65536.0f);
}

void Item::drawUnder()
{
    if (!placed || texture.isNull() || !worldCanDraw())
        return;
    WorldDrawScope scope;
    // The shadow is offset by a fifth of the half-size (13107.2 is 65536/5), more the higher the
    // item is. Its alpha is 0.3 at height 0 and fades as the item rises.
    const float offset = -(height + 1.0f) * spriteSize * 13107.2f;
    worldTranslate(offset, offset);
    worldColor(0.0f, 0.0f, 0.0f, (1.0f - height) * 0.1f + 0.2f);
    worldRotate(heading);
    worldQuad(texture, float(int32_t((height * 0.1f + 1.0f) * (height + 1.2f) * spriteSize * 65536.0f)));
}

void Item::draw()
{
    if (!placed)
        return;
    // alpha is stored even when nothing can be drawn, because the pick-ups' corona and icon read
    // it right after this call.
    alpha = blinkAlpha();
    if (texture.isNull() || !worldCanDraw())
        return;
    worldColor(color.r, color.g, color.b, alpha);
    worldQuad(texture, float(spriteHalfSize()));
}

void Item::drawOver()
{
    if (!placed || g_itemArt.light.isNull() || !worldCanDraw())
        return;
    worldColor(1.0f, 1.0f, 1.0f, 1.0f);
    // The glow spans three half-sizes (196608 is 3 x 65536), truncated to an integer before the
    // height scale.
    worldQuad(g_itemArt.light, float(int32_t(float(int32_t(spriteSize * 196608.0f)) * (height + 1.0f))));
}

void Item::leaveGroup()
{
    if (!group)
        return;
    // When the group id no longer names a group, only this item's fields are cleared and there is
    // no count to fix.
    if (CarriedGroup *g = groupById(group)) {
        Item *p = itemById(prevMember);
        Item *n = itemById(nextMember);
        // A missing neighbour means this item was at that end of the chain, so firstMember or
        // lastMember moves only if it still names this item.
        if (p)
            p->nextMember = nextMember;
        else if (g->firstMember == id)
            g->firstMember = nextMember;
        if (n)
            n->prevMember = prevMember;
        else if (g->lastMember == id)
            g->lastMember = prevMember;
        --g->memberCount;
    }
    group = 0;
    holder = 0;
    prevMember = nextMember = 0;
    height = 0.0f;
    // ownerChanged runs with holder already 0, so an override sees the item carried by no one.
    ownerChanged();
}

void Item::joinGroup(int32_t groupId)
{
    CarriedGroup *g = groupById(groupId);
    // A group is carried by its holder only, never inside another group (the
    // member walks would go round in circles).
    if (!g || kind == KindCarriedGroup || id == 0 || g->isDying())
        return;
    // Leaving the old group before linking keeps an item in one chain at most. Joining the same
    // group again moves the item to the front.
    removeFromGrid();
    leaveGroup();
    group = groupId;
    height = 0.0f;
    holder = g->holder;
    prevMember = 0;
    nextMember = g->firstMember;
    if (Item *first = itemById(g->firstMember))
        first->prevMember = id;
    else
        g->lastMember = id;
    g->firstMember = id;
    ++g->memberCount;
    ownerChanged();
    // The holder may take (and remove) this item here: nothing of it may be
    // used afterwards.
    const int32_t self = id;
    if (WorldObject *h = objectById(holder))
        h->touch(self);
}

void Item::drop(int32_t dropX, int32_t dropY, float angle)
{
    leaveGroup();
    setPosition(dropX, dropY);
    // The throw speed is a fixed 1000 along the angle. Height 0.1 and phase 0.35 start the hop
    // that update plays out until landing.
    velocityX = 1000.0f * std::cos(angle);
    velocityY = 1000.0f * std::sin(angle);
    height = 0.1f;
    phase = 0.35f;
}

// --- CarriedGroup -------------------------------------------------------------

CarriedGroup::CarriedGroup() : Item(KindCarriedGroup)
{
}

CarriedGroup::~CarriedGroup()
{
    // Removed without its holder (a script may remove any id): the holder
    // must not keep the id, which the next object made takes.
    if (WorldObject *h = objectById(holder); h && h->carriedGroup == id)
        h->carriedGroup = 0;
    // Each member is unlinked before it is removed, and the next id is taken
    // first: a member whose removal has to wait is left loose, never linked
    // to a group that is gone.
    int32_t m = firstMember;
    while (m) {
        // The walk stops at a member that is gone or belongs to another group, so a broken chain
        // cannot lead into another group's items.
        Item *member = itemById(m);
        if (!member || member->group != id)
            break;
        const int32_t next = member->nextMember;
        member->leaveGroup();
        removeObject(m);
        m = next;
    }
    firstMember = lastMember = 0;
    memberCount = 0;
}

void CarriedGroup::ownerChanged()
{
    for (int32_t m = firstMember; m;) {
        Item *member = itemById(m);
        if (!member)
            break;
        // next is read before the member's ownerChanged runs, so the walk does not depend on that
        // member's links afterwards.
        const int32_t next = member->nextMember;
        member->holder = holder;
        member->ownerChanged();
        m = next;
    }
}

std::vector<int32_t> CarriedGroup::members() const
{
    std::vector<int32_t> out;
    // The memberCount bound ends the walk even if the chain loops. Example: count 2 with links 5,
    // 9, 5 gives 5 and 9.
    for (int32_t m = firstMember; m && int32_t(out.size()) < memberCount;) {
        const Item *member = itemById(m);
        if (!member)
            break;
        out.push_back(m);
        m = member->nextMember;
    }
    return out;
}

// --- pick-ups ------------------------------------------------------------------

namespace {

// The turning corona of the pick-ups, then the picture on top.
void drawCorona(const Item &item, const GColor &colour)
{
    if (!worldCanDraw())
        return;
    const float s = float(item.spriteHalfSize());
    WorldDrawScope scope;
    // One full turn every 3000 ms of game time. Example: at game time 750 the angle is minus a
    // quarter turn.
    worldRotate(-float(g_gameTime % 3000) * TwoPi / 3000.0f);
    worldColor(colour.r, colour.g, colour.b, colour.a * item.alpha);
    // The picture has no alpha of its own: it lights up what lies under it.
    GTexture corona = g_itemArt.corona;
    corona.setMode(4);
    // The corona is 2.4 times the item's half-size.
    worldQuad(corona, float(int32_t(2.4f * s)));
}

void drawIcon(const Item &item, const GTexture &icon)
{
    if (icon.isNull() || !worldCanDraw())
        return;
    worldColor(1.0f, 1.0f, 1.0f, item.alpha);
    worldQuad(icon, float(item.spriteHalfSize()));
}

// The picture of the gun of a weapon slot: the first person's gun whose
// picture is loaded (the pick-up gives each soldier the gun of his own
// person).
const GTexture &slotPicture(int32_t slot)
{
    // Grenades have one picture of their own, not looked up through the persons.
    if (slot == GrenadeSlot)
        return g_itemArt.grenade;
    for (int32_t person = 0; person < PersonCount; ++person) {
        const int32_t kind = weaponSlotKind(person, slot);
        // kind - KindFirstGun maps kinds 38..54 onto the 17 pictures, and other kinds are skipped
        // before indexing.
        if (kind >= KindFirstGun && kind <= KindLastGun && !g_itemArt.weapons[kind - KindFirstGun].isNull())
            return g_itemArt.weapons[kind - KindFirstGun];
    }
    // When no person's gun has a loaded picture, this returns the null texture, which drawIcon
    // skips.
    return GTexture::nullTexture();
}

} // namespace

Weapon::Weapon(int32_t slot) : Item(KindWeapon), value(slot)
{
    texture = g_itemArt.weaponBack;
    spriteSize = 4.0f;
    bobs = true;
    color = GColor(0.1f, 0.1f, 0.5f, 1.0f);
}

void Weapon::draw()
{
    Item::draw();
    if (!placed)
        return;
    drawCorona(*this, color);
    drawIcon(*this, slotPicture(value));
}

Bullets::Bullets(int32_t slot) : Item(KindBullets), value(slot)
{
    texture = g_itemArt.bonus;
    spriteSize = 2.4f;
    bobs = true;
}

void Bullets::draw()
{
    Item::draw();
    if (!placed)
        return;
    drawCorona(*this, color);
    drawIcon(*this, slotPicture(value));
}

Aid::Aid() : Item(KindAid)
{
    texture = g_itemArt.aid;
    spriteSize = 2.4f;
    // Tilts the aid by a whole number of degrees. Example: a draw of 13 gives 3 degrees, about
    // 0.052 radians.
    const int32_t degrees = int32_t(gameRandom(20)) - 10;
    heading = float(degrees) * Pi / 180.0f;
}

BonusItem::BonusItem(int32_t kind_, int32_t code_, const GColor &corona)
    : Item(kind_), code(code_), coronaColor(corona)
{
    texture = g_itemArt.bonus;
    spriteSize = 2.4f;
    bobs = true;
}

void BonusItem::draw()
{
    Item::draw();
    if (!placed)
        return;
    drawCorona(*this, coronaColor);
    // A code outside 0..4 gets a corona but no icon, which keeps the index inside the five icons.
    if (code >= 0 && code < 5)
        drawIcon(*this, g_itemArt.icons[code]);
}

Stimpack::Stimpack() : BonusItem(KindStimpack, 0, GColor(1.0f, 0.8f, 0.8f, 1.0f))
{
}

Invisibility::Invisibility() : BonusItem(KindInvisibility, 1, GColor(0.8f, 0.8f, 1.0f, 1.0f))
{
}

Detector::Detector() : BonusItem(KindDetector, 2, GColor(1.0f, 1.0f, 0.8f, 1.0f))
{
}

Shield::Shield() : BonusItem(KindShield, 3, GColor(1.0f, 0.8f, 1.0f, 1.0f))
{
}

Slowmo::Slowmo() : BonusItem(KindSlowmo, 4, GColor(0.8f, 1.0f, 1.0f, 1.0f))
{
}

Item *createPickUp(int32_t kind, int32_t value)
{
    Item *item = nullptr;
    switch (kind) {
    // Weapon accepts slots 1..4 only; Bullets also accepts GrenadeSlot. KindGrenades ignores value
    // and always makes Bullets(6).
    case KindWeapon:
        if (value < 1 || value > 4)
            return nullptr;
        item = new Weapon(value);
        break;
    case KindBullets:
        if ((value < 1 || value > 4) && value != GrenadeSlot)
            return nullptr;
        item = new Bullets(value);
        break;
    case KindGrenades:
        item = new Bullets(GrenadeSlot);
        break;
    case KindAid:
        item = new Aid;
        break;
    case KindStimpack:
        item = new Stimpack;
        break;
    case KindInvisibility:
        item = new Invisibility;
        break;
    case KindDetector:
        item = new Detector;
        break;
    case KindShield:
        item = new Shield;
        break;
    case KindSlowmo:
        item = new Slowmo;
        break;
    default:
        return nullptr;
    }
    // The constructors run even when the table is full. An item with id 0 is deleted, and Item's
    // destructor returns early for it.
    if (item->id == 0) {
        delete item;
        return nullptr;
    }
    return item;
}
