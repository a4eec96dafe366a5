/*
 * Implements the painter, whose every call works on one shared GPainterState made on first use.
 * Plain shapes and text go straight to GL in immediate mode. Textured quads are trimmed,
 * transformed, culled, moved by the origin and marked on the coverage grid. While a GSpriteBatch
 * is open they are then queued into runs of one texture and blend mode; otherwise they are drawn
 * at once. Any call that draws outside a run first flushes what waits, so the picture keeps the
 * order of the calls. Switching render targets saves the window's GL state on leaving it and
 * restores it on return.
 */
#include "engine/painter.h"

#include "engine/codec.h"
#include "engine/glfuncs.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <cstring>

#ifndef GL_FRAMEBUFFER_BINDING
#define GL_FRAMEBUFFER_BINDING 0x8CA6
#endif

namespace {

// Made by GPainter::state on first use and never deleted.
GPainterState *g_state = nullptr;

// No GL call may run without a context (headless programs draw nothing).
inline bool canDraw()
{
    return QOpenGLContext::currentContext() != nullptr;
}

// Called only when leaving the window for a render target, so the saved values are always the
// window's own, however many targets are bound in between.
void saveScreen(GPainterState::Screen &screen)
{
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &screen.framebuffer);
    glGetIntegerv(GL_VIEWPORT, screen.viewport);
    glGetFloatv(GL_PROJECTION_MATRIX, screen.projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, screen.modelView);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, screen.clearColor);
    for (int i = 0; i < 4; ++i)
        screen.clipPlanes[i] = glIsEnabled(GLenum(GL_CLIP_PLANE0 + i));
}

// Puts back what saveScreen took; it leaves the matrix mode at GL_MODELVIEW.
void restoreScreen(const GPainterState::Screen &screen, QOpenGLFunctions *f)
{
    f->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(screen.framebuffer));
    glViewport(screen.viewport[0], screen.viewport[1], screen.viewport[2], screen.viewport[3]);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(screen.projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(screen.modelView);
    glClearColor(screen.clearColor[0], screen.clearColor[1], screen.clearColor[2], screen.clearColor[3]);
    for (int i = 0; i < 4; ++i) {
        if (screen.clipPlanes[i])
            glEnable(GLenum(GL_CLIP_PLANE0 + i));
        else
            glDisable(GLenum(GL_CLIP_PLANE0 + i));
    }
}

void bindTarget(const GTextureData *d, QOpenGLFunctions *f)
{
    f->glBindFramebuffer(GL_FRAMEBUFFER, d->framebuffer);
    glViewport(0, 0, d->width, d->height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom is height and top is 0, so y runs down: for a 256 x 128 target, (0, 0) is the
    // top-left pixel and (256, 128) the bottom-right corner.
    glOrtho(0, d->width, d->height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    // The clip planes cut the window's widget rectangles, not a target's pixels.
    for (int i = 0; i < 4; ++i)
        glDisable(GLenum(GL_CLIP_PLANE0 + i));
}

// A render target usable in the current context, or null for the window.
const GTextureData *usableTarget(const GTexture &texture)
{
    const GTextureData *d = texture.data();
    // A texture made in another context counts as the window, as does one without a GL name.
    if (!d->isRenderTarget() || !d->id || d->context != QOpenGLContext::currentContext())
        return nullptr;
    return d;
}

void applyBlendMode(int mode)
{
    // Out-of-range modes leave the GL state as it is.
    if (mode < 0 || mode > 4)
        return;
    if (mode == 1) {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.2f);
    } else {
        glDisable(GL_ALPHA_TEST);
    }
    switch (mode) {
    case 0:
    case 1:
        glDisable(GL_BLEND);
        break;
    case 2:
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case 3:
        glEnable(GL_BLEND);
        glBlendFunc(GL_DST_COLOR, GL_ZERO);
        break;
    case 4:
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        break;
    }
}

// GL's current colour, shading and texture environment colour from the state.
void applyColour(const GPainterState &s)
{
    // In corner mode the colour comes per vertex, so only the shading changes.
    if (s.colorMode == 1) {
        glColor4fv(s.color);
        glShadeModel(GL_FLAT);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, s.color);
    } else {
        glShadeModel(GL_SMOOTH);
    }
}

