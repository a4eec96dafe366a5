// Textures: procedural pictures written as a colour JPEG "<name>.jpg" and a
// grey JPEG mask "<name>Mask.jpg" beside it (the game takes alpha from the
// mask's intensity).
//
// data/textures.txt:  textures/<name>.jpg size=WxH shape=<shape> [parameters]
//   shape=solid    colour=
//   shape=checker  colour= colour2= cell=<pixels>
//   shape=stripes  colour= colour2= cell=<pixels>   (diagonal)
//   shape=disc     colour=                          (round, shaded, alpha outside the disc 0)
//   shape=rect     colour= [edge=<pixels>]          (alpha 1 inside, soft edges)
//   shape=frame    colour= part=topLeft|top|topRight|left|right|bottomLeft|bottom|bottomRight
//                  (one piece of a 3 x 3 bevelled frame; the pieces join seamlessly)
//   shape=tick     colour=                          (a check mark)
//   shape=ground   colour= colour2= cell=<pixels>   (noisy tiled floor)
//   every shape: [alpha=1.0 (mask scale)] [mask=yes|no] [quality=90]

#include "tools/datagen/asset.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace datagen {

namespace {

// One parsed manifest line. cell, edge, part and colour2 matter only to the shapes that read them.
struct TextureSpec {
    QString path;
    QSize size;
    QString shape;
    QColor colour = Qt::white, colour2 = Qt::black;
    int cell = 8;
    int edge = 3;
    QString part;
    // Scales only the mask: the grey written is the drawn alpha times this value.
    double alpha = 1.0;
    bool mask = true;
    int quality = 90;
};

// The picture being made: colour and alpha (0..1) per pixel.
struct Picture {
    // colour starts black and alpha starts at 1 for every pixel.
    QImage colour;
    std::vector<float> alpha;
    int width, height;
    Picture(QSize size) : colour(size, QImage::Format_RGB32), alpha(size_t(size.width() * size.height()), 1.0f),
                          width(size.width()), height(size.height())
    {
        colour.fill(Qt::black);
    }
    // Writes colour and alpha together. alpha is stored row by row at y·width + x.
    void set(int x, int y, const QColor &c, double a)
    {
        colour.setPixel(x, y, c.rgb());
        alpha[size_t(y * width + x)] = float(a);
    }
};

double clamp01(double v)
{
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

QColor scaled(const QColor &c, double k)
{
    return QColor(int(clamp01(c.redF() * k) * 255 + 0.5), int(clamp01(c.greenF() * k) * 255 + 0.5),
                  int(clamp01(c.blueF() * k) * 255 + 0.5));
}

// Linear blend: k 0 gives a, k 1 gives b, and 0.5 the midpoint.
QColor mixed(const QColor &a, const QColor &b, double k)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * k, a.greenF() + (b.greenF() - a.greenF()) * k,
                            a.blueF() + (b.blueF() - a.blueF()) * k);
}

// Deterministic hash noise in 0..1.
double hashNoise(int x, int y, int seed)
{
    // Integer mixing of x, y and seed. The low 24 bits divided by 0xffffff give 0..1 inclusive,
    // and the same inputs give the same value.
    quint32 h = quint32(x) * 374761393u + quint32(y) * 668265263u + quint32(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xffffff) / double(0xffffff);
}

// Signed distance from p to a rounded rectangle (negative inside).
double roundedRectDistance(double px, double py, double cx, double cy, double halfW, double halfH, double radius)
{
    // q is how far p lies beyond the rectangle shrunk by radius on each axis. Outside, the
    // distance is the length of q's positive part; inside, it is its larger component; subtracting
    // radius rounds the corners. Example: centre 0, half sizes 10, radius 2, p (12,0) gives qx 4,
    // qy −8, distance 2.
    const double qx = std::fabs(px - cx) - (halfW - radius);
    const double qy = std::fabs(py - cy) - (halfH - radius);
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

// One piece of a frame drawn over 3 x 3 pieces: a raised band along the
// rounded outer edge, bright outside, dark at its inner rim, empty inside.
void drawFramePiece(Picture &pic, const TextureSpec &spec, int column, int row)
{
    // Frame pieces are square, so the width is the side s, and the whole frame is 3s across.
    const double s = pic.width;            // piece size (square)
    const double full = 3 * s;
    const double radius = s * 0.45, band = s * 0.42;
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            // Pixel centres are placed in whole-frame coordinates. Each piece therefore draws its
            // own ninth of one shape, and edges shared by neighbouring pieces match.
            const double fx = column * s + x + 0.5, fy = row * s + y + 0.5;
            // depth is the distance inside the outer edge, which is inset by 1 pixel, and grows
            // toward the centre.
            const double depth = -roundedRectDistance(fx, fy, full / 2, full / 2, full / 2 - 1, full / 2 - 1, radius);
            // u goes from 0 at the outer edge to 1 at the band's inner rim. The band is 0.42s
            // wide, about 26.9 pixels for s 64.
            const double u = clamp01(depth / band);
            // Light falls from 1 to 0.85 over the first 15% of the band, then to 0.55 by 85%, then
            // steps down to 0.4 for the dark inner rim.
            double light = u < 0.15 ? 1.0 - u : (u > 0.85 ? 0.4 : 0.85 - 0.3 * (u - 0.15) / 0.7);
            // Light from the top left: a touch brighter there.
            light *= 0.9 + 0.1 * (1.0 - (fx + fy) / (2 * full));
            // Alpha ramps over one pixel at the outer edge and over one pixel past the band's
            // inner rim, so the inside is transparent.
            pic.set(x, y, scaled(spec.colour, light), clamp01(depth + 0.5) * clamp01(band - depth + 0.5));
        }
}

