// A recording fake of the camera driver layer. It links in place of the
// real layer and writes every call into a log that tests read back.
#ifndef LUMICOR_FAKE_CAMERA_H
#define LUMICOR_FAKE_CAMERA_H

#include <string>
#include <vector>

struct FakeCameraConfig {
    int linkResult = 0;       // what CheckLink returns
    int setupResult = 0;      // what every set-up call returns
    int startResult = 0;      // what StartImageCapture returns
    int width = 320;          // published by StartImageCapture
    int height = 240;
    // What Inquire reports of the control.
    int controlPresent = 1;
    int controlManual = 1;
    unsigned short controlMin = 1;
    unsigned short controlMax = 4095;
    // What SetFeaturesManual returns: the CAM_FEATURE_* bits left automatic.
    unsigned long automaticFeatures = 0;
    // What FramesPerSecond reports once capture started; 0: not known.
    double framesPerSecond = 0;
    // What CaptureNewestImage returns (0: a frame), and the wait it was
    // last asked for.
    int newestResult = 0;
    int newestTimeoutMs = -2;
};

FakeCameraConfig &FakeCamera();
std::vector<std::string> &FakeCameraCalls();

#endif