// One draw of a run's quads from client-side arrays.
void drawRun(GPainterState &s, GPainterState::Run &run)
{
    GPainterState::Batch &b = s.batch;
    if (run.vertices.empty())
        return;
    // Eight floats per corner: x, y, u, v, r, g, b, a.
    constexpr GLsizei Stride = 8 * sizeof(float);
    const float *v = run.vertices.data();
    applyBlendMode(run.mode);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, run.texture.id());
    glShadeModel(GL_SMOOTH);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, Stride, v);
    glTexCoordPointer(2, GL_FLOAT, Stride, v + 2);
    glColorPointer(4, GL_FLOAT, Stride, v + 4);
    // Eight floats make a vertex and 32 a quad: two quads are 64 floats, 8 vertices.
    glDrawArrays(GL_QUADS, 0, GLsizei(run.vertices.size() / 8));
    ++b.draws;
    b.quads += int64_t(run.vertices.size() / 32);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    // The colour array leaves GL's current colour undefined.
    b.colourPending = true;
}

void emptyRun(GPainterState::Run &run)
{
    // clear keeps the vectors' capacity for the next run; resetting the texture drops the run's
    // reference to it.
    run.vertices.clear();
    run.boxes.clear();
    run.texture = GTexture();
}

// Draws every open run in order (or, without a context, forgets them), then
// puts GL's colour back.
void drawBatch(GPainterState &s, bool draw = true)
{
    GPainterState::Batch &b = s.batch;
    // With draw false the runs are emptied unseen, and the pending colour stays pending.
    for (size_t i = 0; i < b.open; ++i) {
        if (draw)
            drawRun(s, b.runs[i]);
        emptyRun(b.runs[i]);
    }
    b.open = 0;
    if (b.colourPending && draw) {
        applyColour(s);
        b.colourPending = false;
    }
}

// How many runs may wait at once, and how many quads a new quad may be
// tested against to join an earlier run: beyond these the batch draws in
// order, as without a gap.
constexpr size_t MaxOpenRuns = 8;
constexpr size_t MaxMergeTests = 512;

bool comesNear(const GPainterState::QuadBox &a, const GPainterState::QuadBox &b, float gap)
{
    // Strict comparisons: with a.x1 = 10, b.x0 = 12 and gap 2, 12 < 12 fails, so boxes exactly the
    // gap apart are not near.
    return a.x0 < b.x1 + gap && b.x0 < a.x1 + gap && a.y0 < b.y1 + gap && b.y0 < a.y1 + gap;
}

// Whether a quad with this box may join run k: it keeps its distance from
// every quad of the runs after k.
bool mayJoin(const GPainterState::Batch &b, size_t k, const GPainterState::QuadBox &box)
{
    size_t tests = 0;
    for (size_t i = k + 1; i < b.open; ++i) {
        const GPainterState::Run &later = b.runs[i];
        // A later run's combined bounds are tested first, so its quads are tested one by one only
        // when the bounds come near.
        if (!comesNear(box, later.bounds, b.mergeGap))
            continue;
        tests += later.boxes.size();
        // The count adds up over all later runs; past 512 the quad is refused and starts a new
        // run.
        if (tests > MaxMergeTests)
            return false;
        for (const GPainterState::QuadBox &q : later.boxes)
            if (comesNear(box, q, b.mergeGap))
                return false;
    }
    return true;
}

// The run a quad of this texture and box goes into: the last run when it
// matches, an earlier matching run it may join, or a new run (drawing the
// oldest first when too many wait).
GPainterState::Run &runFor(GPainterState &s, const GTexture &texture, const GPainterState::QuadBox &box)
{
    GPainterState::Batch &b = s.batch;
    const auto matches = [&texture](const GPainterState::Run &run) {
        return run.texture.id() == texture.id() && run.mode == texture.mode();
    };
    // Consecutive quads of one texture and mode, the common case, need no box tests.
    if (b.open > 0 && matches(b.runs[b.open - 1]))
        return b.runs[b.open - 1];
    if (b.mergeGap > 0.0f) {
        // Only the nearest matching run can be joined: an earlier one has
        // all of its quads after it too.
        for (size_t k = b.open; k-- > 0;) {
            if (!matches(b.runs[k]))
                continue;
            if (mayJoin(b, k, box))
                return b.runs[k];
            break;
        }
    }
    // Without a gap only one run waits, so a change of texture or mode draws the previous run at
    // once.
    const size_t limit = b.mergeGap > 0.0f ? MaxOpenRuns : 1;
    if (b.open == limit) {
        drawRun(s, b.runs[0]);
        emptyRun(b.runs[0]);
        // The emptied first run moves to the end of the open runs and then past them, so its
        // storage is reused and drawing order is kept.
        std::rotate(b.runs.begin(), b.runs.begin() + 1, b.runs.begin() + ptrdiff_t(b.open));
        --b.open;
    }
    if (b.runs.size() == b.open)
        b.runs.emplace_back();
    GPainterState::Run &run = b.runs[b.open++];
    run.texture = texture;
    run.mode = texture.mode();
    // The first quad's box starts the bounds; drawTexture widens them as quads join.
    run.bounds = box;
    return run;
}