void drawTick(Picture &pic, const TextureSpec &spec)
{
    // QPainter draws the stroke on a transparent image only for its antialiased coverage. That
    // coverage becomes alpha, and every colour pixel is spec.colour.
    QImage shape(pic.width, pic.height, QImage::Format_ARGB32);
    shape.fill(Qt::transparent);
    QPainter painter(&shape);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = pic.width, h = pic.height;
    QPainterPath path;
    path.moveTo(0.18 * w, 0.55 * h);
    path.lineTo(0.42 * w, 0.78 * h);
    path.lineTo(0.84 * w, 0.2 * h);
    // The stroke is 16% of the smaller side wide, with round caps and joins, through (0.18, 0.55),
    // (0.42, 0.78) and (0.84, 0.2) of the size.
    painter.strokePath(path, QPen(Qt::white, 0.16 * std::min(w, h), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.end();
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x)
            pic.set(x, y, spec.colour, qAlpha(shape.pixel(x, y)) / 255.0);
}

Picture drawTexture(const TextureSpec &spec)
{
    Picture pic(spec.size);
    const int w = pic.width, h = pic.height;
    const QString &shape = spec.shape;
    if (shape == QLatin1String("frame")) {
        // The parts are in reading order, so index % 3 is the column and index / 3 the row. The
        // centre slot is empty, and every part that addTextureAssets accepts is found here.
        static const QStringList parts = {QStringLiteral("topLeft"), QStringLiteral("top"), QStringLiteral("topRight"),
                                          QStringLiteral("left"), QString(), QStringLiteral("right"),
                                          QStringLiteral("bottomLeft"), QStringLiteral("bottom"), QStringLiteral("bottomRight")};
        const int index = parts.indexOf(spec.part);
        drawFramePiece(pic, spec, index % 3, index / 3);
    } else if (shape == QLatin1String("tick")) {
        drawTick(pic, spec);
    } else {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (shape == QLatin1String("solid")) {
                    pic.set(x, y, spec.colour, 1.0);
                } else if (shape == QLatin1String("checker")) {
                    // Cells alternate with the parity of cell column plus cell row. Example: cell
                    // 8, pixel (9,2) gives 1 + 0, which is odd, so colour2.
                    pic.set(x, y, ((x / spec.cell + y / spec.cell) % 2) ? spec.colour2 : spec.colour, 1.0);
                } else if (shape == QLatin1String("stripes")) {
                    // Bands run diagonally, because x + y is constant along each of them.
                    pic.set(x, y, (((x + y) / spec.cell) % 2) ? spec.colour2 : spec.colour, 1.0);
                } else if (shape == QLatin1String("disc")) {
                    // The radius leaves a one-pixel margin, and alpha ramps over one pixel at the
                    // rim.
                    const double r = std::min(w, h) / 2.0 - 1;
                    const double dx = x + 0.5 - w / 2.0, dy = y + 0.5 - h / 2.0;
                    const double d = std::hypot(dx, dy);
                    // Shading is brightest at a point r/3 up and left of the centre and falls to
                    // half brightness 2r from it.
                    const double light = 1.0 - 0.5 * clamp01(std::hypot(dx + r / 3, dy + r / 3) / (2 * r));
                    pic.set(x, y, scaled(spec.colour, light), clamp01(r - d + 0.5));
                } else if (shape == QLatin1String("rect")) {
                    // alpha is the distance to the nearest edge divided by edge. Example edge 3:
                    // the outer pixel gets 0.17, the second 0.5, the third 0.83, and the rest 1.
                    // edge is raised to at least 1 so the division is defined.
                    const double e = std::max(1, spec.edge);
                    const double d = std::min({x + 0.5, y + 0.5, w - x - 0.5, h - y - 0.5});
                    pic.set(x, y, spec.colour, clamp01(d / e));
                } else if (shape == QLatin1String("ground")) {
                    const int tx = x / spec.cell, ty = y / spec.cell;
                    // Each tile takes one patch value, blending 0–60% toward colour2. Per-pixel
                    // grain shifts brightness by ±0.08, and the first row and column of each tile
                    // are darkened to 0.7 as grout.
                    const double patch = hashNoise(tx, ty, 1);
                    const double grain = hashNoise(x, y, 2) * 0.16 - 0.08;
                    const bool grout = x % spec.cell == 0 || y % spec.cell == 0;
                    QColor c = mixed(spec.colour, spec.colour2, patch * 0.6);
                    c = scaled(c, (grout ? 0.7 : 1.0) + grain);
                    pic.set(x, y, c, 1.0);
                }
            }
    }
    return pic;
}

