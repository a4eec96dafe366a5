#pragma once
// The pictures the menus and the game share, loaded once by the application
// at start-up (from disk or archive, alpha from intensity): the publisher's,
// the developer's and the game's logos and the round badge. A missing picture
// leaves its texture empty. (The person logos are game/personlogo.h's, the
// HUD pieces game/hud.h's; loadSharedArt loads them too.)

#include "engine/texture.h"

struct SharedArt {
    GTexture publisherLogo; // "textures/peltorin.jpg"
    GTexture developerLogo; // "textures/halvorn.jpg"
    GTexture gameLogo;      // "textures/gameLogo.jpg"
    GTexture round;         // "textures/game/round.jpg"
};

extern SharedArt g_sharedArt;

// The logos, the round badge, the HUD pieces cut from
// "textures/game/elements.jpg" and the five person logos. Needs a current GL
// context.
void loadSharedArt();
// Drops the textures (before the GL context goes).
void releaseSharedArt();
