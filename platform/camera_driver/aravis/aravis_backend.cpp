// A GenICam camera through Aravis (GigE Vision, USB3 Vision, or Aravis's
// in-process fake), presented as the camera the program asks for: 320 x 240
// RGB frames at 30 frames/s showing the camera's whole field of view. The
// mode 1 the program sets becomes the camera's best pixel format, the
// binning (or decimation) and centred 4:3 region that cover 320 x 240 most
// closely (aravis_mode.h); the rate code becomes AcquisitionFrameRate where
// the camera has one; the shutter becomes ExposureTime at 20 us a step;
// GainAuto, ExposureAuto and BalanceWhiteAuto go Off. GetRGB converts each
// frame to RGB at the camera's size (aravis_pixels.h) and scales it with
// the driver layer's one scaler. A camera that runs in anything but 320 x
// 240 colour at 30 frames/s is said once, when capture starts.
//
// Finished buffers wait in the stream's output queue, oldest first, as the
// sim's ring does: with all buffers full the camera's new frames are lost.
// A buffer that did not arrive whole (missing packets, a short payload) goes
// straight back to the stream, never held as a frame; so a GigE camera sends
// the largest packets its path carries (aravis_packet_size.cpp). When Aravis
// says the control channel is lost ("control-lost", from its heartbeat
// thread), the next grab asks the camera: one that still answers is taken
// back (aravis_control.h); one that does not is gone for good.
//
// Discovery broadcasts on every interface; the tests run the program in a
// network namespace with only loopback up and name GigE cameras by address.
#include "platform/camera_driver/iidc_backend.h"

#include "platform/camera_driver/1394Camera.h"
#include "platform/camera_driver/aravis/aravis_control.h"
#include "platform/camera_driver/aravis/aravis_mode.h"
#include "platform/camera_driver/aravis/aravis_packet_size.h"
#include "platform/camera_driver/aravis/aravis_pixels.h"
#include "platform/camera_driver/camera_claims.h"
#include "platform/camera_driver/driver_clock.h"
#include "platform/camera_driver/frame_scaler.h"
#include "platform/camera_driver/iidc_codes.h"
#include "platform/camera_driver/mode_line.h"
#include "platform/camera_model/aravis_fake_fill.h"
#include "platform/camera_model/aravis_fake_offer.h"

#include <arv.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const int kBuffers = 4;
const double kUsPerShutterStep = 20.0;

// True when the call went through; a failure's message is dropped.
bool Ok(GError *&error) {
    if (!error) return true;
    g_clear_error(&error);
    return false;
}

void OnControlLost(ArvDevice *, gpointer lost) {
    static_cast<std::atomic<bool> *>(lost)->store(true);
}

struct AravisBackend : IidcBackend {
    std::string id;  // empty: the first camera found
    ArvCamera *camera = nullptr;
    ArvFakeCamera *fake = nullptr;  // the in-process fake, when that is the camera
    ArvStream *stream = nullptr;
    ArvBuffer *held = nullptr;      // the frame taken last
    long long heldStamp = 0;        // its stamp, monotonic
    ArvFakeFill *fill = nullptr;
    std::atomic<bool> lost{false};  // Aravis said so; not yet asked
    std::atomic<bool> gone{false};  // asked, and it does not answer
    gulong lostHandler = 0;
    bool capturing = false;
    long long wholeCount = 0, damagedCount = 0;  // buffers taken or dropped by the grabs
    unsigned long rate = 4;
    int boundMs = IidcGrabBoundMs(4);
    ArvOffer offer;
    ArvMode mode;
    bool modeSet = false;
    bool modeSaid = false;
    double fps = 0;  // as the camera says it runs, once capturing
    int width = 0, height = 0;  // the camera's frames
    ArvPixelFormat format = 0;
    ArvPixels layout = ARV_PIXELS_NONE;
    size_t frameBytes = 0;
    FrameScaler *scaler = nullptr;
    std::vector<unsigned char> cameraRgb;  // a frame in RGB at the camera's size

