// The backend that stands in when LUMICOR_CAMERA names no backend we have.
// It never finds a camera; the first CheckLink says why on stderr, because
// stdout belongs to the program and the constructor runs before main.
#include "platform/camera_driver/iidc_backend.h"

#include <cstdio>
#include <string>

namespace {

struct AbsentBackend : NoCameraBackend {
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
};

}  // namespace

IidcBackend *NewAbsentBackend(const char *badValue) {
    AbsentBackend *b = new AbsentBackend;
    b->badValue = badValue ? badValue : "";
    return b;
}
