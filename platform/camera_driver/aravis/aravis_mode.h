// What a GenICam camera offers, read through Aravis, and the mode the
// backend runs it in: pixel format (aravis_formats.h's order), binning or
// decimation and region (aravis_mode_plan.h), frame rate. Internal to the
// driver layer.
#ifndef LUMICOR_ARAVIS_MODE_H
#define LUMICOR_ARAVIS_MODE_H

#include "platform/camera_driver/aravis/aravis_formats.h"
#include "platform/camera_driver/aravis/aravis_mode_plan.h"

#include <arv.h>

enum { kArvMostFormats = 64 };

struct ArvOffer {
    int sensorWidth, sensorHeight;   // at binning 1
    ArvFactors binning, decimation;  // absent: hi < lo
    int formatCount;
    unsigned formats[kArvMostFormats];  // the PixelFormat values it lists
    int hasRate;
    double rateLo, rateHi;
};

// Reads it without changing anything. 0, or -1 when the camera does not
// answer or has no size.
int ArvReadOffer(ArvCamera *camera, ArvOffer *o);

// The format the backend takes first among those offered; null for none.
const ArvFormat *ArvPickFormat(const ArvOffer *o);

// The rate it asks for `want`: want where the camera takes it, else the
// nearest it takes (its fastest when it cannot reach want).
double ArvPickRate(const ArvOffer *o, double want);

struct ArvMode {
    const ArvFormat *format;
    int factor;     // binning or decimation on both axes, 1 for neither
    int decimated;  // the factor is a decimation
    ArvRegion region;
};

// The mode the backend would set, planned from the offer alone (the
// camera's region bounds at binning 1, divided by the factor): for the
// listing. 0, or -1 when no format or region fits.
int ArvPlanMode(ArvCamera *camera, const ArvOffer *o, int wantW, int wantH, ArvMode *m);

// Sets the pixel format, the binning (or decimation) and the region for
// frames of about wantW x wantH, and reads back what the camera took. 0, or
// -1 when the camera refused.
int ArvSetMode(ArvCamera *camera, const ArvOffer *o, int wantW, int wantH, ArvMode *m);

// The mode as the backend names it: "340 x 254 RGB8 (binned 6 x 6)".
void ArvModeText(const ArvMode *m, char *out, int size);

// The rate the camera really runs at, as it says: its resulting rate where
// it has one, else the rate set; 0 when it has neither.
double ArvReadRate(ArvCamera *camera);

#endif