    explicit AravisBackend(const char *cameraId) : id(cameraId ? cameraId : "") {}

    ~AravisBackend() override {
        bool abandoned = gone.load();
        Release();
        if (!abandoned) arv_shutdown();
    }

    void Release() {
        if (camera && capturing && !gone.load()) {
            GError *e = nullptr;
            arv_camera_stop_acquisition(camera, &e);
            Ok(e);
        }
        capturing = false;
        if (camera && lostHandler)
            g_signal_handler_disconnect(arv_camera_get_device(camera), lostHandler);
        lostHandler = 0;
        // A camera that is gone would hold the teardown for seconds of
        // unanswered register writes (stopping its stream channel, leaving
        // control); the process is ending or starting over, so leave its
        // objects as they are.
        if (gone.load()) {
            stream = nullptr;
            held = nullptr;
            camera = nullptr;
            fake = nullptr;
            return;
        }
        // The stream's thread ends with the stream; only then may the fill
        // it calls go.
        if (stream) g_object_unref(stream);
        stream = nullptr;
        if (held) g_object_unref(held);
        held = nullptr;
        if (fill) ArvFakeFillStop(fake, fill);
        fill = nullptr;
        if (camera) g_object_unref(camera);
        camera = nullptr;
        fake = nullptr;
        FrameScalerFree(scaler);
        scaler = nullptr;
    }

    int CheckLink() override {
        Release();
        gone = false;
        lost = false;
        // The in-process fake is found only on its own interface, which
        // Aravis leaves off; LUMICOR_ARAVIS_FAKE=1 lets discovery find it.
        const char *withFake = std::getenv("LUMICOR_ARAVIS_FAKE");
        if (withFake && std::strcmp(withFake, "1") == 0) arv_enable_interface("Fake");
        GError *e = nullptr;
        camera = id.compare(0, 5, "Fake_") == 0 ? ArvFakeOpen(id.c_str(), &e)
                                                : arv_camera_new(id.empty() ? nullptr : id.c_str(), &e);
        if (camera && ArvReadOffer(camera, &offer) != 0) {
            g_object_unref(camera);
            camera = nullptr;
        }
        if (!camera) {
            std::fprintf(stderr, "lumicor: aravis: %s\n",
                         e ? e->message : "no camera found");
            Ok(e);
            return -1;
        }
        ArvDevice *device = arv_camera_get_device(camera);
        if (ARV_IS_FAKE_DEVICE(device))
            fake = arv_fake_device_get_fake_camera(ARV_FAKE_DEVICE(device));
        lostHandler = g_signal_connect(device, "control-lost", G_CALLBACK(OnControlLost), &lost);
        return 0;
    }

    int SelectCamera(int index) override { return camera && index == 0 ? 0 : -1; }

    int InitCamera() override {
        if (!camera || capturing) return -1;
        GError *e = nullptr;
        // A run that died mid-capture may have left the camera sending.
        arv_camera_stop_acquisition(camera, &e);
        Ok(e);
        if (arv_camera_is_feature_available(camera, "TriggerMode", &e)) arv_camera_clear_triggers(camera, &e);
        Ok(e);
        arv_camera_set_acquisition_mode(camera, ARV_ACQUISITION_MODE_CONTINUOUS, &e);
        return Ok(e) ? 0 : -1;
    }

    int SetVideoFormat(unsigned long f) override { return camera && f == 0 ? 0 : -1; }

    // The program's mode 1 is 320 x 240, which every camera is shown as.
    int SetVideoMode(unsigned long m) override {
        if (!camera || capturing || m >= (unsigned long)kIidcFormat0ModeCount ||
            kIidcFormat0Modes[m].width != FRAME_WIDTH || kIidcFormat0Modes[m].height != FRAME_HEIGHT)
            return -1;
        modeSet = ArvSetMode(camera, &offer, FRAME_WIDTH, FRAME_HEIGHT, &mode) == 0;
        return modeSet ? 0 : -1;
    }

