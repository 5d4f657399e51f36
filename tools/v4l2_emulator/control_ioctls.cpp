// The camera's controls, as uvcvideo presents a UVC camera's units: a
// manual value is inactive, and refuses writes, while its automatic
// control is on; a value off the range or a menu item the camera lacks is
// refused. Every write the camera takes goes to the test log.
#include "tools/v4l2_emulator/webcam.h"

#include <errno.h>
#include <string.h>

namespace {

// Answers control ioctls from a table of current values that runs parallel to the control list of
// the webcam profile. ControlIoctl unpacks the request and passes it to the query, get or set
// helpers; Set does the checks and tells the source when exposure settings change. The functions
// at the end offer the same values outside the ioctls, and ControlsSetGainFactor writes the gain
// back. Init must run before values is read, so the entry points call it first.
const int kMaxControls = 16;
// values[i] belongs to controls[i] of the profile, so the profile's list must stay the same once
// Init has run.
int values[kMaxControls];
bool valuesSet;

const WebcamProfile *P() { return WebcamProfileNow(); }

void Init() {
    if (valuesSet) return;
    for (int i = 0; i < P()->controlCount && i < kMaxControls; i++) values[i] = P()->controls[i].def;
    valuesSet = true;
}

// Stops at kMaxControls too, so an index it returns is good for values as well as for the profile.
int IndexOf(uint32_t id) {
    for (int i = 0; i < P()->controlCount && i < kMaxControls; i++)
        if (P()->controls[i].id == id) return i;
    return -1;
}

// An automatic control is on unless it is at its manual setting.
bool AutoOn(uint32_t id) {
    int i = IndexOf(id);
    if (i < 0) return false;
    // V4L2_EXPOSURE_AUTO is 0, so the plain non-zero test below would take full automatic for off.
    if (id == V4L2_CID_EXPOSURE_AUTO) return values[i] != V4L2_EXPOSURE_MANUAL;
    return values[i] != 0;
}

bool Inactive(const WebcamControl &c) { return c.autoId && AutoOn(c.autoId); }

void Query(const WebcamControl &c, v4l2_queryctrl *q) {
    memset(q, 0, sizeof *q);
    q->id = c.id;
    q->type = c.kind == kCtrlMenu ? V4L2_CTRL_TYPE_MENU
              : c.kind == kCtrlBoolean ? V4L2_CTRL_TYPE_BOOLEAN : V4L2_CTRL_TYPE_INTEGER;
    strncpy((char *)q->name, c.name, sizeof q->name - 1);
    q->minimum = c.min;
    q->maximum = c.max;
    q->step = c.step;
    q->default_value = c.def;
    if (Inactive(c)) q->flags |= V4L2_CTRL_FLAG_INACTIVE;
    // Changing one of these can make other controls active or inactive, so the flag tells the
    // program to query them again.
    if (c.id == V4L2_CID_EXPOSURE_AUTO || c.id == V4L2_CID_AUTO_WHITE_BALANCE ||
        c.id == V4L2_CID_FOCUS_AUTO)
        q->flags |= V4L2_CTRL_FLAG_UPDATE;
}

int QueryCtrl(v4l2_queryctrl *q) {
    if (q->id & V4L2_CTRL_FLAG_NEXT_CTRL) {
        // The control with the next higher id.
        uint32_t after = q->id & ~(V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND);
        // The profile need not be sorted: with ids 5, 12 and 9 and after = 5, the scan settles on
        // 9. Past the highest id next stays null, and -EINVAL ends the listing.
        const WebcamControl *next = nullptr;
        for (int i = 0; i < P()->controlCount; i++) {
            const WebcamControl &c = P()->controls[i];
            if (c.id > after && (!next || c.id < next->id)) next = &c;
        }
        if (!next) return -EINVAL;
        Query(*next, q);
        return 0;
    }
    int i = IndexOf(q->id);
    if (i < 0) return -EINVAL;
    Query(P()->controls[i], q);
    return 0;
}

int QueryMenu(v4l2_querymenu *m) {
    int i = IndexOf(m->id);
    if (i < 0 || P()->controls[i].kind != kCtrlMenu) return -EINVAL;
    const WebcamControl &c = P()->controls[i];
    // A mask of 10, binary 1010, offers items 1 and 3.
    if ((int)m->index < c.min || (int)m->index > c.max || !(c.menuMask & (1u << m->index)))
        return -EINVAL;
    static const char *const kExposure[] = {"Auto Mode", "Manual Mode", "Shutter Priority Mode",
                                            "Aperture Priority Mode"};
    static const char *const kPowerLine[] = {"Disabled", "50 Hz", "60 Hz"};
    const char *name = c.id == V4L2_CID_EXPOSURE_AUTO ? kExposure[m->index] : kPowerLine[m->index];
    memset(m->name, 0, sizeof m->name);
    strncpy((char *)m->name, name, sizeof m->name - 1);
    return 0;
}

// Leaves *value alone when the control is missing; ControlValue relies on that for its fallback.
int Get(uint32_t id, int *value) {
    int i = IndexOf(id);
    if (i < 0) return -EINVAL;
    *value = values[i];
    return 0;
}

// With apply false it makes the same checks but stores and logs nothing, which serves
// VIDIOC_TRY_EXT_CTRLS.
int Set(uint32_t id, int value, bool apply) {
    int i = IndexOf(id);
    if (i < 0) return -EINVAL;
    const WebcamControl &c = P()->controls[i];
    if (Inactive(c)) return -EACCES;
    // Done before the range test, so 7 counts as 1.
    if (c.kind == kCtrlBoolean) value = value ? 1 : 0;
    if (value < c.min || value > c.max) return -ERANGE;
    if (c.kind == kCtrlMenu && !(c.menuMask & (1u << value))) return -EINVAL;
    // Rounds to the nearest step counted from min: with min 0 and step 10, 17 gives 22 / 10 * 10 =
    // 20 and 14 gives 10.
    if (c.kind == kCtrlInteger && c.step > 1) value = c.min + (value - c.min + c.step / 2) / c.step * c.step;
    if (!apply) return 0;
    values[i] = value;
    WebcamLog("set %s %d", c.name, value);
    if (id == V4L2_CID_EXPOSURE_AUTO || id == V4L2_CID_EXPOSURE_AUTO_PRIORITY ||
        id == V4L2_CID_EXPOSURE_ABSOLUTE)
        SourceTimingChanged();
    return 0;
}

int ExtCtrls(unsigned long request, v4l2_ext_controls *ext) {
    if (ext->count > 64) return -EINVAL;
    // Works in array order, so with VIDIOC_S_EXT_CTRLS one list can turn an automatic control off
    // and then set its manual value.
    for (uint32_t k = 0; k < ext->count; k++) {
        v4l2_ext_control &x = ext->controls[k];
        int value = x.value;
        int r = request == VIDIOC_G_EXT_CTRLS ? Get(x.id, &value)
                                              : Set(x.id, value, request == VIDIOC_S_EXT_CTRLS);
        x.value = value;
        if (r) {
            ext->error_idx = k;
            return r;
        }
    }
    return 0;
}

}  // namespace

