// The effect kinds: how each moves, draws and ends. Everything random here
// comes from effectRandom, in constructors and updates only (never in a
// draw): effects shape only the picture, the same in a game and its replay.

#include "world/effectkinds.h"

#include "engine/painter.h"
#include "engine/texture.h"
#include "world/box.h"
#include "world/clocks.h"
#include "world/effectrandom.h"
#include "world/game.h"
#include "world/geometry.h"
#include "world/gunfx.h"
#include "world/itemdraw.h"
#include "world/map.h"
#include "world/resources.h"
#include "world/worldobject.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// One cell in 16.16 units; sizes below are given in cells and multiplied by this.
constexpr float Cell = 65536.0f;
// Fall of flying drops, casings and splinters: vertical speed lost per ms.
constexpr float Gravity = 0.01f;
// A bounce weaker than this leaves a casing or splinter lying.
constexpr float RestSpeed = 0.3f;
// Casings and splinters that never come to rest still end.
constexpr int32_t LongestFlight = 5000;

float rand01()
{
    // A value from 0 to 0.999 in steps of 0.001, from one effectRandom draw.
    return float(effectRandom() % 1000) * 0.001f;
}

// Moves an effect by its velocity over the frame, without wall tests.
void drift(Effect &e)
{
    // Used by effects without both EffectMoves and EffectCollides, which the base update leaves in
    // place; the step is truncated like the base movement's.
    e.x = truncToInt(double(e.x) + double(truncToInt(double(e.vx) * g_frameTime)));
    e.y = truncToInt(double(e.y) + double(truncToInt(double(e.vy) * g_frameTime)));
}

GColor withAlpha(const GColor &c, float alpha)
{
    // alpha == alpha is false only for NaN, which gives full transparency; other values are
    // clamped to 0..1 and scale the colour's own alpha.
    return GColor(c.r, c.g, c.b, c.a * (alpha == alpha ? std::clamp(alpha, 0.0f, 1.0f) : 0.0f));
}

// The texture on a quad centred at (cx, cy) of the local frame (16.16 units,
// y upward), half-sizes hw x hh, turned by turn.
void sprite(const GTexture &texture, int mode, const GColor &colour, float cx, float cy, float hw, float hh,
            float turn = 0.0f)
{
    drawSprite(texture, cx, cy, hw, hh, turn, colour, mode);
}

// A band of the half-width from (x0, y0) to (x1, y1) of the local frame.
void beam(const GTexture &texture, int mode, const GColor &colour, float x0, float y0, float x1, float y1,
          float halfWidth)
{
    // The quad is centred on the midpoint, half as long as the segment and turned to its angle:
    // (0,0) to (0,2 cells) gives centre (0,1 cell), half-length 1 cell and turn pi/2. A zero or
    // NaN length draws nothing.
    const float dx = x1 - x0, dy = y1 - y0;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.0f))
        return;
    sprite(texture, mode, colour, (x0 + x1) * 0.5f, (y0 + y1) * 0.5f, length * 0.5f, halfWidth,
           std::atan2(dy, dx));
}

// Stamps a texture into the ground at a world position while the tick
// stamps; the tick has put the origin at g_effectStampOrigin.
void stampAt(const GTexture &texture, int mode, const GColor &colour, int32_t wx, int32_t wy, float half,
             float turn)
{
    if (!g_stampGround || texture.isNull() || !worldCanDraw())
        return;
    const StampOrigin &o = g_effectStampOrigin;
    // Turns the world offset by minus the origin's angle: with origin angle pi/2 and a point one
    // cell east, c = 0 and s = -1, so the local position is (0, -1 cell). The sprite's turn loses
    // the same angle.
    const float dx = float(double(wx) - double(o.x)), dy = float(double(wy) - double(o.y));
    const float c = std::cos(-o.angle), s = std::sin(-o.angle);
    sprite(texture, mode, colour, dx * c - dy * s, dx * s + dy * c, half, half, turn - o.angle);
}

// A light of the half-size (cells) in the colour, in the shadow pass.
void light(const GColor &colour, float halfCells, float cx = 0.0f, float cy = 0.0f)
{
    const float half = halfCells * Cell;
    sprite(g_lightSprites.glow, 4, colour, cx, cy, half, half);
}

void setVelocity(Effect &e, float angle, float speed)
{
    e.vx = speed * std::cos(angle);
    e.vy = speed * std::sin(angle);
}

