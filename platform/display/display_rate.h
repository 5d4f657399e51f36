// The refresh rate of the display a window is shown on, as the X server
// reports its mode. Kept apart so that only this file's source sees X11
// and RandR headers.
#ifndef LUMICOR_DISPLAY_RATE_H
#define LUMICOR_DISPLAY_RATE_H

// The refresh rate, Hz, of the mode of the monitor that shows most of the
// window of the current GL context (the one the program draws the pattern
// in), from the mode's pixel clock and totals; 0 when there is no current
// context or window, the server has no RandR 1.2, the window is on no
// monitor, or the mode gives no rate (a virtual server's may not). A real
// display's refreshes may stray from this by a few hundred parts in a
// million: the pixel clock is nominal.
double DisplayRefreshHz(void);

// A mode's rate from its pixel clock (Hz), totals and scan: 0 where any of
// them is 0. Interlaced modes refresh a field at twice the frame rate;
// double-scanned ones show each line twice, at half the rate.
double DisplayModeHz(unsigned long dotClock, unsigned int hTotal, unsigned int vTotal,
                     int interlaced, int doubleScan);

#endif
