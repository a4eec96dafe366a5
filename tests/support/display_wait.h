#pragma once

// Many OpenGL test processes start at once against one Xvfb server, which
// now and then refuses a connection for a moment: waits for the display (up
// to 10 s) rather than fail a test before it starts.
void waitForDisplay();
