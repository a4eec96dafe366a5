#pragma once
// Box (kind 36): a body that breaks into splinters and debris when killed
// and drops what it carries.

#include "engine/image.h"
#include "engine/sound.h"
#include "engine/texture.h"
#include "world/body.h"

#include <cstdint>

class Box : public Body {
public:
    // Kind 36, layer 1, side 0, footprint 4, mass 120, health 100, friction
    // 0.004, bounce 0.4, grid layer 0, flags 0x80 | 0x100, heading
    // gameRandom(20) as radians.
    Box();

    // Breaks: with effects on its sound, splinters and debris; then it goes
    // (its carried items are scattered by the death).
    void killed(WorldObject *killer) override;
    // The box picture in white on a quad of half-size (footprint + 1) cells.
    void draw() override;
};

// A new box, unplaced; null when the object table is full.
WorldObject *createBox();

// Debris pieces are effects of type 4 ("the box"): made through makeEffect
// (world/gunfx.h) with the box's position, its heading as the angle and its
// footprint as the size; the effect cuts its shard from g_boxArt.texture.
constexpr int32_t EffectDebris = 4;

// The box's picture and sound, filled by the world resources at a map load.
// Empty handles draw and play nothing.
struct BoxArt {
    GTexture texture; // "textures/elements/box.jpg" with its mask
    GImage image;     // the same picture, kept for the ground stamp
    SoundBuffer sound; // "sound/box.ogg"
};
extern BoxArt g_boxArt;
