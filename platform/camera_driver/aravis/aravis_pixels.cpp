/*
 * Converts camera frames between the layout they are sent in and 8-bit RGB, in both directions.
 * ArvPixelsValid decides which combinations of samples, packing and bits are taken, and the frame
 * size and both conversions refuse the rest. Colour layouts are converted straight from their
 * bytes. Mono and Bayer frames pass through a buffer of one byte a pixel, which UnpackTo8 fills on
 * the way in and PackFrom8 reads on the way out, so the luma and mosaic steps work on plain bytes
 * whatever the packing. Nothing is kept between calls, and the caller supplies both frame buffers.
 */
#include "platform/camera_driver/aravis/aravis_pixels.h"

#include <dc1394/conversions.h>

#include <math.h>
#include <string.h>

#include <vector>

// Where red sits in the top-left 2 x 2 cell of each Bayer layout, as
// (column, row); blue is diagonally opposite and the greens fill the rest.
static int BayerRed(ArvSamples samples, int *rx, int *ry)
{
    // The outputs are set only when 1 is returned; a layout that is no mosaic leaves them
    // untouched.
    switch (samples) {
    case ARV_SAMPLES_BAYER_RG: *rx = 0; *ry = 0; return 1;
    case ARV_SAMPLES_BAYER_GR: *rx = 1; *ry = 0; return 1;
    case ARV_SAMPLES_BAYER_GB: *rx = 0; *ry = 1; return 1;
    case ARV_SAMPLES_BAYER_BG: *rx = 1; *ry = 1; return 1;
    default: return 0;
    }
}

// Twice the samples a pixel takes: 6 stands for RGB's three, and 4 for the two of YUV 4:2:2, where
// four samples cover two pixels. SampleCount halves the product again.
static int SamplesPerPixelTimes2(ArvSamples samples)
{
    switch (samples) {
    case ARV_SAMPLES_RGB:
    case ARV_SAMPLES_BGR: return 6;
    case ARV_SAMPLES_YUYV:
    case ARV_SAMPLES_UYVY: return 4;
    case ARV_SAMPLES_NONE: return 0;
    default: return 2;
    }
}

// The pack and unpack helpers lean on this check: it holds bits between 8 and 16, so their shifts
// by bits - 8 are never negative. A packing outside the enum falls through to 0.
int ArvPixelsValid(ArvPixels p)
{
    if (p.samples == ARV_SAMPLES_NONE)
        return 0;
    int colour = p.samples == ARV_SAMPLES_RGB || p.samples == ARV_SAMPLES_BGR ||
                 p.samples == ARV_SAMPLES_YUYV || p.samples == ARV_SAMPLES_UYVY;
    switch (p.packing) {
    case ARV_PACKING_BYTES: return p.bits == 8;
    // Deeper samples come in mono and Bayer layouts only.
    case ARV_PACKING_LSB16: return !colour && (p.bits == 10 || p.bits == 12 || p.bits == 16);
    case ARV_PACKING_GIGE:
    case ARV_PACKING_PFNC: return !colour && (p.bits == 10 || p.bits == 12);
    }
    return 0;
}

static size_t SampleCount(ArvPixels p, int width, int height)
{
    return (size_t)width * (size_t)height * SamplesPerPixelTimes2(p.samples) / 2;
}

void ArvPixelsUnits(ArvPixels p, int *unitW, int *unitH)
{
    *unitW = *unitH = 1;
    // A layout not listed, even ARV_SAMPLES_NONE, leaves both units at 1, so ArvPixelsToRgb can
    // take remainders by them whatever layout it was given.
    switch (p.samples) {
    case ARV_SAMPLES_YUYV:
    case ARV_SAMPLES_UYVY:
        *unitW = 2;
        break;
    case ARV_SAMPLES_BAYER_RG:
    case ARV_SAMPLES_BAYER_GR:
    case ARV_SAMPLES_BAYER_GB:
    case ARV_SAMPLES_BAYER_BG:
        *unitW = *unitH = 2;
        break;
    default:
        break;
    }
}

size_t ArvPixelsFrameBytes(ArvPixels p, int width, int height)
{
    if (!ArvPixelsValid(p) || width <= 0 || height <= 0)
        return 0;
    size_t n = SampleCount(p, width, height);
    switch (p.packing) {
    case ARV_PACKING_BYTES: return n;
    case ARV_PACKING_LSB16: return 2 * n;
    // An odd count still takes a whole last group of three: 5 samples fill 9 bytes.
    case ARV_PACKING_GIGE: return (n + 1) / 2 * 3;
    // The frame is one run of bits, so it is rounded up to a byte once, at its end: 5 samples of
    // 10 bits are 50 bits, or 7 bytes.
    case ARV_PACKING_PFNC: return (n * p.bits + 7) / 8;
    }
    return 0;
}

