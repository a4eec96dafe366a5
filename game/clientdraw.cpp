// The in-game drawing: the world through the camera that follows the
// player's soldier (ground, hidden areas, five layers of objects and
// effects, ceilings, the light pass), then the heads-up display, the
// message lines and the mission message; the crosshair cursor; and the
// mouse aim through the inverse of the same view.
//
// Drawing reads the world only.

#include "game/client.h"

#include "engine/application.h"
#include "engine/clock.h"
#include "engine/codec.h"
#include "engine/events.h"
#include "engine/painter.h"
#include "engine/widgets/textview.h"
#include "game/hud.h"
#include "game/lightmultiply.h"
#include "game/personlogo.h"
#include "game/viewtransform.h"
#include "world/clocks.h"
#include "world/effect.h"
#include "world/game.h"
#include "world/gun.h"
#include "world/item.h"
#include "world/map.h"
#include "world/mapground.h"
#include "world/resources.h"
#include "world/trooper.h"
#include "world/worldobject.h"

#include <QCoreApplication>
#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr float RadiansToDegrees = 57.29578f;
constexpr int TurnPeriod = 3000; // ms of game time per turn of the HUD sprites

// The mission message: its view and portrait, and how long it stays.
constexpr int MissionViewX = 700, MissionViewY = 200, MissionViewW = 2000, MissionViewH = 400;
constexpr int PortraitSize = 380;
constexpr int32_t MissionBaseMs = 5500;

// The HUD's rows and boxes (drawing space, y downward).
constexpr int BarHeight = 150;
constexpr int IconBox = 150;
constexpr int BarBody = 800;
constexpr int EndCap = 60;
constexpr int FillWidth = 820;
constexpr int FillInset = 40; // the fill's distance from the bar's top and bottom
constexpr int HealthX = 480, SpecialX = 2500, BarY = 2680;

QString trClient(const char *text)
{
    return QCoreApplication::translate("Client", text);
}

void drawPiece(int piece, float x, float y, float w, float h)
{
    GPainter().drawTexture(int(std::lround(x)), int(std::lround(y)), int(std::lround(w)), int(std::lround(h)),
                           g_hudPieces[piece]);
}

// A piece of the given size centred at (x, y), turned by degrees.
void drawTurning(int piece, float x, float y, float size, float degrees)
{
    const GTexture &t = g_hudPieces[piece];
    if (t.isNull())
        return;
    const float h = size * 0.5f;
    const float c = std::cos(degrees / RadiansToDegrees), s = std::sin(degrees / RadiansToDegrees);
    // Corners: top-left, bottom-left, bottom-right, top-right.
    const float cx[4] = {-h, -h, h, h}, cy[4] = {-h, h, h, -h};
    float p[8];
    for (int i = 0; i < 4; ++i) {
        p[2 * i] = x + cx[i] * c - cy[i] * s;
        p[2 * i + 1] = y + cx[i] * s + cy[i] * c;
    }
    GPainter().drawTexture(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], t);
}

float turnDegrees()
{
    return float(g_gameTime % TurnPeriod) * 360.0f / float(TurnPeriod);
}

GColor itemColour(int32_t code)
{
    static const GColor colours[ItemEntries] = {
        GColor(1.0f, 0.5f, 0.5f, 1.0f), GColor(0.5f, 0.5f, 1.0f, 1.0f), GColor(1.0f, 1.0f, 0.5f, 1.0f),
        GColor(1.0f, 0.5f, 1.0f, 1.0f), GColor(0.5f, 1.0f, 1.0f, 1.0f)};
    return colours[std::clamp(code, 0, ItemEntries - 1)];
}

void clientCursor()
{
    if (g_client)
        g_client->drawCursor();
}

} // namespace

// --- the mission message ------------------------------------------------------------------

