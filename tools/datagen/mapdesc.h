#pragma once
// The map description of data/maps/<key>.txt and the cell geometry that the
// map generator and the map tests share (header only, Qt Core).
//
// Cells: a point (x, y) is the lower-left corner of cell (x, y); y grows
// upward; cell (x, y) is the square [x, x + 1] x [y, y + 1]. A closed wall
// edge blocks every cell whose closed square it touches.

#include <QColor>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace mapdesc {

struct Point {
    int x = 0, y = 0;
};

// A solid outline: an unnamed block, a named wall or a door (a thin block
// along a segment). Stored counter-clockwise with y up.
struct Outline {
    QString name; // empty: a plain block
    bool door = false;
    QVector<Point> points;
};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool contains(int cx, int cy) const { return cx >= x && cy >= y && cx < x + w && cy < y + h; }
};

struct Hidden {
    QString name;
    Rect cells;
    QColor colour;
};

// A gate line: "reach <rect|exit> door=open|closed" or "unreachable ...".
struct Gate {
    bool reach = true;
    bool exit = false;  // the mission's exit rectangle
    Rect rect;          // when not the exit
    bool doorsOpen = false;
    QString text;       // the line, for messages
};

struct Description {
    QString key;
    int width = 0, height = 0;
    QColor colour{0x5e, 0x54, 0x40}, colour2{0x3f, 0x4a, 0x36}, rock{0x2a, 0x26, 0x22};
    int cell = 0; // ground pixels a cell; 0: the largest of 8 or less that fits 4096
    QVector<Outline> outlines;
    QVector<Rect> regions;
    int gridX = 0, gridY = 0; // "regions NX NY"
    QVector<Hidden> hidden;
    QStringList use;
    QVector<Gate> gates;
};

struct ParseError : std::runtime_error {
    explicit ParseError(const QString &m) : std::runtime_error(m.toStdString()) {}
};

inline double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Twice the signed area (positive: counter-clockwise with y up).
inline double signedArea(const QVector<Point> &p)
{
    double a = 0;
    for (int i = 0; i < p.size(); ++i) {
        const Point &u = p[i], &v = p[(i + 1) % p.size()];
        a += cross(u.x, u.y, v.x, v.y);
    }
    return a;
}

// Whether the segment a-b meets the closed box [x0, x1] x [y0, y1].
inline bool segmentTouchesBox(double ax, double ay, double bx, double by, double x0, double y0, double x1,
                              double y1)
{
    double t0 = 0.0, t1 = 1.0;
    const double dx = bx - ax, dy = by - ay;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - x0, x1 - ax, ay - y0, y1 - ay};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
        } else {
            const double t = q[i] / p[i];
            if (p[i] < 0.0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
            if (t0 > t1)
                return false;
        }
    }
    return true;
}

// Even-odd test of a point against a closed outline.
template <class Pts>
bool pointInPolygon(double x, double y, const Pts &p, int count)
{
    bool in = false;
    for (int i = 0, j = count - 1; i < count; j = i++) {
        const double xi = p[i].x, yi = p[i].y, xj = p[j].x, yj = p[j].y;
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            in = !in;
    }
    return in;
}

namespace detail {

inline int toInt(const QString &s, const QString &where)
{
    bool ok = false;
    const int v = s.toInt(&ok, 10);
    if (!ok)
        throw ParseError(where + QStringLiteral(": not a whole number: ") + s);
    return v;
}

inline Point toPoint(const QString &s, const QString &where)
{
    const QStringList xy = s.split(QLatin1Char(','));
    if (xy.size() != 2)
        throw ParseError(where + QStringLiteral(": expected x,y, got ") + s);
    return Point{toInt(xy[0], where), toInt(xy[1], where)};
}

inline Rect toRect(const QStringList &v, const QString &where)
{
    if (v.size() != 4)
        throw ParseError(where + QStringLiteral(": expected x y w h"));
    Rect r{toInt(v[0], where), toInt(v[1], where), toInt(v[2], where), toInt(v[3], where)};
    if (r.w < 2 || r.h < 2)
        throw ParseError(where + QStringLiteral(": a rectangle is at least 2 x 2 cells"));
    return r;
}

inline QColor toColour(const QString &s, const QString &where)
{
    const QColor c(s);
    if (!c.isValid())
        throw ParseError(where + QStringLiteral(": not a colour: ") + s);
    return c;
}

// A thin block of `width` cells around the segment a-b, integer corners.
inline QVector<Point> thinBlock(Point a, Point b, int width, const QString &where)
{
    const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    if (len < 1.0 || width < 1)
        throw ParseError(where + QStringLiteral(": a door needs two distinct ends and a width"));
    // Half the width on each side, across the segment, rounded to cells.
    int ox = int(std::lround(-dy / len * width / 2.0)), oy = int(std::lround(dx / len * width / 2.0));
    if (ox == 0 && oy == 0)
        (std::fabs(dx) > std::fabs(dy) ? oy : ox) = 1;
    return {Point{a.x - ox, a.y - oy}, Point{b.x - ox, b.y - oy}, Point{b.x + ox, b.y + oy},
            Point{a.x + ox, a.y + oy}};
}

inline Gate toGate(bool reach, const QStringList &v, const QString &line, const QString &where)
{
    Gate g;
    g.reach = reach;
    g.text = line.simplified();
    if (v.isEmpty())
        throw ParseError(where + QStringLiteral(": a gate names a rectangle or exit"));
    int i = 0;
    if (v[0] == QLatin1String("exit")) {
        g.exit = true;
        i = 1;
    } else {
        const QStringList r = v[0].split(QLatin1Char(','));
        g.rect = toRect(r, where);
        i = 1;
    }
    for (; i < v.size(); ++i) {
        if (v[i] == QLatin1String("door=open"))
            g.doorsOpen = true;
        else if (v[i] == QLatin1String("door=closed"))
            g.doorsOpen = false;
        else
            throw ParseError(where + QStringLiteral(": unknown gate word ") + v[i]);
    }
    return g;
}

} // namespace detail

