// Bitmap fonts baked from a TrueType font: a glyph sheet of 16 x 16 cells in
// CP1251 order (white on black, JPEG; the game takes alpha from intensity) and
// an XML file with each glyph's advance in cell units.
//
// data/fonts.txt:  fonts/<id>.xml id=<id> ttf=<file> [dir=<folder>] sheet=<pixels>

#include "tools/datagen/asset.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextCodec>
#include <cmath>

namespace datagen {

namespace {

// sheet is the square sheet's side in pixels; xmlPath also yields the sheet's entry name.
struct FontSpec {
    QString xmlPath;
    QString id;
    QString ttfFile;
    int sheet = 512;
};

QList<OutputFile> bakeFont(const FontSpec &spec)
{
    // Sheet 512 gives cell 32, pad 1 and room 30; sheet 2048 gives cell 128, pad 4 and room 120.
    const int cell = spec.sheet / 16;
    const int pad = std::max(1, cell / 32);     // keeps neighbours out of the filtered edge
    const qreal room = cell - 2 * pad;

    // Pixel size at which ascent + descent fill the cell's height.
    QRawFont probe(spec.ttfFile, 100.0, QFont::PreferNoHinting);
    if (!probe.isValid())
        throw Error(QStringLiteral("cannot load font ") + spec.ttfFile);
    // Ascent plus descent grows in step with pixel size, so the 100-pixel probe scales directly.
    // If they total 120 at 100 px and room is 30, pixelSize is 25. The floor keeps the height
    // within room.
    const qreal pixelSize = std::floor(100.0 * room / (probe.ascent() + probe.descent()));
    QRawFont font(spec.ttfFile, pixelSize, QFont::PreferNoHinting);
    // Glyph paths have their origin on the baseline, which sits one pad plus the ascent below the
    // cell's top.
    const qreal baseline = pad + font.ascent();

    QTextCodec *codec = QTextCodec::codecForName("CP1251");
    if (!codec)
        throw Error(QStringLiteral("no CP1251 codec"));

    QImage sheet(spec.sheet, spec.sheet, QImage::Format_RGB32);
    sheet.fill(Qt::black);
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);

    // Returns the advance in pixels, or -1 when the font has no glyph for ch (index 0). The glyph
    // index is written only on success.
    auto cellWidth = [&](QChar ch, quint32 *glyphOut) -> qreal {
        quint32 glyph = 0;
        int count = 1;
        if (!font.glyphIndexesForChars(&ch, 1, &glyph, &count) || count != 1 || glyph == 0)
            return -1.0;
        QPointF advance;
        font.advancesForGlyphIndexes(&glyph, &advance, 1);
        if (glyphOut)
            *glyphOut = glyph;
        return advance.x();
    };

    // The space's advance, capped at room and given as a fraction of the cell, becomes the XML's
    // default width.
    const qreal spaceWidth = std::min(cellWidth(QLatin1Char(' '), nullptr), room) / cell;
    QString widths;
    for (int code = 0; code < 256; ++code) {
        if (code < 0x20 || code == 0x7f)
            continue;   // control codes keep the default width and no picture
        const QString text = codec->toUnicode(QByteArray(1, char(code)));
        // Bytes that CP1251 leaves unassigned decode to the replacement character and get neither
        // a picture nor a width.
        if (text.size() != 1 || text[0] == QChar::ReplacementCharacter)
            continue;
        quint32 glyph = 0;
        const qreal advance = cellWidth(text[0], &glyph);
        if (advance < 0)
            continue;
        // Glyphs wider than the cell are squeezed to fit it.
        const qreal scale = advance > room ? room / advance : 1.0;
        // Cells follow code order: 0x41 sits in column 1 of row 4.
        const int column = code % 16, row = code / 16;
        painter.save();
        // The clip keeps overhang out of neighbouring cells. save and restore drop the clip,
        // translation and scale before the next glyph.
        painter.setClipRect(column * cell, row * cell, cell, cell);
        painter.translate(column * cell + pad, row * cell + baseline);
        // Only x is scaled. An advance of 36 with room 30 gives scale 0.8333, and the stored width
        // is 30 / 32 = 0.9375 of a 32-pixel cell.
        painter.scale(scale, 1.0);
        painter.drawPath(font.pathForGlyph(glyph));
        painter.restore();
        // Each entry holds the code as two hex digits and the drawn advance in cell units.
        widths += QStringLiteral("  <w n=\"%1\" w=\"%2\"/>\n")
                      .arg(code, 2, 16, QLatin1Char('0'))
                      .arg(advance * scale / cell, 0, 'f', 4);
    }
    painter.end();

    // Replaces the four-character .xml ending with .jpg, so fonts/VQ.xml gives fonts/VQ.jpg. The
    // XML names that sheet and lists it in needs.
    const QString sheetPath = spec.xmlPath.left(spec.xmlPath.size() - 4) + QStringLiteral(".jpg");
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                       "<font textureFile=\"%1\" shadow=\"0\" id=\"%2\" default=\"%3\" between=\"0\">\n"
                                       "%4</font>\n")
                            .arg(sheetPath, spec.id)
                            .arg(spaceWidth, 0, 'f', 4)
                            .arg(widths);
    OutputFile xmlFile{spec.xmlPath, xml.toUtf8(), {sheetPath}};
    OutputFile sheetFile{sheetPath, encodeJpeg(sheet, 95), {}};
    return {xmlFile, sheetFile};
}

void addFontAssets(const QString &dataDir, AssetList &out)
{
    // line is a copy because the accessors record used keys, which finish then checks.
    for (ManifestLine line : readManifest(dataDir, QStringLiteral("fonts.txt"))) {
        FontSpec spec;
        spec.xmlPath = line.path;
        if (!spec.xmlPath.endsWith(QLatin1String(".xml")))
            line.fail(QStringLiteral("a font path ends in .xml"));
        spec.id = line.text(QStringLiteral("id"));
        if (spec.id.isEmpty())
            line.fail(QStringLiteral("missing id="));
        const QString dir = line.text(QStringLiteral("dir"), QStringLiteral("/usr/share/fonts/truetype/dejavu"));
        // ttf has no fallback, so a missing ttf= leaves a path ending at the folder, which the
        // isFile check rejects.
        spec.ttfFile = dir + QLatin1Char('/') + line.text(QStringLiteral("ttf"));
        if (!QFileInfo(spec.ttfFile).isFile())
            line.fail(QStringLiteral("no font file ") + spec.ttfFile + QStringLiteral(" (package fonts-dejavu-core)"));
        spec.sheet = int(line.number(QStringLiteral("sheet"), 512));
        // A multiple of 16 keeps cells a whole number of pixels.
        if (spec.sheet < 128 || spec.sheet > 4096 || spec.sheet % 16 != 0)
            line.fail(QStringLiteral("sheet must be a multiple of 16 in 128..4096"));
        line.finish();
        Asset asset;
        asset.origin = line.origin;
        asset.mainThread = true;    // text rasterisation stays on the GUI thread
        asset.make = [spec] { return bakeFont(spec); };
        out << asset;
    }
}

const FamilyRegistrar registrar("fonts", addFontAssets);

} // namespace

} // namespace datagen
