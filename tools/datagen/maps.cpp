// Maps: data/maps/<key>.txt (format in data/README.md, parser in mapdesc.h)
// becomes "maps/<key>.map", its ground picture
// "textures/maps/<key>/ground.jpg" and, per hidden area, the picture
// "textures/maps/<key>/<name>.jpg" with its mask "<name>Mask.jpg".
//
// The generator writes every outline counter-clockwise with y up and with
// points of its own, and adds a branch for every run of open cells (3 or
// more) along which two regions touch. It refuses a description that the
// loader could not take whole: more than 999 points, 999 wall edges or 99
// walls, a repeated point, a region off the map or over another, an open
// cell in no region, a picture over 4096 pixels a side, an unknown kind.

#include "tools/datagen/asset.h"
#include "tools/datagen/mapdesc.h"

#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <QXmlStreamWriter>
#include <set>

namespace datagen {

namespace {

using namespace mapdesc;

constexpr int Border = 20;     // cells of the ground border
constexpr int MaxSize = 1024;  // cells, as the loader takes them
constexpr int MaxPicture = 4096;

const char *const KnownKinds[] = {"alien", "zombie", "spider", "mantis", "lightworm", "medusa", "scorp", "farshman",
                                  "bug", "brain", "gecko", "ptero", "bat", "spawner", "minispawner"};

double noise(int x, int y, int seed)
{
    quint32 h = quint32(x) * 374761393u + quint32(y) * 668265263u + quint32(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return double(h & 0xffffff) / double(0xffffff);
}

QColor mix(const QColor &a, const QColor &b, double k)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * k, a.greenF() + (b.greenF() - a.greenF()) * k,
                            a.blueF() + (b.blueF() - a.blueF()) * k);
}

QColor shade(const QColor &c, double k)
{
    auto ch = [k](double v) { return std::clamp(v * k, 0.0, 1.0); };
    return QColor::fromRgbF(ch(c.redF()), ch(c.greenF()), ch(c.blueF()));
}

// A tiled, grainy floor of two colours.
QImage floorPicture(int w, int h, int tile, const QColor &a, const QColor &b, int seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double patch = noise(x / tile, y / tile, seed);
            const double grain = noise(x, y, seed + 1) * 0.16 - 0.08;
            const bool grout = x % tile == 0 || y % tile == 0;
            row[x] = shade(mix(a, b, patch * 0.6), (grout ? 0.75 : 1.0) + grain).rgb();
        }
    }
    return img;
}

struct Generator {
    Description d;
    QString origin;
    int ppc = 8;

    [[noreturn]] void fail(const QString &m) const { throw Error(origin + QStringLiteral(": ") + m); }

    // Ground-picture pixels of a cell-space point.
    QPointF pixel(double x, double y) const { return QPointF((x - Border) * ppc, (d.height - Border - y) * ppc); }

