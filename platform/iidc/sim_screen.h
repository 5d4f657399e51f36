// What the simulated camera sees: the window the program draws into, read
// back from the X server. The window is the current GLX drawable, so the
// camera needs no handle from the program: it looks at whatever GL context
// the caller has made current (the GLUT window's).
#ifndef LUMICOR_SIM_SCREEN_H
#define LUMICOR_SIM_SCREEN_H

#include <cstdint>

struct SimScreen;

// tryShm: read through MIT-SHM when the server offers it (it falls back to
// plain XGetImage by itself when the extension is missing or refuses).
SimScreen *SimScreenNew(bool tryShm);

// Makes no X call: it may run at exit, after the toolkit closed the display.
void SimScreenFree(SimScreen *screen);

// Fills rgb (w x h, R G B, top row first) with the current GLX drawable's
// client area as the X server shows it, scaled nearest-neighbour so the
// whole area fills the frame, upright and unmirrored. Returns 0 when it read
// the window; otherwise (no current context, window unmapped or unreadable)
// leaves a black frame and returns nonzero.
int SimScreenGrab(SimScreen *screen, uint8_t *rgb, int w, int h);

// Whether the last successful grab went through MIT-SHM.
bool SimScreenUsedShm(const SimScreen *screen);

#endif
