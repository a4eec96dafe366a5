// Menu art: the logos, the intro's slides and numbered movie frames, drawn
// so that a screenshot reads well. Logos are grey shapes on black: the game
// takes their alpha from their intensity and tints them red.
//
// data/menuart.txt:  <path>.jpg kind=<kind> size=WxH [parameters]
//   kind=logo    text=<word> [letter=<text>] [colour=#rrggbb]
//                an emblem (ring with the letter) over the word
//   kind=slide   text=<words> [sub=<words>] colour= colour2= [look=title|stars]
//                a full picture: a gradient or a star field with its titles
//   kind=frames  count=N [first=0] look=flight|end colour= colour2=
//                N numbered frames "<path's folder>/%05d.jpg" from first
//   every kind:  [archive=pak0|movie] [quality=85]
// Words are joined by '_' in the manifest (values hold no blanks).

#include "tools/datagen/asset.h"

#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace datagen {

namespace {

// One parsed manifest line. The draw functions and makeMenuArt read nothing else, so a copy of it
// is enough to make the pictures later.
struct MenuArtSpec {
    QString path;
    QString kind;
    QString look;
    QSize size;
    QString text, sub, letter;
    // addMenuArtAssets passes its own fallbacks, (220,220,220) and (40,0,0), when it reads these.
    QColor colour = Qt::white, colour2 = Qt::black;
    // count and first matter only for frames, where first is the number of the first frame file.
    int count = 1, first = 0;
    QString archive;
    int quality = 85;
};

// The pixel size is floored at 1: for example, a logo 5 pixels high asks for 0.7 pixels, which
// int() would turn into 0.
QFont boldFont(double pixels)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(std::max(1, int(pixels)));
    return font;
}

// Integer mixing: the same input gives the same output, so a given seed lays out the same stars on
// every run.
quint32 hash(quint32 x)
{
    x = (x ^ 61u) ^ (x >> 16);
    x *= 9u;
    x ^= x >> 4;
    x *= 0x27d4eb2du;
    return x ^ (x >> 15);
}

void drawStars(QPainter &p, int w, int h, int count, double shift, quint32 seed)
{
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        // Three chained hashes give star i its x, y and depth, starting from seed + 3i.
        const quint32 a = hash(seed + quint32(i) * 3u), b = hash(a), c = hash(b);
        // depth runs from 0.3 to about 1.007, since c % 100 is 0..99. It sets brightness, size and
        // drift together, so near stars are bright, big and fast.
        const double depth = 0.3 + (c % 100) / 140.0;
        // Stars move left by shift·depth·w. Adding 4·w keeps the fmod argument non-negative while
        // shift·depth is below 4, so a star leaving the left edge comes back on the right.
        double x = std::fmod(double(a % 10000) / 10000.0 * w - shift * depth * w + 4.0 * w, double(w));
        const double y = double(b % 10000) / 10000.0 * h;
        // Grey level 160..255, with blue 20 higher (capped at 255) for a slight blue cast.
        const int v = int(120 + 135 * depth);
        p.setBrush(QColor(v, v, std::min(255, v + 20)));
        // Radius grows with depth and picture width: at w 640 a depth-1 star has radius about 1.67
        // pixels.
        p.drawEllipse(QPointF(x, y), 0.6 + depth * w / 600.0, 0.6 + depth * w / 600.0);
    }
}

QImage makeLogo(const MenuArtSpec &s)
{
    QImage image(s.size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = s.size.width(), h = s.size.height();
    // With a word below it, the emblem shrinks to 0.34 of the smaller side and moves up to 40% of
    // the height. Example 256×256: r ≈ 87, centre (128, 102.4), and the word's band runs from y
    // 199.7 to 250.9.
    const double r = std::min(w, h) * (s.text.isEmpty() ? 0.46 : 0.34);
    const QPointF c(w / 2, s.text.isEmpty() ? h / 2 : h * 0.40);
    QRadialGradient g(c, r);
    g.setColorAt(0, s.colour.lighter(130));
    g.setColorAt(1, s.colour.darker(160));
    // The ring's outline is 8% of r. A thinner black circle at 82% of r then cuts a groove inside
    // it.
    p.setPen(QPen(s.colour, r * 0.08));
    p.setBrush(g);
    p.drawEllipse(c, r, r);
    p.setPen(QPen(Qt::black, r * 0.04));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r * 0.82, r * 0.82);
    // The letter is drawn in black on the emblem, centred in its bounding square, at r pixels for
    // one character and 0.75·r for longer text.
    p.setFont(boldFont(r * (s.letter.size() > 1 ? 0.75 : 1.0)));
    p.setPen(Qt::black);
    p.drawText(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), Qt::AlignCenter, s.letter);
    if (!s.text.isEmpty()) {
        p.setFont(boldFont(h * 0.14));
        p.setPen(s.colour);
        p.drawText(QRectF(0, h * 0.78, w, h * 0.2), Qt::AlignCenter, s.text);
    }
    p.end();
    return image;
}

