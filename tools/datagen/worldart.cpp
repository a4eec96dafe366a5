// World art: placeholder pictures of the world's units, weapons, items,
// elements and effects, each kind in its own colour and shape so that a
// screenshot shows what is where. Written like the textures family: a colour
// JPEG "<name>.jpg" composited over black and, unless mask=no, a grey JPEG
// mask "<name>Mask.jpg" from the picture's alpha (the game takes alpha from
// the mask's intensity, or from the picture's own intensity when it has no
// mask: such pictures draw bright shapes on black).
//
// data/worldart.txt:  <path>.jpg kind=<kind> size=WxH colour=#rrggbb [parameters]
//   kind=sheet     grid=CxR sets=row:count[+first],... death=<set index> look=<look> [colour2=]
//                  a unit sheet: frame i of a set in the cell at column
//                  (first + i) mod C, row + (first + i) div C; sets before
//                  the death set walk (set 0) or attack (the others), the
//                  death set falls and ends as a corpse; other cells are empty.
//                  Looks: soldier zombie alien spider mantis worm medusa scorp
//                  farshman bug brain gecko ptero bat nest
//   kind=portrait  letter=<text> [colour2=]  a face on a rimmed disc with the initial
//   kind=logo      letter=<text>             a ring round a large initial
//   kind=gun       letter=<text> [length=0.7]  a gun silhouette with its label
//   kind=icon      look=plate|star|cross|syringe|eye|radar|shield|clock|barrel|crate|
//                       rocket|disk|mine|capsule|suriken|grenade|sleeve|segment
//   kind=glow      [look=soft|ring|corona|beam|sphere|burst|splat|flame|crater]
//   kind=frames    grid=CxR look=explosion|crosshair   (animation frames)
//   every kind:    [mask=yes|no] [quality=90]

#include "tools/datagen/asset.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QLinearGradient>
#include <cmath>

