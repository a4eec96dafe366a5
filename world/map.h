#pragma once
// The loaded map: the cell grid (occupancy and region numbers), the wall
// outlines with their 16 x 16-cell block index, the regions and the branches
// between them with the routing table, hidden areas, ceilings and the ground.
//
// Positions are 16.16 fixed point (a cell is 65536 units, cell = value >> 16).
// Cell (cx, cy) is at cy * width + cx of three planes of 32-bit words: plane 0
// the id of the ground object standing there, plane 1 the id of a flying
// object, plane 2 the region number covering the cell (0 = none). Planes keep a
// footprint's rows contiguous for the grid scans of the physics step.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVector>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class HiddenArea; // world/mapground.h
class Ceiling;    // world/mapground.h
class GTexture;   // engine/texture.h

// ---------------------------------------------------------------------------
// Record pools: points, wall edges and walls are addressed by a small id
// (0 = none). Ids run 1 .. Size - 1; taking a record takes the first free id
// and appends it to the in-use list. Records are not returned before the next
// reset (done by Map::load).

constexpr int MapPointPoolSize = 1000; // at most 999 points
constexpr int WallEdgePoolSize = 1000; // at most 999 wall edges
constexpr int WallPoolSize = 100;      // at most 99 walls

struct MapPoint {
    int32_t id = 0;
    int32_t next = 0;     // in-use list
    int32_t previous = 0; // in-use list
    int32_t x = 0, y = 0; // 16.16
    // Corner displacement of the outline vertex: moving the corner by
    // offset * d keeps distance d from both sides that meet there.
    float offsetX = 0.0f, offsetY = 0.0f;
};

struct WallEdge {
    int32_t id = 0;
    int32_t next = 0;     // in-use list
    int32_t previous = 0; // in-use list
    // The edge's neighbours in each block's edge list (blockCount entries).
    std::vector<int32_t> blockNext;
    std::vector<int32_t> blockPrevious;
    int32_t wall = 0; // id of its Wall
    int32_t previousInWall = 0, nextInWall = 0;
    float normalAngle = 0.0f;            // radians, angle of (normalX, normalY)
    float normalX = 0.0f, normalY = 0.0f; // unit normal (dy, -dx) / length, a -> b
    int32_t pointA = 0, pointB = 0;       // point ids
    // Only when dx and dy (16.16) are both non-zero: slope = dy / dx,
    // intercept = b.y - b.x * slope, normalSlope = -1 / slope.
    double slope = 0.0, intercept = 0.0, normalSlope = 0.0;
};

struct Wall {
    int32_t id = 0;
    int32_t previous = 0, next = 0; // in-use list
    int32_t firstEdge = 0, lastEdge = 0, edgeCount = 0;
    QString name;     // key in g_walls (empty: not registered)
    float health = -1.0f; // -1: indestructible
    uint8_t closed = 1;   // a wall stops bodies only while closed (solid)
    QString hiddenArea;   // name of the hidden area behind the wall

    // Changes the state only when it differs; opening starts the reveal of the
    // hidden area behind the wall (once per build of its textures).
    void setOpen(bool open);
};

// A fixed pool of records with a free list and an in-use list threaded by id.
template <class T, int Size>
struct RecordPool {
    static constexpr int capacity = Size - 1;

    T records[Size];
    int32_t freePrevious[Size];
    int32_t freeNext[Size];
    int32_t firstFree = 0, lastFree = 0, freeCount = 0;
    int32_t firstUsed = 0, lastUsed = 0, usedCount = 0;

    RecordPool() { reset(); }

    // Every id free again, chained in order; no record in use.
    void reset()
    {
        for (int i = 0; i < Size; ++i) {
            records[i] = T();
            freePrevious[i] = i > 1 ? i - 1 : 0;
            freeNext[i] = (i >= 1 && i < Size - 1) ? i + 1 : 0;
        }
        firstFree = Size > 1 ? 1 : 0;
        lastFree = Size - 1;
        freeCount = Size - 1;
        firstUsed = lastUsed = usedCount = 0;
    }

