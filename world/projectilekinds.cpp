/*
 * Gives each projectile kind its answers to the three collision callbacks (an outer wall, a map
 * element, an object), which return Hit* bit flags, plus its update and drawing. Helpers at the
 * top give wall-normal angles, reflection, the shared bounce and a look-only random number. Damage
 * goes through applyDamage or applyAreaHit with the owner as source; looks are gated by
 * g_effectsOn and mostly draw on effectRandom. Several hit handlers look the victim up again by id
 * after damaging it, because damage can destroy it. BouncingShot adds a simulated height and spin
 * for grenades, capsules and mines, while Bullet and GaussRay stay alive after impact until their
 * trail catches up.
 */
#include "world/projectilekinds.h"

#include "world/clocks.h"
#include "world/damage.h"
#include "world/effectrandom.h"
#include "world/game.h"
#include "world/geometry.h"
#include "world/gunfx.h"
#include "world/item.h"
#include "world/map.h"
#include "world/random.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// One map cell in 16.16 fixed point.
constexpr int32_t Cell = 65536;
constexpr int32_t TrailLimit = 13107200; // 200 cells
constexpr double TetherReach = 1966080.0; // 30 cells

WorldObject *liveObject(int32_t id)
{
    WorldObject *o = objectById(id);
    return (o && !o->isDying()) ? o : nullptr;
}

bool bleeding(const WorldObject *o)
{
    // Only bleeds == 1 counts; a null object does not bleed.
    return o && o->bleeds == 1;
}

// The direction of a wall segment's normal (the element angle).
float elementAngle(int32_t element)
{
    const WallEdge *edge = g_wallEdges.get(element);
    // An element with no wall edge reads as angle 0.
    return edge ? edge->normalAngle : 0.0f;
}

double distanceBetween(const WorldObject *a, const WorldObject *b)
{
    const double dx = double(b->x) - a->x, dy = double(b->y) - a->y;
    return std::sqrt(dx * dx + dy * dy);
}

// A random number in [0, 1) for the looks (effectRandom, never the game's).
float lookRandom(int n)
{
    // n = 1000 gives 0.000 to 0.999 in steps of 0.001.
    return float(effectRandom() % n) / float(n);
}

GColor darkened(const GColor &c)
{
    // Only the colour channels are darkened; alpha is kept.
    return GColor(c.r * 0.6f, c.g * 0.6f, c.b * 0.6f, c.a);
}

// The light sprite that trails, beams and glows draw with.
const GTexture &lightSprite()
{
    return g_itemArt.light;
}

// The reflection off a wall segment: new direction = 2 x the element angle -
// the direction of the reversed velocity, at speed x factor.
void reflect(Projectile &p, int32_t element, float factor)
{
    // Worked: a normal at angle 0 and a velocity of (-1, -1) give back = pi/4 and a heading of
    // -pi/4, a direction of (1, -1): the x part flips, the y part stays.
    const float a = elementAngle(element);
    const float back = vectorAngle(-p.velocityX, -p.velocityY);
    const float s = p.currentSpeed() * factor;
    p.heading = 2.0f * a - back;
    p.moveAlongHeading(s);
}

// The bounce of capsules, mines and surikens off a wall segment.
int bounceShot(Projectile &p, int32_t element, int32_t x, int32_t y)
{
    // A bounce keeps 80% of the speed.
    reflect(p, element, 0.8f);
    if (g_effectsOn) {
        playBounceSound(0.4f);
        fxSparks(x, y, elementAngle(element), Pi / 6.0f, 8, 1.0f, SparkColour);
    }
    return HitBlocked;
}

} // namespace

// --- Bullet (16) ------------------------------------------------------------------

Bullet::Bullet(int32_t owner_, int32_t x_, int32_t y_, float angle)
    : Projectile(KindBullet, 1, owner_, x_, y_, angle, 40.0f)
{
    // health 1 marks the bullet as in flight; endFlight sets it to 0.
    health = 1.0f;
    setMass(3.0f);
}

void Bullet::endFlight(int32_t ex, int32_t ey)
{
    // A bullet whose flight has ended does nothing more.
    if (health == 0.0f)
        return;
    // Onto the flight line at the struck coordinate of the dominant axis.
    int64_t px = ex, py = ey;
    // The struck point is moved onto the flight line by the axis the bullet moves along most. With
    // velocity (1, 4) and ey = y + 40, px becomes x + 10. velocityY cannot be 0 in the first
    // branch, because |vx| <= |vy| and both are not 0.
    if (velocityX != 0.0f || velocityY != 0.0f) {
        if (std::fabs(velocityX) <= std::fabs(velocityY))
            px = int64_t((double(ey) - y) * velocityX / velocityY + x);
        else
            py = int64_t((double(ex) - x) * velocityY / velocityX + y);
    }
    // The projected point is held inside the int32 range.
    setPosition(int32_t(std::clamp<int64_t>(px, INT32_MIN, INT32_MAX)),
                int32_t(std::clamp<int64_t>(py, INT32_MIN, INT32_MAX)));
    health = 0.0f;
    // Plain bullets (element 0) make no area hit.
    if (element == 0)
        return;
    static const SoundBuffer none;
    // An elemental bullet bursts with an area hit of its damage and no loads.
    applyAreaHit(x, y, damage, 15, 0, owner, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0.0f, none);
    if (!g_effectsOn)
        return;
    // Elements 2 to 4 each get their own burst look; others get none.
    switch (element) {
    case 2:
        fxGlow(x, y, 0.0f, 0.0f, 6.0f, 0, 5.0f, GColor(0.6f, 0.6f, 1.0f, 1.0f));
        break;
    case 3:
        fxScatter(EffectWave, x, y, 0.0f, 0.0f, 0.0f, 5.0f, 0, 5.0f, GColor(0.8f, 1.0f, 0.8f, 1.0f));
        break;
    case 4:
        fxScatter(EffectRing, x, y, 0.0f, 0.0f, 0.0f, 5.0f, 0, 5.0f, GColor(1.0f, 1.0f, 1.0f, 1.0f));
        break;
    default:
        break;
    }
}

int Bullet::hitWall(int32_t hx, int32_t hy)
{
    endFlight(hx, hy);
    return HitEnd;
}

