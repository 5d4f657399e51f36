// A simulated camera pointed at the program's own window, so the program
// runs, and is tested, without a 1394 bus. It accepts the set-up calls of a
// format 0 camera, delivers frames on the rate code's clock and marks each
// frame with a small stepping square so a live view visibly runs even when
// the window shows nothing yet.
#include "platform/iidc/iidc_backend.h"

#include "platform/iidc/iidc_codes.h"
#include "platform/iidc/sim_clock.h"
#include "platform/iidc/sim_screen.h"

#include <cstring>
#include <vector>

namespace {

// The mark: an 8 x 8 white square in the frame's bottom strip, stepping one
// place per frame along the whole edge, clear of the middle of the frame.
// Along the whole edge its cycle is 40 frames (4/3 s at 30 frames/s): a short
// cycle would bring it back to the same place for anyone who looks at the
// live view once a second, and the view would seem to stand still.
const int kMarkSize = 8;

void DrawMark(uint8_t *rgb, int w, int h, long long frameNumber) {
    int places = w / kMarkSize;
    if (places < 1 || h < kMarkSize) return;
    int x0 = (int)(frameNumber % places) * kMarkSize;
    for (int y = h - kMarkSize; y < h; y++)
        std::memset(rgb + ((size_t)y * w + x0) * 3, 255, kMarkSize * 3);
}

struct SimBackend : IidcBackend {
    bool paced;
    unsigned long mode = 1;  // format 0 mode 1 until told otherwise
    unsigned long rate = 4;  // 30 frames per second
    bool capturing = false;
    int width = 0, height = 0;
    std::vector<uint8_t> frame;
    long long frameNumber = 0;
    SimClock clock;
    SimScreen *screen;

    explicit SimBackend(bool p) : paced(p), screen(SimScreenNew(true)) {}
    ~SimBackend() override { SimScreenFree(screen); }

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

    // The simulated control has nothing to adjust; it only agrees.
    unsigned long FeatureInquire() override { return 0; }
    unsigned long FeatureStatus() override { return 0; }
    int FeatureSetAutoMode(int) override { return 0; }
    int FeatureSetValue(unsigned short) override { return 0; }

    int StartImageCapture(int *w, int *h) override {
        if (capturing) return -1;
        width = kIidcFormat0Modes[mode].width;
        height = kIidcFormat0Modes[mode].height;
        frame.assign((size_t)width * height * 3, 0);
        SimClockStart(&clock, IidcFramesPer8s(rate));
        capturing = true;
        *w = width;
        *h = height;
        return 0;
    }

    int CaptureImage() override {
        if (!capturing) return -1;
        if (paced) SimClockWait(&clock);
        SimScreenGrab(screen, frame.data(), width, height);
        DrawMark(frame.data(), width, height, frameNumber++);
        return 0;
    }

    void GetRGB(unsigned char *rgb) override {
        if (rgb && capturing) std::memcpy(rgb, frame.data(), frame.size());
    }
};

}  // namespace

IidcBackend *NewSimBackend(bool paced) { return new SimBackend(paced); }
