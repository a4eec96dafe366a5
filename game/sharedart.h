#pragma once
// The pictures the menus, the lobby and the game share, loaded once by the
// application at start-up (from disk or archive, alpha from intensity): the
// publisher's, the developer's and the game's logos, the round badge and the
// five person logos, indexed by person (0 mercenary, 1 piro, 2 shooter,
// 3 shaft, 4 jady). A missing picture leaves its texture empty.

#include "engine/texture.h"
#include "world/resources.h"

struct SharedArt {
    GTexture publisherLogo; // "textures/peltorin.jpg"
    GTexture developerLogo; // "textures/halvorn.jpg"
    GTexture gameLogo;      // "textures/gameLogo.jpg"
    GTexture round;         // "textures/game/round.jpg"
    GTexture personLogos[PersonFamilyCount];
};

extern SharedArt g_sharedArt;

// Needs a current GL context.
void loadSharedArt();
// Drops the textures (before the GL context goes).
void releaseSharedArt();
