/*
 * Multiplies the screen by the light map but reads the map only where its pictures reached.
 * multiplyByLightMap walks the coverage grid row by row and splits each row into runs of marked
 * and unmarked cells, cut to the region. An unmarked run that matches one ending on the row above
 * lengthens it into a taller rectangle. Unmarked rectangles are then filled with the ambient
 * colour and marked ones are drawn from the map through drawLightPart. Without a coverage of the
 * expected size, the region is drawn from the map in one piece.
 */
#include "game/lightmultiply.h"

#include "engine/painter.h"
#include "engine/texture.h"
#include "game/viewtransform.h"

#include <QRect>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int MultiplyMode = 3;

// A cell's edges in drawing units.
int columnX(int column)
{
    // Multiplying before dividing makes column LightColumns land exactly on Width, so the last
    // cell ends at the drawing space's edge and neighbouring cells share edges without gaps.
    return column * ViewTransform::Width / LightColumns;
}

int rowY(int row)
{
    return row * ViewTransform::Height / LightRows;
}

void drawLightPart(GPainter &painter, const GTexture &light, const QRect &r)
{
    const float w = float(ViewTransform::Width), h = float(ViewTransform::Height);
    GTexture part = light;
    // The map's rows run bottom-up, so v starts at 1 - top/h and the height is negative, which
    // flips the part back into screen order; a rectangle at top 0 with full height maps v from 1
    // down to 0.
    part.setTexCoords(float(r.left()) / w, 1.0f - float(r.top()) / h, float(r.width()) / w, -float(r.height()) / h);
    painter.drawTexture(r.x(), r.y(), r.width(), r.height(), part);
}

} // namespace

GColor storedColour(const GColor &colour)
{
    // Clamps, then rounds to the nearest of 256 levels as an 8-bit channel keeps it: 0.5 becomes
    // 128/255 (about 0.502) and 1.3 becomes 1.
    const auto stored = [](float c) { return std::round(std::clamp(c, 0.0f, 1.0f) * 255.0f) / 255.0f; };
    return GColor(stored(colour.r), stored(colour.g), stored(colour.b), stored(colour.a));
}

void multiplyByLightMap(const GTexture &light, const QRect &region, const GCoverage *lit, const GColor &ambient)
{
    if (region.isEmpty() || light.isNull())
        return;
    GPainter painter;
    // A coverage of another grid size cannot be matched to these cells, so it is treated like
    // having none.
    if (!lit || lit->columns() != LightColumns || lit->rows() != LightRows) {
        painter.setColor(1.0f, 1.0f, 1.0f, 1.0f);
        drawLightPart(painter, light, region);
        return;
    }
    // Runs of cells along each row, cut to the region; a flat run of the
    // same columns as one ending on the row above lengthens that one.
    std::vector<QRect> flat, read;
    std::vector<int> openFlat; // flat rectangles that end on the previous row
    for (int row = 0; row < LightRows; ++row) {
        // QRect's right and bottom are inclusive, hence the +1 for exclusive edges; a row wholly
        // outside the region gives top >= bottom and is skipped.
        const int top = std::max(rowY(row), region.top()), bottom = std::min(rowY(row + 1), region.bottom() + 1);
        if (top >= bottom)
            continue;
        std::vector<int> nowOpen;
        for (int column = 0; column < LightColumns;) {
            const bool marked = lit->marked(column, row);
            int end = column + 1;
            // Grows the run while the cells keep the same mark, so each run is a longest span of
            // equally marked cells.
            while (end < LightColumns && lit->marked(end, row) == marked)
                ++end;
            const int left = std::max(columnX(column), region.left());
            const int right = std::min(columnX(end), region.right() + 1);
            column = end;
            if (left >= right)
                continue;
            const QRect r(QPoint(left, top), QPoint(right - 1, bottom - 1));
            if (marked) {
                read.push_back(r);
                continue;
            }
            int joined = -1;
            // A match needs the same left and right edges and must end one pixel above this row's
            // top. Runs in one row never overlap, so at most one rectangle can match.
            for (int i : openFlat)
                if (flat[size_t(i)].left() == r.left() && flat[size_t(i)].right() == r.right()
                    && flat[size_t(i)].bottom() + 1 == r.top())
                    joined = i;
            if (joined >= 0) {
                flat[size_t(joined)].setBottom(r.bottom());
                nowOpen.push_back(joined);
            } else {
                nowOpen.push_back(int(flat.size()));
                flat.push_back(r);
            }
        }
        // Flat rectangles that were not continued on this row stop being candidates.
        openFlat.swap(nowOpen);
    }
    // The two sets share no pixel: their order does not show.
    painter.setBlendMode(MultiplyMode);
    // The ambient colour stands in for the map's own texels in cells nothing was drawn into, so no
    // texture is read there.
    painter.setColor(ambient);
    for (const QRect &r : flat)
        painter.fillRect(r);
    GSpriteBatch batch;
    painter.setColor(1.0f, 1.0f, 1.0f, 1.0f);
    for (const QRect &r : read)
        drawLightPart(painter, light, r);
}
