// The map file loader and unloader. A map file is hostile input: it is read
// and checked whole before anything is built, and a map that breaks the
// format's constraints is refused with a console line.

#include "world/map.h"

#include "engine/codec.h"
#include "engine/console.h"
#include "engine/glfuncs.h"
#include "engine/pak.h"
#include "engine/texture.h"
#include "engine/xmldoc.h"
#include "world/clocks.h"
#include "world/mapground.h"
#include "world/worldobject.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>
#include <limits>
#include <map>

namespace {

// Branches are joined by a table of branchCount^2 entries computed in a pass
// per branch; the cap keeps a hostile map's load short.
constexpr int MaxBranches = 512;
constexpr int MaxRegions = 999;
// Every region's fill may sweep the whole grid, since it stops only at its
// own number: regions that together fill the grid more often than this are
// refused, so that a small hostile file cannot keep the load busy for long.
// Their outlines get the same allowance: an outline may repeat its points
// (and a region nested in another shares its places), so a few kilobytes
// could otherwise draw billions of outline steps.
constexpr int64_t MaxRegionFillsPerCell = 8;
// Points and branch ends may lie outside the grid, but not so far that their
// 16.16 values (and sums of two) leave 32 bits.
constexpr int32_t MinCoordinate = -Map::MaxSize;
constexpr int32_t MaxCoordinate = 2 * Map::MaxSize;

int intAttribute(const QDomElement &e, const char *name)
{
    return e.attribute(QString::fromLatin1(name)).toInt(nullptr, 10);
}

struct ParsedHidden {
    QString id, texture, mask;
    int32_t x, y, w, h;
};

struct ParsedCeiling {
    QString mask;
    int32_t x, y, w, h;
};

struct ParsedPoint {
    int32_t id, x, y;
};

struct ParsedOutline {
    QString name;      // walls
    int32_t region = 0; // regions
    std::vector<int32_t> pointIds; // "id" of the point at each place of the outline
};

struct ParsedMap {
    int32_t width = 0, height = 0;
    QString texture;
    std::vector<ParsedHidden> hidden;
    std::vector<ParsedCeiling> ceilings;
    std::vector<ParsedPoint> points;
    std::vector<ParsedOutline> walls;
    std::vector<ParsedOutline> regions;
    std::vector<Map::BranchSpec> branches;
    QStringList uses;
};

class MapReader {
public:
    explicit MapReader(const QString &path) : m_path(path) {}

    bool fail(const QString &what)
    {
        consolePrint(QStringLiteral("   %1: %2").arg(m_path, what));
        return false;
    }

    bool coordinate(int32_t v) const { return v >= MinCoordinate && v <= MaxCoordinate; }

    // The outline of a wall or region: its p elements placed by "n".
    bool readOutline(const QDomElement &e, const char *kind, const std::map<int32_t, int> &points,
                     std::vector<int32_t> &out)
    {
        const QDomNodeList ps = e.elementsByTagName(QStringLiteral("p"));
        const int count = ps.count();
        if (count > MapPointPoolSize)
            return fail(QStringLiteral("a %1 has too many points").arg(QLatin1String(kind)));
        out.assign(size_t(count), 0);
        std::vector<uint8_t> seen(size_t(count), 0);
        for (int i = 0; i < count; ++i) {
            const QDomElement p = ps.at(i).toElement();
            const int n = intAttribute(p, "n");
            const int id = intAttribute(p, "id");
            if (n < 0 || n >= count || seen[size_t(n)])
                return fail(QStringLiteral("a %1 has a point at place %2 of %3")
                                .arg(QLatin1String(kind)).arg(n).arg(count));
            if (points.find(id) == points.end())
                return fail(QStringLiteral("a %1 names point %2, which does not exist")
                                .arg(QLatin1String(kind)).arg(id));
            seen[size_t(n)] = 1;
            out[size_t(n)] = id;
        }
        return true;
    }

