// Recording fake of C1394Camera. Besides the in-memory call list, the
// environment can steer it when it is linked into a whole program:
//   FAKE_CAMERA_LOG=path   append "constructed", "destroyed" and each call
//   FAKE_CAMERA_LINK=n     CheckLink returns n
//   FAKE_CAMERA_SETUP=n    every set-up call but StartImageCapture returns n
//   FAKE_CAMERA_START=n    StartImageCapture returns n (and publishes no size)
//   FAKE_CAMERA_AUTO=n     SetFeaturesManual returns n (CAM_FEATURE_* bits)
// "constructed" also records how many bytes standard output had taken so
// far when stdout is a file, which shows whether any output came first.
#include "tests/fakes/fake_camera.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>

#include "platform/camera_driver/1394Camera.h"

FakeCameraConfig &FakeCamera()
{
    static FakeCameraConfig config;
    return config;
}

std::vector<std::string> &FakeCameraCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

static void Record(const std::string &call)
{
    FakeCameraCalls().push_back(call);
    // Frames come at the idle rate; keep them out of the file.
    if (call == "CaptureImage" || call == "CaptureNewestImage" || call == "getRGB")
        return;
    const char *path = getenv("FAKE_CAMERA_LOG");
    if (!path)
        return;
    FILE *log = fopen(path, "a");
    if (!log)
        return;
    fprintf(log, "%s\n", call.c_str());
    fclose(log);
}

static int SetupResult(const std::string &call)
{
    Record(call);
    return FakeCamera().setupResult;
}

// Frames come at once, stamped when taken, on the monotonic clock in
// microseconds, as the real layer stamps them.
static long long g_stamp;

static long long MonotonicMicroseconds()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

C1394CameraControl::C1394CameraControl()
    : value(0), present(0), manual(0), minValue(0), maxValue(0), backend(nullptr) {}
unsigned long C1394CameraControl::Inquire()
{
    present = FakeCamera().controlPresent;
    manual = FakeCamera().controlManual;
    minValue = FakeCamera().controlMin;
    maxValue = FakeCamera().controlMax;
    return (unsigned long)SetupResult("Inquire");
}
unsigned long C1394CameraControl::Status() { return (unsigned long)SetupResult("Status"); }
int C1394CameraControl::SetAutoMode(int on)
{
    return SetupResult("SetAutoMode " + std::to_string(on));
}
int C1394CameraControl::SetValues()
{
    return SetupResult("SetValues " + std::to_string(value));
}

C1394Camera::C1394Camera() : width(0), height(0), backend(nullptr)
{
    if (const char *v = getenv("FAKE_CAMERA_LINK"))
        FakeCamera().linkResult = atoi(v);
    if (const char *v = getenv("FAKE_CAMERA_SETUP"))
        FakeCamera().setupResult = atoi(v);
    if (const char *v = getenv("FAKE_CAMERA_START"))
        FakeCamera().startResult = atoi(v);
    if (const char *v = getenv("FAKE_CAMERA_AUTO"))
        FakeCamera().automaticFeatures = strtoul(v, NULL, 0);
    struct stat out;
    long written = fstat(1, &out) == 0 && S_ISREG(out.st_mode) ? (long)out.st_size : -1;
    Record("constructed stdout=" + std::to_string(written));
}

C1394Camera::~C1394Camera() { Record("destroyed"); }

int C1394Camera::CheckLink()
{
    Record("CheckLink");
    return FakeCamera().linkResult;
}
int C1394Camera::SelectCamera(int index) { return SetupResult("SelectCamera " + std::to_string(index)); }
int C1394Camera::InitCamera() { return SetupResult("InitCamera"); }
int C1394Camera::SetVideoFormat(unsigned long f) { return SetupResult("SetVideoFormat " + std::to_string(f)); }
int C1394Camera::SetVideoMode(unsigned long m) { return SetupResult("SetVideoMode " + std::to_string(m)); }
int C1394Camera::SetVideoFrameRate(unsigned long r) { return SetupResult("SetVideoFrameRate " + std::to_string(r)); }

unsigned long C1394Camera::SetFeaturesManual()
{
    Record("SetFeaturesManual");
    return FakeCamera().automaticFeatures;
}

int C1394Camera::StartImageCapture()
{
    Record("StartImageCapture");
    if (FakeCamera().startResult != 0)
        return FakeCamera().startResult;
    width = FakeCamera().width;
    height = FakeCamera().height;
    return 0;
}

int C1394Camera::CaptureImage()
{
    Record("CaptureImage");
    g_stamp = MonotonicMicroseconds();
    return 0;
}

int C1394Camera::CaptureNewestImage(int timeoutMs)
{
    Record("CaptureNewestImage");
    FakeCamera().newestTimeoutMs = timeoutMs;
    if (FakeCamera().newestResult != 0)
        return FakeCamera().newestResult;
    g_stamp = MonotonicMicroseconds();
    return 0;
}

int C1394Camera::PollImage(int)
{
    Record("CaptureImage");
    g_stamp = MonotonicMicroseconds();
    return 0;
}

int C1394Camera::GrabBoundMs() { return 333; }
long long C1394Camera::FrameTimestamp() { return g_stamp; }
long long C1394Camera::TimestampNow() { return MonotonicMicroseconds(); }
void C1394Camera::FrameCounts(long long *whole, long long *damaged) { *whole = *damaged = 0; }
double C1394Camera::FramesPerSecond() { return FakeCamera().framesPerSecond; }

// A frame whose every pixel tells where it belongs: red is the column and
// green the row counted from the top (both modulo 256), blue counts frames.
void C1394Camera::getRGB(unsigned char *rgb)
{
    static unsigned frames;
    Record("getRGB");
    frames++;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++, rgb += 3) {
            rgb[0] = (unsigned char)x;
            rgb[1] = (unsigned char)y;
            rgb[2] = (unsigned char)frames;
        }
    }
}
