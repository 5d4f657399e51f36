// IIDC offers for the mode-choice tests: a Format 7 mode as a camera with
// common units (width in 8s, height and offsets in 2s) would describe it.
#ifndef LUMICOR_TEST_IIDC_OFFERS_H
#define LUMICOR_TEST_IIDC_OFFERS_H

#include "platform/camera_driver/dc1394/iidc_mode_choice.h"

static inline IidcOffer Format7(int mode, int w, int h, unsigned codings, int filterKnown)
{
    IidcOffer o = {};
    o.format = 7;
    o.mode = mode;
    o.width = w;
    o.height = h;
    o.codings = codings;
    o.filterKnown = filterKnown;
    o.unitW = 8;
    o.unitH = 2;
    o.unitX = 2;
    o.unitY = 2;
    o.packetUnit = 4;
    o.packetMax = 4096;
    return o;
}

#endif
