#include "world/effectrandom.h"

namespace {

uint64_t g_effectRandomState = 0;

} // namespace

void seedEffectRandom(uint32_t seed)
{
    // Kept apart from the game generator's own run of numbers from the same
    // seed by the constant.
    g_effectRandomState = (uint64_t(seed) << 32 | seed) ^ 0x5eed0f1ec7c0ffeeull;
}

int effectRandom()
{
    // A 64-bit counter by an odd step, its value mixed by two multiply-xor
    // rounds: every seed gives a full-period sequence.
    g_effectRandomState += 0x9e3779b97f4a7c15ull;
    uint64_t z = g_effectRandomState;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    return int(z >> 33);
}
