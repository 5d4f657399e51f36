/*
 * Translates between libdc1394's enums and the plain format, mode, coding and rate numbers that
 * the mode chooser works in. Offers are read from the camera first; the chooser's pick then comes
 * back with its offer and is written as mode, then frame rate or Format 7 region and packet size.
 * Settings are read back after writing, and a camera that kept other values counts as a failure.
 * No state is held here between calls: what was set lives in the camera, where Dc1394ReadRunning
 * finds it.
 */
#include "platform/camera_driver/dc1394/dc1394_modes.h"

#include "platform/camera_driver/camera_claims.h"

#include <string.h>

namespace {

// libdc1394's public header names the first and last mode of Format 7 only.
const struct {
    // The modes of one format are consecutive in the enum, so a mode number is the distance from
    // `first`: 640x480_MONO16 lies 6 past 160x120_YUV444 and is format 0 mode 6.
    int format;
    dc1394video_mode_t first, last;
} kRanges[] = {
    {0, DC1394_VIDEO_MODE_160x120_YUV444, DC1394_VIDEO_MODE_640x480_MONO16},
    {1, DC1394_VIDEO_MODE_800x600_YUV422, DC1394_VIDEO_MODE_1024x768_MONO16},
    {2, DC1394_VIDEO_MODE_1280x960_YUV422, DC1394_VIDEO_MODE_1600x1200_MONO16},
    {7, DC1394_VIDEO_MODE_FORMAT7_MIN, DC1394_VIDEO_MODE_FORMAT7_MAX},
};

bool Ok(dc1394error_t err) { return err == DC1394_SUCCESS; }

// libdc1394's mode enum as an IIDC format and mode number.
bool FormatAndMode(dc1394video_mode_t m, int *format, int *mode) {
    for (const auto &r : kRanges)
        if (m >= r.first && m <= r.last) {
            *format = r.format;
            *mode = (int)(m - r.first);
            return true;
        }
    return false;
}

// Both numberings run in the same order from Mono8 at 0 to RAW16 at 10, so an offset is enough,
// and the number also serves as the bit position in an offer's codings.
int CodingOf(dc1394color_coding_t c) { return (int)(c - DC1394_COLOR_CODING_MIN); }
dc1394color_coding_t Dc1394Coding(int c) { return (dc1394color_coding_t)(DC1394_COLOR_CODING_MIN + c); }

// A value outside the enum counts as no filter, and *filter means something only when this returns
// true.
bool FilterOf(dc1394camera_t *camera, dc1394video_mode_t m, dc1394color_filter_t *filter) {
    return Ok(dc1394_format7_get_color_filter(camera, m, filter)) &&
           *filter >= DC1394_COLOR_FILTER_MIN && *filter <= DC1394_COLOR_FILTER_MAX;
}

bool ReadFixed(dc1394camera_t *camera, dc1394video_mode_t m, IidcOffer *o) {
    uint32_t w, h;
    dc1394color_coding_t coding;
    dc1394framerates_t rates;
    if (!Ok(dc1394_get_image_size_from_video_mode(camera, m, &w, &h)) ||
        !Ok(dc1394_get_color_coding_from_video_mode(camera, m, &coding)) ||
        !Ok(dc1394_video_get_supported_framerates(camera, m, &rates)))
        return false;
    o->width = (int)w;
    o->height = (int)h;
    o->codings = 1u << CodingOf(coding);
    // The offer must arrive zeroed, because rates are ORed in. A camera offering 15 and 30
    // frames/s gives bits 3 and 4, 0x18.
    for (uint32_t i = 0; i < rates.num; i++)
        o->rates |= 1u << (rates.framerates[i] - DC1394_FRAMERATE_MIN);
    return true;
}

bool ReadFormat7(dc1394camera_t *camera, dc1394video_mode_t m, IidcOffer *o) {
    dc1394format7mode_t info;
    memset(&info, 0, sizeof info);
    // libdc1394 queries the mode only if the record already says it is present; left at zero, the
    // call would succeed and leave every size 0.
    info.present = DC1394_TRUE;
    if (!Ok(dc1394_format7_get_mode_info(camera, m, &info))) return false;
    o->width = (int)info.max_size_x;
    o->height = (int)info.max_size_y;
    for (uint32_t i = 0; i < info.color_codings.num; i++)
        o->codings |= 1u << CodingOf(info.color_codings.codings[i]);
    dc1394color_filter_t filter;
    o->filterKnown = FilterOf(camera, m, &filter);
    o->filter = o->filterKnown ? (int)(filter - DC1394_COLOR_FILTER_MIN) : 0;
    o->unitW = (int)info.unit_size_x;
    o->unitH = (int)info.unit_size_y;
    o->unitX = (int)info.unit_pos_x;
    o->unitY = (int)info.unit_pos_y;
    o->packetUnit = (int)info.unit_packet_size;
    // These packet limits serve for ranking the offer; ApplyFormat7 asks for them again once the
    // region is set.
    o->packetMax = (int)info.max_packet_size;
    return true;
}

int ApplyFixed(dc1394camera_t *camera, const IidcPick *pick) {
    dc1394framerate_t rate = (dc1394framerate_t)(DC1394_FRAMERATE_MIN + pick->rateCode), now;
    if (!Ok(dc1394_video_set_framerate(camera, rate)) ||
        !Ok(dc1394_video_get_framerate(camera, &now)) || now != rate)
        return -1;
    return 0;
}

int ApplyFormat7(dc1394camera_t *camera, dc1394video_mode_t m, const IidcPick *pick) {
    dc1394color_coding_t coding = Dc1394Coding(pick->coding);
    // The largest packet is provisional here; the packet size that sets the rate is written below.
    if (!Ok(dc1394_format7_set_roi(camera, m, coding, DC1394_USE_MAX_AVAIL, pick->left, pick->top,
                                   pick->width, pick->height)))
        return -1;
    // The packet limits hold for the coding and region now set.
    uint32_t unit, max;
    if (!Ok(dc1394_format7_get_packet_parameters(camera, m, &unit, &max))) return -1;
    long long bits = IidcCodingBits(pick->coding);
    double fps;
    // For 640 x 480 Mono8 with unit 4 and maximum 4096, 307200 bytes over 266 packets need 1155
    // bytes each, rounded up to 1156: still 266 packets, 30.08 frames/s.
    int bytes = IidcFormat7Packet((long long)pick->width * pick->height * bits / 8, (int)unit,
                                  (int)max, &fps);
    if (!bytes || !Ok(dc1394_format7_set_packet_size(camera, m, (uint32_t)bytes))) return -1;
    dc1394color_coding_t c;
    uint32_t packet, left, top, w, h;
    if (!Ok(dc1394_format7_get_roi(camera, m, &c, &packet, &left, &top, &w, &h))) return -1;
    bool same = c == coding && packet == (uint32_t)bytes && left == (uint32_t)pick->left &&
                top == (uint32_t)pick->top && w == (uint32_t)pick->width &&
                h == (uint32_t)pick->height;
    return same ? 0 : -1;
}

}  // namespace

