// The live view. Each idle pass grabs one frame, turns it upside down into
// DisplayBuffer (glDrawPixels fills from the bottom row up) and draws it at
// natural size at the window's lower-left corner.
//
// A pass never waits on the camera for longer than kIdleWaitMs: GLUT serves
// keys and Esc only between passes, and a camera that sends a frame every
// few seconds (or has stopped) would otherwise hold the window frozen for
// its grab's whole bound of ten periods. A pass that got no new frame
// leaves the last picture on screen: drawing it again at every pass would
// cost a healthy camera's live view several drawings per frame.
#include "app/live_view.h"

#include <GL/glut.h>
#include <GL/glu.h>
#include <stdlib.h>
#include <unistd.h>

#include "app/recording_state.h"
#include "camera/camera.h"
#include "camera/camera_health.h"

// Short enough that a key waits no longer than this and one drawing; long
// enough that a pass waiting for a frame that does not come sleeps rather
// than spins.
static const int kIdleWaitMs = 5;

// Whether the window shows DisplayBuffer as Display last drew it.
static int LiveShown = 0;

void LiveViewCovered(void) { LiveShown = 0; }

void Idle(void)
{
    if (Recording)
        return;
    size_t size = (size_t)Camera.width * 3 * (size_t)Camera.height;
    unsigned char *grab = (unsigned char *)malloc(size);
    // Without a grab buffer there is nothing to capture into; show the last
    // frame again and try on the next pass.
    int fresh = 1;
    if (grab) {
        // The newest frame: the camera queues finished frames, and the
        // oldest of them can be several frames behind the screen.
        int r = GrabNewestFrame(kIdleWaitMs);
        // Nothing new: the last frame stays on screen. A camera that is
        // gone fails at once, so pace the passes instead of spinning; one
        // that sends nothing has waited kIdleWaitMs.
        if (r == 0) {
            Camera.getRGB(grab);
            FlipFrame(grab, DisplayBuffer, Camera.width, Camera.height);
        }
        fresh = r == 0;
        free(grab);
        if (r == CAM_GONE)
            usleep(100 * 1000);
    }
    if (fresh || !LiveShown)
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
    LiveShown = 1;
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
