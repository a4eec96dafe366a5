#pragma once
// Small drawing helpers of the world objects' draw passes. The in-game paint
// has moved the painter's transform to the object (16.16 world units, y
// upward) before it calls a draw pass; these work relative to that. Every helper
// does nothing without a current GL context, and a null texture draws
// nothing, so the passes are safe in headless runs.

#include "engine/color.h"
#include "engine/painter.h"

class GTexture;

// A GL context is current (drawing is possible).
bool worldCanDraw();

// Saves the painter's transform on construction and restores it on destruction.
class WorldDrawScope {
public:
    WorldDrawScope();
    ~WorldDrawScope();
    WorldDrawScope(const WorldDrawScope &) = delete;
    WorldDrawScope &operator=(const WorldDrawScope &) = delete;

private:
    GTransform2D m_saved;
};

void worldTranslate(float x, float y);
// Turns the drawing by an angle in radians (counter-clockwise, y upward).
void worldRotate(float radians);
// The flat colour of the following quads.
void worldColor(const GColor &colour);
void worldColor(float r, float g, float b, float a);
// The texture on a quad centred at the origin with the half-size (16.16).
void worldQuad(const GTexture &texture, float halfSize);
// The texture on the quad (x0, y0)-(x1, y1) (left, bottom, right, top).
void worldRect(const GTexture &texture, float left, float bottom, float right, float top);