// Moves a quad's corners (top-left, bottom-left, bottom-right, top-right)
// and their texture coordinates in to the part (left, top, right, bottom as
// fractions along the top and left edges): each new corner is the bilinear
// blend of the old ones, which for the parallelograms sprites are keeps
// every covered pixel's texture coordinate.
void trimQuad(float corners[4][2], const float *tex, const float part[4], float outTex[8])
{
    // The corner order here matches the quad's: top-left is (left, top), bottom-left (left,
    // bottom), and so on.
    const float at[4][2] = {{part[0], part[1]}, {part[0], part[3]}, {part[2], part[3]}, {part[2], part[1]}};
    float moved[4][2];
    for (int i = 0; i < 4; ++i) {
        const float s = at[i][0], t = at[i][1];
        // Each corner's bilinear weight; with part = {0.25, 0, 1, 1}, corner 0 gets s = 0.25, t =
        // 0, so w = {0.75, 0, 0, 0.25} and x = 0.75 x_tl + 0.25 x_tr.
        const float w[4] = {(1.0f - s) * (1.0f - t), (1.0f - s) * t, s * t, s * (1.0f - t)};
        float x = 0.0f, y = 0.0f, u = 0.0f, v = 0.0f;
        for (int k = 0; k < 4; ++k) {
            x += w[k] * corners[k][0];
            y += w[k] * corners[k][1];
            u += w[k] * tex[2 * k];
            v += w[k] * tex[2 * k + 1];
        }
        moved[i][0] = x;
        moved[i][1] = y;
        outTex[2 * i] = u;
        outTex[2 * i + 1] = v;
    }
    // Copied back only after all four are computed, since each new corner blends all the old ones.
    std::memcpy(corners, moved, sizeof moved);
}

} // namespace

void GTransform2D::translate(float x, float y)
{
    // The offset passes through the linear part first, so it is in the current frame: with m[0] =
    // m[3] = 2, translate(1, 0) adds 2 to m[4].
    m[4] += m[0] * x + m[2] * y;
    m[5] += m[1] * x + m[3] * y;
}

void GTransform2D::rotate(float radians)
{
    const float c = std::cos(radians), s = std::sin(radians);
    const float m0 = m[0], m1 = m[1], m2 = m[2], m3 = m[3];
    // Multiplies on the right by the rotation with columns (c, s) and (-s, c), so later drawing
    // turns within the current frame.
    m[0] = m0 * c + m2 * s;
    m[1] = m1 * c + m3 * s;
    m[2] = m2 * c - m0 * s;
    m[3] = m3 * c - m1 * s;
}

GSpriteBatch::GSpriteBatch(float mergeGap)
{
    GPainterState::Batch &b = GPainter::state().batch;
    // Only the outermost batch sets the gap; a negative gap becomes 0.
    if (b.depth++ == 0)
        b.mergeGap = std::max(mergeGap, 0.0f);
}

GSpriteBatch::~GSpriteBatch()
{
    GPainterState &s = GPainter::state();
    // Only the outermost batch draws what is left and resets the gap; inner batches just count
    // down.
    if (--s.batch.depth == 0) {
        GPainter::flush();
        s.batch.mergeGap = 0.0f;
    }
}

void GPainter::flush()
{
    GPainterState &s = state();
    // Without a context the waiting quads are discarded, not drawn.
    drawBatch(s, canDraw());
}

GPainter::GPainter()
{
    state();
}

GPainterState &GPainter::state()
{
    // Lives until exit; its handles then make no GL calls (the context is gone).
    if (!g_state)
        g_state = new GPainterState;
    return *g_state;
}