    // Takes the first free id (0 when the pool is exhausted) and appends it to
    // the in-use list; the record is reset to its initial values.
    int32_t take()
    {
        const int32_t id = firstFree;
        if (id == 0)
            return 0;
        firstFree = freeNext[id];
        if (firstFree)
            freePrevious[firstFree] = 0;
        else
            lastFree = 0;
        freeNext[id] = freePrevious[id] = 0;
        --freeCount;

        T &r = records[id];
        r = T();
        r.id = id;
        r.previous = lastUsed;
        r.next = 0;
        if (lastUsed)
            records[lastUsed].next = id;
        else
            firstUsed = id;
        lastUsed = id;
        ++usedCount;
        return id;
    }

    bool valid(int32_t id) const { return id > 0 && id < Size && records[id].id == id; }
    // The record of a live id, or null.
    T *get(int32_t id) { return valid(id) ? &records[id] : nullptr; }
    const T *get(int32_t id) const { return valid(id) ? &records[id] : nullptr; }
    T &operator[](int32_t id) { return records[id]; }
    const T &operator[](int32_t id) const { return records[id]; }
};

extern RecordPool<MapPoint, MapPointPoolSize> g_mapPoints;
extern RecordPool<WallEdge, WallEdgePoolSize> g_wallEdges;
extern RecordPool<Wall, WallPoolSize> g_wallRecords;

// Walls by name (wall ids; a later wall of the same name replaces the earlier).
extern QMap<QString, int32_t> g_walls;
// Hidden areas by name (owned), and the ceilings in file order (owned).
extern QMap<QString, HiddenArea *> g_hiddenAreas;
extern QVector<Ceiling *> g_ceilings;

// ---------------------------------------------------------------------------

// One 16 x 16-cell block of the wall index. Its list holds every wall edge
// whose bounding box reaches within 16 cells of the block: walk it with
//   for (int e = block.firstEdge; e; e = g_wallEdges[e].blockNext[block.index])
struct MapBlock {
    int32_t index = 0; // by * blocksX + bx
    int32_t edgeCount = 0;
    int32_t lastEdge = 0;
    int32_t firstEdge = 0;
    // The block's entries of Map::blockEdges: [solidBegin, solidEnd).
    int32_t solidBegin = 0, solidEnd = 0;
};

// A wall edge as the physics step scans it, copied in block-list order so
// that a scan walks one array. Only edges that can stop a body are listed: a
// live edge of a live wall, with a real normal and live end points; whether
// the wall is closed is read from the wall at each use.
struct BlockEdge {
    int32_t edge = 0, wall = 0;
    float normalX = 0.0f, normalY = 0.0f;
    int32_t ax = 0, ay = 0, bx = 0, by = 0;                           // 16.16
    float aOffsetX = 0.0f, aOffsetY = 0.0f, bOffsetX = 0.0f, bOffsetY = 0.0f; // corner offsets
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0; // bounding box of a and b
};

// A bound of |offset * footprint| in 16.16 as the physics step shifts wall
// corners (the float product truncated, never beyond 2^30) for every |offset|
// up to offsetMax; the margin covers the rounding of the float product.
inline int64_t cornerReach(float offsetMax, int32_t footprint)
{
    constexpr int64_t limit = int64_t(1) << 30;
    const double f = footprint < 0 ? -double(footprint) : double(footprint);
    const double r = double(offsetMax) * f * 65536.0 * (1.0 + 1e-6) + 1.0;
    return r < double(limit) ? int64_t(r) : limit; // also NaN and infinity
}

// A passage between two regions; end points ordered along its long axis.
struct Branch {
    int32_t midX = 0, midY = 0; // 16.16, integer halves of x1 + x2, y1 + y2
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0; // 16.16
    uint8_t horizontal = 0; // |x2 - x1| > |y2 - y1|
};

// A branch whose two ends coincide (a one-cell door): a crossing point found
// on its row or column lies anywhere along the line that meets it, so the
// way through is the point itself.
inline bool branchIsPoint(const Branch &b)
{
    return b.x1 == b.x2 && b.y1 == b.y2;
}

// Entry [v][s] of the routing table: the first branch to walk to from s toward
// v and the shortest branch-path length between them (16.16 units).
struct RouteEntry {
    int32_t firstHop = -1; // -1 = none
    int32_t distance = -1; // -1 = unreachable
};

