#pragma once
// World objects and the one object table that owns them.
//
// Every thing that lives in the world (soldiers, creatures, projectiles,
// pick-ups, guns, barrels, boxes, carried-item groups, regions) is a
// WorldObject with an id 1..9999. Objects never hold pointers to each other:
// they hold ids and look them up with objectById(). When an object is
// destroyed every live object is told to forget its id.
//
// The table hands out ids from a free list: a freed id goes to its front, so
// the last freed id is the next one used; after resetObjectTable() ids go out
// 1, 2, 3, ... Intrusive id lists thread the live objects: all objects (newest
// first), five draw layers and three sides.
//
// Removal is safe while code on the stack still uses an object: an object is
// "busy" while its update runs through updateObject() or while it dies; a
// removeObject() of a busy object only sets removeRequested, and the object
// goes when its update has returned (or at its next update).

#include "world/idfreelist.h"
#include "world/worldfx.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

class Item;
class Monster;
class SoldierDamage;
class Trooper;

constexpr int32_t ObjectTableSize = 10000; // ids 1..9999; slot 0 is never used
constexpr int32_t LayerCount = 5;
constexpr int32_t SideCount = 3;

// Object flag bits.
enum : uint32_t {
    ObjBody = 0x2,        // a Body: moves by the physics step
    ObjCreature = 0x4,    // bleeds under area hits; homing shots seek it
    ObjSoldier = 0x8,     // a Trooper
    ObjProjectile = 0x10, // a projectile
    ObjItem = 0x20,       // an item
    ObjGun = 0x40,        // a gun
    ObjFriction = 0x80,   // friction slows it (creatures, soldiers, barrels, boxes)
    ObjGrid = 0x100,      // stamps its id into the occupancy grid
    ObjShot = 0x200,      // walks the grid layers 0 and 1 as a projectile
    ObjLiving = 0x400,    // soldiers and creatures: momentum along the centre line
    ObjMonster = 0x800,   // creatures
};

// A list threaded through the objects by id: head (newest), tail, count.
struct IdList {
    int32_t head = 0;
    int32_t tail = 0;
    int32_t count = 0;
};

// Counts the occupancy grids the map has made and dropped: a stamp belongs to
// the grid of its generation.
extern uint32_t g_gridGeneration;

// A rectangle of grid cells, corners included; empty when x0 > x1 or y0 > y1.
struct CellRect {
    int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool empty() const { return x0 > x1 || y0 > y1; }
    bool operator==(const CellRect &o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
};

class WorldObject {
public:
    // Takes the first free id and links the object at the head of the
    // all-objects list, its side list and its layer list, then stores it in
    // the table. With the table full the object gets id 0 and stays out of
    // the table and every list (see objectTableFull()).
    WorldObject(int32_t kind, int32_t layer, int32_t side);
    // Tells every live object to forget this id, moves the update cursor
    // past it, removes its carried group, unlinks it and frees its id.
    virtual ~WorldObject();

    WorldObject(const WorldObject &) = delete;
    WorldObject &operator=(const WorldObject &) = delete;

    // --- virtual operations, in this order ------------------------------
    // The object was killed; killer may be null.
    virtual void killed(WorldObject *killer);
    // An object joined this carrier's carried group.
    virtual void touch(int32_t objectId);
    // An object is being destroyed: drop every reference to its id.
    virtual void forget(int32_t objectId);
    // Once per tick: removal on request, status decay and burning. Returns 0
    // when the object has been removed (or its removal is pending), else 1.
    virtual int update();
    // WorldObject::update() for the common case inline: no removal asked for
    // and no status to decay or to hurt, so only the update cursor moves on.
    int updateBase();
    virtual void drawUnder();
    virtual void draw();
    virtual void drawOver();
    // The object as one of the classes looked up by id on hot paths, else
    // null. Like a dynamic_cast it answers null once that class's part is
    // destroyed, at the price of one virtual call.
    virtual Trooper *asTrooper() { return nullptr; }
    virtual Monster *asMonster() { return nullptr; }
    virtual Item *asItem() { return nullptr; }
    virtual SoldierDamage *asSoldierDamage() { return nullptr; }

