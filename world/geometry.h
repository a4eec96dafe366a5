#pragma once
// Small float geometry shared by the world: angles of vectors, lengths and the
// intersection of two lines through integer (16.16) points.

#include <cstdint>

constexpr float Pi = 3.14159265358979f;
constexpr float HalfPi = Pi / 2.0f;
constexpr float TwoPi = 6.28318530717959f;
// Pi in double, for the sums that are held in double.
constexpr double PiDouble = 3.14159265358979323846;

// Angle of (x, y) in [0, 2 pi): (0, y > 0) is pi/2, (0, y <= 0) is 3 pi/2.
float vectorAngle(float x, float y);

// An estimate of vectorAngle(x, y) for x != 0 (a polynomial in place of the
// atan), within VectorAngleEstimateError of it. Enough to tell that an angle
// lies well inside a range; never a result of its own.
double estimateVectorAngle(float x, float y);
constexpr double VectorAngleEstimateError = 4e-6;

// sqrt(x^2 + y^2).
float vectorLength(float x, float y);

// v truncated toward zero and held to the 32-bit range; 0 for a NaN.
inline int32_t truncToInt(double v)
{
    if (!(v > -2147483648.0))
        return v != v ? 0 : INT32_MIN;
    if (!(v < 2147483647.0))
        return INT32_MAX;
    return int32_t(v);
}

// v held to the 32-bit range (coordinates, times and counts summed in 64 bits).
inline int32_t clampToInt(int64_t v)
{
    // Nearly always in range: then one compare.
    if (int64_t(int32_t(v)) == v)
        return int32_t(v);
    return v < 0 ? INT32_MIN : INT32_MAX;
}

// Intersection of the whole line A through (x1, y1), (x2, y2) and the line B
// through (x3, y3), (x4, y4). Axis-parallel cases are exact integer arithmetic
// with 64-bit products; the sloped case works in floats. False for parallel
// lines, for a point beyond +-2e9 on x and for a result that does not fit a
// 32-bit coordinate; true whenever a point is stored.
bool segmentIntersection(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                         int32_t x3, int32_t y3, int32_t x4, int32_t y4,
                         int32_t &outX, int32_t &outY);
