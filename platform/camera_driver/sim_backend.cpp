// A simulated camera pointed at the program's own window, so the program
// runs, and is tested, without a camera. It accepts the set-up calls of a
// format 0 camera and takes its frames from the camera model: a free-running
// sensor with exposure and readout, looking at the window as a display
// shows it. Finished frames wait in a ring of four, like a driver's DMA
// ring; when the ring is full the camera's new frames are lost and the
// oldest stay. The configured control is the shutter (the exposure).
// Over a lossy link (LUMICOR_SIM_FRAMES_LOST / _DAMAGED / _LATE) some frames
// never reach the ring, some reach it cut short (a grab hands those back
// unseen, as the dc1394 backend does with what libdc1394 flags corrupt),
// and some reach it late.
// It runs at the rate the program asks for (30 frames/s), or at the nominal
// rate LUMICOR_SIM_FPS gives (a camera whose only mode is 3.75 frames/s,
// say), and then says so as any camera does that runs other than asked.
#include "platform/camera_driver/iidc_backend.h"

#include "platform/camera_model/camera_model.h"
#include "platform/camera_model/link_faults.h"
#include "platform/camera_driver/1394Camera.h"
#include "platform/camera_driver/dc1394/iidc_mode_choice.h"
#include "platform/camera_driver/iidc_codes.h"
#include "platform/camera_driver/mode_line.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const int kRingFrames = 4;

// The colour coding of each format 0 mode, by mode code (see iidc_codes.h).
const IidcCoding kFormat0Codings[kIidcFormat0ModeCount] = {
    IIDC_YUV444, IIDC_YUV422, IIDC_YUV411, IIDC_YUV422, IIDC_RGB8, IIDC_MONO8, IIDC_MONO16,
};

// The camera's own nominal rate from the environment, or 0: none, it runs
// at what the rate code asks. IIDC's slowest rate is 1.875; slower ones
// play cameras too slow for any IIDC mode, down to ones too slow for a
// recording.
double NominalRateFromEnv() {
    double fps = 0;
    ModelSettingNumber("LUMICOR_SIM_FPS", &fps, 0.1, 240.0);
    return fps;
}

struct Slot {
    std::vector<uint8_t> rgb;
    long long stampUs = 0;
    bool damaged = false;  // cut short on the link: never handed out
};

struct SimBackend : IidcBackend {
    bool paced;
    unsigned long mode = 1;  // format 0 mode 1 until told otherwise
    unsigned long rate = 4;  // 30 frames per second
    double ownRate = NominalRateFromEnv();  // 0: the rate code's
    unsigned shutter = 500;
    bool autoGain = true;    // as the camera powers up
    bool capturing = false;
    int width = 0, height = 0;
    CameraModel *model = nullptr;
    LinkFaults link = LinkFaultsFromEnv();

    std::mutex lock;
    std::condition_variable changed;
    bool stopping = false;
    Slot slots[kRingFrames];
    std::deque<int> ready;   // finished frames, oldest first
    std::vector<int> empty;  // slots the camera may fill
    int held = -1;           // the frame the program took last
    long long wholeCount = 0, damagedCount = 0;  // frames that reached the ring
    std::thread sensor;

    explicit SimBackend(bool p) : paced(p) {}

    ~SimBackend() override {
        if (sensor.joinable()) {
            {
                std::lock_guard<std::mutex> g(lock);
                stopping = true;
            }
            changed.notify_all();
            sensor.join();
        }
        CameraModelFree(model);
    }

    int CheckLink() override { return 0; }
    int SelectCamera(int index) override { return index == 0 ? 0 : -1; }
    int InitCamera() override { return 0; }
    int SetVideoFormat(unsigned long format) override { return format == 0 ? 0 : -1; }

    int SetVideoMode(unsigned long m) override {
        if (capturing || m >= (unsigned long)kIidcFormat0ModeCount) return -1;
        mode = m;
        return 0;
    }

    int SetVideoFrameRate(unsigned long r) override {
        if (capturing || r >= (unsigned long)kIidcFrameRateCount) return -1;
        rate = r;
        return 0;
    }

    // The shutter: always manual here, the range of IIDC's 12-bit value.
    unsigned long FeatureInquire(IidcFeatureRange *range) override {
        *range = IidcFeatureRange{1, 1, 1, 4095};
        return 0;
    }
    unsigned long FeatureStatus() override { return 0; }
    int FeatureSetAutoMode(int on) override { return on ? -1 : 0; }
    int FeatureSetValue(unsigned short value) override {
        if (capturing) return -1;
        shutter = value;
        return 0;
    }

    // The gain is the one feature that changes the picture on its own; the
    // sensor thread reads it, so the model keeps it.
    unsigned long SetFeaturesManual() override {
        std::lock_guard<std::mutex> g(lock);
        autoGain = false;
        if (model) CameraModelSetAutoGain(model, 0);
        return 0;
    }

    double AskedRate() const { return IidcFramesPer8s(rate) / 8.0; }
    double FramesPerSecond() override { return ownRate > 0 ? ownRate : AskedRate(); }
    // How long a grab waits for a frame: ten of the camera's own periods.
    int GrabBoundMs() override { return (int)(10 * 1000.0 / FramesPerSecond()); }

