#include "world/body.h"

#include "world/clocks.h"
#include "world/geometry.h"
#include "world/gridrow.h"
#include "world/map.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

IdList g_bodies;

namespace {

Body *bodyAt(int32_t id)
{
    WorldObject *o = objectById(id);
    return (o && (o->flags & ObjBody)) ? static_cast<Body *>(o) : nullptr;
}

// Truncates a float step to whole units, saturating far beyond any map so
// that the later 64-bit products cannot overflow.
int64_t truncStep(float v)
{
    constexpr float limit = 1073741824.0f; // 2^30: 16384 cells
    // Most steps: one compare (false for NaN, which goes on below).
    if (std::fabs(v) <= limit)
        return int64_t(v);
    if (!(v == v))
        return 0;
    if (v > limit)
        return int64_t(limit);
    if (v < -limit)
        return -int64_t(limit);
    return int64_t(v);
}

uint32_t floatBits(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

int64_t cellOf(int64_t v)
{
    return v >> 16;
}

// The first 16.16 unit outside the cells within `reach` of `cell`, on the
// plus or the minus side; both are computed and one is selected.
int32_t outsideEdge(int32_t cell, int32_t reach, bool plusSide)
{
    const int64_t plus = (int64_t(cell) + reach + 1) * 65536;
    const int64_t minus = (int64_t(cell) - reach) * 65536 - 1;
    return clampToInt(plusSide ? plus : minus);
}

// Corner offset of a wall end point times the body's footprint, in 16.16.
int64_t cornerShift(float offset, int32_t footprint)
{
    const float v = offset * float(footprint) * 65536.0f;
    return std::isfinite(v) ? truncStep(v) : 0;
}

// A wall edge usable for collisions: its wall is solid and the edge has a
// real normal (zero-length edges have none).
const WallEdge *solidEdge(int32_t e)
{
    const WallEdge *edge = g_wallEdges.get(e);
    if (!edge)
        return nullptr;
    const Wall *wall = g_wallRecords.get(edge->wall);
    if (!wall || !wall->closed)
        return nullptr;
    const float n2 = edge->normalX * edge->normalX + edge->normalY * edge->normalY;
    if (!(n2 > 0.25f)) // also NaN
        return nullptr;
    return edge;
}

bool between(int64_t v, int64_t a, int64_t b)
{
    return v >= std::min(a, b) && v <= std::max(a, b);
}

// The blocks a move passes through that list any solid edge: samples every 8
// cells along it, so every edge the move crosses is listed in one of them (a
// block lists the edges within 16 cells). The block of the new position comes
// first. Blocks without edges are left out: they add nothing to the scan.
// A short move (most of them) has at most its two end blocks: they go to
// `ends`, sparing the list; a longer one's go to `list`. Returns the count
// and points `blocks` at whichever holds them.
size_t blocksAlong(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t (&ends)[2],
                   std::vector<int32_t> &list, const int32_t *&blocks)
{
    const MapBlock *const mapBlocks = g_map.blocks.data();
    const int32_t blockCount = g_map.blockCount;
    const auto blockOf = [](int64_t px, int64_t py) {
        return g_map.blockIndexOfCell(clampToInt(cellOf(px)), clampToInt(cellOf(py)));
    };
    const auto listed = [&](int32_t block) {
        return block >= 0 && block < blockCount && mapBlocks[block].solidBegin != mapBlocks[block].solidEnd;
    };
    const int64_t dx = x1 - x0, dy = y1 - y0;
    const int64_t cells = std::max(std::llabs(dx), std::llabs(dy)) >> 16;
    const int64_t steps = cells / 8 + 1;
    if (steps == 1) {
        // A short move: its two ends, one block when they share it.
        size_t count = 0;
        const int32_t last = blockOf(x1, y1);
        if (listed(last))
            ends[count++] = last;
        if ((x0 >> 20) != (x1 >> 20) || (y0 >> 20) != (y1 >> 20)) {
            const int32_t first = blockOf(x0, y0);
            if (first != last && listed(first))
                ends[count++] = first;
        }
        blocks = ends;
        return count;
    }
    list.clear();
    int32_t previous = -1;
    for (int64_t s = steps; s >= 0; --s) {
        // The ends need no division (the products cannot overflow).
        const int64_t px = s == steps ? x1 : s == 0 ? x0 : x0 + dx * s / steps;
        const int64_t py = s == steps ? y1 : s == 0 ? y0 : y0 + dy * s / steps;
        const int32_t block = blockOf(px, py);
        // Neighbouring samples mostly share their block.
        if (block == previous)
            continue;
        previous = block;
        if (listed(block) && std::find(list.begin(), list.end(), block) == list.end())
            list.push_back(block);
    }
    blocks = list.data();
    return list.size();
}

// The first other id (neither 0 nor `self`) in cells [x0, x1] of a row, else 0.
int32_t otherIdIn(const int32_t *row, int32_t x0, int32_t x1, int32_t self)
{
    return x0 <= x1 ? firstOtherId(row + x0, size_t(x1 - x0 + 1), self) : 0;
}

struct Crossing {
    int32_t edge;
    int32_t shape; // 0 horizontal, 1 vertical, 2 sloped
    int64_t x, y;  // the crossing point
    int64_t dist2; // squared distance from the old position
};

// Where the move (x0, y0) -> (x1, y1) crosses the moved segment a -> b, by
// exact integer arithmetic; false when it does not.
bool crossSegment(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t ax, int64_t ay,
                  int64_t bx, int64_t by, int64_t &cx, int64_t &cy)
{
    using i128 = __int128;
    const i128 dx = x1 - x0, dy = y1 - y0;
    const i128 ex = bx - ax, ey = by - ay;
    i128 denom = dx * ey - dy * ex;
    if (denom == 0)
        return false;
    const i128 wx = ax - x0, wy = ay - y0;
    i128 t = wx * ey - wy * ex; // along the move
    i128 u = wx * dy - wy * dx; // along the segment
    if (denom < 0) {
        denom = -denom;
        t = -t;
        u = -u;
    }
    if (t < 0 || t > denom || u < 0 || u > denom)
        return false;
    cx = int64_t(x0 + dx * t / denom);
    cy = int64_t(y0 + dy * t / denom);
    return true;
}

} // namespace

// --- Body ----------------------------------------------------------------------

Body::Body(int32_t kind_, int32_t layer_, int32_t side_)
    : WorldObject(kind_, layer_, side_)
{
    flags |= ObjBody;
    if (id == 0)
        return;
    bodyPrev = 0;
    bodyNext = g_bodies.head;
    if (Body *h = bodyAt(g_bodies.head))
        h->bodyPrev = id;
    else
        g_bodies.tail = id;
    g_bodies.head = id;
    ++g_bodies.count;
}

Body::~Body()
{
    if (id == 0)
        return;
    Body *p = bodyAt(bodyPrev);
    Body *n = bodyAt(bodyNext);
    if (p)
        p->bodyNext = bodyNext;
    else if (g_bodies.head == id)
        g_bodies.head = bodyNext;
    if (n)
        n->bodyPrev = bodyPrev;
    else if (g_bodies.tail == id)
        g_bodies.tail = bodyPrev;
    bodyPrev = bodyNext = 0;
    --g_bodies.count;
}

void Body::moveAlongHeading(float value)
{
    float c, s;
    headingCosSin(c, s);
    velocityX = c * value;
    velocityY = s * value;
    speed = value;
}

void Body::takeHeadingCosSin(uint32_t headingBits)
{
    m_cos = std::cos(heading);
    m_sin = std::sin(heading);
    m_trigHeadingBits = headingBits;
    m_trigKept = true;
}

void Body::setVelocity(float value)
{
    travelVelocity = boundedTravelVelocity(value);
}

int Body::hitWall(int32_t, int32_t)
{
    return HitBlocked;
}

int Body::hitObject(WorldObject *, int32_t, int32_t)
{
    return HitExchange | HitBlocked;
}

int Body::hitElement(int32_t, int32_t, int32_t)
{
    return HitExchange | HitBlocked;
}

void Body::setMass(float value)
{
    mass = value;
    mobility = value == -1.0f ? 0.0f : 1.0f / (value + 1.0f);
}

namespace {

// The whole step of turnToward's rule from `heading` toward the angle of
// (dx, dy), told from the estimated angle: 1 for heading + maxTurn, -1 for
// heading - maxTurn, 0 when the estimate lies too near a boundary of the rule
// (reaching the angle, the side at half a turn) or the input is unusual.
//
// The rule computes diff = target - heading in float, adds TwoPi when it is
// negative, turns left up to Pi and right beyond, and reaches the target when
// diff (or TwoPi - diff) is below maxTurn. For |heading| <= 64 its float
// differences round by less than 8e-6, the estimate is off by at most 4e-6:
// a margin of 1e-4 around every boundary leaves the exact rule no other way.
int wholeStepByEstimate(float heading, float dx, float dy, float maxTurn)
{
    constexpr double Margin = 1e-4;
    if (dx == 0.0f || !(maxTurn >= 0.0f) || !(std::fabs(heading) <= 64.0f))
        return 0;
    const double lead = estimateVectorAngle(dx, dy) - double(heading);
    const double diff = lead + double(lead < 0.0) * double(TwoPi);
    if (diff >= double(maxTurn) + Margin && diff <= double(Pi) - Margin)
        return 1;
    if (diff >= double(Pi) + Margin && diff <= double(TwoPi) - double(maxTurn) - Margin)
        return -1;
    return 0;
}

// The same whole step told from the kept cos and sin (c, s) of a heading in
// [0, 6.28], where the rule's diff is the turn to (dx, dy) modulo a full one.
// The cross and the dot product are the sine and cosine of that turn times |d|
// (float products are exact in double; the kept pair points within 2e-7 of the
// heading). With tan(a) <= a + 0.56 a^3 on [0, 1], a turn accepted here is at
// least maxTurn + Margin and at least 2 * Margin short of half a turn.
int wholeStepBySides(float c, float s, float dx, float dy, float maxTurn)
{
    constexpr double Margin = 1e-4;
    if (!(maxTurn >= 0.0f && maxTurn <= 1.0f))
        return 0;
    const double cross = double(c) * double(dy) - double(s) * double(dx);
    const double dot = double(c) * double(dx) + double(s) * double(dy);
    const double a = double(maxTurn) + Margin;
    const double side = std::fabs(cross);
    if (!(side > 0.0) || side < (a + 0.56 * a * a * a) * dot || side < -2.0 * Margin * dot)
        return 0;
    return cross > 0.0 ? 1 : -1;
}

} // namespace

void Body::turnToward(int32_t tx, int32_t ty, float rate)
{
    aimX = tx;
    aimY = ty;
    const float dx = float(int64_t(tx) - x), dy = float(int64_t(ty) - y);
    const uint32_t dxBits = floatBits(dx), dyBits = floatBits(dy);
    const float maxTurn = float(g_frameTime) * rate;
    const bool angleKept = m_angleKept && dxBits == m_angleXBits && dyBits == m_angleYBits;

    // A body that took a whole step last time most likely takes one again,
    // and then the exact angle does not matter: the estimate tells the side.
    if (!angleKept && m_turnWasStep) {
        // The kept cos and sin of this heading (a creature took them for its
        // walk last tick) tell the side with a few products.
        const bool sides = m_trigKept && floatBits(heading) == m_trigHeadingBits && heading >= 0.0f &&
                           heading <= 6.28f;
        const int step = sides ? wholeStepBySides(m_cos, m_sin, dx, dy, maxTurn)
                               : wholeStepByEstimate(heading, dx, dy, maxTurn);
        if (step > 0) {
            heading = heading + maxTurn;
            return;
        }
        if (step < 0) {
            heading = heading - maxTurn;
            return;
        }
    }

    if (!angleKept) {
        m_angle = vectorAngle(dx, dy);
        m_angleXBits = dxBits;
        m_angleYBits = dyBits;
        m_angleKept = true;
    }
    const float target = m_angle;
    float diff = target - heading;
    if (diff < 0.0f)
        diff += TwoPi;
    bool reached;
    if (diff <= Pi) {
        reached = diff < maxTurn;
        heading = reached ? target : heading + maxTurn;
    } else {
        reached = (TwoPi - diff) < maxTurn;
        heading = reached ? target : heading - maxTurn;
    }
    m_turnWasStep = !reached;
}

void Body::turnTowardObject(WorldObject *object, float rate)
{
    if (!object)
        return;
    if (object->flags & ObjBody) {
        const Body *b = static_cast<const Body *>(object);
        const double vx = b->velocityX, vy = b->velocityY;
        const double v2 = vx * vx + vy * vy;
        // A velocity that is not finite has no line of motion to lead.
        if (v2 != 0.0 && std::isfinite(v2)) {
            // The foot of the perpendicular from this body to the line of motion.
            const double ox = b->x, oy = b->y;
            const double t = ((double(x) - ox) * vx + (double(y) - oy) * vy) / v2;
            const double fx = ox + vx * t, fy = oy + vy * t;
            const double d = std::sqrt((fx - x) * (fx - x) + (fy - y) * (fy - y));
            const double ax = ox + vx * d * 0.0005, ay = oy + vy * d * 0.0005;
            // Finite (the foot is no farther from the object than this body is);
            // the clamp keeps the aim inside 32 bits.
            turnToward(int32_t(std::clamp(ax, -2.1e9, 2.1e9)), int32_t(std::clamp(ay, -2.1e9, 2.1e9)), rate);
            return;
        }
    }
    turnToward(object->x, object->y, rate);
}

__attribute__((always_inline)) inline int Body::collideWithObject(int32_t otherId, int32_t &px, int32_t &py,
                                                                   int32_t &blocker)
{
    WorldObject *other = objectById(otherId);
    if (!other)
        return HitPass;

    // The side of the other on which this body stands: along the axis on
    // which the positions differ more. In a crowd axis and side are as good
    // as random: they are selected, not branched on.
    const int64_t dx = int64_t(px) - other->x, dy = int64_t(py) - other->y;
    const bool alongX = std::llabs(dx) >= std::llabs(dy);
    const bool plusSide = (alongX ? dx : dy) >= 0;
    const int32_t otherCell = alongX ? other->cellX : other->cellY;

    int bits = HitExchange | HitBlocked; // Body::hitObject's answer
    if (!plainObjectHits) {
        // Contact point: just outside the other's footprint on that side.
        const int32_t c = outsideEdge(otherCell, other->footprint, plusSide);
        const int32_t contactX = alongX ? c : px, contactY = alongX ? py : c;
        bits = hitObject(other, contactX, contactY);
        // The hit may have ended the other object.
        other = objectById(otherId);
        if (!(bits & (HitExchange | HitBlocked))) {
            if (bits & HitRemove)
                removeObject(id);
            return bits;
        }
    }

    float resultX = velocityX, resultY = velocityY;
    Body *ob = (other && (other->flags & ObjBody) && !other->isDying()) ? static_cast<Body *>(other) : nullptr;
    if (other && !other->isDying()) {
        const float ovx = ob ? ob->velocityX : 0.0f;
        const float ovy = ob ? ob->velocityY : 0.0f;
        float otherX = ovx, otherY = ovy;
        const float ux0 = float(int64_t(other->x) - x), uy0 = float(int64_t(other->y) - y);
        const float len = std::sqrt(ux0 * ux0 + uy0 * uy0);
        if ((flags & ObjLiving) && len > 0.0f) {
            // Along the line between the centres, with this body's speed.
            const float ux = ux0 / len, uy = uy0 / len;
            const float va = std::sqrt(velocityX * velocityX + velocityY * velocityY);
            const float vb = ovx * ux + ovy * uy;
            float ra, rb;
            collide1D(mass, va, other->mass, vb, ra, rb);
            if (va != 0.0f) {
                resultX = velocityX * (ra / va);
                resultY = velocityY * (ra / va);
            } else {
                resultX = ra * ux;
                resultY = ra * uy;
            }
            otherX = ovx + (rb - vb) * ux;
            otherY = ovy + (rb - vb) * uy;
        } else {
            collide1D(mass, velocityX, other->mass, ovx, resultX, otherX);
            collide1D(mass, velocityY, other->mass, ovy, resultY, otherY);
        }
        if ((bits & HitExchange) && ob) {
            ob->velocityX = otherX;
            ob->velocityY = otherY;
        }
    }
    if (bits & HitRemove) {
        removeObject(id);
        return bits;
    }
    if (bits & HitEnd)
        return bits;
    if (bits & HitBlocked) {
        ++collisionCount;
        blocker = otherId;
        velocityX = resultX * bounce;
        velocityY = resultY * bounce;
        const int32_t reach = (other ? other->footprint : 0) + footprint;
        const int32_t c = outsideEdge(otherCell, reach, plusSide);
        px = alongX ? c : px;
        py = alongX ? py : c;
    }
    return bits;
}

// --- the physics step ---------------------------------------------------------------

namespace {

// Scratch of the wall stage, reused from call to call.
struct WallScratch {
    std::vector<int32_t> blocks;
    std::vector<Crossing> found;
    bool foundInUse = false; // a hit operation runs while `found` is walked
    // Edges already scanned in this call: seenMark[e] == seenStamp.
    uint32_t seenStamp = 0;
    uint32_t seenMark[WallEdgePoolSize] = {};
};
WallScratch s_wallScratch;

// Sorts the crossings nearest first, keeping the list order of equal
// distances (the lists are short: an insertion sort).
void sortByDistance(std::vector<Crossing> &found)
{
    for (size_t i = 1; i < found.size(); ++i) {
        const Crossing c = found[i];
        size_t j = i;
        while (j > 0 && c.dist2 < found[j - 1].dist2) {
            found[j] = found[j - 1];
            --j;
        }
        found[j] = c;
    }
}

} // namespace

inline bool Body::clearOfWalls(int64_t nx, int64_t ny) const
{
    const int64_t cx = x >> 16, cy = y >> 16;
    // Unsigned compares: a footprint of 0..15, a move of at most a cell each
    // way, a cell inside the map.
    if (uint32_t(footprint) >= 16 || uint64_t(cellOf(nx) - cx + 1) > 2 || uint64_t(cellOf(ny) - cy + 1) > 2
        || uint64_t(cx) >= uint64_t(g_map.width) || uint64_t(cy) >= uint64_t(g_map.height)
        || g_map.wallDistance.size() != size_t(g_map.cellCount))
        return false;
    return g_map.wallDistance[size_t(cy) * size_t(g_map.width) + size_t(cx)] > g_map.wallClearance[footprint];
}

__attribute__((noinline)) Body::Stage Body::wallStage(int64_t &nx, int64_t &ny)
{
    if (g_map.blockCount <= 0)
        return Stage::Go;

    WallScratch &scratch = s_wallScratch;
    int32_t ends[2];
    const int32_t *blocks = nullptr;
    const size_t blockTotal = blocksAlong(x, y, nx, ny, ends, scratch.blocks, blocks);
    if (blockTotal == 0)
        return Stage::Go; // no edge anywhere near the move

    // The crossings found. The hit operations below are called while they
    // are walked; should one of them ever run another wall stage, that one
    // gets a list of its own.
    std::vector<Crossing> ownList;
    std::vector<Crossing> &found = scratch.foundInUse ? ownList : scratch.found;
    found.clear();

    const bool dedupe = blockTotal > 1;
    if (dedupe && ++scratch.seenStamp == 0) {
        std::fill(std::begin(scratch.seenMark), std::end(scratch.seenMark), 0u);
        scratch.seenStamp = 1;
    }
    const int64_t lowX = std::min<int64_t>(x, nx), highX = std::max<int64_t>(x, nx);
    const int64_t lowY = std::min<int64_t>(y, ny), highY = std::max<int64_t>(y, ny);
    // Every crossing lies in the move's box and in the box of the edge's
    // shifted end points, which lies within the largest corner shift of the
    // edge's own box: an edge whose box misses the move's widened by that
    // shift is passed over at once (most of the listed edges).
    const int64_t reach = footprint >= 0 && footprint < 16 ? g_map.wallReach[footprint]
                                                           : cornerReach(g_map.wallOffsetMax, footprint);
    const int64_t moveX0 = lowX - reach, moveX1 = highX + reach;
    const int64_t moveY0 = lowY - reach, moveY1 = highY + reach;
    const BlockEdge *const solid = g_map.blockEdges.data();
    for (size_t k = 0; k < blockTotal; ++k) {
        const MapBlock &mb = g_map.blocks[size_t(blocks[k])];
        for (const BlockEdge *be = solid + mb.solidBegin, *end = solid + mb.solidEnd; be != end; ++be) {
            const BlockEdge &edge = *be;
            if (edge.x1 < moveX0 || edge.x0 > moveX1 || edge.y1 < moveY0 || edge.y0 > moveY1)
                continue;
            const int32_t e = edge.edge;
            if (dedupe) {
                if (scratch.seenMark[e] == scratch.seenStamp)
                    continue;
                scratch.seenMark[e] = scratch.seenStamp;
            }
            // Only edges the body moves against count; that test rejects the
            // most, so it comes before the wall's state.
            if (!(edge.normalX * velocityX + edge.normalY * velocityY < 0.0f))
                continue;
            if (!g_wallRecords[edge.wall].closed)
                continue;

            // The moved end points are taken only as far as each test needs
            // them, the cheapest test first.
            Crossing c{e, 2, 0, 0, 0};
            if (edge.normalX == 0.0f) {
                // Horizontal wall at y1.
                const int64_t y1 = edge.ay + cornerShift(edge.aOffsetY, footprint);
                if (!between(y1, y, ny))
                    continue;
                const int64_t ax = edge.ax + cornerShift(edge.aOffsetX, footprint);
                const int64_t bx = edge.bx + cornerShift(edge.bOffsetX, footprint);
                const int64_t cx = ny == y ? nx : nx - (ny - y1) * (nx - x) / (ny - y);
                if (!between(cx, ax, bx))
                    continue;
                c = Crossing{e, 0, cx, y1, 0};
            } else if (edge.normalY == 0.0f) {
                // Vertical wall at x1.
                const int64_t x1 = edge.ax + cornerShift(edge.aOffsetX, footprint);
                if (!between(x1, x, nx))
                    continue;
                const int64_t ay = edge.ay + cornerShift(edge.aOffsetY, footprint);
                const int64_t by = edge.by + cornerShift(edge.bOffsetY, footprint);
                const int64_t cy = nx == x ? ny : ny - (nx - x1) * (ny - y) / (nx - x);
                if (!between(cy, ay, by))
                    continue;
                c = Crossing{e, 1, x1, cy, 0};
            } else {
                const int64_t ax = edge.ax + cornerShift(edge.aOffsetX, footprint);
                const int64_t ay = edge.ay + cornerShift(edge.aOffsetY, footprint);
                const int64_t bx = edge.bx + cornerShift(edge.bOffsetX, footprint);
                const int64_t by = edge.by + cornerShift(edge.bOffsetY, footprint);
                // A crossing lies in both bounding boxes.
                if (std::max(ax, bx) < lowX || std::min(ax, bx) > highX || std::max(ay, by) < lowY
                    || std::min(ay, by) > highY)
                    continue;
                int64_t cx, cy;
                if (!crossSegment(x, y, nx, ny, ax, ay, bx, by, cx, cy))
                    continue;
                c = Crossing{e, 2, cx, cy, 0};
            }
            c.dist2 = (c.x - x) * (c.x - x) + (c.y - y) * (c.y - y);
            found.push_back(c);
        }
    }
    if (found.empty())
        return Stage::Go;
    // Nearest first, so that a fast body meets the first wall on its way.
    sortByDistance(found);

    // Mark the shared list as walked while the hit operations run.
    struct InUse {
        bool &flag;
        const bool was;
        explicit InUse(bool &f) : flag(f), was(f) { flag = true; }
        ~InUse() { flag = was; }
    } inUse(scratch.foundInUse);

    for (size_t k = 0; k < found.size(); ++k) {
        const Crossing c = found[k];
        // An earlier hit may have opened the wall.
        const WallEdge *edge = solidEdge(c.edge);
        if (!edge)
            continue;
        const float normalX = edge->normalX, normalY = edge->normalY;
        const int bits = hitElement(c.edge, clampToInt(c.x), clampToInt(c.y));
        if (bits & HitRemove) {
            removeObject(id);
            return Stage::Removed;
        }
        if (bits & HitEnd)
            return Stage::Ended;
        if (bits & HitPass)
            continue;
        const int64_t offX = int64_t(WallSetOff * double(normalX));
        const int64_t offY = int64_t(WallSetOff * double(normalY));
        if (c.shape == 0) {
            ny = c.y + offY;
        } else if (c.shape == 1) {
            nx = c.x + offX;
        } else {
            nx = c.x + offX;
            ny = c.y + offY;
        }
        break;
    }
    return Stage::Go;
}

Body::CellBox Body::borderBox(int64_t inset)
{
    return {inset, int64_t(g_map.width) - inset - 1, inset, int64_t(g_map.height) - inset - 1};
}

Body::BorderSpan Body::borderSpan(int64_t inset)
{
    return {inset, uint64_t(std::max<int64_t>(int64_t(g_map.width) - 2 * inset, 0)),
            uint64_t(std::max<int64_t>(int64_t(g_map.height) - 2 * inset, 0))};
}

// Each edge of the border box that the step passed: the body hits the wall
// there and is set back to the last cell inside. Out of line, as the wall
// stage and the general walk: they are rare, and inlined they crowd the
// common step's registers.
__attribute__((noinline)) Body::Stage Body::borderStage(int64_t &nx, int64_t &ny, int64_t inset)
{
    const CellBox border = borderBox(inset);
    for (int edge = 0; edge < 4; ++edge) {
        const bool onX = edge < 2;
        const bool low = (edge % 2) == 0;
        int64_t &v = onX ? nx : ny;
        const int64_t cell = cellOf(v);
        const int64_t lo = onX ? border.lowX : border.lowY, hi = onX ? border.highX : border.highY;
        if (low ? cell >= lo : cell <= hi)
            continue;
        const int bits = hitWall(clampToInt(nx), clampToInt(ny));
        if (bits & HitRemove) {
            removeObject(id);
            return Stage::Removed;
        }
        if (bits & HitEnd)
            return Stage::Ended;
        v = low ? lo * 65536 : hi * 65536 + 0xFFFF;
    }
    return Stage::Go;
}

namespace {

// Ids met during one walk of the grid: each object is dealt with once.
class MetIds {
public:
    bool insert(int32_t id)
    {
        for (int i = 0; i < m_count; ++i)
            if (m_small[i] == id)
                return false;
        if (m_count < SmallCount) {
            m_small[m_count++] = id;
            return true;
        }
        // Only a full small array spills over, so only then is there more.
        if (std::find(m_more.begin(), m_more.end(), id) != m_more.end())
            return false;
        m_more.push_back(id);
        return true;
    }

private:
    static constexpr int SmallCount = 32;
    int32_t m_small[SmallCount];
    int m_count = 0;
    std::vector<int32_t> m_more;

public:
    bool empty() const { return m_count == 0; }
};

} // namespace

__attribute__((noinline)) Body::Stage Body::objectWalk(int64_t &nx, int64_t &ny, bool &enteredFree, int32_t &blocker)
{
    enteredFree = false;
    const int32_t ocx = cellX, ocy = cellY;
    const int64_t dcx = cellOf(nx) - ocx, dcy = cellOf(ny) - ocy;
    const int64_t n = std::max(std::llabs(dcx), std::llabs(dcy));
    if (n == 0)
        return Stage::Go;

    // Shots meet both layers, ground first; other bodies meet their own.
    const bool shot = flags & ObjShot;
    if (!shot && gridLayer != 0 && gridLayer != 1)
        return Stage::Go;
    const int32_t *const planes[2] = {&g_map.cell(0, 0, shot ? 0 : gridLayer), &g_map.cell(0, 0, 1)};
    const int planeCount = shot ? 2 : 1;

    const int64_t sx = dcx > 0 ? 1 : -1, sy = dcy > 0 ? 1 : -1;
    const int64_t width = g_map.width, height = g_map.height;
    const int64_t count = 2 * int64_t(footprint) + 1;
    const int64_t startX = x, startY = y;
    const int64_t moveX = nx - x, moveY = ny - y;
    MetIds met;
    int64_t prevX = ocx, prevY = ocy;
    for (int64_t i = 1; i <= n; ++i) {
        // The last step needs no division (the products cannot overflow).
        const bool last = i == n;
        const int64_t cx = ocx + (last ? dcx : dcx * i / n);
        const int64_t cy = ocy + (last ? dcy : dcy * i / n);
        // The walk's position at this step, for the contact point.
        int32_t px = clampToInt(startX + (last ? moveX : moveX * i / n));
        int32_t py = clampToInt(startY + (last ? moveY : moveY * i / n));

        // The cells of the footprint's leading edge: a column when x moved,
        // a row when y moved. The walk leaves the map at the first cell off
        // the grid; the cells before it are met as usual.
        for (int pass = 0; pass < 2; ++pass) {
            const bool column = pass == 0;
            if (column ? cx == prevX : cy == prevY)
                continue;
            const int64_t c0 = column ? cx + sx * footprint : cx - footprint;
            const int64_t r0 = column ? cy - footprint : cy + sy * footprint;
            int64_t inside = 0;
            if (c0 >= 0 && r0 >= 0 && (column ? c0 < width : r0 < height))
                inside = std::min(count, column ? height - r0 : width - c0);
            const int64_t stride = column ? width : 1;
            int64_t at = r0 * width + c0;
            for (int64_t k = 0; k < inside; ++k, at += stride) {
                for (int l = 0; l < planeCount; ++l) {
                    const int32_t other = planes[l][at];
                    if (other == 0 || other == id || !met.insert(other))
                        continue;
                    const int bits = collideWithObject(other, px, py, blocker);
                    if (bits & HitRemove)
                        return Stage::Removed;
                    if (bits & HitEnd)
                        return Stage::Ended;
                    if (bits & HitPass)
                        continue;
                    if (bits & HitBlocked) {
                        nx = px;
                        ny = py;
                        return Stage::Go;
                    }
                }
            }
            if (inside < count) {
                removeObject(id);
                return Stage::Removed;
            }
        }
        prevX = cx;
        prevY = cy;
    }
    // One step's leading column and row are exactly the cells the new
    // footprint has beyond the old one.
    enteredFree = n == 1 && !shot && met.empty();
    return Stage::Go;
}

// The same cells in the same order as objectWalk's single step, without the
// general walk's per-step arithmetic, so that the few values it keeps live
// stay in registers across the collisions.
Body::Stage Body::stepWalk(int64_t &nx, int64_t &ny, int32_t dcx, int32_t dcy, bool &enteredFree,
                           int32_t &blocker)
{
    const int32_t *const plane = &g_map.cell(0, 0, gridLayer);
    const int64_t width = g_map.width, height = g_map.height;
    const int64_t count = 2 * int64_t(footprint) + 1;
    const int64_t cx = int64_t(cellX) + dcx, cy = int64_t(cellY) + dcy;
    int32_t px = clampToInt(nx), py = clampToInt(ny);
    MetIds met;
    for (int pass = 0; pass < 2; ++pass) {
        // The leading column when x moved, then the leading row when y moved.
        const bool column = pass == 0;
        const int32_t d = column ? dcx : dcy;
        if (d == 0)
            continue;
        const int64_t c0 = column ? cx + int64_t(d) * footprint : cx - footprint;
        const int64_t r0 = column ? cy - footprint : cy + int64_t(d) * footprint;
        int64_t inside = 0;
        if (c0 >= 0 && r0 >= 0 && (column ? c0 < width : r0 < height))
            inside = std::min(count, column ? height - r0 : width - c0);
        const int64_t stride = column ? width : 1;
        int64_t at = r0 * width + c0;
        for (int64_t k = 0; k < inside; ++k, at += stride) {
            const int32_t other = plane[at];
            if (other == 0 || other == id || !met.insert(other))
                continue;
            const int bits = collideWithObject(other, px, py, blocker);
            if (bits & HitRemove)
                return Stage::Removed;
            if (bits & HitEnd)
                return Stage::Ended;
            if (bits & HitPass)
                continue;
            if (bits & HitBlocked) {
                nx = px;
                ny = py;
                return Stage::Go;
            }
        }
        if (inside < count) {
            removeObject(id);
            return Stage::Removed;
        }
    }
    enteredFree = met.empty();
    return Stage::Go;
}

bool Body::crossesSolidWall(int64_t nx, int64_t ny) const
{
    if (g_map.blockCount <= 0 || clearOfWalls(nx, ny))
        return false;
    const int32_t block = g_map.blockIndexOfCell(clampToInt(cellOf(nx)), clampToInt(cellOf(ny)));
    if (block < 0 || block >= g_map.blockCount)
        return false;
    const MapBlock &mb = g_map.blocks[size_t(block)];
    const BlockEdge *const solid = g_map.blockEdges.data();
    for (const BlockEdge *be = solid + mb.solidBegin, *end = solid + mb.solidEnd; be != end; ++be) {
        const BlockEdge &edge = *be;
        if (!g_wallRecords[edge.wall].closed)
            continue;
        // From the front of the segment to its back, through it (the far end
        // is moved only when the test needs it).
        const int64_t ax = edge.ax + cornerShift(edge.aOffsetX, footprint);
        const int64_t ay = edge.ay + cornerShift(edge.aOffsetY, footprint);
        const double before = (double(x) - ax) * edge.normalX + (double(y) - ay) * edge.normalY;
        const double after = (double(nx) - ax) * edge.normalX + (double(ny) - ay) * edge.normalY;
        if (!(before >= 0.0 && after < 0.0))
            continue;
        const int64_t bx = edge.bx + cornerShift(edge.bOffsetX, footprint);
        const int64_t by = edge.by + cornerShift(edge.bOffsetY, footprint);
        int64_t cx, cy;
        if (crossSegment(x, y, nx, ny, ax, ay, bx, by, cx, cy))
            return true;
    }
    return false;
}

int Body::update()
{
    // A force lasts one step: a body whose update sets none next tick has none.
    const float stepForceX = forceX, stepForceY = forceY;
    forceX = forceY = 0.0f;
    if (!updateBase())
        return 0;
    if (!placed)
        return 1;

    const float ft = float(g_frameTime);
    if (velocityX == 0.0f && velocityY == 0.0f) {
        velocityX = ft * stepForceX;
        velocityY = ft * stepForceY;
        return 1;
    }

    int64_t nx = int64_t(x) + truncStep(ft * velocityX);
    int64_t ny = int64_t(y) + truncStep(ft * velocityY);

    if (!g_map.loaded()) {
        // No grid to stand on: the body just moves.
        x = clampToInt(nx);
        y = clampToInt(ny);
        cellX = x >> 16;
        cellY = y >> 16;
        velocityX += ft * stepForceX;
        velocityY += ft * stepForceY;
        return 1;
    }

    // Border: soldiers and items keep a margin from every edge.
    const int64_t inset = int64_t(footprint) + ((flags & (ObjSoldier | ObjItem)) ? BorderMargin : 0);
    const BorderSpan border = borderSpan(inset);
    bool clamped = false;
    // Most steps end well inside the border: then no edge acts.
    if (!border.holds(cellOf(nx), cellOf(ny))) {
        const Stage s = borderStage(nx, ny, inset);
        if (s == Stage::Removed)
            return 0;
        if (s == Stage::Ended)
            return 1;
        clamped = true;
    }

    // Walls: flying bodies pass over them, and most moves are far from any.
    const bool flying = (flags & ObjGrid) && gridLayer == 1;
    if (!clamped && !flying && g_map.blockCount > 0 && !clearOfWalls(nx, ny)) {
        const Stage s = wallStage(nx, ny);
        if (s == Stage::Removed)
            return 0;
        if (s == Stage::Ended)
            return 1;
    }

    // Objects met on the way through the grid. The object that blocks the
    // step goes to lastBlocker once, when the step ends: a body in a crowd is
    // often blocked twice in one step, by the walk and by the footprint test
    // below, and every change of lastBlocker relinks the id lists it is on.
    // Nothing between the walk's collision and the end of the step reads it
    // or can end the blocker, and a walk that removed the body or ended the
    // step met no blocker.
    int32_t blocker = 0;
    const int64_t dcx = cellOf(nx) - cellX, dcy = cellOf(ny) - cellY;
    bool enteredFree = false;
    if ((flags & (ObjGrid | ObjShot)) && (dcx != 0 || dcy != 0)) {
        const bool step = !(flags & ObjShot) && (gridLayer == 0 || gridLayer == 1) && dcx >= -1 && dcx <= 1
                          && dcy >= -1 && dcy <= 1;
        const Stage s = step ? stepWalk(nx, ny, int32_t(dcx), int32_t(dcy), enteredFree, blocker)
                             : objectWalk(nx, ny, enteredFree, blocker);
        if (s == Stage::Removed)
            return 0;
        if (s == Stage::Ended)
            return 1;
    }

    // Bounds after the corrections.
    const int64_t ncx = cellOf(nx), ncy = cellOf(ny);
    bool blocked = !border.holds(ncx, ncy);

    // The whole footprint at the new cell must be free, and the move must not
    // pass through a solid wall.
    const bool moved = ncx != cellX || ncy != cellY;
    if (!blocked && (flags & ObjGrid) && moved && (gridLayer == 0 || gridLayer == 1)) {
        // Row by row from the top left corner (inside the map: the bounds
        // above keep the footprint off the edges); the first other id stops.
        // Cells known to hold this body's id are passed over: they hold no
        // other, so the first other found stays the same.
        if (footprint >= 0) {
            const int32_t x0 = int32_t(ncx) - footprint, x1 = int32_t(ncx) + footprint;
            const int32_t y0 = int32_t(ncy) - footprint, y1 = int32_t(ncy) + footprint;
            CellRect held;
            const bool known = heldCells(gridLayer, held);
            // The walk found the entered cells free; the others are held.
            const bool heldWhole = known && held == CellRect{cellX - footprint, cellY - footprint,
                                                             cellX + footprint, cellY + footprint};
            const size_t rowStride = size_t(g_map.width);
            const int32_t *row = &g_map.cell(0, y0, gridLayer);
            for (int32_t cy = enteredFree && heldWhole ? y1 + 1 : y0; cy <= y1; ++cy, row += rowStride) {
                int32_t other;
                if (known && cy >= held.y0 && cy <= held.y1) {
                    other = otherIdIn(row, x0, std::min(x1, held.x0 - 1), id);
                    if (!other)
                        other = otherIdIn(row, std::max(x0, held.x1 + 1), x1, id);
                } else {
                    other = otherIdIn(row, x0, x1, id);
                }
                if (other) {
                    blocked = true;
                    ++collisionCount;
                    blocker = other;
                    break;
                }
            }
        }
        if (!blocked && !flying && crossesSolidWall(nx, ny))
            blocked = true;
    }

    velocityX += ft * stepForceX;
    velocityY += ft * stepForceY;

    if (flags & ObjFriction) {
        const float s = std::sqrt(velocityX * velocityX + velocityY * velocityY);
        if (s != 0.0f) {
            float s2 = s * (1.0f - ft * friction);
            if (s2 < 10.0f)
                s2 = 0.0f;
            velocityX = velocityX * s2 / s;
            velocityY = velocityY * s2 / s;
        }
    }

    if (blocker != 0)
        lastBlocker = blocker;
    if (!blocked) {
        if (!moved) {
            x = int32_t(nx);
            y = int32_t(ny);
        } else {
            moveOnGrid(int32_t(nx), int32_t(ny));
        }
    }
    return 1;
}