    bool read(const QDomElement &root, ParsedMap &m)
    {
        const QDomElement settings = root.firstChildElement(QStringLiteral("settings"));
        m.width = intAttribute(settings, "width");
        m.height = intAttribute(settings, "height");
        m.texture = settings.attribute(QStringLiteral("texture"));
        if (m.width < Map::MinSize || m.width > Map::MaxSize || m.height < Map::MinSize
            || m.height > Map::MaxSize)
            return fail(QStringLiteral("map size %1 x %2 is not within %3 .. %4 cells")
                            .arg(m.width).arg(m.height).arg(Map::MinSize).arg(Map::MaxSize));

        const QDomNodeList hidden = root.elementsByTagName(QStringLiteral("hidden"));
        for (int i = 0; i < hidden.count(); ++i) {
            const QDomElement e = hidden.at(i).toElement();
            m.hidden.push_back({e.attribute(QStringLiteral("id")), e.attribute(QStringLiteral("texture")),
                                e.attribute(QStringLiteral("mask")), intAttribute(e, "x"),
                                intAttribute(e, "y"), intAttribute(e, "w"), intAttribute(e, "h")});
        }
        const QDomNodeList ceilings = root.elementsByTagName(QStringLiteral("ceiling"));
        for (int i = 0; i < ceilings.count(); ++i) {
            const QDomElement e = ceilings.at(i).toElement();
            m.ceilings.push_back({e.attribute(QStringLiteral("mask")), intAttribute(e, "x"),
                                  intAttribute(e, "y"), intAttribute(e, "w"), intAttribute(e, "h")});
        }

        const QDomNodeList points = root.elementsByTagName(QStringLiteral("point"));
        if (points.count() > MapPointPoolSize - 1)
            return fail(QStringLiteral("%1 points, at most %2").arg(points.count()).arg(MapPointPoolSize - 1));
        std::map<int32_t, int> pointIndex; // "id" -> element (the later wins)
        for (int i = 0; i < points.count(); ++i) {
            const QDomElement e = points.at(i).toElement();
            const ParsedPoint p{intAttribute(e, "id"), intAttribute(e, "x"), intAttribute(e, "y")};
            if (!coordinate(p.x) || !coordinate(p.y))
                return fail(QStringLiteral("point %1 at %2, %3 lies too far outside the map")
                                .arg(p.id).arg(p.x).arg(p.y));
            pointIndex[p.id] = i;
            m.points.push_back(p);
        }

        const QDomNodeList walls = root.elementsByTagName(QStringLiteral("wall"));
        int wallCount = 0, edgeCount = 0;
        for (int i = 0; i < walls.count(); ++i) {
            const QDomElement e = walls.at(i).toElement();
            ParsedOutline o;
            o.name = e.attribute(QStringLiteral("name"));
            if (!readOutline(e, "wall", pointIndex, o.pointIds))
                return false;
            if (o.pointIds.size() >= 3) {
                ++wallCount;
                edgeCount += int(o.pointIds.size());
                if (wallCount > WallPoolSize - 1)
                    return fail(QStringLiteral("more than %1 walls").arg(WallPoolSize - 1));
                if (edgeCount > WallEdgePoolSize - 1)
                    return fail(QStringLiteral("more than %1 wall edges").arg(WallEdgePoolSize - 1));
            }
            m.walls.push_back(std::move(o));
        }

        const QDomNodeList regions = root.elementsByTagName(QStringLiteral("region"));
        const int regionCount = regions.count();
        if (regionCount > MaxRegions)
            return fail(QStringLiteral("%1 regions, at most %2").arg(regionCount).arg(MaxRegions));
        for (int i = 0; i < regionCount; ++i) {
            const QDomElement e = regions.at(i).toElement();
            ParsedOutline o;
            o.region = intAttribute(e, "id");
            if (o.region < 1 || o.region > regionCount)
                return fail(QStringLiteral("region id %1 is not within 1 .. %2").arg(o.region).arg(regionCount));
            if (!readOutline(e, "region", pointIndex, o.pointIds))
                return false;
            m.regions.push_back(std::move(o));
        }

        const QDomNodeList branches = root.elementsByTagName(QStringLiteral("branch"));
        if (branches.count() > MaxBranches)
            return fail(QStringLiteral("%1 branches, at most %2").arg(branches.count()).arg(MaxBranches));
        for (int i = 0; i < branches.count(); ++i) {
            const QDomElement e = branches.at(i).toElement();
            const Map::BranchSpec b{intAttribute(e, "x1"), intAttribute(e, "y1"), intAttribute(e, "x2"),
                                    intAttribute(e, "y2"), intAttribute(e, "r1"), intAttribute(e, "r2")};
            if (b.r1 < 1 || b.r1 > regionCount || b.r2 < 1 || b.r2 > regionCount)
                return fail(QStringLiteral("branch %1 joins regions %2 and %3, not within 1 .. %4")
                                .arg(i).arg(b.r1).arg(b.r2).arg(regionCount));
            if (!coordinate(b.x1) || !coordinate(b.y1) || !coordinate(b.x2) || !coordinate(b.y2))
                return fail(QStringLiteral("branch %1 lies too far outside the map").arg(i));
            m.branches.push_back(b);
        }

        const QDomNodeList uses = root.elementsByTagName(QStringLiteral("use"));
        for (int i = 0; i < uses.count(); ++i)
            m.uses << uses.at(i).toElement().attribute(QStringLiteral("name"));
        return true;
    }

private:
    QString m_path;
};

// A drawing-rectangle value, cut toward zero; the file's pixel values are not
// trusted to keep it within 32 bits.
int32_t scaled(double value)
{
    if (!(value > -2147483648.0))
        return std::numeric_limits<int32_t>::min();
    if (!(value < 2147483647.0))
        return std::numeric_limits<int32_t>::max();
    return int32_t(value);
}

} // namespace

