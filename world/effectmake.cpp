// Where the world asks for effects: the map script's createEffect, the
// guns' and projectiles' maker, the world's and the soldier's effect
// interface.

#include "world/effect.h"

#include "world/box.h"
#include "world/clocks.h"
#include "world/effectkinds.h"
#include "world/geometry.h"
#include "world/gunfx.h"
#include "world/itemdraw.h"
#include "world/map.h"
#include "world/resources.h"
#include "world/trooper.h"
#include "world/worldfx.h"
#include "world/worldobject.h"

#include <algorithm>
#include <cmath>

namespace {

// A script value x 65536 as a 16.16 coordinate, kept within 32 bits.
int32_t fixedFromCells(double cells)
{
    // Scales script cells to 16.16 units by 65536 and truncates, so 2.5 cells gives 163840.
    return truncToInt(cells * 65536.0);
}

float radians(double degrees)
{
    // Script angles arrive in degrees, so kinds 19, 22 and 23 pass them through this; 90 degrees
    // gives about 1.5708.
    return float(Pi * degrees / 180.0);
}

int32_t idOf(const Effect *e)
{
    // A null effect gives id 0, the same value returned for an unknown kind, so callers read 0 as
    // no effect made.
    return e ? e->id : 0;
}

// The guns' and projectiles' requests.
int32_t makeRequested(const EffectRequest &r)
{
    // Each case passes only the request fields its kind's constructor takes. Types with no case
    // here (0, 16, 19, 21 to 24) give 0.
    switch (r.type) {
    case TypeBlood:
        return idOf(makeEffectOf<BloodEffect>(r.x, r.y, r.angle, r.speed, r.colour, false));
    case TypeGun:
        return idOf(makeEffectOf<GunEffect>(r.x, r.y, r.angle, r.speed, r.size, r.colour));
    case TypeSpark:
        // The request's size becomes the sparks' speed factor.
        return idOf(makeEffectOf<SparkEffect>(r.x, r.y, r.angle, r.spread, r.count, r.size, r.colour));
    case TypeMuzzleFlash:
    case TypeMuzzleFlash2:
    case TypeMuzzleFlash3:
        return idOf(makeEffectOf<MuzzleFlashEffect>(r.type, r.x, r.y, r.angle));
    case TypeScatter:
        return idOf(makeEffectOf<ScatterEffect>(r.x, r.y, r.vx, r.vy, r.startSize, r.endSize, r.jitter, r.growth,
                                                r.colour));
    case TypeRing:
        return idOf(makeEffectOf<RingEffect>(r.x, r.y, r.vx, r.vy, r.startSize, r.endSize, r.jitter, r.growth,
                                             r.colour));
    case TypeWave:
        return idOf(makeEffectOf<WaveEffect>(r.x, r.y, r.vx, r.vy, r.startSize, r.endSize, r.jitter, r.growth,
                                             r.colour));
    case TypeGlow:
        return idOf(makeEffectOf<GlowEffect>(r.x, r.y, r.vx, r.vy, r.size, r.jitter, r.fadeRate, r.colour));
    case TypeTrail:
        return idOf(makeEffectOf<TrailEffect>(r.x, r.y, r.vx, r.vy, r.endSize, r.jitter, r.growth, r.colour));
    case TypeBulletTrail:
        return idOf(makeEffectOf<BulletTrailEffect>(r.x, r.y, r.angle, r.startSize, r.endSize, r.growth));
    case TypeBolt:
        return idOf(makeEffectOf<BoltEffect>(r.x, r.y, r.x2, r.y2, r.colour));
    case TypeDebris: // the box's position, its heading and its footprint as the size
        // The footprint is the size truncated, so a size of 3.7 gives a footprint of 3.
        return idOf(makeEffectOf<DebrisEffect>(r.x, r.y, truncToInt(double(r.size)), r.angle));
    case TypeTrooper: // a and b as the start and end sizes
        return idOf(makeEffectOf<TrooperEffect>(r.x, r.y, r.startSize, r.endSize, r.colour));
    default:
        return 0;
    }
}

class PoolWorldFx : public WorldFx {
public:
    void flame(int32_t x, int32_t y, float v1, float v2, float v3, float v4, float v5, float scale,
               const GColor &colour) override
    {
        // v1 and v2 are the velocity, v3 and v4 the start and end sizes, v5 truncated is the
        // jitter (40.9 gives 40), and scale is the growth per second.
        makeEffectOf<RingEffect>(x, y, v1, v2, v3, v4, truncToInt(double(v5)), scale, colour);
    }
    void blood(int32_t x, int32_t y, float angle, float speed, const GColor &colour, bool flag) override
    {
        makeEffectOf<BloodEffect>(x, y, angle, speed, colour, flag);
    }
    void splinter(int32_t x, int32_t y, float angle, float speed, float size, const GColor &colour) override
    {
        makeEffectOf<SplinterEffect>(x, y, angle, speed, size, colour);
    }
    void areaHit(int32_t x, int32_t y, int32_t splinters) override
    {
        makeEffectOf<AreaHitEffect>(x, y, splinters);
    }
    void crater(int32_t halfSize, float angle) override
    {
        // Into the ground, at the origin the tick has moved to the object.
        if (!g_effectsOn || !g_stampGround || g_stamps.crater.isNull() || !worldCanDraw())
            return;
        GTexture t = g_stamps.crater;
        t.setMode(2);
        WorldDrawScope scope;
        worldRotate(angle);
        worldColor(0.0f, 0.0f, 0.0f, 0.6f);
        const float h = float(halfSize);
        // The square runs from -h to h around the origin, so a half-size of 8 draws 16 units
        // across, turned by the angle.
        worldRect(t, -h, -h, h, h);
    }
};

PoolWorldFx poolWorldFx;

class PoolTrooperFx : public TrooperFx {
public:
    void pickUpRing(int32_t x, int32_t y, const GColor &colour) override
    {
        // The ring has no velocity and no jitter. It grows from 0 to 20 at 20 per second, so it is
        // removed after about one second.
        makeEffectOf<WaveEffect>(x, y, 0.0f, 0.0f, 0.0f, 20.0f, 0, 20.0f, colour);
    }
    void detectorPing(int32_t objectId) override
    {
        const WorldObject *o = objectById(objectId);
        // A missing object gives no ping.
        if (!o)
            return;
        // A ring that ends a little wider than the object, in the
        // detector's own yellow.
        const float reach = float(o->footprint + 2) * 1.5f;
        // A footprint of 4 gives a reach of (4 + 2) x 1.5 = 9. The ring lives while 0.016 x age <=
        // 18, which is up to 1125 ms, and it ends with a radius of 9 cells.
        makeEffectOf<TrooperEffect>(o->x, o->y, reach, 0.016f, GColor(1.0f, 1.0f, 0.5f, 1.0f));
    }
};

PoolTrooperFx poolTrooperFx;

} // namespace