int Bullet::hitElement(int32_t elementId, int32_t hx, int32_t hy)
{
    // The element is damaged before the flight ends at the struck point.
    damageMapElement(elementId, damage);
    if (g_effectsOn)
        fxSparks(hx, hy, elementAngle(elementId), Pi / 6.0f, 12, 1.0f, SparkColour);
    endFlight(hx, hy);
    return HitEnd;
}

int Bullet::hitObject(WorldObject *object, int32_t hx, int32_t hy)
{
    // Same side, dead objects and a bullet that has already ended pass through.
    if (sameSide(object) || object->health == 0.0f || health == 0.0f)
        return HitPass;
    // The id is kept, because the object may be destroyed by the damage.
    const int32_t oid = object->id;
    passLoads(object);
    const float load = loads();
    // Loads raise the damage: with a load of 0.6 a 40-damage bullet deals 64.
    applyDamage(owner, oid, (1.0f + load) * damage, 0.0f, 0.0f);
    WorldObject *o = liveObject(oid);
    // Blood and the hit sound only come from a bullet without loads, and only when the victim
    // survives and bleeds.
    if (load == 0.0f && g_effectsOn && bleeding(o)) {
        playHitSound();
        for (int32_t i = 0; i < 2 * g_bloodLevel; ++i) {
            // narrowSpray spreads the blood within 0.5 radians of the heading, otherwise within 1.
            const float spread = narrowSpray ? lookRandom(1000) - 0.5f : lookRandom(1000) * 2.0f - 1.0f;
            const float speed = float(1000 + effectRandom() % 6000);
            fxBlood(hx, hy, heading + spread, speed, o->bloodColor, o->bloodFlag);
        }
    }
    endFlight(hx, hy);
    if (load != 0.0f) {
        // Elemental loads carry the bullet through with 60% of its damage.
        damage *= 0.6f;
        // endFlight zeroed health; restoring it lets the bullet fly on, so a 40-damage bullet
        // carries 24 into the next body.
        health = 1.0f;
        return HitPass;
    }
    return HitEnd | HitExchange;
}

int Bullet::update()
{
    // An ended bullet stays until its trail has caught up with the end point.
    if (health == 0.0f) {
        if (removeRequested)
            return WorldObject::update();
        // The trail catches up with the end point, then the bullet goes.
        const float step = currentSpeed() * float(g_frameTime);
        trail = int32_t(std::min(double(trail) + double(step), double(INT32_MAX)));
        // The visible trail is at most 200 cells, so removal comes once the trail passes the
        // smaller of that and flown.
        if (trail > std::min(flown, TrailLimit))
            removeRequested = true;
        return 1;
    }
    // One trail effect per effects level, spread back along this frame's move: level 4 places them
    // at 0, 1/4, 1/2 and 3/4 of it.
    if (g_effectsOn && element != 0 && g_effectsLevel > 0) {
        const float ft = float(g_frameTime);
        for (int32_t i = 0; i < g_effectsLevel; ++i) {
            const float back = float(i) / float(g_effectsLevel);
            const int32_t px = x - int32_t(velocityX * ft * back);
            const int32_t py = y - int32_t(velocityY * ft * back);
            switch (element) {
            case 1:
                fxBulletTrail(px, py, heading, 0.5f, 2.0f, 4.0f);
                break;
            case 2:
                fxScatter(EffectWave, px, py, 0.0f, 0.0f, 0.5f, 2.5f, 0, 4.0f, GColor(1.0f, 0.7f, 1.0f, 1.0f));
                break;
            case 3:
                fxGlow(px, py, 0.0f, 0.0f, 1.5f, 0, 3.0f, GColor(0.8f, 1.0f, 0.8f, 1.0f));
                break;
            case 4:
                fxScatter(EffectRing, px, py, 0.0f, 0.0f, 0.3f, 2.0f, 0, 4.0f, GColor(1.0f, 1.0f, 1.0f, 1.0f));
                break;
            default:
                break;
            }
        }
    }
    // The base update runs after the looks, from the position before this tick's move.
    return Projectile::update();
}

namespace {

// The trail of a bullet: from its position back along its flight.
void drawBulletTrail(const Bullet &b, float halfWidth, float alpha)
{
    const GTexture &light = lightSprite();
    if (light.isNull())
        return;
    // The visible length is flown (at most 200 cells) less what the trail has eaten, so it shrinks
    // to nothing as the trail catches up.
    const float length = float(std::min(b.flown, TrailLimit)) - float(b.trail);
    if (!(length > 0.0f))
        return;
    const float dx = std::cos(b.heading), dy = std::sin(b.heading);
    GColor c(1.0f, 1.0f, 1.0f, alpha);
    // Loads tint the trail: each channel is 0.5 plus its load, capped at 1.
    if (b.loads() != 0.0f)
        c = GColor(std::min(1.0f, 0.5f + b.fireLoad), std::min(1.0f, 0.5f + b.poisonLoad),
                   std::min(1.0f, 0.5f + b.freezeLoad), alpha);
    // Drawn from behind the head up to the head, relative to the bullet's own position.
    drawBeam(light, -dx * length, -dy * length, 0.0f, 0.0f, halfWidth, c);
}

} // namespace

void Bullet::draw()
{
    // A wide faint pass here and a narrow bright one in drawOver.
    drawBulletTrail(*this, 0.4f * Cell, 0.5f);
}

void Bullet::drawOver()
{
    drawBulletTrail(*this, 0.2f * Cell, 0.8f);
}

// --- PlasmaShot (17) ----------------------------------------------------------------

PlasmaShot::PlasmaShot(int32_t owner_, int32_t x_, int32_t y_, float angle)
    : Projectile(KindPlasmaShot, 1, owner_, x_, y_, angle, 160.0f)
{
    setMass(2.0f);
}

int PlasmaShot::hitWall(int32_t, int32_t)
{
    // A plasma shot ends on walls and elements alike.
    return HitRemove;
}

int PlasmaShot::hitElement(int32_t, int32_t, int32_t)
{
    return HitRemove;
}

