// The backend that stands in when LUMICOR_CAMERA names no backend we have.
// It never finds a camera; the first CheckLink says why on stderr, because
// stdout belongs to the program and the constructor runs before main.
#include "platform/camera_driver/iidc_backend.h"

#include <cstdio>
#include <string>

namespace {

struct AbsentBackend : IidcBackend {
    std::string badValue;
    bool told = false;

    int CheckLink() override {
        if (!told) {
            std::fprintf(stderr,
                         "lumicor: LUMICOR_CAMERA=\"%s\" names no camera backend "
                         "(use \"iidc\", \"iidc:GUID\", \"aravis\", \"aravis:ID\", \"v4l2\", "
                         "\"v4l2:DEVICE\", \"sim\" or \"list\")\n",
                         badValue.c_str());
            told = true;
        }
        return -1;
    }
    int SelectCamera(int) override { return -1; }
    int InitCamera() override { return -1; }
    int SetVideoFormat(unsigned long) override { return -1; }
    int SetVideoMode(unsigned long) override { return -1; }
    int SetVideoFrameRate(unsigned long) override { return -1; }
    unsigned long FeatureInquire(IidcFeatureRange *) override { return 1; }
    unsigned long FeatureStatus() override { return 1; }
    int FeatureSetAutoMode(int) override { return -1; }
    int FeatureSetValue(unsigned short) override { return -1; }
    int StartImageCapture(int *, int *) override { return -1; }
    int PollImage(int) override { return -1; }
    int CaptureNewest(int) override { return -1; }
    long long FrameTimestamp() override { return 0; }
    long long ClockMicroseconds() override { return 0; }
    void GetRGB(unsigned char *) override {}
};

}  // namespace

IidcBackend *NewAbsentBackend(const char *badValue) {
    AbsentBackend *b = new AbsentBackend;
    b->badValue = badValue ? badValue : "";
    return b;
}