void Client::createMissionView()
{
    // The page's cursor, which its children take when they are made: over
    // the message the crosshair stays.
    cursorDraw = clientCursor;
    // The view only shows text: the mouse passes through it to the page (a
    // fire click over the message must still fire).
    m_missionView = new GTextView(this, NoMouse | NoFocus | Hidden);
    m_missionView->setHScrollBarMode(GScrollView::AlwaysOff);
    m_missionView->setVScrollBarMode(GScrollView::AlwaysOff);
    m_missionView->setMargins(0, 0, 0, 0);
    m_missionView->textWidth = 100;
    m_missionView->textHeight = 80;
    m_missionView->setGeometry(MissionViewX, MissionViewY, MissionViewW, MissionViewH);
    m_missionView->viewport()->setFlag(NoMouse | NoFocus);
    for (GWidget *child : m_missionView->childWidgets())
        child->setFlag(NoMouse | NoFocus);
    m_missionView->viewport()->textWidth = 100;
    m_missionView->viewport()->textHeight = 80;
}

void Client::showMissionMessage(int32_t kind, const QString &text)
{
    if (kind != 0)
        return;
    // The picture is the followed soldier's person logo in his colour
    // (none without a soldier).
    const Trooper *unit = followedTrooper();
    const bool person = unit && unit->person >= 0 && unit->person < PersonFamilyCount;
    m_portrait = person ? personLogo(unit->person) : GTexture();
    m_logoColour = unit ? unit->color : GColor(1.0f, 1.0f, 1.0f, 1.0f);
    m_missionView->setText(text);
    m_missionShown = true;
    placeMissionView();
    m_missionStart = g_gameTime;
    m_missionLength = int32_t(text.size());
}

void Client::placeMissionView()
{
    if (!m_missionView)
        return;
    if (m_missionShown && !m_windowsShown)
        m_missionView->show();
    else
        m_missionView->hide();
}

int32_t Client::missionMessageEnd() const
{
    return m_missionStart + MissionBaseMs + m_missionLength / 10;
}

void Client::clearMissionMessage()
{
    m_missionShown = false;
    m_portrait = GTexture();
    if (m_missionView) {
        m_missionView->setText(QString());
        m_missionView->hide();
    }
}

void Client::drawMissionMessage()
{
    if (!m_missionShown)
        return;
    // The length in characters at 0.1 ms each, in whole milliseconds.
    if (int64_t(g_gameTime) - int64_t(m_missionStart) > int64_t(MissionBaseMs) + m_missionLength / 10) {
        clearMissionMessage();
        return;
    }
    // The pause windows, while out, lie where the message goes: it waits
    // (its time stands still with the game's).
    if (m_windowsShown)
        return;
    GPainter painter;
    painter.setBlendMode(2);
    painter.setColor(0.0f, 0.0f, 0.0f, 0.5f);
    painter.fillRect(MissionViewX - PortraitSize - 40, MissionViewY - 10, MissionViewW + PortraitSize + 50,
                     MissionViewH + 20);
    const int x = MissionViewX - PortraitSize - 30, y = MissionViewY + (MissionViewH - PortraitSize) / 2;
    painter.setColor(m_logoColour);
    if (!m_portrait.isNull())
        painter.drawTexture(x, y, PortraitSize, PortraitSize, m_portrait);
}

// --- the view -------------------------------------------------------------------------

Trooper *Client::followedTrooper() const
{
    return followedUnit ? trooperById(followedUnit) : nullptr;
}

ViewTransform Client::view() const
{
    // The ground's bottom edge shows above the HUD's bars, so that a soldier
    // there is not drawn under them.
    return ViewTransform::make(viewScale, cameraX, cameraY, currentMapRect(), ViewTransform::Height - BarY);
}

void Client::worldPointAt(int x, int y, int32_t &worldX, int32_t &worldY) const
{
    const ViewTransform v = view();
    worldX = v.worldX(double(x));
    worldY = v.worldY(double(y));
}

