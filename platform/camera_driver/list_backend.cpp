// LUMICOR_CAMERA=list: a user with a real camera asks what the program
// finds. The constructor runs before main and must stay quiet, so the
// listing comes at CheckLink, the first call of the start-up; the process
// then ends with status 0, whatever was found, before any window opens.
#include "platform/camera_driver/iidc_backend.h"

#include <cstdio>
#include <cstdlib>

namespace {

struct ListBackend : IidcBackend {
    int CheckLink() override {
        std::printf("\nCameras the program finds (LUMICOR_CAMERA=list); \"*\" marks what it "
                    "would use:\n");
        int found = ListDc1394Cameras();
        found += ListAravisCameras();
        found += ListV4l2Cameras();
        if (!found) std::printf("No IIDC, GenICam or V4L2 camera found.\n");
        std::printf("Without a camera, LUMICOR_CAMERA=sim films the program's own window.\n");
        std::fflush(stdout);
        std::exit(0);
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

IidcBackend *NewListBackend() { return new ListBackend; }
