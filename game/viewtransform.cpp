#include "game/viewtransform.h"

#include "world/geometry.h"
#include "world/map.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>

namespace {

// One axis: the view spans `view` drawing units, its middle at half of it;
// `band` of them at the low end (the map's left or bottom) may lie beyond the
// ground.
int32_t axisOffset(double s, int64_t camera, int64_t left, int64_t size, int view, int band = 0)
{
    const double span = double(view) / s; // world units the view covers
    const double beyond = double(band) / s;
    if (double(size) < span - beyond) {
        // Centred, then lifted clear of the band if it reaches into it.
        const double centred = std::round(double(view / 2) / s - double(size) / 2.0 - double(left));
        return truncToInt(std::max(centred, std::ceil(beyond - double(left))));
    }
    const double wanted = std::round(double(view / 2) / s - double(camera));
    // The view's left edge (-offset) stays at or right of the map's left
    // less the band, its right edge (span - offset) at or left of the map's
    // right.
    const double highest = std::floor(beyond - double(left));
    const double lowest = std::ceil(span - double(left + size));
    return truncToInt(std::clamp(wanted, std::min(lowest, highest), highest));
}

} // namespace

ViewTransform ViewTransform::make(float scale, int32_t cameraX, int32_t cameraY, const ViewMapRect &map,
                                  int bottomBand)
{
    ViewTransform v;
    v.s = scale * 0.00001f;
    if (!(v.s > 0.0f))
        v.s = 0.00032f;
    v.offsetX = axisOffset(double(v.s), cameraX, map.left, map.width, Width);
    v.offsetY = axisOffset(double(v.s), cameraY, map.bottom, map.height, Height, std::max(bottomBand, 0));
    return v;
}

int32_t ViewTransform::worldX(double x) const
{
    return truncToInt(std::trunc(x / double(s) - double(offsetX)));
}

int32_t ViewTransform::worldY(double y) const
{
    return truncToInt(std::trunc((double(Height) - y) / double(s) - double(offsetY)));
}

void ViewTransform::apply() const
{
    glTranslatef(0.0f, float(Height), 0.0f);
    glScalef(s, -s, 1.0f);
    glTranslatef(float(offsetX), float(offsetY), 0.0f);
}

ViewMapRect currentMapRect()
{
    ViewMapRect r;
    if (!g_map.loaded())
        return r;
    r.left = g_map.groundX;
    r.bottom = g_map.groundY;
    r.width = g_map.groundWidth;
    r.height = g_map.groundHeight;
    return r;
}