void Client::mouseMoveEvent(GMouseEvent *event)
{
    if (running && g_map.loaded()) {
        int32_t x = 0, y = 0;
        worldPointAt(event->pos().x(), event->pos().y(), x, y);
        aimAt(x, y); // its builder applies the guards
    }
    event->ignore();
}

namespace {

// The part of the world the view shows, widened by a margin (16.16).
struct WorldBox {
    int64_t left, bottom, right, top;
    WorldBox(const ViewTransform &v, int64_t margin)
        : left(int64_t(v.worldX(0.0)) - margin),
          bottom(int64_t(v.worldY(double(ViewTransform::Height))) - margin),
          right(int64_t(v.worldX(double(ViewTransform::Width))) + margin),
          top(int64_t(v.worldY(0.0)) + margin)
    {
    }
    // Off the view: only objects whose pictures stay near them are left
    // out; a projectile's trail may reach across the view from afar.
    bool leavesOut(const WorldObject *o) const
    {
        return !(o->flags & ObjProjectile) && (o->x < left || o->x > right || o->y < bottom || o->y > top);
    }
};

// While one lives, the painter leaves out the world's quads that lie wholly
// outside the view (with a margin of a cell for the filter and rounding).
class ViewCull {
public:
    explicit ViewCull(const ViewTransform &v)
    {
        const WorldBox box(v, CullMargin);
        GPainter().setCullRect(float(box.left), float(box.bottom), float(box.right), float(box.top));
    }
    ~ViewCull() { GPainter().clearCullRect(); }
    ViewCull(const ViewCull &) = delete;
    ViewCull &operator=(const ViewCull &) = delete;

private:
    static constexpr int64_t CullMargin = int64_t(1) << 16;
};

// The distance in world units that keeps two quads of the world apart
// on the screen and in the light map: a drawing unit, 0.1 to 0.5 pixels at
// every window size, far above the renderer's rounding of corners.
float mergeGap(const ViewTransform &v)
{
    return 1.0f / v.s;
}

// The light map's coverage: the view in world units, cut into the
// multiply's cells, with a margin of two of the map's texels (the filtered
// reads of the multiply reach one texel across).
GCoverage lightCoverage(const ViewTransform &v)
{
    const float texelX = float(ViewTransform::Width) / float(std::max(g_shadowTarget.width(), 1));
    const float texelY = float(ViewTransform::Height) / float(std::max(g_shadowTarget.height(), 1));
    return GCoverage(float(v.worldX(0.0)), float(v.worldY(0.0)), float(v.worldX(double(ViewTransform::Width))),
                     float(v.worldY(double(ViewTransform::Height))), LightColumns, LightRows,
                     2.0f * std::max(texelX, texelY) / v.s);
}

// How far beyond the view an object's picture may reach: a body and its
// shadow, and in the light pass the longest light (the flashlight's cone).
constexpr int64_t DrawMargin = int64_t(40) << 16;
constexpr int64_t LightMargin = int64_t(120) << 16;
// How far a picture of something on the map (a body, a blast) may reach
// beyond the map's edge.
constexpr int64_t PictureReach = int64_t(10) << 16;

// Every visible object of a layer near the view, walked through the
// layer's chain, with the painter's transform moved to its position.
template <class Pass>
void drawLayerObjects(int32_t layer, const WorldBox &box, Pass pass)
{
    GPainter painter;
    const GTransform2D outer = painter.transform();
    for (int32_t id = g_layerLists[layer].head; id;) {
        WorldObject *o = objectById(id);
        if (!o)
            break;
        id = o->layerNext;
        if (!o->visible || box.leavesOut(o))
            continue;
        GTransform2D at = outer;
        at.translate(float(o->x), float(o->y));
        painter.setTransform(at);
        pass(o);
    }
    painter.setTransform(outer);
}

} // namespace

