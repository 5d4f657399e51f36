// The refresh rate of the window's display: the mode arithmetic on known
// modes, and the read from whatever X server the tests run on (a virtual
// one may report a rate or none; either is an answer, a crash is not).
// gtest before the X headers: Xlib's macros (None, Bool, ...) break its templates.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <GL/glut.h>
// After glut.h, which defines what it needs.
#include <GL/freeglut_ext.h>
#include <GL/glx.h>
#include <X11/extensions/Xrandr.h>

#include "platform/display/display_rate.h"

namespace {

struct ModeCase {
    const char *name;
    unsigned long dotClock;
    unsigned int hTotal, vTotal;
    int interlaced, doubleScan;
    double hz;
};

TEST(DisplayModeHz, KnownModes)
{
    const ModeCase cases[] = {
        {"1080p60 (CEA)", 148500000, 2200, 1125, 0, 0, 60.0},
        {"1080p59.94", 148351648, 2200, 1125, 0, 0, 59.94006},
        {"1080i60 counts fields", 74250000, 2200, 1125, 1, 0, 60.0},
        {"320x240 double-scanned", 12587000, 400, 262, 0, 1, 60.0525},
        {"144 Hz", 325080000, 2080, 1085, 0, 0, 144.0447},
        {"no pixel clock", 0, 2200, 1125, 0, 0, 0},
        {"no horizontal total", 148500000, 0, 1125, 0, 0, 0},
        {"no vertical total", 148500000, 2200, 0, 0, 0, 0},
    };
    for (const ModeCase &c : cases)
        EXPECT_NEAR(DisplayModeHz(c.dotClock, c.hTotal, c.vTotal, c.interlaced, c.doubleScan),
                    c.hz, 1e-3)
            << c.name;
}

TEST(DisplayRefreshHz, NoGlContextIsNoRate)
{
    EXPECT_EQ(DisplayRefreshHz(), 0);
}

void DrawNothing() {}

void OpenWindow(int x, int y)
{
    int argc = 1;
    char name[] = "display_rate_test";
    char *argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
    glutInitWindowPosition(x, y);
    glutInitWindowSize(200, 150);
    glutCreateWindow("Lumicor display rate test");
    glutDisplayFunc(DrawNothing);
    glXWaitX();
    for (int i = 0; i < 5; i++)
        glutMainLoopEvent();
}

// The server's own rounded rate for the screen's current mode (RandR 1.1),
// which a rate read from the mode's clock and totals must round near.
short ServerRoundedRate()
{
    Display *d = glXGetCurrentDisplay();
    XRRScreenConfiguration *config = XRRGetScreenInfo(d, DefaultRootWindow(d));
    if (!config)
        return 0;
    short rate = XRRConfigCurrentRate(config);
    XRRFreeScreenConfigInfo(config);
    return rate;
}

TEST(DisplayRefreshHz, WindowOnTheScreenHasItsModesRateOrNone)
{
    OpenWindow(100, 100);
    double hz = DisplayRefreshHz();
    // What the server at hand said, for whoever reads the test's log.
    if (hz > 0)
        printf("display rate: %.6f Hz\n", hz);
    else
        printf("display rate: none\n");
    EXPECT_TRUE(hz == 0 || (isfinite(hz) && hz >= 1 && hz <= 1000)) << hz;
    if (hz > 0) {
        short rounded = ServerRoundedRate();
        if (rounded > 0) {
            EXPECT_NEAR(hz, rounded, 1.0);
        }
    }
    // Read again, the same answer: nothing in it is left over or freed twice.
    EXPECT_EQ(DisplayRefreshHz(), hz);
}

TEST(DisplayRefreshHz, WindowOffEveryMonitorIsNoRate)
{
    // Far outside any screen: no monitor shows any of it.
    OpenWindow(100, 100);
    glutPositionWindow(-20000, -20000);
    glXWaitX();
    for (int i = 0; i < 5; i++)
        glutMainLoopEvent();
    glXWaitX();
    EXPECT_EQ(DisplayRefreshHz(), 0);
}

}  // namespace
