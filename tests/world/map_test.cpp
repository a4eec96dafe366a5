// Map structures on small hand-made maps: wall normals and corner offsets,
// the block index, region rasterising and fill, the routing table, the route
// query, and the loader's rejection of malformed maps.

#include "engine/console.h"
#include "engine/pak.h"
#include "engine/xmldoc.h"
#include "tests/support/test_support.h"
#include "world/map.h"
#include "world/mapground.h"
#include "world/worldobject.h"

#include <QFile>
#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr float kPi = 3.14159265358979f;

void writeMap(const QString &name, const QString &xml)
{
    testsupport::writeFile(QStringLiteral("maps/") + name + QStringLiteral(".map"), xml.toUtf8());
}

QString point(int id, int x, int y)
{
    return QStringLiteral("<point id=\"%1\" x=\"%2\" y=\"%3\"/>").arg(id).arg(x).arg(y);
}

// An outline element: the p elements in the given order, with their places.
QString outline(const QString &tag, const QString &attributes, const QList<QPair<int, int>> &idAndPlace)
{
    QString s = QStringLiteral("<%1 %2>").arg(tag, attributes);
    for (const auto &p : idAndPlace)
        s += QStringLiteral("<p id=\"%1\" n=\"%2\"/>").arg(p.first).arg(p.second);
    return s + QStringLiteral("</%1>").arg(tag);
}

// Points 1..n at the given cells, and a closed outline through them in order.
QString rectangleRegion(int region, int firstPoint, int x1, int y1, int x2, int y2)
{
    return point(firstPoint, x1, y1) + point(firstPoint + 1, x2, y1) + point(firstPoint + 2, x2, y2)
        + point(firstPoint + 3, x1, y2)
        + outline(QStringLiteral("region"), QStringLiteral("id=\"%1\"").arg(region),
                  {{firstPoint, 0}, {firstPoint + 1, 1}, {firstPoint + 2, 2}, {firstPoint + 3, 3}});
}

QString branch(int x1, int y1, int x2, int y2, int r1, int r2)
{
    return QStringLiteral("<branch x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" r1=\"%5\" r2=\"%6\"/>")
        .arg(x1).arg(y1).arg(x2).arg(y2).arg(r1).arg(r2);
}

QString mapXml(const QString &body, int width = 64, int height = 64)
{
    return QStringLiteral("<map><settings width=\"%1\" height=\"%2\" texture=\"textures/ground.jpg\"/>%3</map>")
        .arg(width).arg(height).arg(body);
}

class MapTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        g_map.unload();
        g_mapHooks = MapHooks();
    }

    Console log;
};

const WallEdge *edgeOf(const char *wallName, int index)
{
    const int32_t wallId = g_walls.value(QString::fromLatin1(wallName), 0);
    if (!wallId)
        return nullptr;
    int32_t e = g_wallRecords[wallId].firstEdge;
    for (int i = 0; i < index && e; ++i)
        e = g_wallEdges[e].nextInWall;
    return e ? &g_wallEdges[e] : nullptr;
}

} // namespace

TEST(RecordPoolTest, HandsOutIdsInOrderUntilExhaustedAndResets)
{
    RecordPool<MapPoint, 4> pool;
    EXPECT_EQ(pool.take(), 1);
    EXPECT_EQ(pool.take(), 2);
    EXPECT_EQ(pool.take(), 3);
    EXPECT_EQ(pool.take(), 0); // id 0 is never handed out
    EXPECT_EQ(pool.firstUsed, 1);
    EXPECT_EQ(pool.lastUsed, 3);
    EXPECT_EQ(pool[3].previous, 2);
    EXPECT_EQ(pool[1].next, 2);
    EXPECT_EQ(pool.usedCount, 3);
    EXPECT_EQ(pool.freeCount, 0);
    pool.reset();
    EXPECT_EQ(pool.usedCount, 0);
    EXPECT_FALSE(pool.valid(1));
    EXPECT_EQ(pool.take(), 1);
}