void Client::paintEvent(QPaintEvent *)
{
    GPainter painter;
    if (!running || !g_map.loaded())
        return;
    // The camera follows the soldier; without one it stays where it was.
    if (const Trooper *unit = followedTrooper()) {
        cameraX = unit->x;
        cameraY = unit->y;
    }
    const ViewTransform v = view();
    // The light map goes first: the renderer fills its target while the
    // world's quads are laid out, and it is ready when the multiply reads it.
    std::optional<GCoverage> lit;
    if ((drawPasses & PassLight) && !g_shadowTarget.isNull()) {
        lit.emplace(lightCoverage(v));
        drawLightMap(v, *lit);
    }
    drawWorld(v);
    // The renderer starts on the world while the multiply and the HUD are
    // laid out.
    glFlush();
    if (lit)
        multiplyByLight(v, *lit);
    if (!(drawPasses & PassHud))
        return;
    // The HUD's pieces share one atlas: runs of them take one draw each.
    GSpriteBatch batch(1.0f);
    drawHud();
    drawMessages();
    drawMissionMessage();
}

void Client::drawWorld(const ViewTransform &v)
{
    glPushMatrix();
    v.apply();
    {
        GSpriteBatch batch(mergeGap(v));
        const ViewCull cull(v);
        const bool ground = drawPasses & PassGround;
        if (ground) {
            g_map.drawGround();
            for (HiddenArea *area : qAsConst(g_hiddenAreas))
                area->draw();
        }
        for (int32_t layer = 0; layer < LayerCount; ++layer) {
            drawObjectLayer(layer, v);
            if (drawPasses & PassEffects)
                drawEffectLayer(layer);
        }
        if (ground)
            for (Ceiling *ceiling : qAsConst(g_ceilings))
                ceiling->draw();
    }
    glPopMatrix();
}

void Client::drawObjectLayer(int32_t layer, const ViewTransform &v)
{
    const bool shadows = g_shadows != 0 && (drawPasses & PassShadows);
    const bool bodies = drawPasses & PassObjects;
    if (!shadows && !bodies)
        return;
    drawLayerObjects(layer, WorldBox(v, DrawMargin), [shadows, bodies](WorldObject *o) {
        if (shadows)
            o->drawUnder();
        if (!bodies)
            return;
        // Projectiles turn their own sprites and lay trails along their
        // flight; every other object is drawn turned by its heading.
        if (!(o->flags & ObjProjectile))
            GPainter().rotate(o->heading);
        o->draw();
    });
}

