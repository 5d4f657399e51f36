// A real IIDC camera through libdc1394-2. The program asks for format 0
// mode 1 (320 x 240 YUV 4:2:2) at rate code 4 (30 frames/s); a camera that
// offers it runs in it, one that does not runs in the mode the choice in
// iidc_mode_choice.h picks from what it offers, and its frames reach the
// program as 320 x 240 RGB all the same (dc1394_frame.h).
//
// Everything here must survive a machine with no 1394 hardware at all: any
// step may find nothing, and the destructor runs whatever happened before.
#include "platform/camera_driver/iidc_backend.h"

#include "platform/camera_driver/1394Camera.h"
#include "platform/camera_driver/dc1394/dc1394_features.h"
#include "platform/camera_driver/dc1394/dc1394_frame.h"
#include "platform/camera_driver/dc1394/dc1394_guid.h"
#include "platform/camera_driver/dc1394/dc1394_log.h"
#include "platform/camera_driver/dc1394/dc1394_modes.h"
#include "platform/camera_driver/driver_clock.h"
#include "platform/camera_driver/frame_scaler.h"
#include "platform/camera_driver/iidc_codes.h"
#include "platform/camera_driver/mode_line.h"

#include <dc1394/dc1394.h>

#include <poll.h>

#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const uint32_t kDmaBuffers = 4;

int Ok(dc1394error_t err) { return err == DC1394_SUCCESS ? 0 : -1; }

long long MonotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

struct Dc1394Backend : IidcBackend {
    dc1394_t *bus = nullptr;
    dc1394camera_list_t *list = nullptr;
    dc1394camera_t *camera = nullptr;
    HeldFrame held;   // the last good frame
    long long wholeCount = 0, damagedCount = 0;
    long long silentSinceMs = 0;  // the last good frame, or the camera last asked
    bool capturing = false;
    bool gone = false;   // the camera stopped answering: no call goes to it again
    std::string guid;    // empty: the first camera
    int guidIndex = -1;  // where that camera is in the list
    int index = 0;
    unsigned long format = 0;
    // What the program asked for, and what the camera was put in.
    unsigned long wantMode = 1, wantRate = 4;
    int modeSet = -1;    // format 0 mode written as asked, or -1
    bool picked = false;
    IidcOffer offers[kDc1394MaxOffers];
    int offerCount = 0;
    IidcPick pick;
    Dc1394Running running;  // what the camera runs in since capture started
    FrameScaler *scaler = nullptr;
    dc1394feature_info_t feature;

    explicit Dc1394Backend(const char *g) : guid(g ? g : "") {
        std::memset(&feature, 0, sizeof feature);
        std::memset(&running, 0, sizeof running);
        std::memset(&pick, 0, sizeof pick);
        feature.id = kDc1394ControlFeature;
    }

    ~Dc1394Backend() override { Release(); }

    // Stopping transmission and capture hands the isochronous channel and
    // bandwidth back to the bus; without that the next run cannot start.
    void Release() {
        held.valid = false;
        FrameScalerFree(scaler);
        scaler = nullptr;
        if (camera && capturing) {
            if (!gone) dc1394_video_set_transmission(camera, DC1394_OFF);
            dc1394_capture_stop(camera);
        }
        capturing = false;
        gone = false;
        if (camera) dc1394_camera_free(camera);
        camera = nullptr;
        if (list) dc1394_camera_free_list(list);
        list = nullptr;
        if (bus) dc1394_free(bus);
        bus = nullptr;
    }

    int CheckLink() override {
        Release();
        Dc1394LogOnce();
        bus = dc1394_new();
        if (!bus) return -1;
        if (dc1394_camera_enumerate(bus, &list) != DC1394_SUCCESS || !list) return -1;
        if (!guid.empty()) {
            guidIndex = Dc1394FindGuid(list, guid.c_str());
            return guidIndex >= 0 ? 0 : -1;
        }
        return list->num >= 1 ? 0 : -1;
    }

