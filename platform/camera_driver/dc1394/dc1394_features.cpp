// The shutter control and the automatic features, through libdc1394's own
// feature calls.
#include "platform/camera_driver/dc1394/dc1394_features.h"

#include "platform/camera_driver/1394Camera.h"

#include <cstring>

namespace {

int Ok(dc1394error_t err) { return err == DC1394_SUCCESS ? 0 : -1; }

// One feature out of automatic mode, at the value it has now. An automatic
// feature with no manual mode may still be switchable off (IIDC's auto
// exposure is usually only that). False when it stays automatic. A
// one-push adjustment in progress ends on its own.
bool FeatureManual(dc1394camera_t *camera, dc1394feature_t id) {
    dc1394feature_info_t f;
    std::memset(&f, 0, sizeof f);
    f.id = id;
    if (dc1394_feature_get(camera, &f) != DC1394_SUCCESS || f.available != DC1394_TRUE)
        return true;
    if (f.current_mode != DC1394_FEATURE_MODE_AUTO) return true;
    // Only a feature that can be switched off says truly that it is.
    if (f.on_off_capable == DC1394_TRUE && f.is_on == DC1394_OFF) return true;
    bool manual = false;
    for (uint32_t i = 0; i < f.modes.num; i++)
        if (f.modes.modes[i] == DC1394_FEATURE_MODE_MANUAL) manual = true;
    if (manual &&
        dc1394_feature_set_mode(camera, id, DC1394_FEATURE_MODE_MANUAL) == DC1394_SUCCESS) {
        // Written back so that a camera which drops to its default when
        // leaving auto keeps the picture it had.
        if (id == DC1394_FEATURE_WHITE_BALANCE)
            dc1394_feature_whitebalance_set_value(camera, f.BU_value, f.RV_value);
        else
            dc1394_feature_set_value(camera, id, f.value);
        return true;
    }
    return f.on_off_capable == DC1394_TRUE &&
           dc1394_feature_set_power(camera, id, DC1394_OFF) == DC1394_SUCCESS;
}

}  // namespace

unsigned long Dc1394ControlInquire(dc1394camera_t *camera, dc1394feature_info_t *feature,
                                   IidcFeatureRange *range) {
    if (dc1394_feature_get(camera, feature) != DC1394_SUCCESS) return 1;
    range->present = feature->available == DC1394_TRUE;
    range->manual = 0;
    for (uint32_t i = 0; i < feature->modes.num; i++)
        if (feature->modes.modes[i] == DC1394_FEATURE_MODE_MANUAL) range->manual = 1;
    // A camera that lists no modes at all still takes values by hand.
    if (feature->modes.num == 0) range->manual = range->present;
    range->minValue = (unsigned short)(feature->min > 0xFFFF ? 0xFFFF : feature->min);
    range->maxValue = (unsigned short)(feature->max > 0xFFFF ? 0xFFFF : feature->max);
    return 0;
}

unsigned long Dc1394ControlStatus(dc1394camera_t *camera, dc1394feature_info_t *feature) {
    dc1394feature_mode_t mode;
    uint32_t value;
    if (dc1394_feature_get_mode(camera, kDc1394ControlFeature, &mode) != DC1394_SUCCESS ||
        dc1394_feature_get_value(camera, kDc1394ControlFeature, &value) != DC1394_SUCCESS)
        return 1;
    feature->current_mode = mode;
    feature->value = value;
    return 0;
}

int Dc1394ControlSetAuto(dc1394camera_t *camera, int on) {
    return Ok(dc1394_feature_set_mode(camera, kDc1394ControlFeature,
                                      on ? DC1394_FEATURE_MODE_AUTO : DC1394_FEATURE_MODE_MANUAL));
}

int Dc1394ControlSetValue(dc1394camera_t *camera, unsigned short value) {
    return Ok(dc1394_feature_set_value(camera, kDc1394ControlFeature, value));
}

unsigned long Dc1394FeaturesManual(dc1394camera_t *camera) {
    static const struct {
        dc1394feature_t id;
        unsigned long bit;
    } kSelfAdjusting[] = {
        {DC1394_FEATURE_GAIN, CAM_FEATURE_GAIN},
        {DC1394_FEATURE_EXPOSURE, CAM_FEATURE_EXPOSURE},
        {DC1394_FEATURE_WHITE_BALANCE, CAM_FEATURE_WHITE_BALANCE},
        {DC1394_FEATURE_WHITE_SHADING, CAM_FEATURE_WHITE_BALANCE},
        {DC1394_FEATURE_BRIGHTNESS, CAM_FEATURE_BRIGHTNESS},
        {DC1394_FEATURE_IRIS, CAM_FEATURE_IRIS},
    };
    unsigned long automatic = 0;
    for (const auto &f : kSelfAdjusting)
        if (!FeatureManual(camera, f.id)) automatic |= f.bit;
    return automatic;
}
