// An IIDC camera's features through libdc1394: the one control the program
// configures, and the automatic features taken to manual before a
// recording. Internal to the dc1394 backend.
#ifndef LUMICOR_DC1394_FEATURES_H
#define LUMICOR_DC1394_FEATURES_H

#include <dc1394/dc1394.h>

#include "platform/camera_driver/iidc_backend.h"

// The one control the program configures is the shutter. The program shows
// patterns on a display and grabs them, so the exposure must not wander
// between pattern halves as auto-exposure would make it; and the shutter's
// raw register value (typically 1..~4095 on IIDC cameras) takes 500 as a
// middling exposure, where brightness (often 0..255) would reject it and
// gain would run near its top.
const dc1394feature_t kDc1394ControlFeature = DC1394_FEATURE_SHUTTER;

// The control's presence, manual mode and range, read into `feature` (whose
// id is the control's) and `range`. 0 on success.
unsigned long Dc1394ControlInquire(dc1394camera_t *camera, dc1394feature_info_t *feature,
                                   IidcFeatureRange *range);
// The control's current mode and value, into `feature`. 0 on success.
unsigned long Dc1394ControlStatus(dc1394camera_t *camera, dc1394feature_info_t *feature);
int Dc1394ControlSetAuto(dc1394camera_t *camera, int on);
int Dc1394ControlSetValue(dc1394camera_t *camera, unsigned short value);

// Every feature that changes the picture on its own taken to manual at the
// value it has (see C1394Camera::SetFeaturesManual); the CAM_FEATURE_* bits
// of those that stay automatic.
unsigned long Dc1394FeaturesManual(dc1394camera_t *camera);

#endif
