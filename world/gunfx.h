#pragma once
// What guns and projectiles ask of the picture and the sound: effects
// (casings, sparks, flashes, smoke, rings, glows, trails, bolts, blood), the
// weapon sounds and the weapon pictures.
//
// Nothing here changes the game state. Every helper does nothing while visual
// effects are off (g_effectsOn). The random numbers that shape effects
// come from effectRandom (the same looks in a game and its replay), those
// that pick sound variants from std::rand; never from gameRandom. Game
// logic never branches on what a helper returns.

#include "engine/color.h"
#include "engine/sound.h"
#include "engine/texture.h"

#include <cstdint>

// --- effects ---------------------------------------------------------------------

// Effect types made by guns and projectiles.
enum ShotEffectType : int32_t {
    EffectBlood = 1,
    EffectCasing = 2,
    EffectSparks = 3,
    EffectMuzzleFlash = 5,
    EffectMuzzleFlash2 = 6,
    EffectMuzzleFlash3 = 7,
    EffectScatter = 9,
    EffectRing = 10,
    EffectWave = 11,
    EffectGlow = 12,
    EffectTrail = 13,
    EffectBulletTrail = 14,
    EffectBolt = 20,
};

// One effect to make. Which fields a type reads:
//   2 casing:        x, y, angle, speed, size, colour
//   3 sparks:        x, y, angle, spread, count, size (speed factor), colour
//   5, 6, 7 flashes: x, y, angle
//   9, 10, 11:       x, y, vx, vy, startSize, endSize, jitter, growth, colour
//   12 glow:         x, y, vx, vy, size, jitter, fadeRate, colour
//   13 trail:        x, y, vx, vy, endSize, jitter, growth, colour
//   14 bullet trail: x, y, angle, startSize, endSize, growth
//   20 bolt:         x, y to x2, y2, colour
struct EffectRequest {
    int32_t type = 0;
    int32_t x = 0, y = 0;   // 16.16
    int32_t x2 = 0, y2 = 0; // 16.16, the far end of a bolt
    float angle = 0.0f;
    float speed = 0.0f;
    float vx = 0.0f, vy = 0.0f;
    float size = 0.0f;
    float startSize = 0.0f, endSize = 0.0f, growth = 0.0f;
    float fadeRate = 0.0f;
    float spread = 0.0f;
    int32_t count = 0;
    int32_t jitter = 0;
    GColor colour{1.0f, 1.0f, 1.0f, 1.0f};
};

// The effect pool installs its maker here; it answers the new effect's id.
using EffectMaker = int32_t (*)(const EffectRequest &request);
extern EffectMaker g_effectMaker;

// Makes the effect: its id, or 0 while effects are off or no pool is there.
int32_t makeEffect(const EffectRequest &request);

// Typed shorthands for the requests above (all return the id or 0).
int32_t fxCasing(int32_t x, int32_t y, float angle, float speed, float size, const GColor &colour);
int32_t fxSparks(int32_t x, int32_t y, float angle, float spread, int32_t count, float speedFactor,
                 const GColor &colour);
int32_t fxFlash(int32_t type, int32_t x, int32_t y, float angle);
int32_t fxScatter(int32_t type, int32_t x, int32_t y, float vx, float vy, float startSize,
                  float endSize, int32_t jitter, float growth, const GColor &colour);
int32_t fxGlow(int32_t x, int32_t y, float vx, float vy, float size, int32_t jitter, float fadeRate,
               const GColor &colour);
int32_t fxTrail(int32_t x, int32_t y, float vx, float vy, float endSize, int32_t jitter, float growth,
                const GColor &colour);
int32_t fxBulletTrail(int32_t x, int32_t y, float angle, float startSize, float endSize, float growth);
int32_t fxBolt(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const GColor &colour);
// A blood drop (through the world's effects, world/worldfx.h).
void fxBlood(int32_t x, int32_t y, float angle, float speed, const GColor &colour, bool flag);

// The colour of sparks struck from walls.
extern const GColor SparkColour; // (1.0, 0.6, 0.2, 1.0)

// --- sounds ----------------------------------------------------------------------

// The sound buffers of the weapons, filled by the world resources at the
// first map load with effects on. Empty handles play nothing.
struct WeaponSounds {
    SoundBuffer reload;
    SoundBuffer akFire;
    SoundBuffer plasmaShotgunFire;
    SoundBuffer rocketFire;
    SoundBuffer akHit[3];
    SoundBuffer ionFire;
    SoundBuffer flamethrowerFire[2];
    SoundBuffer grenadeLauncherFire;
    SoundBuffer grenade[2];
    SoundBuffer ionHit;
    SoundBuffer gaussFire;
    SoundBuffer reaperFire;
    SoundBuffer bfgFire;
    SoundBuffer shockerFire;
    SoundBuffer waveFire;
    SoundBuffer explosion;
    SoundBuffer lighting;
    SoundBuffer sword;
};
extern WeaponSounds g_weaponSounds;

// The effects volume that weapon sounds play at (times their factor). The
// client installs its setting here; without it 0.6, the default.
using VolumeSource = float (*)();
extern VolumeSource g_effectsVolumeSource;
float weaponEffectsVolume();
// The gain of a world sound made at volume when the effects volume is at its
// default: the effects volume scales it (silent at 0), never above 1.0.
float effectsGain(float volume);

// Plays a weapon sound at the effects volume x factor. Nothing while effects
// are off, without a sound system or for an empty buffer. limit > 0: not
// played while limit or more sounds of the buffer play.
void playWeaponSound(const SoundBuffer &buffer, float factor, int limit = 0);
// Played only when more than 100 ms of wall-clock time have passed since the
// start of the newest sound playing any of the buffers (two for the
// flamethrower's variants); always when none plays.
void playThrottledSound(const SoundBuffer &buffer, float factor, const SoundBuffer *other = nullptr);
// "sound/akHit%1.ogg" chosen by rand() % 3 at x 0.6, while fewer than 6
// sounds of the three play together (unlimited for the Gauss ray).
void playHitSound(bool limited = true);
// "sound/grenade%1.ogg" chosen by rand() % 2 at x factor.
void playBounceSound(float factor);
// The buffer for an area hit's sound: the explosion or the ion hit with
// effects on, an empty buffer otherwise.
const SoundBuffer &areaHitSound(const SoundBuffer &buffer);

// --- pictures ----------------------------------------------------------------------

// Pictures of the projectiles, filled by the world resources at a map load.
// Empty handles draw nothing. (The grenade, the corona and the light sprite
// are the items' pictures, g_itemArt.)
struct ShotArt {
    GTexture rocket;  // "textures/weapons/rocket.jpg"
    GTexture capsule; // "textures/weapons/capsule.jpg"
    GTexture mine;    // "textures/weapons/mine.jpg"
    GTexture disk;    // "textures/weapons/disk.jpg"
    GTexture suriken; // "textures/weapons/suriken.jpg"
    GTexture fire;    // "textures/game/fire.jpg"
};
extern ShotArt g_shotArt;

// Draws a texture on a quad centred at (cx, cy) (16.16, relative to the
// current drawing origin) of the half-sizes, turned by angle (radians), in
// the colour and blend mode. Nothing for an empty texture.
void drawSprite(const GTexture &texture, float cx, float cy, float halfWidth, float halfHeight,
                float angle, const GColor &colour, int blendMode = 2);
// A beam quad from (x0, y0) to (x1, y1) (16.16, relative to the drawing
// origin) of the half-width. Nothing for an empty texture.
void drawBeam(const GTexture &texture, float x0, float y0, float x1, float y1, float halfWidth,
              const GColor &colour, int blendMode = 4);
