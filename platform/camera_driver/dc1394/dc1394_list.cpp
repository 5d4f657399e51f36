// LUMICOR_CAMERA=list for IIDC cameras: each camera libdc1394 finds, the
// GUID that names it, its modes with their rates, and "*" at what the
// program would run it in.
#include "platform/camera_driver/iidc_backend.h"

#include "platform/camera_driver/dc1394/dc1394_guid.h"
#include "platform/camera_driver/dc1394/dc1394_log.h"
#include "platform/camera_driver/dc1394/dc1394_modes.h"
#include "platform/camera_driver/mode_line.h"

#include <dc1394/dc1394.h>

#include <stdio.h>

namespace {

// Indexed by the filter's distance from DC1394_COLOR_FILTER_MIN, as ReadFormat7 stores it, so the
// order must stay that of libdc1394's enum.
const char *const kFilters[] = {"RGGB", "GBRG", "GRBG", "BGGR"};

void Rate(double fps, bool mark, bool first) {
    char text[32];
    FormatFrameRate(fps, text);
    printf("%s%s%s", first ? "" : ", ", text, mark ? "*" : "");
}

// ReadFixed sets exactly one coding bit, so counting trailing zeros turns it back into the coding
// number; with no bit set, __builtin_ctz would be undefined.
void FixedLine(const IidcOffer &o, const IidcPick *pick) {
    char name[96];
    IidcModeName(o.format, o.mode, o.width, o.height, __builtin_ctz(o.codings), name, sizeof name);
    printf("  %c %s (format %d mode %d): ", pick ? '*' : ' ', name, o.format, o.mode);
    bool first = true;
    for (int c = 0; c < 8; c++)
        if (o.rates & (1u << c)) {
            // Rate codes double from 1.875 frames/s, so code 4 prints as 30.
            Rate(IidcRateOfCode(c), pick && pick->rateCode == c, first);
            first = false;
        }
    printf(" frames/s\n");
}

void Format7Line(const IidcOffer &o, const IidcPick *pick) {
    printf("  %c up to %d x %d in", pick ? '*' : ' ', o.width, o.height);
    const char *sep = " ";
    for (int c = 0; c < IIDC_CODING_COUNT; c++)
        if (o.codings & (1u << c)) {
            printf("%s%s", sep, IidcCodingName(c));
            if ((c == IIDC_RAW8 || c == IIDC_RAW16) && o.filterKnown) printf(" %s", kFilters[o.filter & 3]);
            sep = ", ";
        }
    printf(" (Format 7 mode %d): the packet size sets the rate", o.mode);
    // The pick can be smaller than the largest image printed above, since a Format 7 region is cut
    // to the centred 4:3 part.
    if (pick) {
        char name[96], rate[32];
        IidcModeName(7, o.mode, pick->width, pick->height, pick->coding, name, sizeof name);
        FormatFrameRate(pick->framesPerSecond, rate);
        printf("; %s at %s* frames/s", name, rate);
    } else if (o.packetMax > 0) {
        // The fastest, at the whole image in its first coding.
        long long bytes = (long long)o.width * o.height *
                          (o.codings ? IidcCodingBits(__builtin_ctz(o.codings)) : 0) / 8;
        double fps = 0;
        // With the largest packet as its own unit there is one packet size to choose, so this
        // gives the top rate, not the one nearest 30. A 640 x 480 Mono8 image is 307200 bytes: 75
        // packets of 4096 bytes, and 8000 / 75 is about 106.7 frames/s. With no coding the image
        // counts 0 bytes and no rate is printed.
        if (IidcFormat7Packet(bytes, o.packetMax, o.packetMax, &fps)) {
            char rate[32];
            FormatFrameRate(fps, rate);
            printf(", up to %s frames/s", rate);
        }
    }
    printf("\n");
}

void ListCamera(dc1394camera_t *camera) {
    char guid[17];
    Dc1394GuidText(camera->guid, guid);
    printf("IIDC camera: %s %s, LUMICOR_CAMERA=iidc:%s\n", camera->vendor ? camera->vendor : "",
           camera->model ? camera->model : "", guid);
    IidcOffer offers[kDc1394MaxOffers];
    int n = Dc1394ReadOffers(camera, offers, kDc1394MaxOffers);
    if (n <= 0) {
        printf("    (no video mode could be read)\n");
        return;
    }
    IidcPick pick;
    // Format 0 mode 1 at rate code 4 (1.875 * 16 = 30 frames/s) is taken outright when offered;
    // otherwise the offers are ranked.
    int chosen = IidcChooseMode(offers, n, 1, 4, &pick);
    for (int i = 0; i < n; i++) {
        const IidcPick *mine = i == chosen ? &pick : nullptr;
        if (offers[i].format == 7) Format7Line(offers[i], mine);
        else FixedLine(offers[i], mine);
    }
    if (chosen < 0) printf("    (none of these can be shown)\n");
}

}  // namespace

// Returns how many cameras could be opened, which may be fewer than the bus lists, and 0 when
// libdc1394 cannot start.
int ListDc1394Cameras() {
    Dc1394LogOnce();
    dc1394_t *bus = dc1394_new();
    if (!bus) return 0;
    dc1394camera_list_t *list = nullptr;
    int found = 0;
    if (dc1394_camera_enumerate(bus, &list) == DC1394_SUCCESS && list) {
        for (uint32_t i = 0; i < list->num; i++) {
            dc1394camera_t *camera = dc1394_camera_new(bus, list->ids[i].guid);
            if (!camera) continue;
            ListCamera(camera);
            dc1394_camera_free(camera);
            found++;
        }
        dc1394_camera_free_list(list);
    }
    dc1394_free(bus);
    fflush(stdout);
    return found;
}
