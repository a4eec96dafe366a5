// The HUD atlas: every piece of game/hudpieces.h drawn in its own flat
// colour inside its rectangle, on black (the game takes alpha from the
// intensity, so black is clear). The layout comes from the game's own table.
//
// data/hudart.txt:  <path>.jpg size=WxH [quality=95]

#include "game/hudpieces.h"
#include "tools/datagen/asset.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace datagen {

namespace {


// One atlas image: its entry path, its size in pixels and its JPEG quality.
struct HudArtSpec {
    QString path;
    QSize size;
    int quality = 95;
};

QPainterPath star(const QPointF &c, double outer, double inner, int points)
{
    QPainterPath path;
    // Vertices alternate between the outer and inner radius, starting straight up and stepping
    // Pi/points. Five points give ten vertices 36 degrees apart.
    for (int i = 0; i < 2 * points; ++i) {
        const double r = i % 2 ? inner : outer;
        const double a = -Pi / 2 + Pi * i / points;
        const QPointF p(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

// One piece in box b (pixels), in colour c.
void drawPiece(QPainter &p, HudShape shape, const QRectF &b, const QColor &c)
{
    const double u = std::min(b.width(), b.height()); // the short side
    const double line = std::max(3.0, u * 0.12);
    const QPointF mid = b.center();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    switch (shape) {
    case HudShape::Frame: {
        QPainterPath outline;
        outline.addRect(b.adjusted(2, 2, -2, -2));
        // Both rectangles share one path, whose default odd-even fill leaves the inner one clear.
        // The result is a ring line wide, inset 2 px from the box.
        outline.addRect(b.adjusted(2 + line, 2 + line, -2 - line, -2 - line));
        p.drawPath(outline);
        break;
    }
    case HudShape::UpperHalf:
        // A top bar plus two side bars running down to the box's bottom edge, open at the bottom.
        // LowerHalf puts the bar at the bottom and runs the sides up to the top.
        p.drawRect(QRectF(b.left() + 2, b.top() + 2, b.width() - 4, line));
        p.drawRect(QRectF(b.left() + 2, b.top() + 2, line * 0.6, b.height() - 2));
        p.drawRect(QRectF(b.right() - 2 - line * 0.6, b.top() + 2, line * 0.6, b.height() - 2));
        break;
    case HudShape::LowerHalf:
        p.drawRect(QRectF(b.left() + 2, b.bottom() - 2 - line, b.width() - 4, line));
        p.drawRect(QRectF(b.left() + 2, b.top(), line * 0.6, b.height() - 2));
        p.drawRect(QRectF(b.right() - 2 - line * 0.6, b.top(), line * 0.6, b.height() - 2));
        break;
    case HudShape::Cap:
        p.drawRoundedRect(b.adjusted(3, 3, -3, -3), u * 0.4, u * 0.4);
        break;
    case HudShape::Solid:
        p.drawRect(b.adjusted(1, 1, -1, -1));
        break;
    case HudShape::Disc:
        p.drawEllipse(mid, u * 0.42, u * 0.42);
        break;
    case HudShape::Star:
        p.drawPath(star(mid, u * 0.46, u * 0.2, 5));
        break;
    case HudShape::Cross:
        p.drawRect(QRectF(mid.x() - u * 0.14, mid.y() - u * 0.4, u * 0.28, u * 0.8));
        p.drawRect(QRectF(mid.x() - u * 0.4, mid.y() - u * 0.14, u * 0.8, u * 0.28));
        break;
    case HudShape::Flame: {
        QPainterPath f;
        // Two cubics run from the top point to the bottom point and back, bulging right and then
        // left, giving a shape symmetric about the vertical.
        f.moveTo(mid.x(), mid.y() - u * 0.42);
        f.cubicTo(mid.x() + u * 0.4, mid.y() - u * 0.05, mid.x() + u * 0.35, mid.y() + u * 0.4, mid.x(),
                  mid.y() + u * 0.42);
        f.cubicTo(mid.x() - u * 0.35, mid.y() + u * 0.4, mid.x() - u * 0.4, mid.y() - u * 0.05, mid.x(),
                  mid.y() - u * 0.42);
        p.drawPath(f);
        break;
    }
    case HudShape::Drop: {
        QPainterPath d;
        d.moveTo(mid.x(), mid.y() - u * 0.42);
        d.lineTo(mid.x() + u * 0.3, mid.y() + u * 0.05);
        // The circle has radius 0.3 u, centred 0.1 u below mid. From its right point the arc
        // sweeps 180 degrees clockwise through the bottom to its left point, and closeSubpath
        // joins back to the tip.
        d.arcTo(QRectF(mid.x() - u * 0.3, mid.y() - u * 0.2, u * 0.6, u * 0.6), 0, -180);
        d.closeSubpath();
        p.drawPath(d);
        break;
    }
    case HudShape::Flake:
        // Three bars rotated by 0, 60 and 120 degrees about the centre form six arms.
        for (int k = 0; k < 3; ++k) {
            p.save();
            p.translate(mid);
            p.rotate(60.0 * k);
            p.drawRect(QRectF(-u * 0.42, -u * 0.07, u * 0.84, u * 0.14));
            p.restore();
        }
        break;
    case HudShape::Bolt: {
        QPolygonF bolt;
        bolt << QPointF(mid.x() + u * 0.12, mid.y() - u * 0.44) << QPointF(mid.x() - u * 0.26, mid.y() + u * 0.06)
             << QPointF(mid.x() - u * 0.02, mid.y() + u * 0.06) << QPointF(mid.x() - u * 0.12, mid.y() + u * 0.44)
             << QPointF(mid.x() + u * 0.26, mid.y() - u * 0.06) << QPointF(mid.x() + u * 0.02, mid.y() - u * 0.06);
        p.drawPolygon(bolt);
        break;
    }
    case HudShape::Grenade:
        // The body ellipse sits 0.08 u below centre, with a small rectangle above it.
        p.drawEllipse(QPointF(mid.x(), mid.y() + u * 0.08), u * 0.3, u * 0.34);
        p.drawRect(QRectF(mid.x() - u * 0.1, mid.y() - u * 0.42, u * 0.2, u * 0.18));
        break;
    case HudShape::Arrow: {
        QPolygonF arrow;
        // A seven-vertex upward arrow: the head spans 0.76 u, and the shaft is 0.28 u wide,
        // reaching 0.42 u below centre.
        arrow << QPointF(mid.x(), mid.y() - u * 0.42) << QPointF(mid.x() + u * 0.38, mid.y())
              << QPointF(mid.x() + u * 0.14, mid.y()) << QPointF(mid.x() + u * 0.14, mid.y() + u * 0.42)
              << QPointF(mid.x() - u * 0.14, mid.y() + u * 0.42) << QPointF(mid.x() - u * 0.14, mid.y())
              << QPointF(mid.x() - u * 0.38, mid.y());
        p.drawPolygon(arrow);
        break;
    }
    }
}

QList<OutputFile> makeHudArt(const HudArtSpec &spec)
{
    QImage image(spec.size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Piece rectangles are in atlas units, and unitW and unitH turn them into pixels. A piece at x
    // = 2 with unitW 32 starts 64 px from the left; units are not square when the image is not.
    const double unitW = double(spec.size.width()) / HudAtlasUnits;
    const double unitH = double(spec.size.height()) / HudAtlasUnits;
    for (const HudPieceSpec &piece : g_hudPieceSpecs) {
        const QRectF box(piece.x * unitW, piece.y * unitH, piece.w * unitW, piece.h * unitH);
        // Pieces are painted in table order, so a later piece covers any earlier one it overlaps.
        drawPiece(p, piece.shape, box, QColor(piece.r, piece.g, piece.b));
    }
    p.end();
    // The atlas lists no needs.
    return {OutputFile{spec.path, encodeJpeg(image, spec.quality), {}}};
}

void addHudArtAssets(const QString &dataDir, AssetList &out)
{
    for (ManifestLine line : readManifest(dataDir, QStringLiteral("hudart.txt"))) {
        HudArtSpec spec;
        spec.path = line.path;
        if (!spec.path.endsWith(QLatin1String(".jpg")))
            line.fail(QStringLiteral("the HUD atlas path ends in .jpg"));
        spec.size = line.size(QStringLiteral("size"));
        spec.quality = int(line.number(QStringLiteral("quality"), 95));
        // At least HudAtlasUnits pixels per side keeps every unit at least one pixel wide and
        // high.
        if (spec.size.width() < HudAtlasUnits || spec.size.height() < HudAtlasUnits || spec.quality < 1
            || spec.quality > 100)
            line.fail(QStringLiteral("size at least 16x16, quality 1..100"));
        line.finish();
        Asset asset;
        asset.origin = line.origin;
        // mainThread keeps its default of false.
        asset.make = [spec] { return makeHudArt(spec); };
        out << asset;
    }
}

const FamilyRegistrar registrar("hudart", addHudArtAssets);

} // namespace

} // namespace datagen