dc1394video_mode_t Dc1394VideoMode(int format, int mode) {
    for (const auto &r : kRanges)
        if (r.format == format) return (dc1394video_mode_t)(r.first + mode);
    // A format outside the table comes out as Format 7 mode 0; the mode number itself is not
    // checked against the range.
    return DC1394_VIDEO_MODE_FORMAT7_MIN;
}

int Dc1394ReadOffers(dc1394camera_t *camera, IidcOffer *offers, int max) {
    dc1394video_modes_t modes;
    if (!camera || !Ok(dc1394_video_get_supported_modes(camera, &modes))) return -1;
    int n = 0;
    for (uint32_t i = 0; i < modes.num && n < max; i++) {
        IidcOffer o;
        memset(&o, 0, sizeof o);
        if (!FormatAndMode(modes.modes[i], &o.format, &o.mode)) continue;  // format 6: memory
        bool read = o.format == 7 ? ReadFormat7(camera, modes.modes[i], &o)
                                  : ReadFixed(camera, modes.modes[i], &o);
        char why[320];
        if (read && IidcOfferClaims(&o, why, sizeof why) != 0) SayClaimOnce("iidc: %s", why);
        // An offer with impossible claims is still kept, so the listing shows it while
        // IidcChooseMode passes over it. Unreadable modes are dropped, so a pick's offer number
        // indexes this array and not the camera's mode list.
        if (read) offers[n++] = o;
    }
    return n;
}

int Dc1394ApplyPick(dc1394camera_t *camera, const IidcOffer *offer, const IidcPick *pick,
                    bool modeSet) {
    dc1394video_mode_t m = Dc1394VideoMode(offer->format, offer->mode), now;
    // The shortcut is for formats 0 to 2 only; Format 7 goes through the mode write again even
    // when modeSet is true.
    if (modeSet && offer->format != 7) return ApplyFixed(camera, pick);
    if (!Ok(dc1394_video_set_mode(camera, m)) || !Ok(dc1394_video_get_mode(camera, &now)) ||
        now != m)
        return -1;
    return offer->format == 7 ? ApplyFormat7(camera, m, pick) : ApplyFixed(camera, pick);
}

int Dc1394ReadRunning(dc1394camera_t *camera, Dc1394Running *r) {
    // Zeroing leaves filterKnown at 0 for formats 0 to 2, where no filter is asked for.
    memset(r, 0, sizeof *r);
    dc1394video_mode_t m;
    dc1394color_coding_t coding;
    if (!Ok(dc1394_video_get_mode(camera, &m)) || !FormatAndMode(m, &r->format, &r->mode) ||
        !Ok(dc1394_get_image_size_from_video_mode(camera, m, &r->width, &r->height)) ||
        !Ok(dc1394_get_color_coding_from_video_mode(camera, m, &coding)))
        return -1;
    r->coding = CodingOf(coding);
    if (r->format == 7) {
        // One packet goes in each 125 us isochronous cycle.
        uint32_t packets = 0;
        if (!Ok(dc1394_format7_get_packets_per_frame(camera, m, &packets)) || !packets) return -1;
        // That makes 8000 cycles a second, so 266 packets a frame run at about 30.08 frames/s; a
        // count of 0 was refused above, before the division.
        r->framesPerSecond = 8000.0 / packets;
        r->filterKnown = FilterOf(camera, m, &r->filter);
    } else {
        dc1394framerate_t rate;
        float fps;
        if (!Ok(dc1394_video_get_framerate(camera, &rate)) ||
            !Ok(dc1394_framerate_as_float(rate, &fps)))
            return -1;
        r->framesPerSecond = fps;
    }
    return 0;
}