    int SetVideoFrameRate(unsigned long r) override {
        if (!camera || capturing || r >= (unsigned long)kIidcFrameRateCount) return -1;
        GError *e = nullptr;
        // Bounds of which no rate can be true leave the camera's own.
        if (!arv_camera_is_frame_rate_available(camera, &e) || !offer.hasRate) {
            Ok(e);
            return -1;
        }
        double want = IidcFramesPer8s(r) / 8.0, set = ArvPickRate(&offer, want);
        // arv_camera_set_frame_rate turns AcquisitionFrameRateEnable on
        // where the camera has it.
        arv_camera_set_frame_rate(camera, set, &e);
        if (!Ok(e)) return -1;
        rate = r;
        return set == want ? 0 : -1;
    }

    bool HasExposure() {
        GError *e = nullptr;
        bool has = camera && arv_camera_is_exposure_time_available(camera, &e);
        return Ok(e) && has;
    }

    unsigned long FeatureInquire(IidcFeatureRange *range) override {
        *range = IidcFeatureRange{0, 0, 0, 0};
        if (!camera) return 1;
        if (!HasExposure()) return 0;
        GError *e = nullptr;
        double lo = 0, hi = 0;
        arv_camera_get_exposure_time_bounds(camera, &lo, &hi, &e);
        if (!Ok(e)) return 1;
        double steps[2] = {std::ceil(lo / kUsPerShutterStep), std::floor(hi / kUsPerShutterStep)};
        for (double &s : steps) s = s < 1 ? 1 : s > 0xFFFF ? 0xFFFF : s;
        range->present = 1;
        range->manual = 1;
        range->minValue = (unsigned short)steps[0];
        range->maxValue = (unsigned short)steps[1];
        return 0;
    }

    unsigned long FeatureStatus() override {
        if (!HasExposure()) return 1;
        GError *e = nullptr;
        arv_camera_get_exposure_time(camera, &e);
        return Ok(e) ? 0 : 1;
    }

    int FeatureSetAutoMode(int on) override {
        if (!camera) return -1;
        GError *e = nullptr;
        bool hasAuto = arv_camera_is_exposure_auto_available(camera, &e);
        if (!Ok(e) || !hasAuto) return on ? -1 : 0;
        arv_camera_set_exposure_time_auto(camera, on ? ARV_AUTO_CONTINUOUS : ARV_AUTO_OFF, &e);
        return Ok(e) ? 0 : -1;
    }

    int FeatureSetValue(unsigned short value) override {
        if (!HasExposure() || capturing) return -1;
        GError *e = nullptr;
        arv_camera_set_exposure_time(camera, value * kUsPerShutterStep, &e);
        return Ok(e) ? 0 : -1;
    }

    // GenICam's auto features leave their last value in place when
    // switched Off, so Off is all that manual needs here.
    bool AutoOff(const char *feature) {
        GError *e = nullptr;
        bool has = arv_camera_is_feature_available(camera, feature, &e);
        if (!Ok(e) || !has) return true;
        const char *now = arv_camera_get_string(camera, feature, &e);
        if (Ok(e) && now && std::strcmp(now, "Off") == 0) return true;
        arv_camera_set_string(camera, feature, "Off", &e);
        return Ok(e);
    }

    unsigned long SetFeaturesManual() override {
        if (!camera || capturing) return 0;
        unsigned long automatic = 0;
        if (!AutoOff("GainAuto")) automatic |= CAM_FEATURE_GAIN;
        if (!AutoOff("ExposureAuto")) automatic |= CAM_FEATURE_EXPOSURE;
        if (!AutoOff("BalanceWhiteAuto")) automatic |= CAM_FEATURE_WHITE_BALANCE;
        return automatic;
    }

