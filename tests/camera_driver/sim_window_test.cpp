// The simulated camera looking at a real GLUT window under X: what the
// window shows must land in the frame upright, unmirrored and filling it.
// gtest and the camera before Xlib: its None, Bool and Status macros would
// break their declarations.
#include <gtest/gtest.h>

#include "platform/camera_driver/1394Camera.h"
#include "tests/support/program_startup.h"

#include "platform/camera_model/window_grab.h"

#include <GL/freeglut.h>
#include <GL/glx.h>

#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

struct Rgb {
    unsigned char r, g, b;
};

// Quadrants as the window shows them: top-left, top-right, bottom-left,
// bottom-right. No two share a channel pattern, so a flip in either
// direction or a swapped channel order is caught.
const Rgb kQuadrants[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};

bool g_displayed;

void DrawQuadrants() {
    int w = glutGet(GLUT_WINDOW_WIDTH), h = glutGet(GLUT_WINDOW_HEIGHT);
    glViewport(0, 0, w, h);
    glEnable(GL_SCISSOR_TEST);
    for (int q = 0; q < 4; q++) {
        int left = q % 2 ? w / 2 : 0;
        int bottom = q < 2 ? h / 2 : 0;  // GL counts rows from the bottom
        glScissor(left, bottom, w / 2, h - h / 2);
        glClearColor(kQuadrants[q].r / 255.f, kQuadrants[q].g / 255.f,
                     kQuadrants[q].b / 255.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    glutSwapBuffers();
    g_displayed = true;
}

void Sleep10ms() {
    timespec t = {0, 10000000};
    nanosleep(&t, nullptr);
}

// Lets freeglut handle the window's events until `done` holds or about two
// seconds have gone by (mapping and moving a window are asynchronous).
template <typename Pred>
bool PumpUntil(Pred done) {
    for (int i = 0; i < 200; i++) {
        glutMainLoopEvent();
        if (done()) return true;
        Sleep10ms();
    }
    return false;
}

class SimWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "camera_driver_window_tests";
        static char *argv[] = {name, nullptr};
        glutInit(&argc, argv);
        glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
    }

    void SetUp() override {
        setenv("LUMICOR_CAMERA", "sim", 1);
        setenv("LUMICOR_SIM_UNPACED", "1", 1);
        // Where the window lands is the question here, pixel for pixel: the
        // ideal sensor, without noise, black level or the room's light.
        setenv("LUMICOR_SIM_IDEAL", "1", 1);
    }

    void TearDown() override {
        unsetenv("LUMICOR_SIM_IDEAL");
        if (window_) glutDestroyWindow(window_);
        glutMainLoopEvent();
    }

    // A double-buffered window at (x, y), shown and drawn.
    void OpenWindow(int x, int y, int w, int h) {
        glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
        glutInitWindowPosition(x, y);
        glutInitWindowSize(w, h);
        window_ = glutCreateWindow("iidc sim test");
        glutDisplayFunc(DrawQuadrants);
        g_displayed = false;
        ASSERT_TRUE(PumpUntil([] { return g_displayed; })) << "window never shown";
        DrawQuadrants();
    }

    int window_ = 0;
};

void StartUp(C1394Camera &cam) {
    ASSERT_NO_FATAL_FAILURE(StartLikeTheProgram(cam));
    ASSERT_EQ(320, cam.width);
    ASSERT_EQ(240, cam.height);
}

std::vector<unsigned char> Grab(C1394Camera &cam) {
    std::vector<unsigned char> rgb((size_t)cam.width * cam.height * 3, 0x33);
    EXPECT_EQ(0, cam.CaptureImage());
    cam.getRGB(rgb.data());
    return rgb;
}

// The mark's strip: the bottom 8 rows.
bool InMarkStrip(int, int y, int, int h) { return y >= h - 8; }

// Counts frame pixels (outside the mark's strip) that are not the colour
// the window shows at that place; `blackFromX`: columns from there on are
// expected black (the part of the window beyond the screen's edge).
int CountWrongPixels(const std::vector<unsigned char> &f, int w, int h, int blackFromX) {
    int wrong = 0;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            if (InMarkStrip(x, y, w, h)) continue;
            Rgb want = kQuadrants[(y >= h / 2) * 2 + (x >= w / 2)];
            if (x >= blackFromX) want = Rgb{0, 0, 0};
            const unsigned char *p = &f[((size_t)y * w + x) * 3];
            if (p[0] != want.r || p[1] != want.g || p[2] != want.b) {
                if (wrong < 5)
                    ADD_FAILURE() << "at " << x << "," << y << " got " << (int)p[0] << " "
                                  << (int)p[1] << " " << (int)p[2];
                wrong++;
            }
        }
    }
    return wrong;
}