    // --- operations -------------------------------------------------------
    // Stores the position (16.16) and its cells and sets placed; objects that
    // stamp the grid write their id into their grid layer over the footprint
    // square (cells outside the map are skipped). Does not clear the old
    // cells: movers call removeFromGrid() first.
    void setPosition(int32_t x, int32_t y);
    // When placed: clears placed and, for grid objects, every cell of the
    // footprint square that holds this object's id.
    void removeFromGrid();
    // Moves the object to another draw layer list (0..4).
    void setLayer(int32_t layer);
    // Raise a status: statusSource := sourceId always; the value becomes
    // min(value + amount, 2 * amount) when 2 * amount exceeds it.
    void setFire(float amount, int32_t sourceId);
    void setPoison(float amount, int32_t sourceId);
    void setFreeze(float amount, int32_t sourceId);
    // Whether a square of that footprint fits at (x, y) inside the map with
    // every cell of the grid layer free or held by exceptId.
    static bool canPlace(int32_t x, int32_t y, int32_t footprint, int32_t gridLayer, int32_t exceptId);
    // killed(killer), the "death" event, the event connections dropped, the
    // carried items scattered. Does not delete the object; a removal asked
    // for meanwhile is deferred to its next update.
    void die(WorldObject *killer);

    // Carried items (the group classes provide the work, see CarriedGroups).
    void setCarriedGroup(int32_t groupId);
    WorldObject *addCarried(WorldObject *object);
    WorldObject *addCarriedById(int32_t objectId);
    void scatterCarried();
    // Removes the carried group from the table once (its id is cleared first).
    void dropCarriedGroup();

    // removeFromGrid() then setPosition(newX, newY); while the object still
    // holds every cell of its stamp, only the cells that change are written.
    void moveOnGrid(int32_t newX, int32_t newY);
    // The cells of plane `layer` known to hold this object's id: those of its
    // last stamp while nothing has written over them. False when none are.
    bool heldCells(int32_t layer, CellRect &rect) const
    {
        if (!stampHeld || stampLayer != layer || stampGeneration != g_gridGeneration)
            return false;
        rect = stampRect;
        return true;
    }
    // Another id was written over one of the stamp's cells.
    void loseStamp() { stampHeld = false; }

    // The next update removes the object.
    void requestRemoval() { removeRequested = true; }
    // Inside its update or its death: a removal now would be deferred.
    bool isBusy() const { return busy > 0; }
    bool isDying() const { return dying; }

    // --- fields, in declared order ----------------------------------------
    int32_t id = 0;
    int32_t kind = 0;
    uint32_t flags = 0;
    bool removeRequested = false;
    int32_t x = 0, y = 0; // 16.16
    bool placed = false;
    int32_t gridLayer = -1; // which of the cell's words the object stamps
    int32_t cellX = 0, cellY = 0;
    int32_t footprint = 0; // covers (2 * footprint + 1)^2 cells
    float size = 1.0f;
    float mass = 0.0f;
    float mobility = 1.0f; // 1 / (mass + 1), 0 for mass -1 (immovable)
    float heading = 0.0f;
    bool visible = true;
    float health = 0.0f;
    bool invulnerable = false;
    float meleeDamage = 0.0f;
    GColor color{1.0f, 1.0f, 1.0f, 1.0f};
    float experienceValue = 0.0f;
    float fire = 0.0f;
    float poison = 0.0f;
    float freeze = 0.0f;
    int32_t statusSource = 0; // set through setFire/setPoison/setFreeze: counted in g_idHolders
    GColor bloodColor{0.5f, 0.08f, 0.2f, 1.0f};
    bool bloodFlag = false;
    int32_t bleeds = 0;
    int32_t carriedGroup = 0;
    int32_t layer = 0;
    int32_t layerPrev = 0, layerNext = 0;
    int32_t side = 0;
    int32_t allPrev = 0, allNext = 0; // previous = newer
    int32_t sidePrev = 0, sideNext = 0;

protected:
    // For a class whose forget clears nothing but its own statusSource and
    // HeldId fields, and what goes with them: the forget walk may skip the
    // object while g_idHolders counts nothing for the dying id, and calls its
    // forget ahead of the walk when one of its HeldId fields holds the id.
    void allowForgetSkip();
    // Undoes allowForgetSkip() for a subclass whose forget does more.
    void keepForgetWalk();

private:
    friend class BusyScope;
    friend void removeObject(int32_t id);
    friend void clearObjectTable();
    friend int updateObject(WorldObject *object);
    friend struct ObjectOrder;