TEST_F(MapTest, WallNormalsSlopesAndCornerOffsets)
{
    // The box's p elements stand out of order: "n" gives the outline order.
    writeMap(QStringLiteral("walls"),
             mapXml(point(1, 10, 10) + point(2, 20, 10) + point(3, 20, 20) + point(4, 10, 20)
                    + point(5, 30, 30) + point(6, 34, 30) + point(7, 30, 33)
                    + outline(QStringLiteral("wall"), QStringLiteral("name=\"box\""),
                              {{3, 2}, {1, 0}, {4, 3}, {2, 1}})
                    + outline(QStringLiteral("wall"), QStringLiteral("name=\"ramp\""), {{5, 0}, {6, 1}, {7, 2}})
                    + outline(QStringLiteral("wall"), QStringLiteral("name=\"stub\""), {{1, 0}, {2, 1}})));
    ASSERT_TRUE(g_map.load(QStringLiteral("walls")));

    EXPECT_EQ(g_walls.size(), 2); // two points make no wall and no name
    EXPECT_FALSE(g_walls.contains(QStringLiteral("stub")));
    EXPECT_EQ(g_wallRecords.usedCount, 2);
    EXPECT_EQ(g_wallEdges.usedCount, 7);

    const int32_t box = g_walls.value(QStringLiteral("box"));
    EXPECT_EQ(g_wallRecords[box].edgeCount, 4);
    EXPECT_FLOAT_EQ(g_wallRecords[box].health, -1.0f);
    EXPECT_EQ(g_wallRecords[box].closed, 1);

    struct Expected {
        const char *wall;
        int index;
        int ax, ay, bx, by; // cells
        float nx, ny, angle;
    };
    const Expected table[] = {
        {"box", 0, 10, 10, 20, 10, 0.0f, -1.0f, 3 * kPi / 2}, // rightward: (0, -1)
        {"box", 1, 20, 10, 20, 20, 1.0f, 0.0f, 0.0f},
        {"box", 2, 20, 20, 10, 20, 0.0f, 1.0f, kPi / 2}, // leftward: (0, 1)
        {"box", 3, 10, 20, 10, 10, -1.0f, 0.0f, kPi},
        {"ramp", 0, 30, 30, 34, 30, 0.0f, -1.0f, 3 * kPi / 2},
        {"ramp", 1, 34, 30, 30, 33, 0.6f, 0.8f, std::atan2(0.8f, 0.6f)},
        {"ramp", 2, 30, 33, 30, 30, -1.0f, 0.0f, kPi}, // the last point joins the first
    };
    for (const Expected &t : table) {
        SCOPED_TRACE(QStringLiteral("%1 edge %2").arg(QLatin1String(t.wall)).arg(t.index).toStdString());
        const WallEdge *e = edgeOf(t.wall, t.index);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(g_mapPoints[e->pointA].x, t.ax << 16);
        EXPECT_EQ(g_mapPoints[e->pointA].y, t.ay << 16);
        EXPECT_EQ(g_mapPoints[e->pointB].x, t.bx << 16);
        EXPECT_EQ(g_mapPoints[e->pointB].y, t.by << 16);
        EXPECT_FLOAT_EQ(e->normalX, t.nx);
        EXPECT_FLOAT_EQ(e->normalY, t.ny);
        EXPECT_NEAR(e->normalAngle, t.angle, 1e-6);
        EXPECT_EQ(g_wallRecords[e->wall].name, QLatin1String(t.wall));
    }
    // Axis-parallel edges keep no slope; the sloped one has all three values.
    EXPECT_EQ(edgeOf("box", 0)->slope, 0.0);
    const WallEdge *ramp = edgeOf("ramp", 1);
    EXPECT_DOUBLE_EQ(ramp->slope, -0.75);
    EXPECT_DOUBLE_EQ(ramp->intercept, 55.5 * 65536);
    EXPECT_DOUBLE_EQ(ramp->normalSlope, 4.0 / 3.0);

    // Corner offsets keep unit distance from both sides that meet there.
    struct Corner {
        int x, y;
        float ox, oy;
    };
    const Corner corners[] = {
        {30, 30, -1.0f, -1.0f}, {34, 30, 3.0f, -1.0f}, {30, 33, -1.0f, 2.0f}, {20, 20, 1.0f, 1.0f}};
    for (const Corner &c : corners) {
        bool found = false;
        for (int32_t id = g_mapPoints.firstUsed; id; id = g_mapPoints[id].next) {
            const MapPoint &p = g_mapPoints[id];
            if (p.x == c.x << 16 && p.y == c.y << 16) {
                found = true;
                EXPECT_NEAR(p.offsetX, c.ox, 1e-5) << c.x << "," << c.y;
                EXPECT_NEAR(p.offsetY, c.oy, 1e-5) << c.x << "," << c.y;
            }
        }
        EXPECT_TRUE(found);
    }
}

TEST_F(MapTest, DegenerateEdgesGetNoNaNAndCollinearRunsStay)
{
    // "dup" repeats a point (a zero-length side); "line" runs out and back
    // along one line (the ends turn back on themselves) with a straight,
    // collinear middle corner.
    writeMap(QStringLiteral("degenerate"),
             mapXml(point(1, 10, 10) + point(2, 20, 10) + point(3, 20, 10) + point(4, 20, 20)
                    + point(5, 30, 10) + point(6, 35, 10) + point(7, 40, 10)
                    + outline(QStringLiteral("wall"), QStringLiteral("name=\"dup\""),
                              {{1, 0}, {2, 1}, {3, 2}, {4, 3}})
                    + outline(QStringLiteral("wall"), QStringLiteral("name=\"line\""), {{5, 0}, {6, 1}, {7, 2}})));
    ASSERT_TRUE(g_map.load(QStringLiteral("degenerate")));

    const int32_t dup = g_walls.value(QStringLiteral("dup"));
    EXPECT_EQ(g_wallRecords[dup].edgeCount, 3);
    const int32_t line = g_walls.value(QStringLiteral("line"));
    EXPECT_EQ(g_wallRecords[line].edgeCount, 3);
    for (int32_t id = g_wallEdges.firstUsed; id; id = g_wallEdges[id].next) {
        const WallEdge &e = g_wallEdges[id];
        EXPECT_TRUE(std::isfinite(e.normalX) && std::isfinite(e.normalY));
        EXPECT_NEAR(std::hypot(e.normalX, e.normalY), 1.0, 1e-6);
    }
    for (int32_t id = g_mapPoints.firstUsed; id; id = g_mapPoints[id].next) {
        EXPECT_TRUE(std::isfinite(g_mapPoints[id].offsetX)) << id;
        EXPECT_TRUE(std::isfinite(g_mapPoints[id].offsetY)) << id;
    }
    // The straight middle corner of the line keeps its ordinary offset.
    EXPECT_FLOAT_EQ(g_mapPoints[6].offsetX, 0.0f);
    EXPECT_FLOAT_EQ(g_mapPoints[6].offsetY, -1.0f);
}

