#pragma once
// The in-game view: world units (16.16, y upward) onto the 4000 x 3000
// drawing space (y downward). s = scale x 1e-5 drawing units per world unit;
// the offsets (whole world units) put the camera in the middle of the view,
// clamped so that the view never leaves the map's ground, or centre a map
// narrower (lower) than the view. The mouse aim uses the exact inverse.

#include <cstdint>

// The map's ground rectangle in world units.
struct ViewMapRect {
    int64_t left = 0, bottom = 0, width = 0, height = 0;
};

struct ViewTransform {
    static constexpr int Width = 4000;
    static constexpr int Height = 3000;

    float s = 0.00032f;
    int32_t offsetX = 0, offsetY = 0;

    // bottomBand: drawing units at the bottom of the view that something is
    // drawn over (the HUD's bars): the view may go that far below the ground,
    // so that the ground's bottom edge can show above them.
    static ViewTransform make(float scale, int32_t cameraX, int32_t cameraY, const ViewMapRect &map,
                              int bottomBand = 0);

    // Drawing-space position of a world point.
    double screenX(int64_t worldX) const { return double(s) * double(worldX + offsetX); }
    double screenY(int64_t worldY) const { return double(Height) - double(s) * double(worldY + offsetY); }
    // The world point under a drawing-space position, truncated toward zero.
    int32_t worldX(double screenX) const;
    int32_t worldY(double screenY) const;

    // Multiplies the model-view by the transform (drawing space in, world out).
    void apply() const;
};

// The loaded map's ground rectangle (empty without a map).
ViewMapRect currentMapRect();