float spinRate(int steps)
{
    // Magnitude 0.002 to 0.002 + (steps - 1) * 0.001 rad per ms (0.002..0.009 for 8), with a
    // random sign; it uses two draws.
    const float rate = 0.002f + float(effectRandom() % steps) * 0.001f;
    return (effectRandom() % 2) ? rate : -rate;
}

// A landing of a bouncing flier (casing, splinter): true when it comes to
// rest.
bool bounceOnGround(Effect &e, Flight &flight, float *spin)
{
    // Runs once step() reports the ground: the height is reset to 0, the vertical speed is turned
    // upward at 60 % and the ground speed is cut to 60 %. It rests when the new upward speed is
    // under RestSpeed or NaN: landing at -1.0 bounces at 0.6, while a later -0.4 gives 0.24 and
    // rests.
    flight.height = 0.0f;
    flight.verticalSpeed *= -0.6f;
    e.vx *= 0.6f;
    e.vy *= 0.6f;
    if (spin && std::fabs(e.vx) + std::fabs(e.vy) > 1000.0f)
        *spin = spinRate(12);
    return !(flight.verticalSpeed >= RestSpeed);
}

} // namespace

int32_t effectJitter(int32_t n)
{
    // 0 for n <= 0; otherwise n values centred on zero, so n = 5 gives -2..2 and n = 4 gives
    // -2..1.
    if (n <= 0)
        return 0;
    return effectRandom() % n - n / 2;
}

bool effectLevelAllows()
{
    // Level 0 or less never allows and 5 or more always does, without a draw. Levels 1 to 4 draw
    // once and allow with chance level/4, so level 4 also always allows.
    if (g_effectsLevel <= 0)
        return false;
    return g_effectsLevel >= 5 || effectRandom() % 4 < g_effectsLevel;
}

bool Flight::step()
{
    // The height rises by the speed, then the speed falls by gravity: height 100 and speed 1 over
    // 16 ms give height 116 and speed 0.84. Returns true once the height is at or below 0, or NaN.
    height += float(g_frameTime) * verticalSpeed;
    verticalSpeed -= float(g_frameTime) * Gravity;
    return !(height > 0.0f);
}

void bounceOffWall(Effect &effect, int32_t edge)
{
    // Keeps the speed and mirrors the reversed direction about the edge's normal angle. With
    // normal angle 0 and motion (-1,-1), the reversed angle is pi/4 and the new one -pi/4, so x
    // flips and y keeps.
    const WallEdge &e = g_wallEdges[edge];
    const float speed = std::sqrt(effect.vx * effect.vx + effect.vy * effect.vy);
    const float reversed = vectorAngle(-effect.vx, -effect.vy);
    const float direction = 2.0f * e.normalAngle - reversed;
    setVelocity(effect, direction, speed);
}

// --- 0 ----------------------------------------------------------------------------

AreaHitEffect::AreaHitEffect(int32_t x_, int32_t y_, int32_t value_)
    : Effect(TypeAreaHit, 3, x_, y_, float(effectRandom() % 6283) * 0.001f, GColor(1.0f, 1.0f, 1.0f, 1.0f)),
      value(value_)
{
}

int AreaHitEffect::update()
{
    if (!Effect::update())
        return 0;
    if (age >= 800)
        return removeSelf();
    return 1;
}

void AreaHitEffect::draw()
{
    // f runs 0..1 over the 800 ms life. For value 100 the half-size is 44 cells scaled from 0.6 to
    // 1, growing from 26.4 to 44; the 16 explosion frames last 50 ms each while the flash fades
    // out.
    const float f = std::clamp(float(age) / 800.0f, 0.0f, 1.0f);
    const float half = (4.0f + float(std::clamp(value, 0, 200)) * 0.4f) * Cell * (0.6f + 0.4f * f);
    const int frame = std::clamp(age * 16 / 800, 0, 15);
    sprite(g_effectArt.rocketBlow[frame], 2, GColor(1.0f, 1.0f, 1.0f, 1.0f), 0.0f, 0.0f, half, half);
    sprite(g_effectArt.flash, 4, GColor(1.0f, 0.8f, 0.5f, 1.0f - f), 0.0f, 0.0f, half * 1.5f, half * 1.5f);
}

void AreaHitEffect::drawOver()
{
    const float f = std::clamp(float(age) / 800.0f, 0.0f, 1.0f);
    // The light's half-size is 10 cells plus half the clamped value (60 cells for value 100),
    // fading with f.
    light(GColor(1.0f, 0.8f, 0.5f, 1.0f - f), 10.0f + float(std::clamp(value, 0, 200)) * 0.5f);
}