// Compares the usable GL data rather than the textures, so two textures that both resolve to the
// window count as the same target.
void GPainter::setTarget(const GTexture &texture)
{
    GPainterState &s = state();
    const GTextureData *next = usableTarget(texture);
    const GTextureData *current = usableTarget(s.target);
    if (next == current)
        return;
    // Waiting quads are drawn into the target that was current when they were queued.
    flush();
    QOpenGLFunctions *f = glFunctions();
    // Without GL functions the state falls back to the window with no GL call, and the saved
    // screen is not restored.
    if (!f) {
        s.target = GTexture::nullTexture();
        GTexture::currentTarget = nullptr;
        return;
    }
    // Saving only when leaving the window keeps the window's state across a switch from one target
    // to another.
    if (!current)
        saveScreen(s.screen);
    if (next) {
        bindTarget(next, f);
        s.target = texture;
        GTexture::currentTarget = texture.data();
    } else {
        restoreScreen(s.screen, f);
        s.target = GTexture::nullTexture();
        GTexture::currentTarget = nullptr;
    }
}

const GTexture &GPainter::target() const
{
    return state().target;
}

const GFont &GPainter::font() const
{
    return state().font;
}

void GPainter::setFont(const GFont &font)
{
    state().font = font;
}

QSize GPainter::fontSize() const
{
    const GPainterState &s = state();
    return QSize(s.textWidth, s.textHeight);
}

void GPainter::setFontSize(int width, int height)
{
    GPainterState &s = state();
    s.textWidth = width;
    s.textHeight = height;
}

QPoint GPainter::origin() const
{
    const GPainterState &s = state();
    return QPoint(s.originX, s.originY);
}

void GPainter::setOrigin(int x, int y)
{
    GPainterState &s = state();
    s.originX = x;
    s.originY = y;
}

void GPainter::setColor(const GColor &color)
{
    setColor(color.r, color.g, color.b, color.a);
}

void GPainter::setColor(float r, float g, float b, float a)
{
    GPainterState &s = state();
    s.colorMode = 1;
    s.color[0] = r;
    s.color[1] = g;
    s.color[2] = b;
    s.color[3] = a;
    // Inside a batch each queued quad already carries its colour per vertex; GL's colour is set
    // after the batch draws.
    if (s.batch.depth > 0)
        s.batch.colourPending = true;
    else if (canDraw())
        applyColour(s);
}

void GPainter::setCornerColors(const GColor &topLeft, const GColor &bottomLeft,
                               const GColor &bottomRight, const GColor &topRight)
{
    GPainterState &s = state();
    const GColor *colors[4] = {&topLeft, &bottomLeft, &bottomRight, &topRight};
    for (int i = 0; i < 4; ++i) {
        s.corners[i][0] = colors[i]->r;
        s.corners[i][1] = colors[i]->g;
        s.corners[i][2] = colors[i]->b;
        s.corners[i][3] = colors[i]->a;
    }
    // Mode 4 makes fillRect and drawTexture take a colour per corner.
    s.colorMode = 4;
    if (s.batch.depth > 0)
        s.batch.colourPending = true;
    else if (canDraw())
        applyColour(s);
}

void GPainter::setCornerColors(const GColor colors[4])
{
    setCornerColors(colors[0], colors[1], colors[2], colors[3]);
}

void GPainter::setBlendMode(int mode)
{
    if (!canDraw() || mode < 0 || mode > 4)
        return;
    // Flushed first because every run applies its own blend mode when it draws, which would
    // override this one.
    flush();
    applyBlendMode(mode);
}

const GTransform2D &GPainter::transform() const
{
    return state().transform;
}

void GPainter::setTransform(const GTransform2D &transform)
{
    state().transform = transform;
}

void GPainter::setCullRect(float x0, float y0, float x1, float y1)
{
    GPainterState &s = state();
    s.culling = true;
    s.cullRect[0] = x0;
    s.cullRect[1] = y0;
    s.cullRect[2] = x1;
    s.cullRect[3] = y1;
}

void GPainter::setCoverage(GCoverage *coverage)
{
    state().coverage = coverage;
}

// Columns and rows below 1 become 1; right below left or bottom below top gives a negative cell
// size, and the margin's sign is dropped.
GCoverage::GCoverage(float left, float top, float right, float bottom, int columns, int rows, float margin)
    : m_left(left),
      m_top(top),
      m_cellWidth((right - left) / float(std::max(columns, 1))),
      m_cellHeight((bottom - top) / float(std::max(rows, 1))),
      m_margin(std::abs(margin)),
      m_columns(std::max(columns, 1)),
      m_rows(std::max(rows, 1)),
      m_cells(size_t(m_columns) * size_t(m_rows), 0)
{
}

