#include "world/worldobject.h"

#include "engine/console.h"
#include "world/clocks.h"
#include "world/damage.h"
#include "world/effectrandom.h"
#include "world/events.h"
#include "world/game.h"
#include "world/geometry.h"
#include "world/gridrow.h"
#include "world/map.h"
#include "world/random.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <vector>

namespace {

// The table (g_objectSlots): slots stay set until the destructor frees the id,
// so the lists can be kept while nested destructors run.
WorldObject **const s_slots = g_objectSlots;

struct FreeListInit {
    FreeListInit() { resetObjectTable(); }
};

WorldObject *slot(int32_t id)
{
    return uint32_t(id) < uint32_t(ObjectTableSize) ? s_slots[id] : nullptr; // slot 0 stays null
}

// Links and unlinks of the lists threaded through the objects.
template <int32_t WorldObject::*Prev, int32_t WorldObject::*Next>
void linkHead(IdList &list, WorldObject *o)
{
    o->*Prev = 0;
    o->*Next = list.head;
    if (WorldObject *h = slot(list.head))
        h->*Prev = o->id;
    else
        list.tail = o->id;
    list.head = o->id;
    ++list.count;
}

template <int32_t WorldObject::*Prev, int32_t WorldObject::*Next>
void unlink(IdList &list, WorldObject *o)
{
    WorldObject *p = slot(o->*Prev);
    WorldObject *n = slot(o->*Next);
    if (p)
        p->*Next = o->*Next;
    else if (list.head == o->id)
        list.head = o->*Next;
    if (n)
        n->*Prev = o->*Prev;
    else if (list.tail == o->id)
        list.tail = o->*Prev;
    o->*Prev = 0;
    o->*Next = 0;
    --list.count;
}

constexpr auto linkAll = linkHead<&WorldObject::allPrev, &WorldObject::allNext>;
constexpr auto unlinkAll = unlink<&WorldObject::allPrev, &WorldObject::allNext>;
constexpr auto linkLayer = linkHead<&WorldObject::layerPrev, &WorldObject::layerNext>;
constexpr auto unlinkLayer = unlink<&WorldObject::layerPrev, &WorldObject::layerNext>;
constexpr auto linkSide = linkHead<&WorldObject::sidePrev, &WorldObject::sideNext>;
constexpr auto unlinkSide = unlink<&WorldObject::sidePrev, &WorldObject::sideNext>;

void raiseStatus(float &value, float amount)
{
    const float twice = 2.0f * amount;
    if (twice > value)
        value = std::min(value + amount, twice);
}

void decayStatus(float &value)
{
    if (value == 0.0f)
        return;
    value = value - float(g_frameTime) * std::max(value, 1.0f) * 0.0001f;
    if (value < 0.0f)
        value = 0.0f;
}

} // namespace

// The all-objects list again as a dense array, oldest first (the list's head
// is the last entry in use), with holes where objects left. Walking it from
// the back visits the objects in list order without chasing the links from
// object to object, which is what makes the forget walk of every destruction
// cheap. Holes are squeezed out once they make up half of the array, never
// during a forget walk.
struct ObjectOrder {
    static void append(WorldObject *o)
    {
        if (entries.capacity() == 0)
            entries.reserve(size_t(2 * ObjectTableSize + 64));
        o->orderIndex = int32_t(entries.size());
        entries.push_back(o);
        setVisited(entries.size() - 1, o->forgetsIds);
    }

    static void remove(WorldObject *o)
    {
        const int32_t index = o->orderIndex;
        o->orderIndex = -1;
        if (index < 0 || size_t(index) >= entries.size() || entries[size_t(index)] != o)
            return;
        entries[size_t(index)] = nullptr;
        setVisited(size_t(index), false);
        ++holes;
        // Entries popped are holes, their bits already clear.
        while (!entries.empty() && !entries.back()) {
            entries.pop_back();
            --holes;
        }
        if (forgetWalks == 0 && holes > 64 && holes * 2 > entries.size())
            squeeze();
    }