// --- 1 ----------------------------------------------------------------------------

BloodEffect::BloodEffect(int32_t x_, int32_t y_, float angle_, float speed, const GColor &colour, bool flag)
    : Effect(TypeBlood, 3, x_, y_, angle_, colour), bloodFlag(flag)
{
    flags = EffectMoves | EffectCollides;
    setVelocity(*this, angle_, speed);
    // Starts 20..99 units up and rising at 1 unit per ms, so it arcs before it lands.
    flight.height = float(20 + effectRandom() % 80);
    flight.verticalSpeed = 1.0f;
}

int BloodEffect::hitWall(int32_t, int32_t, int32_t)
{
    // A drop that reaches a wall vanishes there without a stain.
    return WallRemoves;
}

int BloodEffect::update()
{
    if (!Effect::update())
        return 0;
    // In the air it only moves. On landing it stamps a stain of 0.8..1.799 cells half-size at a
    // random turn, may leave a trail, and ends.
    if (!flight.step())
        return 1;
    const float half = (0.8f + rand01()) * Cell;
    const float turn = float(effectRandom() % 6283) * 0.001f;
    stampAt(g_stamps.blood, 2, color, x, y, half, turn);
    if (effectLevelAllows())
        makeEffectOf<TrailEffect>(x, y, 0.0f, 0.0f, 0.6f, 800, 2.0f, color);
    return removeSelf();
}

void BloodEffect::draw()
{
    // Larger while higher: 100 units up draws a half-size of 1.2 cells, against 0.6 on the ground.
    const float half = (0.6f + std::max(flight.height, 0.0f) * 0.006f) * Cell;
    sprite(g_effectArt.blood, bloodFlag ? 4 : 2, color, 0.0f, 0.0f, half, half);
}

// --- 2 ----------------------------------------------------------------------------

GunEffect::GunEffect(int32_t x_, int32_t y_, float angle_, float speed, float size_, const GColor &colour)
    : Effect(TypeGun, 2, x_, y_, angle_, colour), size(size_)
{
    flags = EffectMoves | EffectCollides;
    setVelocity(*this, angle_, speed);
    // Starts 400..799 units up, rising at 2 per ms, with a spin of 0.002..0.009 rad per ms.
    flight.height = float(400 + effectRandom() % 400);
    flight.verticalSpeed = 2.0f;
    spin = spinRate(8);
}

int GunEffect::hitWall(int32_t edge, int32_t, int32_t)
{
    bounceOffWall(*this, edge);
    // 2 has neither WallRemoves nor WallPasses, so the casing stops before the wall, with its
    // velocity already mirrored for the next frames.
    return 2;
}

int GunEffect::update()
{
    if (!Effect::update())
        return 0;
    angle += spin * float(g_frameTime);
    // step() runs every frame. Only a landing that rests stamps the casing into the ground at its
    // current angle and removes it.
    if (flight.step() && bounceOnGround(*this, flight, &spin)) {
        // At rest: it stays on the ground picture.
        stampAt(g_stamps.sleeve, 2, color, x, y, size * 0.6f * Cell, angle);
        return removeSelf();
    }
    // A casing still flying after 5 s ends without a stamp.
    if (age >= LongestFlight)
        return removeSelf();
    return 1;
}

void GunEffect::draw()
{
    // The quad is half as high as it is wide, and 20 % bigger at 400 units up.
    const float half = size * 0.6f * Cell * (1.0f + std::max(flight.height, 0.0f) * 0.0005f);
    sprite(g_effectArt.sleeve, 2, color, 0.0f, 0.0f, half, half * 0.5f);
}

// --- 3 ----------------------------------------------------------------------------

SparkEffect::SparkEffect(int32_t x_, int32_t y_, float angle_, float spread, int32_t count, float speedFactor,
                         const GColor &colour)
    : Effect(TypeSpark, 2, x_, y_, angle_, colour)
{
    // The count is clamped to 0..1000 sparks. Each goes up to spread/2 either side of the effect's
    // angle, at (1000..1999) * speedFactor units per ms, for 400..799 ms; the effect ends at 600
    // ms, so longer lives are cut off.
    count = std::clamp(count, 0, 1000);
    sparks.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        Spark s;
        s.direction = (float(effectRandom() % 1000) * 0.001f - 0.5f) * spread;
        s.speed = float(1000 + effectRandom() % 1000) * speedFactor;
        s.life = 400 + effectRandom() % 400;
        sparks.push_back(s);
    }
}