// n samples of any packing to their high 8 bits, a byte each.
static void UnpackTo8(ArvPixels p, const unsigned char *src, unsigned char *out, size_t n)
{
    // The low bits to shift off: a 12-bit 0xABC loses 4 and becomes 0xAB.
    int drop = p.bits - 8;
    switch (p.packing) {
    case ARV_PACKING_BYTES:
        memcpy(out, src, n);
        return;
    case ARV_PACKING_LSB16:
        for (size_t i = 0; i < n; i++) {
            unsigned v = src[2 * i] | (unsigned)src[2 * i + 1] << 8;
            out[i] = (unsigned char)(v >> drop);
        }
        return;
    case ARV_PACKING_GIGE:
        // The high 8 bits are whole bytes: the first and third of each three.
        for (size_t i = 0; i < n; i++)
            out[i] = src[i / 2 * 3 + (i & 1) * 2];
        return;
    case ARV_PACKING_PFNC:
        for (size_t i = 0; i < n; i++) {
            size_t bit = i * (size_t)p.bits;
            // Up to 12 bits starting anywhere in a byte span at most three bytes.
            unsigned v = src[bit / 8];
            // Further bytes are read only when the sample reaches into them, or the last one would
            // read past the frame. Sample 3 of a 10-bit frame starts at bit 30, which is bit 6 of
            // byte 3; 6 + 10 = 16, so it ends with byte 4 and no third byte is touched.
            if ((bit % 8) + p.bits > 8)
                v |= (unsigned)src[bit / 8 + 1] << 8;
            if ((bit % 8) + p.bits > 16)
                v |= (unsigned)src[bit / 8 + 2] << 16;
            v = (v >> (bit % 8)) & ((1u << p.bits) - 1);
            out[i] = (unsigned char)(v >> drop);
        }
        return;
    }
}

