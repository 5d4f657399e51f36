// The display's resolution, from the X server's screen size in pixels and in
// millimetres. Kept apart so that only this file sees an X11 header.
#include "platform/imaging/display_dpi.h"

#include <X11/Xlib.h>

static int AxisDpi(int pixels, int millimetres)
{
    if (pixels <= 0 || millimetres <= 0)
        return IMG_FALLBACK_DPI;
    return (int)(pixels * 25.4 / millimetres + 0.5);
}

void ImgDisplayDpi(int *xDpi, int *yDpi)
{
    int x = IMG_FALLBACK_DPI, y = IMG_FALLBACK_DPI;
    // XOpenDisplay(NULL) reads DISPLAY; unset or unreachable means no display.
    Display *display = XOpenDisplay(NULL);
    if (display) {
        int screen = DefaultScreen(display);
        x = AxisDpi(DisplayWidth(display, screen), DisplayWidthMM(display, screen));
        y = AxisDpi(DisplayHeight(display, screen), DisplayHeightMM(display, screen));
        XCloseDisplay(display);
    }
    if (xDpi)
        *xDpi = x;
    if (yDpi)
        *yDpi = y;
}

int ImgPelsPerMeter(int dpi)
{
    return (int)(dpi * 39.37007874015748);
}