// What the loader needs from subsystems built on top of the world (resources,
// the soldiers, missions and scripts, effects, the camera). Each is registered
// by the code that provides it; a hook that is not set skips its step.
struct MapHooks {
    // Effects on: the world textures and sounds of this map, before the ground
    // is built (the map's usedKinds are set; the hook also fills personInPlay
    // from the running set-up). False fails the load.
    std::function<bool()> loadResources;
    // Ground-target textures stamped into the ground (blood, sleeve, crater,
    // box, person and creature stamps), built while the ground target is bound;
    // and their release (handles emptied without deleting GL textures).
    std::function<void()> buildStampTextures;
    std::function<void()> releaseStampTextures;
    // Light sprites built while the shadow target is bound, and their release.
    std::function<void()> buildLightSprites;
    std::function<void()> releaseLightSprites;
    // One soldier per player slot, restored from the mission records.
    std::function<void()> createSoldiers;
    // The compiled mission for the map's name: true when one was made.
    std::function<bool(const QString &name)> createMission;
    // Starts the map script (the ".scr" text); false fails the load.
    std::function<bool(const QString &text)> startScript;
    // Points the camera at a soldier and empties the local command list.
    std::function<void()> pointCamera;
    // Unload: empties the effect table.
    std::function<void()> clearEffects;
    // Unload: deletes the running mission and clears the script engine.
    std::function<void()> stopMission;
};
extern MapHooks g_mapHooks;

class Map {
public:
    Map();
    ~Map();
    Map(const Map &) = delete;
    Map &operator=(const Map &) = delete;

    // Map::load(name).
    bool loadByName(const QString &mapName);
    // Loads "maps/" + name + ".map" (loose file, else pak entry) and builds the
    // grid, walls, regions, routing, resources, soldiers and the mission.
    bool load(const QString &mapName);
    // Drops everything a load made; nothing when no map is loaded.
    void unload();

    // Outline of point ids, closed (the last point joins the first).
    void buildWall(const std::vector<int32_t> &outline, const QString &wallName);
    // Lists every wall edge in the blocks it reaches (after all walls).
    void buildBlockIndex();
    // Copies the edges of every block's list that can stop a body into
    // blockEdges and measures wallDistance (buildBlockIndex ends with it).
    void buildBlockEdges();
    void buildWallDistance();
    // Writes the region number into the outline's cells and fills from the
    // outline's vertex average; returns the number of cells the fill set.
    int64_t buildRegion(int32_t regionNumber, const std::vector<int32_t> &outline);
    // Steps buildRegion's raster takes along the outline: per side, the
    // rows or columns it walks that lie on the grid (0 for an outline it
    // would not draw).
    int64_t regionOutlineSteps(const std::vector<int32_t> &outline) const;
    // Branch records from (x1, y1, x2, y2, r1, r2), cells; the region
    // incidence and the routing table. regionCount must be set.
    struct BranchSpec {
        int32_t x1, y1, x2, y2, r1, r2;
    };
    void buildBranches(const std::vector<BranchSpec> &specs);
    // Positions 16.16. False when either lies in no region or no branch path
    // joins the two regions. Inside one region: firstBranch -1 and the straight
    // distance.
    bool findRoute(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t &firstBranch,
                   int32_t &length) const;

    bool buildTextures();
    void releaseTextures();
    void reloadTextures();
    void drawGround();

    // --- grid access -------------------------------------------------------
    bool loaded() const { return cells != nullptr; }
    // (The sizes are never negative: one unsigned compare an axis.)
    bool insideCell(int cx, int cy) const { return uint32_t(cx) < uint32_t(width) && uint32_t(cy) < uint32_t(height); }
    // Word `layer` (0, 1 or 2) of cell (cx, cy); the cell must be inside.
    int32_t &cell(int cx, int cy, int layer) { return cells[cellIndex(cx, cy, layer)]; }
    int32_t cell(int cx, int cy, int layer) const { return cells[cellIndex(cx, cy, layer)]; }
    size_t cellIndex(int cx, int cy, int layer) const
    {
        return size_t(layer) * size_t(cellCount) + size_t(cy) * size_t(width) + size_t(cx);
    }
    // Region number of a cell, 0 outside the grid.
    int32_t regionAt(int cx, int cy) const { return insideCell(cx, cy) ? cell(cx, cy, 2) : 0; }
    // Block of a cell (cells beyond the grid clamp to the border blocks); -1
    // without blocks. Inline: the physics step asks for every move.
    int blockIndexOfCell(int cx, int cy) const
    {
        if (blockCount == 0)
            return -1;
        const int bx = std::clamp(cx >> 4, 0, blocksX - 1);
        const int by = std::clamp(cy >> 4, 0, blocksY - 1);
        return by * blocksX + bx;
    }