    // Named by GUID, the camera is the only one there is to select.
    int SelectCamera(int i) override {
        if (!list || i < 0 || (uint32_t)i >= list->num) return -1;
        if (!guid.empty() && (i != 0 || guidIndex < 0)) return -1;
        index = guid.empty() ? i : guidIndex;
        return 0;
    }

    int InitCamera() override {
        if (!list || capturing || (uint32_t)index >= list->num) return -1;
        if (camera) dc1394_camera_free(camera);
        camera = dc1394_camera_new(bus, list->ids[index].guid);
        if (!camera) return -1;
        // A run that died mid-capture may have left the camera sending, and
        // another program may have left it waiting for an external trigger,
        // when it sends nothing at all.
        dc1394_video_set_transmission(camera, DC1394_OFF);
        dc1394_external_trigger_set_power(camera, DC1394_OFF);
        offerCount = Dc1394ReadOffers(camera, offers, kDc1394MaxOffers);
        if (offerCount < 0) offerCount = 0;
        modeSet = -1;
        picked = false;
        return Ok(dc1394_video_set_iso_speed(camera, DC1394_ISO_SPEED_400));
    }

    int SetVideoFormat(unsigned long f) override {
        // Only format 0 has a mode table here; the program uses nothing else.
        if (f != 0) return -1;
        format = f;
        return 0;
    }

    bool Offered(unsigned long mode) const {
        for (int i = 0; i < offerCount; i++)
            if (offers[i].format == 0 && (unsigned long)offers[i].mode == mode) return true;
        return false;
    }

    // A mode the camera offers is written as asked, as the rate will be;
    // one it does not is never written: the rate's turn picks another.
    int SetVideoMode(unsigned long mode) override {
        if (!camera || format != 0 || mode >= (unsigned long)kIidcFormat0ModeCount) return -1;
        wantMode = mode;
        picked = false;
        modeSet = -1;
        if (!Offered(mode)) return 0;
        dc1394video_mode_t m = Dc1394VideoMode(0, (int)mode), now;
        if (dc1394_video_set_mode(camera, m) != DC1394_SUCCESS ||
            dc1394_video_get_mode(camera, &now) != DC1394_SUCCESS || now != m)
            return -1;
        modeSet = (int)mode;
        return 0;
    }

    int SetVideoFrameRate(unsigned long r) override {
        if (!camera || r >= (unsigned long)kIidcFrameRateCount) return -1;
        wantRate = r;
        return Pick();
    }

    // The best offer the camera takes. One that fails to set, or reads back
    // otherwise, is left out and the next best tried.
    int Pick() {
        IidcOffer left[kDc1394MaxOffers];
        int n = offerCount;
        std::memcpy(left, offers, sizeof(IidcOffer) * (size_t)n);
        picked = false;
        while (IidcChooseMode(left, n, (int)wantMode, (int)wantRate, &pick) >= 0) {
            const IidcOffer &o = left[pick.offer];
            bool setAlready = o.format == 0 && o.mode == modeSet;
            if (Dc1394ApplyPick(camera, &o, &pick, setAlready) == 0) {
                picked = true;
                return 0;
            }
            left[pick.offer] = left[--n];
            modeSet = -1;
        }
        return -1;
    }

    double Fps() const {
        if (capturing && running.framesPerSecond > 0) return running.framesPerSecond;
        if (picked && pick.framesPerSecond > 0) return pick.framesPerSecond;
        return IidcRateOfCode((int)wantRate);
    }

    double FramesPerSecond() override { return capturing ? running.framesPerSecond : 0; }

    // Ten frame periods at the rate the camera really runs at.
    int GrabBoundMs() override { return (int)(10 * 1000.0 / Fps()); }

    unsigned long FeatureInquire(IidcFeatureRange *range) override {
        return camera ? Dc1394ControlInquire(camera, &feature, range) : 1;
    }

    unsigned long FeatureStatus() override {
        return camera ? Dc1394ControlStatus(camera, &feature) : 1;
    }

