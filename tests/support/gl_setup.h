#pragma once
// The GL set-up of the tests that draw: an off-screen context for the tests
// that draw without a window, and the application's window opened windowed
// and waited for until it is mapped at its size.

#include "engine/application.h"
#include "engine/glwindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSize>
#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

// A GL context current on an off-screen surface, for drawing without a
// window. Use ASSERT_TRUE(gl.makeCurrent()) in SetUp, gl.doneCurrent() in
// TearDown. A test may destroy the context (context.reset()) to see what
// outlives it; the surface stays for a context of its own.
class OffscreenGl {
public:
    bool makeCurrent()
    {
        surface.create();
        return context && context->create() && context->makeCurrent(&surface);
    }
    void doneCurrent()
    {
        if (context)
            context->doneCurrent();
    }

    QOffscreenSurface surface;
    std::unique_ptr<QOpenGLContext> context = std::make_unique<QOpenGLContext>();
};

// Runs the event loop until the application's window is mapped at the size
// or 3 s have passed; fails the test unless it has the size then.
inline void waitForWindow(GApplication &app, const QSize &size)
{
    QElapsedTimer timer;
    timer.start();
    while ((app.glWindow->size() != size || !app.glWindow->testAttribute(Qt::WA_Mapped)) && timer.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(app.glWindow->size(), size);
}

// Starts the application windowed in the screen mode and waits for its
// window (use inside ASSERT_NO_FATAL_FAILURE).
inline void startWindowed(GApplication &app, int modeIndex, const QSize &size)
{
    app.modeIndex = modeIndex;
    app.fullscreen = 0;
    ASSERT_TRUE(app.init());
    waitForWindow(app, size);
}

} // namespace testsupport
