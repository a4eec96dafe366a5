/*
 * Forwards world drawing calls to the painter returned by GPainter(), so each call acts on that
 * painter's current transform and colour; WorldDrawScope copies the transform so a pass's
 * translates and rotates end with the scope.
 */
#include "world/itemdraw.h"

#include "engine/painter.h"
#include "engine/texture.h"

#include <QOpenGLContext>

bool worldCanDraw()
{
    return QOpenGLContext::currentContext() != nullptr;
}

// Only changes made after construction are undone, so the scope must exist before the pass's first
// worldTranslate or worldRotate.
WorldDrawScope::WorldDrawScope() : m_saved(GPainter().transform())
{
}

WorldDrawScope::~WorldDrawScope()
{
    GPainter().setTransform(m_saved);
}

void worldTranslate(float x, float y)
{
    GPainter().translate(x, y);
}

void worldRotate(float radians)
{
    GPainter().rotate(radians);
}

void worldColor(const GColor &colour)
{
    GPainter().setColor(colour);
}

void worldColor(float r, float g, float b, float a)
{
    GPainter().setColor(r, g, b, a);
}

void worldQuad(const GTexture &texture, float halfSize)
{
    // halfSize 2 gives the rectangle from (-2, -2) to (2, 2) around the translated origin.
    worldRect(texture, -halfSize, -halfSize, halfSize, halfSize);
}

void worldRect(const GTexture &texture, float left, float bottom, float right, float top)
{
    if (texture.isNull() || !worldCanDraw())
        return;
    // The picture's top row goes to the top (y upward in the world).
    GPainter().drawTexture(left, top, left, bottom, right, bottom, right, top, texture);
}
