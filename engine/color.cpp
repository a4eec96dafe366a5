/*
 * Replaces a colour or, in mode 2, alpha-blends it over a base colour.
 */
#include "engine/color.h"

GColor blendColor(const GColor &base, float r, float g, float b, float a, int mode)
{
    if (mode != 2)
        return GColor(r, g, b, a);
    // Alpha above 1 counts as 1.
    const float w = a > 1.0f ? 1.0f : a;
    const float k = 1.0f - w;
    return GColor(base.r * k + r * w, base.g * k + g * w, base.b * k + b * w, base.a * k + w);
}