    // --- fields, in declared order -----------------------------------------
    QString name;              // the loaded map's name, empty when none
    QString groundTextureFile; // "texture" of settings
    int32_t groundImageWidth = 0, groundImageHeight = 0;
    QByteArray savedGround;    // ground pixels kept across a video-mode change
    std::unique_ptr<int32_t[]> cells; // three planes of width * height words; set = loaded
    int32_t width = 0, height = 0;    // cells
    int32_t cellCount = 0;
    std::vector<MapBlock> blocks;
    std::vector<BlockEdge> blockEdges; // every block's solid edges, block after block
    // Per cell, the distance in cells (Chebyshev, at most 255) to the nearest
    // cell a solid edge passes through, and the largest corner offset of their
    // end points: a body whose corner shift cannot bridge that distance meets
    // no wall on a move to a neighbouring cell.
    std::vector<uint8_t> wallDistance;
    float wallOffsetMax = 0.0f;
    // By footprint: the distance beyond which a move between neighbouring
    // cells meets no wall (255: never).
    uint8_t wallClearance[16] = {};
    // By footprint: a bound of the corner shift of any solid edge's end point.
    int64_t wallReach[16] = {};
    int32_t blocksX = 0, blocksY = 0, blockCount = 0;
    uint8_t personInPlay[5] = {0, 0, 0, 0, 0};
    std::set<QString> usedKinds; // names of the "use" elements
    float groundScaleX = 0.0f, groundScaleY = 0.0f; // ground pixels per 16.16 unit
    int32_t worldWidth = 0, worldHeight = 0;        // 16.16
    int32_t groundWidth = 0, groundHeight = 0, groundX = 0, groundY = 0; // 16.16
    int32_t branchCount = 0;
    std::vector<Branch> branches;
    std::vector<RouteEntry> routes; // [v][s] at v * branchCount + s
    std::vector<uint8_t> regionBranches; // [region - 1][branch]
    // The same incidence as lists, branches rising: those of region r are
    // regionBranchList[regionBranchStart[r - 1] .. regionBranchStart[r]).
    std::vector<int32_t> regionBranchStart;
    std::vector<int32_t> regionBranchList;
    int32_t regionCount = 0;

    // Map sizes the loader accepts, in cells: larger than the 20-cell border
    // on both sides (the ground scale divides by size - 40), small enough
    // that 16.16 coordinates stay far from overflow and the grid (12 bytes a
    // cell) and the edges' per-block links (8 bytes per edge and block) stay
    // within tens of megabytes.
    static constexpr int32_t MinSize = 41;
    static constexpr int32_t MaxSize = 1024;
    static constexpr int32_t Border = 20; // cells of the ground border
    // Pixels of the pictures made for ceilings (roofs and shadows) and hidden
    // areas (stamped and fading) together: 512 MiB of textures. A map holds
    // thousands of such elements in a few kilobytes.
    static constexpr int64_t MaxPiecePixels = int64_t(1) << 27;

    // Allocates a zeroed grid and blocks of the given size (sizes must be
    // valid) and sets the derived fields; used by the loader and by tests.
    void allocate(int32_t w, int32_t h);
    // Resets the record pools and empties the wall, hidden-area and ceiling
    // dictionaries.
    static void resetRecords();

private:
    // Per route query: the last leg from each branch of the destination's
    // region to the destination.
    mutable std::vector<int32_t> m_lastLegs;

    void computeRoutes();
    bool loadFromXml(const QByteArray &xml);
    void freeStructures();
};

extern Map g_map;
// The map's size in cells (the fields of g_map).
extern int32_t &g_mapWidth;
extern int32_t &g_mapHeight;
// The ground render target (ground picture with every decal stamped so far)
// and the 512 x 512 shadow pass target; null textures while none is built.
// Defined with the ground code (world/mapground.cpp, engine/texture.h).
extern GTexture g_groundTarget;
extern GTexture g_shadowTarget;
