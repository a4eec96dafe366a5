/*
 * Draws frames from eight textures and fills panels: paintEvent() lays the fill first, then
 * drawFrame() in the colour currentFrameColor() picks from frameColor, the hover and the NoMouse
 * flag, so the frame sits over the fill.
 */
#include "engine/widgets/frame.h"

#include "engine/painter.h"
#include "engine/widgets/resources.h"

void drawFrame(int x, int y, int width, int height, int border)
{
    GPainter p;
    const int b = border;
    const int innerW = width - 2 * b;
    const int innerH = height - 2 * b;
    p.drawTexture(x, y, b, b, frameTexture(FrameTopLeft));
    p.drawTexture(x + width - b, y, b, b, frameTexture(FrameTopRight));
    p.drawTexture(x, y + height - b, b, b, frameTexture(FrameBottomLeft));
    p.drawTexture(x + width - b, y + height - b, b, b, frameTexture(FrameBottomRight));
    // Edges are drawn only where the corners leave a gap: at width 100 and border 80, innerW is
    // -60, so only the four corners are drawn, overlapping by 60.
    if (innerW > 0) {
        p.drawTexture(x + b, y, innerW, b, frameTexture(FrameTop));
        p.drawTexture(x + b, y + height - b, innerW, b, frameTexture(FrameBottom));
    }
    if (innerH > 0) {
        p.drawTexture(x, y + b, b, innerH, frameTexture(FrameLeft));
        p.drawTexture(x + width - b, y + b, b, innerH, frameTexture(FrameRight));
    }
}

GFrame::GFrame(GWidget *parent, int flags) : GWidget(parent, flags) {}

void GFrame::setEnabled(bool on)
{
    setFlag(NoMouse, !on);
}

GColor GFrame::currentFrameColor() const
{
    if (!frameColor.isNull)
        return frameColor;
    const bool hovered = underMouse();
    if (testFlag(NoMouse))
        return hovered ? GColor(1.0f, 1.0f, 1.0f, 1.0f) : GColor(0.6f, 0.6f, 0.6f, 1.0f);
    return hovered ? GColor(1.0f, 0.1f, 0.1f, 1.0f) : GColor(0.7f, 0.0f, 0.0f, 1.0f);
}

void GFrame::paintEvent(QPaintEvent *)
{
    GPainter p;
    if (!fillColor.isNull) {
        // The fill is inset by half the border, so it ends under the middle of the frame: with
        // border 80 it spans 40 to width - 40.
        const int half = border / 2;
        p.setBlendMode(2);
        p.setColor(fillColor);
        p.fillRect(half, half, width() - 2 * half, height() - 2 * half);
    }
    if (frameOn) {
        p.setColor(currentFrameColor());
        drawFrame(0, 0, width(), height(), border);
    }
}