TEST_F(MapTest, BlockIndexListsEdgesWithinSixteenCellsNewestFirst)
{
    // A 64 x 64 map has 4 x 4 blocks. The triangle lies in block (0, 0); the
    // box lies 1..4 cells outside the map's low corner; "far" at (60, 60).
    writeMap(QStringLiteral("blocks"),
             mapXml(point(1, 2, 2) + point(2, 6, 2) + point(3, 2, 5)
                    + point(4, -4, -4) + point(5, -1, -4) + point(6, -1, -1)
                    + point(7, 58, 58) + point(8, 60, 58) + point(9, 60, 60)
                    + outline(QStringLiteral("wall"), QStringLiteral("name=\"tri\""), {{1, 0}, {2, 1}, {3, 2}})
                    + outline(QStringLiteral("wall"), QStringLiteral("name=\"out\""), {{4, 0}, {5, 1}, {6, 2}})
                    + outline(QStringLiteral("wall"), QStringLiteral("name=\"far\""), {{7, 0}, {8, 1}, {9, 2}})));
    ASSERT_TRUE(g_map.load(QStringLiteral("blocks")));
    ASSERT_EQ(g_map.blocksX, 4);
    ASSERT_EQ(g_map.blockCount, 16);

    auto listOf = [](int bx, int by) {
        const MapBlock &b = g_map.blocks[size_t(by * g_map.blocksX + bx)];
        QList<int> ids;
        for (int32_t e = b.firstEdge; e; e = g_wallEdges[e].blockNext[size_t(b.index)])
            ids << e;
        EXPECT_EQ(ids.size(), b.edgeCount);
        EXPECT_EQ(ids.isEmpty() ? 0 : ids.last(), b.lastEdge);
        return ids;
    };
    // Edges 1..3 triangle, 4..6 outside, 7..9 far; a block lists the newest first.
    EXPECT_EQ(listOf(0, 0), (QList<int>{6, 5, 4, 3, 2, 1}));
    // Block (1, *) reaches back to cell 16 - 16 = 0: the triangle (x >= 2)
    // is within, the box outside (x <= -1) is left of it.
    EXPECT_EQ(listOf(1, 1), (QList<int>{3, 2, 1}));
    EXPECT_EQ(listOf(1, 0), (QList<int>{3, 2, 1}));
    EXPECT_EQ(listOf(0, 1), (QList<int>{3, 2, 1})); // and below cell 0
    EXPECT_EQ(listOf(2, 0), QList<int>{});
    EXPECT_EQ(listOf(3, 3), (QList<int>{9, 8, 7}));
    EXPECT_EQ(listOf(2, 2), (QList<int>{9, 8, 7}));
    EXPECT_EQ(listOf(1, 2), QList<int>{});
    // Back links mirror the forward ones.
    const MapBlock &b0 = g_map.blocks[0];
    EXPECT_EQ(g_wallEdges[1].blockPrevious[0], 2);
    EXPECT_EQ(g_wallEdges[6].blockPrevious[0], 0);
    EXPECT_EQ(b0.firstEdge, 6);
    EXPECT_EQ(g_map.blockIndexOfCell(-5, -5), 0);
    EXPECT_EQ(g_map.blockIndexOfCell(63, 17), 7);
}

TEST_F(MapTest, RegionRasterAndFillGoldenDump)
{
    // Region 1: a rectangle; region 2: a triangle with a diagonal side; region
    // 3, drawn last, overlaps the tip of region 2 and wins there.
    const QString body = rectangleRegion(1, 1, 1, 1, 7, 5)
        + point(5, 8, 1) + point(6, 14, 1) + point(7, 8, 7)
        + outline(QStringLiteral("region"), QStringLiteral("id=\"2\""), {{6, 1}, {5, 0}, {7, 2}})
        + rectangleRegion(3, 8, 7, 6, 10, 8);
    writeMap(QStringLiteral("regions"), mapXml(body, 48, 48));
    ASSERT_TRUE(g_map.load(QStringLiteral("regions")));
    ASSERT_EQ(g_map.regionCount, 3);

    QStringList dump;
    for (int y = 0; y < 13; ++y) {
        QString row;
        for (int x = 0; x < 16; ++x)
            row += QString::number(g_map.cell(x, y, 2));
        dump << row;
    }
    const QStringList golden = {
        QStringLiteral("0000000000000000"),
        QStringLiteral("0111111122222220"),
        QStringLiteral("0111111122222200"),
        QStringLiteral("0111111122222000"),
        QStringLiteral("0111111122220000"),
        QStringLiteral("0111111122200000"),
        QStringLiteral("0000000333300000"),
        QStringLiteral("0000000333300000"),
        QStringLiteral("0000000333300000"),
        QStringLiteral("0000000000000000"),
        QStringLiteral("0000000000000000"),
        QStringLiteral("0000000000000000"),
        QStringLiteral("0000000000000000"),
    };
    EXPECT_EQ(dump, golden) << dump.join(QLatin1Char('\n')).toStdString();
    int covered = 0;
    for (int y = 0; y < g_map.height; ++y)
        for (int x = 0; x < g_map.width; ++x)
            covered += g_map.cell(x, y, 2) != 0;
    EXPECT_EQ(covered, 35 + (28 - 3) + 12); // nothing outside the window
    // Words 0 and 1 (occupancy) stay clear.
    EXPECT_EQ(g_map.cell(4, 3, 0), 0);
    EXPECT_EQ(g_map.cell(4, 3, 1), 0);
}