    int FeatureSetAutoMode(int on) override {
        return camera ? Dc1394ControlSetAuto(camera, on) : -1;
    }

    int FeatureSetValue(unsigned short value) override {
        return camera ? Dc1394ControlSetValue(camera, value) : -1;
    }

    unsigned long SetFeaturesManual() override {
        return camera ? Dc1394FeaturesManual(camera) : 0;
    }

    int StartImageCapture(int *w, int *h) override {
        if (!camera || capturing) return -1;
        if (!picked) Pick();
        // Ask the camera what it runs in rather than trusting what was set:
        // the frames converted must be the frames that arrive. A camera that
        // took none of the modes it offers may still run in one we can show.
        if (Dc1394ReadRunning(camera, &running) != 0 ||
            !IidcCodingShown(running.coding, running.format)) {
            // Said here, or the start-up's own line would blame the bus.
            if (!picked)
                std::fprintf(stderr, "lumicor: iidc: %s %s runs in no mode the program can "
                             "take (see LUMICOR_CAMERA=list)\n",
                             camera->vendor ? camera->vendor : "",
                             camera->model ? camera->model : "");
            return -1;
        }
        // The registers are the camera's claim: a region its coding's
        // conversion cannot take (an odd width in YUV 4:2:2, an odd mosaic)
        // or no region at all is not run.
        bool pairs = running.coding == IIDC_YUV422 ||
                     (running.coding == IIDC_RAW8 && running.filterKnown);
        if (running.width < 1 || running.height < 1 || running.width > 65535 ||
            running.height > 65535 || (running.coding == IIDC_YUV411 && running.width % 4) ||
            (pairs && running.width % 2) ||
            (running.coding == IIDC_RAW8 && running.filterKnown && running.height % 2)) {
            char name[96];
            IidcModeName(running.format, running.mode, (int)running.width, (int)running.height,
                         running.coding, name, sizeof name);
            std::fprintf(stderr, "lumicor: iidc: the camera runs at %s, which the program "
                         "cannot convert (see LUMICOR_CAMERA=list)\n", name);
            return -1;
        }
        scaler = FrameScalerNew((int)running.width, (int)running.height, FRAME_WIDTH, FRAME_HEIGHT);
        if (!scaler) return -1;
        if (dc1394_capture_setup(camera, kDmaBuffers, DC1394_CAPTURE_FLAGS_DEFAULT) !=
            DC1394_SUCCESS)
            return -1;
        capturing = true;
        silentSinceMs = MonotonicMs();
        if (dc1394_video_set_transmission(camera, DC1394_ON) != DC1394_SUCCESS) return -1;
        bool asAsked = running.format == 0 && running.mode == 1 && running.framesPerSecond == 30;
        if (!asAsked) {
            char name[96];
            IidcModeName(running.format, running.mode, (int)running.width, (int)running.height,
                         running.coding, name, sizeof name);
            SayCameraMode(name, running.framesPerSecond, (int)running.width, (int)running.height);
        }
        *w = FRAME_WIDTH;
        *h = FRAME_HEIGHT;
        return 0;
    }

    // libdc1394's WAIT policy has no timeout: a camera that sends nothing
    // would hold the caller for ever. Its capture descriptor becomes
    // readable when a frame is ready, so wait on that and only then dequeue.
    bool FrameReady(int timeoutMs) {
        int fd = dc1394_capture_get_fileno(camera);
        if (fd < 0) return false;
        pollfd p = {fd, POLLIN, 0};
        int n;
        do n = poll(&p, 1, timeoutMs);
        while (n < 0 && errno == EINTR);
        return n > 0;
    }

    // A camera that sends nothing may be stalled or gone; only a register
    // read tells which.
    bool Answers() {
        dc1394switch_t on;
        return dc1394_video_get_transmission(camera, &on) == DC1394_SUCCESS;
    }

    // The camera is asked once per grab bound of silence, whether one grab
    // waited that long or many short ones (the live view's) found nothing:
    // short polls come many times a frame, and a register read at each
    // would load the bus.
    void AskIfSilent() {
        long long now = MonotonicMs();
        if (now - silentSinceMs < GrabBoundMs()) return;
        silentSinceMs = now;
        if (!Answers()) gone = true;
    }

