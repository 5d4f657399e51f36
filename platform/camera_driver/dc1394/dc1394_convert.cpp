#include "platform/camera_driver/dc1394/dc1394_convert.h"

int FrameToRgb8(const uint8_t *src, uint8_t *rgb, uint32_t w, uint32_t h,
                dc1394color_coding_t coding, uint32_t bits) {
    // The converter only reads src; its prototype just lacks the const.
    dc1394error_t err = dc1394_convert_to_RGB8(const_cast<uint8_t *>(src), rgb, w, h,
                                               DC1394_BYTE_ORDER_UYVY, coding, bits);
    return err == DC1394_SUCCESS ? 0 : -1;
}