int PlasmaShot::hitObject(WorldObject *object, int32_t hx, int32_t hy)
{
    if (sameSide(object) || object->health == 0.0f)
        return HitPass;
    passLoads(object);
    // Only reached by a shot whose damage is spent but whose loads kept it flying: it still hands
    // on its loads.
    if (damage <= 0.0f)
        return HitPass;
    const int32_t oid = object->id;
    // Each body takes at most 40 from a pool that starts at 160: 160, 120, 80, 40, then the fourth
    // body empties it.
    applyDamage(owner, oid, damage < 40.0f ? damage : 40.0f, 0.0f, 0.0f);
    WorldObject *o = liveObject(oid);
    if (g_effectsOn && bleeding(o)) {
        playHitSound();
        for (int32_t i = 0; i < g_bloodLevel; ++i) {
            const float a = heading - 0.5f + lookRandom(1000);
            const float speed = float(1000 + effectRandom() % 6000);
            fxBlood(hx, hy, a, speed, darkened(o->bloodColor), o->bloodFlag);
        }
    }
    damage -= 40.0f;
    if (damage > 0.0f)
        return HitPass | HitExchange;
    damage = 0.0f;
    // With loads the spent shot keeps flying, now only passing its loads; without them it is
    // removed.
    return loads() != 0.0f ? HitPass : (HitRemove | HitExchange);
}

void PlasmaShot::draw()
{
    const GTexture &light = lightSprite();
    // A large orange halo and a small white core, both additive.
    drawSprite(light, 0.0f, 0.0f, 1.6f * Cell, 1.6f * Cell, 0.0f, GColor(1.0f, 0.6f, 0.2f, 0.6f), 4);
    drawSprite(light, 0.0f, 0.0f, 0.7f * Cell, 0.7f * Cell, 0.0f, GColor(1.0f, 1.0f, 1.0f, 1.0f), 4);
}

// --- IonShot (18) --------------------------------------------------------------------

IonShot::IonShot(int32_t owner_, int32_t x_, int32_t y_, float angle, int32_t splash_)
    : Projectile(KindIonShot, 2, owner_, x_, y_, angle, 60.0f), splash(splash_)
{
    setMass(100.0f);
}

void IonShot::explode()
{
    // A zero fadeTime means in flight; setting it to 1 marks the burst and stops the shot.
    velocityX = velocityY = 0.0f;
    speed = 0.0f;
    fadeTime = 1;
    // The area hit carries the loads and the ion hit sound.
    applyAreaHit(x, y, damage, 20, 0, owner, fireLoad, poisonLoad, freezeLoad, 0, 0, 0, 0.0f,
                 areaHitSound(g_weaponSounds.ionHit));
    if (g_effectsOn) {
        for (int32_t i = 0; i < 2 * g_effectsLevel; ++i)
            fxGlow(x, y, 0.0f, 0.0f, 4.0f, 1000, 4.0f, GColor(0.6f, 0.6f, 1.0f, 0.6f));
    }
}

int IonShot::hitWall(int32_t, int32_t)
{
    return HitRemove;
}

int IonShot::hitElement(int32_t, int32_t, int32_t)
{
    // Only the first element contact bursts; after that contacts only return HitExchange.
    if (fadeTime == 0)
        explode();
    return HitExchange;
}

int IonShot::hitObject(WorldObject *object, int32_t, int32_t)
{
    // Once burst it is only a fading ring.
    if (sameSide(object) || fadeTime != 0)
        return HitPass;
    const int32_t oid = object->id;
    // The burst happens before the victim is looked up again, since it may destroy it.
    explode();
    WorldObject *o = liveObject(oid);
    if (g_effectsOn && bleeding(o)) {
        for (int32_t i = 0; i < g_bloodLevel; ++i) {
            const float a = lookRandom(6284) * TwoPi;
            const float speed = float(1000 + effectRandom() % 6000);
            // Blood sprays all round the victim's centre, not the point of contact.
            fxBlood(o->x, o->y, a, speed, o->bloodColor, o->bloodFlag);
        }
    }
    return HitEnd;
}

int IonShot::update()
{
    if (!Projectile::update())
        return 0;
    // After the burst the ring lives 1000 ms before removal.
    if (fadeTime != 0) {
        fadeTime += g_frameTime;
        if (fadeTime > 1000)
            removeRequested = true;
    }
    return 1;
}

void IonShot::draw()
{
    const GTexture &light = lightSprite();
    if (fadeTime == 0) {
        const float dx = std::cos(heading), dy = std::sin(heading);
        // In flight: a beam from 3 cells behind to 1 cell ahead of the shot.
        drawBeam(light, -dx * 3.0f * Cell, -dy * 3.0f * Cell, dx * Cell, dy * Cell, 0.8f * Cell,
                 GColor(0.6f, 0.6f, 1.0f, 1.0f));
    } else {
        // Alpha starts at 0.4 and reaches 0 at 400 ms, while the radius grows from 2 cells by 0.02
        // per ms (10 cells at 400 ms); after 400 ms nothing is drawn though the object lives on.
        const float alpha = float(400 - fadeTime) * 0.001f;
        if (alpha > 0.0f) {
            const float r = (2.0f + float(fadeTime) * 0.02f) * Cell;
            drawSprite(light, 0.0f, 0.0f, r, r, 0.0f, GColor(0.6f, 0.6f, 1.0f, alpha), 4);
        }
    }
}

// --- Rocket (19) ---------------------------------------------------------------------

Rocket::Rocket(int32_t owner_, int32_t x_, int32_t y_, float angle)
    : Projectile(KindRocket, 2, owner_, x_, y_, angle, 100.0f)
{
    setMass(20.0f);
}

void Rocket::explode()
{
    // The hit damage is scaled by the loads, and the other area values are fixed fractions of the
    // base damage: 100 gives 60, 100 and 80.
    applyAreaHit(x, y, (1.0f + loads()) * damage, int32_t(0.6f * damage), int32_t(damage), owner,
                 fireLoad, poisonLoad, freezeLoad, int32_t(0.8f * damage), 12, 0, 5.0f,
                 areaHitSound(g_weaponSounds.explosion));
}

int Rocket::hitWall(int32_t, int32_t)
{
    return HitRemove;
}

int Rocket::hitObject(WorldObject *object, int32_t, int32_t)
{
    if (sameSide(object))
        return HitPass;
    explode();
    return HitRemove;
}