int32_t createEffectMinimum(int32_t kind)
{
    // This is the smallest value count each script kind needs. A result of 0 marks a kind the
    // script cannot create, and createEffect refuses it.
    switch (kind) {
    case 16: // x, y and five numbers
        return 7;
    case 19: // x, y, angle, speed, value
        return 5;
    case 21: // x1, y1, x2, y2
        return 4;
    case 22: // x, y, angle
        return 3;
    case 23: // x, y, angle, duration
        return 4;
    case 24: // x, y, size
        return 3;
    default:
        return 0;
    }
}

int32_t createEffect(int32_t kind, int32_t count, const double *v)
{
    const int32_t minimum = createEffectMinimum(kind);
    // Refuses the request when effects are off, the kind is unknown, there are no values or there
    // are too few values.
    if (!g_effectsOn || minimum == 0 || !v || count < minimum)
        return 0;
    const int32_t x = fixedFromCells(v[0]);
    const int32_t y = fixedFromCells(v[1]);
    const GColor white(1.0f, 1.0f, 1.0f, 1.0f);
    switch (kind) {
    case 16: {
        const float values[5] = {float(v[2]), float(v[3]), float(v[4]), float(v[5]), float(v[6])};
        GColor colour = white;
        // Eleven values give an RGBA colour and ten give an opaque RGB colour. With fewer, the
        // colour stays white.
        if (count >= 11)
            colour = GColor(float(v[7]), float(v[8]), float(v[9]), float(v[10]));
        else if (count >= 10)
            colour = GColor(float(v[7]), float(v[8]), float(v[9]), 1.0f);
        // The duration of -1 makes the smoke emit forever.
        return idOf(makeEffectOf<SmokeEffect>(x, y, values, colour, -1));
    }
    case 19:
        return idOf(makeEffectOf<SplinterEffect>(x, y, radians(v[2]), float(v[3]), float(v[4]), white));
    case 21: {
        // The door colour needs seven values, v[4] to v[6], and its alpha is always 1.
        const GColor colour = count >= 7 ? GColor(float(v[4]), float(v[5]), float(v[6]), 1.0f) : white;
        return idOf(makeEffectOf<LightingDoorEffect>(x, y, fixedFromCells(v[2]), fixedFromCells(v[3]), colour));
    }
    case 22: {
        // The switch colour needs six values, v[3] to v[5].
        const GColor colour = count >= 6 ? GColor(float(v[3]), float(v[4]), float(v[5]), 1.0f) : white;
        return idOf(makeEffectOf<LightingSwitchEffect>(x, y, radians(v[2]), colour));
    }
    case 23:
        // The duration is truncated to whole milliseconds; a negative duration never ends.
        return idOf(makeEffectOf<BrokenSparksEffect>(x, y, radians(v[2]), truncToInt(v[3])));
    case 24: {
        // The crater defaults to opaque black. Its size v[2] is turned into a 16.16 half-size.
        GColor colour(0.0f, 0.0f, 0.0f, 1.0f);
        if (count >= 7)
            colour = GColor(float(v[3]), float(v[4]), float(v[5]), float(v[6]));
        else if (count >= 6)
            colour = GColor(float(v[3]), float(v[4]), float(v[5]), 1.0f);
        return idOf(makeEffectOf<CraterEffect>(x, y, fixedFromCells(v[2]), colour));
    }
    default:
        return 0;
    }
}

void installEffects()
{
    // Routes gun and projectile requests to makeRequested, world and soldier effect calls to the
    // pool objects, and the map's effect clearing to clearEffects.
    g_effectMaker = makeRequested;
    g_worldFx = &poolWorldFx;
    g_trooperFx = &poolTrooperFx;
    g_mapHooks.clearEffects = clearEffects;
}