QImage makeSlide(const MenuArtSpec &s)
{
    QImage image(s.size, QImage::Format_RGB32);
    const int w = s.size.width(), h = s.size.height();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The vertical gradient runs from colour2 at the top to black at the bottom. It covers every
    // pixel, so the image needs no clearing first.
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, s.colour2);
    g.setColorAt(1, Qt::black);
    p.fillRect(image.rect(), g);
    if (s.look == QLatin1String("stars")) {
        drawStars(p, w, h, 400, 0.0, 7);
        // The planet's centre lies below the bottom edge, at (0.8w, 1.1h) with radius 0.7h, so
        // only its top arc shows. Its gradient ends transparent to soften the rim.
        QRadialGradient planet(QPointF(w * 0.8, h * 1.1), h * 0.7);
        planet.setColorAt(0, s.colour);
        planet.setColorAt(0.95, s.colour.darker(300));
        planet.setColorAt(1, Qt::transparent);
        p.setPen(Qt::NoPen);
        p.setBrush(planet);
        p.drawEllipse(QPointF(w * 0.8, h * 1.1), h * 0.7, h * 0.7);
    }
    if (!s.text.isEmpty()) {
        // With a subtitle, the title uses a smaller font and its box rises by 8% of the height,
        // leaving the 60–75% band for the subtitle.
        p.setFont(boldFont(h * (s.sub.isEmpty() ? 0.22 : 0.18)));
        p.setPen(s.colour);
        p.drawText(QRectF(0, s.sub.isEmpty() ? 0 : -h * 0.08, w, h), Qt::AlignCenter, s.text);
    }
    if (!s.sub.isEmpty()) {
        p.setFont(boldFont(h * 0.07));
        p.setPen(s.colour.lighter(140));
        p.drawText(QRectF(0, h * 0.60, w, h * 0.15), Qt::AlignCenter, s.sub);
    }
    p.end();
    return image;
}

// A ship crossing a star field toward a growing planet; or "THE END"
// fading in.
QImage makeFrame(const MenuArtSpec &s, int i)
{
    QImage image(s.size, QImage::Format_RGB32);
    image.fill(Qt::black);
    const int w = s.size.width(), h = s.size.height();
    // t runs from 0 at the first frame to 1 at the last; example count 101, i 50 gives t 0.5. A
    // single frame uses t 0, which avoids dividing by zero.
    const double t = s.count > 1 ? double(i) / (s.count - 1) : 0.0;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (s.look == QLatin1String("flight")) {
        // Over the sequence the star shift reaches 6, and each star moves by that times its depth,
        // in picture widths.
        drawStars(p, w, h, 160, t * 6.0, 11);
        // The planet's radius grows from 0.15h to 1.05h.
        const double pr = h * (0.15 + 0.9 * t);
        QRadialGradient planet(QPointF(w * 0.75, h * 0.5), pr);
        planet.setColorAt(0, s.colour2.lighter(150));
        planet.setColorAt(1, s.colour2.darker(250));
        p.setPen(Qt::NoPen);
        p.setBrush(planet);
        p.drawEllipse(QPointF(w * 0.75, h * 0.5), pr, pr);
        // The ship moves from 10% to 60% of the width and bobs by 10% of the height. sin(20t)
        // gives about three swings over the sequence.
        const double sx = w * (0.1 + 0.5 * t), sy = h * (0.55 + 0.1 * std::sin(t * 20));
        QPainterPath ship;
        // An arrow pointing right: the nose is 0.12h ahead of (sx, sy), the wing tips 0.06h behind
        // and 0.05h out, and a notch sits 0.03h behind.
        ship.moveTo(sx + h * 0.12, sy);
        ship.lineTo(sx - h * 0.06, sy - h * 0.05);
        ship.lineTo(sx - h * 0.03, sy);
        ship.lineTo(sx - h * 0.06, sy + h * 0.05);
        ship.closeSubpath();
        p.setBrush(s.colour);
        p.drawPath(ship);
        p.setBrush(QColor(255, 180, 60));
        // The flame sits at the tail. Its length cycles through 1, 1.3 and 1.6 times the base over
        // every three frames, so it flickers.
        p.drawEllipse(QPointF(sx - h * 0.06, sy), h * 0.025 * (1 + (i % 3) * 0.3), h * 0.015);
    } else {
        // Brightness reaches full at t = 2/3 and then holds. The text colour is scaled by v/255,
        // so at t 1/3 it is at about half brightness.
        const int v = int(255 * std::min(1.0, t * 1.5));
        p.setFont(boldFont(h * 0.25));
        p.setPen(QColor(v * s.colour.red() / 255, v * s.colour.green() / 255, v * s.colour.blue() / 255));
        p.drawText(QRectF(0, 0, w, h), Qt::AlignCenter, QStringLiteral("THE END"));
    }
    p.end();
    return image;
}

