#pragma once
// Visual effects: short-lived objects outside the world object table (blood,
// casings, sparks, smoke, flashes, rings, bolts, craters). They have their
// own pool of ids 1..99999 (the last freed id is the next one used), one
// global list in creation order that the tick updates, and four draw lists
// (layers 1..4) that the paint walks. Effects are made only while visual
// effects are on (g_effectsOn) and never change the game state: their
// randomness comes from effectRandom, which a replay reseeds as its game did.
//
// Positions are 16.16 fixed point like the world's; velocities are 16.16
// units per millisecond. The paint and the tick move the drawing origin to
// an effect's position and turn it by its angle before calling draw(),
// drawOver() or (while stamping into the ground) update().

#include "engine/color.h"
#include "world/idfreelist.h"

#include <cstdint>

constexpr int32_t EffectTableSize = 100000; // ids 1..99999; slot 0 is never used
constexpr int32_t EffectLayerCount = 5;     // layers 1..4 are used
constexpr int32_t EffectTypeCount = 25;     // types 0..24

// Effect flags.
enum : uint32_t {
    EffectMoves = 0x1,    // the base update moves the effect ...
    EffectCollides = 0x2, // ... only when both bits are set, stopping at walls
};

// What hitWall answers (any other value stops the effect before the wall).
enum : int {
    WallRemoves = 4, // the effect is removed
    WallPasses = 8,  // the wall segment is ignored
};

// How far off a wall a stopped effect is set: 0.15 cells.
constexpr float WallStopDistance = 9830.4f;

class Effect {
public:
    // Takes the first free id, appends the effect to the global list and its
    // layer's list and raises its type's live count. A type at its cap makes
    // the new effect dead at once (it goes at its first update). Callers make
    // effects only while effects are on and an id is free (see makeEffect);
    // without a free id the effect gets id 0, is dead and is in no list.
    Effect(int32_t type, int32_t layer, int32_t x, int32_t y, float angle, const GColor &color);
    // Unlinks from the lists, gives the id back at the front of the free
    // list and lowers the type's live count.
    virtual ~Effect();

    Effect(const Effect &) = delete;
    Effect &operator=(const Effect &) = delete;

    // --- virtual operations, in this order --------------------------------
    // A wall segment (wall edge id) crossed at (x, y) by the base movement.
    virtual int hitWall(int32_t edge, int32_t x, int32_t y);
    // Every tick: removal when dead, age, the movement with wall stops.
    // Returns 0 when the effect has been removed (deleted), else 1.
    virtual int update();
    virtual void draw();
    virtual void drawOver();

    // --- fields, in declared order ------------------------------------------
    int32_t id = 0;
    int32_t type = 0;
    bool dead = false;
    int32_t x = 0, y = 0; // 16.16
    float vx = 0.0f, vy = 0.0f; // 16.16 units per ms
    float angle = 0.0f;
    int32_t age = 0; // ms
    GColor color{1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t flags = 0;
    int32_t nextEffect = 0, prevEffect = 0; // global list
    int32_t layer = 1;
    int32_t nextInLayer = 0, prevInLayer = 0;

protected:
    // Deletes this effect; returns 0 for update() to pass on.
    int removeSelf();
};

// --- the pool ---------------------------------------------------------------------

struct EffectList {
    int32_t first = 0;
    int32_t last = 0;
    int32_t count = 0;
};

using EffectFreeList = IdFreeList<EffectTableSize>;

extern Effect *g_effects[EffectTableSize];
extern EffectFreeList g_effectFreeList;
extern EffectList g_effectList;                       // in creation order
extern EffectList g_effectLayers[EffectLayerCount];
extern int32_t g_effectTypeCounts[EffectTypeCount];  // live effects per type
// The effect the update walk takes next (a removed effect moves it on).
extern int32_t g_effectCursor;

// The live cap of a type (0: none): blood 120, types 10 and 13 200.
int32_t effectTypeCap(int32_t type);

// The effect of an id, or null.
Effect *effectById(int32_t id);
// Deletes the effect of the id; nothing for a free id.
void removeEffect(int32_t id);
// Deletes every effect, walking the global list (each destructor unlinks
// from its live neighbours).
void clearEffects();
// clearEffects(), then the free list chained in order (1 first, 99999
// last) and every live count 0. Done when the in-game page is built.
void resetEffectPool();
// Visual effects are on and an id is free.
bool canMakeEffect();

// Makes an effect of class T when canMakeEffect(); null otherwise.
template <class T, class... Args>
T *makeEffectOf(Args &&...args)
{
    if (!canMakeEffect())
        return nullptr;
    return new T(static_cast<Args &&>(args)...);
}

// The tick's walk: every effect of the global list in order, the next one
// taken before each call, so that effects may remove themselves and others
// and add new ones (which join the end of the walk and are updated in it). While the tick stamps into the
// ground (g_stampGround) each update runs with the drawing origin moved to
// the effect's position and turned by its angle.
void updateAllEffects();
// The paint: every effect of a layer's list (first to last), drawn with the
// origin at its position turned by its angle; and the over-pass of every
// layer.
void drawEffectLayer(int32_t layer);
void drawEffectsOver();

// Where the tick put the drawing origin for the effect now updating (the
// effect's position and angle before its update), so that an update can
// stamp at another place. Valid only while g_stampGround is set.
struct StampOrigin {
    int32_t x = 0, y = 0;
    float angle = 0.0f;
};
extern StampOrigin g_effectStampOrigin;

// The map script's way to make effects: kind 16 "Smoke", 19 "Splinter",
// 21 "LightingDoor", 22 "LightingSwitch", 23 "BrokenSparks", 24 "Crater";
// positions in cells. Answers the new effect's id, or 0 while effects are
// off, for another kind, or with fewer values than the kind needs.
int32_t createEffect(int32_t kind, int32_t count, const double *values);
// The fewest values a script kind takes (0 for a kind it does not make).
int32_t createEffectMinimum(int32_t kind);

// Installs the effects where the world asks for them: the maker of the
// soldier, guns, projectiles and boxes (g_effectMaker), the world's effect
// interface (g_worldFx), the soldier's (g_trooperFx) and the map's unload
// (clearEffects).
void installEffects();
