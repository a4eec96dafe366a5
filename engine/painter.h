#pragma once
// Immediate-mode 2D drawing over OpenGL. Every GPainter works on the one
// process-wide GPainterState (made by the first painter): colours, origin,
// font, text size and render target. Coordinates are drawing units: the
// 4000 x 3000 drawing space on the screen (x right, y down), or pixels of the
// current render target (also y down), each moved by the origin.
//
// Blend modes: 0 opaque, 1 alpha test (alpha > 0.2), 2 alpha blending,
// 3 multiply (destination colour x source), 4 additive (source alpha, one).
//
// Textured quads are moved and turned by the painter's transform on the CPU
// (the world's draw passes place each object's pictures with it), so that a
// GSpriteBatch can gather the quads of many objects into one GL draw.

#include "engine/color.h"
#include "engine/font.h"
#include "engine/texture.h"

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <vector>

// A 2D affine transform: (x, y) -> (m[0] x + m[2] y + m[4], m[1] x + m[3] y + m[5]).
struct GTransform2D {
    float m[6] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

    // Moves the drawing by (x, y) in the current frame, as glTranslatef does.
    void translate(float x, float y);
    // Turns the drawing by radians in the current frame, as glRotatef does
    // about z: counter-clockwise when y points up.
    void rotate(float radians);
    void map(float x, float y, float &outX, float &outY) const
    {
        outX = m[0] * x + m[2] * y + m[4];
        outY = m[1] * x + m[3] * y + m[5];
    }
};

// A coarse grid of cells over a rectangle of the painter's output
// coordinates (its corners may run either way along each axis). While it is
// the painter's coverage, every textured quad drawn marks the cells that its
// bounding box, widened by the margin, reaches: a pass that lays a few
// pictures over a uniform background learns where the background is still
// untouched.
class GCoverage {
public:
    GCoverage(float left, float top, float right, float bottom, int columns, int rows, float margin);
    void mark(float x0, float y0, float x1, float y1);
    bool marked(int column, int row) const { return m_cells[size_t(row) * size_t(m_columns) + size_t(column)] != 0; }
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }

private:
    float m_left, m_top, m_cellWidth, m_cellHeight, m_margin;
    int m_columns, m_rows;
    std::vector<uint8_t> m_cells;
};

struct GPainterState {
    // Eight colour slots; the first four preset (1, 2, 1, 1), blue, green, red.
    GColor colors[8] = {GColor(1, 2, 1, 1), GColor(0, 0, 1, 1), GColor(0, 1, 0, 1),
                        GColor(1, 0, 0, 1), GColor(), GColor(), GColor(), GColor()};
    // Corner colours r, g, b, a: top-left, bottom-left, bottom-right, top-right.
    float corners[4][4] = {};
    // 1 = one flat colour; 4 = corner colours (3 or more for triangles).
    int colorMode = 1;
    // The flat colour of setColor.
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Moves textured quads, before the origin.
    GTransform2D transform;
    // Textured quads wholly outside this rectangle (left, top, right,
    // bottom, in the coordinates of the transform's output) are left out:
    // the world's passes set the part of the world the view shows.
    bool culling = false;
    float cullRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    GCoverage *coverage = nullptr;
    int originX = 0;
    int originY = 0;
    GFont font;
    int textWidth = -1;   // glyph cell width in drawing units
    int textHeight = -1;  // line height in drawing units
    // The current render target; the null texture means the main window.
    GTexture target;

    // The main window's GL state, saved when a render target is bound and put
    // back when the painter returns to the window.
    struct Screen {
        int framebuffer = 0;
        int viewport[4] = {0, 0, 0, 0};
        float projection[16] = {};
        float modelView[16] = {};
        float clearColor[4] = {0, 0, 0, 0};
        bool clipPlanes[4] = {false, false, false, false};
    } screen;

    // A run of an open sprite batch: quads waiting for one draw, all of one
    // texture and blend mode, as x, y, u, v, r, g, b, a per corner, with
    // each quad's bounding box when runs may take quads out of order.
    struct QuadBox {
        float x0, y0, x1, y1;
    };
    struct Run {
        GTexture texture;
        int mode = 0;
        std::vector<float> vertices;
        std::vector<QuadBox> boxes;
        QuadBox bounds{};
    };

    // The open sprite batch: its runs in drawing order (the first `open` of
    // `runs`; the rest keep their storage for later runs).
    struct Batch {
        int depth = 0;
        // Quads that come no nearer than this to every quad drawn after a
        // run of their texture and mode began may join that run (0: only
        // the last run, in order). See GSpriteBatch.
        float mergeGap = 0.0f;
        std::vector<Run> runs;
        size_t open = 0;
        // Colours set while batching reach GL only when the batch draws.
        bool colourPending = false;
        // GL draws of batches and quads drawn in them so far (benchmarks
        // read these).
        int64_t draws = 0;
        int64_t quads = 0;
        // Quads waiting in the open runs.
        size_t waitingQuads() const
        {
            size_t n = 0;
            for (size_t i = 0; i < open; ++i)
                n += runs[i].vertices.size() / 32;
            return n;
        }
    } batch;
};

class GPainter {
public:
    // Creates the shared state on first use; nothing else.
    GPainter();

    static GPainterState &state();

