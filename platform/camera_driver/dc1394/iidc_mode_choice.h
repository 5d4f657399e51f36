// Which of an IIDC camera's modes the program runs it in, when the camera
// does not offer the one the program asks for (format 0 mode 1, 320 x 240
// YUV 4:2:2, at 30 frames/s). Plain data in, plain data out: the libdc1394
// side reads the camera into IidcOffer records and applies the IidcPick.
//
// The order, best first (docs/cameras.md, "IIDC cameras"):
//   1. the mode and rate the program asks for, where offered: nothing else
//      is considered;
//   2. modes whose centred 4:3 part covers 320 x 240 before those that do
//      not (a smaller one is upscaled only when nothing covers it);
//   3. colour before mono (YUV, RGB, and RAW8 whose colour filter the
//      camera names; RAW8 without one is shown as grey levels);
//   4. a mode whose rate keeps up with 30 frames/s before one that cannot
//      (a recording's length follows the rate);
//   5. the smallest covering mode, so a binned Format 7 mode (one whose
//      largest image is smaller than another Format 7 mode's) comes before
//      the full-resolution one, and scaling does the least work; among
//      modes too small, the largest;
//   6. the better rate (see below), then formats 0-2 before Format 7, then
//      the lower mode number.
// Format 7 runs at the full size of its mode, or its centred 4:3 part on
// the mode's units, in the first coding it offers of RGB8, YUV 4:2:2, RAW8
// (with a colour filter), Mono8.
// Rates: 30 frames/s where offered, else the nearest faster one, else the
// fastest. In Format 7 the rate follows from the packet size: one packet
// per 125 us isochronous cycle, so packets per frame = ceil(image bytes /
// bytes per packet) and frames/s = 8000 / packets per frame.
#ifndef LUMICOR_IIDC_MODE_CHOICE_H
#define LUMICOR_IIDC_MODE_CHOICE_H

#include <stddef.h>

// IIDC colour coding ids, in the standard's order (COLOR_CODING_ID).
enum IidcCoding {
    IIDC_MONO8, IIDC_YUV411, IIDC_YUV422, IIDC_YUV444, IIDC_RGB8, IIDC_MONO16, IIDC_RGB16,
    IIDC_MONO16S, IIDC_RGB16S, IIDC_RAW8, IIDC_RAW16, IIDC_CODING_COUNT
};

// One video mode a camera offers.
struct IidcOffer {
    int format;          // 0, 1, 2 or 7
    int mode;            // within its format, 0..7
    int width, height;   // formats 0-2: the frame; Format 7: its largest image
    unsigned codings;    // bit (1 << IidcCoding): formats 0-2 exactly one
    int filterKnown;     // RAW codings: the camera names its colour filter,
    int filter;          // 0..3: RGGB, GBRG, GRBG, BGGR
    unsigned rates;      // formats 0-2: bit (1 << c) for each rate code c offered
    // Format 7 only: size and position steps, and packet bytes (PACKET_PARA_INQ).
    int unitW, unitH, unitX, unitY;
    int packetUnit, packetMax;
};

// What to run the camera in.
struct IidcPick {
    int offer;            // index into the offers; -1: none can be used
    int coding;           // IidcCoding of its frames
    int rateCode;         // formats 0-2; -1 in Format 7
    int left, top;        // Format 7: the region's place on the sensor
    int width, height;    // the frames' size
    int packetBytes;      // Format 7: bytes per packet
    double framesPerSecond;
};

// The pick among count offers for a program that asks for format 0,
// wantedMode at wantedRate (a rate code). Returns pick->offer.
int IidcChooseMode(const IidcOffer *offers, int count, int wantedMode, int wantedRate,
                   IidcPick *pick);

// Rate code c in frames per second: 1.875 * 2^c.
double IidcRateOfCode(int rateCode);

// Format 7: the packet size for a frame of imageBytes, packets being
// multiples of unit bytes up to max, by the rate rule above. Returns the
// bytes per packet, or 0 when none fits; *fps the rate it gives.
int IidcFormat7Packet(long long imageBytes, int unit, int max, double *fps);

// Format 7: the region run in a mode whose largest image is maxW x maxH:
// its centred 4:3 part on the size and position units, its sizes and
// places even (YUV 4:2:2 comes in pixel pairs, a Bayer mosaic keeps its
// phase), placed at the allowed place nearest centring it such that it
// stays within the image's centred 4:3 part (which the window fills): a
// size a unit smaller where the places' units are too coarse for that.
// A width or height of 0 when none fits.
void IidcFormat7Region(const IidcOffer *offer, int *left, int *top, int *width, int *height);

// What a Format 7 mode says of itself that cannot be true (no image, size
// units of 0 or beyond the image, packets of 0 bytes or a unit beyond the
// largest): -1 with the camera's own words in `why` (unless null), and the choice leaves
// the mode out; 0 for a mode that can be. Formats 0-2 come from the
// standard's table, not the camera: always 0.
int IidcOfferClaims(const IidcOffer *offer, char *why, size_t size);

// Whether the backend turns frames of this coding into RGB (RAW8 needs its
// colour filter for colour; without it, it is shown as grey).
int IidcCodingShown(int coding, int format);
int IidcCodingColour(int coding, int filterKnown);
const char *IidcCodingName(int coding);
int IidcCodingBits(int coding);   // bits per pixel

// "640 x 480 Mono8", "320 x 240 YUV 4:2:2", "640 x 480 RAW8 (Format 7
// mode 1)": a frame size and coding, with the Format 7 mode where it is one.
void IidcModeName(int format, int mode, int width, int height, int coding, char *out,
                  size_t size);

#endif
