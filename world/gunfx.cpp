/*
 * Turns what guns and projectiles ask for into effects, sounds and quads. Each effect helper fills
 * one EffectRequest with just the fields its type reads and passes it to makeEffect, which
 * forwards it to the installed pool maker. Blood is the exception and goes through g_worldFx.
 * Sounds go through soundSystem at weaponEffectsVolume() times a factor, some capped by how many
 * copies already play or by the time since the newest one started. The two draw helpers rotate or
 * widen a quad on the CPU and paint it with a copy of the texture set to the requested blend mode.
 */
#include "world/gunfx.h"

#include "engine/clock.h"
#include "engine/painter.h"
#include "world/clocks.h"
#include "world/itemdraw.h"
#include "world/worldfx.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Null until the effect pool installs its maker; until then makeEffect answers 0 for every
// request.
EffectMaker g_effectMaker = nullptr;
WeaponSounds g_weaponSounds;
// Null until the client installs its setting; weaponEffectsVolume falls back to the default then.
VolumeSource g_effectsVolumeSource = nullptr;
ShotArt g_shotArt;

const GColor SparkColour(1.0f, 0.6f, 0.2f, 1.0f);

// --- effects ---------------------------------------------------------------------

int32_t makeEffect(const EffectRequest &request)
{
    // Both checks come first, so no request reaches a maker while effects are off and a missing
    // pool is never called through a null pointer.
    if (!g_effectsOn || !g_effectMaker)
        return 0;
    return g_effectMaker(request);
}

int32_t fxCasing(int32_t x, int32_t y, float angle, float speed, float size, const GColor &colour)
{
    EffectRequest r;
    r.type = EffectCasing;
    r.x = x;
    r.y = y;
    r.angle = angle;
    r.speed = speed;
    r.size = size;
    r.colour = colour;
    return makeEffect(r);
}

int32_t fxSparks(int32_t x, int32_t y, float angle, float spread, int32_t count, float speedFactor,
                 const GColor &colour)
{
    EffectRequest r;
    r.type = EffectSparks;
    r.x = x;
    r.y = y;
    r.angle = angle;
    r.spread = spread;
    r.count = count;
    // Sparks carry their speed factor in the size field, which is where the pool reads it for type
    // 3.
    r.size = speedFactor;
    r.colour = colour;
    return makeEffect(r);
}

int32_t fxFlash(int32_t type, int32_t x, int32_t y, float angle)
{
    EffectRequest r;
    r.type = type;
    r.x = x;
    r.y = y;
    r.angle = angle;
    return makeEffect(r);
}

int32_t fxScatter(int32_t type, int32_t x, int32_t y, float vx, float vy, float startSize,
                  float endSize, int32_t jitter, float growth, const GColor &colour)
{
    EffectRequest r;
    r.type = type;
    r.x = x;
    r.y = y;
    r.vx = vx;
    r.vy = vy;
    r.startSize = startSize;
    r.endSize = endSize;
    r.jitter = jitter;
    r.growth = growth;
    r.colour = colour;
    return makeEffect(r);
}

int32_t fxGlow(int32_t x, int32_t y, float vx, float vy, float size, int32_t jitter, float fadeRate,
               const GColor &colour)
{
    EffectRequest r;
    r.type = EffectGlow;
    r.x = x;
    r.y = y;
    r.vx = vx;
    r.vy = vy;
    r.size = size;
    r.jitter = jitter;
    r.fadeRate = fadeRate;
    r.colour = colour;
    return makeEffect(r);
}

int32_t fxTrail(int32_t x, int32_t y, float vx, float vy, float endSize, int32_t jitter, float growth,
                const GColor &colour)
{
    EffectRequest r;
    r.type = EffectTrail;
    r.x = x;
    r.y = y;
    r.vx = vx;
    r.vy = vy;
    r.endSize = endSize;
    r.jitter = jitter;
    r.growth = growth;
    r.colour = colour;
    return makeEffect(r);
}

int32_t fxBulletTrail(int32_t x, int32_t y, float angle, float startSize, float endSize, float growth)
{
    EffectRequest r;
    r.type = EffectBulletTrail;
    r.x = x;
    r.y = y;
    r.angle = angle;
    r.startSize = startSize;
    r.endSize = endSize;
    r.growth = growth;
    return makeEffect(r);
}

int32_t fxBolt(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const GColor &colour)
{
    EffectRequest r;
    r.type = EffectBolt;
    r.x = x1;
    r.y = y1;
    r.x2 = x2;
    r.y2 = y2;
    r.colour = colour;
    return makeEffect(r);
}

void fxBlood(int32_t x, int32_t y, float angle, float speed, const GColor &colour, bool flag)
{
    // Blood skips the pool and answers no id; it also needs g_worldFx to exist.
    if (g_effectsOn && g_worldFx)
        g_worldFx->blood(x, y, angle, speed, colour, flag);
}

// --- sounds ----------------------------------------------------------------------

namespace {
constexpr float DefaultEffectsVolume = 0.6f;
}

float weaponEffectsVolume()
{
    return g_effectsVolumeSource ? g_effectsVolumeSource() : DefaultEffectsVolume;
}