    void stampGrid(int32_t value, bool onlyOwn);
    // It stamps the grid: a grid object of plane 0 or 1 while a map is loaded.
    bool gridActive() const;

    void setStatusSource(int32_t sourceId);

    // The cells the id was last stamped into (clipped to the grid), their
    // plane and the grid they belong to, and whether every one still holds
    // the id (a stamp of another id over one of them clears it).
    CellRect stampRect;
    int32_t stampLayer = -1;
    uint32_t stampGeneration = 0;
    bool stampHeld = false;

    int32_t orderIndex = -1;    // place in the dense copy of the all-objects list
    bool forgetsIds = true;     // visited by every forget walk; else statusSource is counted
    int32_t busy = 0;           // nesting of updates and deaths on the stack
    bool removePending = false; // removeObject() came while busy
    bool dying = false;         // its destructor runs
};

// Keeps an object from being deleted while code on the stack uses it: a
// removal meanwhile only sets removeRequested (the object goes at its next
// update, or when the update that holds the scope returns).
class BusyScope {
public:
    explicit BusyScope(WorldObject *object) : m_object(object) { ++m_object->busy; }
    ~BusyScope() { --m_object->busy; }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    WorldObject *m_object;
};

// The carried-items groups belong to the item classes, which implement this
// and install it in g_carriedGroups. Without it carrying does nothing.
class CarriedGroups {
public:
    virtual ~CarriedGroups();
    // A new, empty group object; null when none can be made.
    virtual WorldObject *makeGroup() = 0;
    // The group leaves any group it belongs to, leaves the grid, its holder
    // becomes ownerId and its owner-changed operation runs.
    virtual void adopt(WorldObject *group, int32_t ownerId) = 0;
    // The object joins the group (the holder's touch() is called).
    virtual void join(WorldObject *object, int32_t groupId) = 0;
    // The group's member ids in list order.
    virtual int32_t memberCount(int32_t groupId) = 0;
    virtual int32_t member(int32_t groupId, int32_t index) = 0;
    // Drops a member at (x, y) toward angle (it leaves its group).
    virtual void drop(int32_t memberId, int32_t x, int32_t y, float angle) = 0;
};
extern CarriedGroups *g_carriedGroups;

// --- the object table ------------------------------------------------------

// The table's slots by id (slot 0 stays null); read through objectById().
extern WorldObject *g_objectSlots[ObjectTableSize];

// Per id: how many objects that allowed skipping hold it in statusSource.
// While it is 0 the forget walk skips the objects that allowed it.
extern int32_t g_idHolders[ObjectTableSize];
inline void countHeldId(int32_t id, int32_t delta)
{
    if (id > 0 && id < ObjectTableSize)
        g_idHolders[id] += delta;
}

// An object id in a field of an object (its owner) that the owner's forget
// may clear. The fields that hold an id are threaded on that id's list in
// g_idHeldBy, so a destruction reaches the objects holding the dying id
// without walking the others.
class HeldId {
public:
    explicit HeldId(WorldObject *owner) : m_owner(owner) {}
    HeldId(const HeldId &) = delete;
    ~HeldId() { leave(); }
    HeldId &operator=(const HeldId &other) { return *this = other.m_id; }
    HeldId &operator=(int32_t id)
    {
        if (id != m_id) {
            leave();
            m_id = id;
            join();
        }
        return *this;
    }
    operator int32_t() const { return m_id; }

