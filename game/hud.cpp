#include "game/hud.h"

#include "engine/image.h"

GTexture g_hudPieces[HudPieceCount];

bool loadHudPieces(const QString &fileName)
{
    clearHudPieces();
    GImage image;
    if (!image.load(fileName, true) || image.width() < HudUnit || image.height() < HudUnit)
        return false;
    image.setAlphaFromIntensity(1.0f);
    const GTexture atlas(image, 2);
    if (atlas.isNull())
        return false;
    // The atlas is HudAtlasUnits units square whatever its pixel size; half
    // a texel inside each edge keeps the neighbours out of the filtering.
    const float unitU = 1.0f / float(HudAtlasUnits), unitV = 1.0f / float(HudAtlasUnits);
    const float halfU = 0.5f / float(atlas.width()), halfV = 0.5f / float(atlas.height());
    for (int i = 0; i < HudPieceCount; ++i) {
        const HudPieceSpec &p = g_hudPieceSpecs[i];
        g_hudPieces[i] = atlas;
        g_hudPieces[i].setTexCoords(float(p.x) * unitU + halfU, float(p.y) * unitV + halfV,
                                    float(p.w) * unitU - 2.0f * halfU, float(p.h) * unitV - 2.0f * halfV);
    }
    return true;
}

void clearHudPieces()
{
    for (GTexture &t : g_hudPieces)
        t = GTexture();
}
