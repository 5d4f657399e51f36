// The window's monitor through RandR: the CRTC whose rectangle holds most
// of the window, and the mode that CRTC scans out.
#include "platform/display/display_rate.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

double DisplayModeHz(unsigned long dotClock, unsigned int hTotal, unsigned int vTotal,
                     int interlaced, int doubleScan)
{
    if (dotClock == 0 || hTotal == 0 || vTotal == 0)
        return 0;
    // Dividing in floating point keeps fractional rates. For example, a 148500000 Hz clock with
    // totals of 2200 x 1125 gives 60.
    double hz = (double)dotClock / ((double)hTotal * (double)vTotal);
    if (interlaced)
        hz *= 2;
    if (doubleScan)
        hz /= 2;
    return hz;
}

// Length shared by the ranges a0..a1 and b0..b1: 1800..2600 against 1920..3840 shares 680.
// Disjoint ranges must give 0, since two negative lengths would multiply into a positive area in
// the caller.
static long Overlap(long a0, long a1, long b0, long b1)
{
    long lo = a0 > b0 ? a0 : b0, hi = a1 < b1 ? a1 : b1;
    return hi > lo ? hi - lo : 0;
}

static double ModeHz(const XRRScreenResources *res, RRMode id)
{
    for (int i = 0; i < res->nmode; i++) {
        const XRRModeInfo *m = &res->modes[i];
        if (m->id == id)
            return DisplayModeHz(m->dotClock, m->hTotal, m->vTotal,
                                 (m->modeFlags & RR_Interlace) != 0,
                                 (m->modeFlags & RR_DoubleScan) != 0);
    }
    return 0;
}

double DisplayRefreshHz(void)
{
    Display *display = glXGetCurrentDisplay();
    GLXDrawable window = glXGetCurrentDrawable();
    if (!display || !window)
        return 0;
    int eventBase, errorBase, major = 0, minor = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase) ||
        !XRRQueryVersion(display, &major, &minor) || major < 1 || (major == 1 && minor < 2))
        return 0;
    XWindowAttributes at;
    if (!XGetWindowAttributes(display, window, &at))
        return 0;
    // The position in the attributes is relative to the parent, which may be a window manager's
    // frame, while CRTC rectangles are in root coordinates. So the window's origin is translated
    // to the root.
    Window child;
    int x, y;
    if (!XTranslateCoordinates(display, window, at.root, 0, 0, &x, &y, &child))
        return 0;
    XRRScreenResources *res = XRRGetScreenResourcesCurrent(display, at.root);
    if (!res)
        return 0;
    double hz = 0;
    long most = 0;
    for (int i = 0; i < res->ncrtc; i++) {
        XRRCrtcInfo *crtc = XRRGetCrtcInfo(display, res, res->crtcs[i]);
        if (!crtc)
            continue;
        // A CRTC that is switched off has no mode and shows nothing.
        if (crtc->mode != None) {
            long shared = Overlap(x, (long)x + at.width, crtc->x, (long)crtc->x + crtc->width) *
                          Overlap(y, (long)y + at.height, crtc->y, (long)crtc->y + crtc->height);
            // Strictly greater: a CRTC sharing no area is not picked, so hz stays 0 for a window
            // off every monitor, and equal shares, as with mirrored monitors, keep the first CRTC.
            if (shared > most) {
                most = shared;
                hz = ModeHz(res, crtc->mode);
            }
        }
        XRRFreeCrtcInfo(crtc);
    }
    XRRFreeScreenResources(res);
    return hz;
}
