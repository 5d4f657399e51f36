// A frame as a UVC camera sends it: YUYV, or a baseline JPEG with 4:2:2
// chroma, as webcams' MJPEG streams are, made by libjpeg so that
// libv4lconvert decodes a real one. Only the frame thread calls here.
#include "tools/v4l2_emulator/webcam.h"

#include "platform/camera_model/camera_model.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>

namespace {

const int kQuality = 85;

size_t Yuyv(const uint8_t *rgb, int width, int height, uint8_t *out, size_t room) {
    size_t bytes = (size_t)width * height * 2;
    if (bytes > room) return 0;
    // The model's converter writes U Y0 V Y1; YUYV is Y0 U Y1 V.
    CameraModelRgbToUyvy(rgb, out, width, height);
    for (size_t i = 0; i < bytes; i += 2) {
        uint8_t c = out[i];
        out[i] = out[i + 1];
        out[i + 1] = c;
    }
    return bytes;
}

size_t Jpeg(const uint8_t *rgb, int width, int height, uint8_t *out, size_t room) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char *mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = (JDIMENSION)width;
    c.image_height = (JDIMENSION)height;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, kQuality, TRUE);
    c.comp_info[0].h_samp_factor = 2;
    c.comp_info[0].v_samp_factor = 1;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = (JSAMPROW)(rgb + (size_t)c.next_scanline * width * 3);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    size_t n = size <= room ? size : 0;
    if (n) memcpy(out, mem, n);
    jpeg_destroy_compress(&c);
    free(mem);
    return n;
}

}  // namespace

size_t EncodeFrame(uint32_t fourcc, const uint8_t *rgb, int width, int height, uint8_t *out,
                   size_t room) {
    switch (fourcc) {
    case V4L2_PIX_FMT_YUYV:
        return Yuyv(rgb, width, height, out, room);
    case V4L2_PIX_FMT_MJPEG:
        return Jpeg(rgb, width, height, out, room);
    }
    // What the camera would send in a format no one here decodes: the
    // stream's bytes are never looked at.
    size_t n = room < 4096 ? room : 4096;
    memset(out, 0, n);
    return n;
}
