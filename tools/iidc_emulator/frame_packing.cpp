// A rendered RGB field of view to the bytes a mode sends: YUV 4:2:2 in
// UYVY order, Mono8 (the luma of that), or a RAW8 Bayer mosaic that keeps,
// at each pixel, the one colour its filter passes.
#include "tools/iidc_emulator/emulator.h"

#include "platform/camera_model/camera_model.h"

#include <vector>

namespace {

// Which channel (0 R, 1 G, 2 B) each filter passes at (x even/odd, y
// even/odd), in the order of the 2 x 2 cell read left to right, top row first.
const int kCells[4][4] = {
    {0, 1, 1, 2},  // RGGB
    {1, 2, 0, 1},  // GBRG
    {1, 0, 2, 1},  // GRBG
    {2, 1, 1, 0},  // BGGR
};

}  // namespace

size_t EmuPackFrame(const uint8_t *rgb, const EmuFrameLayout *l, uint8_t *out) {
    size_t w = (size_t)l->width;
    std::vector<uint8_t> uyvy(w * 2);
    for (int y = 0; y < l->height; y++) {
        const uint8_t *row = rgb + ((size_t)(l->top + y) * l->sensorW + l->left) * 3;
        if (l->pixels == kEmuRaw8) {
            const int *cell = kCells[l->filter & 3] + (y & 1) * 2;
            uint8_t *o = out + (size_t)y * w;
            for (size_t x = 0; x < w; x++) o[x] = row[x * 3 + cell[x & 1]];
            continue;
        }
        CameraModelRgbToUyvy(row, uyvy.data(), l->width, 1);
        if (l->pixels == kEmuUyvy) {
            std::copy(uyvy.begin(), uyvy.end(), out + (size_t)y * w * 2);
        } else {
            uint8_t *o = out + (size_t)y * w;
            for (size_t x = 0; x < w; x++) o[x] = uyvy[2 * x + 1];  // the luma
        }
    }
    size_t perPixel = l->pixels == kEmuUyvy ? 2 : 1;
    return (size_t)l->height * w * perPixel;
}