int SparkEffect::update()
{
    if (!Effect::update())
        return 0;
    if (age >= 600)
        return removeSelf();
    return 1;
}

void SparkEffect::draw()
{
    for (const Spark &s : sparks) {
        if (age >= s.life)
            continue;
        const float life = float(s.life);
        // Slowing to rest at the end of its life.
        auto distance = [&](float t) {
            t = std::clamp(t, 0.0f, life);
            return s.speed * (t - t * t / (2.0f * life));
        };
        // The streak runs from where the spark was 40 ms ago to where it is now, is at least 0.3
        // cells long, and fades over the spark's life.
        const float head = distance(float(age)), tail = distance(float(age) - 40.0f);
        const float c = std::cos(s.direction), sn = std::sin(s.direction);
        const float along = std::max(head - tail, 0.3f * Cell);
        beam(g_effectArt.flash, 4, withAlpha(color, 1.0f - float(age) / life), tail * c, tail * sn,
             (tail + along) * c, (tail + along) * sn, 0.3f * Cell);
    }
}

// --- 4 ----------------------------------------------------------------------------

DebrisEffect::DebrisEffect(const WorldObject &box) : DebrisEffect(box.x, box.y, box.footprint, box.heading) {}

DebrisEffect::DebrisEffect(int32_t x_, int32_t y_, int32_t footprint, float heading)
    : Effect(TypeDebris, 1, x_, y_, heading, GColor(1.0f, 1.0f, 1.0f, 1.0f))
{
    flags = EffectMoves | EffectCollides;
    // Footprint 1 gives a spread of 98304 units, so the piece starts up to 1.5 cells off the box
    // centre on each axis.
    const int32_t fp = std::clamp(footprint, 0, 64);
    const int32_t spread = (2 * fp + 1) * 32768; // half a cell per cell of the box
    x = truncToInt(double(x) + double(effectRandom() % (2 * spread + 1) - spread));
    y = truncToInt(double(y) + double(effectRandom() % (2 * spread + 1) - spread));
    const float direction = float(effectRandom() % 6283) * 0.001f;
    const float speed = float(1000 + effectRandom() % 3000);
    setVelocity(*this, direction, speed);
    // A random rectangle of the box texture, 0.2..0.39 of it per axis, placed so u + du and v + dv
    // stay within 1; the half-size follows the larger side.
    du = 0.2f + float(effectRandom() % 20) * 0.01f;
    dv = 0.2f + float(effectRandom() % 20) * 0.01f;
    u = rand01() * (1.0f - du);
    v = rand01() * (1.0f - dv);
    halfSize = float(fp + 1) * Cell * std::max(du, dv);
    spin = spinRate(8);
    life = 1500 + effectRandom() % 500;
}

int DebrisEffect::update()
{
    if (!Effect::update())
        return 0;
    // Slows by 0.2 % per ms, keeping 0.968 over 16 ms. The factor never goes negative, so a frame
    // of 500 ms or more stops the piece.
    const float keep = std::max(0.0f, 1.0f - 0.002f * float(g_frameTime));
    vx *= keep;
    vy *= keep;
    angle += spin * float(g_frameTime);
    if (age >= life)
        return removeSelf();
    return 1;
}

void DebrisEffect::draw()
{
    if (g_boxArt.texture.isNull())
        return;
    // A copy, so setting its coordinates leaves g_boxArt.texture itself unchanged.
    GTexture piece = g_boxArt.texture;
    piece.setTexCoords(u, v, du, dv);
    // Fades over the last 500 ms: 250 ms before the end it is half transparent.
    const float fade = std::clamp(float(life - age) / 500.0f, 0.0f, 1.0f);
    sprite(piece, 2, GColor(1.0f, 1.0f, 1.0f, fade), 0.0f, 0.0f, halfSize, halfSize);
}

// --- 5, 6, 7 --------------------------------------------------------------------------

MuzzleFlashEffect::MuzzleFlashEffect(int32_t type_, int32_t x_, int32_t y_, float angle_)
    : Effect(type_ == TypeMuzzleFlash2 || type_ == TypeMuzzleFlash3 ? type_ : TypeMuzzleFlash, 2, x_, y_, angle_,
             type_ == TypeMuzzleFlash3 ? GColor(0.6f, 0.7f, 1.0f, 1.0f) : GColor(1.0f, 0.9f, 0.6f, 1.0f)),
      life(type_ == TypeMuzzleFlash3 ? 150 : 100)
{
}