int Rocket::hitElement(int32_t, int32_t, int32_t)
{
    // A homing rocket with a target slides along walls instead of bursting.
    if (homing && liveObject(target))
        return HitBlocked;
    explode();
    return HitRemove;
}

int Rocket::update()
{
    // Unless keepSpeed holds the speed, a thrust of 5 pushes along the heading each tick.
    if (!keepSpeed) {
        forceX = 5.0f * std::cos(heading);
        forceY = 5.0f * std::sin(heading);
    }
    if (!Projectile::update())
        return 0;
    // Level 5 always smokes; lower levels smoke with chance level / 4, so level 2 smokes half the
    // time.
    if (g_effectsOn && g_effectsLevel > 0 && (g_effectsLevel == 5 || effectRandom() % 4 < g_effectsLevel))
        fxScatter(EffectScatter, x, y, 0.0f, 0.0f, 1.0f, 4.0f, 200, 4.0f, GColor(1.0f, 1.0f, 1.0f, 0.3f));
    return 1;
}

void Rocket::draw()
{
    const float dx = std::cos(heading), dy = std::sin(heading);
    // The exhaust flame sits 1.5 cells behind the rocket.
    drawSprite(g_shotArt.fire, -dx * 1.5f * Cell, -dy * 1.5f * Cell, 1.2f * Cell, 1.2f * Cell,
               heading, GColor(1.0f, 0.8f, 0.4f, 0.9f), 4);
    drawSprite(g_shotArt.rocket, 0.0f, 0.0f, 1.6f * Cell, 1.6f * Cell, heading, color);
}

// --- Flame (20) ----------------------------------------------------------------------

Flame::Flame(int32_t owner_, int32_t x_, int32_t y_, float angle, float startSize_, float endSize_,
             float growth_)
    : Projectile(KindFlame, 4, owner_, x_, y_, angle, 1.0f),
      startSize(startSize_),
      endSize(endSize_),
      growth(growth_)
{
    setMass(10.0f);
}

float Flame::currentSize() const
{
    // Size grows linearly with age, growth per second: start 1 and growth 2 give 2 after 500 ms.
    return startSize + float(age) * growth * 0.001f;
}

int Flame::hitWall(int32_t, int32_t)
{
    return HitRemove;
}

int Flame::hitElement(int32_t, int32_t, int32_t)
{
    // Touching an element costs 0.2% of the speed per ms (4% in a 20 ms frame), and below 10 the
    // flame stops.
    const float s = currentSpeed();
    if (s != 0.0f) {
        float slowed = s * (1.0f - 0.002f * float(g_frameTime));
        if (slowed < 10.0f)
            slowed = 0.0f;
        velocityX = velocityX * slowed / s;
        velocityY = velocityY * slowed / s;
    }
    return HitBlocked;
}

int Flame::hitObject(WorldObject *object, int32_t hx, int32_t hy)
{
    // Soldiers are never hurt by flames.
    if (object->flags & ObjSoldier)
        return HitPass;
    if (object->health > 0.0f) {
        const int32_t oid = object->id;
        passLoads(object);
        // One point of damage per contact, after the loads are passed.
        applyDamage(owner, oid, 1.0f, 0.0f, 0.0f);
        WorldObject *o = liveObject(oid);
        // effectRandom() % 2000 / 20 gives 0 to 99, so blood appears with chance bloodLevel in
        // 100.
        if (g_effectsOn && bleeding(o) && effectRandom() % 2000 / 20 < g_bloodLevel) {
            const float a = lookRandom(6284) * TwoPi;
            fxBlood(hx, hy, a, float(1000 + effectRandom() % 3000), darkened(o->bloodColor), o->bloodFlag);
        }
    }
    // One contact in a hundred stops the flame and exchanges.
    const uint32_t r = gameRandom(100);
    return r == 0 ? (HitExchange | HitBlocked) : HitPass;
}

int Flame::update()
{
    age += g_frameTime;
    if (!Projectile::update())
        return 0;
    // A flame removes itself once it has grown past its end size.
    if (currentSize() > endSize) {
        removeObject(id);
        return 0;
    }
    return 1;
}

void Flame::draw()
{
    const float size = currentSize();
    const float span = endSize - startSize;
    // Alpha falls from 1 to 0 as the size moves from start to end; a span of 0 or less stays
    // opaque.
    const float alpha = span > 0.0f ? std::clamp(1.0f - (size - startSize) / span, 0.0f, 1.0f) : 1.0f;
    drawSprite(g_shotArt.fire, 0.0f, 0.0f, size * Cell, size * Cell, heading, GColor(1.0f, 1.0f, 1.0f, alpha), 4);
}

// --- the ground bounce ------------------------------------------------------------

void BouncingShot::newSpinRate()
{
    // 0.004 to 0.006 radians per ms, with a random sign.
    const float magnitude = 0.004f + gameRandomFloat(0.002f);
    const uint32_t sign = gameRandom(2);
    spinRate = sign ? -magnitude : magnitude;
}

void BouncingShot::startSpin()
{
    // The starting spin comes from gameRandom(65536) and is used as an angle as it stands.
    const uint32_t turn = gameRandom(65536);
    spin = float(turn);
    newSpinRate();
}

int BouncingShot::hitWall(int32_t, int32_t)
{
    return HitRemove;
}

int BouncingShot::hitElement(int32_t element, int32_t hx, int32_t hy)
{
    return bounceOff(element, hx, hy);
}

int BouncingShot::bounceOff(int32_t element, int32_t hx, int32_t hy)
{
    return bounceShot(*this, element, hx, hy);
}

