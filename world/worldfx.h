#pragma once
// What the game logic asks of the picture: particles, blood and craters. The effect classes implement WorldFx and install it; the
// logic calls it only while visual effects are on (g_effectsOn), and the
// random numbers that shape these calls come from effectRandom, never from
// gameRandom, so nothing here can change the game state.

#include "engine/color.h"

#include <cstdint>

class WorldFx {
public:
    virtual ~WorldFx();

    // A flame particle over a burning object: position (16.16), the five
    // motion values, a scale and a colour.
    virtual void flame(int32_t x, int32_t y, float v1, float v2, float v3, float v4, float v5,
                       float scale, const GColor &colour) = 0;
    // A blood drop flying from (x, y) along angle at speed.
    virtual void blood(int32_t x, int32_t y, float angle, float speed, const GColor &colour,
                       bool flag) = 0;
    // A splinter flying from (x, y).
    virtual void splinter(int32_t x, int32_t y, float angle, float speed, float size,
                          const GColor &colour) = 0;
    // The burst of an area hit at (x, y) with that many splinters.
    virtual void areaHit(int32_t x, int32_t y, int32_t splinters) = 0;
    // A crater decal of that half-size (16.16), turned by angle, stamped into
    // the ground at the current drawing origin.
    virtual void crater(int32_t halfSize, float angle) = 0;
};

// The installed effects (null: none are made).
extern WorldFx *g_worldFx;