    // The oldest good frame, if one comes within timeoutMs. Every frame goes
    // back to the ring at once, a good one after it is copied out; damaged
    // ones (short, or failed transfers) are not looked at. A grab that gets
    // nothing leaves the last frame readable.
    int Dequeue(int timeoutMs) {
        if (gone) return CAM_GONE;
        long long deadline = MonotonicMs() + timeoutMs;
        bool damaged = false;
        for (;;) {
            long long left = deadline - MonotonicMs();
            if (!FrameReady(left > 0 ? (int)left : 0)) {
                AskIfSilent();
                return gone ? CAM_GONE : damaged ? CAM_BAD_FRAMES : CAM_NO_FRAME;
            }
            dc1394video_frame_t *next = nullptr;
            dc1394error_t err = dc1394_capture_dequeue(camera, DC1394_CAPTURE_POLICY_POLL, &next);
            if (!next && err != DC1394_SUCCESS) {
                // A ring that can no longer be refilled fails every dequeue.
                if (!Answers()) gone = true;
                if (gone) return CAM_GONE;
                return damaged ? CAM_BAD_FRAMES : CAM_NO_FRAME;
            }
            if (!next) {
                // Woken with no frame. On juju the kernel queues a bus-reset
                // event on every open descriptor; the dequeue reads and drops
                // it. On USB a later buffer of the ring may finish before the
                // one due, and the descriptor stays readable until that one
                // comes. Neither says the camera stopped: the wait goes on for
                // the rest of its bound, pausing so as never to spin on a
                // descriptor that stays readable.
                if (deadline - MonotonicMs() <= 0) {
                    AskIfSilent();
                    return gone ? CAM_GONE : damaged ? CAM_BAD_FRAMES : CAM_NO_FRAME;
                }
                timespec pause = {0, 1000000};
                nanosleep(&pause, nullptr);
                continue;
            }
            if (err != DC1394_SUCCESS || dc1394_capture_is_frame_corrupt(camera, next)) {
                // A transfer that failed outright, or a frame cut short.
                if (dc1394_capture_enqueue(camera, next) != DC1394_SUCCESS || !Answers()) {
                    gone = true;
                    return CAM_GONE;
                }
                damaged = true;
                damagedCount++;
                continue;
            }
            HeldFrameKeep(&held, next);
            wholeCount++;
            silentSinceMs = MonotonicMs();
            // Handing the frame back can fail only when the camera went
            // away; the copy is still good.
            if (dc1394_capture_enqueue(camera, next) != DC1394_SUCCESS) gone = true;
            return 0;
        }
    }

    int PollImage(int timeoutMs) override {
        if (!capturing) return CAM_NO_FRAME;
        return Dequeue(timeoutMs < 0 ? GrabBoundMs() : timeoutMs);
    }

    int CaptureNewest(int timeoutMs) override {
        if (!capturing) return CAM_NO_FRAME;
        // Whatever waits in the ring is older than what the camera sends
        // next; take it all and keep the last.
        int got = -1;
        int r;
        while ((r = Dequeue(0)) == 0) got = 0;
        if (got == 0) return 0;
        return r == CAM_GONE ? r : PollImage(timeoutMs);
    }

    long long FrameTimestamp() override { return held.valid ? held.stamp : 0; }

    void FrameCounts(long long *whole, long long *damaged) override {
        *whole = wholeCount;
        *damaged = damagedCount;
    }

    long long ClockMicroseconds() override { return DriverMonotonicUs(); }

    void GetRGB(unsigned char *rgb) override {
        if (!rgb || !capturing) return;
        HeldFrameToProgram(&held, scaler, running.width, running.height, running.filterKnown,
                           running.filter, rgb);
    }
};

}  // namespace

IidcBackend *NewDc1394Backend(const char *guid) { return new Dc1394Backend(guid); }
