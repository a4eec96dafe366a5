/*
 * Holds the installed effects pointer, cleared when that instance is destroyed.
 */
#include "world/worldfx.h"

WorldFx *g_worldFx = nullptr;

WorldFx::~WorldFx()
{
    if (g_worldFx == this)
        g_worldFx = nullptr;
}
