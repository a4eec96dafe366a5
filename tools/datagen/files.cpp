// Hand-written files packed as they are: data/files/<archive>/<entry path>,
// e.g. data/files/pak0/maps/test.map becomes "maps/test.map" in pak0.pak.
// Maps are checked against the rules the map loader relies on, so a broken
// map fails the build instead of the game.

#include "tools/datagen/asset.h"

#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <set>

namespace datagen {

namespace {

// Checks one map's XML and collects in needs every picture path it names. Each fail throws, so the
// first broken rule ends the check, and every message starts with origin.
struct MapChecker {
    QString origin;
    QStringList needs;

    [[noreturn]] void fail(const QString &message) const { throw Error(origin + QStringLiteral(": ") + message); }

    int integer(const QDomElement &e, const char *name) const
    {
        bool ok = false;
        // Parses a decimal attribute. A missing or empty attribute also fails, because toInt
        // reports failure on empty text, so every attribute read through here is required.
        const int value = e.attribute(QLatin1String(name)).toInt(&ok, 10);
        if (!ok)
            fail(QStringLiteral("<%1> line %2: %3 is not an integer").arg(e.tagName()).arg(e.lineNumber()).arg(QLatin1String(name)));
        return value;
    }

    QString file(const QDomElement &e, const char *name)
    {
        // An empty path fails. Otherwise the path is appended to needs, and a path named twice is
        // appended twice.
        const QString path = e.attribute(QLatin1String(name));
        if (path.isEmpty())
            fail(QStringLiteral("<%1> line %2: missing %3").arg(e.tagName()).arg(e.lineNumber()).arg(QLatin1String(name)));
        needs << path;
        return path;
    }

    // The point ids of an outline in "n" order; n must run 0..count-1.
    int outline(const QDomElement &owner, const std::set<int> &points) const
    {
        // elementsByTagName finds every descendant <p>, not only direct children.
        const QDomNodeList ps = owner.elementsByTagName(QStringLiteral("p"));
        if (ps.count() < 3)
            fail(QStringLiteral("<%1> line %2: an outline needs three points").arg(owner.tagName()).arg(owner.lineNumber()));
        std::set<int> places;
        for (int i = 0; i < ps.count(); ++i) {
            const QDomElement p = ps.at(i).toElement();
            // Each <p> id must name a <point> that check has already collected, so points are read
            // before any outline.
            if (!points.count(integer(p, "id")))
                fail(QStringLiteral("<p> line %1 names no point").arg(p.lineNumber()));
            const int n = integer(p, "n");
            // places catches repeats. With four <p> elements, n values 0,1,2,3 in any order pass,
            // 0,1,1,3 fails on the second 1, and 0,1,2,4 fails the range.
            if (n < 0 || n >= ps.count() || !places.insert(n).second)
                fail(QStringLiteral("<p> line %1: n must run 0..%2 once each").arg(p.lineNumber()).arg(ps.count() - 1));
        }
        // A closed outline of k points has k edges, so check sums this count as the wall's edges.
        return ps.count();
    }

