#include "world/itemdraw.h"

#include "engine/painter.h"
#include "engine/texture.h"

#include <QOpenGLContext>
#include <GL/gl.h>

bool worldCanDraw()
{
    return QOpenGLContext::currentContext() != nullptr;
}

WorldDrawScope::WorldDrawScope() : m_active(worldCanDraw())
{
    if (m_active)
        glPushMatrix();
}

WorldDrawScope::~WorldDrawScope()
{
    if (m_active)
        glPopMatrix();
}

void worldTranslate(float x, float y)
{
    if (worldCanDraw())
        glTranslatef(x, y, 0.0f);
}

void worldRotate(float radians)
{
    if (worldCanDraw())
        glRotatef(radians * 57.2957795f, 0.0f, 0.0f, 1.0f);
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
    worldRect(texture, -halfSize, -halfSize, halfSize, halfSize);
}

void worldRect(const GTexture &texture, float left, float bottom, float right, float top)
{
    if (texture.isNull() || !worldCanDraw())
        return;
    // The picture's top row goes to the top (y upward in the world).
    GPainter().drawTexture(left, top, left, bottom, right, bottom, right, top, texture);
}
