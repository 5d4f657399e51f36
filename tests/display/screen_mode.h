// Setting an X server's mode, for tests that need a display whose mode
// says a rate: a virtual server's own mode has no pixel clock. Changes what
// every window on that server is on, so only on a server of the test's own.
#ifndef LUMICOR_TESTS_SCREEN_MODE_H
#define LUMICOR_TESTS_SCREEN_MODE_H

#include <X11/Xlib.h>

// Scans the server's first monitor out at a new mode `name` of the screen's
// size, with this pixel clock (Hz) and these totals. 1 when the server
// took it.
int SetScreenMode(Display *d, const char *name, unsigned long dotClock, unsigned hTotal,
                  unsigned vTotal);

#endif
