// The cameras the emulator plays, chosen with LUMICOR_WEBCAM_PROFILE. Each
// lists its formats, sizes and rates in the order a UVC camera's
// descriptors give them, and the controls uvcvideo makes of its units, with
// the auto features on at power-up.
#include "tools/v4l2_emulator/webcam.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

const uint32_t YUYV = V4L2_PIX_FMT_YUYV, MJPG = V4L2_PIX_FMT_MJPEG, H264 = V4L2_PIX_FMT_H264;

// A VGA webcam on USB 2: YUYV and MJPEG, 320 x 240 among them.
const WebcamSize kVgaSizes[] = {
    {YUYV, 640, 480, {30, 15}},  {YUYV, 352, 288, {30, 15}}, {YUYV, 320, 240, {30, 15}},
    {YUYV, 176, 144, {30, 15}},  {YUYV, 160, 120, {30, 15}}, {YUYV, 1280, 720, {10, 5}},
    {MJPG, 1280, 720, {30, 15}}, {MJPG, 640, 480, {30, 15}}, {MJPG, 320, 240, {30, 15}},
};

// An HD webcam: MJPEG from 640 x 480 up, YUYV only at its large sizes and
// low rates (USB 2 carries no more), no 320 x 240 at all.
const WebcamSize kHdSizes[] = {
    {MJPG, 1920, 1080, {30, 15}}, {MJPG, 1280, 720, {30, 15}}, {MJPG, 800, 600, {30, 15}},
    {MJPG, 640, 480, {30, 15}},   {YUYV, 1920, 1080, {5}},      {YUYV, 1280, 720, {10, 5}},
};

// A camera that sends H.264 alone, which libv4lconvert cannot decode.
const WebcamSize kH264Sizes[] = {
    {H264, 1920, 1080, {30}},
    {H264, 1280, 720, {30}},
};

const uint32_t kManual = 1u << V4L2_EXPOSURE_MANUAL;
const uint32_t kAperture = 1u << V4L2_EXPOSURE_APERTURE_PRIORITY;

#define COMMON_CONTROLS                                                                           \
    {V4L2_CID_BRIGHTNESS, "brightness", kCtrlInteger, -64, 64, 1, 0, 0, 0},                       \
    {V4L2_CID_CONTRAST, "contrast", kCtrlInteger, 0, 64, 1, 32, 0, 0},                            \
    {V4L2_CID_SATURATION, "saturation", kCtrlInteger, 0, 128, 1, 64, 0, 0},                       \
    {V4L2_CID_GAIN, "gain", kCtrlInteger, 0, 100, 1, 0, 0, V4L2_CID_EXPOSURE_AUTO},               \
    {V4L2_CID_POWER_LINE_FREQUENCY, "power_line_frequency", kCtrlMenu, 0, 2, 1, 1, 7, 0},         \
    {V4L2_CID_AUTO_WHITE_BALANCE, "white_balance_automatic", kCtrlBoolean, 0, 1, 1, 1, 0, 0},     \
    {V4L2_CID_WHITE_BALANCE_TEMPERATURE, "white_balance_temperature", kCtrlInteger, 2800, 6500,   \
     10, 4600, 0, V4L2_CID_AUTO_WHITE_BALANCE},                                                   \
    {V4L2_CID_EXPOSURE_AUTO, "auto_exposure", kCtrlMenu, 0, 3, 1, V4L2_EXPOSURE_APERTURE_PRIORITY, \
     kManual | kAperture, 0},                                                                     \
    {V4L2_CID_EXPOSURE_ABSOLUTE, "exposure_time_absolute", kCtrlInteger, 3, 2047, 1, 156, 0,      \
     V4L2_CID_EXPOSURE_AUTO},                                                                     \
    {V4L2_CID_EXPOSURE_AUTO_PRIORITY, "exposure_dynamic_framerate", kCtrlBoolean, 0, 1, 1, 1, 0, 0}

const WebcamControl kVgaControls[] = {COMMON_CONTROLS};
const WebcamControl kHdControls[] = {
    COMMON_CONTROLS,
    {V4L2_CID_FOCUS_AUTO, "focus_automatic_continuous", kCtrlBoolean, 0, 1, 1, 1, 0, 0},
    {V4L2_CID_FOCUS_ABSOLUTE, "focus_absolute", kCtrlInteger, 0, 250, 5, 0, 0, V4L2_CID_FOCUS_AUTO},
};

#define N(a) (int)(sizeof a / sizeof a[0])

// Webcam sensors read their rows over most of the frame period.
const WebcamProfile kProfiles[] = {
    {"vga", "Lumicor Emulated VGA Webcam", kVgaSizes, N(kVgaSizes), kVgaControls, N(kVgaControls),
     0.75},
    {"hd", "Lumicor Emulated HD Webcam", kHdSizes, N(kHdSizes), kHdControls, N(kHdControls), 0.85},
    {"h264", "Lumicor Emulated H.264 Webcam", kH264Sizes, N(kH264Sizes), kVgaControls,
     N(kVgaControls), 0.75},
};

const WebcamProfile *Choose() {
    const char *name = getenv("LUMICOR_WEBCAM_PROFILE");
    if (!name || !*name) return &kProfiles[0];
    for (const WebcamProfile &p : kProfiles)
        if (strcmp(p.name, name) == 0) return &p;
    // A test asking for a camera the emulator cannot play must not pass
    // on another one.
    fprintf(stderr, "LUMICOR_WEBCAM_PROFILE: no profile \"%s\" (vga, hd, h264)\n", name);
    _exit(2);
}

}  // namespace

const WebcamProfile *WebcamProfileNow(void) {
    static const WebcamProfile *profile = Choose();
    return profile;
}

const char *FourccText(uint32_t fourcc, char out[5]) {
    for (int i = 0; i < 4; i++) out[i] = (char)((fourcc >> (8 * i)) & 0xff);
    out[4] = 0;
    return out;
}