    void validate()
    {
        if (d.width > MaxSize || d.height > MaxSize)
            fail(QStringLiteral("map size over %1 cells").arg(MaxSize));
        const int groundW = d.width - 2 * Border, groundH = d.height - 2 * Border;
        ppc = d.cell > 0 ? d.cell : std::max(1, std::min({8, MaxPicture / groundW, MaxPicture / groundH}));
        if (groundW * ppc > MaxPicture || groundH * ppc > MaxPicture)
            fail(QStringLiteral("the ground picture would be over %1 pixels a side").arg(MaxPicture));

        int points = 0, walls = 0;
        for (const Outline &o : d.outlines) {
            std::set<std::pair<int, int>> seen;
            for (const Point &p : o.points) {
                if (p.x < 0 || p.y < 0 || p.x >= d.width || p.y >= d.height)
                    fail(QStringLiteral("point %1,%2 lies off the map").arg(p.x).arg(p.y));
                if (!seen.insert({p.x, p.y}).second)
                    fail(QStringLiteral("outline %1 repeats point %2,%3").arg(o.name).arg(p.x).arg(p.y));
            }
            if (signedArea(o.points) == 0)
                fail(QStringLiteral("outline %1 has no area").arg(o.name));
            points += o.points.size();
            ++walls;
        }
        if (points > 999)
            fail(QStringLiteral("%1 wall edges, at most 999").arg(points));
        points += 4 * d.regions.size();
        if (points > 999)
            fail(QStringLiteral("%1 points, at most 999").arg(points));
        if (walls > 99)
            fail(QStringLiteral("%1 walls, at most 99").arg(walls));
        for (const QString &u : d.use) {
            if (std::none_of(std::begin(KnownKinds), std::end(KnownKinds), [&u](const char *k) { return u == QLatin1String(k); }))
                fail(QStringLiteral("unknown kind in use: ") + u);
        }
        for (const Hidden &h : d.hidden) {
            const Rect &r = h.cells;
            if (r.x < Border || r.y < Border || r.x + r.w > d.width - Border || r.y + r.h > d.height - Border)
                fail(QStringLiteral("hidden area %1 leaves the ground").arg(h.name));
        }

        // Regions: on the map, apart, and covering every open cell.
        std::vector<int> owner(size_t(d.width) * size_t(d.height), 0);
        for (int i = 0; i < d.regions.size(); ++i) {
            const Rect &r = d.regions[i];
            if (r.x < 0 || r.y < 0 || r.x + r.w > d.width || r.y + r.h > d.height)
                fail(QStringLiteral("region %1 leaves the map").arg(i + 1));
            for (int y = r.y; y < r.y + r.h; ++y)
                for (int x = r.x; x < r.x + r.w; ++x) {
                    int &o = owner[size_t(y) * size_t(d.width) + size_t(x)];
                    if (o)
                        fail(QStringLiteral("regions %1 and %2 overlap at %3,%4").arg(o).arg(i + 1).arg(x).arg(y));
                    o = i + 1;
                }
        }
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x)
                if (!owner[size_t(y) * size_t(d.width) + size_t(x)] && !insideOutline(x + 0.5, y + 0.5))
                    fail(QStringLiteral("open cell %1,%2 lies in no region").arg(x).arg(y));
    }

    bool insideOutline(double x, double y, bool blocksOnly = false) const
    {
        for (const Outline &o : d.outlines)
            if ((!blocksOnly || o.name.isEmpty()) && pointInPolygon(x, y, o.points, o.points.size()))
                return true;
        return false;
    }

    // Cells a creature can cross for good: no plain block covers or touches
    // them (doors and named walls open in play).
    std::vector<uint8_t> passable() const
    {
        std::vector<uint8_t> open(size_t(d.width) * size_t(d.height), 1);
        for (const Outline &o : d.outlines) {
            if (!o.name.isEmpty())
                continue;
            int x0 = d.width, y0 = d.height, x1 = 0, y1 = 0;
            for (const Point &p : o.points) {
                x0 = std::min(x0, p.x); y0 = std::min(y0, p.y);
                x1 = std::max(x1, p.x); y1 = std::max(y1, p.y);
            }
            for (int y = std::max(0, y0 - 1); y <= std::min(d.height - 1, y1); ++y)
                for (int x = std::max(0, x0 - 1); x <= std::min(d.width - 1, x1); ++x) {
                    bool solid = pointInPolygon(x + 0.5, y + 0.5, o.points, o.points.size());
                    for (int i = 0; !solid && i < o.points.size(); ++i) {
                        const Point &a = o.points[i], &b = o.points[(i + 1) % o.points.size()];
                        solid = segmentTouchesBox(a.x, a.y, b.x, b.y, x, y, x + 1, y + 1);
                    }
                    if (solid)
                        open[size_t(y) * size_t(d.width) + size_t(x)] = 0;
                }
        }
        return open;
    }

    struct BranchLine {
        int x1, y1, x2, y2, r1, r2;
    };

    // A branch for every run of 3 or more open cell pairs along a shared side.
    QVector<BranchLine> branches() const
    {
        const std::vector<uint8_t> open = passable();
        auto isOpen = [&](int x, int y) { return open[size_t(y) * size_t(d.width) + size_t(x)] != 0; };
        QVector<BranchLine> out;
        for (int i = 0; i < d.regions.size(); ++i)
            for (int j = 0; j < d.regions.size(); ++j) {
                const Rect &a = d.regions[i], &b = d.regions[j];
                // b east of a, or b north of a.
                const bool east = a.x + a.w == b.x, north = a.y + a.h == b.y;
                if (!east && !north)
                    continue;
                const int from = east ? std::max(a.y, b.y) : std::max(a.x, b.x);
                const int to = east ? std::min(a.y + a.h, b.y + b.h) : std::min(a.x + a.w, b.x + b.w);
                int run = -1;
                for (int k = from; k <= to; ++k) {
                    const bool ok = k < to
                        && (east ? isOpen(b.x - 1, k) && isOpen(b.x, k) : isOpen(k, b.y - 1) && isOpen(k, b.y));
                    if (ok && run < 0)
                        run = k;
                    if (!ok && run >= 0) {
                        if (k - run >= 3) {
                            if (east)
                                out << BranchLine{b.x, run, b.x, k - 1, i + 1, j + 1};
                            else
                                out << BranchLine{run, b.y, k - 1, b.y, i + 1, j + 1};
                        }
                        run = -1;
                    }
                }
            }
        return out;
    }

    QByteArray mapXml(const QString &groundFile) const
    {
        QByteArray bytes;
        QXmlStreamWriter xml(&bytes);
        xml.setAutoFormatting(true);
        xml.setAutoFormattingIndent(1);
        xml.writeStartDocument();
        xml.writeComment(QStringLiteral(" Generated from data/maps/%1.txt: do not edit. ").arg(d.key));
        xml.writeStartElement(QStringLiteral("map"));
        xml.writeEmptyElement(QStringLiteral("settings"));
        xml.writeAttribute(QStringLiteral("width"), QString::number(d.width));
        xml.writeAttribute(QStringLiteral("height"), QString::number(d.height));
        xml.writeAttribute(QStringLiteral("texture"), groundFile);
        for (const Hidden &h : d.hidden) {
            const QPointF corner = pixel(h.cells.x, h.cells.y + h.cells.h);
            xml.writeEmptyElement(QStringLiteral("hidden"));
            xml.writeAttribute(QStringLiteral("id"), h.name);
            xml.writeAttribute(QStringLiteral("x"), QString::number(int(corner.x())));
            xml.writeAttribute(QStringLiteral("y"), QString::number(int(corner.y())));
            xml.writeAttribute(QStringLiteral("w"), QString::number(h.cells.w * ppc));
            xml.writeAttribute(QStringLiteral("h"), QString::number(h.cells.h * ppc));
            xml.writeAttribute(QStringLiteral("texture"), hiddenFile(h.name, false));
            xml.writeAttribute(QStringLiteral("mask"), hiddenFile(h.name, true));
        }
        int id = 0;
        auto outline = [&xml, &id](const char *element, const QVector<Point> &pts, const QString &attr,
                                   const QString &value) {
            const int first = id + 1;
            for (const Point &p : pts) {
                xml.writeEmptyElement(QStringLiteral("point"));
                xml.writeAttribute(QStringLiteral("id"), QString::number(++id));
                xml.writeAttribute(QStringLiteral("x"), QString::number(p.x));
                xml.writeAttribute(QStringLiteral("y"), QString::number(p.y));
            }
            xml.writeStartElement(QLatin1String(element));
            xml.writeAttribute(attr, value);
            for (int n = 0; n < pts.size(); ++n) {
                xml.writeEmptyElement(QStringLiteral("p"));
                xml.writeAttribute(QStringLiteral("id"), QString::number(first + n));
                xml.writeAttribute(QStringLiteral("n"), QString::number(n));
            }
            xml.writeEndElement();
        };
        for (const Outline &o : d.outlines)
            outline("wall", o.points, QStringLiteral("name"), o.name);
        for (int i = 0; i < d.regions.size(); ++i) {
            const Rect &r = d.regions[i];
            const int x1 = r.x + r.w - 1, y1 = r.y + r.h - 1;
            outline("region", {Point{r.x, r.y}, Point{x1, r.y}, Point{x1, y1}, Point{r.x, y1}}, QStringLiteral("id"),
                    QString::number(i + 1));
        }
        for (const BranchLine &b : branches()) {
            xml.writeEmptyElement(QStringLiteral("branch"));
            xml.writeAttribute(QStringLiteral("x1"), QString::number(b.x1));
            xml.writeAttribute(QStringLiteral("y1"), QString::number(b.y1));
            xml.writeAttribute(QStringLiteral("x2"), QString::number(b.x2));
            xml.writeAttribute(QStringLiteral("y2"), QString::number(b.y2));
            xml.writeAttribute(QStringLiteral("r1"), QString::number(b.r1));
            xml.writeAttribute(QStringLiteral("r2"), QString::number(b.r2));
        }
        for (const QString &u : d.use) {
            xml.writeEmptyElement(QStringLiteral("use"));
            xml.writeAttribute(QStringLiteral("name"), u);
        }
        xml.writeEndElement();
        xml.writeEndDocument();
        return bytes;
    }

    QString hiddenFile(const QString &name, bool mask) const
    {
        return QStringLiteral("textures/maps/%1/%2%3.jpg").arg(d.key, name, mask ? QStringLiteral("Mask") : QString());
    }

    QPainterPath path(const QVector<Point> &pts) const
    {
        QPainterPath p;
        p.moveTo(pixel(pts[0].x, pts[0].y));
        for (int i = 1; i < pts.size(); ++i)
            p.lineTo(pixel(pts[i].x, pts[i].y));
        p.closeSubpath();
        return p;
    }

    QImage ground() const
    {
        const int w = (d.width - 2 * Border) * ppc, h = (d.height - 2 * Border) * ppc;
        int seed = 0;
        for (const QChar c : d.key)
            seed = seed * 31 + c.unicode();
        QImage img = floorPicture(w, h, std::max(4, ppc * 4), d.colour, d.colour2, seed & 0xffff);
        QPainter painter(&img);
        painter.setRenderHint(QPainter::Antialiasing);
        // Hidden areas look like rock until their wall opens.
        for (const Hidden &hd : d.hidden) {
            const QPointF c = pixel(hd.cells.x, hd.cells.y + hd.cells.h);
            painter.fillRect(QRectF(c, QSizeF(hd.cells.w * ppc, hd.cells.h * ppc)), d.rock);
        }
        for (const Outline &o : d.outlines) {
            // A door that no hidden area covers is the mission's lightning
            // door: the bolt shows it shut, and the ground under it stays
            // floor, for nothing takes a painted door off the ground when it
            // opens. A hidden area's reveal paints over the doors it covers.
            if (o.door && !underHiddenArea(o))
                continue;
            drawOutline(painter, o, o.door ? QColor(0x50, 0x68, 0x90) : !o.name.isEmpty() ? QColor(0x6a, 0x52, 0x3a) : d.rock);
        }
        return img;
    }

    // Every point of the outline lies on a hidden area (edges included).
    bool underHiddenArea(const Outline &o) const
    {
        return std::any_of(d.hidden.begin(), d.hidden.end(), [&o](const Hidden &h) {
            const Rect &r = h.cells;
            return std::all_of(o.points.begin(), o.points.end(), [&r](const Point &p) {
                return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h;
            });
        });
    }

    // A wall's outline filled in its colour, edged a little lighter.
    void drawOutline(QPainter &painter, const Outline &o, const QColor &fill) const
    {
        painter.setBrush(fill);
        painter.setPen(QPen(fill.lighter(160), std::max(1, ppc / 3)));
        painter.drawPath(path(o.points));
    }

    // A hidden area's picture: its floor, with the plain blocks that reach
    // into it drawn as rock. An area reaches over the door or wall that
    // reveals it, so that the reveal paints the opened way as floor while
    // the rock around it stays rock.
    QImage hiddenPicture(const Hidden &hd) const
    {
        const int w = hd.cells.w * ppc, h = hd.cells.h * ppc;
        QImage img = floorPicture(w, h, std::max(4, ppc * 2), hd.colour, d.colour2, 7);
        QPainter painter(&img);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-pixel(hd.cells.x, hd.cells.y + hd.cells.h));
        for (const Outline &o : d.outlines) {
            if (!o.door && o.name.isEmpty())
                drawOutline(painter, o, d.rock);
        }
        return img;
    }

    QList<OutputFile> make() const
    {
        const QString groundFile = QStringLiteral("textures/maps/%1/ground.jpg").arg(d.key);
        QList<OutputFile> out;
        out << OutputFile{QStringLiteral("maps/") + d.key + QStringLiteral(".map"), mapXml(groundFile), {}};
        out.first().needs = checkMapXml(origin, out.first().bytes);
        out << OutputFile{groundFile, encodeJpeg(ground(), 85), {}};
        for (const Hidden &hd : d.hidden) {
            const int w = hd.cells.w * ppc, h = hd.cells.h * ppc;
            out << OutputFile{hiddenFile(hd.name, false), encodeJpeg(hiddenPicture(hd), 85), {}};
            QImage mask(w, h, QImage::Format_RGB32);
            const double edge = std::max(2, ppc);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const double e = std::min({x + 0.5, y + 0.5, w - x - 0.5, h - y - 0.5});
                    const int v = int(std::clamp(e / edge, 0.0, 1.0) * 255);
                    mask.setPixel(x, y, qRgb(v, v, v));
                }
            out << OutputFile{hiddenFile(hd.name, true), encodeJpeg(mask, 90), {}};
        }
        return out;
    }
};

void addMapAssets(const QString &dataDir, AssetList &out)
{
    const QDir dir(dataDir + QStringLiteral("/maps"));
    for (const QString &file : dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        const QString key = file.chopped(4);
        Asset asset;
        asset.origin = QStringLiteral("maps/") + file;
        asset.make = [dataDir, key, origin = asset.origin] {
            Generator g;
            g.origin = origin;
            try {
                g.d = mapdesc::load(dataDir, key);
            } catch (const ParseError &e) {
                throw Error(QString::fromStdString(e.what()));
            }
            g.validate();
            return g.make();
        };
        out << asset;
    }
}

const FamilyRegistrar registrar("maps", addMapAssets);

} // namespace

} // namespace datagen