QList<OutputFile> makeTexture(const TextureSpec &spec)
{
    const Picture pic = drawTexture(spec);
    QList<OutputFile> files;
    // The colour JPEG is written every time; the mask is added only when mask=yes.
    files << OutputFile{spec.path, encodeJpeg(pic.colour, spec.quality), {}};
    if (spec.mask) {
        QImage mask(pic.width, pic.height, QImage::Format_Grayscale8);
        for (int y = 0; y < pic.height; ++y) {
            uchar *line = mask.scanLine(y);
            for (int x = 0; x < pic.width; ++x)
                line[x] = uchar(std::lround(clamp01(pic.alpha[size_t(y * pic.width + x)] * spec.alpha) * 255));
        }
        // Drops the 4-character ".jpg" checked at parse time and appends Mask.jpg, so
        // textures/box.jpg gives textures/boxMask.jpg.
        const QString maskPath = spec.path.left(spec.path.size() - 4) + QStringLiteral("Mask.jpg");
        files << OutputFile{maskPath, encodeJpeg(mask, spec.quality), {}};
    }
    return files;
}

void addTextureAssets(const QString &dataDir, AssetList &out)
{
    static const QStringList shapes = {QStringLiteral("solid"), QStringLiteral("checker"), QStringLiteral("stripes"),
                                       QStringLiteral("disc"), QStringLiteral("rect"), QStringLiteral("frame"),
                                       QStringLiteral("tick"), QStringLiteral("ground")};
    static const QStringList parts = {QStringLiteral("topLeft"), QStringLiteral("top"), QStringLiteral("topRight"),
                                      QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("bottomLeft"),
                                      QStringLiteral("bottom"), QStringLiteral("bottomRight")};
    for (ManifestLine line : readManifest(dataDir, QStringLiteral("textures.txt"))) {
        TextureSpec spec;
        spec.path = line.path;
        if (!spec.path.endsWith(QLatin1String(".jpg")))
            line.fail(QStringLiteral("a texture path ends in .jpg"));
        spec.size = line.size(QStringLiteral("size"));
        spec.shape = line.text(QStringLiteral("shape"));
        if (!shapes.contains(spec.shape))
            line.fail(QStringLiteral("unknown shape ") + spec.shape);
        spec.colour = line.colour(QStringLiteral("colour"), Qt::white);
        spec.colour2 = line.colour(QStringLiteral("colour2"), Qt::black);
        spec.cell = int(line.number(QStringLiteral("cell"), 8));
        spec.edge = int(line.number(QStringLiteral("edge"), 3));
        spec.alpha = line.number(QStringLiteral("alpha"), 1.0);
        spec.quality = int(line.number(QStringLiteral("quality"), 90));
        const QString mask = line.text(QStringLiteral("mask"), QStringLiteral("yes"));
        if (mask != QLatin1String("yes") && mask != QLatin1String("no"))
            line.fail(QStringLiteral("mask must be yes or no"));
        spec.mask = mask == QLatin1String("yes");
        if (spec.shape == QLatin1String("frame")) {
            spec.part = line.text(QStringLiteral("part"));
            if (!parts.contains(spec.part))
                line.fail(QStringLiteral("unknown frame part ") + spec.part);
            // drawFramePiece takes the width as the piece side, so a piece must be square.
            if (spec.size.width() != spec.size.height())
                line.fail(QStringLiteral("frame pieces are square"));
        }
        // cell is a divisor in checker, stripes and ground, so it must be at least 1.
        if (spec.cell < 1 || spec.alpha < 0 || spec.alpha > 1 || spec.quality < 1 || spec.quality > 100)
            line.fail(QStringLiteral("cell >= 1, alpha 0..1, quality 1..100"));
        line.finish();
        Asset asset;
        asset.origin = line.origin;
        // spec is copied into make, so drawing and encoding run only when the asset is built.
        asset.make = [spec] { return makeTexture(spec); };
        out << asset;
    }
}

const FamilyRegistrar registrar("textures", addTextureAssets);

} // namespace

} // namespace datagen