void GCoverage::mark(float x0, float y0, float x1, float y1)
{
    // The cells from the one under the widened box's first corner to the one
    // under its last, in whichever order the axes run.
    const auto cells = [](float a, float b, float origin, float size, int count, int &first, int &last) {
        // A zero-width or zero-height grid marks nothing.
        if (size == 0.0f)
            return false;
        // With left 0, cell width 100, 4 columns and margin 5, x from 150 to 260 widens to
        // 145..265, giving cells 1 and 2. With a negative cell size the two indices come out
        // reversed and are swapped.
        float from = std::floor((a - origin) / size), to = std::floor((b - origin) / size);
        if (from > to)
            std::swap(from, to);
        if (!(to >= 0.0f && from < float(count))) // also false for NaN
            return false;
        // Cells beyond the grid are clamped to its edges; a box wholly off the grid marked nothing
        // above.
        first = int(std::max(from, 0.0f));
        last = int(std::min(to, float(count - 1)));
        return true;
    };
    int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    if (!cells(std::min(x0, x1) - m_margin, std::max(x0, x1) + m_margin, m_left, m_cellWidth, m_columns, c0, c1)
        || !cells(std::min(y0, y1) - m_margin, std::max(y0, y1) + m_margin, m_top, m_cellHeight, m_rows, r0, r1))
        return;
    for (int r = r0; r <= r1; ++r)
        std::fill_n(m_cells.begin() + ptrdiff_t(r) * m_columns + c0, c1 - c0 + 1, uint8_t(1));
}

void GPainter::clearCullRect()
{
    state().culling = false;
}

void GPainter::translate(float x, float y)
{
    state().transform.translate(x, y);
}

void GPainter::rotate(float radians)
{
    state().transform.rotate(radians);
}

void GPainter::fillRect(int x, int y, int width, int height)
{
    if (!canDraw())
        return;
    // Flushed so that quads queued earlier stay beneath this rectangle.
    flush();
    const GPainterState &s = state();
    const int left = x + s.originX;
    const int top = y + s.originY;
    const int points[4][2] = {{left, top}, {left, top + height}, {left + width, top + height}, {left + width, top}};
    // Outside mode 4 the fill takes GL's current colour, which setColor or a drawn batch has set.
    const bool corners = s.colorMode >= 4;
    // Drawing paths that texture re-enable texturing themselves.
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) {
        if (corners)
            glColor4fv(s.corners[i]);
        glVertex2i(points[i][0], points[i][1]);
    }
    glEnd();
}

void GPainter::drawRect(int x, int y, int width, int height)
{
    if (!canDraw())
        return;
    flush();
    const GPainterState &s = state();
    // Vertices just inside the corner pixels, so that the outline covers
    // exactly the pixels from (x, y) to (x + width - 1, y + height - 1) in a
    // render target, corners included, under the diamond-exit line rule.
    const float left = float(x + s.originX) + 0.375f;
    const float top = float(y + s.originY) + 0.375f;
    const float right = left + float(width - 1);
    const float bottom = top + float(height - 1);
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_LINE_LOOP);
    glVertex2f(left, top);
    glVertex2f(left, bottom);
    glVertex2f(right, bottom);
    glVertex2f(right, top);
    glEnd();
}

