#pragma once
// An RGBA colour with float components in 0..1. The default colour is opaque
// black marked as null ("no colour given"); every other way of making or
// setting a colour clears the mark.

struct GColor {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;
    bool isNull = true;

    GColor() = default;
    GColor(float red, float green, float blue, float alpha = 1.0f)
        : r(red), g(green), b(blue), a(alpha), isNull(false) {}
    // From r, g, b, a stored one after the other.
    explicit GColor(const float *rgba)
        : r(rgba[0]), g(rgba[1]), b(rgba[2]), a(rgba[3]), isNull(false) {}
    GColor(const GColor &) = default;
    GColor &operator=(const GColor &) = default;

    void setRgba(float red, float green, float blue, float alpha)
    {
        r = red;
        g = green;
        b = blue;
        a = alpha;
        isNull = false;
    }

    // Takes value from all four components (the null mark is kept).
    GColor operator-(float value) const
    {
        GColor c = *this;
        c.r -= value;
        c.g -= value;
        c.b -= value;
        c.a -= value;
        return c;
    }

    bool operator==(const GColor &o) const
    {
        return r == o.r && g == o.g && b == o.b && a == o.a && isNull == o.isNull;
    }
    bool operator!=(const GColor &o) const { return !(*this == o); }
};

// Mode 2 (alpha blending): base x (1 - w) + (r, g, b) x w with w = min(a, 1),
// alpha = base alpha x (1 - w) + w. Any other mode: (r, g, b, a) itself.
GColor blendColor(const GColor &base, float r, float g, float b, float a, int mode);
