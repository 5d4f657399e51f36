// LUMICOR_CAMERA=list: a user with a real camera asks what the program
// finds. The constructor runs before main and must stay quiet, so the
// listing comes at CheckLink, the first call of the start-up; the process
// then ends with status 0, whatever was found, before any window opens.
#include "platform/camera_driver/iidc_backend.h"

#include <cstdio>
#include <cstdlib>

namespace {

struct ListBackend : NoCameraBackend {
    int CheckLink() override {
        std::printf("\nCameras the program finds (LUMICOR_CAMERA=list); \"*\" marks what it "
                    "would use:\n");
        int found = ListDc1394Cameras();
        found += ListAravisCameras();
        found += ListV4l2Cameras();
        if (!found) std::printf("No IIDC, GenICam or V4L2 camera found.\n");
        if (!found) std::printf("Without a camera, LUMICOR_CAMERA=sim films the program's own window.\n");
        std::fflush(stdout);
        std::exit(0);
    }
};

}  // namespace

IidcBackend *NewListBackend() { return new ListBackend; }
