/*
 * Builds the user's notice by trimming a fixed-point rate and asking the frame scaler's 4:3 crop
 * whether scaling takes place.
 */
#include "platform/camera_driver/mode_line.h"

#include "platform/camera_driver/frame_scaler.h"

#include <cstdio>
#include <cstring>

void FormatFrameRate(double framesPerSecond, char *out) {
    std::snprintf(out, 32, "%.3f", framesPerSecond);
    // Zeros go first, then a bare point: 30.000 becomes "30." and then "30". The point stops the
    // loop, so the zero of 30 itself survives.
    char *end = out + std::strlen(out);
    while (end > out && end[-1] == '0') *--end = 0;
    if (end > out && end[-1] == '.') end[-1] = 0;
}

void SayCameraMode(const char *mode, double framesPerSecond, int width, int height) {
    char rate[32];
    FormatFrameRate(framesPerSecond, rate);
    int x, y, cw, ch;
    FrameCentred43(width, height, &x, &y, &cw, &ch);
    bool scaled = cw != FRAME_WIDTH || ch != FRAME_HEIGHT || x || y;
    std::printf("The camera has no 320 x 240 YUV 4:2:2 mode at 30 frames/s; it runs at %s, "
                "%s frames/s%s.\n",
                mode, rate, scaled ? ", scaled to 320 x 240" : "");
    std::fflush(stdout);
}