    int StartImageCapture(int *w, int *h) override {
        if (capturing) return -1;
        width = kIidcFormat0Modes[mode].width;
        height = kIidcFormat0Modes[mode].height;
        CameraModelSettings s;
        CameraModelSettingsInit(&s, width, height, FramesPerSecond(), shutter);
        model = CameraModelNew(&s);
        CameraModelSetAutoGain(model, autoGain);
        for (int i = 0; i < kRingFrames; i++) {
            slots[i].rgb.assign((size_t)width * height * 3, 0);
            empty.push_back(i);
        }
        capturing = true;
        if (FramesPerSecond() != AskedRate()) {
            char name[64];
            IidcModeName(0, (int)mode, width, height, kFormat0Codings[mode], name, sizeof name);
            SayCameraMode(name, FramesPerSecond(), width, height);
        }
        if (paced) sensor = std::thread(&SimBackend::Run, this);
        *w = width;
        *h = height;
        return 0;
    }

    // The camera's side: every frame is finished at its delivery time and
    // goes into an empty slot, or is lost when there is none.
    void Run() {
        int64_t k = CameraModelFrameAt(model, CameraModelNowNs());
        std::unique_lock<std::mutex> g(lock);
        for (;; k++) {
            int64_t due = CameraModelDeliveryNs(model, k);
            auto when = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(due));
            if (changed.wait_until(g, when, [this] { return stopping; })) return;
            LinkFate fate = LinkFaultsFate(&link, k);
            if (fate == kLinkLate) {
                // The host gets it late, and stamps it when it does.
                int64_t periodNs = (int64_t)(CameraModelGetSettings(model)->periodMs * 1e6);
                auto late = when + std::chrono::nanoseconds(LinkFaultsLateNs(k, periodNs));
                if (changed.wait_until(g, late, [this] { return stopping; })) return;
            }
            if (fate == kLinkLost || empty.empty()) continue;
            int slot = empty.back();
            empty.pop_back();
            g.unlock();
            // Stamped on arrival, as a driver stamps a finished transfer.
            long long stamp = CameraModelNowNs() / 1000;
            CameraModelRender(model, k, slots[slot].rgb.data());
            // What a short transfer leaves: the rest of the buffer is
            // whatever the ring held, here nothing.
            if (fate == kLinkDamaged) {
                size_t whole = slots[slot].rgb.size();
                std::memset(slots[slot].rgb.data() + whole / 2, 0, whole - whole / 2);
            }
            g.lock();
            slots[slot].stampUs = stamp;
            slots[slot].damaged = fate == kLinkDamaged;
            (fate == kLinkDamaged ? damagedCount : wholeCount)++;
            ready.push_back(slot);
            changed.notify_all();
        }
    }

    // Hands the held frame back and holds `slot` instead. Holds lock.
    void Take(int slot) {
        if (held >= 0) empty.push_back(held);
        held = slot;
    }

    // Without pacing the camera makes a frame of what the window shows the
    // moment it is asked.
    int Unpaced() {
        std::lock_guard<std::mutex> g(lock);
        int slot = empty.back();
        empty.pop_back();
        CameraModelRenderNow(model, slots[slot].rgb.data());
        slots[slot].stampUs = CameraModelNowNs() / 1000;
        Take(slot);
        return 0;
    }

    int PollImage(int timeoutMs) override {
        if (!capturing) return -1;
        if (!paced) return Unpaced();
        std::unique_lock<std::mutex> g(lock);
        int ms = timeoutMs < 0 ? GrabBoundMs() : timeoutMs;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        bool damaged = false;
        for (;;) {
            if (!changed.wait_until(g, deadline, [this] { return !ready.empty(); }))
                return damaged ? CAM_BAD_FRAMES : CAM_NO_FRAME;
            int slot = ready.front();
            ready.pop_front();
            if (!slots[slot].damaged) {
                Take(slot);
                return 0;
            }
            empty.push_back(slot);
            damaged = true;
        }
    }

    int CaptureNewest(int timeoutMs) override {
        if (!capturing) return -1;
        if (!paced) return Unpaced();
        bool damaged = false;
        {
            // The newest whole frame queued, if any; the rest go back.
            std::lock_guard<std::mutex> g(lock);
            int newest = -1;
            while (!ready.empty()) {
                int slot = ready.front();
                ready.pop_front();
                if (slots[slot].damaged) {
                    damaged = true;
                    empty.push_back(slot);
                    continue;
                }
                if (newest >= 0) empty.push_back(newest);
                newest = slot;
            }
            if (newest >= 0) {
                Take(newest);
                return 0;
            }
        }
        int r = PollImage(timeoutMs);
        return r == CAM_NO_FRAME && damaged ? CAM_BAD_FRAMES : r;
    }

    long long FrameTimestamp() override {
        std::lock_guard<std::mutex> g(lock);
        return held >= 0 ? slots[held].stampUs : 0;
    }

    void FrameCounts(long long *whole, long long *damaged) override {
        std::lock_guard<std::mutex> g(lock);
        *whole = wholeCount;
        *damaged = damagedCount;
    }

    long long ClockMicroseconds() override { return CameraModelNowNs() / 1000; }

    void GetRGB(unsigned char *rgb) override {
        if (!rgb || !capturing) return;
        std::lock_guard<std::mutex> g(lock);
        if (held >= 0)
            std::memcpy(rgb, slots[held].rgb.data(), slots[held].rgb.size());
        else
            std::memset(rgb, 0, (size_t)width * height * 3);
    }
};

}  // namespace

IidcBackend *NewSimBackend(bool paced) { return new SimBackend(paced); }
