#pragma once
// The light map's multiply over the screen. The light map covers the whole
// drawing space (its rows bottom-up) and holds the ambient colour wherever
// no light or ceiling shadow was drawn: there the screen is multiplied by
// that flat colour, which needs no texture read, and only the cells that the
// map's pictures reached read the map. The picture is the same as one
// textured quad over the whole region.

#include "engine/color.h"

class GCoverage;
class GTexture;
class QRect;

// The grid of the light map's coverage: LightColumns x LightRows cells over
// the drawing space, row 0 at its top.
constexpr int LightColumns = 32;
constexpr int LightRows = 24;

// The colour the light map holds after a clear to colour: what its 8 bits
// per channel keep of it.
GColor storedColour(const GColor &colour);

// Multiplies the screen over region (drawing units) by the light map. With
// a coverage of LightColumns x LightRows cells, cells it left unmarked are
// multiplied by ambient (the light map's stored clear colour) instead; with
// none, the whole region reads the map.
void multiplyByLightMap(const GTexture &light, const QRect &region, const GCoverage *lit, const GColor &ambient);
