// The live view. Each idle pass grabs one frame, turns it upside down into
// DisplayBuffer (glDrawPixels fills from the bottom row up) and draws it at
// natural size at the window's lower-left corner.
#include "app/live_view.h"

#include <GL/glut.h>
#include <GL/glu.h>
#include <stdlib.h>
#include <unistd.h>

#include "app/recording_state.h"
#include "camera/camera.h"
#include "camera/camera_health.h"

void Idle(void)
{
    if (Recording)
        return;
    size_t size = (size_t)Camera.width * 3 * (size_t)Camera.height;
    unsigned char *grab = (unsigned char *)malloc(size);
    // Without a grab buffer there is nothing to capture into; show the last
    // frame again and try on the next pass.
    if (grab) {
        // The newest frame: the camera queues finished frames, and the
        // oldest of them can be several frames behind the screen.
        int r = GrabNewestFrame();
        // Nothing new: the last frame stays on screen. A camera that is
        // gone fails at once, so pace the passes instead of spinning; one
        // that stalls has already waited its bound.
        if (r == 0) {
            Camera.getRGB(grab);
            FlipFrame(grab, DisplayBuffer, Camera.width, Camera.height);
        }
        free(grab);
        if (r == CAM_GONE)
            usleep(100 * 1000);
    }
    Display();
}

void Display(void)
{
    // The pattern owns the window while a recording runs.
    if (!FrameImage || Recording)
        return;
    glRasterPos2f(0, 0);
    glDrawPixels(FrameImage->width, FrameImage->height, GL_RGB, GL_UNSIGNED_BYTE,
                 DisplayBuffer);
    glutSwapBuffers();
}

void Reshape(int width, int height)
{
    if (Recording) {
        DeferReshape(width, height);
        return;
    }
    glViewport(0, 0, width, height);
}

void SetProjection(void)
{
    if (!FrameImage)
        return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, FrameImage->width, 0, FrameImage->height);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