namespace datagen {

namespace {


// One set of frames on a sheet. Frame i lands in the cell at index first + i, counted along rows
// from column 0 of `row`, so a set can wrap onto the following rows. With cols=8, row=2, count=10
// and first=4, frame 5 has index 9 and sits at column 1, row 3.
struct SheetSet {
    int row = 0, count = 0, first = 0;
};

// Everything one manifest line settles, checked by addWorldArtAssets and then copied whole into
// the asset's make lambda, so drawing later needs nothing from the manifest. Kinds without a grid
// keep cols and rows at 1.
struct ArtSpec {
    QString path;
    QString kind;
    QString look;
    QSize size;
    // addWorldArtAssets always assigns colour2 from the line, with its own default of (120,20,20),
    // so this darkRed is never what gets drawn.
    QColor colour = Qt::white, colour2 = Qt::darkRed;
    int cols = 1, rows = 1;
    QList<SheetSet> sets;
    // No set index is ever -1, so the default means no set is drawn as a death.
    int death = -1;
    QString letter;
    double length = 0.7;
    bool mask = true;
    int quality = 90;
};

// Scales each RGB channel by k and keeps alpha. For example, k=0.6 on (200,100,50) gives
// (120,60,30).
QColor darker(const QColor &c, double k)
{
    return QColor::fromRgbF(c.redF() * k, c.greenF() * k, c.blueF() * k, c.alphaF());
}

QColor lighter(const QColor &c, double k)
{
    return QColor::fromRgbF(c.redF() + (1 - c.redF()) * k, c.greenF() + (1 - c.greenF()) * k,
                            c.blueF() + (1 - c.blueF()) * k, c.alphaF());
}

// --- unit looks: drawn facing +x in a 128-unit box centred on the origin ------

struct Pose {
    // drawDeath passes a default Pose, so a falling body is drawn standing still: phase 0, swing
    // 0, no attack.
    double phase = 0;  // 0..1 through the cycle
    bool attack = false;
    double swing = 0;  // -1..1
};

// Strokes a round-capped line from (x0,y0), `length` long at `angle` radians, in the colour of the
// current brush. Callers therefore set the brush first. The pen is left as NoPen, so the next
// filled shape has no outline.
void leg(QPainter &p, double x0, double y0, double angle, double length, double width)
{
    p.setPen(QPen(p.brush().color(), width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(x0, y0), QPointF(x0 + length * std::cos(angle), y0 + length * std::sin(angle)));
    p.setPen(Qt::NoPen);
}

// Paints one pose of a unit look, part by part from back to front so that heads and bodies cover
// limbs. A look not named here falls through to nest. The lunge translate is not undone here, so
// callers wrap each call in save/restore.
void drawLook(QPainter &p, const QString &look, const QColor &c, const QColor &c2, const Pose &pose)
{
    const double s = pose.swing;
    // Attack frames push the whole body forward along +x: 0 at phase 0, 10 units at phase 0.5 and
    // back toward 0 near phase 1.
    const double lunge = pose.attack ? 10 * std::sin(pose.phase * Pi) : 0;
    p.setPen(Qt::NoPen);
    p.translate(lunge, 0);
    if (look == QLatin1String("soldier") || look == QLatin1String("zombie")) {
        const bool zombie = look == QLatin1String("zombie");
        p.setBrush(darker(c, 0.6));
        // Swing moves the two feet in opposite directions. At s=1 the upper foot is at x=4 and the
        // lower at x=-12.
        p.drawEllipse(QPointF(-4 + 8 * s, -14), 9, 6); // feet
        p.drawEllipse(QPointF(-4 - 8 * s, 14), 9, 6);
        p.setBrush(c);
        p.drawEllipse(QPointF(-2, 0), 18, 26);          // shoulders
        if (zombie) {
            p.setBrush(lighter(c, 0.2));
            leg(p, 6, -16, 0.1 * s, 34, 7);
            leg(p, 6, 16, -0.1 * s, 34, 7);
        } else {
            p.setBrush(QColor(60, 60, 70));
            // The gun is drawn 10 units longer in attack frames.
            p.drawRect(QRectF(10, 4, pose.attack ? 48 : 38, 7)); // the gun
        }
        p.setBrush(c2);
        p.drawEllipse(QPointF(4, 0), 11, 11);           // head
    } else if (look == QLatin1String("alien")) {
        p.setBrush(darker(c, 0.7));
        for (int i = 0; i < 3; ++i) {
            // Neighbouring legs swing in opposite directions, and each lower leg mirrors its upper
            // partner across the x-axis.
            leg(p, -10 + i * 10, -8, -Pi / 2 - 0.3 + 0.4 * s * (i % 2 ? 1 : -1), 26, 5);
            leg(p, -10 + i * 10, 8, Pi / 2 + 0.3 + 0.4 * s * (i % 2 ? -1 : 1), 26, 5);
        }
        p.setBrush(c);
        p.drawEllipse(QPointF(-4, 0), 30, 20);
        p.setBrush(c2);
        // The forelimbs reach 12 units further when attacking.
        const double reach = pose.attack ? 40 : 28;
        leg(p, 20, -8, -0.3, reach, 4);
        leg(p, 20, 8, 0.3, reach, 4);
        p.drawEllipse(QPointF(24, 0), 9, 8);
    } else if (look == QLatin1String("spider")) {
        p.setBrush(darker(c, 0.6));
        for (int i = 0; i < 4; ++i) {
            // Four leg pairs fan out from 0.6 rad to 2.25 rad off forward. Negating the angle
            // mirrors each pair across the body's axis.
            const double a = 0.6 + i * 0.55 + 0.15 * s * (i % 2 ? 1 : -1);
            leg(p, 4, 0, -a, 40, 4);
            leg(p, 4, 0, a, 40, 4);
        }
        p.setBrush(c);
        p.drawEllipse(QPointF(-18, 0), 22, 18);
        p.setBrush(c2);
        p.drawEllipse(QPointF(10, 0), 14, 12);
    } else if (look == QLatin1String("mantis")) {
        p.setBrush(darker(c, 0.7));
        leg(p, -10, 0, -2.2 + 0.2 * s, 30, 3);
        leg(p, -10, 0, 2.2 - 0.2 * s, 30, 3);
        leg(p, 0, 0, -1.6 - 0.2 * s, 28, 3);
        leg(p, 0, 0, 1.6 + 0.2 * s, 28, 3);
        p.setBrush(c);
        p.drawEllipse(QPointF(-6, 0), 34, 9);
        p.setBrush(c2);
        // The two forelimbs spread from 0.3 rad to 0.9 rad apart on attack.
        const double open = pose.attack ? 0.9 : 0.3;
        leg(p, 20, -4, -open, 30, 5);
        leg(p, 20, 4, open, 30, 5);
        p.drawEllipse(QPointF(30, 0), 7, 7);
    } else if (look == QLatin1String("worm")) {
        // Segments run from the tail (i=5, x=-35, radius 9) to the head (i=0, x=30, radius 14), so
        // the head is painted last and on top. Each segment is 0.9 rad further along the sine, so
        // the wave travels down the body as the phase advances.
        for (int i = 5; i >= 0; --i) {
            const double x = 30 - i * 13;
            const double y = 10 * std::sin(pose.phase * 2 * Pi + i * 0.9);
            // The head takes colour2. The other segments lighten toward the tail by 0.08 per step.
            p.setBrush(i == 0 ? c2 : lighter(c, 0.08 * i));
            p.drawEllipse(QPointF(x, y), 14 - i, 14 - i);
        }
    } else if (look == QLatin1String("medusa")) {
        p.setBrush(darker(c, 0.8));
        for (int i = 0; i < 8; ++i) {
            // Eight tentacles spread evenly over 0.9π, starting at 0.55π, so all of them trail
            // behind the head, which faces +x.
            const double a = Pi * 0.55 + i * Pi * 0.9 / 7;
            QPainterPath t;
            t.moveTo(0, 0);
            for (int k = 1; k <= 6; ++k) {
                const double r = k * 8;
                const double w = 6 * std::sin(pose.phase * 2 * Pi + k + i);
                // Each tentacle point is 8 units further out than the last and pushed sideways,
                // perpendicular to the tentacle, by a sine that shifts with both the point and the
                // tentacle index, so that each tentacle waves out of step with the others.
                t.lineTo(r * std::cos(a) - w * std::sin(a), r * std::sin(a) + w * std::cos(a));
            }
            p.strokePath(t, QPen(darker(c, 0.8), 5, Qt::SolidLine, Qt::RoundCap));
        }
        p.setBrush(c);
        p.drawEllipse(QPointF(6, 0), 26, 26);
        p.setBrush(c2);
        p.drawEllipse(QPointF(18, -8), 5, 5);
        p.drawEllipse(QPointF(18, 8), 5, 5);
    } else if (look == QLatin1String("scorp")) {
        p.setBrush(darker(c, 0.7));
        for (int i = 0; i < 4; ++i) {
            leg(p, -6 + i * 6, -6, -Pi / 2 + 0.3 * s * (i % 2 ? 1 : -1), 24, 4);
            leg(p, -6 + i * 6, 6, Pi / 2 - 0.3 * s * (i % 2 ? 1 : -1), 24, 4);
        }
        p.setBrush(c);
        p.drawEllipse(QPointF(0, 0), 26, 16);
        for (int i = 1; i <= 5; ++i)
            p.drawEllipse(QPointF(-22 - i * 7 + (pose.attack ? i * 3 : 0), 0), 8 - i * 0.6, 8 - i * 0.6);
        p.setBrush(c2);
        // The pincer angle drops from 0.5 rad to 0.1 rad on attack, closing the claws.
        const double pinch = pose.attack ? 0.1 : 0.5;
        leg(p, 20, -10, -pinch, 28, 6);
        leg(p, 20, 10, pinch, 28, 6);
    } else if (look == QLatin1String("farshman")) {
        p.setBrush(c2);
        QPainterPath spikes;
        // Twelve points alternate between radius 42 and radius 30, making six spikes. Attack
        // frames push every point out by 6, and swing turns the star by up to 0.1 rad.
        for (int i = 0; i < 12; ++i) {
            const double a = i * 2 * Pi / 12 + 0.1 * s;
            const double r = (i % 2 ? 30 : 42) + (pose.attack ? 6 : 0);
            const QPointF pt(r * std::cos(a), r * std::sin(a));
            if (i == 0)
                spikes.moveTo(pt);
            else
                spikes.lineTo(pt);
        }
        spikes.closeSubpath();
        p.drawPath(spikes);
        p.setBrush(c);
        p.drawEllipse(QPointF(0, 0), 30, 30);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(16, 0), 7, 7);
    } else if (look == QLatin1String("bug")) {
        p.setBrush(darker(c, 0.6));
        for (int i = 0; i < 3; ++i) {
            leg(p, -8 + i * 10, -10, -Pi / 2 + 0.4 * s * (i % 2 ? 1 : -1), 16, 4);
            leg(p, -8 + i * 10, 10, Pi / 2 - 0.4 * s * (i % 2 ? 1 : -1), 16, 4);
        }
        p.setBrush(c);
        p.drawEllipse(QPointF(-2, 0), 26, 18);
        // A thin darker line down the back. The pen goes back to NoPen so that the head after it
        // has no outline.
        p.setPen(QPen(darker(c, 0.5), 2));
        p.drawLine(QPointF(-26, 0), QPointF(16, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(c2);
        p.drawEllipse(QPointF(24, 0), 8, 9);
    } else if (look == QLatin1String("brain")) {
        const double pulse = 1 + 0.06 * std::sin(pose.phase * 2 * Pi);
        p.setBrush(c);
        p.drawEllipse(QPointF(0, 0), 30 * pulse, 26 * pulse);
        p.setPen(QPen(c2, 3));
        p.drawLine(QPointF(-28, 0), QPointF(28, 0));
        // Qt arc angles are in sixteenths of a degree, so 180*16 is half a turn. The upper row
        // draws the top halves of its arcs and the lower row the bottom halves.
        for (int i = -2; i <= 2; ++i)
            p.drawArc(QRectF(i * 11 - 8, -20, 16, 14), 0, 180 * 16);
        for (int i = -2; i <= 2; ++i)
            p.drawArc(QRectF(i * 11 - 8, 6, 16, 14), 180 * 16, 180 * 16);
        p.setPen(Qt::NoPen);
    } else if (look == QLatin1String("gecko")) {
        p.setBrush(darker(c, 0.7));
        leg(p, 8, 0, -1.2 + 0.5 * s, 24, 5);
        leg(p, 8, 0, 1.2 + 0.5 * s, 24, 5);
        leg(p, -12, 0, -1.9 - 0.5 * s, 24, 5);
        leg(p, -12, 0, 1.9 - 0.5 * s, 24, 5);
        QPainterPath tail;
        tail.moveTo(-20, 0);
        tail.quadTo(-40, 18 * s, -58, -6 * s);
        p.strokePath(tail, QPen(c, 7, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(c);
        p.drawEllipse(QPointF(-4, 0), 26, 11);
        p.setBrush(c2);
        p.drawEllipse(QPointF(26, 0), pose.attack ? 14 : 11, 9);
    } else if (look == QLatin1String("ptero") || look == QLatin1String("bat")) {
        // Equals 1 at phase 0 and 0.1 at phase 0.5. It scales only the wings' spread across the
        // body, so the wings fold and open once per cycle.
        const double flap = 0.55 + 0.45 * std::cos(pose.phase * 2 * Pi);
        p.setBrush(c);
        QPainterPath wings;
        wings.moveTo(10, 0);
        if (look == QLatin1String("ptero")) {
            wings.lineTo(-6, -56 * flap);
            wings.lineTo(-22, -52 * flap);
            wings.lineTo(-14, 0);
            wings.lineTo(-22, 52 * flap);
            wings.lineTo(-6, 56 * flap);
        } else {
            wings.lineTo(0, -54 * flap);
            wings.quadTo(-12, -44 * flap, -8, -30 * flap);
            wings.quadTo(-20, -22 * flap, -12, -10 * flap);
            wings.lineTo(-16, 0);
            wings.lineTo(-12, 10 * flap);
            wings.quadTo(-20, 22 * flap, -8, 30 * flap);
            wings.quadTo(-12, 44 * flap, 0, 54 * flap);
        }
        wings.closeSubpath();
        p.drawPath(wings);
        p.setBrush(c2);
        p.drawEllipse(QPointF(2, 0), 14, 9);
        if (look == QLatin1String("ptero")) {
            QPainterPath beak;
            beak.moveTo(14, -4);
            // The beak grows 10 units longer in attack frames.
            beak.lineTo(pose.attack ? 46 : 36, 0);
            beak.lineTo(14, 4);
            p.drawPath(beak);
        }
    } else { // nest
        // The body swells and shrinks by 8% once per cycle, while the hexagon under it stays
        // fixed.
        const double pulse = 1 + 0.08 * std::sin(pose.phase * 2 * Pi);
        QPainterPath hex;
        for (int i = 0; i < 6; ++i) {
            // A hexagon of radius 54 with its vertices every 60 degrees, the first on the +x axis.
            const QPointF pt(54 * std::cos(i * Pi / 3), 54 * std::sin(i * Pi / 3));
            if (i == 0)
                hex.moveTo(pt);
            else
                hex.lineTo(pt);
        }
        hex.closeSubpath();
        p.setBrush(darker(c, 0.6));
        p.drawPath(hex);
        p.setBrush(c);
        p.drawEllipse(QPointF(0, 0), 36 * pulse, 36 * pulse);
        p.setBrush(c2);
        p.drawEllipse(QPointF(0, 0), 16 * pulse, 16 * pulse);
    }
}

// A unit falling: t 0..1; at 1 a flat corpse on a pool of blood.
void drawDeath(QPainter &p, const ArtSpec &spec, double t)
{
    // Both the pool and the body grow or fade with t. At t=1 the pool's radii are 48 by 38 and the
    // body is at half brightness.
    p.setPen(Qt::NoPen);
    QColor pool(110, 0, 10);
    p.setBrush(pool);
    p.drawEllipse(QPointF(-4, 0), 10 + 38 * t, 8 + 30 * t);
    // The pool is painted before save and is not rotated, so it stays level under the body while
    // the body turns up to 70 degrees and flattens, more across its width than along its length.
    p.save();
    p.rotate(70 * t);
    p.scale(1 - 0.25 * t, 1 - 0.45 * t);
    Pose pose;
    drawLook(p, spec.look, darker(spec.colour, 1 - 0.5 * t), darker(spec.colour2, 1 - 0.5 * t), pose);
    p.restore();
}

// Paints every frame of every set into its cell. Cells are fractional when the size does not
// divide by the grid. Cells that no set reaches stay transparent, and makeArt turns them into
// black with a mask of zero.
QImage drawSheet(const ArtSpec &spec)
{
    QImage image(spec.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double cw = double(spec.size.width()) / spec.cols, ch = double(spec.size.height()) / spec.rows;
    for (int s = 0; s < spec.sets.size(); ++s) {
        const SheetSet &set = spec.sets[s];
        for (int i = 0; i < set.count; ++i) {
            const int index = set.first + i;
            // The integer division carries a set past the last column onto the next row, as
            // described for SheetSet.
            const int column = index % spec.cols, row = set.row + index / spec.cols;
            // Frames that fall below the last row are skipped rather than reported.
            if (row >= spec.rows)
                continue;
            // Each frame gets its own save/restore, so the cell translate, the scale and
            // drawLook's lunge do not pile up from one frame to the next.
            p.save();
            p.translate((column + 0.5) * cw, (row + 0.5) * ch);
            // A little larger than the 128-unit box: bodies fill their cell.
            p.scale(std::min(cw, ch) / 112.0, std::min(cw, ch) / 112.0);
            // Counts 0 to 1 across the set. With count 5, t runs 0, 0.25, 0.5, 0.75, 1. A
            // one-frame set gets t=1, so a one-frame death set is just the corpse.
            const double t = set.count > 1 ? double(i) / (set.count - 1) : 1.0;
            if (s == spec.death) {
                drawDeath(p, spec, t);
            } else {
                Pose pose;
                // The walk cycle repeats every 16 frames, so a set of 8 frames covers half a
                // stride. For example, frame 4 has phase 0.25 and swing 1.
                pose.phase = double(i % 16) / 16.0;
                pose.swing = std::sin(pose.phase * 2 * Pi);
                // Every set other than set 0 attacks. The death set is caught by the branch above
                // before it gets here.
                pose.attack = s != 0;
                drawLook(p, spec.look, spec.colour, spec.colour2, pose);
            }
            p.restore();
        }
    }
    return image;
}

// --- single pictures ----------------------------------------------------------------------

QPainterPath starPath(double outer, double inner, int points, double turn = -Pi / 2)
{
    // Lays down 2*points vertices, alternating between the outer and inner radius, π/points apart.
    // With points=5 that is ten vertices 36 degrees apart. The default turn of -π/2 puts the first
    // tip straight up, since y grows downward.
    QPainterPath path;
    for (int i = 0; i < 2 * points; ++i) {
        const double r = i % 2 ? inner : outer;
        const double a = turn + i * Pi / points;
        const QPointF pt(r * std::cos(a), r * std::sin(a));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

// Sets the font's pixel size to the box height so the text fills the box vertically, and centres
// the text in it. Empty text draws nothing. The pen is left as NoPen for the filled shapes that
// follow.
void drawLabel(QPainter &p, const QString &text, const QRectF &box, const QColor &colour)
{
    if (text.isEmpty())
        return;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(int(box.height()));
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, text);
    p.setPen(Qt::NoPen);
}

// Icons and small pictures, drawn in a 128-unit box centred on the origin.
void drawIcon(QPainter &p, const QString &look, const QColor &c, const QColor &c2)
{
    // Every look stays within about ±60 units of the origin. It fills with c first and uses c2 for
    // the details, and any look not named falls through to segment. Looks that stroke set the pen
    // back to NoPen when done.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    if (look == QLatin1String("plate")) {
        // Dark at the centre, full colour at 80% of the radius and black at the rim, which gives a
        // dished plate.
        QRadialGradient g(0, 0, 60);
        g.setColorAt(0, darker(c, 0.5));
        g.setColorAt(0.8, c);
        g.setColorAt(1, Qt::black);
        p.setBrush(g);
        p.drawEllipse(QPointF(0, 0), 60, 60);
    } else if (look == QLatin1String("star")) {
        p.drawPath(starPath(58, 24, 5));
        p.setBrush(c2);
        p.drawPath(starPath(30, 12, 5));
    } else if (look == QLatin1String("cross")) {
        p.setBrush(c2);
        p.drawRoundedRect(QRectF(-56, -56, 112, 112), 16, 16);
        p.setBrush(c);
        p.drawRect(QRectF(-14, -44, 28, 88));
        p.drawRect(QRectF(-44, -14, 88, 28));
    } else if (look == QLatin1String("syringe")) {
        p.drawRoundedRect(QRectF(-44, -14, 72, 28), 6, 6);
        p.setBrush(c2);
        p.drawRect(QRectF(28, -3, 30, 6));
        p.drawRect(QRectF(-56, -22, 12, 44));
    } else if (look == QLatin1String("eye")) {
        QPainterPath eye;
        eye.moveTo(-58, 0);
        eye.quadTo(0, -50, 58, 0);
        eye.quadTo(0, 50, -58, 0);
        p.drawPath(eye);
        p.setBrush(c2);
        p.drawEllipse(QPointF(0, 0), 18, 18);
    } else if (look == QLatin1String("radar")) {
        p.setPen(QPen(c, 6));
        p.setBrush(Qt::NoBrush);
        // Three rings, of radius 18, 36 and 54, with no fill.
        for (int r = 18; r <= 54; r += 18)
            p.drawEllipse(QPointF(0, 0), r, r);
        p.setPen(QPen(c2, 8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, 0), QPointF(40, -40));
        p.setPen(Qt::NoPen);
    } else if (look == QLatin1String("shield")) {
        QPainterPath shield;
        shield.moveTo(0, -58);
        shield.lineTo(50, -40);
        shield.quadTo(48, 30, 0, 60);
        shield.quadTo(-48, 30, -50, -40);
        shield.closeSubpath();
        p.drawPath(shield);
        p.setBrush(c2);
        p.drawPath(starPath(22, 9, 4));
    } else if (look == QLatin1String("clock")) {
        p.drawEllipse(QPointF(0, 0), 56, 56);
        p.setPen(QPen(c2, 8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, 0), QPointF(0, -40));
        p.drawLine(QPointF(0, 0), QPointF(28, 10));
        p.setPen(Qt::NoPen);
    } else if (look == QLatin1String("barrel")) {
        QRadialGradient g(-15, -15, 70);
        g.setColorAt(0, lighter(c, 0.4));
        g.setColorAt(1, darker(c, 0.6));
        p.setBrush(g);
        p.drawEllipse(QPointF(0, 0), 58, 58);
        p.setPen(QPen(c2, 6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(0, 0), 40, 40);
        p.drawEllipse(QPointF(0, 0), 14, 14);
        p.setPen(Qt::NoPen);
    } else if (look == QLatin1String("crate")) {
        p.drawRect(QRectF(-60, -60, 120, 120));
        p.setPen(QPen(c2, 10));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(-55, -55, 110, 110));
        p.drawLine(QPointF(-55, -55), QPointF(55, 55));
        p.drawLine(QPointF(-55, 55), QPointF(55, -55));
        p.setPen(Qt::NoPen);
    } else if (look == QLatin1String("rocket")) {
        p.drawRoundedRect(QRectF(-40, -10, 72, 20), 8, 8);
        p.setBrush(c2);
        // A three-pointed star turned so that one tip faces +x, moved to the front of the body as
        // its nose.
        p.drawPath(starPath(14, 6, 3, 0).translated(36, 0));
        p.drawRect(QRectF(-48, -18, 14, 36));
    } else if (look == QLatin1String("disk")) {
        p.drawPath(starPath(58, 34, 12));
        p.setBrush(c2);
        p.drawEllipse(QPointF(0, 0), 16, 16);
    } else if (look == QLatin1String("mine")) {
        p.drawEllipse(QPointF(0, 0), 40, 40);
        p.setBrush(c2);
        // Eight studs, 45 degrees apart, on a circle of radius 50 around the body.
        for (int i = 0; i < 8; ++i)
            p.drawEllipse(QPointF(50 * std::cos(i * Pi / 4), 50 * std::sin(i * Pi / 4)), 8, 8);
        p.drawEllipse(QPointF(0, 0), 10, 10);
    } else if (look == QLatin1String("capsule")) {
        p.drawRoundedRect(QRectF(-46, -22, 92, 44), 22, 22);
        p.setBrush(c2);
        p.drawRect(QRectF(-6, -22, 12, 44));
    } else if (look == QLatin1String("suriken")) {
        p.drawPath(starPath(60, 14, 4, 0));
        p.setBrush(c2);
        p.drawEllipse(QPointF(0, 0), 9, 9);
    } else if (look == QLatin1String("grenade")) {
        p.drawEllipse(QPointF(0, 6), 40, 46);
        p.setBrush(c2);
        p.drawRect(QRectF(-12, -52, 24, 16));
        p.drawRect(QRectF(10, -52, 26, 8));
    } else if (look == QLatin1String("sleeve")) {
        p.drawRoundedRect(QRectF(-50, -20, 100, 40), 8, 8);
        p.setBrush(c2);
        p.drawRect(QRectF(34, -20, 16, 40));
    } else { // segment
        p.drawRoundedRect(QRectF(-12, -56, 24, 112), 10, 10);
    }
}

// Light pictures on black (the game takes their alpha from their intensity).
void drawGlow(QPainter &p, const QString &look, const QColor &c, const QColor &c2, double w, double h)
{
    // The radius is half the smaller side, so round shapes fit inside the picture around the
    // origin the caller has set. Stops fading to transparent end as black once makeArt composites
    // the picture.
    p.setPen(Qt::NoPen);
    const double r = std::min(w, h) / 2;
    if (look == QLatin1String("ring")) {
        QRadialGradient g(0, 0, r);
        g.setColorAt(0.0, Qt::transparent);
        g.setColorAt(0.62, Qt::transparent);
        g.setColorAt(0.8, c);
        g.setColorAt(1.0, Qt::transparent);
        p.setBrush(g);
        p.drawEllipse(QPointF(0, 0), r, r);
    } else if (look == QLatin1String("corona")) {
        p.setBrush(c2);
        p.drawPath(starPath(r, r * 0.45, 16));
        QRadialGradient g(0, 0, r * 0.6);
        g.setColorAt(0, c);
        g.setColorAt(1, Qt::transparent);
        p.setBrush(g);
        p.drawEllipse(QPointF(0, 0), r * 0.6, r * 0.6);
    } else if (look == QLatin1String("beam")) {
        QLinearGradient g(0, -h / 2, 0, h / 2);
        g.setColorAt(0, Qt::transparent);
        g.setColorAt(0.5, c);
        g.setColorAt(1, Qt::transparent);
        p.setBrush(g);
        p.drawRect(QRectF(-w / 2, -h / 2, w, h));
    } else if (look == QLatin1String("sphere")) {
        QRadialGradient g(-r * 0.3, -r * 0.3, r * 1.2);
        g.setColorAt(0, lighter(c, 0.7));
        g.setColorAt(0.7, c);
        g.setColorAt(1, darker(c2, 0.5));
        p.setBrush(g);
        p.drawEllipse(QPointF(0, 0), r * 0.95, r * 0.95);
    } else if (look == QLatin1String("burst")) {
        // Stretched to the picture: a long flash in a long picture.
        p.scale(w / (2 * r), h / (2 * r));
        // The scale is not undone here. In frames it stays inside the caller's save/restore, and
        // for a single glow nothing is drawn after it. For example, at 256x64 r is 32 and the x
        // scale is 4, so the flash spans the full width.
        p.setBrush(c2);
        p.drawPath(starPath(r, r * 0.3, 7, 0));
        QRadialGradient g(0, 0, r * 0.5);
        g.setColorAt(0, c);
        g.setColorAt(1, Qt::transparent);
        p.setBrush(g);
        p.drawEllipse(QPointF(0, 0), r * 0.5, r * 0.5);
    } else if (look == QLatin1String("splat")) {
        p.setBrush(c);
        p.drawEllipse(QPointF(0, 0), r * 0.55, r * 0.5);
        for (int i = 0; i < 7; ++i) {
            const double a = i * 2 * Pi / 7 + 0.4;
            // Seven droplets, starting at 0.4 rad, lie at 0.55r, 0.6r or 0.65r in turn, with radii
            // that alternate between 0.12r and 0.15r.
            const double d = r * (0.55 + 0.05 * (i % 3));
            p.drawEllipse(QPointF(d * std::cos(a), d * std::sin(a)), r * (0.12 + 0.03 * (i % 2)),
                          r * (0.12 + 0.03 * (i % 2)));
        }
    } else if (look == QLatin1String("flame")) {
        // The gradient's centre sits 0.2r below the middle, so the hottest, near-white part is low
        // in the flame.
        QRadialGradient g(0, r * 0.2, r);
        g.setColorAt(0, QColor(255, 255, 200));
        g.setColorAt(0.35, c);
        g.setColorAt(0.75, c2);
        g.setColorAt(1, Qt::transparent);
        p.setBrush(g);
        QPainterPath flame;
        flame.moveTo(0, -r);
        flame.quadTo(r * 0.9, -r * 0.1, r * 0.6, r * 0.6);
        flame.quadTo(0, r, -r * 0.6, r * 0.6);
        flame.quadTo(-r * 0.9, -r * 0.1, 0, -r);
        p.drawPath(flame);
    } else if (look == QLatin1String("crater")) {
        QRadialGradient g(0, 0, r);
        g.setColorAt(0, c);
        g.setColorAt(0.55, darker(c, 0.85));
        g.setColorAt(0.75, darker(c, 0.4));
        g.setColorAt(1, Qt::transparent);
        p.setBrush(g);
        p.drawEllipse(QPointF(0, 0), r, r);
    } else { // soft
        QRadialGradient g(0, 0, r);
        g.setColorAt(0, c);
        g.setColorAt(0.4, darker(c, 0.5));
        g.setColorAt(1, Qt::transparent);
        p.setBrush(g);
        p.drawEllipse(QPointF(0, 0), r, r);
    }
}

QImage drawPicture(const ArtSpec &spec)
{
    // A sheet sets up its own painter and its own per-cell transforms, so it returns before the
    // centring below.
    if (spec.kind == QLatin1String("sheet"))
        return drawSheet(spec);
    QImage image(spec.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = spec.size.width(), h = spec.size.height();
    // Every other kind draws around the picture's centre. Glow and frames work in pixels, and the
    // remaining kinds are scaled into a 128-unit box.
    p.translate(w / 2, h / 2);
    if (spec.kind == QLatin1String("glow")) {
        drawGlow(p, spec.look, spec.colour, spec.colour2, w, h);
    } else if (spec.kind == QLatin1String("frames")) {
        // Every cell of the grid gets a frame, and t runs from 0 to 1 across them. A single cell
        // gets t=0.
        const double cw = w / spec.cols, ch = h / spec.rows;
        const int count = spec.cols * spec.rows;
        for (int i = 0; i < count; ++i) {
            p.save();
            p.translate(-w / 2 + (i % spec.cols + 0.5) * cw, -h / 2 + (i / spec.cols + 0.5) * ch);
            const double t = count > 1 ? double(i) / (count - 1) : 0;
            if (spec.look == QLatin1String("explosion")) {
                // The fire starts at the colour lightened halfway to white and fades to the plain
                // colour, while colour2 darkens by up to 60%. The flash grows from 40% to 100% of
                // the cell.
                drawGlow(p, QStringLiteral("burst"), lighter(spec.colour, 0.5 * (1 - t)),
                         darker(spec.colour2, 1 - 0.6 * t), cw * (0.4 + 0.6 * t), ch * (0.4 + 0.6 * t));
            } else { // crosshair
                // Each frame is turned by a further 360/count degrees, so the sequence makes one
                // full turn. The four ticks run from 0.45r to r, 90 degrees apart, and their pen
                // is never thinner than 2 px.
                p.rotate(360.0 * i / count);
                p.setPen(QPen(spec.colour, std::max(2.0, cw / 16), Qt::SolidLine, Qt::RoundCap));
                const double r = std::min(cw, ch) * 0.38;
                for (int k = 0; k < 4; ++k) {
                    p.drawLine(QPointF(r * 0.45, 0), QPointF(r, 0));
                    p.rotate(90);
                }
                p.setPen(Qt::NoPen);
                p.setBrush(spec.colour2);
                p.drawEllipse(QPointF(0, 0), r * 0.12, r * 0.12);
            }
            p.restore();
        }
    } else {
        // The smaller side maps to 128 units. A 64x64 picture scales by 0.5, and a 256x128 picture
        // by 1 with the spare width left empty.
        p.scale(std::min(w, h) / 128.0, std::min(w, h) / 128.0);
        if (spec.kind == QLatin1String("portrait")) {
            QRadialGradient g(0, 0, 64);
            g.setColorAt(0, spec.colour2);
            g.setColorAt(1, darker(spec.colour2, 0.4));
            p.setBrush(g);
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF(0, 0), 63, 63);
            // Everything stays on the disc: the picture is round on a clear
            // ground.
            QPainterPath disc;
            disc.addEllipse(QPointF(0, 0), 63, 63);
            // The face, shoulders, label and rim drawn next are cut to the disc, so the shoulders'
            // lower edge does not show outside it.
            p.setClipPath(disc);
            p.setBrush(QColor(230, 190, 150));
            p.drawEllipse(QPointF(0, -8), 26, 32);        // face
            p.setBrush(spec.colour);
            p.drawChord(QRectF(-28, -42, 56, 40), 0, 180 * 16); // hair
            p.drawRoundedRect(QRectF(-44, 28, 88, 40), 18, 18);  // shoulders
            p.setBrush(Qt::black);
            p.drawEllipse(QPointF(-10, -10), 4, 4);
            p.drawEllipse(QPointF(10, -10), 4, 4);
            drawLabel(p, spec.letter, QRectF(-30, 34, 60, 26), Qt::white);
            // A rim in the person's colour: where portraits overlap (the
            // fifth lies over the other four) each reads as its own disc.
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(lighter(spec.colour, 0.35), 4));
            p.drawEllipse(QPointF(0, 0), 61, 61);
            p.setPen(Qt::NoPen);
            // Clipping is turned off once the portrait is complete, so any drawing added after
            // this point is not cut to the disc.
            p.setClipping(false);
        } else if (spec.kind == QLatin1String("logo")) {
            p.setPen(QPen(spec.colour, 10));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(0, 0), 56, 56);
            drawLabel(p, spec.letter, QRectF(-50, -40, 100, 76), spec.colour);
        } else if (spec.kind == QLatin1String("gun")) {
            // Length is a fraction of the 112-unit width. The default of 0.7 gives a 78.4-unit
            // body with the muzzle just past it.
            const double length = 112 * spec.length;
            p.setPen(Qt::NoPen);
            p.setBrush(spec.colour);
            p.drawRoundedRect(QRectF(-56, -14, length, 22), 5, 5);           // body and barrel
            p.drawRect(QRectF(-56 + length, -8, 12, 10));                    // muzzle
            p.setBrush(darker(spec.colour, 0.6));
            p.drawRoundedRect(QRectF(-50, 4, 18, 34), 4, 4);                 // grip
            drawLabel(p, spec.letter, QRectF(-56, -52, 112, 34), lighter(spec.colour, 0.5));
        } else {
            drawIcon(p, spec.look, spec.colour, spec.colour2);
        }
    }
    // Ends painting before the image is returned, so every stroke is in the image when makeArt
    // reads it.
    p.end();
    return image;
}

QList<OutputFile> makeArt(const ArtSpec &spec)
{
    // Converts to straight (not premultiplied) ARGB so that qAlpha below reads the picture's true
    // coverage.
    const QImage picture = drawPicture(spec).convertToFormat(QImage::Format_ARGB32);
    QImage colour(picture.size(), QImage::Format_RGB32);
    // Compositing over black gives clear pixels black and scales partly clear colours by their
    // alpha. White at alpha 128 comes out near grey 128.
    colour.fill(Qt::black);
    {
        QPainter p(&colour);
        p.drawImage(0, 0, picture);
    }
    QList<OutputFile> files;
    files << OutputFile{spec.path, encodeJpeg(colour, spec.quality), {}};
    if (spec.mask) {
        QImage mask(picture.size(), QImage::Format_Grayscale8);
        for (int y = 0; y < picture.height(); ++y) {
            const auto *in = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
            uchar *out = mask.scanLine(y);
            for (int x = 0; x < picture.width(); ++x)
                out[x] = uchar(qAlpha(in[x]));
        }
        // Drops the last four characters, the ".jpg" that addWorldArtAssets requires, so
        // "units/bug.jpg" gives "units/bugMask.jpg".
        const QString maskPath = spec.path.left(spec.path.size() - 4) + QStringLiteral("Mask.jpg");
        files << OutputFile{maskPath, encodeJpeg(mask, spec.quality), {}};
    }
    return files;
}

// Reads grid=CxR as a size, with columns as the width and rows as the height. It is shared by
// sheets and frames.
QSize grid(ManifestLine &line)
{
    return line.size(QStringLiteral("grid"));
}

// Splits sets= on commas, then each entry on one colon and an optional plus. For example,
// "0:8,1:8,2:6+2" gives three sets, the last starting two cells in on row 2. Every number must
// parse, row and first must not be negative, count must be at least 1, and there must be one to
// three sets.
QList<SheetSet> parseSets(ManifestLine &line)
{
    QList<SheetSet> sets;
    for (const QString &part : line.text(QStringLiteral("sets")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        SheetSet set;
        const QStringList rowCount = part.split(QLatin1Char(':'));
        // ok3 starts true because +first is optional. Without a plus, first stays 0.
        bool ok1 = false, ok2 = false, ok3 = true;
        if (rowCount.size() != 2)
            line.fail(QStringLiteral("a set is row:count[+first]: ") + part);
        set.row = rowCount[0].toInt(&ok1);
        const QStringList countFirst = rowCount[1].split(QLatin1Char('+'));
        set.count = countFirst[0].toInt(&ok2);
        if (countFirst.size() == 2)
            set.first = countFirst[1].toInt(&ok3);
        if (!ok1 || !ok2 || !ok3 || countFirst.size() > 2 || set.row < 0 || set.count < 1 || set.first < 0)
            line.fail(QStringLiteral("a set is row:count[+first]: ") + part);
        sets << set;
    }
    if (sets.isEmpty() || sets.size() > 3)
        line.fail(QStringLiteral("a sheet has one to three sets"));
    return sets;
}

// For each line of worldart.txt, checks the keys every kind shares, then the keys of its kind,
// then queues an asset whose make draws the picture and encodes it. The work only happens when
// make is called.
void addWorldArtAssets(const QString &dataDir, AssetList &out)
{
    static const QStringList kinds = {QStringLiteral("sheet"), QStringLiteral("portrait"), QStringLiteral("gun"),
                                      QStringLiteral("icon"),  QStringLiteral("glow"),     QStringLiteral("frames"),
                                      QStringLiteral("logo")};
    static const QStringList unitLooks = {
        QStringLiteral("soldier"), QStringLiteral("zombie"), QStringLiteral("alien"), QStringLiteral("spider"),
        QStringLiteral("mantis"),  QStringLiteral("worm"),   QStringLiteral("medusa"), QStringLiteral("scorp"),
        QStringLiteral("farshman"), QStringLiteral("bug"),   QStringLiteral("brain"), QStringLiteral("gecko"),
        QStringLiteral("ptero"),   QStringLiteral("bat"),    QStringLiteral("nest")};
    static const QStringList iconLooks = {
        QStringLiteral("plate"),  QStringLiteral("star"),    QStringLiteral("cross"),   QStringLiteral("syringe"),
        QStringLiteral("eye"),    QStringLiteral("radar"),   QStringLiteral("shield"),  QStringLiteral("clock"),
        QStringLiteral("barrel"), QStringLiteral("crate"),   QStringLiteral("rocket"),  QStringLiteral("disk"),
        QStringLiteral("mine"),   QStringLiteral("capsule"), QStringLiteral("suriken"), QStringLiteral("grenade"),
        QStringLiteral("sleeve"), QStringLiteral("segment")};
    static const QStringList glowLooks = {QStringLiteral("soft"),   QStringLiteral("ring"),  QStringLiteral("corona"),
                                          QStringLiteral("beam"),   QStringLiteral("sphere"), QStringLiteral("burst"),
                                          QStringLiteral("splat"),  QStringLiteral("flame"), QStringLiteral("crater")};
    static const QStringList frameLooks = {QStringLiteral("explosion"), QStringLiteral("crosshair")};

    for (ManifestLine line : readManifest(dataDir, QStringLiteral("worldart.txt"))) {
        ArtSpec spec;
        spec.path = line.path;
        if (!spec.path.endsWith(QLatin1String(".jpg")))
            line.fail(QStringLiteral("a picture path ends in .jpg"));
        spec.kind = line.text(QStringLiteral("kind"));
        if (!kinds.contains(spec.kind))
            line.fail(QStringLiteral("unknown kind ") + spec.kind);
        spec.size = line.size(QStringLiteral("size"));
        spec.colour = line.colour(QStringLiteral("colour"), Qt::white);
        // This default, not ArtSpec's, is the colour2 that lines without colour2= get.
        spec.colour2 = line.colour(QStringLiteral("colour2"), QColor(120, 20, 20));
        spec.quality = int(line.number(QStringLiteral("quality"), 90));
        const QString mask = line.text(QStringLiteral("mask"), QStringLiteral("yes"));
        if (mask != QLatin1String("yes") && mask != QLatin1String("no"))
            line.fail(QStringLiteral("mask must be yes or no"));
        spec.mask = mask == QLatin1String("yes");
        // JPEG quality is limited to 1..100 and applies to both the picture and its mask.
        if (spec.quality < 1 || spec.quality > 100)
            line.fail(QStringLiteral("quality 1..100"));

        // Kinds that take look= point at the list of allowed looks. Portrait, gun and logo leave
        // it null and never read look. Only glow supplies a default look, soft.
        const QStringList *looks = nullptr;
        QString defaultLook;
        if (spec.kind == QLatin1String("sheet")) {
            const QSize g = grid(line);
            spec.cols = g.width();
            spec.rows = g.height();
            spec.sets = parseSets(line);
            // -1 means no death set. A value at or beyond the number of sets fails.
            spec.death = int(line.number(QStringLiteral("death"), -1));
            if (spec.death >= spec.sets.size())
                line.fail(QStringLiteral("death names no set"));
            looks = &unitLooks;
        } else if (spec.kind == QLatin1String("portrait") || spec.kind == QLatin1String("gun")
                   || spec.kind == QLatin1String("logo")) {
            spec.letter = line.text(QStringLiteral("letter"));
            // Length is read and range-checked for portrait and logo as well, but only gun draws
            // with it.
            spec.length = line.number(QStringLiteral("length"), 0.7);
            if (spec.length < 0.1 || spec.length > 0.9)
                line.fail(QStringLiteral("length 0.1..0.9"));
        } else if (spec.kind == QLatin1String("icon")) {
            looks = &iconLooks;
        } else if (spec.kind == QLatin1String("glow")) {
            looks = &glowLooks;
            defaultLook = QStringLiteral("soft");
        } else {
            const QSize g = grid(line);
            spec.cols = g.width();
            spec.rows = g.height();
            looks = &frameLooks;
        }
        if (looks) {
            spec.look = line.text(QStringLiteral("look"), defaultLook);
            if (!looks->contains(spec.look))
                line.fail(QStringLiteral("unknown look ") + spec.look);
        }
        line.finish();
        Asset asset;
        asset.origin = line.origin;
        // Text needs the GUI thread.
        asset.mainThread = !spec.letter.isEmpty();
        // The spec is captured by value, so the lambda still holds it after this loop iteration's
        // copy is gone.
        asset.make = [spec] { return makeArt(spec); };
        out << asset;
    }
}

// A namespace-scope object that hands addWorldArtAssets over under the family name "worldart".
const FamilyRegistrar registrar("worldart", addWorldArtAssets);

} // namespace

} // namespace datagen