    static void squeeze()
    {
        std::fill(visited.begin(), visited.end(), 0);
        size_t kept = 0;
        for (WorldObject *o : entries) {
            if (!o)
                continue;
            o->orderIndex = int32_t(kept);
            setVisited(kept, o->forgetsIds);
            entries[kept++] = o;
        }
        entries.resize(kept);
        holes = 0;
    }

    // Every live object forgets the id, in the order of the all-objects list.
    // Objects that allowed skipping (their forget clears only their own
    // statusSource and HeldId fields, which no other forget reads) forget out
    // of turn: first those whose HeldId fields hold the id, then in the walk
    // while a statusSource of theirs holds it; otherwise their forget would do
    // nothing. The count is read at every step, as it changes with each forget.
    static void forgetEverywhere(int32_t id)
    {
        ++forgetWalks;
        forgetHeld(id);
        const int32_t &holders = g_idHolders[id];
        for (size_t k = entries.size(); k-- > 0;) {
            if (k >= entries.size())
                continue;
            if (holders == 0 && !isVisited(k)) {
                // Nothing runs while skipping: jump to the next entry that is
                // always visited.
                k = previousMarked(k);
                if (k == NoEntry)
                    break;
            }
            if (WorldObject *o = entries[k])
                o->forget(id);
        }
        --forgetWalks;
    }

    // The objects that allowed skipping forget an id one of their HeldId
    // fields holds. A field that its owner's forget leaves (such as a shot's
    // lastBlocker) stays on the list and is passed.
    static void forgetHeld(int32_t id)
    {
        HeldId *kept = nullptr;
        HeldId *h = g_idHeldBy[id];
        while (h) {
            WorldObject *o = h->owner();
            if (!o->forgetsIds && o->id != 0) {
                o->forget(id);
                if (*h != id) {
                    // Unlinked: the owner's other fields may have gone too.
                    h = kept ? kept->next() : g_idHeldBy[id];
                    continue;
                }
            }
            kept = h;
            h = h->next();
        }
    }

    static constexpr size_t NoEntry = size_t(-1);

    // The last always-visited entry before k, or NoEntry; 64 flags at a time.
    static size_t previousMarked(size_t k)
    {
        size_t word = k / 64;
        uint64_t bits = k % 64 == 0 ? 0 : visited[word] & ((uint64_t(1) << (k % 64)) - 1);
        while (bits == 0) {
            if (word == 0)
                return NoEntry;
            bits = visited[--word];
        }
        return word * 64 + size_t(63 - __builtin_clzll(bits));
    }

    static bool isVisited(size_t k) { return (visited[k / 64] >> (k % 64)) & 1; }

    static void setVisited(size_t k, bool on)
    {
        if (k / 64 >= visited.size())
            visited.resize(k / 64 + 1, 0);
        const uint64_t bit = uint64_t(1) << (k % 64);
        visited[k / 64] = on ? visited[k / 64] | bit : visited[k / 64] & ~bit;
    }

    static void allowSkip(WorldObject *o)
    {
        if (!o->forgetsIds || o->dying)
            return;
        countHeldId(o->statusSource, 1);
        o->forgetsIds = false;
        const int32_t index = o->orderIndex;
        if (index >= 0 && size_t(index) < entries.size() && entries[size_t(index)] == o)
            setVisited(size_t(index), false);
    }

    static void markForgetsIds(WorldObject *o)
    {
        if (o->forgetsIds)
            return;
        // From here on the object is visited always and no longer counted.
        countHeldId(o->statusSource, -1);
        o->forgetsIds = true;
        const int32_t index = o->orderIndex;
        if (index >= 0 && size_t(index) < entries.size() && entries[size_t(index)] == o)
            setVisited(size_t(index), true);
    }

