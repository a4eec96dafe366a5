/*
 * Loads the pictures shared by menus and game as textures whose alpha comes from each picture's
 * intensity, then has the HUD and person-logo code load theirs. releaseSharedArt undoes all three
 * loads.
 */
#include "game/sharedart.h"

#include "engine/image.h"
#include "game/hud.h"
#include "game/personlogo.h"

SharedArt g_sharedArt;

namespace {

GTexture intensityTexture(const QString &file, float factor)
{
    GImage image(file);
    // An unreadable or missing file yields an empty texture instead of stopping the load, so the
    // other pictures still load.
    if (image.isNull())
        return GTexture();
    image.setAlphaFromIntensity(factor);
    return GTexture(image, 2);
}

} // namespace

void loadSharedArt()
{
    g_sharedArt.publisherLogo = intensityTexture(QStringLiteral("textures/peltorin.jpg"), 1.0f);
    g_sharedArt.developerLogo = intensityTexture(QStringLiteral("textures/halvorn.jpg"), 1.0f);
    g_sharedArt.gameLogo = intensityTexture(QStringLiteral("textures/gameLogo.jpg"), 3.0f);
    loadHudPieces();
    g_sharedArt.round = intensityTexture(QStringLiteral("textures/game/round.jpg"), 1.0f);
    loadPersonLogos();
}

void releaseSharedArt()
{
    // Assigning a default SharedArt replaces each of the four textures with an empty one.
    g_sharedArt = SharedArt();
    clearHudPieces();
    releasePersonLogos();
}
