// Map structures: the grid, wall outlines with their block index, regions,
// branches and the routing table between them, and the route query.

#include "world/map.h"

#include "world/geometry.h"
#include "world/mapground.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

// The pools and dictionaries come first: the map, defined after them, is
// destroyed before them at exit.
MapHooks g_mapHooks;
RecordPool<MapPoint, MapPointPoolSize> g_mapPoints;
RecordPool<WallEdge, WallEdgePoolSize> g_wallEdges;
RecordPool<Wall, WallPoolSize> g_wallRecords;
QMap<QString, int32_t> g_walls;
QMap<QString, HiddenArea *> g_hiddenAreas;
QVector<Ceiling *> g_ceilings;

Map g_map;
uint32_t g_gridGeneration = 0;
int32_t &g_mapWidth = g_map.width;
int32_t &g_mapHeight = g_map.height;

namespace {

// Whole-number length of a 16.16 vector, cut toward zero, kept in 32 bits.
int32_t wholeDistance(double dx, double dy)
{
    const double d = std::sqrt(dx * dx + dy * dy);
    return d >= double(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                             : int32_t(d);
}

int32_t saturatedSum(int64_t sum)
{
    return sum > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                      : int32_t(sum);
}

// The part of the walk from a to b (either order) that lies within 0 .. size - 1.
struct GridSpan {
    int first, last; // empty when first > last
    int64_t steps() const { return first <= last ? int64_t(last) - first + 1 : 0; }
};

GridSpan gridSpan(int a, int b, int size)
{
    return {std::max(std::min(a, b), 0), std::min(std::max(a, b), size - 1)};
}

// Calls side(ax, ay, bx, by) in cells for each side of a region outline, from
// each point to the next and from the last back to the first. False, calling
// nothing, for an empty outline or one naming a point not in the pool.
template <class Side>
bool forOutlineSides(const std::vector<int32_t> &outline, Side side)
{
    for (int32_t id : outline)
        if (!g_mapPoints.valid(id))
            return false;
    const size_t n = outline.size();
    for (size_t i = 0; i < n; ++i) {
        const MapPoint &pa = g_mapPoints[outline[i]];
        const MapPoint &pb = g_mapPoints[outline[(i + 1) % n]];
        side(pa.x >> 16, pa.y >> 16, pb.x >> 16, pb.y >> 16);
    }
    return n > 0;
}

// An outline side is drawn one cell per row when it is at least as tall as
// wide, else one cell per column.
bool sideByRows(int ax, int ay, int bx, int by)
{
    return std::abs(bx - ax) <= std::abs(by - ay);
}

} // namespace

Map::Map() = default;

Map::~Map()
{
    // Static storage: the object table may already be gone at exit, so only
    // the map's own structures are dropped here.
    freeStructures();
    resetRecords();
}

bool Map::loadByName(const QString &mapName)
{
    return load(mapName);
}

void Map::allocate(int32_t w, int32_t h)
{
    width = w;
    height = h;
    cellCount = w * h;
    cells.reset(new int32_t[size_t(cellCount) * 3]());
    ++g_gridGeneration;
    worldWidth = w << 16;
    worldHeight = h << 16;
    groundX = Border << 16;
    groundY = Border << 16;
    groundWidth = worldWidth - ((2 * Border) << 16);
    groundHeight = worldHeight - ((2 * Border) << 16);
    blocksX = (w + 15) / 16;
    blocksY = (h + 15) / 16;
    blockCount = blocksX * blocksY;
    blocks.assign(size_t(blockCount), MapBlock());
    for (int i = 0; i < blockCount; ++i)
        blocks[size_t(i)].index = i;
    branchCount = 0;
    regionCount = 0;
    branches.clear();
    routes.clear();
    regionBranches.clear();
    regionBranchStart.clear();
    regionBranchList.clear();
}

void Map::freeStructures()
{
    cells.reset();
    ++g_gridGeneration;
    blocks.clear();
    blocks.shrink_to_fit();
    blockEdges.clear();
    blockEdges.shrink_to_fit();
    wallDistance.clear();
    wallDistance.shrink_to_fit();
    routes.clear();
    routes.shrink_to_fit();
    branches.clear();
    branches.shrink_to_fit();
    regionBranches.clear();
    regionBranches.shrink_to_fit();
    regionBranchStart.clear();
    regionBranchStart.shrink_to_fit();
    regionBranchList.clear();
    regionBranchList.shrink_to_fit();
    m_lastLegs.clear();
    m_lastLegs.shrink_to_fit();
    branchCount = 0;
    regionCount = 0;
}

void Map::resetRecords()
{
    g_mapPoints.reset();
    g_wallEdges.reset();
    g_wallRecords.reset();
    g_walls.clear();
    qDeleteAll(g_hiddenAreas);
    g_hiddenAreas.clear();
    qDeleteAll(g_ceilings);
    g_ceilings.clear();
}

// ---------------------------------------------------------------------------
// Walls

void Map::buildWall(const std::vector<int32_t> &outline, const QString &wallName)
{
    // Consecutive copies of one point would make zero-length edges without a
    // normal: the outline keeps one of them.
    std::vector<int32_t> pts;
    pts.reserve(outline.size());
    for (int32_t id : outline) {
        if (!g_mapPoints.valid(id))
            return;
        if (!pts.empty()) {
            const MapPoint &prev = g_mapPoints[pts.back()];
            const MapPoint &p = g_mapPoints[id];
            if (prev.x == p.x && prev.y == p.y)
                continue;
        }
        pts.push_back(id);
    }
    while (pts.size() > 1) {
        const MapPoint &first = g_mapPoints[pts.front()];
        const MapPoint &last = g_mapPoints[pts.back()];
        if (first.x != last.x || first.y != last.y)
            break;
        pts.pop_back();
    }
    const int n = int(pts.size());
    if (outline.size() < 3 || n < 2)
        return;
    if (g_wallRecords.freeCount < 1 || g_wallEdges.freeCount < n)
        return;

    const int32_t wallId = g_wallRecords.take();
    Wall &wall = g_wallRecords[wallId];
    wall.name = wallName;
    wall.health = -1.0f;
    wall.closed = 1;
    if (!wallName.isEmpty())
        g_walls[wallName] = wallId;

    std::vector<int32_t> edges(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        const int32_t edgeId = g_wallEdges.take();
        WallEdge &e = g_wallEdges[edgeId];
        e.blockNext.assign(size_t(blockCount), 0);
        e.blockPrevious.assign(size_t(blockCount), 0);
        e.wall = wallId;
        e.previousInWall = wall.lastEdge;
        e.nextInWall = 0;
        if (wall.lastEdge)
            g_wallEdges[wall.lastEdge].nextInWall = edgeId;
        else
            wall.firstEdge = edgeId;
        wall.lastEdge = edgeId;
        ++wall.edgeCount;

        e.pointA = pts[size_t(i)];
        e.pointB = pts[size_t((i + 1) % n)];
        const MapPoint &a = g_mapPoints[e.pointA];
        const MapPoint &b = g_mapPoints[e.pointB];
        const double dx = double(b.x) - double(a.x);
        const double dy = double(b.y) - double(a.y);
        const double length = std::sqrt(dx * dx + dy * dy);
        e.normalX = float(dy / length);
        e.normalY = float(-dx / length);
        e.normalAngle = vectorAngle(e.normalX, e.normalY);
        if (dx != 0.0 && dy != 0.0) {
            e.slope = dy / dx;
            e.intercept = double(b.y) - double(b.x) * e.slope;
            e.normalSlope = -1.0 / e.slope;
        }
        edges[size_t(i)] = edgeId;
    }

    for (int i = 0; i < n; ++i) {
        const WallEdge &e = g_wallEdges[edges[size_t(i)]];
        const WallEdge &p = g_wallEdges[edges[size_t((i + n - 1) % n)]];
        const float sx = p.normalX + e.normalX;
        const float sy = e.normalY + p.normalY;
        const float s2 = sx * sx + sy * sy;
        MapPoint &point = g_mapPoints[pts[size_t(i)]];
        if (s2 < 1e-6f) {
            // The outline turns back on itself: no corner displacement keeps
            // distance from both sides; the tip moves out along the side.
            point.offsetX = p.normalX;
            point.offsetY = p.normalY;
        } else {
            const float k = 2.0f / s2;
            point.offsetX = sx * k;
            point.offsetY = sy * k;
        }
    }
}

void Map::buildBlockIndex()
{
    for (int bx = 0; bx < blocksX; ++bx) {
        for (int by = 0; by < blocksY; ++by) {
            MapBlock &block = blocks[size_t(by * blocksX + bx)];
            const int b = block.index;
            const int64_t left = int64_t(bx * 16 - 16) * 65536;
            const int64_t right = int64_t(bx * 16 + 32) * 65536;
            const int64_t bottom = int64_t(by * 16 - 16) * 65536;
            const int64_t top = int64_t(by * 16 + 32) * 65536;
            for (int32_t id = g_wallEdges.lastUsed; id; id = g_wallEdges[id].previous) {
                WallEdge &e = g_wallEdges[id];
                const MapPoint &a = g_mapPoints[e.pointA];
                const MapPoint &c = g_mapPoints[e.pointB];
                if ((a.x < left && c.x < left) || (a.x > right && c.x > right)
                    || (a.y < bottom && c.y < bottom) || (a.y > top && c.y > top))
                    continue;
                if (block.lastEdge) {
                    g_wallEdges[block.lastEdge].blockNext[size_t(b)] = id;
                    e.blockPrevious[size_t(b)] = block.lastEdge;
                } else {
                    block.firstEdge = id;
                }
                ++block.edgeCount;
                block.lastEdge = id;
            }
        }
    }
    buildBlockEdges();
}

void Map::buildBlockEdges()
{
    blockEdges.clear();
    wallOffsetMax = 0.0f;
    for (MapBlock &block : blocks) {
        block.solidBegin = int32_t(blockEdges.size());
        // At most one visit per pool record, whatever the links say.
        int32_t steps = WallEdgePoolSize;
        for (int32_t e = block.firstEdge; e > 0 && e < WallEdgePoolSize && steps-- > 0;) {
            const WallEdge &edge = g_wallEdges[e];
            const int32_t next = size_t(block.index) < edge.blockNext.size() ? edge.blockNext[size_t(block.index)] : 0;
            const MapPoint *a = g_mapPoints.get(edge.pointA);
            const MapPoint *b = g_mapPoints.get(edge.pointB);
            const float n2 = edge.normalX * edge.normalX + edge.normalY * edge.normalY;
            if (g_wallEdges.valid(e) && g_wallRecords.valid(edge.wall) && n2 > 0.25f && a && b) {
                blockEdges.push_back(BlockEdge{e, edge.wall, edge.normalX, edge.normalY, a->x, a->y, b->x, b->y,
                                               a->offsetX, a->offsetY, b->offsetX, b->offsetY,
                                               std::min(a->x, b->x), std::min(a->y, b->y), std::max(a->x, b->x),
                                               std::max(a->y, b->y)});
            }
            e = next;
        }
        block.solidEnd = int32_t(blockEdges.size());
    }
    for (const BlockEdge &be : blockEdges) {
        for (float o : {be.aOffsetX, be.aOffsetY, be.bOffsetX, be.bOffsetY}) {
            // A corner offset that is not finite shifts nothing; count it as
            // unbounded all the same (no move is then taken as clear).
            wallOffsetMax = std::max(wallOffsetMax, std::isfinite(o) ? std::fabs(o) : HUGE_VALF);
        }
    }
    for (int32_t fp = 0; fp < 16; ++fp)
        wallReach[fp] = cornerReach(wallOffsetMax, fp);
    buildWallDistance();
}

void Map::buildWallDistance()
{
    wallDistance.clear();
    if (!cells)
        return;
    wallDistance.assign(size_t(cellCount), uint8_t(255));
    // A move between neighbouring cells crosses an edge, shifted for the
    // footprint, only within a cell of its start; the shifted edge lies
    // within the shift of the edge's own cells, which lie within a cell of
    // those marked below. Three cells more than the shift cover all of that.
    for (int32_t fp = 0; fp < 16; ++fp) {
        const double shift = double(wallOffsetMax) * double(fp) * (1.0 + 1e-6);
        wallClearance[fp] = shift < 240.0 ? uint8_t(std::ceil(shift) + 3.0) : uint8_t(255);
    }
    // Every cell a solid edge passes through is within one cell of a sample
    // taken every half cell along it; off-map samples are kept at the border.
    std::vector<uint8_t> seen(size_t(WallEdgePoolSize), 0);
    for (const BlockEdge &be : blockEdges) {
        if (seen[size_t(be.edge)])
            continue;
        seen[size_t(be.edge)] = 1;
        const double dx = double(be.bx) - be.ax, dy = double(be.by) - be.ay;
        const double steps = std::ceil(std::max(std::fabs(dx), std::fabs(dy)) / 32768.0);
        for (double k = 0; k <= steps; ++k) {
            const double t = steps > 0 ? k / steps : 0.0;
            const int64_t px = int64_t(std::floor((be.ax + dx * t) / 65536.0));
            const int64_t py = int64_t(std::floor((be.ay + dy * t) / 65536.0));
            const int cx = int(std::clamp<int64_t>(px, 0, width - 1));
            const int cy = int(std::clamp<int64_t>(py, 0, height - 1));
            wallDistance[size_t(cy) * size_t(width) + size_t(cx)] = 0;
        }
    }
    // Chebyshev distance to the nearest marked cell (capped at 255): a pass
    // from the top left and one from the bottom right.
    const auto at = [this](int cx, int cy) -> uint8_t & {
        return wallDistance[size_t(cy) * size_t(width) + size_t(cx)];
    };
    const auto relax = [&](int cx, int cy, int nx, int ny) {
        if (nx < 0 || ny < 0 || nx >= width || ny >= height)
            return;
        const int d = at(nx, ny) + 1;
        if (d < at(cx, cy))
            at(cx, cy) = uint8_t(d);
    };
    for (int cy = 0; cy < height; ++cy)
        for (int cx = 0; cx < width; ++cx) {
            relax(cx, cy, cx - 1, cy);
            relax(cx, cy, cx - 1, cy - 1);
            relax(cx, cy, cx, cy - 1);
            relax(cx, cy, cx + 1, cy - 1);
        }
    for (int cy = height - 1; cy >= 0; --cy)
        for (int cx = width - 1; cx >= 0; --cx) {
            relax(cx, cy, cx + 1, cy);
            relax(cx, cy, cx + 1, cy + 1);
            relax(cx, cy, cx, cy + 1);
            relax(cx, cy, cx - 1, cy + 1);
        }
}

// ---------------------------------------------------------------------------
// Regions

int64_t Map::buildRegion(int32_t r, const std::vector<int32_t> &outline)
{
    if (!cells)
        return 0;
    auto mark = [this, r](int cx, int cy) {
        if (insideCell(cx, cy))
            cell(cx, cy, 2) = r;
    };

    int64_t sumX = 0, sumY = 0;
    const bool drawn = forOutlineSides(outline, [&](int ax, int ay, int bx, int by) {
        sumX += ax;
        sumY += ay;
        // Only the rows (or columns) on the grid are walked: the others mark
        // nothing, and a side may run thousands of cells past the map.
        if (sideByRows(ax, ay, bx, by)) {
            const double k = by != ay ? double(bx - ax) / double(by - ay) : 0.0;
            const GridSpan rows = gridSpan(ay, by, height);
            for (int y = rows.first; y <= rows.last; ++y)
                mark(int(double(y - ay) * k + double(ax)), y);
        } else {
            const double k = double(by - ay) / double(bx - ax);
            const GridSpan columns = gridSpan(ax, bx, width);
            for (int x = columns.first; x <= columns.last; ++x)
                mark(x, int(double(x - ax) * k + double(ay)));
        }
    });
    if (!drawn)
        return 0;

    const int64_t n = int64_t(outline.size());
    const int sx = int(sumX / n), sy = int(sumY / n);
    if (!insideCell(sx, sy))
        return 0;
    cell(sx, sy, 2) = r;
    std::vector<int32_t> queue;
    queue.reserve(1024);
    queue.push_back(sy * width + sx);
    for (size_t head = 0; head < queue.size(); ++head) {
        const int x = queue[head] % width, y = queue[head] / width;
        auto visit = [&](int nx, int ny) {
            int32_t &word = cell(nx, ny, 2);
            if (word != r) {
                word = r;
                queue.push_back(ny * width + nx);
            }
        };
        if (x > 0)
            visit(x - 1, y);
        if (x < width - 1)
            visit(x + 1, y);
        if (y > 0)
            visit(x, y - 1);
        if (y < height - 1)
            visit(x, y + 1);
    }
    return int64_t(queue.size());
}

int64_t Map::regionOutlineSteps(const std::vector<int32_t> &outline) const
{
    int64_t steps = 0;
    if (cells) {
        forOutlineSides(outline, [&](int ax, int ay, int bx, int by) {
            steps += sideByRows(ax, ay, bx, by) ? gridSpan(ay, by, height).steps() : gridSpan(ax, bx, width).steps();
        });
    }
    return steps;
}

// ---------------------------------------------------------------------------
// Branches and routing

void Map::buildBranches(const std::vector<BranchSpec> &specs)
{
    branchCount = int32_t(specs.size());
    const size_t n = size_t(branchCount);
    branches.assign(n, Branch());
    routes.assign(n * n, RouteEntry());
    regionBranches.assign(size_t(regionCount) * n, 0);

    for (size_t k = 0; k < n; ++k) {
        const BranchSpec &s = specs[k];
        Branch &b = branches[k];
        b.x1 = s.x1 * 65536;
        b.y1 = s.y1 * 65536;
        b.x2 = s.x2 * 65536;
        b.y2 = s.y2 * 65536;
        b.midX = int32_t((int64_t(b.x1) + b.x2) / 2);
        b.midY = int32_t((int64_t(b.y1) + b.y2) / 2);
        b.horizontal = std::abs(int64_t(b.x2) - b.x1) > std::abs(int64_t(b.y2) - b.y1) ? 1 : 0;
        const bool swap = b.horizontal ? b.x1 > b.x2 : b.y1 > b.y2;
        if (swap) {
            std::swap(b.x1, b.x2);
            std::swap(b.y1, b.y2);
        }
        routes[k * n + k].distance = 0;
        if (s.r1 >= 1 && s.r1 <= regionCount)
            regionBranches[size_t(s.r1 - 1) * n + k] = 1;
        if (s.r2 >= 1 && s.r2 <= regionCount)
            regionBranches[size_t(s.r2 - 1) * n + k] = 1;
    }
    regionBranchStart.assign(size_t(regionCount) + 1, 0);
    regionBranchList.clear();
    for (int32_t r = 0; r < regionCount; ++r) {
        const uint8_t *row = regionBranches.data() + size_t(r) * n; // no branches: no row
        for (size_t k = 0; k < n; ++k)
            if (row[k])
                regionBranchList.push_back(int32_t(k));
        regionBranchStart[size_t(r) + 1] = int32_t(regionBranchList.size());
    }
    computeRoutes();
}

void Map::computeRoutes()
{
    const int n = branchCount;
    auto at = [this, n](int v, int s) -> RouteEntry & { return routes[size_t(v) * size_t(n) + size_t(s)]; };

    // Direct links between the branches that touch a common region.
    for (int i = 0; i < n; ++i) {
        for (int r = 0; r < regionCount; ++r) {
            const uint8_t *row = &regionBranches[size_t(r) * size_t(n)];
            if (!row[i])
                continue;
            for (int j = 0; j < n; ++j) {
                if (j == i || !row[j])
                    continue;
                const int32_t d = wholeDistance(double(branches[size_t(i)].midX) - branches[size_t(j)].midX,
                                                double(branches[size_t(i)].midY) - branches[size_t(j)].midY);
                at(i, j) = RouteEntry{i, d};
                at(j, i) = RouteEntry{j, d};
            }
        }
    }

    // One pass per source branch, in place: a queue kept in rising order of
    // the distance to the source; among equal distances the later inserted
    // stands first.
    std::vector<uint8_t> visited(size_t(n), 0);
    std::vector<uint8_t> queued(size_t(n), 0);
    std::vector<int> queue;
    queue.reserve(size_t(n));
    for (int s = 0; s < n; ++s) {
        std::fill(visited.begin(), visited.end(), 0);
        std::fill(queued.begin(), queued.end(), 0);
        queue.clear();
        visited[size_t(s)] = 1;
        auto insert = [&](int k) {
            const int32_t dk = at(k, s).distance;
            size_t pos = queue.size();
            while (pos > 0 && at(queue[pos - 1], s).distance >= dk)
                --pos;
            queue.insert(queue.begin() + std::ptrdiff_t(pos), k);
            queued[size_t(k)] = 1;
        };
        for (int k = 0; k < n; ++k)
            if (at(k, s).firstHop != -1)
                insert(k);
        while (!queue.empty()) {
            const int u = queue.front();
            queue.erase(queue.begin());
            queued[size_t(u)] = 0;
            visited[size_t(u)] = 1;
            for (int v = 0; v < n; ++v) {
                if (visited[size_t(v)] || at(v, u).firstHop == -1)
                    continue;
                const int32_t nd = saturatedSum(int64_t(at(v, u).distance) + at(u, s).distance);
                RouteEntry &e = at(v, s);
                if (e.distance == -1 || e.distance > nd)
                    e = RouteEntry{at(u, s).firstHop, nd};
                if (!queued[size_t(v)])
                    insert(v);
            }
        }
    }
}

bool Map::findRoute(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t &firstBranch,
                    int32_t &length) const
{
    if (!cells)
        return false;
    const int32_t a = regionAt(x1 >> 16, y1 >> 16);
    const int32_t b = regionAt(x2 >> 16, y2 >> 16);
    if (a == 0 || b == 0)
        return false;
    if (a == b) {
        length = wholeDistance(double(x2) - x1, double(y2) - y1);
        firstBranch = -1;
        return true;
    }
    firstBranch = -1;
    length = -1;
    if (a < 0 || b < 0 || size_t(a) >= regionBranchStart.size() || size_t(b) >= regionBranchStart.size())
        return false;
    const int32_t *const fromA = regionBranchList.data() + regionBranchStart[size_t(a - 1)];
    const int32_t *const endA = regionBranchList.data() + regionBranchStart[size_t(a)];
    const int32_t *const fromB = regionBranchList.data() + regionBranchStart[size_t(b - 1)];
    const size_t countB = size_t(regionBranchStart[size_t(b)] - regionBranchStart[size_t(b - 1)]);
    if (fromA == endA || countB == 0)
        return false;

    // The last leg, from branch j's midpoint to the destination, is the same
    // for every first branch: measured once per branch of the destination's
    // region, so a query costs one table look-up per pair of branches.
    m_lastLegs.resize(countB);
    for (size_t k = 0; k < countB; ++k) {
        const Branch &bj = branches[size_t(fromB[k])];
        m_lastLegs[k] = wholeDistance(double(x2) - bj.midX, double(y2) - bj.midY);
    }
    const size_t n = size_t(branchCount);
    const uint8_t *const touchesB = regionBranches.data() + size_t(b - 1) * n;
    for (const int32_t *pi = fromA; pi != endA; ++pi) {
        const int32_t i = *pi;
        const Branch &bi = branches[size_t(i)];
        const int32_t d1 = wholeDistance(double(bi.midX) - x1, double(bi.midY) - y1);
        // No length through i is below d1 (table lengths are never
        // negative), and only a shorter one replaces the best so far.
        if (length != -1 && d1 >= length)
            continue;
        if (touchesB[i]) {
            // i itself leads into the destination's region: d1 alone, the
            // least any way through i can measure.
            firstBranch = i;
            length = d1;
            continue;
        }
        for (size_t k = 0; k < countB; ++k) {
            const int32_t j = fromB[k];
            const RouteEntry &e = routes[size_t(j) * n + size_t(i)];
            if (e.firstHop == -1 && j != i)
                continue;
            const int64_t candidate = int64_t(e.distance) + d1 + (j != i ? m_lastLegs[k] : 0);
            const int32_t c = saturatedSum(candidate);
            if (length == -1 || length > c) {
                firstBranch = i;
                length = c;
            }
        }
    }
    return firstBranch != -1;
}