    static inline std::vector<WorldObject *> entries;
    // One bit per entry: set where the object is always visited by the walk
    // (every object but those that allowed skipping). Bits past the last
    // entry stay clear.
    static inline std::vector<uint64_t> visited;

    static inline size_t holes = 0;
    static inline int forgetWalks = 0;
};

WorldObject *g_objectSlots[ObjectTableSize] = {};
int32_t g_idHolders[ObjectTableSize] = {};
HeldId *g_idHeldBy[ObjectTableSize] = {};

WorldObject *const *objectOrder(size_t &count)
{
    count = ObjectOrder::entries.size();
    return ObjectOrder::entries.data();
}

ObjectFreeList g_objectFreeList;
IdList g_allObjects;
int32_t &g_objectCount = g_allObjects.count;
IdList g_layerLists[LayerCount];
IdList g_sideLists[SideCount];
int32_t g_updateCursor = 0;
CarriedGroups *g_carriedGroups = nullptr;

static FreeListInit s_freeListInit;

CarriedGroups::~CarriedGroups()
{
    if (g_carriedGroups == this)
        g_carriedGroups = nullptr;
}

// --- the table ---------------------------------------------------------------

void removeObject(int32_t id)
{
    WorldObject *o = slot(id);
    if (!o || o->dying)
        return;
    if (o->busy > 0) {
        o->removeRequested = true;
        o->removePending = true;
        return;
    }
    o->dying = true;
    // Ids are reused at once: whatever was connected to this one goes with it,
    // however the object leaves the table.
    dropObjectEvents(id);
    delete o;
}

void resetObjectTable()
{
    ObjectFreeList &f = g_objectFreeList;
    f.first = f.last = f.count = 0;
    f.previous[0] = f.next[0] = 0;
    for (int32_t id = 1; id < ObjectTableSize; ++id) {
        f.previous[id] = f.next[id] = 0;
        if (s_slots[id])
            continue;
        f.previous[id] = f.last;
        if (f.last)
            f.next[f.last] = id;
        else
            f.first = id;
        f.last = id;
        ++f.count;
    }
}

void clearObjectTable()
{
    while (WorldObject *o = slot(g_allObjects.head)) {
        if (o->dying)
            break; // cannot happen: a dying object is unlinked before its slot is freed
        o->busy = 0;
        removeObject(o->id);
    }
    // Anything left in a slot is not linked anywhere: delete it too.
    for (int32_t id = 1; id < ObjectTableSize; ++id) {
        if (WorldObject *o = s_slots[id]) {
            if (o->dying)
                continue;
            o->busy = 0;
            removeObject(id);
        }
    }
    g_updateCursor = 0;
    resetObjectTable();
}

bool objectTableFull()
{
    return g_objectFreeList.first == 0;
}

int updateObject(WorldObject *o)
{
    // The cursor moves on before the update, so that an update which skips
    // the base one cannot stall the walk.
    g_updateCursor = o->allNext;
    int result;
    {
        BusyScope busy(o);
        result = o->update();
    }
    if (o->removePending && o->busy == 0) {
        removeObject(o->id);
        return 0;
    }
    return result;
}

// --- WorldObject ------------------------------------------------------------------

WorldObject::WorldObject(int32_t kind_, int32_t layer_, int32_t side_)
    : kind(kind_),
      layer(std::clamp(layer_, 0, LayerCount - 1)),
      side(std::clamp(side_, 0, SideCount - 1))
{
    ObjectFreeList &f = g_objectFreeList;
    const int32_t newId = f.first;
    if (newId <= 0 || newId >= ObjectTableSize || s_slots[newId]) {
        consolePrint(QStringLiteral("   object table full"));
        return;
    }
    id = f.take();

    linkAll(g_allObjects, this);
    ObjectOrder::append(this);

    linkSide(g_sideLists[side], this);
    linkLayer(g_layerLists[layer], this);
    s_slots[id] = this;
}

