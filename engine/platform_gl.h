#pragma once
// The OpenGL extension check run once at start-up. Render targets are
// framebuffer objects in the main context, so that is what the application
// asks for.

#include <QByteArray>
#include <QFunctionPointer>

// The list the application checks at start-up.
constexpr const char *renderTargetExtensions = "GL_ARB_framebuffer_object ";

// Checks a list of extension names (separated by blanks, tabs or line ends)
// against the current context: a name counts as present when the context
// lists it, or when it became core in the context's GL version, and every
// entry point it brings could be fetched. "GL_VERSION_x_y" asks for at least
// that version. Missing names are added, each followed by a blank, to
// unsupportedExtensions(). False when any is missing or no context is current.
bool checkExtensions(const char *names);
// Every name that a check found missing so far.
QByteArray unsupportedExtensions();
// An entry point fetched by a successful check, or null.
QFunctionPointer extensionEntryPoint(const char *name);
