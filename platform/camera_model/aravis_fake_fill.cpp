// The fake's stream thread sleeps to its own frame clock, then asks its fill
// callback for the frame. The camera model keeps a clock of its own (with
// jitter), so the callback waits for the model's next frame to be delivered
// and stamps the buffer with that delivery, on the clock the backend reads
// stamps from. The fake sets no received size for a filled buffer; the
// backend knows the frame's size from its width, height and layout.
//
// Over a lossy link (LUMICOR_SIM_FRAMES_LOST / _DAMAGED) the fill sleeps
// through the frames that never arrive. Aravis sets a filled buffer's
// status to SUCCESS before calling the fill and gives the callback no way
// to change it, so a damaged frame cannot come back flagged as GigE's
// MISSING_PACKETS would; the fill drops it too, which is what a consumer of
// a flagged buffer does with it. The fake's stream thread waits on the fill
// and its teardown on that thread, so a run of lost frames ends after a
// bounded number with a whole one. Frames the host gets late (_LATE) it
// cannot play: the fill sets the host's stamp itself, and a fill that
// slept the lateness out made the fake lose the next frame. Asked for
// them, it ends the process rather than pass for a camera that has them.
#include "platform/camera_model/aravis_fake_fill.h"

#include "platform/camera_driver/aravis/aravis_formats.h"
#include "platform/camera_model/camera_model.h"
#include "platform/camera_model/link_faults.h"

#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <vector>

struct ArvFakeFill {
    ArvFakeCamera *fake;
    CameraModel *model;
    int width, height;           // the frame, in binned pixels
    int rectX, rectY, rectW, rectH;  // the sensor pixels it reads
    ArvPixels layout;
    size_t bufferBytes;
    int64_t next;  // the model frame the next buffer gets; -1 before the first
    LinkFaults link;
    std::vector<unsigned char> rgb;
};

// Ten frames: what the backend waits for a frame before it gives up.
static const int kMostSkipped = 10;

