#include "platform/camera_driver/aravis/aravis_pixels.h"

#include <string.h>

// Where red sits in the top-left 2 x 2 cell of each Bayer layout, as
// (column, row); blue is diagonally opposite and the greens fill the rest.
static int BayerRed(ArvPixels layout, int *rx, int *ry)
{
    switch (layout) {
    case ARV_PIXELS_BAYER_RG8: *rx = 0; *ry = 0; return 1;
    case ARV_PIXELS_BAYER_GR8: *rx = 1; *ry = 0; return 1;
    case ARV_PIXELS_BAYER_GB8: *rx = 0; *ry = 1; return 1;
    case ARV_PIXELS_BAYER_BG8: *rx = 1; *ry = 1; return 1;
    default: return 0;
    }
}

size_t ArvPixelsFrameBytes(ArvPixels layout, int width, int height)
{
    size_t pixels = (size_t)width * (size_t)height;
    switch (layout) {
    case ARV_PIXELS_RGB8:
    case ARV_PIXELS_BGR8:
        return pixels * 3;
    case ARV_PIXELS_NONE:
        return 0;
    default:
        return pixels;
    }
}

// BGR8 to RGB and back: the same swap of the first and last sample.
static void SwapRedBlue(const unsigned char *src, unsigned char *dst, size_t pixels)
{
    for (size_t i = 0; i < pixels; i++) {
        dst[3 * i] = src[3 * i + 2];
        dst[3 * i + 1] = src[3 * i + 1];
        dst[3 * i + 2] = src[3 * i];
    }
}

static void BayerToRgb(int rx, int ry, const unsigned char *src, unsigned char *rgb, int width,
                       int height)
{
    int bx = 1 - rx, by = 1 - ry;
    for (int y = 0; y + 1 < height; y += 2) {
        const unsigned char *row[2] = {src + (size_t)y * width, src + (size_t)(y + 1) * width};
        for (int x = 0; x + 1 < width; x += 2) {
            unsigned char r = row[ry][x + rx];
            unsigned char b = row[by][x + bx];
            unsigned char g = (unsigned char)((row[ry][x + bx] + row[by][x + rx] + 1) / 2);
            for (int dy = 0; dy < 2; dy++)
                for (int dx = 0; dx < 2; dx++) {
                    unsigned char *p = rgb + ((size_t)(y + dy) * width + x + dx) * 3;
                    p[0] = r;
                    p[1] = g;
                    p[2] = b;
                }
        }
    }
}

int ArvPixelsToRgb(ArvPixels layout, const unsigned char *src, unsigned char *rgb, int width,
                   int height)
{
    size_t pixels = (size_t)width * (size_t)height;
    int rx, ry;
    switch (layout) {
    case ARV_PIXELS_RGB8:
        memcpy(rgb, src, pixels * 3);
        return 0;
    case ARV_PIXELS_BGR8:
        SwapRedBlue(src, rgb, pixels);
        return 0;
    case ARV_PIXELS_MONO8:
        for (size_t i = 0; i < pixels; i++)
            rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = src[i];
        return 0;
    default:
        if (!BayerRed(layout, &rx, &ry))
            return -1;
        BayerToRgb(rx, ry, src, rgb, width, height);
        return 0;
    }
}

int ArvPixelsFromRgb(ArvPixels layout, const unsigned char *rgb, unsigned char *dst, int width,
                     int height)
{
    size_t pixels = (size_t)width * (size_t)height;
    int rx, ry;
    switch (layout) {
    case ARV_PIXELS_RGB8:
        memcpy(dst, rgb, pixels * 3);
        return 0;
    case ARV_PIXELS_BGR8:
        SwapRedBlue(rgb, dst, pixels);
        return 0;
    case ARV_PIXELS_MONO8:
        // Rec. 601 luma, in integers.
        for (size_t i = 0; i < pixels; i++) {
            const unsigned char *p = rgb + 3 * i;
            dst[i] = (unsigned char)((299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000);
        }
        return 0;
    default:
        if (!BayerRed(layout, &rx, &ry))
            return -1;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                int cx = x & 1, cy = y & 1;
                int channel = cx == rx && cy == ry ? 0 : (cx != rx && cy != ry ? 2 : 1);
                dst[(size_t)y * width + x] = rgb[((size_t)y * width + x) * 3 + channel];
            }
        return 0;
    }
}
