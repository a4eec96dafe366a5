#pragma once
// The effect kinds, one class per effect type (types 15, 17 and 18 have no
// class). Each fixes its type and layer, takes its own arguments and may set
// the moving and colliding flags and a velocity. Sizes are half-sizes in
// cells unless a comment says otherwise; speeds and velocities are 16.16
// units per millisecond; growth and fade rates are size units per second.
//
// Kinds whose rate could never end them (a growth or fade rate of 0 or less,
// a size that is not a number) end after StuckEffectLife.

#include "world/effect.h"

#include <vector>

class WorldObject;

// Effect types.
enum EffectType : int32_t {
    TypeAreaHit = 0,
    TypeBlood = 1,
    TypeGun = 2,
    TypeSpark = 3,
    TypeDebris = 4,
    TypeMuzzleFlash = 5,
    TypeMuzzleFlash2 = 6,
    TypeMuzzleFlash3 = 7,
    TypeTrooper = 8,
    TypeScatter = 9,
    TypeRing = 10,
    TypeWave = 11,
    TypeGlow = 12,
    TypeTrail = 13,
    TypeBulletTrail = 14,
    TypeSmoke = 16,
    TypeSplinter = 19,
    TypeBolt = 20,
    TypeLightingDoor = 21,
    TypeLightingSwitch = 22,
    TypeBrokenSparks = 23,
    TypeCrater = 24,
};

// The bright kinds (area hits, flashes, flames, glows, bolts, switches) also
// light the dark in the over-pass (the shadow pass) with the light sprite.

// The longest life of an effect whose own rule cannot end it.
constexpr int32_t StuckEffectLife = 1000;

// Type 0, layer 3: the flash of an area hit; lives 800 ms.
class AreaHitEffect : public Effect {
public:
    AreaHitEffect(int32_t x, int32_t y, int32_t value);
    int update() override;
    void draw() override;
    void drawOver() override;
    int32_t value = 0;
};

// A flight above the ground with a height and a vertical speed (per ms),
// falling by gravity.
struct Flight {
    float height = 0.0f;
    float verticalSpeed = 0.0f;
    // Advances by the frame time; true when the height has reached 0.
    bool step();
};

// Type 1, layer 3: a blood drop. Moves and collides; a wall removes it. When
// it lands it stamps a splat into the ground (while the tick stamps) and
// leaves a trail splat (type 13) while the effect level allows.
class BloodEffect : public Effect {
public:
    BloodEffect(int32_t x, int32_t y, float angle, float speed, const GColor &colour, bool bloodFlag);
    int hitWall(int32_t edge, int32_t x, int32_t y) override;
    int update() override;
    void draw() override;
    Flight flight;
    bool bloodFlag = false;
};

// Reflects the velocity at a wall edge (the normal's angle), speed kept.
void bounceOffWall(Effect &effect, int32_t edge);

// Type 2, layer 2: a casing. Flies, bounces on the ground and off walls,
// spins; at rest it is stamped into the ground and removed.
class GunEffect : public Effect {
public:
    GunEffect(int32_t x, int32_t y, float angle, float speed, float size, const GColor &colour);
    int hitWall(int32_t edge, int32_t x, int32_t y) override;
    int update() override;
    void draw() override;
    Flight flight;
    float size = 1.0f;
    float spin = 0.0f; // radians per ms
};

// Type 3, layer 2: a burst of sparks; ends after 600 ms.
class SparkEffect : public Effect {
public:
    SparkEffect(int32_t x, int32_t y, float angle, float spread, int32_t count, float speedFactor,
                const GColor &colour);
    int update() override;
    void draw() override;
    struct Spark {
        float direction = 0.0f; // relative to the effect's angle
        float speed = 0.0f;
        int32_t life = 0;
    };
    std::vector<Spark> sparks;
};

// Type 4, layer 1: a shard cut at random from the box picture, flying from
// around the box's centre; moves and collides, spins and fades.
class DebrisEffect : public Effect {
public:
    explicit DebrisEffect(const WorldObject &box);
    // The box's position, footprint and heading.
    DebrisEffect(int32_t x, int32_t y, int32_t footprint, float heading);
    int update() override;
    void draw() override;
    float u = 0.0f, v = 0.0f, du = 0.25f, dv = 0.25f; // the piece of the picture
    float halfSize = 65536.0f; // 16.16
    float spin = 0.0f;
    int32_t life = 1500;
};

// Types 5 (Ak), 6 (Minigun, Gauss) and 7 (IonRifle), layer 2: a muzzle flash
// along the angle; 100, 100 and 150 ms.
class MuzzleFlashEffect : public Effect {
public:
    MuzzleFlashEffect(int32_t type, int32_t x, int32_t y, float angle);
    int update() override;
    void draw() override;
    void drawOver() override;
    int32_t life = 100;
};

// Type 8, layer 4: a ring of radius b x age / 2 cells that lives while
// b x age <= 2 a, so it ends a cells wide (the soldier's detector ping).
class TrooperEffect : public Effect {
public:
    TrooperEffect(int32_t x, int32_t y, float a, float b, const GColor &colour);
    int update() override;
    void draw() override;
    float a = 0.0f, b = 0.0f;
};