WorldObject::~WorldObject()
{
    if (id == 0) {
        ObjectOrder::markForgetsIds(this);
        return;
    }
    dying = true;
    // Its own forget runs as a plain WorldObject's now; keep visiting it.
    ObjectOrder::markForgetsIds(this);

    // Every live object forgets the id (this one included).
    ObjectOrder::forgetEverywhere(id);

    if (g_updateCursor == id)
        g_updateCursor = allNext;

    dropCarriedGroup();

    unlinkAll(g_allObjects, this);
    ObjectOrder::remove(this);

    g_objectFreeList.giveBack(id);

    unlinkSide(g_sideLists[side], this);
    unlinkLayer(g_layerLists[layer], this);

    removeFromGrid();
    s_slots[id] = nullptr;
}

void WorldObject::killed(WorldObject *)
{
}

void WorldObject::touch(int32_t)
{
}

void WorldObject::forget(int32_t objectId)
{
    if (statusSource == objectId)
        setStatusSource(0);
}

void WorldObject::setStatusSource(int32_t sourceId)
{
    if (!forgetsIds) {
        countHeldId(sourceId, 1);
        countHeldId(statusSource, -1);
    }
    statusSource = sourceId;
}

void WorldObject::allowForgetSkip()
{
    ObjectOrder::allowSkip(this);
}

void WorldObject::keepForgetWalk()
{
    ObjectOrder::markForgetsIds(this);
}

int WorldObject::update()
{
    g_updateCursor = allNext;
    if (removeRequested) {
        removeObject(id);
        return 0;
    }

    decayStatus(fire);
    decayStatus(poison);
    decayStatus(freeze);

    if (fire > 0.41) {
        applyDamage(statusSource, id, float(g_frameTime) * fire * 0.05f, 0.0f, 0.0f);
        if (g_effectsOn && g_worldFx && g_effectsLevel != 0
            && (g_effectsLevel == 5 || effectRandom() % 4 < g_effectsLevel)) {
            const float scale = std::clamp(3.0f / fire, 1.5f, 3.0f);
            g_worldFx->flame(x, y, -1000.0f, 500.0f, float(footprint) * 0.8333f,
                             float(footprint) * 1.2f, 500.0f, scale, GColor(1.0f, 1.0f, 1.0f, 0.4f));
        }
    }
    if (poison != 0.0f)
        applyDamage(statusSource, id, float(g_frameTime) * poison * 0.1f, 0.0f, 0.0f);
    return 1;
}

void WorldObject::drawUnder()
{
}

void WorldObject::draw()
{
}

void WorldObject::drawOver()
{
}

namespace {

// The footprint's cells on the grid.
inline CellRect clippedFootprint(int32_t cx, int32_t cy, int32_t footprint)
{
    CellRect r;
    r.x0 = std::max(cx - footprint, 0);
    r.x1 = std::min(cx + footprint, g_map.width - 1);
    r.y0 = std::max(cy - footprint, 0);
    r.y1 = std::min(cy + footprint, g_map.height - 1);
    return r;
}

// Writes `value` over cells [x0, x1] of a row. Every object whose id is
// written over no longer holds its whole stamp.
inline void fillCells(int32_t *row, int32_t x0, int32_t x1, int32_t value)
{
    if (x0 > x1)
        return;
    int32_t *const first = row + x0;
    const size_t span = size_t(x1 - x0 + 1);
    if (firstOtherId(first, span, value)) {
        for (size_t i = 0; i < span; ++i) {
            if (first[i] != 0 && first[i] != value) {
                if (WorldObject *o = objectById(first[i]))
                    o->loseStamp();
            }
        }
    }
    std::fill_n(first, span, value);
}

// Calls write(row, x0, x1) for the cells of `a` outside `b`, row by row from
// the top (a row's run may be empty: x0 > x1). Rows that `b` covers as wide
// as `a` are passed over: a step up or down writes only the rows it changes.
template <class Write>
void forCellsOutside(int32_t *plane, size_t stride, const CellRect &a, const CellRect &b, Write write)
{
    const auto row = [&](int32_t cy) { return plane + size_t(cy) * stride; };
    if (b.empty()) {
        for (int32_t cy = a.y0; cy <= a.y1; ++cy)
            write(row(cy), a.x0, a.x1);
        return;
    }
    const int32_t above = std::min(a.y1, b.y0 - 1);
    for (int32_t cy = a.y0; cy <= above; ++cy)
        write(row(cy), a.x0, a.x1);
    const bool left = a.x0 < b.x0, right = a.x1 > b.x1;
    if (left || right) {
        const int32_t last = std::min(a.y1, b.y1);
        for (int32_t cy = std::max(a.y0, b.y0); cy <= last; ++cy) {
            if (left)
                write(row(cy), a.x0, std::min(a.x1, b.x0 - 1));
            if (right)
                write(row(cy), std::max(a.x0, b.x1 + 1), a.x1);
        }
    }
    for (int32_t cy = std::max(a.y0, b.y1 + 1); cy <= a.y1; ++cy)
        write(row(cy), a.x0, a.x1);
}

} // namespace

