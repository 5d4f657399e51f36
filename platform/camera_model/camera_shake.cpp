// A shaky or moved camera: where each frame's picture stands.
#include "platform/camera_model/camera_shake.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/camera_model/sensor.h"

static const double kTwoPi = 6.283185307179586;
// No mount shakes a picture further than this; a larger value is a typo.
static const double kShakeMostPx = 50.0;

void CameraShakeInit(CameraShake *s) {
    ModelSettingNumber("LUMICOR_SIM_SHAKE_PX", &s->shakePx, 0.0, kShakeMostPx);
    const char *file = std::getenv("LUMICOR_SIM_OFFSET_FILE");
    s->offsetFile = file ? file : "";
}

// Two fixed pseudo-random numbers in [0, 1) for frame k.
static void Draws(int64_t k, double *u, double *v) {
    uint64_t x = (uint64_t)k * 0xD1B54A32D192ED03ULL + 0x5AC7;
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDULL;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ULL;
    x ^= x >> 33;
    *u = (double)(x >> 40) / (double)(1ULL << 24);
    *v = (double)(x & 0xFFFFFF) / (double)(1ULL << 24);
}

// The offset file, read again when its modification time changed. A file
// that is absent or unreadable leaves the picture where it was.
static void ReadOffset(CameraShake *s, double *dx, double *dy) {
    std::lock_guard<std::mutex> g(s->lock);
    struct stat st;
    if (!s->offsetFile.empty() && stat(s->offsetFile.c_str(), &st) == 0) {
        int64_t stamp = (int64_t)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
        if (stamp != s->offsetStamp) {
            FILE *f = std::fopen(s->offsetFile.c_str(), "r");
            double x, y;
            if (f && std::fscanf(f, "%lf %lf", &x, &y) == 2 && std::fabs(x) <= 1e4 &&
                std::fabs(y) <= 1e4) {
                s->offsetX = x;
                s->offsetY = y;
                s->offsetStamp = stamp;
            }
            if (f) std::fclose(f);
        }
    }
    *dx = s->offsetX;
    *dy = s->offsetY;
}

void CameraShakeOf(CameraShake *s, int64_t k, double *dx, double *dy) {
    ReadOffset(s, dx, dy);
    if (s->shakePx <= 0) return;
    // Uniform over the disc of that radius: as likely anywhere within it.
    double u, v;
    Draws(k, &u, &v);
    double r = s->shakePx * std::sqrt(u), a = kTwoPi * v;
    *dx += r * std::cos(a);
    *dy += r * std::sin(a);
}

void CameraShakeMove(uint8_t *rgb, int width, int height, double dx, double dy) {
    if ((dx == 0 && dy == 0) || width <= 0 || height <= 0) return;
    static thread_local std::vector<uint8_t> from;
    from.assign(rgb, rgb + (size_t)width * height * 3);
    // Output (x, y) shows the picture at (x - dx, y - dy): whole pixels ix,
    // iy and the fractions fx, fy toward the next.
    double sx = std::floor(-dx), sy = std::floor(-dy);
    double fx = -dx - sx, fy = -dy - sy;
    int ix = (int)sx, iy = (int)sy;
    auto at = [&](int x, int y, int c) -> double {
        x = std::min(width - 1, std::max(0, x));
        y = std::min(height - 1, std::max(0, y));
        return from[((size_t)y * width + x) * 3 + c];
    };
    for (int y = 0; y < height; y++) {
        uint8_t *out = rgb + (size_t)y * width * 3;
        for (int x = 0; x < width; x++) {
            for (int c = 0; c < 3; c++) {
                double top = at(x + ix, y + iy, c) * (1 - fx) + at(x + ix + 1, y + iy, c) * fx;
                double bottom =
                    at(x + ix, y + iy + 1, c) * (1 - fx) + at(x + ix + 1, y + iy + 1, c) * fx;
                out[x * 3 + c] = (uint8_t)std::lround(top * (1 - fy) + bottom * fy);
            }
        }
    }
}