bool Map::load(const QString &mapName)
{
    unload();

    // The name comes from set-ups, replays and the network: it must not leave
    // the maps folder.
    if (!isSafeFileName(mapName)) {
        consolePrint(QStringLiteral("   \"%1\" is no map name").arg(mapName));
        return false;
    }
    const QString path = QStringLiteral("maps/") + mapName + QStringLiteral(".map");
    QByteArray bytes;
    if (!readGameFile(path, bytes))
        return false;
    QDomDocument doc;
    if (!parseXmlDocument(bytes, doc))
        return false;
    ParsedMap m;
    MapReader reader(path);
    if (!reader.read(doc.documentElement(), m))
        return false;
    doc.clear();

    // The grid and the record pools.
    name = mapName;
    allocate(m.width, m.height);
    resetRecords();

    for (const ParsedHidden &h : m.hidden) {
        auto *area = new HiddenArea;
        area->name = h.id;
        area->x = h.x;
        area->y = h.y;
        area->w = h.w;
        area->h = h.h;
        area->texture = h.texture;
        area->mask = h.mask;
        delete g_hiddenAreas.value(h.id, nullptr);
        g_hiddenAreas.insert(h.id, area);
    }
    for (const ParsedCeiling &c : m.ceilings) {
        auto *ceiling = new Ceiling;
        ceiling->x = c.x;
        ceiling->y = c.y;
        ceiling->w = c.w;
        ceiling->h = c.h;
        ceiling->mask = c.mask;
        g_ceilings.append(ceiling);
    }

    std::map<int32_t, int32_t> pointIds; // "id" -> pool id (the later element wins)
    for (const ParsedPoint &p : m.points) {
        const int32_t id = g_mapPoints.take();
        g_mapPoints[id].x = p.x * 65536;
        g_mapPoints[id].y = p.y * 65536;
        pointIds[p.id] = id;
    }
    auto poolOutline = [&pointIds](const ParsedOutline &o) {
        std::vector<int32_t> outline;
        outline.reserve(o.pointIds.size());
        for (int32_t id : o.pointIds)
            outline.push_back(pointIds[id]);
        return outline;
    };
    for (const ParsedOutline &w : m.walls)
        buildWall(poolOutline(w), w.name);
    buildBlockIndex();

    regionCount = int32_t(m.regions.size());
    int64_t outlined = 0, filled = 0;
    for (const ParsedOutline &r : m.regions) {
        const std::vector<int32_t> outline = poolOutline(r);
        outlined += regionOutlineSteps(outline);
        if (outlined > MaxRegionFillsPerCell * cellCount) {
            consolePrint(QStringLiteral("   %1: the region outlines cover the map more than %2 times over")
                             .arg(path).arg(MaxRegionFillsPerCell));
            unload();
            return false;
        }
        filled += buildRegion(r.region, outline);
        if (filled > MaxRegionFillsPerCell * cellCount) {
            consolePrint(QStringLiteral("   %1: the regions fill the map more than %2 times over")
                             .arg(path).arg(MaxRegionFillsPerCell));
            unload();
            return false;
        }
    }
    buildBranches(m.branches);

    g_shadowColor.setRgba(1.0f, 1.0f, 1.0f, 1.0f);

    if (g_effectsOn && glCurrentContext()) {
        groundTextureFile = m.texture;
        usedKinds.clear();
        for (const QString &kind : m.uses)
            usedKinds.insert(kind);
        for (uint8_t &p : personInPlay)
            p = 0;
        if (g_mapHooks.loadResources && !g_mapHooks.loadResources())
            return false;
        if (!buildTextures())
            return false;
        const double texW = g_groundTarget.width(), texH = g_groundTarget.height();
        auto place = [&](int32_t x, int32_t y, int32_t w, int32_t h, int32_t &left, int32_t &bottom,
                         int32_t &dw, int32_t &dh) {
            left = scaled(x / texW * groundWidth + groundX);
            bottom = scaled((1.0 - (double(y) + h) / texH) * groundHeight + groundY);
            dw = scaled(w / texW * groundWidth);
            dh = scaled(h / texH * groundHeight);
        };
        for (HiddenArea *a : qAsConst(g_hiddenAreas))
            place(a->x, a->y, a->w, a->h, a->drawLeft, a->drawBottom, a->drawWidth, a->drawHeight);
        for (Ceiling *c : qAsConst(g_ceilings))
            place(c->x, c->y, c->w, c->h, c->drawLeft, c->drawBottom, c->drawWidth, c->drawHeight);
    }

    if (g_mapHooks.createSoldiers)
        g_mapHooks.createSoldiers();

    // A compiled mission, or else the map's script; never both.
    const bool missionMade = g_mapHooks.createMission && g_mapHooks.createMission(mapName);
    if (!missionMade && (g_mapHooks.createMission || g_mapHooks.startScript)) {
        QByteArray script;
        const QString scriptPath = QStringLiteral("maps/") + mapName + QStringLiteral(".scr");
        if (!readGameFile(scriptPath, script)) {
            // A map without a mission of its own is played by its script.
            consolePrint(QStringLiteral("   can't open file ") + scriptPath);
            return false;
        }
        const int nul = script.indexOf('\0');
        if (nul >= 0)
            script.truncate(nul);
        if (g_mapHooks.startScript && !g_mapHooks.startScript(fromCp1251(script)))
            return false;
    }

    if (g_mapHooks.pointCamera)
        g_mapHooks.pointCamera();
    return true;
}

void Map::unload()
{
    if (!cells)
        return;
    savedGround = QByteArray();
    releaseTextures();

    usedKinds.clear();
    g_walls.clear();
    qDeleteAll(g_hiddenAreas);
    g_hiddenAreas.clear();
    qDeleteAll(g_ceilings);
    g_ceilings.clear();

    // Normal removal, one object at a time from the head of the all-objects
    // list (destructors still walk the table: forget, carried groups), then
    // the free list is rebuilt.
    clearObjectTable();
    if (g_mapHooks.clearEffects)
        g_mapHooks.clearEffects();
    resetObjectTable();

    freeStructures();

    if (g_mapHooks.stopMission)
        g_mapHooks.stopMission();
    name.clear();
}