// n 8-bit samples to the packing, each scaled to its full range.
static void PackFrom8(ArvPixels p, const unsigned char *in, unsigned char *dst, size_t n)
{
    // Full scale, 4095 for 12 bits. Scaling rounds to nearest: 200 becomes 3212, whose high 8 bits
    // are 200 again. At 16 bits the largest product, 255 * 65535, still fits in 32 bits.
    unsigned top = (1u << p.bits) - 1;
    switch (p.packing) {
    case ARV_PACKING_BYTES:
        memcpy(dst, in, n);
        return;
    case ARV_PACKING_LSB16:
        for (size_t i = 0; i < n; i++) {
            unsigned v = (in[i] * top + 127) / 255;
            dst[2 * i] = (unsigned char)(v & 0xFF);
            dst[2 * i + 1] = (unsigned char)(v >> 8);
        }
        return;
    case ARV_PACKING_GIGE:
        // Both samples of a group are OR-ed into its middle byte, so it must start at zero. An odd
        // count also leaves the last group's unused bits zero.
        memset(dst, 0, (n + 1) / 2 * 3);
        for (size_t i = 0; i < n; i++) {
            unsigned v = (in[i] * top + 127) / 255;
            unsigned char *t = dst + i / 2 * 3;
            int low = p.bits - 8;
            t[(i & 1) * 2] = (unsigned char)(v >> low);
            // Continuing with 3212, which is 0xC8C: 0xC8 went to byte 0 or 2, and 0xC goes to the
            // low nibble here for an even sample, the high nibble for an odd one.
            t[1] |= (unsigned char)((v & ((1u << low) - 1)) << ((i & 1) * 4));
        }
        return;
    case ARV_PACKING_PFNC:
        // Neighbouring samples share bytes and only set bits are written below, so old contents
        // would show through.
        memset(dst, 0, (n * p.bits + 7) / 8);
        for (size_t i = 0; i < n; i++) {
            unsigned v = (in[i] * top + 127) / 255;
            size_t bit = i * (size_t)p.bits;
            // Sample 1 of a 10-bit frame covers bits 10 to 19: the top six bits of byte 1, then
            // the low four of byte 2.
            for (int b = 0; b < p.bits; b++, bit++)
                if (v >> b & 1)
                    dst[bit / 8] |= (unsigned char)(1u << (bit % 8));
        }
        return;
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
            // The greens share a row or a column with red, never both. Adding 1 rounds a half up:
            // 10 and 13 give 12.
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

// B G R to R G B and back: the same swap either way.
static void SwapRedAndBlue(const unsigned char *from, unsigned char *to, size_t pixels)
{
    // The buffers must not overlap: in place, the first write would destroy the value the third
    // one reads.
    for (size_t i = 0; i < pixels; i++) {
        to[3 * i] = from[3 * i + 2];
        to[3 * i + 1] = from[3 * i + 1];
        to[3 * i + 2] = from[3 * i];
    }
}

int ArvPixelsToRgb(ArvPixels p, const unsigned char *src, unsigned char *rgb, int width,
                   int height)
{
    int unitW, unitH;
    ArvPixelsUnits(p, &unitW, &unitH);
    // libdc1394's YUV 4:2:2 converter writes before its output on an odd
    // pixel count, and a mosaic's cells would run past the frame.
    if (!ArvPixelsValid(p) || width < 1 || height < 1 || width % unitW || height % unitH)
        return -1;
    size_t pixels = (size_t)width * (size_t)height;
    int rx, ry;
    switch (p.samples) {
    case ARV_SAMPLES_RGB:
        memcpy(rgb, src, pixels * 3);
        return 0;
    case ARV_SAMPLES_BGR:
        SwapRedAndBlue(src, rgb, pixels);
        return 0;
    case ARV_SAMPLES_YUYV:
    case ARV_SAMPLES_UYVY:
        // libdc1394 reads the frame but takes it as writable.
        return dc1394_convert_to_RGB8(const_cast<unsigned char *>(src), rgb, (uint32_t)width,
                                      (uint32_t)height,
                                      p.samples == ARV_SAMPLES_YUYV ? DC1394_BYTE_ORDER_YUYV
                                                                    : DC1394_BYTE_ORDER_UYVY,
                                      DC1394_COLOR_CODING_YUV422, 8) == DC1394_SUCCESS
                   ? 0
                   : -1;
    default:
        break;
    }
    // One byte a pixel is enough because only mono and Bayer layouts get here, with one sample
    // each.
    std::vector<unsigned char> eight(pixels);
    UnpackTo8(p, src, eight.data(), pixels);
    if (p.samples == ARV_SAMPLES_MONO) {
        for (size_t i = 0; i < pixels; i++)
            rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = eight[i];
        return 0;
    }
    if (!BayerRed(p.samples, &rx, &ry))
        return -1;
    BayerToRgb(rx, ry, eight.data(), rgb, width, height);
    return 0;
}

// Chroma can round to one past a byte: pure blue gives 128 + lround(127.5) = 256, which is stored
// as 255.
static unsigned char Clamp(long v) { return (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : v); }

// BT.601 full range, the inverse of what libdc1394 reads; a pair's chroma
// from the mean of its two pixels.
static void RgbToYuv422(const unsigned char *rgb, unsigned char *dst, size_t pixels, int yuyv)
{
    for (size_t i = 0; i + 1 < pixels; i += 2, rgb += 6, dst += 4) {
        // The weights add up to 1000, so white gives exactly 255; the 500 rounds to nearest.
        int y0 = (299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2] + 500) / 1000;
        int y1 = (299 * rgb[3] + 587 * rgb[4] + 114 * rgb[5] + 500) / 1000;
        double r = (rgb[0] + rgb[3]) / 2.0, g = (rgb[1] + rgb[4]) / 2.0,
               b = (rgb[2] + rgb[5]) / 2.0;
        // Each chroma line's weights add up to zero, so any grey comes out at 128.
        long u = 128 + lround(-0.168736 * r - 0.331264 * g + 0.5 * b);
        long v = 128 + lround(0.5 * r - 0.418688 * g - 0.081312 * b);
        unsigned char cu = Clamp(u), cv = Clamp(v);
        if (yuyv) {
            dst[0] = Clamp(y0); dst[1] = cu; dst[2] = Clamp(y1); dst[3] = cv;
        } else {
            dst[0] = cu; dst[1] = Clamp(y0); dst[2] = cv; dst[3] = Clamp(y1);
        }
    }
}

// dst must have room for ArvPixelsFrameBytes of the same layout and size.
int ArvPixelsFromRgb(ArvPixels p, const unsigned char *rgb, unsigned char *dst, int width,
                     int height)
{
    if (!ArvPixelsValid(p))
        return -1;
    size_t pixels = (size_t)width * (size_t)height;
    int rx, ry;
    switch (p.samples) {
    case ARV_SAMPLES_RGB:
        memcpy(dst, rgb, pixels * 3);
        return 0;
    case ARV_SAMPLES_BGR:
        SwapRedAndBlue(rgb, dst, pixels);
        return 0;
    case ARV_SAMPLES_YUYV:
    case ARV_SAMPLES_UYVY:
        RgbToYuv422(rgb, dst, pixels, p.samples == ARV_SAMPLES_YUYV);
        return 0;
    default:
        break;
    }
    std::vector<unsigned char> eight(pixels);
    if (p.samples == ARV_SAMPLES_MONO) {
        // Rec. 601 luma, in integers.
        for (size_t i = 0; i < pixels; i++) {
            const unsigned char *q = rgb + 3 * i;
            eight[i] = (unsigned char)((299 * q[0] + 587 * q[1] + 114 * q[2] + 500) / 1000);
        }
    } else {
        if (!BayerRed(p.samples, &rx, &ry))
            return -1;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                int cx = x & 1, cy = y & 1;
                // Each pixel keeps the one channel its place in the mosaic would see. With red at
                // (1, 0), pixel (0, 0) shares red's row and takes green, and (0, 1) shares neither
                // row nor column and takes blue.
                int channel = cx == rx && cy == ry ? 0 : (cx != rx && cy != ry ? 2 : 1);
                eight[(size_t)y * width + x] = rgb[((size_t)y * width + x) * 3 + channel];
            }
    }
    PackFrom8(p, eight.data(), dst, pixels);
    return 0;
}