bool BouncingShot::groundBounce()
{
    // A shot that lies still (a mine at rest) has nothing more to do.
    if (height <= 0 && verticalSpeed == 0.0f && velocityX == 0.0f && velocityY == 0.0f)
        return true;
    const float ft = float(g_frameTime);
    // Height follows verticalSpeed per ms, and gravity takes 0.01 per ms from the speed while
    // airborne.
    height = int32_t(float(height) + ft * verticalSpeed);
    if (height > 0) {
        verticalSpeed -= 0.01f * ft;
        spin += ft * spinRate;
        return true;
    }
    // On landing the vertical speed turns round at 60% (-2 becomes 1.2), the ground speed drops to
    // 60%, and a new spin is drawn.
    height = 0;
    verticalSpeed *= -0.6f;
    velocityX *= 0.6f;
    velocityY *= 0.6f;
    newSpinRate();
    // The speed is judged as |vx| + |vy|: over 1000 clicks, under 10 comes to rest.
    const float v = std::fabs(velocityX) + std::fabs(velocityY);
    if (v > 1000.0f && g_effectsOn)
        playBounceSound(0.2f);
    if (v < 10.0f) {
        // A shot that explodes at rest is removed here, and false tells update it is gone.
        if (explodesAtRest()) {
            explode();
            removeObject(id);
            return false;
        }
        velocityX = velocityY = 0.0f;
        verticalSpeed = 0.0f;
        speed = 0.0f;
    }
    return true;
}

namespace {

void drawBouncing(const BouncingShot &s, const GTexture &texture, float halfSize)
{
    // Raised and grown by the height (1000 = one cell up).
    const float h = float(s.height) * 0.001f;
    // 1000 height is one cell up, drawn 1.5 times its size.
    const float size = halfSize * (1.0f + h * 0.5f) * Cell;
    drawSprite(texture, 0.0f, h * Cell, size, size, s.spin, s.color);
}

} // namespace

// --- Grenade (22) --------------------------------------------------------------------

Grenade::Grenade(int32_t owner_, int32_t x_, int32_t y_, float angle)
    : BouncingShot(KindGrenade, 1, owner_, x_, y_, angle, 0.0f)
{
    // Thrown upward from half a cell high.
    height = 500;
    verticalSpeed = 1.5f;
    startSpin();
}

void Grenade::explode()
{
    // Loads scale a base of 300 damage.
    applyAreaHit(x, y, (1.0f + loads()) * 300.0f, 80, 80, owner, fireLoad, poisonLoad, freezeLoad, 80,
                 12, 0, 2.0f, areaHitSound(g_weaponSounds.explosion));
}

int Grenade::hitObject(WorldObject *object, int32_t, int32_t)
{
    // High in the air it flies over everything.
    if (sameSide(object) || height >= 300)
        return HitPass;
    explode();
    return HitRemove;
}

int Grenade::hitElement(int32_t element, int32_t hx, int32_t hy)
{
    // High in the air, elements are flown over too.
    if (height >= 300)
        return HitPass;
    return bounceOff(element, hx, hy);
}

int Grenade::update()
{
    if (!Projectile::update())
        return 0;
    if (g_effectsOn)
        fxScatter(EffectScatter, x, y, 0.0f, 0.0f, 3.0f, 8.0f, 250, 3.0f, GColor(1.0f, 1.0f, 1.0f, 0.4f));
    // groundBounce false means the grenade exploded and was removed.
    return groundBounce() ? 1 : 0;
}

void Grenade::draw()
{
    drawBouncing(*this, g_itemArt.grenade, 1.2f);
}

// --- Capsule (23) --------------------------------------------------------------------

Capsule::Capsule(int32_t owner_, int32_t x_, int32_t y_, float angle)
    : BouncingShot(KindCapsule, 1, owner_, x_, y_, angle, 80.0f)
{
    // Dropped from one cell high with no vertical speed.
    height = 1000;
    verticalSpeed = 0.0f;
    startSpin();
}

void Capsule::explode()
{
    applyAreaHit(x, y, (1.0f + loads()) * damage, 80, 80, owner, fireLoad, poisonLoad, freezeLoad, 50,
                 12, 0, 1.0f, areaHitSound(g_weaponSounds.explosion));
}

int Capsule::hitObject(WorldObject *object, int32_t, int32_t)
{
    if (sameSide(object))
        return HitPass;
    explode();
    return HitRemove;
}

int Capsule::update()
{
    if (!Projectile::update())
        return 0;
    // Level 5 always trails; lower levels with chance level / 5.
    if (g_effectsOn && g_effectsLevel > 0 && (g_effectsLevel == 5 || effectRandom() % 5 < g_effectsLevel))
        fxTrail(x, y, 0.0f, 0.0f, 2.0f, 300, 3.0f, GColor(0.6f, 1.0f, 0.6f, 0.5f));
    return groundBounce() ? 1 : 0;
}

void Capsule::draw()
{
    drawBouncing(*this, g_shotArt.capsule, 1.0f);
}

// --- Mine (25) -------------------------------------------------------------------------

Mine::Mine(int32_t owner_, int32_t x_, int32_t y_, float angle)
    : BouncingShot(KindMine, 1, owner_, x_, y_, angle, 0.0f)
{
    height = 1000;
    verticalSpeed = 0.0f;
}

void Mine::arm()
{
    const uint32_t wait = gameRandom(200);
    // The fuse is set to 200 to 399 ms.
    fuse = 200 + int32_t(wait);
}

void Mine::explode()
{
    applyAreaHit(x, y, (1.0f + loads()) * 200.0f, 80, 80, owner, fireLoad, poisonLoad, freezeLoad, 80,
                 12, 0, 3.0f, areaHitSound(g_weaponSounds.explosion));
    // The mine marks itself for removal after bursting.
    removeRequested = true;
}

int Mine::hitObject(WorldObject *, int32_t, int32_t)
{
    return HitPass; // never set off by touch
}

int Mine::update()
{
    if (!Projectile::update())
        return 0;
    if (!groundBounce())
        return 0;
    // A fuse of 0 means not armed; once armed it counts down by frame time and bursts when it runs
    // out.
    if (fuse > 0 && !removeRequested) {
        fuse -= g_frameTime;
        if (fuse <= 0)
            explode();
    }
    return 1;
}

void Mine::draw()
{
    drawBouncing(*this, g_shotArt.mine, 1.2f);
}

// --- Disk (26) ----------------------------------------------------------------------------

Disk::Disk(int32_t owner_, int32_t x_, int32_t y_, float angle)
    : Projectile(KindDisk, 4, owner_, x_, y_, angle, 10.0f)
{
    setMass(1.0f);
}

int Disk::hitWall(int32_t, int32_t)
{
    return HitRemove;
}

