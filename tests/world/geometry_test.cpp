#include "world/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Geometry, VectorAngleQuadrantsAndAxes)
{
    struct Case {
        float x, y, angle;
    } cases[] = {
        {0, 0, 1.5f * Pi},  {0, 1, 0.5f * Pi},  {0, -3, 1.5f * Pi}, {-1, 0, Pi},
        {1, 0, 0},          {1, -1, 1.75f * Pi}, {1, 1, 0.25f * Pi}, {-1, -1, 1.25f * Pi},
        {-1, 1, 0.75f * Pi},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_NEAR(vectorAngle(c.x, c.y), c.angle, 1e-5f);
        EXPECT_GE(vectorAngle(c.x, c.y), 0.0f);
        EXPECT_LT(vectorAngle(c.x, c.y), TwoPi);
    }
}

TEST(Geometry, EstimatedAngleStaysWithinItsBound)
{
    // Whole-unit vectors as the world gives them: every octant, next to the
    // axes and diagonals, short and long.
    const double lengths[] = {3.0, 1000.0, 65536.0 * 20, 2.0e9};
    for (double length : lengths) {
        for (int i = 0; i < 4000; ++i) {
            const double a = i * 3.14159265358979 / 2000.0 + (i % 7) * 1e-4;
            const float x = float(std::round(length * std::cos(a)));
            const float y = float(std::round(length * std::sin(a)));
            if (x == 0.0f)
                continue;
            SCOPED_TRACE(testing::Message() << x << "," << y);
            ASSERT_NEAR(estimateVectorAngle(x, y), vectorAngle(x, y), VectorAngleEstimateError);
        }
    }
    // Just off the positive x axis the exact angle wraps to 2 pi: so must the estimate.
    for (float y : {-1.0f, 1.0f, 0.0f, -0.0f}) {
        EXPECT_NEAR(estimateVectorAngle(2.0e9f, y), vectorAngle(2.0e9f, y), VectorAngleEstimateError) << y;
        EXPECT_NEAR(estimateVectorAngle(-2.0e9f, y), vectorAngle(-2.0e9f, y), VectorAngleEstimateError) << y;
    }
}

TEST(Geometry, VectorLength)
{
    EXPECT_FLOAT_EQ(vectorLength(3, 4), 5.0f);
    EXPECT_FLOAT_EQ(vectorLength(0, 0), 0.0f);
}

TEST(Geometry, SegmentIntersectionCases)
{
    struct Case {
        int32_t x1, y1, x2, y2, x3, y3, x4, y4;
        bool meets;
        int32_t x, y;
    } cases[] = {
        // Horizontal B and vertical A: (x of the vertical, y of the horizontal).
        {5, -10, 5, 10, -3, 2, 8, 2, true, 5, 2},
        // Vertical B and horizontal A.
        {-10, 7, 10, 7, 3, -4, 3, 9, true, 3, 7},
        // Two horizontal lines, two vertical lines: never.
        {0, 1, 10, 1, 0, 2, 10, 2, false, 0, 0},
        {1, 0, 1, 10, 2, 0, 2, 10, false, 0, 0},
        // Parallel sloped lines: never.
        {0, 0, 10, 10, 0, 5, 10, 15, false, 0, 0},
        // Two sloped lines crossing at (5, 5).
        {0, 0, 10, 10, 0, 10, 10, 0, true, 5, 5},
        // Sloped A against horizontal B: x = x2 - (y2 - y3) dxA / dyA.
        {0, 0, 4, 8, -100, 6, 100, 6, true, 3, 6},
        // Far 16.16 coordinates: the products need 64 bits.
        {0, 0, 2000000000, 1000000000, 0, 500000000, 1, 500000000, true, 1000000000, 500000000},
        {-2000000000, -2000000000, 2000000000, 2000000000, 1500000000, -2000000000, 1500000000, 2000000000,
         true, 1500000000, 1500000000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2 << " / " << c.x3
                                        << "," << c.y3 << " " << c.x4 << "," << c.y4);
        int32_t x = -1, y = -1;
        EXPECT_EQ(segmentIntersection(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4, x, y), c.meets);
        if (c.meets) {
            EXPECT_EQ(x, c.x);
            EXPECT_EQ(y, c.y);
        }
    }
}

TEST(Geometry, IntersectionOutsideTheCoordinateRangeIsRefused)
{
    int32_t x = 0, y = 0;
    // Nearly parallel lines meet far beyond 2e9.
    EXPECT_FALSE(segmentIntersection(0, 0, 1000000, 1, 0, 100, 999999, 101, x, y));
    // An axis case whose point does not fit 32 bits.
    EXPECT_FALSE(segmentIntersection(0, 0, 2000000000, 1, -5, 2000000000, 5, 2000000000, x, y));
}