TEST_F(MapTest, RegionOutsideTheGridIsClipped)
{
    // A region running off the map's edges: the raster and the fill stay in
    // the grid (and its vertex average lies outside, so nothing is filled).
    writeMap(QStringLiteral("clip"),
             mapXml(rectangleRegion(1, 1, -30, -30, -10, 60) + rectangleRegion(2, 5, 40, 40, 70, 70), 48, 48));
    ASSERT_TRUE(g_map.load(QStringLiteral("clip")));
    int covered = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            covered += g_map.cell(x, y, 2) != 0;
    // Region 2's vertex average (55, 55) lies outside: only its sides inside
    // the grid are marked (x = 40, y = 40..47 and y = 40, x = 41..47).
    EXPECT_EQ(covered, 8 + 7);
    EXPECT_EQ(g_map.cell(40, 47, 2), 2);
}

namespace {

// Five regions: four rooms in a row (1..4) and room 5 below room 2. Branches:
//   0: 1-2 at (8, 3)   1: 2-3 at (15, 3)   2: 3-4 at (22, 3)
//   3: 2-5 at (11, 6)  4: 1-2 at (8, 1)    (a second passage between 1 and 2)
// and region 6, which no branch reaches.
QString routingMap()
{
    return mapXml(rectangleRegion(1, 1, 1, 1, 7, 5) + rectangleRegion(2, 5, 8, 1, 14, 5)
                      + rectangleRegion(3, 9, 15, 1, 21, 5) + rectangleRegion(4, 13, 22, 1, 28, 5)
                      + rectangleRegion(5, 17, 8, 6, 14, 10) + rectangleRegion(6, 21, 30, 1, 34, 5)
                      + branch(8, 4, 8, 2, 1, 2) + branch(15, 2, 15, 4, 2, 3) + branch(22, 2, 22, 4, 3, 4)
                      + branch(12, 6, 10, 6, 2, 5) + branch(8, 1, 8, 1, 2, 1),
                  48, 48);
}

} // namespace

TEST_F(MapTest, BranchRecordsAndIncidence)
{
    writeMap(QStringLiteral("routing"), routingMap());
    ASSERT_TRUE(g_map.load(QStringLiteral("routing")));
    ASSERT_EQ(g_map.branchCount, 5);
    // Vertical branch 0 given top-down: ends ordered so that y1 <= y2.
    const Branch &b0 = g_map.branches[0];
    EXPECT_EQ(b0.y1, 2 << 16);
    EXPECT_EQ(b0.y2, 4 << 16);
    EXPECT_EQ(b0.midX, 8 << 16);
    EXPECT_EQ(b0.midY, 3 << 16);
    EXPECT_EQ(b0.horizontal, 0);
    // Horizontal branch 3 given right to left: x1 <= x2.
    const Branch &b3 = g_map.branches[3];
    EXPECT_EQ(b3.horizontal, 1);
    EXPECT_EQ(b3.x1, 10 << 16);
    EXPECT_EQ(b3.x2, 12 << 16);
    EXPECT_EQ(b3.midX, 11 << 16);

    QStringList rows;
    for (int r = 0; r < 6; ++r) {
        QString row;
        for (int k = 0; k < 5; ++k)
            row += QString::number(g_map.regionBranches[size_t(r * 5 + k)]);
        rows << row;
    }
    EXPECT_EQ(rows, (QStringList{QStringLiteral("10001"), QStringLiteral("11011"), QStringLiteral("01100"),
                                 QStringLiteral("00100"), QStringLiteral("00010"), QStringLiteral("00000")}));
}

TEST_F(MapTest, RouteTableGolden)
{
    writeMap(QStringLiteral("routing"), routingMap());
    ASSERT_TRUE(g_map.load(QStringLiteral("routing")));
    ASSERT_EQ(g_map.branchCount, 5);
    // Midpoint distances in 16.16 units: 0-1 7 cells, 0-3 sqrt 18, 0-4 2 cells,
    // 1-2 7 cells, 1-3 5 cells, 1-4 sqrt 53, 3-4 sqrt 34 (cut toward zero).
    const int d01 = 458752, d03 = 278045, d04 = 131072, d12 = 458752, d13 = 327680, d14 = 477109,
              d34 = 382137;
    // golden[v][s] = (firstHop, distance): the first branch to walk to from s toward v.
    const RouteEntry golden[5][5] = {
        {{-1, 0}, {0, d01}, {1, d12 + d01}, {0, d03}, {0, d04}},
        {{1, d01}, {-1, 0}, {1, d12}, {1, d13}, {1, d14}},
        {{1, d01 + d12}, {2, d12}, {-1, 0}, {1, d13 + d12}, {1, d14 + d12}},
        {{3, d03}, {3, d13}, {1, d12 + d13}, {-1, 0}, {3, d34}},
        {{4, d04}, {4, d14}, {1, d12 + d14}, {4, d34}, {-1, 0}},
    };
    for (int v = 0; v < 5; ++v)
        for (int s = 0; s < 5; ++s) {
            const RouteEntry &e = g_map.routes[size_t(v * 5 + s)];
            EXPECT_EQ(e.firstHop, golden[v][s].firstHop) << "v " << v << " s " << s;
            EXPECT_EQ(e.distance, golden[v][s].distance) << "v " << v << " s " << s;
        }
}

