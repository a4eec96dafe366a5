// Hidden areas, ceilings and the ground render target. The ground picture
// lives in a render target so that decals drawn into it stay; a video-mode
// change saves its pixels and rebuilds it from them.

#include "world/mapground.h"

#include "engine/console.h"
#include "engine/painter.h"
#include "world/clocks.h"
#include "world/itemdraw.h"
#include "world/map.h"

#include <GL/gl.h>
#include <QRect>
#include <algorithm>
#include <cstdint>

GTexture g_groundTarget;
GTexture g_shadowTarget;
GColor g_shadowColor(1.0f, 1.0f, 1.0f, 1.0f);

namespace {

// Empties a handle without deleting its GL texture: textures made while a
// render target was bound go with that target.
void dropTargetTexture(GTexture &t)
{
    if (!t.isNull())
        t.setOwnsTexture(false);
    t.clear();
}

// Deletes a render target (and what was made for it).
void destroyTarget(GTexture &t)
{
    if (t.isNull())
        return;
    t.setOwnsTexture(true);
    t.clear();
}

// A picture over a drawing rectangle (16.16, y upward) with its top row at
// the rectangle's top, like every picture drawn in the world. The map's
// rectangles may reach past the 32-bit range: the far edges are summed wide.
void drawPicture(const GTexture &texture, int32_t left, int32_t bottom, int32_t width, int32_t height)
{
    worldRect(texture, float(left), float(bottom), float(int64_t(left) + width), float(int64_t(bottom) + height));
}

// The map's (x, y, w, h) pixel rectangle, its far edges kept within the
// 32-bit range (the part on any picture stays the same).
QRect pixelRect(int32_t x, int32_t y, int32_t w, int32_t h)
{
    const auto last = [](int32_t start, int32_t size) {
        return int(std::clamp<int64_t>(int64_t(start) + size - 1, INT32_MIN, INT32_MAX));
    };
    return QRect(QPoint(x, y), QPoint(last(x, w), last(y, h)));
}

} // namespace

void loadGroundTransform()
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glScalef(g_map.groundScaleX, -g_map.groundScaleY, 1.0f);
    glTranslatef(-float(g_map.groundX), -(float(g_map.groundY) + float(g_map.groundHeight)), 0.0f);
}

void HiddenArea::updateReveal(bool stamp)
{
    if (revealClock == 0)
        return;
    revealClock += g_frameTime;
    if (revealClock < 2000)
        return;
    if (stamp) {
        GPainter painter;
        painter.setColor(1.0f, 1.0f, 1.0f, 1.0f);
        drawPicture(stampTexture, drawLeft, drawBottom, drawWidth, drawHeight);
    }
    if (!stampTexture.isNull())
        stampTexture.setOwnsTexture(true);
    stampTexture.clear();
    revealClock = 0;
}

void HiddenArea::draw()
{
    if (revealClock == 0)
        return;
    GPainter painter;
    painter.setColor(1.0f, 1.0f, 1.0f, float(revealClock) * 0.0005f);
    drawPicture(fadeTexture, drawLeft, drawBottom, drawWidth, drawHeight);
}

void Ceiling::draw()
{
    GPainter painter;
    painter.setColor(1.0f, 1.0f, 1.0f, 1.0f);
    drawPicture(roofTexture, drawLeft, drawBottom, drawWidth, drawHeight);
}

void Ceiling::drawShadow()
{
    GPainter painter;
    painter.setColor(g_shadowColor);
    drawPicture(shadowTexture, drawLeft, drawBottom, drawWidth, drawHeight);
}

void Wall::setOpen(bool open)
{
    if (closed != uint8_t(open))
        return;
    closed = open ? 0 : 1;
    if (!open || hiddenArea.isEmpty())
        return;
    HiddenArea *area = g_hiddenAreas.value(hiddenArea, nullptr);
    if (area && !area->stampTexture.isNull())
        area->revealClock = 1;
}