float effectsGain(float volume)
{
    // Dividing by the default leaves a world sound unchanged at the default setting. Volume 0.5
    // with effects at 0.3 gives 0.5 x 0.3 / 0.6 = 0.25; volume 0.8 with effects at 1.0 gives 1.33,
    // which is clamped to 1.0.
    return std::min(1.0f, volume * weaponEffectsVolume() / DefaultEffectsVolume);
}

namespace {

bool canPlay(const SoundBuffer &buffer)
{
    return g_effectsOn && soundSystem && !buffer.isEmpty();
}

// Start time of the newest sound playing the buffer, or -1 when none plays.
qint64 newestStart(const SoundBuffer &buffer)
{
    if (buffer.isEmpty())
        return -1;
    const Sound s = soundSystem->findUsing(buffer);
    return s.isNull() ? -1 : s.startTime();
}

} // namespace

void playWeaponSound(const SoundBuffer &buffer, float factor, int limit)
{
    if (!canPlay(buffer))
        return;
    // Counts only sounds playing this same buffer: with limit 6 and six Ak shots still sounding,
    // the seventh is dropped.
    if (limit > 0 && soundSystem->countUsing(buffer) >= limit)
        return;
    soundSystem->playSound(buffer, weaponEffectsVolume() * factor);
}

void playThrottledSound(const SoundBuffer &buffer, float factor, const SoundBuffer *other)
{
    if (!canPlay(buffer))
        return;
    // A buffer with nothing playing answers -1, so max() picks whichever variant started last.
    qint64 newest = newestStart(buffer);
    if (other)
        newest = std::max(newest, newestStart(*other));
    // If the newest copy started 80 ms ago, this call is dropped; at 120 ms it plays. A negative
    // newest means nothing plays, so the sound starts.
    if (newest >= 0 && Clock::now() - newest <= 100)
        return;
    soundSystem->playSound(buffer, weaponEffectsVolume() * factor);
}

void playHitSound(bool limited)
{
    if (!g_effectsOn || !soundSystem)
        return;
    const SoundBuffer *hits = g_weaponSounds.akHit;
    if (limited) {
        // Sums the copies of all three variants, skipping empty buffers, so the cap of six covers
        // the whole set rather than each buffer.
        int playing = 0;
        for (int i = 0; i < 3; ++i)
            if (!hits[i].isEmpty())
                playing += soundSystem->countUsing(hits[i]);
        if (playing >= 6)
            return;
    }
    // The chosen variant may be an empty buffer, which playWeaponSound then skips without a sound.
    playWeaponSound(hits[std::rand() % 3], 0.6f);
}

void playBounceSound(float factor)
{
    if (!g_effectsOn || !soundSystem)
        return;
    playWeaponSound(g_weaponSounds.grenade[std::rand() % 2], factor);
}

const SoundBuffer &areaHitSound(const SoundBuffer &buffer)
{
    // A function-local static keeps the returned reference valid after the call.
    static const SoundBuffer none;
    return g_effectsOn ? buffer : none;
}

// --- pictures ----------------------------------------------------------------------

void drawSprite(const GTexture &texture, float cx, float cy, float halfWidth, float halfHeight,
                float angle, const GColor &colour, int blendMode)
{
    if (texture.isNull() || !worldCanDraw())
        return;
    // The blend mode is set on a local copy because the parameter is const.
    GTexture t = texture;
    t.setMode(blendMode);
    const float c = std::cos(angle), s = std::sin(angle);
    // Corners in drawing order: top-left, bottom-left, bottom-right, top-right.
    const float ux[4] = {-halfWidth, -halfWidth, halfWidth, halfWidth};
    const float uy[4] = {halfHeight, -halfHeight, -halfHeight, halfHeight};
    float p[4][2];
    for (int i = 0; i < 4; ++i) {
        // Each corner is rotated by angle about the centre. At angle 0 the first corner is (cx -
        // halfWidth, cy + halfHeight); at pi/2 it becomes (cx - halfHeight, cy - halfWidth).
        p[i][0] = cx + ux[i] * c - uy[i] * s;
        p[i][1] = cy + ux[i] * s + uy[i] * c;
    }
    GPainter painter;
    painter.setColor(colour);
    painter.drawTexture(p[0][0], p[0][1], p[1][0], p[1][1], p[2][0], p[2][1], p[3][0], p[3][1], t);
}

void drawBeam(const GTexture &texture, float x0, float y0, float x1, float y1, float halfWidth,
              const GColor &colour, int blendMode)
{
    if (texture.isNull() || !worldCanDraw())
        return;
    const float dx = x1 - x0, dy = y1 - y0;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Written as !(length > 0) so that both a zero-length beam and a NaN length return before the
    // division below.
    if (!(length > 0.0f))
        return;
    // Across the beam.
    const float nx = -dy / length * halfWidth, ny = dx / length * halfWidth;
    GTexture t = texture;
    t.setMode(blendMode);
    GPainter painter;
    painter.setColor(colour);
    // Corners run start-left, start-right, end-right, end-left, the same winding as the quad in
    // drawSprite.
    painter.drawTexture(x0 + nx, y0 + ny, x0 - nx, y0 - ny, x1 - nx, y1 - ny, x1 + nx, y1 + ny, t);
}