bool WorldObject::gridActive() const
{
    return (flags & ObjGrid) && gridLayer >= 0 && gridLayer <= 1 && g_map.loaded();
}

void WorldObject::stampGrid(int32_t value, bool onlyOwn)
{
    if (!gridActive())
        return;
    const CellRect r = clippedFootprint(cellX, cellY, footprint);
    if (onlyOwn && value != id)
        stampHeld = false;
    if (r.empty())
        return;
    // Row by row through the layer's plane.
    const size_t span = size_t(r.x1 - r.x0 + 1);
    const size_t rowStride = size_t(g_map.width);
    int32_t *row = &g_map.cell(0, r.y0, gridLayer);
    for (int32_t cy = r.y0; cy <= r.y1; ++cy, row += rowStride) {
        if (onlyOwn)
            replaceInRow(row + r.x0, span, id, value);
        else
            fillCells(row, r.x0, r.x1, value);
    }
    if (!onlyOwn && value == id) {
        stampRect = r;
        stampLayer = gridLayer;
        stampGeneration = g_gridGeneration;
        stampHeld = true;
    }
}

void WorldObject::setPosition(int32_t newX, int32_t newY)
{
    x = newX;
    y = newY;
    placed = true;
    cellX = newX >> 16;
    cellY = newY >> 16;
    stampGrid(id, false);
}

void WorldObject::removeFromGrid()
{
    if (!placed)
        return;
    placed = false;
    stampGrid(0, true);
}

void WorldObject::moveOnGrid(int32_t newX, int32_t newY)
{
    // The incremental move needs the cells that removeFromGrid would clear to
    // be exactly the held stamp: then they all hold the id, the cells of both
    // footprints keep it, and only the difference is written.
    CellRect held;
    const CellRect now = clippedFootprint(cellX, cellY, footprint);
    if (!placed || !gridActive() || !heldCells(gridLayer, held) || !(held == now) || now.empty()) {
        removeFromGrid();
        setPosition(newX, newY);
        return;
    }
    x = newX;
    y = newY;
    cellX = newX >> 16;
    cellY = newY >> 16;
    const CellRect next = clippedFootprint(cellX, cellY, footprint);
    int32_t *const plane = &g_map.cell(0, 0, gridLayer);
    const size_t stride = size_t(g_map.width);
    // The cells left are cleared, the cells entered stamped.
    forCellsOutside(plane, stride, now, next, [](int32_t *row, int32_t x0, int32_t x1) {
        if (x0 <= x1)
            clearRow(row + x0, size_t(x1 - x0 + 1));
    });
    forCellsOutside(plane, stride, next, now,
                    [this](int32_t *row, int32_t x0, int32_t x1) { fillCells(row, x0, x1, id); });
    stampRect = next;
    stampHeld = true;
}

