/*
 * Draws a number below n from the shared game-logic state, then advances that state using n
 * itself.
 */
#include "world/random.h"

uint32_t g_randomState = 0;

uint32_t gameRandom(uint32_t n)
{
    if (n == 0)
        return 0;
    const uint32_t r = g_randomState % n;
    const uint32_t s = (g_randomState ^ 0x7a0fc373u) * (n + 383u);
    g_randomState = (s >> 16) | (s << 16);
    return r;
}

float gameRandomFloat(float x)
{
    const uint32_t r = gameRandom(1000);
    return float(r) * x * 0.001f;
}