int Disk::hitElement(int32_t element, int32_t hx, int32_t hy)
{
    // The twelfth element contact removes the disk.
    ++bounces;
    if (bounces >= 12)
        return HitRemove;
    // Reflected at full speed.
    reflect(*this, element, 1.0f);
    if (g_effectsOn) {
        playBounceSound(0.4f);
        fxSparks(hx, hy, elementAngle(element), Pi / 6.0f, 16, 1.0f, SparkColour);
    }
    return HitBlocked;
}

int Disk::hitObject(WorldObject *object, int32_t hx, int32_t hy)
{
    if (sameSide(object) || object->health == 0.0f)
        return HitPass;
    const int32_t oid = object->id;
    // Ten damage per body, and the disk flies on.
    applyDamage(owner, oid, 10.0f, 0.0f, 0.0f);
    WorldObject *o = liveObject(oid);
    if (bleeding(o)) {
        // bled is cleared each update, so blood sprays at most once per tick.
        const bool first = !bled;
        bled = true;
        if (g_effectsOn) {
            playHitSound();
            if (first) {
                for (int32_t i = 0; i < g_bloodLevel / 2; ++i) {
                    const float a = heading + lookRandom(1000) - 0.5f;
                    fxBlood(hx, hy, a, float(1000 + effectRandom() % 6000), o->bloodColor, o->bloodFlag);
                }
            }
        }
    }
    return HitPass | HitExchange;
}

int Disk::update()
{
    bled = false;
    return Projectile::update();
}

void Disk::draw()
{
    // Four turns a second, taken from the game clock.
    const float turn = float(g_gameTime % 1000) * TwoPi * 0.001f * 4.0f;
    drawSprite(g_shotArt.disk, 0.0f, 0.0f, 1.5f * Cell, 1.5f * Cell, turn, color);
}

// --- BfgBall (27) -------------------------------------------------------------------------

BfgBall::BfgBall(int32_t owner_, int32_t x_, int32_t y_, float angle)
    : Projectile(KindBfgBall, 4, owner_, x_, y_, angle, 0.0f)
{
    keepForgetWalk(); // the tethers are not counted
}

namespace {

void loseTether(BfgBall::Tether &t)
{
    // A lost tether starts fading; max lifts a fresh tether's -300 so the fade begins at 1.
    t.lost = true;
    t.time = std::max(t.time, 1);
}

} // namespace

void BfgBall::forget(int32_t objectId)
{
    Projectile::forget(objectId);
    // A forgotten target's tether is marked lost, to fade, rather than erased.
    auto it = tethers.find(objectId);
    if (it != tethers.end())
        loseTether(it->second);
}

int BfgBall::hitWall(int32_t, int32_t)
{
    return HitRemove;
}

int BfgBall::hitObject(WorldObject *, int32_t, int32_t)
{
    return HitPass;
}

int BfgBall::hitElement(int32_t, int32_t, int32_t)
{
    // Stops the ball and starts its fade, returning no flags.
    moveAlongHeading(0.0f);
    if (fadeTime == 0)
        fadeTime = 1;
    return 0;
}

int BfgBall::update()
{
    // The frame time is used as damage: each tethered target loses 20 in a 20 ms frame.
    const int32_t ft = g_frameTime;
    for (auto it = tethers.begin(); it != tethers.end();) {
        const int32_t targetId = it->first;
        if (!it->second.lost) {
            WorldObject *o = liveObject(targetId);
            if (o && o->health > 0.0f) {
                passLoads(o);
                applyDamage(owner, targetId, float(ft), 0.0f, 0.0f);
                o = liveObject(targetId);
                // Blood with chance bloodLevel in 8.
                if (g_effectsOn && bleeding(o) && effectRandom() % 8 < g_bloodLevel) {
                    const float a = lookRandom(6284) * TwoPi;
                    fxBlood(o->x, o->y, a, float(1000 + effectRandom() % 3000), o->bloodColor, o->bloodFlag);
                }
            }
            // The damage may have ended things: look the tether up again.
            it = tethers.find(targetId);
            // The tether is gone, and the walk ends for this tick.
            if (it == tethers.end())
                break;
            Tether &t = it->second;
            if (!t.lost) {
                // Dead, gone or beyond 30 cells loses the tether; otherwise its beam end follows
                // the target.
                if (!o || o->health <= 0.0f || distanceBetween(this, o) > TetherReach) {
                    loseTether(t);
                } else {
                    t.x = o->x;
                    t.y = o->y;
                }
            }
        }
        Tether &t = it->second;
        if (t.lost) {
            t.time += ft;
            // A lost tether is erased after 300 ms of fading.
            if (t.time >= 300) {
                it = tethers.erase(it);
                continue;
            }
        }
        ++it;
    }

    // Every enemy body in reach that has no tether yet gets one.
    for (int32_t i = g_bodies.head; i;) {
        WorldObject *o = objectById(i);
        if (!o || !(o->flags & ObjBody))
            break;
        i = static_cast<Body *>(o)->bodyNext;
        // Itself, dying, own-side and dead bodies get no tether.
        if (o == this || o->isDying() || sameSide(o) || o->health == 0.0f)
            continue;
        // Most bodies are out of reach: the distance is the cheaper test.
        if (distanceBetween(this, o) > TetherReach || tethers.count(o->id))
            continue;
        Tether t;
        t.lost = false;
        // A new tether starts at -300; its time only counts once it is lost.
        t.time = -300;
        t.x = o->x;
        t.y = o->y;
        tethers.emplace(o->id, t);
    }

    if (fadeTime != 0) {
        fadeTime += ft;
        // The ball is removed 1000 ms after its fade began.
        if (fadeTime >= 1000)
            removeRequested = true;
    }
    if (g_effectsOn)
        fxGlow(x, y, 0.0f, 0.0f, 3.2f, 500, 2.0f, GColor(0.6f, 0.6f, 1.0f, 1.0f));
    return Projectile::update();
}