    // Makes texture the target of all drawing (a render target; the null
    // texture or any texture that is no render target means the main window).
    // A render target gets its own viewport, the projection 0..width x
    // 0..height (y down), an identity model-view and no clip planes; going
    // back to the window restores the window's viewport, matrices, clip planes
    // and clear colour. Setting the current target again does nothing.
    void setTarget(const GTexture &texture);
    const GTexture &target() const;

    const GFont &font() const;
    void setFont(const GFont &font);
    QSize fontSize() const;
    void setFontSize(int width, int height);
    QPoint origin() const;
    void setOrigin(int x, int y);
    void setOrigin(const QPoint &p) { setOrigin(p.x(), p.y()); }

    // One flat colour (also the texture environment colour).
    void setColor(const GColor &color);
    void setColor(float r, float g, float b, float a = 1.0f);
    // Corner colours, smooth shading: top-left, bottom-left, bottom-right, top-right.
    void setCornerColors(const GColor &topLeft, const GColor &bottomLeft,
                         const GColor &bottomRight, const GColor &topRight);
    void setCornerColors(const GColor colors[4]);
    void setBlendMode(int mode);

    // The transform of textured quads (drawTexture), applied before the
    // origin; text and rectangles take the origin only.
    const GTransform2D &transform() const;
    void setTransform(const GTransform2D &transform);
    void translate(float x, float y);
    void rotate(float radians);

    // Textured quads (not triangles) that lie wholly outside the rectangle
    // of the transform's output coordinates are left out until the cull is
    // cleared: they could not touch a pixel, and would only break batches.
    // x0 <= x1 and y0 <= y1, whichever way y runs.
    void setCullRect(float x0, float y0, float x1, float y1);
    void clearCullRect();
    // The grid that the textured quads drawn from now on mark (null: none).
    void setCoverage(GCoverage *coverage);

    // Draws the quads an open batch holds so far (see GSpriteBatch).
    static void flush();

    // One quad (x, y) to (x + width, y + height); corner colours in mode 4.
    void fillRect(int x, int y, int width, int height);
    void fillRect(const QRect &r) { fillRect(r.x(), r.y(), r.width(), r.height()); }
    // Closed outline through (x, y) .. (x + width - 1, y + height - 1).
    void drawRect(int x, int y, int width, int height);
    void drawRect(const QRect &r) { drawRect(r.x(), r.y(), r.width(), r.height()); }
    // The texture in its own blend mode on the quad through the four points
    // (top-left, bottom-left, bottom-right, top-right), or with triangle on
    // the first three. Nothing for the null texture.
    void drawTexture(float x0, float y0, float x1, float y1, float x2, float y2,
                     float x3, float y3, const GTexture &texture, bool triangle = false);
    // The texture over the rectangle x, y, width, height.
    void drawTexture(int x, int y, int width, int height, const GTexture &texture);

    // Draws 8-bit CP1251 text with the current font at the text size, top-left
    // at (x, y). length -1: up to the terminator; otherwise at most length
    // characters, never past the terminator (or the end of a QByteArray).
    void drawString(int x, int y, const char *text, int length = -1);
    void drawString(int x, int y, const QByteArray &text, int length = -1);
    // Converts to CP1251 first (widgets that draw every frame keep the bytes).
    void drawString(int x, int y, const QString &text);
    // Aligns text in rect, then drawString. Alignment takes Qt 5's flags:
    // Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignTop,
    // Qt::AlignBottom, Qt::AlignVCenter; an axis without a flag is centred.
    // (Old-style numbers differ: 65 "left, vertically centred" is
    // Qt::AlignLeft | Qt::AlignVCenter, 68 "centred" is Qt::AlignCenter.)
    // Right and bottom are QRect's inclusive right() and bottom().
    void drawText(const QRect &rect, const char *text, Qt::Alignment alignment, int length = -1);
    void drawText(const QRect &rect, const QByteArray &text, Qt::Alignment alignment, int length = -1);
    void drawText(const QRect &rect, const QString &text, Qt::Alignment alignment);

    // The longest beginning of the CP1251 text that is at most width units
    // wide in the current font and text size.
    QByteArray fittedText(const QByteArray &text, int width) const;
    // drawText with the text cut at the rectangle's right edge, so that it
    // never runs into the next column.
    void drawClippedText(const QRect &rect, const QString &text, Qt::Alignment alignment);

    // Where drawText puts the text's top-left corner for a text of the given
    // width in cell units at the current text size (no drawing).
    QPoint alignedPosition(const QRect &rect, float textWidthInCells, Qt::Alignment alignment) const;
};

// While one lives, textured quads (drawTexture, not triangles) are gathered
// and drawn in order with one GL draw per run of quads that share a texture
// and blend mode; every other painter call draws what waits first. While a
// batch is open, only the painter may draw or change GL state and matrices.
// Batches nest; the outermost draws what is left when it goes.
//
// With a merge gap (in the transform's output units, the outermost batch's
// counts), a quad may instead join an earlier open run of its texture and
// mode when its bounding box stays at least the gap away from the box of
// every quad drawn since that run: such quads share no pixel, so the order
// between them cannot show, and the picture is the one drawn in order. The
// gap must cover the renderer's rounding of corners, a fraction of a pixel.
// Crowds of two kinds of sprites, alternating in the drawing order, then
// take a few draws instead of one per sprite.
class GSpriteBatch {
public:
    explicit GSpriteBatch(float mergeGap = 0.0f);
    ~GSpriteBatch();
    GSpriteBatch(const GSpriteBatch &) = delete;
    GSpriteBatch &operator=(const GSpriteBatch &) = delete;
};
