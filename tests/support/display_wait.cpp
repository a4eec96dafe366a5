/*
 * Polls for an X display up to 100 times, 100 ms apart, closing the first connection that opens;
 * otherwise it only prints a note.
 */
#include "display_wait.h"

#include <X11/Xlib.h>
#include <chrono>
#include <cstdio>
#include <thread>

void waitForDisplay()
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (Display *d = XOpenDisplay(nullptr)) {
            XCloseDisplay(d);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::fprintf(stderr, "no X display to connect to\n");
}