// Reads a description; throws ParseError naming "<file>:<line>".
inline Description parse(const QByteArray &text, const QString &origin, const QString &key)
{
    using namespace detail;
    Description d;
    d.key = key;
    const QList<QByteArray> lines = text.split('\n');
    static const QRegularExpression comment(QStringLiteral("(^|\\s)#.*$"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (int n = 0; n < lines.size(); ++n) {
        QString line = QString::fromUtf8(lines[n]);
        line.remove(comment);
        QStringList w = line.split(blanks, Qt::SkipEmptyParts);
        if (w.isEmpty())
            continue;
        const QString where = QStringLiteral("%1:%2").arg(origin).arg(n + 1);
        const QString word = w.takeFirst();
        // key=value words after the positional ones.
        auto option = [&w](const char *name, QString &value) {
            const QString prefix = QLatin1String(name) + QLatin1Char('=');
            for (int i = 0; i < w.size(); ++i) {
                if (w[i].startsWith(prefix)) {
                    value = w[i].mid(prefix.size());
                    w.removeAt(i);
                    return true;
                }
            }
            return false;
        };
        QString value;
        if (word == QLatin1String("size")) {
            if (w.size() != 2)
                throw ParseError(where + QStringLiteral(": size W H"));
            d.width = toInt(w[0], where);
            d.height = toInt(w[1], where);
        } else if (word == QLatin1String("ground")) {
            if (option("colour", value))
                d.colour = toColour(value, where);
            if (option("colour2", value))
                d.colour2 = toColour(value, where);
            if (option("rock", value))
                d.rock = toColour(value, where);
            if (option("cell", value))
                d.cell = toInt(value, where);
            if (!w.isEmpty())
                throw ParseError(where + QStringLiteral(": unknown ground word ") + w.first());
        } else if (word == QLatin1String("block") || word == QLatin1String("wall")) {
            Outline o;
            if (word == QLatin1String("wall")) {
                if (w.isEmpty())
                    throw ParseError(where + QStringLiteral(": wall NAME x,y ..."));
                o.name = w.takeFirst();
            }
            for (const QString &p : w)
                o.points << toPoint(p, where);
            if (o.points.size() < 3)
                throw ParseError(where + QStringLiteral(": an outline needs three points"));
            d.outlines << o;
        } else if (word == QLatin1String("door")) {
            int width = 2;
            if (option("width", value))
                width = toInt(value, where);
            if (w.size() != 3)
                throw ParseError(where + QStringLiteral(": door NAME x1,y1 x2,y2 [width=N]"));
            Outline o;
            o.name = w[0];
            o.door = true;
            o.points = thinBlock(toPoint(w[1], where), toPoint(w[2], where), width, where);
            d.outlines << o;
        } else if (word == QLatin1String("region")) {
            d.regions << toRect(w, where);
        } else if (word == QLatin1String("regions")) {
            if (w.size() != 2)
                throw ParseError(where + QStringLiteral(": regions NX NY"));
            d.gridX = toInt(w[0], where);
            d.gridY = toInt(w[1], where);
        } else if (word == QLatin1String("hidden")) {
            Hidden h;
            h.colour = d.colour.lighter(130);
            if (option("colour", value))
                h.colour = toColour(value, where);
            if (w.size() != 5)
                throw ParseError(where + QStringLiteral(": hidden NAME x y w h [colour=]"));
            h.name = w.takeFirst();
            h.cells = toRect(w, where);
            d.hidden << h;
        } else if (word == QLatin1String("use")) {
            d.use << w;
        } else if (word == QLatin1String("reach") || word == QLatin1String("unreachable")) {
            d.gates << toGate(word == QLatin1String("reach"), w, line, where);
        } else {
            throw ParseError(where + QStringLiteral(": unknown word ") + word);
        }
    }
    if (d.width <= 40 || d.height <= 40)
        throw ParseError(origin + QStringLiteral(": size must be given, over 40 x 40 cells"));
    // Stored counter-clockwise with y up, whatever the author wrote.
    for (Outline &o : d.outlines) {
        if (signedArea(o.points) < 0)
            std::reverse(o.points.begin(), o.points.end());
    }
    if (d.regions.isEmpty()) {
        const int nx = std::max(1, d.gridX), ny = std::max(1, d.gridY);
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const int x0 = d.width * i / nx, x1 = d.width * (i + 1) / nx;
                const int y0 = d.height * j / ny, y1 = d.height * (j + 1) / ny;
                d.regions << Rect{x0, y0, x1 - x0, y1 - y0};
            }
    }
    return d;
}

// The description of a key from the data folder.
inline Description load(const QString &dataDir, const QString &key)
{
    QFile f(dataDir + QStringLiteral("/maps/") + key + QStringLiteral(".txt"));
    if (!f.open(QIODevice::ReadOnly))
        throw ParseError(QStringLiteral("cannot read ") + f.fileName());
    return parse(f.readAll(), QStringLiteral("maps/") + key + QStringLiteral(".txt"), key);
}

} // namespace mapdesc
