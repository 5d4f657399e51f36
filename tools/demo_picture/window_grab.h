// Takes a window's picture from the X server, as `import -window` would.
#ifndef LUMICOR_TOOLS_WINDOW_GRAB_H
#define LUMICOR_TOOLS_WINDOW_GRAB_H

#include "tools/demo_picture/picture.h"

#include <string>

// window is the X window id. Uses the display in DISPLAY.
bool GrabWindow(unsigned long window, Picture *out, std::string *error);

#endif