    WorldObject *owner() const { return m_owner; }
    // The next field on the list of the same id, or null.
    HeldId *next() const { return m_next; }

private:
    inline void join();
    inline void leave();

    int32_t m_id = 0;
    WorldObject *const m_owner;
    HeldId *m_next = nullptr;
    HeldId **m_link = nullptr; // what points at this field: the list head or m_next
};

// Per id: the first field holding it, or null (ids out of the table's range
// are held on no list).
extern HeldId *g_idHeldBy[ObjectTableSize];

inline void HeldId::join()
{
    if (m_id <= 0 || m_id >= ObjectTableSize)
        return;
    HeldId *&first = g_idHeldBy[m_id];
    m_next = first;
    if (m_next)
        m_next->m_link = &m_next;
    first = this;
    m_link = &first;
}

inline void HeldId::leave()
{
    if (!m_link)
        return;
    *m_link = m_next;
    if (m_next)
        m_next->m_link = m_link;
    m_link = nullptr;
}

// The object of an id, or null (0, out of range, free slot). An object stays
// findable while its destructor runs (isDying()).
inline WorldObject *objectById(int32_t id)
{
    // Slot 0 is always null: one unsigned compare covers 0 and the negatives.
    return uint32_t(id) < uint32_t(ObjectTableSize) ? g_objectSlots[id] : nullptr;
}
// The live objects as a dense array in all-objects list order, oldest first,
// with null holes (count entries). Valid until an object is made or destroyed:
// for walks that neither make nor destroy objects.
WorldObject *const *objectOrder(size_t &count);
// The carrier takes a freshly made item. When it cannot (no carried group
// can be made: the object table is full) the item is removed again instead
// of staying in the table unplaced and carried by nobody; false then. The
// holder may take the item at once: it may be gone either way.
bool carryItem(WorldObject *carrier, WorldObject *item);
// Deletes the object of the id (deferred while it is busy); nothing for an id
// without object. The only way world objects are destroyed.
void removeObject(int32_t id);
// Rebuilds the free list: every id not in use, in rising order (after an
// empty table: 1, 2, ..., 9999).
void resetObjectTable();
// Removes every object, one at a time from the head of the all-objects list,
// then resetObjectTable(). Used when a map is unloaded.
void clearObjectTable();
// No free id left: a construction now would get id 0.
bool objectTableFull();

// Runs one object's update with the object held busy; removes it afterwards
// when a removal was asked for meanwhile. Returns what update returned.
int updateObject(WorldObject *object);
// The tick (world/tick.h) walks every object from the head of the
// all-objects list through the update cursor, so objects may delete
// themselves or others.

// The free list: (previous, next) per id, first, last and count.
using ObjectFreeList = IdFreeList<ObjectTableSize>;
extern ObjectFreeList g_objectFreeList;

extern IdList g_allObjects; // head = newest
extern int32_t &g_objectCount;
extern IdList g_layerLists[LayerCount];
extern IdList g_sideLists[SideCount];
// The id of the next object the tick will update (0: none).
extern int32_t g_updateCursor;

inline int WorldObject::updateBase()
{
    // fire, poison and freeze all == 0.0f (either sign) in one test: only the
    // zeros have no bit set beside the sign. Most objects pass every tick.
    uint32_t status[3];
    std::memcpy(&status[0], &fire, sizeof fire);
    std::memcpy(&status[1], &poison, sizeof poison);
    std::memcpy(&status[2], &freeze, sizeof freeze);
    if (!removeRequested && ((status[0] | status[1] | status[2]) << 1) == 0) {
        g_updateCursor = allNext;
        return 1;
    }
    return WorldObject::update();
}
