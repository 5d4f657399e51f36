#include "app/recording_state.h"

#include <GL/glut.h>
// After glut.h, which defines what it needs.
#include <GL/freeglut_ext.h>
#include <time.h>

int Recording = 0;

static int Serving = 0;
static long long LastServedMs = 0;
static int PendingReshape = 0;
static int PendingWidth, PendingHeight;

static long long NowMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

void BeginRecording(void)
{
    Recording = 1;
    LastServedMs = NowMs();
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
    long long now = NowMs();
    if (now - LastServedMs < 20)
        return;
    LastServedMs = now;
    // The keyboard callback (and through it exit on Esc) runs in here.
    Serving = 1;
    glutMainLoopEvent();
    Serving = 0;
}