    // What the camera runs in now, whatever the set-up calls managed: the
    // frames' size, layout and rate, and the mode's name.
    bool ReadRunningMode(guint *payload) {
        GError *e = nullptr;
        gint x, y;
        arv_camera_get_region(camera, &x, &y, &width, &height, &e);
        format = arv_camera_get_pixel_format(camera, &e);
        *payload = arv_camera_get_payload(camera, &e);
        if (!Ok(e)) return false;
        const ArvFormat *f = ArvFormatOfCode(format);
        layout = f ? f->pixels : ARV_PIXELS_NONE;
        frameBytes = ArvPixelsFrameBytes(layout, width, height);
        if (!modeSet) {
            mode.factor = 1;
            mode.decimated = 0;
        }
        mode.format = f;
        mode.region = ArvRegion{x, y, width, height};
        fps = ArvReadRate(camera);
        if (width > kArvMostSide || height > kArvMostSide) {
            SayClaimOnce("aravis: the camera says it sends %d x %d; not used", width, height);
            return false;
        }
        if (!f || width <= 0 || height <= 0 || *payload < frameBytes) return false;
        // Chunk data may follow a frame; four frames' worth more cannot be
        // true, and four buffers of it would be gigabytes.
        if (*payload > 4 * frameBytes + (1u << 20)) {
            SayClaimOnce("aravis: the camera says a frame of %d x %d %s takes %u bytes; taken "
                         "as %zu", width, height, f->name, *payload, frameBytes);
            *payload = (guint)frameBytes;
        }
        int unitW, unitH;
        ArvPixelsUnits(layout, &unitW, &unitH);
        if (width % unitW || height % unitH) {
            // Said here, or the start-up's own line would blame the bus.
            std::fprintf(stderr, "lumicor: aravis: the camera runs at %d x %d %s, which the "
                         "program cannot convert, and takes no mode it can (see "
                         "LUMICOR_CAMERA=list)\n", width, height, f->name);
            return false;
        }
        return true;
    }

    // Once, and only where the camera is not what the program asked for.
    void SayMode() {
        double asked = IidcFramesPer8s(rate) / 8.0;
        // A camera without a rate feature runs at its own, which nothing
        // here can read: said as asked.
        double shown = fps > 0 ? fps : asked;
        bool rateAsAsked = std::fabs(shown - asked) < 0.01;
        // Grey frames are said as an IIDC camera's Mono8 mode is, whatever
        // their size.
        bool colour = layout.samples != ARV_SAMPLES_MONO;
        if (modeSaid || (width == FRAME_WIDTH && height == FRAME_HEIGHT && rateAsAsked && colour))
            return;
        modeSaid = true;
        char text[96];
        ArvModeText(&mode, text, sizeof text);
        SayCameraMode(text, shown, width, height);
    }

    int StartImageCapture(int *w, int *h) override {
        if (!camera || capturing) return -1;
        guint payload = 0;
        if (!ReadRunningMode(&payload)) return -1;
        FrameScalerFree(scaler);
        scaler = FrameScalerNew(width, height, FRAME_WIDTH, FRAME_HEIGHT);
        cameraRgb.assign((size_t)width * height * 3, 0);
        if (!scaler) return -1;
        boundMs = IidcGrabBoundMs(rate);
        // Ten of the camera's own periods, when it runs slower than asked.
        if (fps > 0 && 10000.0 / fps > boundMs) boundMs = (int)std::ceil(10000.0 / fps);
        if (fake) fill = ArvFakeFillStart(fake, payload);
        // The stream's receiver takes the packet size in force when it is
        // made; a lossy link keeps many more frames whole in large packets.
        ArvNegotiatePacketSize(camera);
        GError *e = nullptr;
        stream = arv_camera_create_stream(camera, nullptr, nullptr, &e);
        if (!Ok(e) || !stream) return -1;
        for (int i = 0; i < kBuffers; i++)
            arv_stream_push_buffer(stream, arv_buffer_new(payload, nullptr));
        arv_camera_start_acquisition(camera, &e);
        if (!Ok(e)) return -1;
        capturing = true;
        SayMode();
        *w = FRAME_WIDTH;
        *h = FRAME_HEIGHT;
        return 0;
    }

    double FramesPerSecond() override { return capturing ? fps : 0; }

