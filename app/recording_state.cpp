#include "app/recording_state.h"

#include <GL/glut.h>
// After glut.h, which defines what it needs.
#include <GL/freeglut_ext.h>

#include "app/live_view.h"
#include "record/elapsed_clock.h"

int Recording = 0;

static int Serving = 0;
static long long LastServedMs = 0;
static int PendingReshape = 0;
static int PendingWidth, PendingHeight;

void BeginRecording(void)
{
    Recording = 1;
    LiveViewCovered();
    LastServedMs = MonotonicMilliseconds();
}

void EndRecording(void)
{
    Recording = 0;
    if (PendingReshape)
        glViewport(0, 0, PendingWidth, PendingHeight);
    PendingReshape = 0;
}

void DeferReshape(int width, int height)
{
    PendingReshape = 1;
    PendingWidth = width;
    PendingHeight = height;
}

void ServeWindowEvents(void)
{
    if (!Recording || Serving)
        return;
    long long now = MonotonicMilliseconds();
    if (now - LastServedMs < 20)
        return;
    LastServedMs = now;
    // The keyboard callback (and through it exit on Esc) runs in here.
    Serving = 1;
    glutMainLoopEvent();
    Serving = 0;
}
