// The rate read from a mode the test sets itself, on an X server of its
// own (CMake starts it through scripts/with-display.sh with DISPLAY unset):
// a virtual server's own mode has no pixel clock, and setting one on a
// shared server would change what every other test's window is on.
// gtest before the X headers: Xlib's macros (None, Bool, ...) break its templates.
#include <gtest/gtest.h>

#include <GL/glut.h>
// After glut.h, which defines what it needs.
#include <GL/freeglut_ext.h>
#include <GL/glx.h>

#include "platform/display/display_rate.h"
#include "screen_mode.h"

namespace {

void DrawNothing() {}

TEST(DisplayModeRate, TheWindowsMonitorsModeIsRead)
{
    int argc = 1;
    char name[] = "display_mode_rate_test";
    char *argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
    glutInitWindowPosition(100, 100);
    glutInitWindowSize(200, 150);
    glutCreateWindow("Lumicor display mode rate test");
    glutDisplayFunc(DrawNothing);
    glXWaitX();
    for (int i = 0; i < 5; i++)
        glutMainLoopEvent();
    Display *d = glXGetCurrentDisplay();
    ASSERT_NE(d, nullptr);
    // The virtual server's own mode says no rate.
    EXPECT_EQ(DisplayRefreshHz(), 0);
    // A 1280x1024 mode's totals at the clock of 60 Hz and at a 1000/1001 one.
    struct {
        const char *name;
        unsigned long dotClock;
    } modes[] = {{"rate_test_60", 108000000}, {"rate_test_5994", 107892108}};
    for (const auto &mode : modes) {
        ASSERT_TRUE(SetScreenMode(d, mode.name, mode.dotClock, 1688, 1066)) << mode.name;
        EXPECT_DOUBLE_EQ(DisplayRefreshHz(), DisplayModeHz(mode.dotClock, 1688, 1066, 0, 0))
            << mode.name;
    }
    EXPECT_NEAR(DisplayRefreshHz(), 59.9598, 1e-4);
}

}  // namespace