TEST_F(SimWindow, QuadrantsLandUprightAndUnmirroredWhateverTheWindowSize) {
    struct Size {
        int w, h;
    } sizes[] = {{512, 512}, {400, 300}, {800, 600}, {250, 90}};
    for (const Size &s : sizes) {
        SCOPED_TRACE(::testing::Message() << s.w << "x" << s.h);
        OpenWindow(40, 30, s.w, s.h);
        C1394Camera cam;
        StartUp(cam);
        std::vector<unsigned char> f = Grab(cam);
        EXPECT_EQ(0, CountWrongPixels(f, cam.width, cam.height, cam.width));
        glutDestroyWindow(window_);
        window_ = 0;
    }
}

TEST_F(SimWindow, ConsecutiveFramesDifferOnlyByTheMark) {
    OpenWindow(40, 30, 512, 512);
    C1394Camera cam;
    StartUp(cam);
    std::vector<unsigned char> a = Grab(cam), b = Grab(cam);
    ASSERT_NE(a, b);
    for (int y = 0; y < cam.height; y++) {
        for (int x = 0; x < cam.width; x++) {
            if (InMarkStrip(x, y, cam.width, cam.height)) continue;
            size_t i = ((size_t)y * cam.width + x) * 3;
            ASSERT_TRUE(a[i] == b[i] && a[i + 1] == b[i + 1] && a[i + 2] == b[i + 2])
                << x << "," << y;
        }
    }
}

TEST_F(SimWindow, SharedMemoryAndPlainReadsAgree) {
    OpenWindow(40, 30, 512, 512);
    Display *dpy = glXGetCurrentDisplay();
    glXWaitGL();
    XSync(dpy, False);
    Window win = glXGetCurrentDrawable();
    WindowGrab *shm = WindowGrabNew(true), *plain = WindowGrabNew(false);
    std::vector<uint8_t> a(320 * 240 * 3), b(320 * 240 * 3);
    EXPECT_EQ(0, WindowGrabRead(shm, dpy, win, a.data(), 320, 240));
    EXPECT_EQ(0, WindowGrabRead(plain, dpy, win, b.data(), 320, 240));
    EXPECT_TRUE(WindowGrabUsedShm(shm)) << "Xvfb offers MIT-SHM; the fast path went unused";
    EXPECT_FALSE(WindowGrabUsedShm(plain));
    EXPECT_EQ(a, b);
    EXPECT_EQ(0, CountWrongPixels(a, 320, 240, 320));
    WindowGrabFree(shm);
    WindowGrabFree(plain);
}

TEST_F(SimWindow, WindowPartlyOffScreenGivesBlackForTheHiddenPart) {
    // The right half of the window hangs past the screen's right edge.
    int screenW = glutGet(GLUT_SCREEN_WIDTH);
    OpenWindow(screenW - 256, 30, 512, 512);
    ASSERT_TRUE(PumpUntil([&] { return glutGet(GLUT_WINDOW_X) > screenW - 512; }));
    DrawQuadrants();
    C1394Camera cam;
    StartUp(cam);
    std::vector<unsigned char> f = Grab(cam);
    int visible = 320 * (screenW - glutGet(GLUT_WINDOW_X)) / 512;
    EXPECT_EQ(0, CountWrongPixels(f, cam.width, cam.height, visible));
}

TEST_F(SimWindow, HiddenWindowGivesBlackFramesWithTheMark) {
    OpenWindow(40, 30, 512, 512);
    glutHideWindow();
    C1394Camera cam;
    StartUp(cam);
    std::vector<unsigned char> f;
    // Unmapping is asynchronous: wait until the camera no longer sees it.
    bool black = PumpUntil([&] {
        f = Grab(cam);
        return f[(120 * 320 + 160) * 3] == 0 && f[(120 * 320 + 160) * 3 + 1] == 0;
    });
    ASSERT_TRUE(black);
    int lit = 0;
    for (int y = 0; y < cam.height; y++)
        for (int x = 0; x < cam.width; x++) {
            const unsigned char *p = &f[((size_t)y * cam.width + x) * 3];
            if (p[0] | p[1] | p[2]) {
                lit++;
                EXPECT_TRUE(InMarkStrip(x, y, cam.width, cam.height)) << x << "," << y;
            }
        }
    EXPECT_EQ(64, lit);
}

}  // namespace