int ControlIoctl(unsigned long request, void *arg, bool *handled) {
    Init();
    *handled = true;
    switch (request) {
    case VIDIOC_QUERYCTRL:
        return QueryCtrl((v4l2_queryctrl *)arg);
    case VIDIOC_QUERYMENU:
        return QueryMenu((v4l2_querymenu *)arg);
    case VIDIOC_G_CTRL: {
        v4l2_control *c = (v4l2_control *)arg;
        return Get(c->id, &c->value);
    }
    case VIDIOC_S_CTRL: {
        v4l2_control *c = (v4l2_control *)arg;
        return Set(c->id, c->value, true);
    }
    case VIDIOC_G_EXT_CTRLS:
    case VIDIOC_S_EXT_CTRLS:
    case VIDIOC_TRY_EXT_CTRLS:
        return ExtCtrls(request, (v4l2_ext_controls *)arg);
    }
    *handled = false;
    return -ENOTTY;
}

int ControlValue(uint32_t id, int fallback) {
    Init();
    int v = fallback;
    Get(id, &v);
    return v;
}

// A control the profile lacks counts as off.
bool ControlsAuto(void) {
    Init();
    return AutoOn(V4L2_CID_EXPOSURE_AUTO) || AutoOn(V4L2_CID_AUTOGAIN);
}

bool ControlsSlowInDim(void) {
    Init();
    return AutoOn(V4L2_CID_EXPOSURE_AUTO) && ControlValue(V4L2_CID_EXPOSURE_AUTO_PRIORITY, 0);
}

// The gain control's range spans the sensor's gain 1..4.
double ControlsGainFactor(void) {
    Init();
    int i = IndexOf(V4L2_CID_GAIN);
    if (i < 0) return 1.0;
    const WebcamControl &c = P()->controls[i];
    // With a range of 0 to 100, a value of 50 gives 1 + 3 * 50 / 100 = 2.5.
    return 1.0 + 3.0 * (values[i] - c.min) / (double)(c.max - c.min);
}

// Writes values directly rather than through Set, so it works while the gain control is inactive
// and adds nothing to the log.
void ControlsSetGainFactor(double factor) {
    Init();
    int i = IndexOf(V4L2_CID_GAIN);
    if (i < 0) return;
    const WebcamControl &c = P()->controls[i];
    // Over a range of 0 to 100, factor 2.5 gives 50, the 0.5 being there to round; factor 5 gives
    // 133, which the next line limits to 100.
    int v = c.min + (int)((factor - 1.0) / 3.0 * (c.max - c.min) + 0.5);
    values[i] = v < c.min ? c.min : v > c.max ? c.max : v;
}