    void check(const QByteArray &bytes)
    {
        QDomDocument doc;
        QString error;
        int line = 0;
        // On malformed XML, setContent gives the parser's message and line, and checking stops
        // here.
        if (!doc.setContent(bytes, &error, &line))
            fail(QStringLiteral("line %1: %2").arg(line).arg(error));
        const QDomElement root = doc.documentElement();
        const QDomElement settings = root.firstChildElement(QStringLiteral("settings"));
        if (settings.isNull())
            fail(QStringLiteral("no <settings>"));
        // Size is in cells and must be 41..4096 inclusive: 40 fails and 41 passes.
        const int width = integer(settings, "width"), height = integer(settings, "height");
        // The ground covers all but a 20-cell border on every side.
        if (width <= 40 || height <= 40 || width > 4096 || height > 4096)
            fail(QStringLiteral("map size must be 41..4096 cells"));
        // The ground texture is required and is recorded in needs.
        file(settings, "texture");

        std::set<int> points;
        const QDomNodeList pointList = root.elementsByTagName(QStringLiteral("point"));
        if (pointList.count() > 999)
            fail(QStringLiteral("more than 999 points"));
        for (int i = 0; i < pointList.count(); ++i) {
            const QDomElement e = pointList.at(i).toElement();
            // x and y are parsed before the id, so a bad coordinate fails before any duplicate-id
            // check.
            const int x = integer(e, "x"), y = integer(e, "y");
            if (!points.insert(integer(e, "id")).second)
                fail(QStringLiteral("<point> line %1: duplicate id").arg(e.lineNumber()));
            // Points must lie within 0..width-1 by 0..height-1.
            if (x < 0 || x >= width || y < 0 || y >= height)
                fail(QStringLiteral("<point> line %1 lies outside the map").arg(e.lineNumber()));
        }

        const QDomNodeList walls = root.elementsByTagName(QStringLiteral("wall"));
        if (walls.count() > 99)
            fail(QStringLiteral("more than 99 walls"));
        int edges = 0;
        for (int i = 0; i < walls.count(); ++i)
            edges += outline(walls.at(i).toElement(), points);
        if (edges > 999)
            fail(QStringLiteral("more than 999 wall edges"));

        const QDomNodeList regions = root.elementsByTagName(QStringLiteral("region"));
        std::set<int> regionIds;
        for (int i = 0; i < regions.count(); ++i) {
            const QDomElement e = regions.at(i).toElement();
            const int id = integer(e, "id");
            // Region ids must be a permutation of 1..count. Three regions need ids 1, 2 and 3 in
            // any order, so 1, 2, 4 fails on the range.
            if (id < 1 || id > regions.count() || !regionIds.insert(id).second)
                fail(QStringLiteral("<region> line %1: ids must run 1..%2 once each").arg(e.lineNumber()).arg(regions.count()));
            outline(e, points);
        }

        const QDomNodeList branches = root.elementsByTagName(QStringLiteral("branch"));
        for (int i = 0; i < branches.count(); ++i) {
            const QDomElement e = branches.at(i).toElement();
            // The four end coordinates only have to be integers; their values are not checked.
            for (const char *end : {"x1", "y1", "x2", "y2"})
                integer(e, end);
            const int r1 = integer(e, "r1"), r2 = integer(e, "r2");
            // regionIds holds exactly 1..count, so this also range-checks r1 and r2. A branch
            // joining a region to itself fails.
            if (!regionIds.count(r1) || !regionIds.count(r2) || r1 == r2)
                fail(QStringLiteral("<branch> line %1 must join two existing regions").arg(e.lineNumber()));
        }

        const QDomNodeList hidden = root.elementsByTagName(QStringLiteral("hidden"));
        for (int i = 0; i < hidden.count(); ++i) {
            const QDomElement e = hidden.at(i).toElement();
            // The id may be any non-empty text and is not checked for uniqueness.
            if (e.attribute(QStringLiteral("id")).isEmpty())
                fail(QStringLiteral("<hidden> line %1: missing id").arg(e.lineNumber()));
            // Hidden and ceiling rectangles only need non-negative values. They are not checked
            // against the map size.
            for (const char *v : {"x", "y", "w", "h"})
                if (integer(e, v) < 0)
                    fail(QStringLiteral("<hidden> line %1: negative %2").arg(e.lineNumber()).arg(QLatin1String(v)));
            file(e, "texture");
            file(e, "mask");
        }
        const QDomNodeList ceilings = root.elementsByTagName(QStringLiteral("ceiling"));
        for (int i = 0; i < ceilings.count(); ++i) {
            const QDomElement e = ceilings.at(i).toElement();
            for (const char *v : {"x", "y", "w", "h"})
                if (integer(e, v) < 0)
                    fail(QStringLiteral("<ceiling> line %1: negative %2").arg(e.lineNumber()).arg(QLatin1String(v)));
            // A ceiling needs a mask but no id or texture.
            file(e, "mask");
        }
    }
};

void addFileAssets(const QString &dataDir, AssetList &out)
{
    const QDir root(dataDir + QStringLiteral("/files"));
    // Without a files folder the family adds nothing.
    if (!root.exists())
        return;
    // Each immediate subfolder names an archive, in name order. Files lying directly in files/ are
    // not listed.
    for (const QString &archive : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QDir base(root.filePath(archive));
        QDirIterator it(base.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString source = it.next();
            // The entry keeps the subfolders below the archive folder, so
            // data/files/pak0/maps/test.map becomes maps/test.map.
            const QString entry = base.relativeFilePath(source);
            Asset asset;
            asset.archive = archive;
            asset.origin = QStringLiteral("files/") + archive + QLatin1Char('/') + entry;
            // Captures are by value, and the file is read only when the generator calls make. A
            // file removed after scanning then fails with "cannot read".
            asset.make = [source, entry, origin = asset.origin] {
                QFile file(source);
                if (!file.open(QIODevice::ReadOnly))
                    throw Error(QStringLiteral("cannot read ") + source);
                OutputFile out{entry, file.readAll(), {}};
                // Only names ending in ".map" (case-sensitive) are checked. Their needs become
                // entries that must also be generated, while other files need nothing.
                if (entry.endsWith(QLatin1String(".map")))
                    out.needs = checkMapXml(origin, out.bytes);
                return QList<OutputFile>{out};
            };
            out << asset;
        }
    }
}

// Runs during static initialisation, registering this family as "files".
const FamilyRegistrar registrar("files", addFileAssets);

} // namespace

QStringList checkMapXml(const QString &origin, const QByteArray &bytes)
{
    // A fresh checker per call, so needs starts empty for every map.
    MapChecker checker{origin, {}};
    checker.check(bytes);
    return checker.needs;
}

} // namespace datagen