void BfgBall::draw()
{
    const GTexture &light = lightSprite();
    if (light.isNull())
        return;
    // Everything fades from 1 to 0 over the ball's 1000 ms fade.
    const float fade = fadeTime ? std::max(0.0f, 1.0f - float(fadeTime) * 0.001f) : 1.0f;
    drawSprite(light, 0.0f, 0.0f, 3.0f * Cell, 3.0f * Cell, 0.0f, GColor(0.6f, 0.8f, 1.0f, fade), 4);
    for (const auto &entry : tethers) {
        const Tether &t = entry.second;
        // A lost beam fades over 300 ms.
        const float alpha = t.lost ? std::max(0.0f, 1.0f - float(t.time) / 300.0f) : 1.0f;
        // The offset is taken in int64 before the float cast so that the subtraction cannot
        // overflow.
        drawBeam(light, 0.0f, 0.0f, float(int64_t(t.x) - x), float(int64_t(t.y) - y), 0.6f * Cell,
                 GColor(0.6f, 0.6f, 1.0f, alpha * fade));
    }
}

// --- Suriken (28) ------------------------------------------------------------------------

Suriken::Suriken(int32_t owner_, int32_t x_, int32_t y_, float angle)
    : Projectile(KindSuriken, 4, owner_, x_, y_, angle, 2000.0f)
{
}

int Suriken::hitWall(int32_t, int32_t)
{
    return HitPass; // kept inside the map border
}

int Suriken::hitElement(int32_t element, int32_t hx, int32_t hy)
{
    return bounceShot(*this, element, hx, hy);
}

int Suriken::hitObject(WorldObject *object, int32_t hx, int32_t hy)
{
    if (sameSide(object))
        return HitPass;
    const int32_t oid = object->id;
    // Ten per body from a durability of 2000, so 200 contacts wear it out.
    applyDamage(owner, oid, 10.0f, 0.0f, 0.0f);
    WorldObject *o = liveObject(oid);
    if (bleeding(o)) {
        const bool first = !bled;
        bled = true;
        if (g_effectsOn && first) {
            playHitSound();
            for (int32_t i = 0; i < g_bloodLevel / 2; ++i) {
                const float a = heading + lookRandom(1000) - 0.5f;
                fxBlood(hx, hy, a, float(1000 + effectRandom() % 6000), o->bloodColor, o->bloodFlag);
            }
        }
    }
    // Its damage is its durability.
    damage -= 10.0f;
    return damage <= 0.0f ? HitRemove : (HitPass | HitExchange);
}

int Suriken::update()
{
    bled = false;
    return Projectile::update();
}

void Suriken::draw()
{
    // Two turns a second.
    const float turn = float(g_gameTime % 500) * TwoPi * 0.002f;
    drawSprite(g_shotArt.suriken, 0.0f, 0.0f, 1.4f * Cell, 1.4f * Cell, turn, color);
}

// --- GaussRay (29) -------------------------------------------------------------------------

GaussRay::GaussRay(int32_t owner_, int32_t x_, int32_t y_, float angle)
    : Projectile(KindGaussRay, 1, owner_, x_, y_, angle, 0.0f)
{
    health = 1.0f;
    setMass(0.2f);
}

void GaussRay::endFlight(int32_t ex, int32_t ey)
{
    // Unlike Bullet, the ray stops exactly at the struck point.
    setPosition(ex, ey);
    health = 0.0f;
}

int GaussRay::hitWall(int32_t hx, int32_t hy)
{
    endFlight(hx, hy);
    return HitEnd;
}

int GaussRay::hitElement(int32_t element, int32_t hx, int32_t hy)
{
    endFlight(hx, hy);
    if (g_effectsOn)
        fxSparks(hx, hy, elementAngle(element), Pi / 6.0f, 24, 1.0f, SparkColour);
    return HitEnd; // map elements are not damaged
}

int GaussRay::hitObject(WorldObject *object, int32_t hx, int32_t hy)
{
    // With this tick's budget spent, bodies are passed without exchange.
    if (sameSide(object) || damage <= 0.0f)
        return HitPass;
    // Dead bodies pass but still exchange.
    if (object->health == 0.0f)
        return HitPass | HitExchange;
    const int32_t oid = object->id;
    passLoads(object);
    applyDamage(owner, oid, (1.0f + loads()) * 40.0f, 0.0f, 0.0f);
    // The budget drops 100, 60, 20, 0, so three bodies per tick each take the full 40 (scaled by
    // loads).
    damage = std::max(0.0f, damage - 40.0f);
    WorldObject *o = liveObject(oid);
    if (bleeding(o)) {
        const bool first = !bled;
        bled = true;
        if (g_effectsOn) {
            playHitSound(false);
            if (first) {
                for (int32_t i = 0; i < 3 * g_bloodLevel; ++i) {
                    // Blood within 0.1 radians of the heading.
                    const float a = heading - 0.1f + float(effectRandom() % 200) * 0.001f;
                    fxBlood(hx, hy, a, float(2000 + effectRandom() % 6000), o->bloodColor, o->bloodFlag);
                }
            }
        }
    }
    return HitPass | HitExchange;
}

int GaussRay::update()
{
    // The budget of one tick: three bodies at 40 of 100 (set before the move).
    damage = 100.0f;
    bled = false;
    // In flight it moves; after the end it stays to let its trail catch up, unless removal is
    // already asked for.
    if (health != 0.0f) {
        if (!Projectile::update())
            return 0;
    } else if (removeRequested) {
        return WorldObject::update();
    }
    const float ft = float(g_frameTime);
    // The trail advances at speed / 12 per ms.
    trail = int32_t(std::min(double(trail) + double(ft * speed / 12.0f), double(INT32_MAX)));
    for (int i = 0; i < 3; ++i) {
        if (effectDistance[i] < 0)
            continue;
        // Three markers advance at speed / 2, / 3 and / 4; once the ray has ended, each that
        // passes flown bursts once and is set to -1.
        effectDistance[i] = int32_t(std::min(double(effectDistance[i]) + double(ft * speed / float(i + 2)),
                                             double(INT32_MAX)));
        if (health == 0.0f && effectDistance[i] > flown) {
            effectDistance[i] = -1;
            if (g_effectsOn) {
                fxSparks(x, y, 0.0f, TwoPi, 40, 2.0f, GColor(0.4f, 0.2f, 1.0f, 1.0f));
                fxGlow(x, y, 0.0f, 0.0f, 6.0f, 0, 6.0f, GColor(0.6f, 0.6f, 1.0f, 1.0f));
                fxScatter(EffectWave, x, y, 0.0f, 0.0f, 0.0f, 8.0f, 0, 20.0f, GColor(1.0f, 0.7f, 1.0f, 1.0f));
            }
        }
    }
    // The ray goes when the trail passes its head.
    if (trail > flown)
        removeRequested = true;
    return 1;
}