TEST_F(MapTest, QueuedBranchKeepsItsPlaceWhenItsDistanceFalls)
{
    // Branches as points (cells): s (10, 10), A (0, 10), B (30, 10),
    // X (40, 10), Z (35, 6). Region 1 joins s, A, B; region 2 A, X, Z;
    // region 3 B, X. From s the queue holds A, B; A's pass queues Z (via A,
    // 10 + 35.2) ahead of X (via A, 50); B's pass lowers X to 30, but X keeps
    // its place behind Z, so Z is settled through A although the way through
    // B and X (36.4) is shorter.
    const QString body = rectangleRegion(1, 1, 1, 30, 3, 32) + rectangleRegion(2, 5, 5, 30, 7, 32)
        + rectangleRegion(3, 9, 9, 30, 11, 32) + branch(10, 10, 10, 10, 1, 1) + branch(0, 10, 0, 10, 1, 2)
        + branch(30, 10, 30, 10, 1, 3) + branch(40, 10, 40, 10, 2, 3) + branch(35, 6, 35, 6, 2, 2);
    writeMap(QStringLiteral("quirk"), mapXml(body, 48, 48));
    ASSERT_TRUE(g_map.load(QStringLiteral("quirk")));
    ASSERT_EQ(g_map.branchCount, 5);
    const int cell = 65536;
    auto entry = [](int v, int s) { return g_map.routes[size_t(v * 5 + s)]; };
    EXPECT_EQ(entry(3, 0).firstHop, 2);               // X through B
    EXPECT_EQ(entry(3, 0).distance, 20 * cell + 10 * cell);
    EXPECT_EQ(entry(4, 0).firstHop, 1);               // Z through A, not B
    EXPECT_EQ(entry(4, 0).distance, 10 * cell + 2308691);
}

TEST_F(MapTest, FindRoute)
{
    writeMap(QStringLiteral("routing"), routingMap());
    ASSERT_TRUE(g_map.load(QStringLiteral("routing")));
    const int cell = 65536;
    int32_t first = 99, length = 99;

    // Inside one region: no branch and the straight distance (3-4-5).
    ASSERT_TRUE(g_map.findRoute(2 * cell, 1 * cell, 5 * cell, 5 * cell, first, length));
    EXPECT_EQ(first, -1);
    EXPECT_EQ(length, 5 * cell);

    // From a cell with no region, or to one: false.
    EXPECT_FALSE(g_map.findRoute(0, 0, 3 * cell, 3 * cell, first, length));
    EXPECT_FALSE(g_map.findRoute(3 * cell, 3 * cell, 40 * cell, 40 * cell, first, length));
    // Outside the grid counts as no region.
    EXPECT_FALSE(g_map.findRoute(-5 * cell, 3 * cell, 3 * cell, 3 * cell, first, length));
    // No branch reaches region 6.
    EXPECT_FALSE(g_map.findRoute(3 * cell, 3 * cell, 32 * cell, 3 * cell, first, length));

    // Room 1 to room 4: through branch 0 (5 cells away) rather than branch 4
    // (sqrt 29 cells away and a longer table path), then 0 -> 1 -> 2 and the
    // 3 cells from branch 2's midpoint to the destination.
    ASSERT_TRUE(g_map.findRoute(3 * cell, 3 * cell, 25 * cell, 3 * cell, first, length));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(length, 5 * cell + 917504 + 3 * cell);

    // Adjacent regions through a shared branch: room 1 to room 2, standing
    // next to branch 4: that branch alone (j = i counts d1 only).
    ASSERT_TRUE(g_map.findRoute(7 * cell, 1 * cell, 12 * cell, 3 * cell, first, length));
    EXPECT_EQ(first, 4);
    EXPECT_EQ(length, 1 * cell);
}

TEST_F(MapTest, NestedElementsAreFoundButSettingsOnlyAsDirectChild)
{
    writeMap(QStringLiteral("nested"),
             QStringLiteral("<map><settings width=\"50\" height=\"60\"/>"
                            "<group><group><hidden id=\"secret\" x=\"1\" y=\"2\" w=\"3\" h=\"4\" texture=\"t.jpg\" mask=\"m.jpg\"/>"
                            "<ceiling x=\"5\" y=\"6\" w=\"7\" h=\"8\" mask=\"c.jpg\"/></group>"
                            "<hidden id=\"secret\" x=\"9\"/>"
                            "<settings width=\"200\" height=\"200\"/></group></map>"));
    ASSERT_TRUE(g_map.load(QStringLiteral("nested")));
    EXPECT_EQ(g_map.width, 50);
    EXPECT_EQ(g_map.height, 60);
    EXPECT_EQ(g_mapWidth, 50);
    EXPECT_EQ(g_mapHeight, 60);
    EXPECT_EQ(g_map.cellCount, 3000);
    EXPECT_EQ(g_map.blocksX, 4);
    EXPECT_EQ(g_map.blocksY, 4);
    EXPECT_EQ(g_map.worldWidth, 50 << 16);
    EXPECT_EQ(g_map.groundX, 20 << 16);
    EXPECT_EQ(g_map.groundY, 20 << 16);
    EXPECT_EQ(g_map.groundWidth, 10 << 16);
    EXPECT_EQ(g_map.groundHeight, 20 << 16);
    EXPECT_EQ(g_map.name, QStringLiteral("nested"));
    // The later hidden area of the same name replaces the earlier one.
    ASSERT_EQ(g_hiddenAreas.size(), 1);
    EXPECT_EQ(g_hiddenAreas.value(QStringLiteral("secret"))->x, 9);
    ASSERT_EQ(g_ceilings.size(), 1);
    EXPECT_EQ(g_ceilings[0]->mask, QStringLiteral("c.jpg"));
    EXPECT_EQ(g_ceilings[0]->h, 8);

    // Only a settings element nested deeper: a 0 x 0 map, refused.
    writeMap(QStringLiteral("deep"),
             QStringLiteral("<map><group><settings width=\"50\" height=\"50\"/></group></map>"));
    EXPECT_FALSE(g_map.load(QStringLiteral("deep")));
    EXPECT_FALSE(g_map.loaded());
}

