// An IIDC camera's modes through libdc1394: what it offers, setting the
// pick (and checking that it took), and what it runs in now.
#ifndef LUMICOR_DC1394_MODES_H
#define LUMICOR_DC1394_MODES_H

#include "platform/camera_driver/dc1394/iidc_mode_choice.h"

#include <dc1394/dc1394.h>

enum { kDc1394MaxOffers = 64 };

// libdc1394's enum for an IIDC format (0, 1, 2 or 7) and mode number.
dc1394video_mode_t Dc1394VideoMode(int format, int mode);

// Every mode of formats 0, 1, 2 and 7 the camera offers, with its rates
// (formats 0-2) or its Format 7 inquiry registers. Returns how many, or
// -1 when the camera cannot be asked.
int Dc1394ReadOffers(dc1394camera_t *camera, IidcOffer *offers, int max);

// Puts the camera in the picked mode and rate (Format 7: coding, region
// and packet size) and reads each back; modeSet: the mode is already
// written and read back, only the rate is left. 0 when the camera runs as
// picked.
int Dc1394ApplyPick(dc1394camera_t *camera, const IidcOffer *offer, const IidcPick *pick,
                    bool modeSet);

// What the camera's registers say it runs in.
struct Dc1394Running {
    int format, mode;
    uint32_t width, height;
    int coding;                    // IidcCoding
    dc1394color_filter_t filter;   // RAW codings, when filterKnown
    int filterKnown;
    double framesPerSecond;
};
int Dc1394ReadRunning(dc1394camera_t *camera, Dc1394Running *running);

#endif