void WorldObject::setLayer(int32_t newLayer)
{
    if (newLayer < 0 || newLayer >= LayerCount || newLayer == layer)
        return;
    if (id == 0) {
        layer = newLayer;
        return;
    }
    unlinkLayer(g_layerLists[layer], this);
    layer = newLayer;
    linkLayer(g_layerLists[layer], this);
}

void WorldObject::setFire(float amount, int32_t sourceId)
{
    setStatusSource(sourceId);
    raiseStatus(fire, amount);
}

void WorldObject::setPoison(float amount, int32_t sourceId)
{
    setStatusSource(sourceId);
    raiseStatus(poison, amount);
}

void WorldObject::setFreeze(float amount, int32_t sourceId)
{
    setStatusSource(sourceId);
    raiseStatus(freeze, amount);
}

bool WorldObject::canPlace(int32_t px, int32_t py, int32_t fp, int32_t word, int32_t exceptId)
{
    if (!g_map.loaded() || word < 0 || word > 2 || fp < 0)
        return false;
    const int32_t cx = px >> 16, cy = py >> 16;
    if (cx < fp || cx > g_map.width - fp - 1 || cy < fp || cy > g_map.height - fp - 1)
        return false;
    for (int32_t j = cy - fp; j <= cy + fp; ++j) {
        for (int32_t i = cx - fp; i <= cx + fp; ++i) {
            const int32_t c = g_map.cell(i, j, word);
            if (c != 0 && c != exceptId)
                return false;
        }
    }
    return true;
}

void WorldObject::die(WorldObject *killer)
{
    BusyScope busyScope(this);
    killed(killer);
    const int32_t self = id;
    emitEvent(self, QStringLiteral("death"), &self, nullptr);
    dropObjectEvents(self);
    scatterCarried();
}

// --- carried items -------------------------------------------------------------

void WorldObject::dropCarriedGroup()
{
    const int32_t group = carriedGroup;
    carriedGroup = 0;
    if (group)
        removeObject(group);
}

void WorldObject::setCarriedGroup(int32_t groupId)
{
    dropCarriedGroup();
    carriedGroup = groupId;
    WorldObject *group = objectById(groupId);
    if (group && g_carriedGroups)
        g_carriedGroups->adopt(group, id);
}

WorldObject *WorldObject::addCarried(WorldObject *object)
{
    if (!g_carriedGroups || !object)
        return this;
    if (!carriedGroup || !objectById(carriedGroup)) {
        WorldObject *group = g_carriedGroups->makeGroup();
        if (!group)
            return this;
        setCarriedGroup(group->id);
    }
    g_carriedGroups->join(object, carriedGroup);
    return this;
}

bool carryItem(WorldObject *carrier, WorldObject *item)
{
    if (!item)
        return false;
    // Joining a group may hand the item to its holder at once, which can
    // remove it: only its id is used afterwards, and only when it was not
    // handed over.
    const int32_t id = item->id;
    if (carrier) {
        carrier->addCarried(item);
        if (carrier->carriedGroup != 0 && objectById(carrier->carriedGroup))
            return true;
    }
    removeObject(id);
    return false;
}

WorldObject *WorldObject::addCarriedById(int32_t objectId)
{
    return addCarried(objectById(objectId));
}

void WorldObject::scatterCarried()
{
    if (!placed || !carriedGroup || !g_carriedGroups || !objectById(carriedGroup))
        return;
    const int32_t count = g_carriedGroups->memberCount(carriedGroup);
    if (count <= 0)
        return;
    // Take the members first: dropping one takes it out of the group.
    std::vector<int32_t> members;
    members.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        members.push_back(g_carriedGroups->member(carriedGroup, i));

    const uint32_t start = gameRandom(1000);
    float angle = float(start) * TwoPi * 0.001f;
    const float step = TwoPi / float(count);
    for (int32_t member : members) {
        if (objectById(member))
            g_carriedGroups->drop(member, x, y, angle);
        angle += step;
    }
}
