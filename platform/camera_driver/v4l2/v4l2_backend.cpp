// A V4L2 camera (a UVC webcam, mostly) through libv4l2, which converts what
// the camera sends (YUYV, MJPEG and the rest) to RGB24 with libv4lconvert.
// The program's IIDC settings map onto V4L2: format 0 mode 1 and rate code
// 4 ask for 320 x 240 at 30 frames/s, which the camera runs in where it
// offers it; otherwise the smallest size that covers it at 30 (v4l2_modes.h),
// scaled by the driver layer's one scaler, and one line says so. The
// shutter is the exposure time (v4l2_controls.h).
//
// Faults said as the other backends say theirs: a camera unplugged mid-run
// is gone at its first ENODEV (the program says it was disconnected); a
// busy one (another program streams from it) fails the capture's start
// (the program says it is in use); one with nothing libv4lconvert can
// convert is named on standard error and not found.
#include "platform/camera_driver/iidc_backend.h"

#include "platform/camera_driver/1394Camera.h"
#include "platform/camera_driver/driver_clock.h"
#include "platform/camera_driver/frame_scaler.h"
#include "platform/camera_driver/iidc_codes.h"
#include "platform/camera_driver/mode_line.h"
#include "platform/camera_driver/v4l2/v4l2_controls.h"
#include "platform/camera_driver/v4l2/v4l2_device.h"
#include "platform/camera_driver/v4l2/v4l2_modes.h"
#include "platform/camera_driver/v4l2/v4l2_stream.h"