void GaussRay::draw()
{
    const GTexture &light = lightSprite();
    if (light.isNull())
        return;
    // From the back of the trail (at most 200 cells behind) to the head.
    const float back = float(std::max({trail, 0, flown - TrailLimit}));
    // Length from the back of the trail to the head; nothing is drawn when it is 0 or less.
    const float length = float(flown) - back;
    if (!(length > 0.0f))
        return;
    const float dx = std::cos(heading), dy = std::sin(heading);
    drawBeam(light, -dx * length, -dy * length, 0.0f, 0.0f, 0.7f * Cell, GColor(0.7f, 0.5f, 1.0f, 0.8f));
    drawBeam(light, -dx * length, -dy * length, 0.0f, 0.0f, 0.25f * Cell, GColor(1.0f, 1.0f, 1.0f, 1.0f));
}

// --- ShockerBolt (30) and ShockerSpark (31) ---------------------------------------------------

ShockerBolt::ShockerBolt(int32_t owner_, int32_t x_, int32_t y_, float angle)
    : Projectile(KindShockerBolt, 1, owner_, x_, y_, angle, 40.0f)
{
    health = 1.0f;
    if (id == 0)
        return;
    // Sparks are made only for a bolt with an id, all at its position, and each homes on it.
    for (int i = 0; i < SparkCount; ++i)
        spawnShot<ShockerSpark>(owner_, x_, y_, id);
}

int ShockerBolt::hitWall(int32_t, int32_t)
{
    return HitRemove;
}

int ShockerBolt::hitObject(WorldObject *, int32_t, int32_t)
{
    return HitPass;
}

int ShockerBolt::hitElement(int32_t, int32_t, int32_t)
{
    return HitRemove;
}

ShockerSpark::ShockerSpark(int32_t owner_, int32_t x_, int32_t y_, int32_t boltId)
    : Projectile(KindShockerSpark, 4, owner_, x_, y_, gameRandomFloat(TwoPi), 40.0f), bolt(boltId)
{
    keepForgetWalk(); // the bolt is not counted
    if (id == 0)
        return;
    setMass(20.0f);
    // A turn rate of 0.03 that update lowers by 0.00002 per ms to 0.01, reached after 1000 ms.
    turnRate = 0.03f;
    keepSpeed = true;
    // keepSpeed re-applies this speed of 8000 after every turn.
    moveAlongHeading(8000.0f);
    // setTarget fixes the bolt as the target, so the sparks circle it.
    setTarget(boltId);
}

void ShockerSpark::forget(int32_t objectId)
{
    Projectile::forget(objectId);
    if (objectId == bolt && bolt != 0) {
        // The sparks vanish with their bolt.
        bolt = 0;
        target = 0;
        removeRequested = true;
    }
}

int ShockerSpark::hitWall(int32_t, int32_t)
{
    return HitRemove;
}

int ShockerSpark::hitObject(WorldObject *object, int32_t, int32_t)
{
    if (sameSide(object))
        return HitPass;
    // Forty damage per contact, and the spark flies on.
    applyDamage(owner, object->id, 40.0f, 0.0f, 0.0f);
    return HitPass;
}

int ShockerSpark::hitElement(int32_t, int32_t, int32_t)
{
    return HitBlocked;
}

int ShockerSpark::update()
{
    if (!Projectile::update())
        return 0;
    // The turn rate decays as the spark ages, widening its circles.
    turnRate = std::max(0.01f, turnRate - 0.00002f * float(g_frameTime));
    if (g_effectsOn)
        fxGlow(x, y, 0.0f, 0.0f, 2.0f, 400, 2.0f, GColor(0.6f, 0.6f, 1.0f, 1.0f));
    return 1;
}

void ShockerSpark::draw()
{
    drawSprite(lightSprite(), 0.0f, 0.0f, 0.8f * Cell, 0.8f * Cell, 0.0f, GColor(0.7f, 0.7f, 1.0f, 1.0f), 4);
}

// --- MeleeHit (32) ---------------------------------------------------------------------------

MeleeHit::MeleeHit(int32_t owner_, int32_t x_, int32_t y_, float angle, float speed_, float damage_)
    : Projectile(KindMeleeHit, 1, owner_, x_, y_, angle, damage_)
{
    if (id == 0)
        return;
    setMass(0.8f);
    // Launched at the given speed along the angle.
    moveAlongHeading(speed_);
}

int MeleeHit::hitElement(int32_t element, int32_t hx, int32_t hy)
{
    damageMapElement(element, damage);
    if (g_effectsOn) {
        playBounceSound(0.6f);
        fxSparks(hx, hy, elementAngle(element), Pi / 6.0f, 30, 1.0f, SparkColour);
    }
    return HitRemove;
}

int MeleeHit::hitObject(WorldObject *object, int32_t, int32_t)
{
    // A melee hit never strikes its owner.
    if (object->id == owner)
        return HitPass;
    // Creatures are always struck; the own side and the dead are passed.
    if (object->side != 2 && (sameSide(object) || object->health <= 0.0f))
        return HitPass;
    const int32_t oid = object->id;
    passLoads(object);
    applyDamage(owner, oid, damage, 0.0f, 0.0f);
    WorldObject *o = liveObject(oid);
    if (g_effectsOn && bleeding(o)) {
        // Three quarters of the way toward it.
        const int32_t bx = x + int32_t((double(o->x) - x) * 0.75);
        const int32_t by = y + int32_t((double(o->y) - y) * 0.75);
        // The drop count follows the effects level, not the blood level.
        for (int32_t i = 0; i < 2 * g_effectsLevel; ++i) {
            const float a = heading + lookRandom(1000) - 0.5f;
            fxBlood(bx, by, a, float(1000 + effectRandom() % 4000), o->bloodColor, o->bloodFlag);
        }
    }
    // Removed after striking one body.
    return HitRemove | HitExchange;
}

int MeleeHit::update()
{
    if (!Projectile::update())
        return 0;
    removeRequested = true; // one tick only
    return 1;
}
