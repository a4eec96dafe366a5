#include "world_fixture.h"

#include "world/clocks.h"
#include "world/geometry.h"
#include "world/harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace worldtest;

namespace {

uint32_t bitsOf(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// The turn rule written plainly: the exact angle of the aim, then a whole
// step of maxTurn toward it or the angle itself when it is nearer.
float plainTurn(float heading, float dx, float dy, float maxTurn)
{
    const float target = vectorAngle(dx, dy);
    float diff = target - heading;
    if (diff < 0.0f)
        diff += TwoPi;
    if (diff <= Pi)
        return diff < maxTurn ? target : heading + maxTurn;
    return (TwoPi - diff) < maxTurn ? target : heading - maxTurn;
}

} // namespace

// turnToward may judge a whole step from an estimated angle; the headings it
// gives must match the plain rule bit for bit, above all next to the
// boundaries of the rule (reaching the aim, the side at half a turn).
TEST(Turning, HeadingsMatchThePlainRuleBitForBit)
{
    WorldHarness world(256, 256, 1);
    g_frameTime = TickPeriod;
    auto *b = new Mover;
    b->setPosition(cells(128), cells(128));
    const double radius = 16777216.0; // 256 cells: aim points at whole units

    const float headings[] = {-2.5f, -0.01f, 0.0f, 0.5f, 3.0f, Pi, 4.7f, 6.28f, 9.0f};
    const float rates[] = {0.0f, 0.0005f, 0.002f, 0.01f, 0.5f};
    int steps = 0, reaches = 0;
    for (float heading : headings) {
        for (float rate : rates) {
            const float maxTurn = float(g_frameTime) * rate;
            std::vector<double> angles;
            for (int i = 0; i < 720; ++i)
                angles.push_back(i * 3.14159265358979 / 360.0);
            for (double edge : {double(heading) + maxTurn, double(heading) - maxTurn, double(heading) + Pi,
                                double(heading)})
                for (double off : {0.0, 1e-7, -1e-7, 1e-6, -1e-6, 1e-5, -1e-5, 1e-4, -1e-4, 3e-4, -3e-4})
                    angles.push_back(edge + off);
            for (double a : angles) {
                const int32_t tx = b->x + int32_t(std::lround(radius * std::cos(a)));
                const int32_t ty = b->y + int32_t(std::lround(radius * std::sin(a)));
                const float expected = plainTurn(heading, float(int64_t(tx) - b->x), float(int64_t(ty) - b->y), maxTurn);
                // After a whole step, the side told from the estimated angle
                // (way 0) or from the kept cos and sin of the heading (way 1);
                // after reaching an aim, the exact angle at once (way 2).
                for (int way = 0; way < 3; ++way) {
                    const bool afterStep = way < 2;
                    b->heading = heading + Pi;
                    b->moveAlongHeading(0.0f); // the kept cos and sin are another heading's
                    b->turnToward(b->x - (afterStep ? 1000 : 0), afterStep ? b->y + 7 : b->y, afterStep ? 0.0001f : 100.0f);
                    b->heading = heading;
                    if (way == 1)
                        b->moveAlongHeading(0.0f);
                    b->turnToward(tx, ty, rate);
                    SCOPED_TRACE(testing::Message() << "heading " << heading << " rate " << rate << " angle " << a
                                                    << " way " << way);
                    ASSERT_EQ(bitsOf(b->heading), bitsOf(expected)) << b->heading << " vs " << expected;
                }
                (expected == vectorAngle(float(int64_t(tx) - b->x), float(int64_t(ty) - b->y)) ? reaches : steps)++;
            }
        }
    }
    // Both outcomes of the rule are covered many times.
    EXPECT_GT(steps, 10000);
    EXPECT_GT(reaches, 1000);
}

// A body can be left with a velocity that is not finite (a creature of a
// script's enormous mass thrown back at its death: 1000 / mobility overflows,
// friction then turns it into NaN). It has no line of motion: those who aim
// at it aim at its position, never at a point from a converted NaN.
TEST(Turning, AimingAtABodyWithoutAFiniteVelocityAimsAtItsPosition)
{
    WorldHarness world(256, 256, 1);
    g_frameTime = TickPeriod;
    auto *hunter = new Mover;
    hunter->setPosition(cells(100), cells(100));
    auto *prey = new Mover;
    prey->setPosition(cells(140), cells(120));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float vx, vy;
    } cases[] = {{nan, nan}, {nan, 0.0f}, {inf, 0.0f}, {-inf, 10.0f}, {inf, -inf}};
    for (const auto &c : cases) {
        prey->velocityX = c.vx;
        prey->velocityY = c.vy;
        hunter->heading = 0.0f;
        hunter->turnTowardObject(prey, 0.001f);
        EXPECT_EQ(hunter->aimX, prey->x) << c.vx << ", " << c.vy;
        EXPECT_EQ(hunter->aimY, prey->y) << c.vx << ", " << c.vy;
    }
}
