#include "platform/camera_driver/dc1394/dc1394_frame.h"

#include "platform/camera_driver/dc1394/dc1394_convert.h"
#include "platform/camera_driver/driver_clock.h"
#include "platform/camera_driver/frame_scaler.h"

#include <string.h>

void HeldFrameKeep(HeldFrame *held, const dc1394video_frame_t *f) {
    held->bytes.assign(f->image, f->image + f->image_bytes);
    held->width = f->size[0];
    held->height = f->size[1];
    held->coding = f->color_coding;
    held->depth = f->data_depth;
    // libdc1394 stamps with the wall clock: gettimeofday on USB, the
    // kernel's cycle-timer local time on juju.
    held->stamp = DriverStampFromWall((long long)f->timestamp, held->stamp);
    held->valid = true;
}

void HeldFrameToProgram(HeldFrame *held, FrameScaler *scaler, uint32_t width, uint32_t height,
                        int filterKnown, dc1394color_filter_t filter, uint8_t *out) {
    size_t bytes = (size_t)FRAME_WIDTH * FRAME_HEIGHT * 3;
    if (!scaler || !held->valid || held->width != width || held->height != height) {
        memset(out, 0, bytes);
        return;
    }
    // A frame shorter than its size says (a camera's registers are its
    // claim) would be read past its end.
    uint32_t bits = 0;
    if (dc1394_get_color_coding_bit_size(held->coding, &bits) != DC1394_SUCCESS ||
        held->bytes.size() < (size_t)width * height * bits / 8) {
        memset(out, 0, bytes);
        return;
    }
    held->rgb.resize((size_t)width * height * 3);
    int r = held->coding == DC1394_COLOR_CODING_RAW8 && filterKnown
                ? BayerToRgb8(held->bytes.data(), held->rgb.data(), width, height, filter)
                : FrameToRgb8(held->bytes.data(), held->rgb.data(), width, height, held->coding,
                              held->depth);
    if (r != 0) {
        memset(out, 0, bytes);
        return;
    }
    FrameScalerRun(scaler, held->rgb.data(), out);
}
