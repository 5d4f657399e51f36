// The pixel layouts a GenICam camera may send that the Aravis backend takes,
// and their conversion to the program's RGB. Aravis hands frames over as the
// camera sent them, so the unpacking is ours. Free of Aravis's headers: the
// layouts are described here by what their bytes hold.
#ifndef LUMICOR_ARAVIS_PIXELS_H
#define LUMICOR_ARAVIS_PIXELS_H

#include <stddef.h>

// What each pixel's samples are.
enum ArvSamples {
    ARV_SAMPLES_NONE,
    ARV_SAMPLES_RGB,       // R G B
    ARV_SAMPLES_BGR,       // B G R
    ARV_SAMPLES_MONO,      // one grey sample
    ARV_SAMPLES_BAYER_RG,  // one sample of a Bayer mosaic, named by its top-left 2 x 2 cell
    ARV_SAMPLES_BAYER_GR,
    ARV_SAMPLES_BAYER_GB,
    ARV_SAMPLES_BAYER_BG,
    ARV_SAMPLES_YUYV,      // YUV 4:2:2, a pixel pair as Y0 U Y1 V
    ARV_SAMPLES_UYVY       // the same as U Y0 V Y1
};

// How the samples are stored, in the order the pixels come (top row first,
// rows not padded).
enum ArvPacking {
    ARV_PACKING_BYTES,  // a byte a sample (bits is 8)
    ARV_PACKING_LSB16,  // two bytes a sample, little-endian, the value in the low `bits`
    ARV_PACKING_GIGE,   // GigE Vision's Mono10Packed / Mono12Packed: two samples in three
                        // bytes, bytes 0 and 2 their high 8 bits, byte 1 the low bits
                        // (first sample's in its low nibble, second's in its high one)
    ARV_PACKING_PFNC    // GenICam PFNC's "p" formats: samples back to back, least
                        // significant bit first, across byte and row ends
};

struct ArvPixels {
    ArvSamples samples;
    ArvPacking packing;
    int bits;  // significant bits of a sample: 8, 10, 12 or 16
};

// The layouts the backend had so far, by name.
static const ArvPixels ARV_PIXELS_NONE = {ARV_SAMPLES_NONE, ARV_PACKING_BYTES, 8};
static const ArvPixels ARV_PIXELS_RGB8 = {ARV_SAMPLES_RGB, ARV_PACKING_BYTES, 8};
static const ArvPixels ARV_PIXELS_MONO8 = {ARV_SAMPLES_MONO, ARV_PACKING_BYTES, 8};

// Whether the layout is one the conversions take.
int ArvPixelsValid(ArvPixels p);

// The multiples a frame's width and height must be for the conversion:
// YUV 4:2:2 comes in pixel pairs along a row, a Bayer mosaic in 2 x 2
// cells; 1 for the rest.
void ArvPixelsUnits(ArvPixels p, int *unitW, int *unitH);

// Bytes one frame of this layout takes; 0 for a layout that is not valid.
size_t ArvPixelsFrameBytes(ArvPixels p, int width, int height);

// One frame to width * height * 3 bytes of R G B. Samples deeper than 8
// bits keep their high 8 bits. A Bayer frame gives each 2 x 2 cell its own
// red, blue and the mean of its greens (width and height even): libdc1394's
// full-size demosaicking blacks out the frame's border, which the scaler
// would carry into the picture's edge. YUV 4:2:2 goes through libdc1394's
// own converter (BT.601, full range), as the IIDC backend's does. 0, or -1
// when the layout is not valid or the size not on its units.
int ArvPixelsToRgb(ArvPixels p, const unsigned char *src, unsigned char *rgb, int width,
                   int height);

// The other way, for a camera that makes its frames from RGB: the in-process
// fake filled from the camera model. Mono takes the Rec. 601 luma; deeper
// samples take the 8-bit value scaled to their full range, so that reading
// them back gives the same 8 bits.
int ArvPixelsFromRgb(ArvPixels p, const unsigned char *rgb, unsigned char *dst, int width,
                     int height);

#endif
