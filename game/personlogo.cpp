/*
 * Keeps one texture per person family, uploaded from its logo picture with alpha taken from
 * intensity, and hands them out by person number.
 */
#include "game/personlogo.h"

#include "engine/image.h"
#include "world/resources.h"

#include <QString>

namespace {

GTexture g_logos[PersonFamilyCount];

} // namespace

bool loadPersonLogos()
{
    bool all = true;
    for (int p = 0; p < PersonFamilyCount; ++p) {
        GImage image(QStringLiteral("textures/units/%1Logo.jpg").arg(QLatin1String(g_personFamilyNames[p])), true);
        if (image.isNull()) {
            all = false;
            g_logos[p] = GTexture();
            continue;
        }
        image.setAlphaFromIntensity(1.0f);
        g_logos[p] = GTexture(image, 2);
        // An upload that yields a null texture also counts as a failure, but the loop goes on so
        // the other logos still load.
        all = all && !g_logos[p].isNull();
    }
    return all;
}

const GTexture &personLogo(int32_t person)
{
    if (person < 0 || person >= PersonFamilyCount)
        return GTexture::nullTexture();
    return g_logos[person];
}

void releasePersonLogos()
{
    for (GTexture &t : g_logos)
        t = GTexture();
}