int MuzzleFlashEffect::update()
{
    if (!Effect::update())
        return 0;
    if (age >= life)
        return removeSelf();
    return 1;
}

void MuzzleFlashEffect::draw()
{
    // The long sprite is centred half its length ahead, so it spans from the origin forward along
    // the effect's angle; the second and third flash types are longer and wider.
    const float length = (type == TypeMuzzleFlash ? 5.0f : 7.0f) * Cell;
    const float width = (type == TypeMuzzleFlash ? 1.5f : (type == TypeMuzzleFlash2 ? 2.0f : 2.5f)) * Cell;
    const GColor c = withAlpha(color, 1.0f - float(age) / float(life));
    sprite(g_effectArt.muzzleFlash, 4, c, length * 0.5f, 0.0f, length * 0.5f, width);
    sprite(g_effectArt.flash, 4, c, 0.0f, 0.0f, width * 1.2f, width * 1.2f);
}

void MuzzleFlashEffect::drawOver()
{
    light(withAlpha(color, 1.0f - float(age) / float(life)), 12.0f, 3.0f * Cell);
}

// --- 8 ----------------------------------------------------------------------------

TrooperEffect::TrooperEffect(int32_t x_, int32_t y_, float a_, float b_, const GColor &colour)
    : Effect(TypeTrooper, 4, x_, y_, 0.0f, colour), a(a_), b(b_)
{
}

int TrooperEffect::update()
{
    if (!Effect::update())
        return 0;
    // Ends once b * age passes 2a, or is NaN. With b not positive the effect would never grow, so
    // it ends after StuckEffectLife. For example, a = 2 and b = 0.01 end after 400 ms.
    if (!(b * float(age) <= 2.0f * a) || (!(b > 0.0f) && age >= StuckEffectLife))
        return removeSelf();
    return 1;
}

void TrooperEffect::draw()
{
    const float grown = b * float(age);
    // The half-size is half the grown size but at least 0.2 cells, and the effect fades linearly
    // to 0 as the grown size reaches 2a.
    const float half = std::max(grown * 0.5f, 0.2f) * Cell;
    const float fade = a > 0.0f ? 1.0f - grown / (2.0f * a) : 0.0f;
    sprite(g_effectArt.shock, 4, withAlpha(color, fade), 0.0f, 0.0f, half, half);
}

// --- 9, 10, 11 ----------------------------------------------------------------------

ScatterEffect::ScatterEffect(int32_t x_, int32_t y_, float vx_, float vy_, float start, float end, int32_t jitter,
                             float growth_, const GColor &colour)
    : ScatterEffect(TypeScatter, 4, x_, y_, vx_, vy_, start, end, jitter, growth_, colour)
{
}

ScatterEffect::ScatterEffect(int32_t type_, int32_t layer_, int32_t x_, int32_t y_, float vx_, float vy_,
                             float start, float end, int32_t jitter, float growth_, const GColor &colour)
    : Effect(type_, layer_, x_, y_, 0.0f, colour), startSize(start), endSize(end), growth(growth_), size(start)
{
    // Each velocity component gets its own jitter, in 16.16 units per ms; the turn is random in
    // 0..2pi.
    const int32_t jx = effectJitter(jitter);
    const int32_t jy = effectJitter(jitter);
    vx = vx_ + float(jx);
    vy = vy_ + float(jy);
    angle = float(effectRandom() % 65536) * (TwoPi / 65536.0f);
}

float ScatterEffect::progress() const
{
    // Fraction of the way from start size to end size. An empty or NaN span, or a NaN result,
    // counts as finished (1), which draws fully faded.
    const float span = endSize - startSize;
    if (!(span > 0.0f))
        return 1.0f;
    const float p = (size - startSize) / span;
    return p == p ? std::clamp(p, 0.0f, 1.0f) : 1.0f;
}

int ScatterEffect::update()
{
    if (!Effect::update())
        return 0;
    drift(*this);
    // The size grows by growth per second: start 0.2, end 1 and growth 4 reach 1 at 200 ms, and
    // the effect ends once the size passes the end.
    size = startSize + float(age) * growth * 0.001f;
    if (!(size <= endSize) || (!(growth > 0.0f) && age >= StuckEffectLife))
        return removeSelf();
    return 1;
}

