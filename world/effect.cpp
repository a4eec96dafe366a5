// The effect pool: the table, the free list of ids, the global and layer
// lists, the per-type live counts, and the base movement with wall stops.

#include "world/effect.h"

#include "world/clocks.h"
#include "world/geometry.h"
#include "world/itemdraw.h"
#include "world/map.h"

#include <cmath>

// Indexed by id; a null slot is a free id. Slot 0 stays null, so 0 can end every list link.
Effect *g_effects[EffectTableSize] = {};
EffectFreeList g_effectFreeList;
EffectList g_effectList;
EffectList g_effectLayers[EffectLayerCount];
int32_t g_effectTypeCounts[EffectTypeCount] = {};
int32_t g_effectCursor = 0;
StampOrigin g_effectStampOrigin;

namespace {
// The update walk is running: effects made now join its end.
bool g_effectWalk = false;
} // namespace

namespace {

// Chains ids 1..99999 in ascending order: id 1 has previous 0, id 99999 has next 0, and id 0 is
// left out with both links 0. For example, id 2 gets previous 1 and next 3.
void chainFreeList()
{
    EffectFreeList &f = g_effectFreeList;
    for (int32_t id = 0; id < EffectTableSize; ++id) {
        f.previous[id] = id > 1 ? id - 1 : 0;
        f.next[id] = (id >= 1 && id < EffectTableSize - 1) ? id + 1 : 0;
    }
    f.first = 1;
    f.last = EffectTableSize - 1;
    f.count = EffectTableSize - 1;
}

// The pool is usable from the start; the in-game page chains it again.
struct ChainAtStart {
    // Defined after g_effectFreeList in this file, so in-order static initialisation has built the
    // list before it is chained.
    ChainAtStart() { chainFreeList(); }
} chainAtStart;

int32_t takeFreeId()
{
    return g_effectFreeList.take();
}

void giveBackId(int32_t id)
{
    g_effectFreeList.giveBack(id);
}

// Keeps the index within the used lists 1..4: 0 becomes 1 and 7 becomes 4.
int32_t clampLayer(int32_t layer)
{
    return layer < 1 ? 1 : (layer >= EffectLayerCount ? EffectLayerCount - 1 : layer);
}

// The step from (x0, y0) to (x1, y1) crosses the segment a-b: the crossing
// point. Parallel lines never cross.
bool stepCrosses(double x0, double y0, double x1, double y1, double ax, double ay, double bx, double by,
                 int32_t &outX, int32_t &outY)
{
    // Solves x0 + t*r = a + u*s, where t and u in [0, 1] (ends included) mean the step and the
    // segment cross. Example: step (0,0)->(10,0) and segment (5,-5)->(5,5) give denominator 100, t
    // = 0.5, u = 0.5 and crossing (5,0). Collinear lines also give a zero denominator.
    const double rx = x1 - x0, ry = y1 - y0;
    const double sx = bx - ax, sy = by - ay;
    const double denominator = rx * sy - ry * sx;
    if (denominator == 0.0)
        return false;
    const double qx = ax - x0, qy = ay - y0;
    const double t = (qx * sy - qy * sx) / denominator; // along the step
    const double u = (qx * ry - qy * rx) / denominator; // along the segment
    if (!(t >= 0.0 && t <= 1.0 && u >= 0.0 && u <= 1.0))
        return false;
    outX = int32_t(x0 + t * rx);
    outY = int32_t(y0 + t * ry);
    return true;
}

} // namespace

int32_t effectTypeCap(int32_t type)
{
    switch (type) {
    case 1:
        return 120;
    case 10:
    case 13:
        return 200;
    default:
        return 0;
    }
}

