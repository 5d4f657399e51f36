// The frame a grab took, copied out of libdc1394's ring, and its way to
// the program: RGB at the camera's own size, then the shared scaler's
// centred 4:3 part at 320 x 240.
#ifndef LUMICOR_DC1394_FRAME_H
#define LUMICOR_DC1394_FRAME_H

#include <dc1394/dc1394.h>

#include <stdint.h>

#include <vector>

struct FrameScaler;

struct HeldFrame {
    std::vector<uint8_t> bytes;
    uint32_t width = 0, height = 0, depth = 0;
    dc1394color_coding_t coding = DC1394_COLOR_CODING_MONO8;
    long long stamp = 0;           // CLOCK_MONOTONIC microseconds
    bool valid = false;
    std::vector<uint8_t> rgb;      // the frame in RGB at its own size
};

// Copies the ring's frame out: a buffer kept in hand would come round again
// as the ring turns, and libdc1394 would hand it out while it is still ours.
void HeldFrameKeep(HeldFrame *held, const dc1394video_frame_t *frame);

// The held frame as the program's RGB frame (FRAME_WIDTH x FRAME_HEIGHT x 3
// bytes). A RAW8 frame is demosaiced with the filter when one is known.
// Black when there is no frame of the size the scaler expects, or it cannot
// be converted.
void HeldFrameToProgram(HeldFrame *held, FrameScaler *scaler, uint32_t width, uint32_t height,
                        int filterKnown, dc1394color_filter_t filter, uint8_t *out);

#endif