void ScatterEffect::draw()
{
    const float half = std::max(size, 0.05f) * Cell;
    sprite(g_effectArt.glow, 2, withAlpha(color, 1.0f - progress()), 0.0f, 0.0f, half, half);
}

RingEffect::RingEffect(int32_t x_, int32_t y_, float vx_, float vy_, float start, float end, int32_t jitter,
                       float growth_, const GColor &colour)
    : ScatterEffect(TypeRing, 4, x_, y_, vx_, vy_, start, end, jitter, growth_, colour)
{
}

void RingEffect::draw()
{
    const float half = std::max(size, 0.05f) * Cell;
    sprite(g_effectArt.fire[0], 4, withAlpha(color, 1.0f - progress()), 0.0f, 0.0f, half, half);
}

WaveEffect::WaveEffect(int32_t x_, int32_t y_, float vx_, float vy_, float start, float end, int32_t jitter,
                       float growth_, const GColor &colour)
    : ScatterEffect(TypeWave, 2, x_, y_, vx_, vy_, start, end, jitter, growth_, colour)
{
}

void WaveEffect::draw()
{
    const float half = std::max(size, 0.05f) * Cell;
    sprite(g_effectArt.shock, 4, withAlpha(color, 1.0f - progress()), 0.0f, 0.0f, half, half);
}

void RingEffect::drawOver()
{
    light(withAlpha(color, 0.5f * (1.0f - progress())), std::max(size, 0.05f) * 2.0f);
}

// --- 12 ----------------------------------------------------------------------------

GlowEffect::GlowEffect(int32_t x_, int32_t y_, float vx_, float vy_, float size_, int32_t jitter, float fade,
                       const GColor &colour)
    : Effect(TypeGlow, 2, x_, y_, 0.0f, colour), size(size_), fadeRate(fade)
{
    const int32_t jx = effectJitter(jitter);
    const int32_t jy = effectJitter(jitter);
    vx = vx_ + float(jx);
    vy = vy_ + float(jy);
}

int GlowEffect::update()
{
    if (!Effect::update())
        return 0;
    drift(*this);
    // Lives while age * fadeRate / 1000 stays within size: a fadeRate five times the size, as a
    // splinter's trace uses, lives 200 ms whatever the size.
    if (!(float(age) * fadeRate * 0.001f <= size) || (!(fadeRate > 0.0f) && age >= StuckEffectLife))
        return removeSelf();
    return 1;
}

void GlowEffect::draw()
{
    if (!(size > 0.0f))
        return;
    // left falls from 1 to 0 over the life, and the half-size shrinks from size to half of it.
    const float left = std::clamp(1.0f - float(age) * fadeRate * 0.001f / size, 0.0f, 1.0f);
    const float half = size * (0.5f + 0.5f * left) * Cell;
    sprite(g_effectArt.glowStrong, 4, withAlpha(color, left), 0.0f, 0.0f, half, half);
}

void GlowEffect::drawOver()
{
    if (!(size > 0.0f))
        return;
    const float left = std::clamp(1.0f - float(age) * fadeRate * 0.001f / size, 0.0f, 1.0f);
    light(withAlpha(color, left), size * 2.0f);
}

// --- 13 ----------------------------------------------------------------------------

TrailEffect::TrailEffect(int32_t x_, int32_t y_, float vx_, float vy_, float end, int32_t jitter, float growth_,
                         const GColor &colour)
    : Effect(TypeTrail, 3, x_, y_, float(effectRandom() % 6283) * 0.001f, colour), endSize(end), growth(growth_)
{
    const int32_t jx = effectJitter(jitter);
    const int32_t jy = effectJitter(jitter);
    vx = vx_ + float(jx);
    vy = vy_ + float(jy);
}

int TrailEffect::update()
{
    if (!Effect::update())
        return 0;
    drift(*this);
    if (!(float(age) * growth * 0.001f <= endSize) || (!(growth > 0.0f) && age >= StuckEffectLife))
        return removeSelf();
    return 1;
}

void TrailEffect::draw()
{
    const float grown = float(age) * growth * 0.001f;
    // Grows from at least 0.1 cells and fades linearly to 0 at endSize; an endSize of 0 or less
    // draws it fully transparent.
    const float fade = endSize > 0.0f ? 1.0f - grown / endSize : 0.0f;
    const float half = std::max(grown, 0.1f) * Cell;
    sprite(g_effectArt.blood, 2, withAlpha(color, fade), 0.0f, 0.0f, half, half);
}

// --- 14 ----------------------------------------------------------------------------

