#pragma once
// The few OpenGL entry points above GL 1.1 that the engine needs (framebuffer
// objects for render targets), fetched from the current context, and the
// context checks that keep GL calls away from a context that is gone.

#include <functional>

class QOpenGLContext;
class QOpenGLFunctions;

// The current context, or null.
QOpenGLContext *glCurrentContext();
// Functions of the current context, or null when none is current.
QOpenGLFunctions *glFunctions();
// True when the current context can render into framebuffer objects.
bool glFramebufferObjectsSupported();
// Runs fn when context is the current context (the engine's one context stays
// current on the main thread); false, fn not run, when the context is gone or
// another one is current.
bool glWithContext(QOpenGLContext *context, const std::function<void()> &fn);
