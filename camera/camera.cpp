// The camera object and its start-up: format 0 mode 1 (320 x 240 YUV 4:2:2)
// at rate code 4 (30 frames/s), one feature in manual mode at 500, and
// nothing left to adjust the picture on its own.
#include "camera/camera.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

C1394Camera Camera;
ImgImage *FrameImage = NULL;
unsigned char *DisplayBuffer = NULL;

static const unsigned short ControlValue = 500;

// The control goes to manual at `wanted`, as far as the camera allows: a
// camera without it, or with no manual mode, is left as it is, and a value
// out of its range is brought to the nearest end. Either is said once.
static void SetControl(unsigned short wanted)
{
    C1394CameraControl &c = Camera.control;
    int known = c.Inquire() == 0;
    c.Status();
    if (!known)
        return;
    if (!c.present || !c.manual) {
        printf("The camera's shutter cannot be set by hand; its exposure stays as it is.\n");
        return;
    }
    c.SetAutoMode(0);
    unsigned short value = wanted;
    if (c.minValue <= c.maxValue && (value < c.minValue || value > c.maxValue)) {
        value = value < c.minValue ? c.minValue : c.maxValue;
        printf("Shutter %u is outside the camera's range %u..%u; using %u.\n", wanted,
               c.minValue, c.maxValue, value);
    }
    c.value = value;
    c.SetValues();
}

// Anything that adjusts the picture on its own would change it between
// pattern halves, so set-up takes every such feature out of automatic mode.
// What stays automatic is said once, as the shutter is.
static void SetFeaturesManual(void)
{
    static const struct {
        unsigned long bit;
        const char *line;
    } Automatic[] = {
        {CAM_FEATURE_GAIN, "The camera's gain cannot be set by hand; its brightness may change on its own.\n"},
        {CAM_FEATURE_EXPOSURE, "The camera's auto exposure cannot be switched off; its brightness may change on its own.\n"},
        {CAM_FEATURE_WHITE_BALANCE, "The camera's white balance cannot be set by hand; its colours may change on their own.\n"},
        {CAM_FEATURE_BRIGHTNESS, "The camera's brightness cannot be set by hand; it may change on its own.\n"},
        {CAM_FEATURE_IRIS, "The camera's iris cannot be set by hand; its brightness may change on its own.\n"},
    };
    unsigned long left = Camera.SetFeaturesManual();
    for (size_t i = 0; i < sizeof Automatic / sizeof Automatic[0]; i++)
        if (left & Automatic[i].bit)
            printf("%s", Automatic[i].line);
}

long long RecordingBoundUs(double framesPerSecond)
{
    long long bound = RECORDING_BOUND_S * 1000000LL;
    if (framesPerSecond > 0) {
        long long periods = (long long)(240 * 1e6 / framesPerSecond);
        if (periods > bound)
            bound = periods;
    }
    return bound < RECORDING_BOUND_MAX_S * 1000000LL ? bound : RECORDING_BOUND_MAX_S * 1000000LL;
}

// A slow camera makes recordings long, or impossible: said once, at
// start-up, rather than after a recording has waited its bound out. A
// recording takes at least kLeastPeriods: its sixty frames, and before
// them each half's pictures, the frame in flight when it went out and the
// three that settle it (the last of which is kept as a frame).
static const double kLeastPeriods = 66;

static void SayIfSlow(void)
{
    double fps = Camera.FramesPerSecond();
    long long bound = RecordingBoundUs(fps);
    if (fps <= 0 || bound <= RECORDING_BOUND_S * 1000000LL)
        return;
    char rate[32];
    snprintf(rate, sizeof rate, "%.3f", fps);
    char *end = rate + strlen(rate);  // "3.750" to "3.75", "30.000" to "30"
    while (end[-1] == '0')
        *--end = 0;
    if (end[-1] == '.')
        end[-1] = 0;
    if (kLeastPeriods * 1e6 / fps > bound)
        printf("The camera runs at %s frames/s: a recording takes longer than its %d s; "
               "recordings will end without a video file.\n",
               rate, RECORDING_BOUND_MAX_S);
    else
        printf("The camera runs at %s frames/s: a recording takes at least %.0f s, and up "
               "to %lld s.\n",
               rate, kLeastPeriods / fps, (bound + 999999) / 1000000);
}

int StartCamera(void)
{
    if (Camera.CheckLink() != 0) {
        printf("Erro ao detectar a camera.");
        return 0;
    }

    // Set-up results are not examined: a camera that refuses one setting
    // still delivers frames in whatever mode it is in.
    Camera.SelectCamera(0);
    Camera.InitCamera();
    Camera.SetVideoFormat(0);
    Camera.SetVideoMode(1);
    Camera.SetVideoFrameRate(4);
    SetControl(ControlValue);
    SetFeaturesManual();

    // Without a running capture there is nothing to show: say why rather
    // than open a window that would stay black.
    if (Camera.StartImageCapture() != 0 || Camera.width <= 0 || Camera.height <= 0) {
        printf("Error: the camera was found but could not start capturing "
               "(in use by another program, or no bus bandwidth).\n");
        return 0;
    }

    SayIfSlow();

    FrameImage = ImgImageCreate(Camera.width, Camera.height, IMG_RGB, IMG_BYTE);
    if (!FrameImage)
        return 0;
    DisplayBuffer = (unsigned char *)malloc(FrameImage->size);
    if (!DisplayBuffer) {
        ImgImageDestroy(FrameImage);
        FrameImage = NULL;
        return 0;
    }
    return 1;
}