BulletTrailEffect::BulletTrailEffect(int32_t x_, int32_t y_, float angle_, float start, float end, float growth_)
    : Effect(TypeBulletTrail, 2, x_, y_, angle_, GColor(1.0f, 0.8f, 0.4f, 1.0f)), startSize(start), endSize(end),
      growth(growth_)
{
}

int BulletTrailEffect::update()
{
    if (!Effect::update())
        return 0;
    if (!(startSize + float(age) * growth * 0.001f <= endSize) || (!(growth > 0.0f) && age >= StuckEffectLife))
        return removeSelf();
    return 1;
}

void BulletTrailEffect::draw()
{
    const float size = std::max(startSize + float(age) * growth * 0.001f, 0.1f);
    const float span = endSize - startSize;
    const float fade = span > 0.0f ? 1.0f - (size - startSize) / span : 0.0f;
    // A streak along the effect's angle, 1.5 times the size long and 0.4 times the size wide,
    // fading as the size nears endSize.
    sprite(g_effectArt.flash, 4, withAlpha(color, fade), 0.0f, 0.0f, size * 1.5f * Cell, size * 0.4f * Cell);
}

// --- 16 ----------------------------------------------------------------------------

SmokeEffect::SmokeEffect(int32_t x_, int32_t y_, const float values_[5], const GColor &colour, int32_t duration_)
    : Effect(TypeSmoke, 4, x_, y_, 0.0f, colour), duration(duration_)
{
    if (values_)
        std::copy(values_, values_ + 5, values);
}

int SmokeEffect::update()
{
    if (!Effect::update())
        return 0;
    // A negative duration never ends the smoke; otherwise it ends on the first update past
    // duration.
    if (duration >= 0 && age > duration)
        return removeSelf();
    // One puff per update, its velocity jittered by up to 400 units per ms each way.
    makeEffectOf<ScatterEffect>(x, y, values[0], values[1], values[2], values[3], 800, values[4], color);
    return 1;
}

// --- 19 ----------------------------------------------------------------------------

SplinterEffect::SplinterEffect(int32_t x_, int32_t y_, float angle_, float speed, float value_, const GColor &colour)
    : Effect(TypeSplinter, 2, x_, y_, angle_, colour), value(value_)
{
    flags = EffectMoves | EffectCollides;
    setVelocity(*this, angle_, speed);
    flight.height = float(400 + effectRandom() % 800);
    flight.verticalSpeed = 1.0f;
}

int SplinterEffect::hitWall(int32_t edge, int32_t, int32_t)
{
    bounceOffWall(*this, edge);
    return 2;
}

int SplinterEffect::update()
{
    if (!Effect::update())
        return 0;
    // Its trace: a short glow where it flies.
    const float size = std::clamp(value * 0.25f, 0.3f, 8.0f);
    makeEffectOf<GlowEffect>(x, y, 0.0f, 0.0f, size, 0, size * 5.0f, color);
    // step() runs first. The splinter ends at the first landing that rests, or at 5 s, with no
    // stamp and no spin.
    if ((flight.step() && bounceOnGround(*this, flight, nullptr)) || age >= LongestFlight)
        return removeSelf();
    return 1;
}

// --- 20 ----------------------------------------------------------------------------

BoltEffect::BoltEffect(int32_t x1, int32_t y1, int32_t x2_, int32_t y2_, const GColor &colour)
    : Effect(TypeBolt, 2, x1, y1, 0.0f, colour), x2(x2_), y2(y2_)
{
    jump();
}

void BoltEffect::jump()
{
    // Three displacements of -2..2 whole cells per axis, one for each inner point of the bolt.
    for (auto &o : offsets) {
        o[0] = float(effectRandom() % 5 - 2) * Cell;
        o[1] = float(effectRandom() % 5 - 2) * Cell;
    }
}

int BoltEffect::update()
{
    if (!Effect::update())
        return 0;
    if (age >= 81)
        return removeSelf();
    jump();
    return 1;
}

