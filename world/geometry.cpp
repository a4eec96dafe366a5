#include "world/geometry.h"

#include <cmath>
#include <limits>

float vectorAngle(float x, float y)
{
    if (x == 0.0f)
        return y > 0.0f ? Pi * 0.5f : Pi * 1.5f;
    const float a = std::atan(y / x);
    if (x < 0.0f)
        return a + Pi;
    return a < 0.0f ? a + TwoPi : a;
}

float vectorLength(float x, float y)
{
    return std::sqrt(x * x + y * y);
}

namespace {

bool fits32(int64_t v)
{
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// A float that is a finite whole-number candidate for a 32-bit coordinate.
bool floatFits32(float v)
{
    return std::isfinite(v) && v >= -2147483648.0f && v < 2147483648.0f;
}

} // namespace

bool segmentIntersection(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                         int32_t x3, int32_t y3, int32_t x4, int32_t y4,
                         int32_t &outX, int32_t &outY)
{
    const int64_t dxA = int64_t(x2) - x1, dyA = int64_t(y2) - y1;
    const int64_t dxB = int64_t(x4) - x3, dyB = int64_t(y4) - y3;

    if (dyB == 0) { // B horizontal
        if (dyA == 0)
            return false;
        // |products| < 2^33 * 2^33: no overflow in 64 bits.
        const int64_t x = int64_t(x2) - (int64_t(y2) - y3) * dxA / dyA;
        if (!fits32(x))
            return false;
        outY = y3;
        outX = int32_t(x);
        return true;
    }
    if (dxB == 0) { // B vertical
        if (dxA == 0)
            return false;
        const int64_t y = int64_t(y2) - (int64_t(x2) - x3) * dyA / dxA;
        if (!fits32(y))
            return false;
        outX = x3;
        outY = int32_t(y);
        return true;
    }
    if (dxA == 0) { // A vertical
        const int64_t y = int64_t(y4) - (int64_t(x4) - x1) * dyB / dxB;
        if (!fits32(y))
            return false;
        outX = x1;
        outY = int32_t(y);
        return true;
    }
    if (dyA == 0) { // A horizontal
        const int64_t x = int64_t(x4) - (int64_t(y4) - y1) * dxB / dyB;
        if (!fits32(x))
            return false;
        outY = y1;
        outX = int32_t(x);
        return true;
    }

    const float kA = float(dyA) / float(dxA);
    const float kB = float(dyB) / float(dxB);
    const float bA = float(y2) - float(x2) * kA;
    const float bB = float(y4) - float(x4) * kB;
    const float x = (bA - bB) / (kB - kA);
    if (!(x >= -2000000000.0f && x <= 2000000000.0f)) // also NaN, parallel lines
        return false;
    const float rx = std::round(x);
    const float y = rx * kB + bB;
    if (!floatFits32(y))
        return false;
    outX = int32_t(rx);
    outY = int32_t(y);
    return true;
}
