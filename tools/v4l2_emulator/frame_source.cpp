// The sensor: a thread that runs while the stream is on, takes each frame
// of the camera model at its delivery time, and puts it into the oldest
// queued buffer as the camera sends it. A frame that finds no queued
// buffer is lost, as uvcvideo drops it, and its sequence number is skipped.
//
// A webcam's habits: its rows are read one after another over most of the
// period (a rolling shutter, and the frame's transfer follows the rows),
// the host stamps a frame when its first packet arrives, and while auto
// exposure with exposure priority has it, a dim scene (the program's
// window is mostly dark) halves its rate for longer exposures. Automatic
// exposure drives the sensor's gain; manual keeps the gain it had.
// The link's faults come from link_faults.h: a lost frame never arrives, a
// damaged one arrives short (its transfer ended early) and marked as an
// error, a late one is stamped and finished late.
#include "tools/v4l2_emulator/webcam.h"

#include "platform/camera_model/camera_model.h"
#include "platform/camera_model/link_faults.h"

#include <pthread.h>
#include <stdlib.h>

#include <vector>

namespace {

const int64_t kFirstPacketNs = 125000;  // one USB 2 microframe after the first row

struct Source {
    pthread_t thread;
    bool running, stopping, timingChanged;
    WebcamMode mode;
} src;

double RateNow() {
    return ControlsSlowInDim() ? src.mode.fps / 2.0 : (double)src.mode.fps;
}

// Called with the lock: the settings come from the controls.
void Settings(CameraModelSettings *s) {
    double fps = RateNow();
    double periodMs = 1000.0 / fps;
    // Manual: the exposure control in 100 us units; automatic, in the dim
    // scene: as long as the period allows.
    double exposureMs = ControlsAuto() ? periodMs * 0.9
                                       : ControlValue(V4L2_CID_EXPOSURE_ABSOLUTE, 100) / 10.0;
    CameraModelSettingsInit(s, src.mode.width, src.mode.height, fps,
                            (unsigned)(exposureMs * 1000.0 / 20.0 + 0.5));
    double rollingMs = WebcamProfileNow()->rollingFraction * periodMs;
    s->readoutMs = rollingMs;
    const char *set = getenv("LUMICOR_SIM_ROLLING_MS");
    if (!set || !*set) s->sensor.rollingMs = rollingMs;
}

int64_t NowNs() { return CameraModelNowNs(); }

// The model is made and freed without the lock: it opens a display
// connection and starts a thread of its own.
CameraModel *NewModel() {
    CameraModelSettings s;
    WebcamLock();
    Settings(&s);
    src.timingChanged = false;
    double gain = ControlsGainFactor();
    WebcamUnlock();
    CameraModel *m = CameraModelNew(&s);
    CameraModelSetGain(m, gain);
    return m;
}

void *Run(void *) {
    LinkFaults link = LinkFaultsFromEnv();
    CameraModel *model = NewModel();
    const CameraModelSettings *s = CameraModelGetSettings(model);
    std::vector<uint8_t> rgb((size_t)s->width * s->height * 3);
    uint32_t sequence = 0;
    WebcamLock();
    FaultStreamStarted(NowNs());
    int64_t k = CameraModelFrameAt(model, NowNs());
    while (!src.stopping) {
        if (src.timingChanged) {
            WebcamUnlock();
            CameraModelFree(model);
            model = NewModel();
            s = CameraModelGetSettings(model);
            WebcamLock();
            k = CameraModelFrameAt(model, NowNs());
            continue;
        }
        int64_t periodNs = (int64_t)(s->periodMs * 1e6);
        int64_t readoutNs = (int64_t)(1e6 * (s->readoutMs > s->sensor.rollingMs ? s->readoutMs
                                                                                : s->sensor.rollingMs));
        LinkFate fate = LinkFaultsFate(&link, k);
        int64_t late = fate == kLinkLate ? LinkFaultsLateNs(k, periodNs) : 0;
        int64_t due = CameraModelDeliveryNs(model, k) + late;
        if (NowNs() < due && !WebcamGone()) {
            WebcamWait(due);
            continue;
        }
        if (FaultGone(NowNs())) {
            // Unplugged: every waiter wakes to find the camera gone.
            WebcamSignal(true);
            WebcamWake();
            while (!src.stopping) WebcamWait(-1);
            break;
        }
        int automatic = ControlsAuto();
        CameraModelSetAutoGain(model, automatic);
        uint8_t *data = nullptr;
        size_t room = 0;
        int index = fate == kLinkLost ? -1 : BufferTakeQueued(&data, &room);
        if (index < 0) {
            k++;
            sequence++;
            continue;
        }
        WebcamUnlock();
        CameraModelRender(model, k, rgb.data());
        size_t n = EncodeFrame(src.mode.fourcc, rgb.data(), s->width, s->height, data, room);
        WebcamLock();
        bool damaged = fate == kLinkDamaged || n == 0;
        if (fate == kLinkDamaged) n /= 2;
        if (automatic) ControlsSetGainFactor(CameraModelGain(model));
        int64_t stamp = CameraModelDeliveryNs(model, k) - readoutNs + kFirstPacketNs + late;
        BufferFinish(index, n, damaged, stamp, sequence);
        k++;
        sequence++;
    }
    WebcamUnlock();
    CameraModelFree(model);
    return nullptr;
}

}  // namespace

void SourceStart(const WebcamMode *m) {
    if (src.running) return;
    src.mode = *m;
    src.stopping = false;
    src.timingChanged = false;
    src.running = pthread_create(&src.thread, nullptr, Run, nullptr) == 0;
}

void SourceStop(void) {
    WebcamLock();
    if (!src.running) {
        WebcamUnlock();
        return;
    }
    src.stopping = true;
    WebcamWake();
    WebcamUnlock();
    pthread_join(src.thread, nullptr);
    WebcamLock();
    src.running = false;
    WebcamUnlock();
}

void SourceTimingChanged(void) {
    if (src.running) src.timingChanged = true;
    WebcamWake();
}

// A program that ends without closing the camera leaves the thread running
// into the exit; it stops before the libraries it uses are torn down.
__attribute__((destructor)) static void StopAtExit(void) { SourceStop(); }
