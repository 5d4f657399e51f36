// LUMICOR_CAMERA=list for GenICam cameras: each camera Aravis finds, the
// LUMICOR_CAMERA value that opens it, its sensor, binning, pixel formats and
// rates, and "*" at what the program would run it in. Planned from what
// the camera says, nothing set. Aravis's in-process fake is listed only
// with LUMICOR_ARAVIS_FAKE=1, which turns its interface on; Aravis leaves
// it off.
#include "platform/camera_driver/iidc_backend.h"

#include "platform/camera_driver/aravis/aravis_mode.h"
#include "platform/camera_driver/frame_scaler.h"
#include "platform/camera_driver/mode_line.h"
#include "platform/camera_model/aravis_fake_offer.h"

#include <arv.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A wish, not a promise: ArvPickRate clamps it to the camera's bounds, so one offering 5 to 20 is
// listed at 20.
const double kWantedRate = 30.0;

// A range with hi below lo means the camera lacks the feature. Lacking it in one direction counts
// as not having it, the same test ChooseFactor makes before using a factor.
void Factors(const char *name, const ArvFactors *f) {
    if (f->horizontal.hi < f->horizontal.lo || f->vertical.hi < f->vertical.lo) {
        std::printf("no %s", name);
        return;
    }
    std::printf("%s %d to %d", name, f->horizontal.lo, f->horizontal.hi);
    // Equal ranges print once, as "binning 1 to 4"; a vertical range of 1 to 2 beside it gives
    // "binning 1 to 4 across, 1 to 2 down".
    if (f->vertical.lo != f->horizontal.lo || f->vertical.hi != f->horizontal.hi)
        std::printf(" across, %d to %d down", f->vertical.lo, f->vertical.hi);
}

// The star is found by comparing pointers, which works because pick and f both point into the one
// format table. A null pick stars nothing.
void Formats(const ArvOffer *o, const ArvFormat *pick) {
    std::printf("    pixel formats:");
    for (int i = 0; i < o->formatCount; i++) {
        const ArvFormat *f = ArvFormatOfCode(o->formats[i]);
        if (f)
            std::printf("%s %s%s", i ? "," : "", f->name, f == pick ? "*" : "");
        else
            std::printf("%s 0x%08X (not taken)", i ? "," : "", o->formats[i]);
    }
    std::printf("%s\n", o->formatCount ? "" : " none listed");
}

// Whose id (or, for a GigE camera, address) LUMICOR_CAMERA=aravis:ID takes:
// an address reaches only that camera, where a name is found by broadcast.
const char *OpeningId(unsigned i) {
    // The index refers to the list arv_update_device_list built, so that call must come first.
    const char *protocol = arv_get_device_protocol(i);
    const char *address = arv_get_device_address(i);
    if (protocol && std::strcmp(protocol, "GigEVision") == 0 && address && *address) return address;
    return arv_get_device_id(i);
}

void ListCamera(unsigned i) {
    const char *id = OpeningId(i);
    const char *vendor = arv_get_device_vendor(i), *model = arv_get_device_model(i);
    const char *device = arv_get_device_id(i), *protocol = arv_get_device_protocol(i);
    // Printed before the camera is opened, so one that is busy or fails still shows up with its
    // id. Null strings are replaced because printf's %s must not be given one.
    std::printf("GenICam camera: %s %s (%s %s), LUMICOR_CAMERA=aravis:%s\n", vendor ? vendor : "",
                model ? model : "", protocol ? protocol : "", device ? device : "",
                id ? id : "?");
    GError *e = nullptr;
    // The null test on device has to come before strncmp reads it.
    ArvCamera *camera = device && std::strncmp(device, "Fake_", 5) == 0
                            ? ArvFakeOpen(device, &e)
                            : arv_camera_new(id, &e);
    if (!camera) {
        std::printf("    (cannot be opened: %s)\n", e ? e->message : "no reason given");
        g_clear_error(&e);
        return;
    }
    ArvOffer o;
    // Fails when no sensor size can be worked out. From here on each way out must release the
    // camera.
    if (ArvReadOffer(camera, &o) != 0) {
        std::printf("    (its size could not be read)\n");
        g_object_unref(camera);
        return;
    }
    std::printf("    sensor %d x %d; ", o.sensorWidth, o.sensorHeight);
    Factors("binning", &o.binning);
    std::printf("; ");
    Factors("decimation", &o.decimation);
    std::printf("\n");
    ArvMode m;
    // Planning only reads from the camera. When it fails, m may be partly filled, so its fields
    // are used only if planned is true.
    bool planned = ArvPlanMode(camera, &o, FRAME_WIDTH, FRAME_HEIGHT, &m) == 0;
    Formats(&o, planned ? m.format : nullptr);
    char lo[32], hi[32], rate[32];
    if (o.hasRate) {
        FormatFrameRate(o.rateLo, lo);
        FormatFrameRate(o.rateHi, hi);
        std::printf("    frame rates %s to %s frames/s\n", lo, hi);
    } else {
        std::printf("    no frame rate setting: it runs at its own\n");
    }
    if (!planned) {
        std::printf("    (none of its formats or regions can be shown)\n");
    } else {
        char text[96];
        // Gives text such as "640 x 480 BayerRG8 (binned 2 x 2)", the bracket only when the factor
        // is above 1.
        ArvModeText(&m, text, sizeof text);
        if (o.hasRate) {
            FormatFrameRate(ArvPickRate(&o, kWantedRate), rate);
            std::printf("  * %s at %s frames/s, shown as 320 x 240\n", text, rate);
        } else {
            std::printf("  * %s, shown as 320 x 240\n", text);
        }
    }
    // Released before the next camera is opened and before arv_shutdown runs.
    g_object_unref(camera);
}

}  // namespace

int ListAravisCameras() {
    const char *fake = std::getenv("LUMICOR_ARAVIS_FAKE");
    // Must precede the update below, which looks for devices only on enabled interfaces.
    if (fake && std::strcmp(fake, "1") == 0) arv_enable_interface("Fake");
    arv_update_device_list();
    unsigned n = arv_get_n_devices();
    for (unsigned i = 0; i < n; i++) ListCamera(i);
    std::fflush(stdout);
    // Comes after the loop, once the device strings and cameras are no longer in use.
    arv_shutdown();
    // Counts the devices found, including those that could not be opened or planned.
    return (int)n;
}
