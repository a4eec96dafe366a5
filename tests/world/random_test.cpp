/*
 * Checks the game's generator through the shared global g_randomState: a fixed sequence from seed
 * zero, a next state that depends on the bound, bound one still advancing, bound zero returning
 * zero without a draw, and float draws as thousandths of their range.
 */
#include "world/random.h"

#include <gtest/gtest.h>

TEST(GameRandom, GoldenSequenceFromStateZero)
{
    g_randomState = 0;
    EXPECT_EQ(gameRandom(10), 0u);
    EXPECT_EQ(g_randomState, 0x0b8b6233u);
    const uint32_t expected[] = {19, 107, 945, 481, 377};
    for (uint32_t e : expected)
        EXPECT_EQ(gameRandom(1000), e);
}

TEST(GameRandom, NextStateDependsOnTheBound)
{
    g_randomState = 12345;
    gameRandom(10);
    const uint32_t afterTen = g_randomState;
    g_randomState = 12345;
    gameRandom(11);
    EXPECT_NE(g_randomState, afterTen);
}

TEST(GameRandom, OneAlwaysGivesZeroButAdvances)
{
    g_randomState = 0xdeadbeef;
    for (int i = 0; i < 5; ++i) {
        const uint32_t before = g_randomState;
        EXPECT_EQ(gameRandom(1), 0u);
        // For a bound of one, the next state is the old one mixed with the constant, times 384,
        // with its two 16-bit halves then swapped.
        const uint32_t s = (before ^ 0x7a0fc373u) * 384u;
        EXPECT_EQ(g_randomState, (s >> 16) | (s << 16));
    }
}

TEST(GameRandom, ZeroBoundIsRefusedWithoutADraw)
{
    g_randomState = 77;
    EXPECT_EQ(gameRandom(0), 0u);
    EXPECT_EQ(g_randomState, 77u);
}

TEST(GameRandom, FloatIsAThousandthStepOfItsRange)
{
    g_randomState = 0;
    gameRandom(10);
    // The next gameRandom(1000) is 19.
    EXPECT_FLOAT_EQ(gameRandomFloat(2.0f), 19.0f * 2.0f * 0.001f);
    for (int i = 0; i < 200; ++i) {
        const float v = gameRandomFloat(5.0f);
        EXPECT_GE(v, 0.0f);
        EXPECT_LT(v, 5.0f);
    }
}
