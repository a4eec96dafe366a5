#include "engine/font.h"

#include "engine/codec.h"
#include "engine/image.h"
#include "engine/pak.h"
#include "engine/xmldoc.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>
#include <QMap>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

struct FontRegistry {
    QMap<QString, GFont> cache; // by id, compared with case
    GFont main;
    GFont arial;
};

FontRegistry &registry()
{
    static FontRegistry fonts;
    return fonts;
}

// Characters of text to use: up to the terminator (or the end of a known
// size), and at most length of them when length is not -1.
int usableLength(const char *text, int size, int length)
{
    int n = 0;
    const int limit = length == -1 ? size : (size < 0 ? length : std::min(length, size));
    while ((limit < 0 || n < limit) && text[n] != '\0')
        ++n;
    return n;
}

} // namespace

GFont::GFont() : d(new GFontData) {}

GFont::GFont(const QString &name)
{
    FontRegistry &fonts = registry();
    auto it = fonts.cache.constFind(name);
    if (it == fonts.cache.constEnd() && load(name))
        it = fonts.cache.constFind(name);
    d = it != fonts.cache.constEnd() ? it->d : QExplicitlySharedDataPointer<GFontData>(new GFontData);
}

float GFont::width(const char *text, int length) const
{
    if (!text || length < -1)
        return 0.0f;
    const int n = usableLength(text, -1, length);
    if (n == 0)
        return 0.0f;
    float sum = d->widths[uchar(text[0])];
    for (int i = 1; i < n; ++i)
        sum += d->spacing + d->widths[uchar(text[i])];
    return sum;
}

float GFont::width(const QByteArray &text, int length) const
{
    if (text.isNull() || length < -1)
        return 0.0f;
    return width(text.constData(), usableLength(text.constData(), text.size(), length));
}

float GFont::width(const QString &text) const
{
    return width(toCp1251(text));
}

int GFont::indexAt(const char *text, float x) const
{
    if (!text)
        return 0;
    if (x < 0.0f)
        return -1;
    float sum = 0.0f;
    for (int i = 0; text[i] != '\0'; ++i) {
        sum += d->widths[uchar(text[i])] + d->spacing;
        if (sum > x)
            return i;
    }
    return -2;
}

int GFont::indexAt(const QByteArray &text, float x) const
{
    return text.isNull() ? 0 : indexAt(text.constData(), x);
}

GFontData::GFontData()
{
    for (float(&part)[4] : parts) {
        part[0] = part[1] = 0.0f;
        part[2] = part[3] = 1.0f;
    }
}

namespace {

// A glyph width or spacing from a font file, in cell units. A file may give
// anything; text positions are whole drawing units, so a value is kept
// finite and within a row of the glyph texture (16 cells) either way.
float cellUnits(const QString &text)
{
    constexpr float MaxCells = 16.0f;
    const float v = text.toFloat();
    return std::isfinite(v) ? std::clamp(v, -MaxCells, MaxCells) : 0.0f;
}

} // namespace

bool GFont::load(const QString &fileName)
{
    QDomDocument doc;
    const QString path = QStringLiteral("fonts/%1.xml").arg(fileName);
    if (!loadGameFile(path, [&doc](const QByteArray &bytes) { return parseXmlDocument(bytes, doc); }))
        return false;
    const QDomElement root = doc.documentElement();
    if (root.isNull())
        return false;

    const QString textureFile = root.attribute(QStringLiteral("textureFile"));
    QExplicitlySharedDataPointer<GFontData> data(new GFontData);
    data->shadow = root.attribute(QStringLiteral("shadow")).toInt(nullptr, 10) != 0;
    data->name = root.attribute(QStringLiteral("id"));

    GImage glyphs;
    if (!textureFile.isEmpty() && glyphs.load(textureFile, true)) {
        if (textureFile.endsWith(QLatin1String("jpg"), Qt::CaseInsensitive)) {
            // No alpha in a JPEG: the glyphs' brightness becomes their
            // coverage and the colour comes from the painter.
            glyphs.setAlphaFromIntensity(data->shadow ? 0.1f : 1.0f);
            glyphs.fillWhite();
        }
        data->textures[0] = GTexture(glyphs, 2);
        // Each cell trimmed to its glyph's texels, as sprite frames are.
        GTexture cell = data->textures[0];
        for (int code = 0; code < 256; ++code) {
            cell.setTexCoords(float(code & 15) / 16.0f, float(code >> 4) / 16.0f, 1.0f / 16.0f, 1.0f / 16.0f);
            cell.trimToPicture(glyphs, 0);
            std::copy(cell.picturePart(), cell.picturePart() + 4, data->parts[code]);
        }
    }

    const float defaultWidth = cellUnits(root.attribute(QStringLiteral("default")));
    for (float &w : data->widths)
        w = defaultWidth;
    data->spacing = cellUnits(root.attribute(QStringLiteral("between")));
    const QDomNodeList glyphWidths = doc.elementsByTagName(QStringLiteral("w"));
    for (int i = 0; i < glyphWidths.count(); ++i) {
        const QDomElement e = glyphWidths.at(i).toElement();
        bool ok = false;
        const int code = e.attribute(QStringLiteral("n")).toInt(&ok, 16);
        if (ok && code >= 0 && code <= 255)
            data->widths[code] = cellUnits(e.attribute(QStringLiteral("w")));
    }

    GFont font;
    font.d = data;
    FontRegistry &fonts = registry();
    fonts.cache.insert(data->name, font);
    if (data->name == QLatin1String("Arial"))
        fonts.arial = font;
    else if (data->name == QLatin1String("VQ"))
        fonts.main = font;
    return true;
}

QStringList GFont::loadedNames()
{
    return registry().cache.keys();
}

bool GFont::isLoaded(const QString &id)
{
    return registry().cache.contains(id);
}

GFont GFont::mainFont()
{
    return registry().main;
}

GFont GFont::arialFont()
{
    return registry().arial;
}

void GFont::clearCache()
{
    FontRegistry &fonts = registry();
    fonts.cache.clear();
    fonts.main = GFont();
    fonts.arial = GFont();
}
