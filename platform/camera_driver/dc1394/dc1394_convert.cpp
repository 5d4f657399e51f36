#include "platform/camera_driver/dc1394/dc1394_convert.h"

#include <cstring>

int FrameToRgb8(const uint8_t *src, uint8_t *rgb, uint32_t w, uint32_t h,
                dc1394color_coding_t coding, uint32_t bits) {
    // libdc1394's YUV converters take pixels in groups (pairs in 4:2:2,
    // fours in 4:1:1) and on an odd count write before their output.
    uint32_t group = coding == DC1394_COLOR_CODING_YUV422 ? 2
                     : coding == DC1394_COLOR_CODING_YUV411 ? 4 : 1;
    if (w < 1 || h < 1 || w % group) return -1;
    // The converter only reads src; its prototype just lacks the const.
    dc1394error_t err = dc1394_convert_to_RGB8(const_cast<uint8_t *>(src), rgb, w, h,
                                               DC1394_BYTE_ORDER_UYVY, coding, bits);
    return err == DC1394_SUCCESS ? 0 : -1;
}

int BayerToRgb8(const uint8_t *src, uint8_t *rgb, uint32_t w, uint32_t h,
                dc1394color_filter_t filter) {
    // Its cells are 2 x 2.
    if (w < 2 || h < 2 || w % 2 || h % 2) return -1;
    // dc1394_debayer_frames works on frame records; the output record gets
    // rgb as a buffer large enough, so it writes there and allocates nothing.
    dc1394video_frame_t in, out;
    std::memset(&in, 0, sizeof in);
    std::memset(&out, 0, sizeof out);
    in.image = const_cast<uint8_t *>(src);
    in.size[0] = w;
    in.size[1] = h;
    in.color_coding = DC1394_COLOR_CODING_RAW8;
    in.color_filter = filter;
    in.data_depth = 8;
    in.image_bytes = w * h;
    in.total_bytes = in.image_bytes;
    out.image = rgb;
    out.allocated_image_bytes = (uint64_t)w * h * 3;
    dc1394error_t err = dc1394_debayer_frames(&in, &out, DC1394_BAYER_METHOD_BILINEAR);
    return err == DC1394_SUCCESS && out.image == rgb ? 0 : -1;
}
