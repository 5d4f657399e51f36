/*
 * Opens one GLUT window before the first test runs and gives the tests projections to draw under
 * and two ways to read the result. ReadWindow asks OpenGL for a buffer, while ReadScreen asks the
 * X server and turns its image into the same bottom-up RGBA layout. The functions share the GL
 * context that the environment's SetUp makes current, so they work only after it.
 */
#include "gl_window.h"

// gtest before glx.h: Xlib's macros (None, Bool, ...) would break gtest's templates.
#include <gtest/gtest.h>

#include <GL/glut.h>
#include <GL/glx.h>
#include <X11/Xutil.h>

namespace {

void DrawNothing() {}

class GlutWindow : public ::testing::Environment {
public:
    void SetUp() override {
        // glutInit may change argc and argv, so they are writable locals with the usual null at
        // the end.
        int argc = 1;
        char name[] = "pattern_gl_tests";
        char *argv[] = {name, nullptr};
        glutInit(&argc, argv);
        glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
        // Clear of the program's own window at (100, 100): tests that grab the
        // screen may run beside end-to-end runs on the same X server.
        glutInitWindowPosition(720, 100);
        glutInitWindowSize(kWindowSide, kWindowSide);
        glutCreateWindow("Lumicor pattern tests");
        glutDisplayFunc(DrawNothing);
        glClearColor(0, 0, 0, 1);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        FinishDrawing();
    }
};

// Registered during static initialization, before main runs the tests. gtest owns the environment
// and deletes it.
const auto *const window = ::testing::AddGlobalTestEnvironment(new GlutWindow);

}  // namespace

void UseProgramProjection() {
    glViewport(0, 0, kWindowSide, kWindowSide);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // 320 units over 512 pixels make 1.6 pixels per unit across, and 240 make about 2.13 up.
    gluOrtho2D(0, 320, 0, 240);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void UsePixelProjection() {
    glViewport(0, 0, kWindowSide, kWindowSide);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, kWindowSide, 0, kWindowSide);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

std::vector<unsigned char> ReadWindow(unsigned int buffer) {
    std::vector<unsigned char> pixels((size_t)kWindowSide * kWindowSide * 4);
    glReadBuffer(buffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWindowSide, kWindowSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

void FinishDrawing() {
    glFinish();
    // The round trip makes the server process all requests sent so far; False keeps queued events.
    XSync(glXGetCurrentDisplay(), False);
}

unsigned long WindowXId() { return (unsigned long)glXGetCurrentDrawable(); }

// Spreads a visual's channel mask to an 8-bit sample.
static unsigned char Channel(unsigned long pixel, unsigned long mask) {
    // A mask of 0xF800 gives shift 11 and mask 31, so a sample of 16 becomes 16 * 255 / 31 = 131.
    // An empty mask gives 0.
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0)
        mask >>= 1, shift++;
    return (unsigned char)(((pixel >> shift) & mask) * 255 / (mask ? mask : 1));
}

std::vector<unsigned char> ReadScreen() {
    Display *display = glXGetCurrentDisplay();
    // X refuses this unless the window is mapped and wholly on the screen: at (720, 100) that
    // takes at least 1232 x 612 pixels.
    XImage *image = XGetImage(display, glXGetCurrentDrawable(), 0, 0, kWindowSide, kWindowSide,
                              AllPlanes, ZPixmap);
    std::vector<unsigned char> pixels((size_t)kWindowSide * kWindowSide * 4);
    if (image == nullptr) {
        ADD_FAILURE() << "XGetImage failed";
        return pixels;
    }
    for (int y = 0; y < kWindowSide; y++)
        for (int x = 0; x < kWindowSide; x++) {
            unsigned long pixel = XGetPixel(image, x, y);
            // X images start with the top row, so y = 0 lands in row 511.
            unsigned char *p = &pixels[((size_t)(kWindowSide - 1 - y) * kWindowSide + x) * 4];
            p[0] = Channel(pixel, image->red_mask);
            p[1] = Channel(pixel, image->green_mask);
            p[2] = Channel(pixel, image->blue_mask);
            p[3] = 255;
        }
    XDestroyImage(image);
    return pixels;
}
