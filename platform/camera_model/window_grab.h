// Reading a window back from the X server as a camera frame: the window's
// client area as the server shows it, scaled nearest-neighbour so that the
// whole area fills the frame, upright and unmirrored.
#ifndef LUMICOR_WINDOW_GRAB_H
#define LUMICOR_WINDOW_GRAB_H

#include <X11/Xlib.h>
#include <stdint.h>

struct WindowGrab;

// tryShm: read through MIT-SHM when the server offers it (it falls back to
// plain XGetImage by itself when the extension is missing or refuses).
WindowGrab *WindowGrabNew(bool tryShm);

// Makes no X call: it may run after the connection was closed.
void WindowGrabFree(WindowGrab *g);

// Fills rgb (w x h, R G B, top row first) with win as the server shows it;
// the part of the window beyond the screen's edge is black. Returns 0 when
// it read the window; otherwise (unmapped, gone, unreadable) leaves a black
// frame and returns nonzero. X errors are caught, never fatal.
int WindowGrabRead(WindowGrab *g, Display *dpy, Window win, uint8_t *rgb, int w, int h);

// Whether the last successful read went through MIT-SHM.
bool WindowGrabUsedShm(const WindowGrab *g);

#endif