TEST_F(MapTest, MalformedMapsAreRefusedWithAConsoleLine)
{
    const QString tri = point(1, 10, 10) + point(2, 20, 10) + point(3, 20, 20);
    auto many = [](int count, const std::function<QString(int)> &make) {
        QString s;
        for (int i = 0; i < count; ++i)
            s += make(i);
        return s;
    };
    // A region outline of `places` places cycling through the given points.
    auto cyclingOutline = [](int region, const QList<int> &points, int places) {
        QString s = QStringLiteral("<region id=\"%1\">").arg(region);
        for (int i = 0; i < places; ++i)
            s += QStringLiteral("<p id=\"%1\" n=\"%2\"/>").arg(points[i % points.size()]).arg(i);
        return s + QStringLiteral("</region>");
    };
    // Regions nested in one another: every one takes the innermost places.
    auto nestedRegions = [](int regions, const QString &places) {
        QString s;
        for (int i = 1; i <= regions; ++i)
            s += QStringLiteral("<region id=\"%1\">").arg(i);
        s += places;
        for (int i = 1; i <= regions; ++i)
            s += QStringLiteral("</region>");
        return s;
    };
    // Two points below a 64 x 64 map: a side between them walks its 64 columns.
    const QString belowMap = point(1, 0, -10) + point(2, 63, -10);
    QString farPlaces;
    for (int i = 0; i < 999; ++i)
        farPlaces += QStringLiteral("<p id=\"%1\" n=\"%2\"/>").arg(i % 2 + 1).arg(i);
    // A wall of `points` places cycling through points 1..3.
    auto longWall = [](int points) {
        QString s = QStringLiteral("<wall>");
        for (int i = 0; i < points; ++i)
            s += QStringLiteral("<p id=\"%1\" n=\"%2\"/>").arg(i % 3 + 1).arg(i);
        return s + QStringLiteral("</wall>");
    };
    struct Case {
        const char *what;
        QString xml;
        bool loads;
    };
    const Case cases[] = {
        {"valid", mapXml(tri + outline(QStringLiteral("wall"), QString(), {{1, 0}, {2, 1}, {3, 2}})), true},
        {"smallest size", mapXml(QString(), 41, 41), true},
        {"no settings", QStringLiteral("<map/>"), false},
        {"width 40", mapXml(QString(), 40, 64), false},
        {"height 0", mapXml(QString(), 64, 0), false},
        {"negative width", mapXml(QString(), -64, 64), false},
        {"huge width", mapXml(QString(), 2000000000, 64), false},
        {"malformed width", QStringLiteral("<map><settings width=\"6x4\" height=\"64\"/></map>"), false},
        {"n past the outline", mapXml(tri + outline(QStringLiteral("wall"), QString(), {{1, 0}, {2, 1}, {3, 3}})), false},
        {"negative n", mapXml(tri + outline(QStringLiteral("wall"), QString(), {{1, 0}, {2, -1}, {3, 2}})), false},
        {"repeated n", mapXml(tri + outline(QStringLiteral("wall"), QString(), {{1, 0}, {2, 0}, {3, 2}})), false},
        {"p naming no point", mapXml(tri + outline(QStringLiteral("wall"), QString(), {{1, 0}, {9, 1}, {3, 2}})), false},
        {"short wall naming no point", mapXml(tri + outline(QStringLiteral("wall"), QString(), {{7, 0}})), false},
        {"region p naming no point",
         mapXml(tri + outline(QStringLiteral("region"), QStringLiteral("id=\"1\""), {{1, 0}, {2, 1}, {4, 2}})), false},
        {"region id 0", mapXml(tri + outline(QStringLiteral("region"), QStringLiteral("id=\"0\""), {{1, 0}, {2, 1}, {3, 2}})), false},
        {"region id past the count",
         mapXml(tri + outline(QStringLiteral("region"), QStringLiteral("id=\"2\""), {{1, 0}, {2, 1}, {3, 2}})), false},
        {"branch r1 0",
         mapXml(tri + outline(QStringLiteral("region"), QStringLiteral("id=\"1\""), {{1, 0}, {2, 1}, {3, 2}})
                + branch(1, 1, 2, 2, 0, 1)),
         false},
        {"branch r2 past the regions",
         mapXml(tri + outline(QStringLiteral("region"), QStringLiteral("id=\"1\""), {{1, 0}, {2, 1}, {3, 2}})
                + branch(1, 1, 2, 2, 1, 2)),
         false},
        {"branch without regions", mapXml(branch(1, 1, 2, 2, 1, 1)), false},
        {"point far outside", mapXml(point(1, 100000, 5)), false},
        {"branch far outside",
         mapXml(tri + outline(QStringLiteral("region"), QStringLiteral("id=\"1\""), {{1, 0}, {2, 1}, {3, 2}})
                + branch(-70000, 1, 2, 2, 1, 1)),
         false},
        {"999 points", mapXml(many(999, [](int i) { return point(i, i % 50, i / 50); })), true},
        {"1000 points", mapXml(many(1000, [](int i) { return point(i, i % 50, i / 50); })), false},
        {"99 walls", mapXml(tri + many(99, [](int) { return QStringLiteral("<wall><p id=\"1\" n=\"0\"/><p id=\"2\" n=\"1\"/><p id=\"3\" n=\"2\"/></wall>"); })), true},
        {"100 walls", mapXml(tri + many(100, [](int) { return QStringLiteral("<wall><p id=\"1\" n=\"0\"/><p id=\"2\" n=\"1\"/><p id=\"3\" n=\"2\"/></wall>"); })), false},
        {"999 edges", mapXml(tri + longWall(500) + longWall(499)), true},
        {"1000 edges", mapXml(tri + longWall(500) + longWall(500)), false},
        // Regions whose fills sweep the whole grid, one over the other.
        {"8 regions over the whole map", mapXml(many(8, [](int i) { return rectangleRegion(i + 1, 4 * i + 1, 0, 0, 63, 63); })), true},
        {"9 regions over the whole map", mapXml(many(9, [](int i) { return rectangleRegion(i + 1, 4 * i + 1, 0, 0, 63, 63); })), false},
        {"999 regions over a large map",
         mapXml(point(1, 0, 0) + point(2, 1023, 0) + point(3, 1023, 1023) + point(4, 0, 1023)
                    + many(999, [](int i) {
                          return outline(QStringLiteral("region"), QStringLiteral("id=\"%1\"").arg(i + 1),
                                         {{1, 0}, {2, 1}, {3, 2}, {4, 3}});
                      }),
                1024, 1024),
         false},
        // Outlines whose sides together walk the map's columns more than 8
        // times over (8 x 4096 cells: 512 sides of 64 steps).
        {"outline crossing the map 512 times", mapXml(belowMap + cyclingOutline(1, {1, 2}, 512)), true},
        {"outline crossing the map 514 times", mapXml(belowMap + cyclingOutline(1, {1, 2}, 514)), false},
        {"outlines crossing the map 520 times in all",
         mapXml(belowMap + many(10, [&](int i) { return cyclingOutline(i + 1, {1, 2}, 52); })), false},
        // Nested regions sharing 999 places between two far points: a file of
        // 20 kB whose outlines took hundreds of millions of steps.
        {"nested regions tracing far outlines",
         mapXml(point(1, -1024, -1024) + point(2, 2048, -1024) + nestedRegions(MaxXmlDepth - 2, farPlaces), 41, 41),
         false},
        {"513 branches",
         mapXml(tri + outline(QStringLiteral("region"), QStringLiteral("id=\"1\""), {{1, 0}, {2, 1}, {3, 2}})
                + many(513, [](int) { return branch(1, 1, 2, 2, 1, 1); })),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeMap(QStringLiteral("bad"), c.xml);
        log.clear();
        EXPECT_EQ(g_map.load(QStringLiteral("bad")), c.loads);
        EXPECT_EQ(g_map.loaded(), c.loads);
        if (!c.loads) {
            ASSERT_FALSE(log.lines.isEmpty());
            EXPECT_TRUE(log.lines.last().startsWith(QLatin1String("   ")))
                << log.lines.last().toStdString();
            EXPECT_TRUE(g_map.name.isEmpty());
        }
        g_map.unload();
    }
}

TEST_F(MapTest, MissingOrUnparsableFileFailsWithoutAMap)
{
    EXPECT_FALSE(g_map.load(QStringLiteral("nothing")));
    testsupport::writeFile(QStringLiteral("outside.map"), mapXml(QString(), 48, 48).toUtf8());
    EXPECT_FALSE(g_map.load(QStringLiteral("../outside")));
    testsupport::writeFile(QStringLiteral("maps/broken.map"), QByteArray("<map><settings"));
    EXPECT_FALSE(g_map.load(QStringLiteral("broken")));
    EXPECT_FALSE(g_map.loaded());
    // Elements nested past the limit: the file counts as unparsable instead
    // of exhausting the parser's stack.
    auto nested = [](int depth) {
        return mapXml(QStringLiteral("<a>").repeated(depth - 1) + QStringLiteral("</a>").repeated(depth - 1), 48, 48);
    };
    testsupport::writeFile(QStringLiteral("maps/deepest.map"), nested(MaxXmlDepth).toUtf8());
    EXPECT_TRUE(g_map.load(QStringLiteral("deepest")));
    testsupport::writeFile(QStringLiteral("maps/deep.map"), nested(MaxXmlDepth + 1).toUtf8());
    EXPECT_FALSE(g_map.load(QStringLiteral("deep")));
    EXPECT_FALSE(g_map.loaded());
    testsupport::writeFile(QStringLiteral("maps/abyss.map"), nested(200000).toUtf8());
    EXPECT_FALSE(g_map.load(QStringLiteral("abyss")));
    // Unloading with no map is harmless, twice.
    g_map.unload();
    g_map.unload();
}

TEST_F(MapTest, PakEntryLoadsAndALooseFileWins)
{
    const QByteArray inPak = mapXml(QString(), 48, 48).toUtf8();
    ASSERT_TRUE(testsupport::writeZip(QStringLiteral("maps.pak"),
                                      {{QStringLiteral("maps/packed.map"), inPak}}));
    ASSERT_TRUE(openPak(QStringLiteral("maps.pak")));
    ASSERT_TRUE(g_map.load(QStringLiteral("packed")));
    EXPECT_EQ(g_map.width, 48);

    writeMap(QStringLiteral("packed"), mapXml(QString(), 52, 52));
    ASSERT_TRUE(g_map.load(QStringLiteral("packed")));
    EXPECT_EQ(g_map.width, 52);
    closeAllPaks();
}

TEST_F(MapTest, GeneratedTestMapLoads)
{
    const QString pak = testsupport::runFile(QStringLiteral("pak0.pak"));
    if (!QFile::exists(pak))
        GTEST_SKIP() << "no generated pak0.pak";
    ASSERT_TRUE(openPak(pak));
    if (!findPakEntry(QStringLiteral("maps/test.map")))
        GTEST_SKIP() << "pak0.pak has no maps/test.map";
    ASSERT_TRUE(g_map.load(QStringLiteral("test")));
    EXPECT_EQ(g_map.width, 64);
    EXPECT_EQ(g_map.height, 64);
    EXPECT_EQ(g_map.regionCount, 2);
    EXPECT_EQ(g_map.regionAt(25, 30), 1);
    EXPECT_EQ(g_map.regionAt(40, 30), 2);
    EXPECT_EQ(g_map.regionAt(10, 10), 0);
    EXPECT_TRUE(g_walls.contains(QStringLiteral("block")));
    EXPECT_EQ(g_map.branchCount, 1);
    int32_t first = 0, length = 0;
    ASSERT_TRUE(g_map.findRoute(22 << 16, 22 << 16, 40 << 16, 40 << 16, first, length));
    EXPECT_EQ(first, 0);
    closeAllPaks();
}

namespace {

// A grid object that remembers another object's id and counts the forgets.
class Watcher : public WorldObject {
public:
    explicit Watcher(int32_t watchedId) : WorldObject(36, 1, 0), watched(watchedId)
    {
        flags |= ObjGrid;
        gridLayer = 0;
    }
    void forget(int32_t objectId) override
    {
        WorldObject::forget(objectId);
        if (objectId == watched)
            watched = 0;
        ++forgets;
    }
    int32_t watched;
    int forgets = 0;
};

} // namespace

TEST_F(MapTest, UnloadRemovesEveryObjectNormallyAndResetsTheIds)
{
    writeMap(QStringLiteral("objects"), mapXml(QString(), 48, 48));
    ASSERT_TRUE(g_map.load(QStringLiteral("objects")));
    resetObjectTable();
    auto *a = new Watcher(0);
    auto *b = new Watcher(a->id);
    auto *c = new Watcher(b->id);
    a->watched = c->id;
    a->setPosition(10 << 16, 10 << 16);
    b->setPosition(11 << 16, 10 << 16);
    c->setPosition(47 << 16, 47 << 16);
    EXPECT_EQ(g_map.cell(11, 10, 0), b->id);
    // Removing a mid-list object is ordinary removal: the others forget it.
    removeObject(b->id);
    EXPECT_EQ(c->watched, 0);
    EXPECT_EQ(g_map.cell(11, 10, 0), 0);
    auto *d = new Watcher(a->id);
    EXPECT_EQ(d->id, 2); // the freed id is used next
    EXPECT_EQ(g_objectCount, 3);

    g_map.unload();
    EXPECT_FALSE(g_map.loaded());
    EXPECT_EQ(g_objectCount, 0);
    EXPECT_EQ(g_allObjects.head, 0);
    EXPECT_EQ(g_objectFreeList.first, 1);
    EXPECT_EQ(g_objectFreeList.count, ObjectTableSize - 1);
}

TEST_F(MapTest, ACompiledMissionOrElseTheScriptNeverBoth)
{
    writeMap(QStringLiteral("e1m1"), mapXml(QString(), 48, 48));
    writeMap(QStringLiteral("plain"), mapXml(QString(), 48, 48));
    testsupport::writeFile(QStringLiteral("maps/e1m1.scr"), QByteArray("never read"));
    testsupport::writeFile(QStringLiteral("maps/plain.scr"), QByteArray("Connect\0tail", 12));

    QStringList calls;
    g_mapHooks.createSoldiers = [&] { calls << QStringLiteral("soldiers"); };
    g_mapHooks.createMission = [&](const QString &name) {
        calls << QStringLiteral("mission ") + name;
        return name == QLatin1String("e1m1");
    };
    bool scriptStarts = true;
    g_mapHooks.startScript = [&](const QString &text) {
        calls << QStringLiteral("script ") + text;
        return scriptStarts;
    };
    g_mapHooks.pointCamera = [&] { calls << QStringLiteral("camera"); };
    g_mapHooks.clearEffects = [&] { calls << QStringLiteral("effects cleared"); };
    g_mapHooks.stopMission = [&] { calls << QStringLiteral("mission stopped"); };

    ASSERT_TRUE(g_map.load(QStringLiteral("e1m1")));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("soldiers"), QStringLiteral("mission e1m1"), QStringLiteral("camera")}));

    // Loading the next map unloads the first.
    calls.clear();
    ASSERT_TRUE(g_map.load(QStringLiteral("plain")));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("effects cleared"), QStringLiteral("mission stopped"),
                                  QStringLiteral("soldiers"), QStringLiteral("mission plain"),
                                  QStringLiteral("script Connect"), QStringLiteral("camera")}));

    // A script that does not start, or no script at all, fails the load.
    scriptStarts = false;
    EXPECT_FALSE(g_map.load(QStringLiteral("plain")));
    scriptStarts = true;
    QFile::remove(QStringLiteral("maps/plain.scr"));
    EXPECT_FALSE(g_map.load(QStringLiteral("plain")));

    // Without a mission or script engine the step is skipped.
    g_mapHooks = MapHooks();
    EXPECT_TRUE(g_map.load(QStringLiteral("plain")));
}
