// What a camera backend provides to C1394Camera. Internal to the driver layer.
// Every int and unsigned long result is 0 on success, as the driver's own
// calls report it; the program looks only at CheckLink's.
#ifndef LUMICOR_IIDC_BACKEND_H
#define LUMICOR_IIDC_BACKEND_H

struct IidcFeatureRange {
    int present;              // the camera has the feature
    int manual;               // and it can be set by hand
    unsigned short minValue;  // the values it takes
    unsigned short maxValue;
};

struct IidcBackend {
    virtual ~IidcBackend() {}
    virtual int CheckLink() = 0;
    virtual int SelectCamera(int index) = 0;
    virtual int InitCamera() = 0;
    virtual int SetVideoFormat(unsigned long format) = 0;
    virtual int SetVideoMode(unsigned long mode) = 0;
    virtual int SetVideoFrameRate(unsigned long rate) = 0;
    virtual unsigned long FeatureInquire(IidcFeatureRange *range) = 0;
    virtual unsigned long FeatureStatus() = 0;
    virtual int FeatureSetAutoMode(int on) = 0;
    virtual int FeatureSetValue(unsigned short value) = 0;
    // See C1394Camera::SetFeaturesManual. A backend whose camera has no
    // automatic features has nothing to do.
    virtual unsigned long SetFeaturesManual() { return 0; }
    // Writes the frame size only when the capture really started.
    virtual int StartImageCapture(int *width, int *height) = 0;
    // Frames wait in the camera's queue of finished frames, oldest first.
    // The frame taken is held (and readable by GetRGB) until another one is
    // taken; when none comes, the last one stays.
    // timeoutMs -1: the backend's own bound, a few frame periods, so that a
    // camera that stops sending never holds the caller for ever. Results as
    // C1394Camera's grabs: 0 or CAM_NO_FRAME, CAM_BAD_FRAMES, CAM_GONE.
    virtual int PollImage(int timeoutMs) = 0;      // the oldest, waiting at most this long
    virtual int CaptureNewest(int timeoutMs) = 0;  // drops all but the newest queued frame
    virtual int GrabBoundMs() = 0;                 // what -1 waits
    virtual long long FrameTimestamp() = 0;        // the held frame's stamp, monotonic us
    virtual long long ClockMicroseconds() = 0;     // now, CLOCK_MONOTONIC microseconds
    virtual void GetRGB(unsigned char *rgb) = 0;
    // See C1394Camera::FrameCounts. Both stay 0 where a backend cannot tell.
    virtual void FrameCounts(long long *whole, long long *damaged) { *whole = *damaged = 0; }
    // See C1394Camera::FramesPerSecond.
    virtual double FramesPerSecond() { return 0; }
};

// A backend with no camera behind it: every call fails. The absent and list
// backends are this with a CheckLink of their own.
struct NoCameraBackend : IidcBackend {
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
    int GrabBoundMs() override { return 0; }
    long long FrameTimestamp() override { return 0; }
    long long ClockMicroseconds() override { return 0; }
    void GetRGB(unsigned char *) override {}
};

// An IIDC camera through libdc1394: the one whose GUID (hexadecimal, as
// LUMICOR_CAMERA=list shows it) is given, or the first one found when null.
IidcBackend *NewDc1394Backend(const char *guid);
IidcBackend *NewSimBackend(bool paced);
// A GenICam camera through Aravis: the one named by its Aravis id or
// address ("Fake_1", "127.0.0.1"), or the first one found when null.
IidcBackend *NewAravisBackend(const char *cameraId);
// A V4L2 camera through libv4l2: the device node given ("/dev/video2"),
// or the first video capture device when null.
IidcBackend *NewV4l2Backend(const char *device);
// Stands in when LUMICOR_CAMERA names no backend: never finds a camera, and
// its first CheckLink names the bad value on stderr.
IidcBackend *NewAbsentBackend(const char *badValue = nullptr);
// LUMICOR_CAMERA=list: its CheckLink prints every camera each backend finds,
// with what it offers and what the program would pick, and ends the process.
IidcBackend *NewListBackend();

// What each backend prints for LUMICOR_CAMERA=list, on standard output: a
// line per camera, then its modes and rates indented, the pick marked.
// Each returns how many cameras it found.
int ListDc1394Cameras();
int ListAravisCameras();
int ListV4l2Cameras();

#endif