bool Map::buildTextures()
{
    GPainter painter;
    // The ceilings' and hidden areas' pictures, counted before they are made.
    int64_t piecePixels = 0;
    const auto spend = [&piecePixels, this](int64_t pixels) {
        piecePixels += pixels;
        if (piecePixels <= MaxPiecePixels)
            return true;
        consolePrint(QStringLiteral("   maps/%1.map: its ceilings and hidden areas need more than %2 pixels of pictures")
                         .arg(name).arg(MaxPiecePixels));
        return false;
    };
    const auto pixelsOf = [](const GImage &image) { return int64_t(image.width()) * image.height(); };

    // 1. The ground picture, drawn once into its render target.
    if (savedGround.isEmpty()) {
        GImage ground;
        if (!ground.load(groundTextureFile, true)) {
            consolePrint(QStringLiteral("   %1: the ground image cannot be read").arg(groundTextureFile));
            return false;
        }
        for (Ceiling *c : qAsConst(g_ceilings)) {
            // Only the part of the rectangle that lies on the picture.
            const QRect piece = pixelRect(c->x, c->y, c->w, c->h).intersected(ground.image().rect());
            c->image = GImage();
            c->image.load(c->mask, true);
            // The roof, and the shadow made later at half the mask's size.
            if (!spend(int64_t(piece.width()) * piece.height() + pixelsOf(c->image) / 4))
                return false;
            GImage roof(ground.image().copy(piece));
            roof.setAlphaFromImage(c->image, 1.0f);
            c->roofTexture = GTexture(roof, 2);
        }
        groundImageWidth = ground.width();
        groundImageHeight = ground.height();
        g_groundTarget = GTexture(groundImageWidth, groundImageHeight, 0);
        if (g_groundTarget.isNull())
            g_groundTarget = GTexture(groundImageWidth, groundImageHeight, 2);
        if (g_groundTarget.isNull()) {
            consolePrint(QStringLiteral("   cannot make the ground render target (%1 x %2)")
                             .arg(groundImageWidth).arg(groundImageHeight));
            return false;
        }
        painter.setTarget(g_groundTarget);
        painter.setBlendMode(0);
        GTexture picture(ground, 0);
        painter.setColor(1.0f, 1.0f, 1.0f, 1.0f);
        painter.drawTexture(0, 0, groundImageWidth, groundImageHeight, picture);
        if (!picture.isNull())
            picture.setOwnsTexture(true);
        picture.clear();
        painter.setTarget(GTexture::nullTexture());
    } else {
        g_groundTarget = GTexture(groundImageWidth, groundImageHeight, 0);
        if (g_groundTarget.isNull() || !g_groundTarget.renderFrom(savedGround)) {
            consolePrint(QStringLiteral("   cannot restore the ground render target"));
            return false;
        }
    }

    // 2. Ground pixels per 16.16 unit.
    groundScaleX = float(g_groundTarget.width()) / float(worldWidth - ((2 * Border) << 16));
    groundScaleY = float(g_groundTarget.height()) / float(worldHeight - ((2 * Border) << 16));

    // 3. What is stamped into the ground is made in the ground target.
    painter.setTarget(g_groundTarget);
    if (g_mapHooks.buildStampTextures)
        g_mapHooks.buildStampTextures();
    for (HiddenArea *a : qAsConst(g_hiddenAreas)) {
        a->image = GImage(a->texture, a->mask);
        // Stamped, and shown while it fades.
        if (!spend(2 * pixelsOf(a->image))) {
            painter.setTarget(GTexture::nullTexture());
            return false;
        }
        a->stampTexture = GTexture(a->image, 2);
        if (!a->fadeTexture.isNull())
            a->image = GImage();
    }

    // 4. The fading pictures are drawn on screen.
    painter.setTarget(GTexture::nullTexture());
    for (HiddenArea *a : qAsConst(g_hiddenAreas)) {
        if (a->image.isNull())
            continue;
        a->fadeTexture = GTexture(a->image, 2);
        a->image = GImage();
    }

    // 5. The shadow pass target, its light sprites and the ceilings' shadows.
    g_shadowTarget = GTexture(512, 512, 3);
    if (g_shadowTarget.isNull()) {
        consolePrint(QStringLiteral("   cannot make the shadow render target"));
        return false;
    }
    painter.setTarget(g_shadowTarget);
    if (g_mapHooks.buildLightSprites)
        g_mapHooks.buildLightSprites();
    for (Ceiling *c : qAsConst(g_ceilings)) {
        GImage shadow;
        if (shadow.load(c->mask, true)) {
            shadow = GImage(shadow.image().scaled(shadow.width() / 2, shadow.height() / 2, Qt::IgnoreAspectRatio,
                                                  Qt::SmoothTransformation));
            shadow.setAlphaFromIntensity(1.0f);
            shadow.fillWhite();
        }
        c->shadowTexture = GTexture(shadow, 2);
        c->image = GImage();
    }

    // 6.
    painter.setTarget(GTexture::nullTexture());
    return true;
}

void Map::releaseTextures()
{
    if (!g_groundTarget.isNull()) {
        if (g_mapHooks.releaseStampTextures)
            g_mapHooks.releaseStampTextures();
        for (HiddenArea *a : qAsConst(g_hiddenAreas))
            dropTargetTexture(a->stampTexture);
        destroyTarget(g_groundTarget);
    }
    if (!g_shadowTarget.isNull()) {
        if (g_mapHooks.releaseLightSprites)
            g_mapHooks.releaseLightSprites();
        for (Ceiling *c : qAsConst(g_ceilings))
            dropTargetTexture(c->shadowTexture);
        destroyTarget(g_shadowTarget);
    }
}

void Map::reloadTextures()
{
    savedGround = QByteArray();
    if (!g_groundTarget.isNull())
        savedGround = g_groundTarget.readPixels();
    releaseTextures();
}

void Map::drawGround()
{
    if (!cells || g_groundTarget.isNull())
        return;
    GPainter painter;
    painter.setColor(1.0f, 1.0f, 1.0f, 1.0f);
    painter.drawTexture(groundX, groundY, groundWidth, groundHeight, g_groundTarget);
}
