// What a V4L2 camera offers the program, as libv4l2 presents it: the sizes
// and rates at which it delivers RGB24 (converting with libv4lconvert from
// whatever the camera sends), and the choice among them.
#ifndef LUMICOR_V4L2_MODES_H
#define LUMICOR_V4L2_MODES_H

#include <stdint.h>

enum { kV4l2MaxOffers = 64, kV4l2MaxRates = 8 };

struct V4l2Offer {
    int width, height;
    int rateCount;
    double rates[kV4l2MaxRates];  // frames per second
};

struct V4l2Pick {
    int offer;                    // index into the offers
    double framesPerSecond;
};

// The RGB24 sizes and rates libv4l2 offers on fd; how many (0: none, and
// then nothing the camera sends can be converted).
int V4l2ReadOffers(int fd, V4l2Offer *offers, int max);

// The pick for a program that wants want_w x want_h at wantFps: that size
// and rate where offered, else the smallest size that covers it at that
// rate, else the covering size nearest that rate (a faster one before a
// slower one), else, when none covers it, the largest. Index of the offer,
// or -1 when there are none.
int V4l2ChooseMode(const V4l2Offer *offers, int n, int wantW, int wantH, double wantFps,
                   V4l2Pick *pick);

// A pixel format as people name it: "YUYV", "MJPEG", "H264"; out holds 8.
void V4l2FormatName(uint32_t fourcc, char *out);

#endif