void GPainter::drawTexture(float x0, float y0, float x1, float y1, float x2, float y2,
                           float x3, float y3, const GTexture &texture, bool triangle)
{
    if (texture.isNull() || !canDraw())
        return;
    GPainterState &s = state();
    const float ox = float(s.originX);
    const float oy = float(s.originY);
    float in[4][2] = {{x0, y0}, {x1, y1}, {x2, y2}, {x3, y3}};
    const float *tex = texture.texCoords();
    float trimmedTex[8];
    // Corner colours shade the whole quad: only a flat colour can be trimmed.
    if (texture.isTrimmed() && !triangle && s.colorMode < 4) {
        const float *part = texture.picturePart();
        if (!(part[2] > part[0] && part[3] > part[1]))
            return; // nothing of the picture lies in the quad
        trimQuad(in, tex, part, trimmedTex);
        tex = trimmedTex;
    }
    float points[4][2];
    for (int i = 0; i < 4; ++i)
        s.transform.map(in[i][0], in[i][1], points[i][0], points[i][1]);
    // The test runs in the transform's output coordinates, before the origin. A quad is left out
    // only when all four corners lie beyond one single edge; a quad crossing a corner region is
    // kept.
    if (s.culling && !triangle) {
        const float *r = s.cullRect;
        const auto allBelow = [&points](int axis, float limit) {
            return points[0][axis] < limit && points[1][axis] < limit && points[2][axis] < limit
                   && points[3][axis] < limit;
        };
        const auto allAbove = [&points](int axis, float limit) {
            return points[0][axis] > limit && points[1][axis] > limit && points[2][axis] > limit
                   && points[3][axis] > limit;
        };
        if (allBelow(0, r[0]) || allBelow(1, r[1]) || allAbove(0, r[2]) || allAbove(1, r[3]))
            return;
    }
    for (int i = 0; i < 4; ++i) {
        points[i][0] += ox;
        points[i][1] += oy;
    }
    // A triangle's box spans its three corners only.
    const int corners = triangle ? 3 : 4;
    GPainterState::QuadBox box{points[0][0], points[0][1], points[0][0], points[0][1]};
    for (int i = 1; i < corners; ++i) {
        box.x0 = std::min(box.x0, points[i][0]);
        box.y0 = std::min(box.y0, points[i][1]);
        box.x1 = std::max(box.x1, points[i][0]);
        box.y1 = std::max(box.y1, points[i][1]);
    }
    // Marked in origin-moved coordinates, after culling, so culled quads mark nothing.
    if (s.coverage)
        s.coverage->mark(box.x0, box.y0, box.x1, box.y1);
    GPainterState::Batch &b = s.batch;
    if (b.depth > 0 && !triangle) {
        GPainterState::Run &run = runFor(s, texture, box);
        for (int i = 0; i < 4; ++i) {
            // The colour is copied per corner now, so later colour changes do not alter queued
            // quads.
            const float *c = s.colorMode >= 4 ? s.corners[i] : s.color;
            run.vertices.insert(run.vertices.end(),
                                {points[i][0], points[i][1], tex[2 * i], tex[2 * i + 1], c[0], c[1], c[2], c[3]});
        }
        // Boxes are kept only with a gap, the one case in which mayJoin reads them.
        if (b.mergeGap > 0.0f) {
            run.boxes.push_back(box);
            run.bounds = {std::min(run.bounds.x0, box.x0), std::min(run.bounds.y0, box.y0),
                          std::max(run.bounds.x1, box.x1), std::max(run.bounds.y1, box.y1)};
        }
        return;
    }
    // Flushed so queued quads stay beneath this one.
    flush();
    applyBlendMode(texture.mode());
    // Mode 4 shades both quads and triangles; mode 1 shades neither and uses GL's current colour.
    const bool shaded = s.colorMode >= corners;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture.id());
    glBegin(triangle ? GL_TRIANGLES : GL_QUADS);
    for (int i = 0; i < corners; ++i) {
        if (shaded)
            glColor4fv(s.corners[i]);
        glTexCoord2f(tex[2 * i], tex[2 * i + 1]);
        glVertex2f(points[i][0], points[i][1]);
    }
    glEnd();
}

void GPainter::drawTexture(int x, int y, int width, int height, const GTexture &texture)
{
    // Corners go top-left, bottom-left, bottom-right, top-right.
    drawTexture(float(x), float(y), float(x), float(y + height), float(x + width), float(y + height),
                float(x + width), float(y), texture);
}

