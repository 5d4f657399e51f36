// The IIDC digital camera codes (1394 Trade Association) for format 0
// (VGA, non-compressed): its video modes and the frame-rate codes. The
// backends (libdc1394's, Aravis's and the simulated camera's) read them from
// here, so that every camera and its simulation agree on what a code means.
#ifndef LUMICOR_IIDC_CODES_H
#define LUMICOR_IIDC_CODES_H

struct IidcFormat0Mode {
    int width;
    int height;
};

// Indexed by the mode code 0..6. Modes 0..6 are, in order, YUV 4:4:4,
// YUV 4:2:2, YUV 4:1:1, YUV 4:2:2, RGB 8, mono 8 and mono 16.
static const IidcFormat0Mode kIidcFormat0Modes[] = {
    {160, 120}, {320, 240}, {640, 480}, {640, 480},
    {640, 480}, {640, 480}, {640, 480},
};
static const int kIidcFormat0ModeCount =
    sizeof kIidcFormat0Modes / sizeof kIidcFormat0Modes[0];

// Rate code c means 1.875 * 2^c frames per second, c = 0..7 (1.875 to 240).
// Counting frames per 8 seconds keeps every rate an exact integer: 15 << c.
static const int kIidcFrameRateCount = 8;
static inline long long IidcFramesPer8s(unsigned long rateCode) {
    return 15LL << rateCode;
}

// How long a grab waits for a frame before it gives up: ten frame periods
// at the rate code's speed, so a camera that stops sending never holds the
// program for ever, and one that merely dropped a frame or two is waited for.
static inline int IidcGrabBoundMs(unsigned long rateCode) {
    return (int)(10 * 8000 / IidcFramesPer8s(rateCode));
}

#endif
