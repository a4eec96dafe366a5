#pragma once
// The random numbers of the effects' looks: where blood drops, casings,
// sparks, splinters and smoke fly, how they spin, their colours. A game
// seeds it at its start from its own random state, the seed its replay
// carries, so that a replay shows the same looks as the game it recorded.
//
// It is apart from gameRandom: the looks exist only while effects are on,
// so drawing them from the game's generator would split the processes of a
// game. Only code that runs in the tick may draw from it (object updates,
// hits, deaths, mission events, effect creation and the effects' own
// updates), so that a game and its replay draw in the same order. Code that
// runs per painted frame or follows wall-clock time or the sound state
// (flicker, which of several sounds plays, the music) uses std::rand: its
// draws would shift this sequence with the frame rate.
//
// One statement per draw, like gameRandom: C++ leaves the order of two draws
// in one expression open.

#include <cstdint>

// Restarts the sequence from a game's seed.
void seedEffectRandom(uint32_t seed);

// The next number, 0 to 2^31 - 1 (the range of std::rand here).
int effectRandom();