static void SleepUntil(int64_t monoNs)
{
    timespec t;
    t.tv_sec = (time_t)(monoNs / 1000000000);
    t.tv_nsec = (long)(monoNs % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {
    }
}

// The fake's GainRaw runs 0..10 and GainAuto is Off (1), Continuous (2) or
// Once (3); raw steps of 0.3 span the sensor's factor 1..4.
static const double kGainPerRawStep = 0.3;
static const guint32 kGainAutoContinuous = 2;

// The fake's gain registers drive the sensor. In continuous mode the sensor
// moves the gain itself and the register follows, so that switching it
// off keeps the gain reached.
static void GainFromRegisters(ArvFakeFill *f, guint32 raw)
{
    guint32 mode = 0;
    arv_fake_camera_read_register(f->fake, ARV_FAKE_CAMERA_REGISTER_GAIN_MODE, &mode);
    int on = mode == kGainAutoContinuous;
    CameraModelSetAutoGain(f->model, on);
    if (!on) {
        CameraModelSetGain(f->model, 1.0 + raw * kGainPerRawStep);
        return;
    }
    long now = std::lround((CameraModelGain(f->model) - 1.0) / kGainPerRawStep);
    if (now != (long)raw)
        arv_fake_camera_write_register(f->fake, ARV_FAKE_CAMERA_REGISTER_GAIN_RAW, (guint32)now);
}

// Lost on the link, or damaged and dropped (see above).
static bool Dropped(const ArvFakeFill *f, int64_t k)
{
    LinkFate fate = LinkFaultsFate(&f->link, k);
    return fate == kLinkLost || fate == kLinkDamaged;
}

static void FillFromModel(ArvBuffer *buffer, void *data, guint32, guint32 gainRaw, ArvPixelFormat)
{
    ArvFakeFill *f = (ArvFakeFill *)data;
    gint x, y, w, h;
    arv_buffer_get_image_region(buffer, &x, &y, &w, &h);
    size_t size;
    unsigned char *dst = (unsigned char *)arv_buffer_get_data(buffer, &size);
    // A buffer of another size would be overrun; it keeps what it had.
    if (!dst || w != f->width || h != f->height ||
        ArvPixelsFrameBytes(f->layout, w, h) > f->bufferBytes)
        return;
    const CameraModelSettings *s = CameraModelGetSettings(f->model);
    int64_t now = CameraModelNowNs();
    int64_t k = f->next;
    // The fake woke up late, or this is the first frame: a frame long
    // delivered would carry a stale stamp, so take the next one to come.
    if (k < 0 || CameraModelDeliveryNs(f->model, k) < now - (int64_t)(s->periodMs * 5e5))
        k = CameraModelFrameAt(f->model, now);
    for (int skipped = 0; skipped < kMostSkipped && Dropped(f, k); skipped++)
        k++;
    int64_t delivered = CameraModelDeliveryNs(f->model, k);
    SleepUntil(delivered);
    GainFromRegisters(f, gainRaw);
    CameraModelRenderRect(f->model, k, f->rectX, f->rectY, f->rectW, f->rectH, f->rgb.data());
    ArvPixelsFromRgb(f->layout, f->rgb.data(), dst, w, h);
    arv_buffer_set_timestamp(buffer, (guint64)delivered);
    arv_buffer_set_system_timestamp(buffer,
                                    (guint64)CameraModelRealtimeUs(delivered) * 1000);
    f->next = k + 1;
}

static int Register(ArvFakeCamera *fake, guint32 address, int otherwise)
{
    guint32 v = 0;
    return arv_fake_camera_read_register(fake, address, &v) ? (int)v : otherwise;
}

ArvFakeFill *ArvFakeFillStart(ArvFakeCamera *fake, size_t bufferBytes)
{
    const ArvFormat *format =
        ArvFormatOfCode((unsigned)Register(fake, ARV_FAKE_CAMERA_REGISTER_PIXEL_FORMAT, 0));
    int width = Register(fake, ARV_FAKE_CAMERA_REGISTER_WIDTH, 0);
    int height = Register(fake, ARV_FAKE_CAMERA_REGISTER_HEIGHT, 0);
    if (!format || width <= 0 || height <= 0)
        return nullptr;
    // Width, Height and the offsets count binned pixels, as GenICam's do.
    int bx = Register(fake, ARV_FAKE_CAMERA_REGISTER_BINNING_HORIZONTAL, 1);
    int by = Register(fake, ARV_FAKE_CAMERA_REGISTER_BINNING_VERTICAL, 1);
    bx = bx < 1 ? 1 : bx;
    by = by < 1 ? 1 : by;
    ArvFakeFill *f = new ArvFakeFill;
    f->fake = fake;
    f->width = width;
    f->height = height;
    f->rectX = Register(fake, ARV_FAKE_CAMERA_REGISTER_X_OFFSET, 0) * bx;
    f->rectY = Register(fake, ARV_FAKE_CAMERA_REGISTER_Y_OFFSET, 0) * by;
    f->rectW = width * bx;
    f->rectH = height * by;
    f->layout = format->pixels;
    f->bufferBytes = bufferBytes;
    f->next = -1;
    f->link = LinkFaultsFromEnv();
    if (f->link.latePerThousand > 0) {
        fprintf(stderr, "LUMICOR_SIM_FRAMES_LATE: the Aravis fake cannot deliver frames late\n");
        _exit(2);
    }
    f->rgb.assign((size_t)width * height * 3, 0);
    int periodUs = Register(fake, ARV_FAKE_CAMERA_REGISTER_ACQUISITION_FRAME_PERIOD_US, 0);
    double fps = periodUs > 0 ? 1e6 / periodUs : 30.0;
    // The model counts exposure in shutter steps of 20 us.
    long shutter = std::lround(Register(fake, ARV_FAKE_CAMERA_REGISTER_EXPOSURE_TIME_US, 0) / 20.0);
    CameraModelSettings s;
    CameraModelSettingsInit(&s, width, height, fps, shutter > 0 ? (unsigned)shutter : 1);
    int sw = Register(fake, ARV_FAKE_CAMERA_REGISTER_SENSOR_WIDTH, 0);
    int sh = Register(fake, ARV_FAKE_CAMERA_REGISTER_SENSOR_HEIGHT, 0);
    if (sw > 0 && sh > 0) {
        // The window fills the sensor's largest centred 4:3 part: what the
        // driver layer shows of any camera, so a frame that shows the whole
        // window shows the whole of that part, and a crop or a squash shows.
        s.sensorWidth = sw;
        s.sensorHeight = sh;
        s.viewWidth = (long long)sw * 3 > (long long)sh * 4 ? sh * 4 / 3 : sw;
        s.viewHeight = s.viewWidth == sw ? sw * 3 / 4 : sh;
        s.viewX = (sw - s.viewWidth) / 2;
        s.viewY = (sh - s.viewHeight) / 2;
    }
    f->model = CameraModelNew(&s);
    arv_fake_camera_set_fill_pattern(fake, FillFromModel, f);
    return f;
}

void ArvFakeFillStop(ArvFakeCamera *fake, ArvFakeFill *fill)
{
    if (!fill)
        return;
    arv_fake_camera_set_fill_pattern(fake, nullptr, nullptr);
    CameraModelFree(fill->model);
    delete fill;
}