Effect::Effect(int32_t type_, int32_t layer_, int32_t x_, int32_t y_, float angle_, const GColor &color_)
    : type(type_ >= 0 && type_ < EffectTypeCount ? type_ : 0), x(x_), y(y_), angle(angle_), color(color_),
      layer(clampLayer(layer_))
{
    // An id of 0 means none was free; the effect then links into nothing, and the destructor skips
    // the unlinking.
    id = takeFreeId();
    if (!id) {
        dead = true;
        return;
    }
    // The global list, appended.
    prevEffect = g_effectList.last;
    nextEffect = 0;
    if (g_effectList.last)
        g_effects[g_effectList.last]->nextEffect = id;
    else
        g_effectList.first = id;
    g_effectList.last = id;
    ++g_effectList.count;
    // The layer list, appended.
    EffectList &l = g_effectLayers[layer];
    prevInLayer = l.last;
    nextInLayer = 0;
    if (l.last)
        g_effects[l.last]->nextInLayer = id;
    else
        l.first = id;
    l.last = id;
    ++l.count;

    g_effects[id] = this;
    // Made by the last effect of a running walk: the walk goes on with it.
    if (g_effectWalk && g_effectCursor == 0)
        g_effectCursor = id;
    // The cap is tested before counting, and a capped effect is still counted, so the destructor's
    // decrement stays balanced.
    const int32_t cap = effectTypeCap(type);
    if (cap > 0 && g_effectTypeCounts[type] >= cap)
        dead = true;
    ++g_effectTypeCounts[type];
}

Effect::~Effect()
{
    if (!id)
        return;
    // The global list.
    if (prevEffect)
        g_effects[prevEffect]->nextEffect = nextEffect;
    else
        g_effectList.first = nextEffect;
    if (nextEffect)
        g_effects[nextEffect]->prevEffect = prevEffect;
    else
        g_effectList.last = prevEffect;
    --g_effectList.count;
    // If the walk was about to take this effect, it moves on to the following one, so the walk
    // never reads a freed slot.
    if (g_effectCursor == id)
        g_effectCursor = nextEffect;

    giveBackId(id);

    EffectList &l = g_effectLayers[layer];
    if (prevInLayer)
        g_effects[prevInLayer]->nextInLayer = nextInLayer;
    else
        l.first = nextInLayer;
    if (nextInLayer)
        g_effects[nextInLayer]->prevInLayer = prevInLayer;
    else
        l.last = prevInLayer;
    --l.count;

    --g_effectTypeCounts[type];
    g_effects[id] = nullptr;
}

// 1 carries neither WallRemoves nor WallPasses, so the base movement stops the effect before the
// wall.
int Effect::hitWall(int32_t, int32_t, int32_t)
{
    return 1;
}

// An effect without an id is not in g_effects, so removeEffect could not find it; it deletes
// itself instead. Callers must not touch this after it returns.
int Effect::removeSelf()
{
    if (id)
        removeEffect(id);
    else
        delete this;
    return 0;
}

int Effect::update()
{
    if (dead)
        return removeSelf();
    age += g_frameTime;
    if ((flags & (EffectMoves | EffectCollides)) != (EffectMoves | EffectCollides))
        return 1;

    // The step is truncated to whole units before it is added: 16 ms at vx 1000.7 moves 16011
    // units, not 16011.2.
    int32_t nx = truncToInt(double(x) + double(truncToInt(double(g_frameTime) * double(vx))));
    int32_t ny = truncToInt(double(y) + double(truncToInt(double(g_frameTime) * double(vy))));
    if (!g_map.loaded() || nx < 0 || ny < 0 || nx >= g_map.worldWidth || ny >= g_map.worldHeight)
        return removeSelf();

    // Only the wall edges listed in the block of the destination cell are tested, and next is read
    // before hitWall runs.
    const int block = g_map.blockIndexOfCell(nx >> 16, ny >> 16);
    if (block >= 0 && block < int(g_map.blocks.size())) {
        for (int32_t e = g_map.blocks[size_t(block)].firstEdge; e;) {
            const WallEdge &edge = g_wallEdges[e];
            const int32_t next = size_t(block) < edge.blockNext.size() ? edge.blockNext[size_t(block)] : 0;
            const Wall *wall = g_wallRecords.get(edge.wall);
            const MapPoint *a = g_mapPoints.get(edge.pointA);
            const MapPoint *b = g_mapPoints.get(edge.pointB);
            int32_t cx = 0, cy = 0;
            // A wall counts only when it is closed and the effect moves against the edge's normal,
            // so an effect coming from the other side goes through.
            if (wall && wall->closed && a && b && vx * edge.normalX + vy * edge.normalY < 0.0f
                && stepCrosses(x, y, nx, ny, a->x, a->y, b->x, b->y, cx, cy)) {
                const int result = hitWall(e, cx, cy);
                if (result & WallRemoves)
                    return removeSelf();
                if (!(result & WallPasses)) {
                    // The stop point lies WallStopDistance from the crossing along the normal, on
                    // the side the effect came from. The first stopping wall ends the search,
                    // while passing walls let it go on.
                    nx = truncToInt(double(cx) + double(edge.normalX) * WallStopDistance);
                    ny = truncToInt(double(cy) + double(edge.normalY) * WallStopDistance);
                    break;
                }
            }
            e = next;
        }
    }
    x = nx;
    y = ny;
    return 1;
}

