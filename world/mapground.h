#pragma once
// The map's pictures: hidden areas revealed when their wall opens, ceilings
// (roofs with their shadows) and the ground render target into which decals
// are stamped during play (see Map::buildTextures).

#include "engine/color.h"
#include "engine/image.h"
#include "engine/texture.h"

#include <QString>
#include <cstdint>

// Tint of the ceilings' shadows; missions and scripts change it.
extern GColor g_shadowColor;

// Loads the model-view that maps world units (16.16, y upward) to pixels of
// g_groundTarget, whose rows run top-down: the world's top edge of the
// ground goes to the target's first row, as Map::drawGround shows it.
void loadGroundTransform();

// A part of the ground picture that stays hidden until the wall in front of
// it opens; then it fades in over 2000 ms and is stamped into the ground.
class HiddenArea {
public:
    HiddenArea() = default;
    HiddenArea(const HiddenArea &) = delete;
    HiddenArea &operator=(const HiddenArea &) = delete;

    // Once per tick: advances the reveal; at its end the picture becomes part
    // of the ground when stamp is set (the tick draws into the ground target).
    void updateReveal(bool stamp = true);
    // The fading picture during the reveal (in-game paint).
    void draw();

    QString name;
    int32_t x = 0, y = 0, w = 0, h = 0; // ground-image pixels
    int32_t drawLeft = 0, drawBottom = 0, drawWidth = 0, drawHeight = 0; // 16.16
    QString texture, mask;   // file names
    int32_t revealClock = 0; // ms; 0 = not revealing
    GImage image;
    GTexture stampTexture; // built while the ground target is bound
    GTexture fadeTexture;  // the same picture, drawn on screen
};

// A roof over part of the ground, drawn above the objects, with its shadow.
class Ceiling {
public:
    Ceiling() = default;
    Ceiling(const Ceiling &) = delete;
    Ceiling &operator=(const Ceiling &) = delete;

    void draw();
    void drawShadow();

    int32_t x = 0, y = 0, w = 0, h = 0; // ground-image pixels
    int32_t drawLeft = 0, drawBottom = 0, drawWidth = 0, drawHeight = 0; // 16.16
    QString mask; // file name
    GImage image;
    GTexture roofTexture;   // the ground under the ceiling, the mask as alpha
    GTexture shadowTexture; // built while the shadow target is bound
};
