// Formats, sizes and rates, answered as uvcvideo answers them: an unknown
// format falls back to the first, a size to the nearest the camera has, a
// rate to the nearest interval; a new format resets the rate to the
// fastest; nothing changes while another descriptor owns the stream.
#include "tools/v4l2_emulator/webcam.h"

#include <errno.h>
#include <string.h>

#include <cmath>
#include <cstdlib>

namespace {

// One mode serves the whole camera, not one per descriptor: a format set through one is what the
// others read back. WebcamIoctl holds the camera's lock while the ioctls here use it.
WebcamMode mode;
bool modeSet;

const WebcamProfile *P() { return WebcamProfileNow(); }

// The index-th distinct format, in the order the sizes give them.
uint32_t FormatAt(unsigned index) {
    // Holds the formats already counted, so a format listed at several sizes takes one index. In
    // the vga profile index 0 is YUYV; index 1 passes over its six sizes and stops at the first
    // MJPG one.
    uint32_t seen[16];
    unsigned n = 0;
    for (int i = 0; i < P()->sizeCount; i++) {
        uint32_t f = P()->sizes[i].fourcc;
        bool known = false;
        for (unsigned j = 0; j < n; j++) known = known || seen[j] == f;
        if (known) continue;
        if (n == index) return f;
        if (n < 16) seen[n++] = f;
    }
    // Zero means the index is past the last format; EnumFmt turns it into the -EINVAL that ends a
    // caller's enumeration.
    return 0;
}

const WebcamSize *SizeAt(uint32_t fourcc, unsigned index) {
    // The index drops only on entries of the wanted format, since && skips the decrement for
    // others. In the hd profile YUYV index 1 passes four MJPG sizes, then 1920x1080, and gives
    // 1280x720.
    for (int i = 0; i < P()->sizeCount; i++)
        if (P()->sizes[i].fourcc == fourcc && index-- == 0) return &P()->sizes[i];
    return nullptr;
}

// uvcvideo's measure: the area the two sizes do not share.
const WebcamSize *Nearest(uint32_t fourcc, int w, int h) {
    const WebcamSize *best = nullptr;
    long bestD = 0;
    for (unsigned i = 0; const WebcamSize *s = SizeAt(fourcc, i); i++) {
        // The overlap is the smaller width times the smaller height. For 600x400 in vga YUYV,
        // 640x480 scores 307200 + 240000 - 2 * 240000 = 67200 and 352x288 scores 138624, so
        // 640x480 wins.
        long shared = (long)(s->width < w ? s->width : w) * (s->height < h ? s->height : h);
        long d = (long)s->width * s->height + (long)w * h - 2 * shared;
        // Strictly less, so on a tie the size listed first stays.
        if (!best || d < bestD) {
            best = s;
            bestD = d;
        }
    }
    return best;
}

void Describe(const WebcamMode &m, v4l2_pix_format *pix) {
    memset(pix, 0, sizeof *pix);
    pix->width = (uint32_t)m.width;
    pix->height = (uint32_t)m.height;
    pix->pixelformat = m.fourcc;
    pix->field = V4L2_FIELD_NONE;
    // Compressed frames have no fixed row length, hence 0; YUYV takes two bytes a pixel, 1280 for
    // a 640 wide row.
    pix->bytesperline = m.fourcc == V4L2_PIX_FMT_YUYV ? (uint32_t)m.width * 2 : 0;
    pix->sizeimage = (uint32_t)WebcamFrameBytes(&m);
    pix->colorspace = V4L2_COLORSPACE_SRGB;
}

// The mode a format request comes to.
WebcamMode Fit(const v4l2_pix_format *pix) {
    // Either branch yields a format with at least one size, so Nearest cannot return null below.
    uint32_t fourcc = SizeAt(pix->pixelformat, 0) ? pix->pixelformat : FormatAt(0);
    const WebcamSize *s = Nearest(fourcc, (int)pix->width, (int)pix->height);
    return WebcamMode{fourcc, s->width, s->height, s->fps[0]};
}

const WebcamSize *SizeOf(const WebcamMode &m) {
    for (unsigned i = 0; const WebcamSize *s = SizeAt(m.fourcc, i); i++)
        if (s->width == m.width && s->height == m.height) return s;
    return nullptr;
}

void Init() {
    // Keeps later calls from putting the starting mode back over one a caller has set.
    if (modeSet) return;
    const WebcamSize &s = P()->sizes[0];
    mode = WebcamMode{s.fourcc, s.width, s.height, s.fps[0]};
    modeSet = true;
}

bool Busy(int fd) {
    int owner = BuffersOwner();
    // A negative owner counts as no stream, and the owner itself is not refused.
    return FaultBusy() || (owner >= 0 && owner != fd);
}

int EnumFmt(v4l2_fmtdesc *f) {
    if (f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return -EINVAL;
    uint32_t fourcc = FormatAt(f->index);
    if (!fourcc) return -EINVAL;
    // Saved because the memset wipes the caller's index, which the answer must carry.
    unsigned index = f->index;
    memset(f, 0, sizeof *f);
    f->index = index;
    f->type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    f->pixelformat = fourcc;
    if (fourcc != V4L2_PIX_FMT_YUYV) f->flags = V4L2_FMT_FLAG_COMPRESSED;
    const char *name = fourcc == V4L2_PIX_FMT_YUYV ? "YUYV 4:2:2"
                       : fourcc == V4L2_PIX_FMT_MJPEG ? "Motion-JPEG" : "H.264";
    strncpy((char *)f->description, name, sizeof f->description - 1);
    return 0;
}

int EnumSizes(v4l2_frmsizeenum *f) {
    const WebcamSize *s = SizeAt(f->pixel_format, f->index);
    if (!s) return -EINVAL;
    f->type = V4L2_FRMSIZE_TYPE_DISCRETE;
    f->discrete.width = (uint32_t)s->width;
    f->discrete.height = (uint32_t)s->height;
    return 0;
}

int EnumIntervals(v4l2_frmivalenum *f) {
    const WebcamSize *s = nullptr;
    for (unsigned i = 0; const WebcamSize *c = SizeAt(f->pixel_format, i); i++)
        if (c->width == (int)f->width && c->height == (int)f->height) s = c;
    // The bound is tested before the rate is read, and a zero rate ends a shorter list. For vga
    // YUYV 1280x720, index 0 gives 1/10 s, index 1 gives 1/5 s and index 2 fails.
    if (!s || f->index >= kMaxRates || !s->fps[f->index]) return -EINVAL;
    f->type = V4L2_FRMIVAL_TYPE_DISCRETE;
    f->discrete.numerator = 1;
    f->discrete.denominator = (uint32_t)s->fps[f->index];
    return 0;
}

int Parm(int fd, v4l2_streamparm *p, bool set) {
    if (p->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return -EINVAL;
    if (set) {
        if (Busy(fd)) return -EBUSY;
        const v4l2_fract &t = p->parm.capture.timeperframe;
        // The interval is turned into a rate; a zero numerator or denominator gives 0, which
        // leaves the current rate alone.
        double want = t.numerator ? (double)t.denominator / t.numerator : 0;
        const WebcamSize *s = SizeOf(mode);
        // Starting from the current rate means a tie keeps it. At 30 with 15 also listed, a
        // request for 1/20 s is 10 away from 30 and 5 from 15, so 15 is chosen.
        int best = mode.fps;
        for (int i = 0; s && i < kMaxRates && s->fps[i]; i++)
            if (want > 0 && std::abs(s->fps[i] - want) < std::abs(best - want)) best = s->fps[i];
        mode.fps = best;
        WebcamLog("rate %d", mode.fps);
        SourceTimingChanged();
    }
    // Get and set both answer with the rate in force. The clearing must follow the search, because
    // t refers into this same memory.
    memset(&p->parm, 0, sizeof p->parm);
    p->parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
    p->parm.capture.timeperframe.numerator = 1;
    p->parm.capture.timeperframe.denominator = (uint32_t)mode.fps;
    return 0;
}

}  // namespace

// The pointer leads to the live mode, which later requests change; a caller needing a fixed one
// copies it, as SourceStart does.
const WebcamMode *WebcamModeNow(void) {
    Init();
    return &mode;
}

size_t WebcamFrameBytes(const WebcamMode *m) {
    // An MJPEG frame's bound is the camera's own; UVC cameras state twice
    // the pixels, as here.
    return (size_t)m->width * m->height * 2;
}

// Errors from a known request still count as handled; only an unlisted request clears the flag,
// and WebcamIoctl then tries the controls and the buffers.
int FormatIoctl(int fd, unsigned long request, void *arg, bool *handled) {
    Init();
    *handled = true;
    switch (request) {
    case VIDIOC_ENUM_FMT:
        return EnumFmt((v4l2_fmtdesc *)arg);
    case VIDIOC_ENUM_FRAMESIZES:
        return EnumSizes((v4l2_frmsizeenum *)arg);
    case VIDIOC_ENUM_FRAMEINTERVALS:
        return EnumIntervals((v4l2_frmivalenum *)arg);
    case VIDIOC_G_FMT:
    case VIDIOC_TRY_FMT:
    case VIDIOC_S_FMT: {
        v4l2_format *f = (v4l2_format *)arg;
        if (f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return -EINVAL;
        if (request == VIDIOC_G_FMT) {
            Describe(mode, &f->fmt.pix);
            return 0;
        }
        // Only setting is refused while busy; a try changes nothing, so it is answered during
        // another descriptor's stream.
        if (request == VIDIOC_S_FMT && Busy(fd)) return -EBUSY;
        // Fit has to read the request before Describe overwrites the same structure with the
        // answer.
        WebcamMode m = Fit(&f->fmt.pix);
        Describe(m, &f->fmt.pix);
        if (request == VIDIOC_S_FMT) {
            mode = m;
            char text[5];
            WebcamLog("format %s %dx%d", FourccText(m.fourcc, text), m.width, m.height);
        }
        return 0;
    }
    case VIDIOC_G_PARM:
    case VIDIOC_S_PARM:
        return Parm(fd, (v4l2_streamparm *)arg, request == VIDIOC_S_PARM);
    case VIDIOC_G_INPUT:
        *(int *)arg = 0;
        return 0;
    case VIDIOC_S_INPUT:
        return *(int *)arg == 0 ? 0 : -EINVAL;
    case VIDIOC_ENUMINPUT: {
        v4l2_input *in = (v4l2_input *)arg;
        if (in->index != 0) return -EINVAL;
        memset(in, 0, sizeof *in);
        strncpy((char *)in->name, "Camera 1", sizeof in->name - 1);
        in->type = V4L2_INPUT_TYPE_CAMERA;
        return 0;
    }
    }
    *handled = false;
    return -ENOTTY;
}
