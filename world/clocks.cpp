/*
 * Defines the clocks and switches; resetGameClocks resets the clocks and leaves both switches.
 */
#include "world/clocks.h"

int32_t g_frameTime = TickPeriod;
int32_t g_fullTime = 0;
int32_t g_gameTime = 0;
bool g_effectsOn = false;
bool g_stampGround = false;

void resetGameClocks()
{
    g_frameTime = TickPeriod;
    g_fullTime = 0;
    g_gameTime = 0;
}
