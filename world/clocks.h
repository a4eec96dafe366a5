#pragma once
// The game clocks and the switches that the tick sets for the world: every
// movement, timer and status decay scales by the length of the current tick.

#include <cstdint>

// Milliseconds per tick in every game.
constexpr int32_t TickPeriod = 25;

// Length of the current tick in ms: the period, shortened by slow motion while
// the tick runs.
extern int32_t g_frameTime;
// Ms since the game start: the full time advances by the period on every
// unpaused tick, the game time by the (possibly shortened) frame time.
extern int32_t g_fullTime;
extern int32_t g_gameTime;
// Visual effects and drawing are made (clear in a replay run at once and in
// headless runs). Nothing in the game logic may depend on it.
extern bool g_effectsOn;
// The tick draws into the ground render target (decals are stamped).
extern bool g_stampGround;

// Both clocks 0 and the frame time back to the period (a game start).
void resetGameClocks();
