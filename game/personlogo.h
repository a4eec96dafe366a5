#pragma once
// The five person logos: small white emblems on black whose intensity is
// their alpha, drawn in a player's colour wherever a player's person is
// shown (lobby, player lists, statistics, quest and replay lists, mission
// messages). The application loads them once its GL context exists.

#include "engine/texture.h"

#include <cstdint>

// "textures/units/<family>Logo.jpg" for persons 0..4 (mercenary, piro,
// shooter, shaft, jady), indexed by person. Needs a current GL context;
// returns whether all five loaded (a missing one stays the null texture).
bool loadPersonLogos();
// The logo of a person; the null texture for any value outside 0..4 (a seat
// without a person is -1).
const GTexture &personLogo(int32_t person);
// Drops the five textures (before the GL context goes).
void releasePersonLogos();