void BoltEffect::draw()
{
    // Local frame: the bolt's own position is the origin (angle 0).
    const float ex = float(double(x2) - double(x)), ey = float(double(y2) - double(y));
    // Five points at quarters of the line from the origin to (x2, y2), with the inner three moved
    // by the offsets. Each of the four pieces is drawn twice: 0.6 cells wide in the colour, then
    // as a 0.2-cell white core.
    float px[5], py[5];
    for (int i = 0; i < 5; ++i) {
        px[i] = ex * float(i) * 0.25f;
        py[i] = ey * float(i) * 0.25f;
        if (i >= 1 && i <= 3) {
            px[i] += offsets[i - 1][0];
            py[i] += offsets[i - 1][1];
        }
    }
    for (int i = 0; i < 4; ++i) {
        beam(g_effectArt.ray, 4, color, px[i], py[i], px[i + 1], py[i + 1], 0.6f * Cell);
        beam(g_effectArt.ray, 4, GColor(1.0f, 1.0f, 1.0f, 0.6f), px[i], py[i], px[i + 1], py[i + 1], 0.2f * Cell);
    }
}

void BoltEffect::drawOver()
{
    const float ex = float(double(x2) - double(x)), ey = float(double(y2) - double(y));
    light(withAlpha(color, 0.6f), 8.0f, ex * 0.5f, ey * 0.5f);
}

// --- 21 ----------------------------------------------------------------------------

LightingDoorEffect::LightingDoorEffect(int32_t x1, int32_t y1, int32_t x2_, int32_t y2_, const GColor &colour)
    : Effect(TypeLightingDoor, 2, x1, y1, 0.0f, colour), x2(x2_), y2(y2_)
{
}

int LightingDoorEffect::update()
{
    if (!Effect::update())
        return 0;
    // A new bolt toward (x2, y2) every update; nothing in this update ends the effect.
    makeEffectOf<BoltEffect>(x, y, x2, y2, color);
    return 1;
}

// --- 22 ----------------------------------------------------------------------------

LightingSwitchEffect::LightingSwitchEffect(int32_t x_, int32_t y_, float angle_, const GColor &colour)
    : Effect(TypeLightingSwitch, 2, x_, y_, angle_, colour)
{
}

void LightingSwitchEffect::draw()
{
    // sin(age * 0.01) repeats every 628 ms, and age % 6283 keeps the argument below 62.83, about
    // ten periods, so the pulse wraps almost without a jump. Alpha pulses between 0.4 and 1.
    const float pulse = 0.7f + 0.3f * std::sin(float(age % 6283) * 0.01f);
    sprite(g_effectArt.sphere, 4, withAlpha(color, pulse), 0.0f, 0.0f, 1.5f * Cell, 1.5f * Cell);
    sprite(g_effectArt.glowStrong, 4, withAlpha(color, pulse), 0.0f, 0.0f, 4.0f * Cell, 4.0f * Cell);
    beam(g_effectArt.ray, 4, withAlpha(color, pulse), 0.0f, 0.0f, 3.0f * Cell, 0.0f, 0.5f * Cell);
}

void LightingSwitchEffect::drawOver()
{
    light(withAlpha(color, 0.5f), 6.0f);
}

// --- 23 ----------------------------------------------------------------------------

BrokenSparksEffect::BrokenSparksEffect(int32_t x_, int32_t y_, float angle_, int32_t duration_)
    : Effect(TypeBrokenSparks, 2, x_, y_, angle_, GColor(1.0f, 0.6f, 0.2f, 1.0f)), duration(duration_)
{
}

int BrokenSparksEffect::update()
{
    if (!Effect::update())
        return 0;
    makeEffectOf<SparkEffect>(x, y, angle, 0.6f, 2, 2.0f, GColor(1.0f, 0.6f, 0.2f, 1.0f));
    if (duration >= 0 && age > duration) {
        // After duration (never, for a negative one) comes a smoke source of 400 ms: its puffs
        // drift at (-1000, 500) and grow from 0.2 to 1 cell at 4 per second, 200 ms each.
        const float values[5] = {-1000.0f, 500.0f, 0.2f, 1.0f, 4.0f};
        makeEffectOf<SmokeEffect>(x, y, values, GColor(0.3f, 0.3f, 0.3f, 1.0f), 400);
        return removeSelf();
    }
    return 1;
}

// --- 24 ----------------------------------------------------------------------------

CraterEffect::CraterEffect(int32_t x_, int32_t y_, int32_t size_, const GColor &colour)
    : Effect(TypeCrater, 2, x_, y_, 0.0f, colour), size(size_)
{
}

int CraterEffect::update()
{
    if (!Effect::update())
        return 0;
    // Stamps once, on its first update, then ends. The size is in 16.16 units, not cells, and
    // without stamping nothing is left behind.
    stampAt(g_stamps.crater, 2, color, x, y, float(size), 0.0f);
    return removeSelf();
}
