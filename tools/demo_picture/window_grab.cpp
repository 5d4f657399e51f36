/*
 * Copies a window's pixels into a Picture as packed 8-bit RGB, top row first. GrabWindow opens its
 * own display connection, checks that the window is viewable, fetches the image and passes each
 * pixel through Channel once per colour mask.
 */
#include "tools/demo_picture/window_grab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Scales the bits of pixel under mask to 0..255.
uint8_t Channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    // A zero mask would keep this loop from ending, hence the return above. For mask 0xF800 shift
    // ends at 11 and max is 31, so a field of 16 gives 16 * 255 / 31 = 131.
    while (!((mask >> shift) & 1))
        shift++;
    unsigned long max = mask >> shift;
    return (uint8_t)(((pixel & mask) >> shift) * 255 / max);
}

int IgnoreErrors(Display *, XErrorEvent *) { return 0; }

}  // namespace

bool GrabWindow(unsigned long window, Picture *out, std::string *error)
{
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        *error = "cannot open the X display";
        return false;
    }
    // A window that is gone is reported below, not by Xlib's exit.
    XErrorHandler old = XSetErrorHandler(IgnoreErrors);
    XWindowAttributes attr;
    XImage *img = nullptr;
    if (XGetWindowAttributes(dpy, window, &attr) && attr.map_state == IsViewable)
        img = XGetImage(dpy, window, 0, 0, (unsigned)attr.width, (unsigned)attr.height,
                        AllPlanes, ZPixmap);
    // Waits until the server has handled the requests sent so far, so that their errors still
    // reach IgnoreErrors and not the restored handler.
    XSync(dpy, False);
    XSetErrorHandler(old);
    if (!img) {
        XCloseDisplay(dpy);
        *error = "no viewable window with that id";
        return false;
    }
    out->width = img->width;
    out->height = img->height;
    out->rgb.resize((size_t)img->width * img->height * 3);
    for (int y = 0; y < img->height; y++)
        for (int x = 0; x < img->width; x++) {
            unsigned long px = XGetPixel(img, x, y);
            uint8_t *p = &out->rgb[((size_t)y * img->width + x) * 3];
            p[0] = Channel(px, img->red_mask);
            p[1] = Channel(px, img->green_mask);
            p[2] = Channel(px, img->blue_mask);
        }
    XDestroyImage(img);
    XCloseDisplay(dpy);
    return true;
}
