// Scans the X server's first monitor out at a mode of the screen's size
// with the given pixel clock (Hz) and 1688 x 1066 totals, so that the
// program on that server reads a refresh rate (a virtual server's own mode
// has none). Prints the mode's rate; exits 1 where the server refuses it.
#include <stdio.h>
#include <stdlib.h>

#include <X11/Xlib.h>

#include "screen_mode.h"

static const unsigned kHTotal = 1688, kVTotal = 1066;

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
    unsigned long dotClock = strtoul(argv[1], NULL, 10);
    int set = SetScreenMode(d, "lumicor_test_mode", dotClock, kHTotal, kVTotal);
    XCloseDisplay(d);
    if (!set) {
        fprintf(stderr, "set_display_mode: the server refused the mode\n");
        return 1;
    }
    printf("display mode: %.6f Hz\n", (double)dotClock / (kHTotal * kVTotal));
    return 0;
}
