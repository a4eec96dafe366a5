#include "engine/glfuncs.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

QOpenGLContext *glCurrentContext()
{
    return QOpenGLContext::currentContext();
}

QOpenGLFunctions *glFunctions()
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? context->functions() : nullptr;
}

bool glFramebufferObjectsSupported()
{
    QOpenGLFunctions *f = glFunctions();
    return f && f->hasOpenGLFeature(QOpenGLFunctions::Framebuffers);
}

bool glWithContext(QOpenGLContext *context, const std::function<void()> &fn)
{
    // The game's one context stays current on the main thread; any other
    // state means the objects' context is gone or not ours to touch, and
    // switching contexts behind the window's back would be worse than a leak.
    if (!context || QOpenGLContext::currentContext() != context)
        return false;
    fn();
    return true;
}