QList<OutputFile> makeMenuArt(const MenuArtSpec &s)
{
    if (s.kind == QLatin1String("logo"))
        return {{s.path, encodeJpeg(makeLogo(s), s.quality), {}}};
    if (s.kind == QLatin1String("slide"))
        return {{s.path, encodeJpeg(makeSlide(s), s.quality), {}}};
    QList<OutputFile> files;
    // Frames are named by number in the path's folder, and the path's own file name is unused.
    // Example: movie/intro/x.jpg with first 10 gives movie/intro/00010.jpg, 00011.jpg and so on.
    const QString folder = QFileInfo(s.path).path();
    for (int i = 0; i < s.count; ++i)
        files << OutputFile{QStringLiteral("%1/%2.jpg").arg(folder).arg(s.first + i, 5, 10, QLatin1Char('0')),
                            encodeJpeg(makeFrame(s, i), s.quality), {}};
    return files;
}

// Manifest values hold no blanks, so '_' stands for a space in text fields.
QString words(const QString &value)
{
    return QString(value).replace(QLatin1Char('_'), QLatin1Char(' '));
}

void addMenuArtAssets(const QString &dataDir, AssetList &out)
{
    for (ManifestLine line : readManifest(dataDir, QStringLiteral("menuart.txt"))) {
        MenuArtSpec spec;
        spec.path = line.path;
        if (!spec.path.endsWith(QLatin1String(".jpg")))
            line.fail(QStringLiteral("a picture path ends in .jpg"));
        spec.kind = line.text(QStringLiteral("kind"));
        spec.size = line.size(QStringLiteral("size"));
        spec.colour = line.colour(QStringLiteral("colour"), QColor(220, 220, 220));
        spec.colour2 = line.colour(QStringLiteral("colour2"), QColor(40, 0, 0));
        spec.archive = line.text(QStringLiteral("archive"), QStringLiteral("pak0"));
        spec.quality = int(line.number(QStringLiteral("quality"), 85));
        if (spec.archive != QLatin1String("pak0") && spec.archive != QLatin1String("movie"))
            line.fail(QStringLiteral("archive must be pak0 or movie"));
        if (spec.quality < 1 || spec.quality > 100)
            line.fail(QStringLiteral("quality 1..100"));
        // Only the keys that belong to the chosen kind are read.
        if (spec.kind == QLatin1String("logo")) {
            spec.text = words(line.text(QStringLiteral("text"), QString()));
            spec.letter = words(line.text(QStringLiteral("letter"), QString()));
        } else if (spec.kind == QLatin1String("slide")) {
            spec.text = words(line.text(QStringLiteral("text"), QString()));
            spec.sub = words(line.text(QStringLiteral("sub"), QString()));
            spec.look = line.text(QStringLiteral("look"), QStringLiteral("title"));
            if (spec.look != QLatin1String("title") && spec.look != QLatin1String("stars"))
                line.fail(QStringLiteral("unknown look ") + spec.look);
        } else if (spec.kind == QLatin1String("frames")) {
            spec.count = int(line.number(QStringLiteral("count")));
            spec.first = int(line.number(QStringLiteral("first"), 0));
            spec.look = line.text(QStringLiteral("look"));
            if (spec.look != QLatin1String("flight") && spec.look != QLatin1String("end"))
                line.fail(QStringLiteral("unknown look ") + spec.look);
            // count ≤ 5000 and first + count ≤ 99999 keep every frame number within the five
            // digits of its file name.
            if (spec.count < 1 || spec.count > 5000 || spec.first < 0 || spec.first + spec.count > 99999)
                line.fail(QStringLiteral("frames 0..99999"));
        } else {
            line.fail(QStringLiteral("unknown kind ") + spec.kind);
        }
        line.finish();
        Asset asset;
        asset.origin = line.origin;
        asset.archive = spec.archive;
        // Text needs the GUI thread; the flight frames draw none.
        asset.mainThread = !(spec.kind == QLatin1String("frames") && spec.look == QLatin1String("flight"));
        // The spec is copied into the lambda, so drawing happens only when the asset is made.
        asset.make = [spec] { return makeMenuArt(spec); };
        out << asset;
    }
}

// An object at namespace level, so it is constructed during static initialisation with the family
// name and this reader.
const FamilyRegistrar registrar("menuart", addMenuArtAssets);

} // namespace

} // namespace datagen