// Types 9 (smoke puff), 10 (flame particle) and 11 (wave ring): velocity
// (vx, vy) jittered by effectRandom() % n - n / 2 per axis, a random turn; the size
// grows from the start size by growth per second; removed past the end size.
class ScatterEffect : public Effect {
public:
    ScatterEffect(int32_t x, int32_t y, float vx, float vy, float startSize, float endSize, int32_t jitter,
                  float growth, const GColor &colour);
    int update() override;
    void draw() override;
    float startSize = 0.0f, endSize = 0.0f, growth = 0.0f;
    float size = 0.0f;

protected:
    ScatterEffect(int32_t type, int32_t layer, int32_t x, int32_t y, float vx, float vy, float startSize,
                  float endSize, int32_t jitter, float growth, const GColor &colour);
    // 0..1 of the way from the start to the end size.
    float progress() const;
};

class RingEffect : public ScatterEffect {
public:
    RingEffect(int32_t x, int32_t y, float vx, float vy, float startSize, float endSize, int32_t jitter,
               float growth, const GColor &colour);
    void draw() override;
    void drawOver() override;
};

class WaveEffect : public ScatterEffect {
public:
    WaveEffect(int32_t x, int32_t y, float vx, float vy, float startSize, float endSize, int32_t jitter,
               float growth, const GColor &colour);
    void draw() override;
};

// Type 12, layer 2: a glow that moves by its jittered velocity and shrinks
// by the fade rate per second; removed when it is gone.
class GlowEffect : public Effect {
public:
    GlowEffect(int32_t x, int32_t y, float vx, float vy, float size, int32_t jitter, float fadeRate,
               const GColor &colour);
    int update() override;
    void draw() override;
    void drawOver() override;
    float size = 0.0f, fadeRate = 0.0f;
};

// Type 13, layer 3: a splat that drifts by its jittered velocity and grows
// by growth per second up to the end size (blood trails, capsule smoke).
class TrailEffect : public Effect {
public:
    TrailEffect(int32_t x, int32_t y, float vx, float vy, float endSize, int32_t jitter, float growth,
                const GColor &colour);
    int update() override;
    void draw() override;
    float endSize = 0.0f, growth = 0.0f;
};

// Type 14, layer 2: a streak along the angle that grows from the start size
// by growth per second; removed past the end size.
class BulletTrailEffect : public Effect {
public:
    BulletTrailEffect(int32_t x, int32_t y, float angle, float startSize, float endSize, float growth);
    int update() override;
    void draw() override;
    float startSize = 0.0f, endSize = 0.0f, growth = 0.0f;
};

// Type 16, layer 4: draws nothing; every tick it emits a smoke puff (type 9,
// jitter 800) with its five values (vx, vy, start size, end size, growth)
// and colour, until its age passes the duration (negative: forever).
class SmokeEffect : public Effect {
public:
    SmokeEffect(int32_t x, int32_t y, const float values[5], const GColor &colour, int32_t duration);
    int update() override;
    float values[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    int32_t duration = -1;
};

// Type 19, layer 2: a splinter that flies and bounces like a casing and draws
// nothing itself: it leaves small glows (of the value's size) in its colour
// along its way; it ends at rest.
class SplinterEffect : public Effect {
public:
    SplinterEffect(int32_t x, int32_t y, float angle, float speed, float value, const GColor &colour);
    int hitWall(int32_t edge, int32_t x, int32_t y) override;
    int update() override;
    Flight flight;
    float value = 0.0f;
};

// Type 20, layer 2: a jagged bolt of four segments from its position to
// (x2, y2); the inner points jump by (effectRandom() % 5 - 2) cells every tick; lives
// 81 ms.
class BoltEffect : public Effect {
public:
    BoltEffect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const GColor &colour);
    int update() override;
    void draw() override;
    void drawOver() override;
    int32_t x2 = 0, y2 = 0;
    float offsets[3][2] = {{0, 0}, {0, 0}, {0, 0}}; // 16.16, of the inner points
    void jump();
};

// Type 21, layer 2: a bolt (type 20) between its two points every tick until
// it is removed.
class LightingDoorEffect : public Effect {
public:
    LightingDoorEffect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const GColor &colour);
    int update() override;
    int32_t x2 = 0, y2 = 0;
};

// Type 22, layer 2: a glowing switch that pulses where it stands.
class LightingSwitchEffect : public Effect {
public:
    LightingSwitchEffect(int32_t x, int32_t y, float angle, const GColor &colour);
    void draw() override;
    void drawOver() override;
};

// Type 23, layer 2: two sparks along its angle every tick; when its age
// passes the duration (ms; negative: forever) a puff of grey smoke, and it
// is removed.
class BrokenSparksEffect : public Effect {
public:
    BrokenSparksEffect(int32_t x, int32_t y, float angle, int32_t duration);
    int update() override;
    int32_t duration = -1;
};

// Type 24, layer 2: in its first update, while the tick stamps into the
// ground, the crater stamp in its colour at its half-size (16.16); then it is
// removed.
class CraterEffect : public Effect {
public:
    CraterEffect(int32_t x, int32_t y, int32_t size, const GColor &colour);
    int update() override;
    int32_t size = 0;
};

// A jitter of n: effectRandom() % n - n / 2; 0 for n <= 0.
int32_t effectJitter(int32_t n);
// The effect level allows one more optional effect (level 5 always, 0 never,
// else effectRandom() % 4 below the level).
bool effectLevelAllows();