    // A buffer that holds a whole frame of the size and layout set up. The
    // fake leaves the received size unset; its frames are whole when filled.
    bool Whole(ArvBuffer *b) {
        if (arv_buffer_get_status(b) != ARV_BUFFER_STATUS_SUCCESS ||
            arv_buffer_get_payload_type(b) != ARV_BUFFER_PAYLOAD_TYPE_IMAGE)
            return false;
        if (arv_buffer_get_image_width(b) != width || arv_buffer_get_image_height(b) != height ||
            arv_buffer_get_image_pixel_format(b) != format)
            return false;
        size_t size = 0;
        const void *data = arv_buffer_get_data(b, &size);
        return data && (fake || size >= frameBytes);
    }

    // The host stamps a buffer on arrival, on the wall clock.
    void Hold(ArvBuffer *b) {
        if (held) arv_stream_push_buffer(stream, held);
        held = b;
        heldStamp = DriverStampFromWall((long long)(arv_buffer_get_system_timestamp(b) / 1000),
                                        heldStamp);
    }

    // The oldest whole frame within timeoutMs (or, with `newest`, the newest
    // already queued if there is one). Damaged buffers go back unseen.
    // Called on the program's thread: the heartbeat's is Aravis's.
    void CheckControl() {
        if (!lost.load() || gone.load()) return;
        lost = false;
        if (!ArvRegainControl(camera)) gone = true;
    }

    int Grab(int timeoutMs, bool newest) {
        if (!capturing) return CAM_NO_FRAME;
        CheckControl();
        if (gone.load()) return CAM_GONE;
        bool bad = false;
        if (newest) {
            ArvBuffer *got = nullptr;
            while (ArvBuffer *b = arv_stream_try_pop_buffer(stream)) {
                if (!Whole(b)) {
                    bad = true;
                    damagedCount++;
                    arv_stream_push_buffer(stream, b);
                    continue;
                }
                if (got) arv_stream_push_buffer(stream, got);
                got = b;
                wholeCount++;
            }
            if (got) {
                Hold(got);
                return 0;
            }
        }
        gint64 deadline = g_get_monotonic_time() + (gint64)(timeoutMs < 0 ? boundMs : timeoutMs) * 1000;
        for (;;) {
            gint64 left = deadline - g_get_monotonic_time();
            ArvBuffer *b = left > 0 ? arv_stream_timeout_pop_buffer(stream, (guint64)left)
                                    : arv_stream_try_pop_buffer(stream);
            if (!b) break;
            if (Whole(b)) {
                Hold(b);
                wholeCount++;
                return 0;
            }
            bad = true;
            damagedCount++;
            arv_stream_push_buffer(stream, b);
        }
        CheckControl();
        if (gone.load()) return CAM_GONE;
        return bad ? CAM_BAD_FRAMES : CAM_NO_FRAME;
    }

    int PollImage(int timeoutMs) override { return Grab(timeoutMs, false); }

    void FrameCounts(long long *whole, long long *damaged) override {
        *whole = wholeCount;
        *damaged = damagedCount;
    }
    int CaptureNewest(int timeoutMs) override { return Grab(timeoutMs, true); }
    int GrabBoundMs() override { return boundMs; }

    long long FrameTimestamp() override { return held ? heldStamp : 0; }

    long long ClockMicroseconds() override { return DriverMonotonicUs(); }

    void GetRGB(unsigned char *rgb) override {
        if (!rgb || !capturing) return;
        size_t size;
        const void *data = held ? arv_buffer_get_data(held, &size) : nullptr;
        if (!data ||
            ArvPixelsToRgb(layout, (const unsigned char *)data, cameraRgb.data(), width, height) != 0)
            std::fill(cameraRgb.begin(), cameraRgb.end(), 0);
        FrameScalerRun(scaler, cameraRgb.data(), rgb);
    }
};

}  // namespace

IidcBackend *NewAravisBackend(const char *cameraId) { return new AravisBackend(cameraId); }
