/*
 * Makes one camera frame's pixels from what the screen showed while each row was exposed. Every
 * row blends the pictures by its shares, the finished image is shifted by the frame's shake, and
 * the sensor model comes last, with lamp and backlight levels worked out row by row.
 */
#include "tools/rig_sim/rig_render.h"

#include <math.h>

#include <vector>

#include "platform/camera_model/camera_shake.h"
#include "tools/rig_sim/rig_timeline.h"

static uint64_t Mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The top 53 bits fill a double exactly, giving 0 up to but not including 1.
static double Unit(uint64_t x) { return (double)(Mix(x) >> 11) / (double)(1ull << 53); }

void RigShakeOf(const RigSettings *s, int64_t k, double *dx, double *dy)
{
    *dx = *dy = 0;
    if (s->shakePx <= 0)
        return;
    // Two keys a frame, one for the distance and one for the angle: frame 3 adds 6 and 7, frame 4
    // adds 8 and 9.
    uint64_t key = Mix(s->seed ^ 0x5A4Eull) + (uint64_t)k * 2;
    double r = s->shakePx * Unit(key), a = 6.283185307179586 * Unit(key + 1);
    *dx = r * cos(a);
    *dy = r * sin(a);
}

void RigRender(const RigSettings *s, const RigScreen *screen, const RigPictures *p,
               Sensor *sensor, int64_t k, uint8_t *rgb)
{
    const size_t row = (size_t)s->width * 3;
    for (int r = 0; r < s->height; r++) {
        double share[RIG_SCENES];
        RigRowShares(s, screen, k, r, share);
        uint8_t *out = rgb + r * row;
        int one = -1;
        // A row that saw one scene alone is copied byte for byte, with no float arithmetic.
        for (int i = 0; i < RIG_SCENES; i++)
            if (share[i] == 1.0)
                one = i;
        if (one >= 0) {
            const uint8_t *in = p->scene[one].data() + r * row;
            for (size_t x = 0; x < row; x++)
                out[x] = in[x];
            continue;
        }
        const uint8_t *a = p->scene[0].data() + r * row, *b = p->scene[1].data() + r * row,
                      *c = p->scene[2].data() + r * row;
        float wa = (float)share[0], wb = (float)share[1], wc = (float)share[2];
        // The added half makes the cast round: shares 0.25 and 0.75 of 40 and 200 give 160.
        for (size_t x = 0; x < row; x++)
            out[x] = (uint8_t)(wa * a[x] + wb * b[x] + wc * c[x] + 0.5f);
    }
    double dx, dy;
    RigShakeOf(s, k, &dx, &dy);
    if (dx != 0 || dy != 0)
        CameraShakeMove(rgb, s->width, s->height, dx, dy);
    // Lamps and backlight over each row's own exposure, as the camera
    // model's rows gather them.
    std::vector<double> ambient(s->height), display(s->height);
    const SensorSettings *n = &s->camera.sensor;
    int64_t start = RigFrameStartNs(s, k), exposure = (int64_t)llround(s->camera.exposureMs * 1e6);
    double frame = SensorFrameFactor(n, k);
    for (int r = 0; r < s->height; r++) {
        // Later rows are lit later: with 16.7 ms of rolling and 240 rows, row 120 starts 8.35 ms
        // after row 0.
        int64_t from = start + (int64_t)llround(r * s->camera.rollingMs * 1e6 / s->height);
        ambient[r] = frame * SensorLampMean(n, from, from + exposure);
        display[r] = frame * SensorBacklightMean(n, from, from + exposure);
    }
    // The seed shifts the frame number the sensor gets; only 44 bits of the hash are kept, so
    // adding k stays far from overflow.
    SensorApply(sensor, (int64_t)(Mix(s->seed) >> 20) + k, ambient.data(), display.data(), rgb);
}
