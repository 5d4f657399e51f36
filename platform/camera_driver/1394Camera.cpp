// C1394Camera and C1394CameraControl: thin forwarders to the backend picked
// once, from LUMICOR_CAMERA, when the camera object is built. The object is
// built during static initialisation, so the constructor only reads the
// environment: no output and no bus access until CheckLink.
#include "platform/camera_driver/1394Camera.h"

#include "platform/camera_driver/iidc_backend.h"

#include <cstdlib>
#include <cstring>

// Turns the environment value into one heap-allocated backend, which the camera owns and lends to
// its control member, so both drive the same device. Calls pass straight through and the backend's
// return codes come back unchanged. Only the control copes with a null backend; the camera's own
// methods assume there is one.
static IidcBackend *ChooseBackend() {
    const char *which = std::getenv("LUMICOR_CAMERA");
    if (!which || !*which || std::strcmp(which, "iidc") == 0)
        return NewDc1394Backend(nullptr);
    // A bare "iidc:" fails the which[5] test, matches nothing below and ends at NewAbsentBackend.
    // The pointer passed on lies inside the environment's own string, so a backend that needs it
    // later copies it, as AravisBackend does.
    if (std::strncmp(which, "iidc:", 5) == 0 && which[5])
        return NewDc1394Backend(which + 5);
    if (std::strcmp(which, "list") == 0)
        return NewListBackend();
    if (std::strcmp(which, "sim") == 0) {
        // Benchmarks want frames as fast as the sim can make them.
        const char *unpaced = std::getenv("LUMICOR_SIM_UNPACED");
        // Only exactly "1" turns pacing off; unset, empty or "0" keeps it on.
        bool paced = !(unpaced && std::strcmp(unpaced, "1") == 0);
        return NewSimBackend(paced);
    }
    if (std::strcmp(which, "aravis") == 0)
        return NewAravisBackend(nullptr);
    if (std::strncmp(which, "aravis:", 7) == 0 && which[7])
        return NewAravisBackend(which + 7);
    if (std::strcmp(which, "v4l2") == 0)
        return NewV4l2Backend(nullptr);
    if (std::strncmp(which, "v4l2:", 5) == 0 && which[5])
        return NewV4l2Backend(which + 5);
    return NewAbsentBackend(which);
}

C1394CameraControl::C1394CameraControl()
    : value(0), present(0), manual(0), minValue(0), maxValue(0), backend(nullptr) {}

unsigned long C1394CameraControl::Inquire() {
    // Cleared first, so a failed inquiry leaves zeros and not the limits of an earlier one.
    present = manual = 0;
    minValue = maxValue = 0;
    if (!backend) return 1;
    IidcFeatureRange range = {0, 0, 0, 0};
    unsigned long r = backend->FeatureInquire(&range);
    // Success does not mean the feature exists: AravisBackend returns 0 with present 0 when the
    // camera has no exposure time.
    if (r == 0) {
        present = range.present;
        manual = range.manual;
        minValue = range.minValue;
        maxValue = range.maxValue;
    }
    return r;
}

unsigned long C1394CameraControl::Status() {
    return backend ? backend->FeatureStatus() : 1;
}

int C1394CameraControl::SetAutoMode(int on) {
    return backend ? backend->FeatureSetAutoMode(on) : -1;
}

int C1394CameraControl::SetValues() {
    // Not checked against minValue and maxValue here. With Aravis, 500 steps of 20 us become 10000
    // us.
    return backend ? backend->FeatureSetValue(value) : -1;
}

C1394Camera::C1394Camera() : width(0), height(0), backend(ChooseBackend()) {
    // control is constructed with a null backend, so it gets the pointer only here.
    control.backend = backend;
}

C1394Camera::~C1394Camera() {
    control.backend = nullptr;
    delete backend;
}

int C1394Camera::CheckLink() { return backend->CheckLink(); }
int C1394Camera::SelectCamera(int index) { return backend->SelectCamera(index); }
int C1394Camera::InitCamera() { return backend->InitCamera(); }

int C1394Camera::SetVideoFormat(unsigned long format) {
    return backend->SetVideoFormat(format);
}

int C1394Camera::SetVideoMode(unsigned long mode) {
    return backend->SetVideoMode(mode);
}

int C1394Camera::SetVideoFrameRate(unsigned long rate) {
    return backend->SetVideoFrameRate(rate);
}

unsigned long C1394Camera::SetFeaturesManual() { return backend->SetFeaturesManual(); }

int C1394Camera::StartImageCapture() {
    // Both sizes stay 0 until the backend writes them; 320 x 240 makes getRGB fill 230400 bytes.
    return backend->StartImageCapture(&width, &height);
}

int C1394Camera::CaptureImage() { return backend->PollImage(-1); }
int C1394Camera::CaptureNewestImage(int timeoutMs) {
    // Any negative wait becomes -1, the backend's own bound; 0 stays 0.
    return backend->CaptureNewest(timeoutMs < 0 ? -1 : timeoutMs);
}
int C1394Camera::GrabBoundMs() { return backend->GrabBoundMs(); }
int C1394Camera::PollImage(int timeoutMs) { return backend->PollImage(timeoutMs < 0 ? -1 : timeoutMs); }
long long C1394Camera::FrameTimestamp() { return backend->FrameTimestamp(); }
// Subtracting FrameTimestamp gives the frame's age, but AravisBackend stamps 0 while it holds no
// frame.
long long C1394Camera::TimestampNow() { return backend->ClockMicroseconds(); }
void C1394Camera::getRGB(unsigned char *rgb) { backend->GetRGB(rgb); }
void C1394Camera::FrameCounts(long long *whole, long long *damaged) {
    backend->FrameCounts(whole, damaged);
}
double C1394Camera::FramesPerSecond() { return backend->FramesPerSecond(); }
