#include "world/geometry.h"

#include <algorithm>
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

double estimateVectorAngle(float x, float y)
{
    // atan(t) on [0, 1] as t * P(t^2), a least-maximum-error fit: within
    // 2.2e-6 of the true atan. vectorAngle itself stays within 1e-6 of the
    // true angle (atanf, the rounded quotient and the float Pi).
    constexpr double C0 = 0.9999772177, C1 = -0.3326227996, C2 = 0.1935402127;
    constexpr double C3 = -0.1164261003, C4 = 0.05264696335, C5 = -0.01171899274;
    constexpr double Half = PiDouble / 2.0, Full = PiDouble;
    const float ax = std::fabs(x), ay = std::fabs(y);
    const double t = double(std::min(ax, ay)) / double(std::max(ax, ay));
    const double u = t * t, u2 = u * u;
    const double a = t * ((C0 + C1 * u) + u2 * (C2 + C3 * u) + u2 * u2 * (C4 + C5 * u));
    // Unfolded into the octant as base + sign * a, looked up rather than
    // branched on: the directions of the creatures are as good as random.
    // Octant bits: 1 steep (pi/2 - a), 2 x < 0 (pi - that), 4 y < 0 (2 pi - that).
    static const double Base[8] = {0.0,        Half,       Full, Half,
                                   2.0 * Full, 3.0 * Half, Full, 3.0 * Half};
    static const double Sign[8] = {1.0, -1.0, -1.0, 1.0, -1.0, 1.0, 1.0, -1.0};
    const int octant = int(ay > ax) | int(x < 0.0f) << 1 | int(y < 0.0f) << 2;
    return Base[octant] + Sign[octant] * a;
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