void GPainter::drawString(int x, int y, const char *text, int length)
{
    // A length of 0 or below -1 draws nothing.
    if (!text || !*text || length == 0 || length < -1 || !canDraw())
        return;
    const GPainterState &s = state();
    const GFont &font = s.font;
    const GTexture &glyphs = font.texture();
    if (glyphs.isNull())
        return;
    flush();
    const float w = float(s.textWidth);
    const float h = float(s.textHeight);
    // The glyph texture is a 16 x 16 grid: code c sits in column c & 15 and row c >> 4, so code 65
    // lies in column 1, row 4.
    const float cell = 0.0625f;
    const float spacing = font.spacing();

    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, glyphs.id());
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The origin and position go into the model-view matrix, which is popped afterwards.
    glPushMatrix();
    glTranslatef(float(x + s.originX), float(y + s.originY), 0.0f);
    float pen = 0.0f;
    glBegin(GL_QUADS);
    for (int i = 0; (length == -1 || i < length) && text[i] != '\0'; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Only the part of the cell that holds the glyph's picture: the rest
        // is clear and would leave the pixels as they are.
        const float *part = font.glyphPart(c);
        if (part[2] > part[0] && part[3] > part[1]) {
            const float u0 = (float(c & 15) + part[0]) * cell, u1 = (float(c & 15) + part[2]) * cell;
            const float v0 = (float(c >> 4) + part[1]) * cell, v1 = (float(c >> 4) + part[3]) * cell;
            const float x0 = pen + part[0] * w, x1 = pen + part[2] * w;
            const float y0 = part[1] * h, y1 = part[3] * h;
            glTexCoord2f(u0, v0);
            glVertex2f(x0, y0);
            glTexCoord2f(u0, v1);
            glVertex2f(x0, y1);
            glTexCoord2f(u1, v1);
            glVertex2f(x1, y1);
            glTexCoord2f(u1, v0);
            glVertex2f(x1, y0);
        }
        // The pen advances for every character, including those with an empty picture, such as
        // blanks.
        pen += (font.glyphWidth(c) + spacing) * w;
    }
    glEnd();
    glPopMatrix();
}

void GPainter::drawString(int x, int y, const QByteArray &text, int length)
{
    if (text.isEmpty() || length < -1)
        return;
    // A length beyond the array is cut to its size.
    const int n = length == -1 ? text.size() : std::min(length, text.size());
    drawString(x, y, text.constData(), n);
}

void GPainter::drawString(int x, int y, const QString &text)
{
    drawString(x, y, toCp1251(text));
}

// Right and bottom are inclusive, hence the + 1 in the centring terms.
QPoint GPainter::alignedPosition(const QRect &rect, float textWidthInCells, Qt::Alignment alignment) const
{
    const GPainterState &s = state();
    const int h = s.textHeight;
    const float textWidth = textWidthInCells * float(s.textWidth);
    const int left = rect.left();
    const int top = rect.top();
    const int right = rect.right();
    const int bottom = rect.bottom();

    int y;
    if (alignment & Qt::AlignTop)
        y = top;
    else if (alignment & Qt::AlignBottom)
        y = bottom - h;
    else
        y = top + (bottom - top - h + 1) / 2;

    int x;
    if (alignment & Qt::AlignLeft)
        x = left;
    else if (alignment & Qt::AlignRight)
        x = int(float(right) - textWidth);
    else
        x = left + int((float(right - left + 1) - textWidth) * 0.5f);
    return QPoint(x, y);
}

void GPainter::drawText(const QRect &rect, const char *text, Qt::Alignment alignment, int length)
{
    if (!text)
        return;
    // font.width gives the text's width in cells, scaled to units by alignedPosition.
    const QPoint p = alignedPosition(rect, state().font.width(text, length), alignment);
    drawString(p.x(), p.y(), text, length);
}

void GPainter::drawText(const QRect &rect, const QByteArray &text, Qt::Alignment alignment, int length)
{
    if (text.isEmpty() || length < -1)
        return;
    const int n = length == -1 ? text.size() : std::min(length, text.size());
    drawText(rect, text.constData(), alignment, n);
}

void GPainter::drawText(const QRect &rect, const QString &text, Qt::Alignment alignment)
{
    drawText(rect, toCp1251(text), alignment);
}

QByteArray GPainter::fittedText(const QByteArray &text, int width) const
{
    const GPainterState &s = state();
    // Room is in cell units: width 100 at a cell width of 10 is 10 cells. A cell width below 1
    // counts as 1.
    const float room = float(width) / float(std::max(1, s.textWidth));
    int n = text.size();
    // Drops one byte at a time from the end, measuring the remaining prefix each time, until it
    // fits or nothing is left.
    while (n > 0 && s.font.width(text, n) > room)
        --n;
    return text.left(n);
}

void GPainter::drawClippedText(const QRect &rect, const QString &text, Qt::Alignment alignment)
{
    // Cut to the rectangle's width before aligning, so right or centred text also stays inside.
    drawText(rect, fittedText(toCp1251(text), rect.width()), alignment);
}