void Client::drawLightMap(const ViewTransform &v, GCoverage &lit)
{
    GPainter painter;
    painter.setTarget(g_shadowTarget);
    // The light map starts at the ambient light, the shadow colour; the
    // over-passes add their lights, the ceilings lay their shadows, and the
    // coverage learns which cells of the view they reached.
    glClearColor(g_shadowColor.r, g_shadowColor.g, g_shadowColor.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glScalef(float(g_shadowTarget.width()) / float(ViewTransform::Width),
             float(g_shadowTarget.height()) / float(ViewTransform::Height), 1.0f);
    v.apply();
    painter.setCoverage(&lit);
    {
        GSpriteBatch batch(mergeGap(v));
        const ViewCull cull(v);
        const WorldBox box(v, LightMargin);
        for (int32_t layer = 0; layer < LayerCount; ++layer)
            drawLayerObjects(layer, box, [](WorldObject *o) { o->drawOver(); });
        drawEffectsOver();
        for (Ceiling *ceiling : qAsConst(g_ceilings))
            ceiling->drawShadow();
    }
    painter.setCoverage(nullptr);
    painter.setTarget(GTexture());
}

void Client::multiplyByLight(const ViewTransform &v, const GCoverage &lit)
{
    // The screen times the light map over the map and as far beyond its
    // edges as a picture of something on it can reach, so that all that is
    // drawn lies in the same light: the whole view once the map fills it.
    // Only the black around a small map is left out. The map holds the
    // ambient shadow colour already: lights keep their colours.
    const auto clampX = [](double x) { return std::clamp(x, 0.0, double(ViewTransform::Width)); };
    const auto clampY = [](double y) { return std::clamp(y, 0.0, double(ViewTransform::Height)); };
    const int x0 = int(std::floor(clampX(v.screenX(-PictureReach))));
    const int x1 = int(std::ceil(clampX(v.screenX(int64_t(g_map.worldWidth) + PictureReach))));
    const int y0 = int(std::floor(clampY(v.screenY(int64_t(g_map.worldHeight) + PictureReach))));
    const int y1 = int(std::ceil(clampY(v.screenY(-PictureReach))));
    if (x1 <= x0 || y1 <= y0)
        return;
    multiplyByLightMap(g_shadowTarget, QRect(x0, y0, x1 - x0, y1 - y0), &lit,
                       storedColour(GColor(g_shadowColor.r, g_shadowColor.g, g_shadowColor.b, 1.0f)));
}

// --- the heads-up display ------------------------------------------------------------------

void Client::drawBar(int x, int y, bool iconLeft, float fill, const GColor &colour, int icon)
{
    GPainter painter;
    const int half = BarHeight / 2;
    // The frame: end cap, body halves and icon box, the icon box on the
    // side the bar starts from.
    const int bodyX = iconLeft ? x + IconBox : x + EndCap;
    const int capX = iconLeft ? bodyX + BarBody - 10 : x;
    const int boxX = iconLeft ? x : bodyX + BarBody + 10;
    const int fillX = iconLeft ? x + 120 : x + 70;
    painter.setColor(1.0f, 1.0f, 1.0f, 1.0f);
    drawPiece(HudBarUpper, float(bodyX), float(y), float(BarBody), float(half));
    drawPiece(HudBarLower, float(bodyX), float(y + half), float(BarBody), float(half));
    drawPiece(HudBarEnd, float(capX), float(y), float(EndCap), float(BarHeight));
    const float f = std::clamp(fill, 0.0f, 1.0f);
    if (f > 0.0f) {
        const float width = float(FillWidth) * f;
        painter.setColor(colour);
        drawPiece(HudFill, float(fillX), float(y + FillInset), width, float(BarHeight - 2 * FillInset));
        drawPiece(HudFillEnd, float(fillX) + width - float(EndCap) / 2, float(y + FillInset),
                  float(EndCap), float(BarHeight - 2 * FillInset));
    }
    painter.setColor(1.0f, 1.0f, 1.0f, 1.0f);
    drawPiece(HudIconBox, float(boxX), float(y), float(IconBox), float(IconBox));
    drawPiece(icon, float(boxX + 25), float(y + 25), float(IconBox - 50), float(IconBox - 50));
}

void Client::drawHud()
{
    GPainter painter;
    const GFont hudFont = font;
    painter.setFont(hudFont);
    painter.setBlendMode(2);
    const Trooper *unit = followedTrooper();
    if (unit) {
        // Health, capped at the maximum; a turning star above it.
        const float maxHealth = std::max(1.0f, unit->maxHealth());
        if (unit->health != 0.0f) {
            const float f = std::min(unit->health / maxHealth, 1.0f);
            drawBar(HealthX, BarY, false, f, GColor(std::min(1.0f, 2.0f * (1.0f - f)), f, 0.0f, 1.0f), HudHealthIcon);
            if (unit->health > maxHealth) {
                painter.setColor(0.6f, 1.0f, 0.6f, 1.0f);
                drawTurning(HudTurning, 1425.0f, 2755.0f, 150.0f, turnDegrees());
            }
        }
        // The element ability and adrenalin, marked ready while they can be
        // set off (never for a dead soldier).
        const bool alive = unit->health != 0.0f;
        const int32_t fire = unit->perkLevel[PerkFire], poison = unit->perkLevel[PerkPoison],
                      freeze = unit->perkLevel[PerkFreeze];
        if (fire > 0 || poison > 0 || freeze > 0) {
            const GColor tint(std::min(1.0f, 0.2f + 0.6f * float(fire)), std::min(1.0f, 0.2f + 0.6f * float(poison)),
                              std::min(1.0f, 0.2f + 0.6f * float(freeze)), 1.0f);
            const int icon = fire > 0 ? HudFireIcon : poison > 0 ? HudPoisonIcon : HudFreezeIcon;
            drawBar(SpecialX, BarY, true, unit->elementCharge, tint, icon);
            if (alive && unit->elementCharge == 1.0f && !unit->elementActive) {
                painter.setColor(tint);
                drawTurning(HudTurning, 2575.0f, 2755.0f, 150.0f, turnDegrees());
                painter.setColor(1.0f, 1.0f, 1.0f, 1.0f);
                painter.setFontSize(120, 60);
                painter.drawText(QRect(SpecialX + IconBox, BarY, BarBody, BarHeight), trClient("special"),
                                 Qt::AlignCenter);
            }
        }
        if (unit->perkLevel[PerkAdrenalin] > 0) {
            const GColor colour(0.8f, 0.2f, 0.6f, 1.0f);
            drawBar(SpecialX, BarY + BarHeight, true, unit->adrenalinCharge, colour, HudAdrenalinIcon);
            if (alive && unit->adrenalinCharge == 1.0f && !unit->adrenalinActive) {
                painter.setColor(colour);
                drawTurning(HudTurning, 2575.0f, 2905.0f, 150.0f, turnDegrees());
                painter.setColor(1.0f, 1.0f, 1.0f, 1.0f);
                painter.setFontSize(120, 60);
                painter.drawText(QRect(SpecialX + IconBox, BarY + BarHeight, BarBody, BarHeight),
                                 trClient("adrenalin"), Qt::AlignCenter);
            }
        }
        // Grenades and the rounds of the weapon in hand.
        painter.setColor(1.0f, 1.0f, 1.0f, 1.0f);
        drawPiece(HudGrenadeIcon, 2315.0f, 2730.0f, 120.0f, 120.0f);
        painter.setFontSize(60, 80);
        painter.drawText(QRect(2250, 2860, 250, 80), QString::number(unit->grenades), Qt::AlignCenter);
        // The gun in hand, its picture above its rounds.
        if (const Gun *gun = unit->selectedGun()) {
            const GunRow *row = gunRow(gun->kind);
            if (row && row->textureIndex >= 0 && row->textureIndex < GunTextureCount)
                painter.drawTexture(1520, 2715, 250, 125, g_itemArt.weapons[row->textureIndex]);
        }
        const int32_t rounds = unit->selectedSlot != 0 ? unit->ammo(unit->selectedSlot) : -1;
        if (rounds >= 0)
            painter.drawText(QRect(1570, 2860, 150, 80), QString::number(rounds), Qt::AlignCenter);
        // The timed items, one row each above the health bar; a dead
        // soldier's stand still and no longer count. The pause windows,
        // while out, lie where the rows go (and the times stand still).
        int row = 0;
        for (int i = 0; alive && !m_windowsShown && i < ItemEntries; ++i) {
            const int32_t code = unit->itemCode[i];
            if (code < 0 || code >= ItemEntries || unit->itemTime[i] <= 0)
                continue;
            const float f = std::min(1.0f, float(unit->itemTime[i]) / float(g_itemDurations[code]));
            const int y = BarY - 90 - row * 80;
            painter.setColor(1.0f, 1.0f, 1.0f, 1.0f);
            drawPiece(HudStimpackIcon + code, float(HealthX), float(y), 70.0f, 70.0f);
            painter.setColor(itemColour(code));
            drawPiece(HudFill, float(HealthX + 90), float(y + 15), 620.0f * f, 40.0f);
            ++row;
        }
    }
    painter.setColor(1.0f, 1.0f, 1.0f, 1.0f);
    painter.setFontSize(60, 80);
    if (showFPS && gApp)
        painter.drawText(QRect(3300, 30, 650, 80), QStringLiteral("FPS %1").arg(double(gApp->fps), 0, 'f', 1),
                         Qt::AlignRight | Qt::AlignTop);
    if (showTimer)
        painter.drawText(QRect(50, 30, 900, 80), trClient("time") + QStringLiteral(" ") + formatPlayTime(g_gameTime),
                         Qt::AlignLeft | Qt::AlignTop);
    if (showFrags)
        painter.drawText(QRect(50, 110, 900, 80),
                         trClient("frags") + QStringLiteral(" ") + QString::number(unit ? unit->kills : 0),
                         Qt::AlignLeft | Qt::AlignTop);
}

// Below the mission message, above the item timers, and left of where a
// replay's controls stand.
const QRect Client::MessageArea(QPoint(50, 650), QPoint(3249, 2199));

QRect Client::messageArea() const
{
    return m_windowsShown && !pausedMessageArea.isEmpty() ? pausedMessageArea : MessageArea;
}

void Client::drawMessages()
{
    expireMessages();
    if (m_messages.isEmpty())
        return;
    GPainter painter;
    painter.setBlendMode(2);
    const GFont &lineFont = messageFont.isEmpty() ? font : messageFont;
    const QRect area = messageArea();
    // A row is never taller than the area (the room beside the pause
    // windows is lower than the largest size a player may set).
    const int size = std::max(1, std::min(messageFontSize, area.height()));
    painter.setFont(lineFont);
    painter.setFontSize(size, size);
    // Every line's rows, wrapped to the area's width, oldest first.
    struct Row {
        QByteArray text;
        float alpha;
    };
    QVector<Row> rows;
    const float room = float(area.width()) / float(size);
    for (const HudMessage &m : qAsConst(m_messages))
        for (const QByteArray &row : wrapLines(toCp1251(m.text), lineFont, room))
            rows.append({row, messageAlpha(m)});
    const int fit = std::max(1, area.height() / size);
    int y = area.top();
    for (int i = std::max(0, int(rows.size()) - fit); i < rows.size(); ++i) {
        painter.setColor(1.0f, 1.0f, 1.0f, rows[i].alpha);
        painter.drawString(area.left(), y, rows[i].text);
        y += size;
    }
}

// --- the cursor ----------------------------------------------------------------------------

void Client::drawCursor()
{
    if (mode == ReplayMode || !running) {
        if (gApp && gApp->defaultCursorDraw && gApp->defaultCursorDraw != clientCursor)
            gApp->defaultCursorDraw();
        return;
    }
    // Three segments turning once a second and a half around the aim,
    // spread by how unsteady the soldier's aim is.
    const Trooper *unit = followedTrooper();
    const float spread = unit ? std::clamp(1.0f - unit->sharpness, 0.0f, 1.0f) : 0.0f;
    const float radius = 70.0f + 330.0f * spread;
    const float turn = float(Clock::now() % 1500) * 360.0f / 1500.0f;
    GPainter painter;
    painter.setColor(1.0f, 1.0f, 1.0f, 1.0f);
    if (!g_cursorArt.frames[0].isNull())
        painter.drawTexture(-60, -60, 120, 120, g_cursorArt.frames[int(Clock::now() / 40 % 32)]);
    const GTexture &segment = g_cursorArt.segment;
    if (segment.isNull())
        return;
    for (int k = 0; k < 3; ++k) {
        glPushMatrix();
        glRotatef(turn + 120.0f * float(k), 0.0f, 0.0f, 1.0f);
        painter.drawTexture(-25, -int(radius) - 90, 50, 90, segment);
        glPopMatrix();
    }
}