#include <errno.h>
#include <libv4l2.h>
#include <linux/videodev2.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct V4l2Backend : IidcBackend {
    std::string path;  // empty: the first capture device
    char opened[64] = "";
    int fd = -1;
    V4l2Offer offers[kV4l2MaxOffers];
    int offerCount = 0;
    int wantW = 320, wantH = 240;
    double wantFps = 30;
    bool applied = false, busy = false;
    V4l2Running running;
    V4l2Stream stream;
    bool capturing = false;

    explicit V4l2Backend(const char *p) : path(p ? p : "") {
        std::memset(&running, 0, sizeof running);
        std::memset(&stream, 0, sizeof stream);
        stream.fd = -1;
    }

    ~V4l2Backend() override { Release(); }

    void Release() {
        if (capturing) V4l2StreamStop(&stream);
        capturing = false;
        if (fd >= 0) v4l2_close(fd);
        fd = -1;
        applied = busy = false;
    }

    int CheckLink() override {
        Release();
        if (path.empty()) {
            fd = V4l2OpenFirst(opened, sizeof opened);
            if (fd < 0) {
                std::fprintf(stderr, "lumicor: v4l2: no video capture device found\n");
                return -1;
            }
        } else {
            std::snprintf(opened, sizeof opened, "%s", path.c_str());
            fd = V4l2OpenCapture(opened);
            if (fd < 0) {
                std::fprintf(stderr, "lumicor: v4l2: %s: %s\n", opened,
                             errno == ENODEV ? "not a video capture device" : std::strerror(errno));
                return -1;
            }
        }
        int listed = 0;
        offerCount = V4l2ReadOffers(fd, offers, kV4l2MaxOffers, &listed);
        if (offerCount == 0) {
            char card[64];
            V4l2CardName(fd, card, sizeof card);
            // Sizes it listed and none of them true were said one by one.
            if (listed)
                std::fprintf(stderr, "lumicor: v4l2: %s, %s, lists no frame size that can be "
                             "true\n", opened, card);
            else
                std::fprintf(stderr, "lumicor: v4l2: %s, %s, sends no format the program can "
                             "convert to RGB\n", opened, card);
            Release();
            return -1;
        }
        return 0;
    }

    int SelectCamera(int index) override { return fd >= 0 && index == 0 ? 0 : -1; }
    int InitCamera() override { return fd >= 0 && !capturing ? 0 : -1; }
    int SetVideoFormat(unsigned long f) override { return fd >= 0 && f == 0 ? 0 : -1; }

    int SetVideoMode(unsigned long mode) override {
        if (fd < 0 || capturing || mode >= (unsigned long)kIidcFormat0ModeCount) return -1;
        wantW = kIidcFormat0Modes[mode].width;
        wantH = kIidcFormat0Modes[mode].height;
        return Apply();
    }

    int SetVideoFrameRate(unsigned long r) override {
        if (fd < 0 || capturing || r >= (unsigned long)kIidcFrameRateCount) return -1;
        wantFps = IidcFramesPer8s(r) / 8.0;
        return Apply();
    }

    // The pick for what the program asked so far, set on the camera.
    int Apply() {
        V4l2Pick pick;
        if (V4l2ChooseMode(offers, offerCount, wantW, wantH, wantFps, &pick) < 0) return -1;
        const V4l2Offer &o = offers[pick.offer];
        int r = V4l2ApplyMode(fd, o.width, o.height, pick.framesPerSecond);
        busy = r == -EBUSY;
        applied = r == 0;
        return applied && o.width == wantW && o.height == wantH &&
                       std::fabs(pick.framesPerSecond - wantFps) < 1e-6 ? 0 : -1;
    }

    unsigned long FeatureInquire(IidcFeatureRange *range) override {
        if (fd < 0) return 1;
        return V4l2ExposureRange(fd, range) == 0 ? 0 : 1;
    }
    unsigned long FeatureStatus() override { return fd >= 0 && V4l2ExposureRead(fd) == 0 ? 0 : 1; }
    int FeatureSetAutoMode(int on) override { return fd >= 0 ? V4l2ExposureAuto(fd, on) : -1; }
    int FeatureSetValue(unsigned short value) override {
        return fd >= 0 && !capturing ? V4l2ExposureSet(fd, value) : -1;
    }

    unsigned long SetFeaturesManual() override {
        return fd >= 0 && !capturing ? V4l2FeaturesManual(fd) : 0;
    }

    double FramesPerSecond() override { return capturing ? running.framesPerSecond : 0; }

    // The line the program's users read when the camera runs in anything
    // but 320 x 240 YUV 4:2:2 at 30 frames/s.
    void SayMode() {
        bool asked = running.fourcc == V4L2_PIX_FMT_YUYV && running.sentWidth == 320 &&
                     running.sentHeight == 240 && std::fabs(running.framesPerSecond - 30) < 1e-6;
        if (asked) return;
        char name[8], mode[64];
        V4l2FormatName(running.fourcc, name);
        std::snprintf(mode, sizeof mode, "%d x %d %s", running.sentWidth, running.sentHeight, name);
        SayCameraMode(mode, running.framesPerSecond, running.width, running.height);
    }

    int StartImageCapture(int *w, int *h) override {
        if (fd < 0 || capturing) return -1;
        if (!applied && !busy) Apply();
        if (!applied) return -1;
        if (V4l2ReadRunning(fd, &running) != 0 || running.delivered != V4L2_PIX_FMT_RGB24 ||
            running.width <= 0 || running.height <= 0)
            return -1;
        if (V4l2StreamStart(&stream, fd, running.width, running.height,
                            running.framesPerSecond) != 0) {
            V4l2StreamStop(&stream);
            return -1;
        }
        capturing = true;
        SayMode();
        *w = FRAME_WIDTH;
        *h = FRAME_HEIGHT;
        return 0;
    }

    int PollImage(int timeoutMs) override {
        return capturing ? V4l2StreamGrab(&stream, timeoutMs, false) : CAM_NO_FRAME;
    }
    int CaptureNewest(int timeoutMs) override {
        return capturing ? V4l2StreamGrab(&stream, timeoutMs, true) : CAM_NO_FRAME;
    }
    int GrabBoundMs() override { return capturing ? stream.boundMs : 0; }
    long long FrameTimestamp() override { return stream.haveFrame ? stream.heldStamp : 0; }
    long long ClockMicroseconds() override { return DriverMonotonicUs(); }

    void FrameCounts(long long *whole, long long *damaged) override {
        *whole = stream.whole;
        *damaged = stream.damaged;
    }

    void GetRGB(unsigned char *rgb) override {
        if (!rgb || !capturing) return;
        if (stream.haveFrame) std::memcpy(rgb, stream.held, FRAME_WIDTH * FRAME_HEIGHT * 3);
        else std::memset(rgb, 0, FRAME_WIDTH * FRAME_HEIGHT * 3);
    }
};

}  // namespace

IidcBackend *NewV4l2Backend(const char *device) { return new V4l2Backend(device); }
