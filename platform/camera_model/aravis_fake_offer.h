// What Aravis's in-process fake camera offers, set before Aravis makes it:
// LUMICOR_SIM_ARAVIS_FORMATS, a comma-separated list of GenICam pixel format
// names ("Mono8", "BayerRG8,Mono12p"), replaces the pixel formats its
// GenICam description lists by these, any the Aravis backend takes; unset,
// it offers its own (RGB8, the four Bayer 8-bit mosaics, Mono8, Mono16).
// LUMICOR_SIM_ARAVIS_SENSOR, "WIDTHxHEIGHT" (e.g. "1280x1024"), gives it a
// sensor of that size instead of its 2048 x 2048. Internal to the driver
// layer.
#ifndef LUMICOR_ARAVIS_FAKE_OFFER_H
#define LUMICOR_ARAVIS_FAKE_OFFER_H

#include <arv.h>

// Opens the in-process fake with that id ("Fake_1") as the setting asks.
// Null, with the reason in *error, when it cannot: a name in the setting
// that no format has, or Aravis's own reason.
ArvCamera *ArvFakeOpen(const char *id, GError **error);

#endif
