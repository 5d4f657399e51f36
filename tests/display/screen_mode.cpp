/*
 * Builds a RandR mode at the screen's current size from the caller's clock and totals, adds it to
 * the first output, then points the first CRTC at it.
 */
#include "screen_mode.h"

#include <string.h>

#include <X11/extensions/Xrandr.h>

// Syncs just past the picture, within the totals a caller asks for.
static unsigned Within(unsigned at, unsigned total) { return at < total ? at : total; }

int SetScreenMode(Display *d, const char *name, unsigned long dotClock, unsigned hTotal,
                  unsigned vTotal)
{
    Window root = DefaultRootWindow(d);
    XRRScreenResources *res = XRRGetScreenResourcesCurrent(d, root);
    if (!res)
        return 0;
    if (res->ncrtc < 1 || res->noutput < 1) {
        XRRFreeScreenResources(res);
        return 0;
    }
    XRRModeInfo m;
    memset(&m, 0, sizeof m);
    m.width = DisplayWidth(d, DefaultScreen(d));
    m.height = DisplayHeight(d, DefaultScreen(d));
    m.dotClock = dotClock;
    m.hTotal = hTotal;
    // On a 1280-wide screen with hTotal 1688 the pulse spans 1328 to 1440; at 1600 wide its end,
    // 1760, is held to 1688.
    m.hSyncStart = Within(m.width + 48, hTotal);
    m.hSyncEnd = Within(m.width + 160, hTotal);
    m.vTotal = vTotal;
    m.vSyncStart = Within(m.height + 1, vTotal);
    m.vSyncEnd = Within(m.height + 4, vTotal);
    m.name = (char *)name;
    m.nameLength = strlen(name);
    RRMode id = XRRCreateMode(d, root, &m);
    XRRAddOutputMode(d, res->outputs[0], id);
    Status s = XRRSetCrtcConfig(d, res, res->crtcs[0], CurrentTime, 0, 0, id, RR_Rotate_0,
                                res->outputs, 1);
    // Freed only here, since the configuration call above still reads the CRTC, output list and
    // config timestamp from it.
    XRRFreeScreenResources(res);
    XSync(d, False);
    return s == RRSetConfigSuccess;
}
