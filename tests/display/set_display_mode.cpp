// Scans the X server's first monitor out at a mode of the screen's size
// with the given pixel clock (Hz) and 1688 x 1066 totals, so that the
// program on that server reads a refresh rate (a virtual server's own mode
// has none). Prints the mode's rate; exits 1 where the server refuses it.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: set_display_mode PIXEL_CLOCK_HZ\n");
        return 2;
    }
    Display *d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "set_display_mode: no display\n");
        return 1;
    }
    Window root = DefaultRootWindow(d);
    XRRScreenResources *res = XRRGetScreenResourcesCurrent(d, root);
    if (!res || res->ncrtc < 1 || res->noutput < 1) {
        fprintf(stderr, "set_display_mode: no monitor to set\n");
        return 1;
    }
    char name[] = "lumicor_test_mode";
    XRRModeInfo m;
    memset(&m, 0, sizeof m);
    m.width = DisplayWidth(d, DefaultScreen(d));
    m.height = DisplayHeight(d, DefaultScreen(d));
    m.dotClock = strtoul(argv[1], NULL, 10);
    m.hTotal = 1688;
    m.hSyncStart = m.width + 48 < m.hTotal ? m.width + 48 : m.hTotal;
    m.hSyncEnd = m.hSyncStart;
    m.vTotal = 1066;
    m.vSyncStart = m.height + 1 < m.vTotal ? m.height + 1 : m.vTotal;
    m.vSyncEnd = m.vSyncStart;
    m.name = name;
    m.nameLength = strlen(name);
    RRMode id = XRRCreateMode(d, root, &m);
    XRRAddOutputMode(d, res->outputs[0], id);
    Status s = XRRSetCrtcConfig(d, res, res->crtcs[0], CurrentTime, 0, 0, id, RR_Rotate_0,
                                res->outputs, 1);
    XRRFreeScreenResources(res);
    XCloseDisplay(d);
    if (s != RRSetConfigSuccess) {
        fprintf(stderr, "set_display_mode: the server refused the mode\n");
        return 1;
    }
    printf("display mode: %.6f Hz\n", (double)m.dotClock / (m.hTotal * m.vTotal));
    return 0;
}