void Effect::draw() {}

void Effect::drawOver() {}

Effect *effectById(int32_t id)
{
    return id > 0 && id < EffectTableSize ? g_effects[id] : nullptr;
}

void removeEffect(int32_t id)
{
    delete effectById(id);
}

void clearEffects()
{
    // Each delete unlinks the head, so the head advances until the list is empty.
    while (g_effectList.first)
        removeEffect(g_effectList.first);
    g_effectCursor = 0;
}

void resetEffectPool()
{
    // Rechaining restores ascending order, so after a reset new effects get ids 1, 2, 3 in turn,
    // whatever order ids were freed in.
    clearEffects();
    for (Effect *&e : g_effects)
        e = nullptr;
    chainFreeList();
    g_effectList = EffectList();
    for (EffectList &l : g_effectLayers)
        l = EffectList();
    for (int32_t &c : g_effectTypeCounts)
        c = 0;
    g_effectCursor = 0;
}

bool canMakeEffect()
{
    return g_effectsOn && g_effectFreeList.count > 0 && g_effectFreeList.first > 0;
}

void updateAllEffects()
{
    const bool stamping = g_stampGround && worldCanDraw();
    g_effectCursor = g_effectList.first;
    g_effectWalk = true;
    while (g_effectCursor) {
        Effect *e = g_effects[g_effectCursor];
        if (!e)
            break;
        // Taken before update, since update may delete e; the destructor of whichever effect the
        // cursor names moves the cursor on.
        g_effectCursor = e->nextEffect;
        if (stamping) {
            // Recorded before update moves the effect, matching the origin set just below.
            g_effectStampOrigin = StampOrigin{e->x, e->y, e->angle};
            WorldDrawScope scope;
            worldTranslate(float(e->x), float(e->y));
            worldRotate(e->angle);
            e->update();
        } else {
            e->update();
        }
    }
    g_effectWalk = false;
}

namespace {

// Takes the next id before the pass and stops at an empty slot; it draws nothing for a layer
// outside 0..4 or while the world cannot draw.
template <class Pass>
void walkLayer(int32_t layer, Pass pass)
{
    if (layer < 0 || layer >= EffectLayerCount || !worldCanDraw())
        return;
    for (int32_t id = g_effectLayers[layer].first; id;) {
        Effect *e = g_effects[id];
        if (!e)
            break;
        id = e->nextInLayer;
        WorldDrawScope scope;
        worldTranslate(float(e->x), float(e->y));
        worldRotate(e->angle);
        pass(e);
    }
}

} // namespace

void drawEffectLayer(int32_t layer)
{
    walkLayer(layer, [](Effect *e) { e->draw(); });
}

void drawEffectsOver()
{
    for (int32_t layer = 1; layer < EffectLayerCount; ++layer)
        walkLayer(layer, [](Effect *e) { e->drawOver(); });
}
