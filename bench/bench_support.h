// What the window benchmarks share: the camera backend chosen before the
// camera object is built, and the program's window and GL state.
#ifndef LUMICOR_BENCH_SUPPORT_H
#define LUMICOR_BENCH_SUPPORT_H

#include <GL/freeglut.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "app/live_view.h"
#include "app/window.h"
#include "camera/camera.h"

// The camera object reads its backend settings while static objects are
// built, before main runs; a benchmark that needs other settings sets them
// and runs itself again.
static inline void RequireCameraEnvironment(char **argv, const char *unpaced)
{
    const char *camera = getenv("LUMICOR_CAMERA");
    // An IIDC, Aravis or V4L2 camera (the emulated ones, Aravis's fake, for
    // the benchmarks) is taken as it is.
    if (camera && (strcmp(camera, "iidc") == 0 || strncmp(camera, "aravis", 6) == 0 ||
                   strncmp(camera, "v4l2", 4) == 0))
        return;
    const char *now = getenv("LUMICOR_SIM_UNPACED");
    if (camera && strcmp(camera, "sim") == 0 && ((now == NULL) == (unpaced == NULL)))
        return;
    setenv("LUMICOR_CAMERA", "sim", 1);
    if (unpaced)
        setenv("LUMICOR_SIM_UNPACED", unpaced, 1);
    else
        unsetenv("LUMICOR_SIM_UNPACED");
    execv("/proc/self/exe", argv);
    abort();
}

// The program's own start-up, less the banner and the callbacks.
static inline void OpenProgramWindow(int *argc, char **argv)
{
    if (!StartCamera())
        abort();
    OpenWindow(argc, argv);
    glutDisplayFunc(Display);
    glutReshapeFunc(Reshape);
    SetProjection();
    glutMainLoopEvent();  // let the window map before measuring
}

#endif
