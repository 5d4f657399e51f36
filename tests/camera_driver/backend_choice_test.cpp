// Which backend LUMICOR_CAMERA picks, and how each behaves with no camera.
#include "platform/camera_driver/1394Camera.h"

#include "tests/camera_driver/fd_capture.h"

#include <glob.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A null value removes the variable, so tests can tell unset from set but empty. The setting
// outlasts the test in this process, so each case sets its own before it builds a camera.
void SetCameraVariable(const char *value) {
    if (value)
        setenv("LUMICOR_CAMERA", value, 1);
    else
        unsetenv("LUMICOR_CAMERA");
}

// glob returns nonzero when nothing matches, so the count is read only after a successful search.
bool HasFirewireDevices() {
    glob_t g;
    bool any = glob("/dev/fw*", 0, nullptr, &g) == 0 && g.gl_pathc > 0;
    globfree(&g);
    return any;
}

// Runs the program's whole start-up sequence on a camera that found no link.
// Nothing may crash or print, and nothing may be published or written.
void ExpectInertAfterFailedLink(C1394Camera &cam) {
    cam.SelectCamera(0);
    cam.InitCamera();
    cam.SetVideoFormat(0);
    cam.SetVideoMode(1);
    cam.SetVideoFrameRate(4);
    cam.control.Inquire();
    cam.control.Status();
    EXPECT_NE(0, cam.control.SetAutoMode(0));
    cam.control.value = 500;
    EXPECT_NE(0, cam.control.SetValues());
    EXPECT_NE(0, cam.StartImageCapture());
    EXPECT_EQ(0, cam.width);
    EXPECT_EQ(0, cam.height);
    EXPECT_NE(0, cam.CaptureImage());
    // One byte stands in for the picture buffer: with width and height 0, getRGB must write
    // nothing, and even a single pixel would change the 0x42.
    unsigned char guard = 0x42;
    cam.getRGB(&guard);
    EXPECT_EQ(0x42, guard);
}

TEST(BackendChoice, LibDc1394WithoutHardwareFindsNoCameraQuietly) {
    if (HasFirewireDevices()) GTEST_SKIP() << "this machine has 1394 devices";
    const char *values[] = {nullptr, "", "iidc"};
    for (const char *value : values) {
        SCOPED_TRACE(value ? value : "(unset)");
        SetCameraVariable(value);
        // The captures start before the camera exists and finish after the inner block closes, so
        // whatever the destructor prints is checked too.
        FdCapture out(1), err(2);
        {
            C1394Camera cam;
            EXPECT_NE(0, cam.CheckLink());
            EXPECT_NE(0, cam.CheckLink());  // a second look is just as safe
            ExpectInertAfterFailedLink(cam);
        }  // the destructor after a failed link
        std::string stdoutText = out.Finish();
        std::string stderrText = err.Finish();
        EXPECT_EQ("", stdoutText);
        // Unlike stdout, stderr need not be empty here; it just must not mention the variable.
        EXPECT_EQ(std::string::npos, stderrText.find("LUMICOR_CAMERA")) << stderrText;
    }
}

TEST(BackendChoice, ConstructionAloneTouchesNothing) {
    const char *values[] = {nullptr, "sim", "aravis", "aravis:Fake_1", "no-such-camera"};
    for (const char *value : values) {
        SetCameraVariable(value);
        FdCapture out(1), err(2);
        { C1394Camera cam; }
        EXPECT_EQ("", out.Finish());
        EXPECT_EQ("", err.Finish());
    }
}

TEST(BackendChoice, UnknownValueFindsNoCameraAndNamesItOnStderr) {
    // Near misses count as unknown: wrong case, a trailing space, or "aravis:" with no name after
    // the colon.
    const char *values[] = {"webcam", "SIM", "iidc ", "aravis:", "Aravis"};
    for (const char *value : values) {
        SCOPED_TRACE(value);
        SetCameraVariable(value);
        FdCapture out(1), err(2);
        {
            C1394Camera cam;
            EXPECT_NE(0, cam.CheckLink());
            ExpectInertAfterFailedLink(cam);
        }
        std::string stdoutText = out.Finish();
        std::string stderrText = err.Finish();
        EXPECT_EQ("", stdoutText);
        EXPECT_NE(std::string::npos, stderrText.find(std::string("\"") + value + "\""))
            << stderrText;
        // On empty text find gives npos and size() - 1 wraps round to the same value, so the next
        // check would pass without this one.
        ASSERT_FALSE(stderrText.empty());
        // The first newline must be the last character: "ab\n" gives 2 == 3 - 1, while a second
        // line or a missing newline fails.
        EXPECT_EQ(stderrText.find('\n'), stderrText.size() - 1) << "one line: " << stderrText;
    }
}

}  // namespace
