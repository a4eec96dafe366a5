#pragma once
// The one random generator of the game logic. Every process of a game starts
// from the same seed and draws in the same order, so all stay in lock-step.
// The effects' looks use effectRandom and sounds std::rand; neither touches
// this state.
//
// Never put two draws in one expression or argument list: C++ leaves their
// order open. One statement per draw.

#include <cstdint>

// The generator state (the seed of the replay header or the game start).
extern uint32_t g_randomState;

// state modulo n; then state := ((state XOR 0x7a0fc373) * (n + 383)) mod 2^32
// rotated right by 16. The next state depends on n. n = 0 is refused: it
// returns 0 and leaves the state alone.
uint32_t gameRandom(uint32_t n);

// gameRandom(1000) * x * 0.001: one of 0, 0.001 x, ..., 0.999 x.
float gameRandomFloat(float x);
