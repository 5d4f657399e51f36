// What a V4L2 camera offers the program, as libv4l2 presents it: the sizes
// and rates at which it delivers RGB24 (converting with libv4lconvert from
// whatever the camera sends), and the choice among them.
#ifndef LUMICOR_V4L2_MODES_H
#define LUMICOR_V4L2_MODES_H

#include <stdint.h>

enum { kV4l2MaxOffers = 64, kV4l2MaxRates = 8 };

// A driver may answer every index asked: no list is read past this many.
enum { kV4l2MostEntries = 256 };
// No side of a frame is larger: libv4l2 converts into a buffer of its own.
enum { kV4l2MostSide = 16384 };

struct V4l2Offer {
    int width, height;
    int rateCount;                // 0: the driver lists no rate; it runs at its own
    double rates[kV4l2MaxRates];  // frames per second, those nearest 30 where it lists more
};

struct V4l2Pick {
    int offer;                    // index into the offers
    double framesPerSecond;
};

// The RGB24 sizes and rates libv4l2 offers on fd; how many. A size or
// interval that cannot be true (0, a side beyond kV4l2MostSide, a rate
// beyond camera_claims.h's) is said on standard error and left out; a size
// without a rate that can be is kept, at the driver's own rate. *listed
// (unless null): how many sizes the driver listed at all, so that 0 offers
// of 0 listed means nothing the camera sends can be converted.
int V4l2ReadOffers(int fd, V4l2Offer *offers, int max, int *listed);

// The pick for a program that wants want_w x want_h at wantFps: that size
// and rate where offered, else the smallest size that covers it at that
// rate, else the covering size nearest that rate (a faster one before a
// slower one), else, when none covers it, the largest; a size at the
// driver's own rate after those with a rate. Index of the offer, or -1
// when there are none; pick->framesPerSecond is 0 for the driver's own.
int V4l2ChooseMode(const V4l2Offer *offers, int n, int wantW, int wantH, double wantFps,
                   V4l2Pick *pick);

// A pixel format as people name it: "YUYV", "MJPEG", "H264"; out holds 8.
void V4l2FormatName(uint32_t fourcc, char *out);

#endif
