// The IIDC camera driver layer: one camera on an IEEE 1394 bus, and one of
// its adjustable features. The program sees only these two classes; which
// backend drives them (libdc1394, the simulated camera or Aravis) is chosen once,
// when the camera object is built, from LUMICOR_CAMERA.
#ifndef LUMICOR_1394CAMERA_H
#define LUMICOR_1394CAMERA_H

struct IidcBackend;

// What the frame grabs return besides 0 (a frame was taken). On any of
// them the frame taken before stays readable.
enum {
    CAM_NO_FRAME = -1,    // none came within the wait
    CAM_BAD_FRAMES = -2,  // only damaged frames came (short, missing packets); all dropped
    CAM_GONE = -3         // the camera no longer answers: unplugged, or its link lost
};

// Features that change the picture on their own when left automatic; the
// bits SetFeaturesManual reports.
enum {
    CAM_FEATURE_GAIN = 1,
    CAM_FEATURE_EXPOSURE = 2,       // auto exposure (IIDC's EXPOSURE, GenICam's ExposureAuto)
    CAM_FEATURE_WHITE_BALANCE = 4,
    CAM_FEATURE_BRIGHTNESS = 8,
    CAM_FEATURE_IRIS = 16
};

class C1394CameraControl {
public:
    C1394CameraControl();

    unsigned long Inquire();      // reads what the feature supports, into the fields below
    unsigned long Status();       // reads the feature's current mode and value
    int SetAutoMode(int on);      // 0: manual
    int SetValues();              // applies `value` to the camera

    unsigned short value;         // raw feature value, written by the caller

    // Filled by Inquire: whether the camera has the feature, whether it can
    // be set by hand, and the range it takes.
    int present;
    int manual;
    unsigned short minValue;
    unsigned short maxValue;

    IidcBackend *backend;         // set by the owning C1394Camera
};

class C1394Camera {
public:
    C1394Camera();
    ~C1394Camera();

    int CheckLink();              // 0 when a camera can be used
    int SelectCamera(int index);
    int InitCamera();
    int SetVideoFormat(unsigned long format);
    int SetVideoMode(unsigned long mode);
    int SetVideoFrameRate(unsigned long rate);
    // Every feature that would change the picture on its own goes to
    // manual, at the value it has. Returns the CAM_FEATURE_* bits of those
    // the camera has in automatic mode and cannot take out of it.
    unsigned long SetFeaturesManual();
    int StartImageCapture();      // publishes width and height
    int CaptureImage();           // waits for the next frame
    void getRGB(unsigned char *rgb); // width*height*3 bytes, R G B, top row first

    // A running camera queues finished frames; CaptureImage takes the oldest,
    // waiting a few frame periods at most. These take frames by other
    // rules, and tell when the camera stamped the frame taken. 0: a frame
    // was taken; otherwise the last one stays.
    // The newest, dropping older queued frames; when none is queued it
    // waits at most timeoutMs for one (< 0: as CaptureImage).
    int CaptureNewestImage(int timeoutMs = -1);
    int PollImage(int timeoutMs); // the oldest, waiting at most timeoutMs (< 0: as CaptureImage)
    // How long CaptureImage waits at most: ten of the camera's periods or
    // more, so that a camera that merely dropped a frame or two is waited
    // for. A camera that sends nothing for this long has stopped sending.
    int GrabBoundMs();
    // Drivers' wall-clock stamps are mapped onto CLOCK_MONOTONIC, so that a
    // step of the wall clock moves no deadline.
    long long FrameTimestamp();   // microseconds, CLOCK_MONOTONIC
    long long TimestampNow();     // the same clock, now
    // Frames that came whole and frames that came damaged (and were dropped
    // unseen) since capture started, whichever grab took or dropped them.
    void FrameCounts(long long *whole, long long *damaged);
    // The rate the camera really runs at once capture started, in frames per
    // second; 0 where the backend cannot tell.
    double FramesPerSecond();

    int width;
    int height;
    C1394CameraControl control;

private:
    C1394Camera(const C1394Camera &);
    C1394Camera &operator=(const C1394Camera &);
    IidcBackend *backend;
};

#endif
