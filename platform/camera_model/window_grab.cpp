#include "platform/camera_model/window_grab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

struct WindowGrab {
    bool tryShm;
    bool shmBroken;      // the server refused once: stay on XGetImage
    Display *shmDisplay; // the connection the segment is attached on
    XShmSegmentInfo shm;
    size_t shmBytes;
    bool usedShm;
};

// Xlib reports errors through a process-wide handler with no user pointer,
// and its default handler ends the process. A grab must never do that to
// the program, so errors are counted here while a grab runs.
// Errors on other connections (the toolkit's, on another thread) go on to
// whatever handler was there before.
static int g_xErrors;
static Display *g_trapDisplay;
static XErrorHandler g_trapPrevious;

static int CountXError(Display *dpy, XErrorEvent *ev) {
    if (dpy == g_trapDisplay) {
        g_xErrors++;
        return 0;
    }
    return g_trapPrevious ? g_trapPrevious(dpy, ev) : 0;
}

namespace {
struct XErrorTrap {
    Display *dpy;
    XErrorHandler old;
    explicit XErrorTrap(Display *d) : dpy(d) {
        XSync(dpy, False);
        g_xErrors = 0;
        g_trapDisplay = dpy;
        old = XSetErrorHandler(CountXError);
        g_trapPrevious = old == CountXError ? nullptr : old;
    }
    // Round trip first, so errors of requests still in flight land here.
    bool Failed() {
        XSync(dpy, False);
        return g_xErrors != 0;
    }
    ~XErrorTrap() {
        XSync(dpy, False);
        XSetErrorHandler(old);
        g_trapDisplay = nullptr;
    }
};

// Where a colour channel sits in a TrueColor pixel, and how to widen or
// narrow it to 8 bits.
struct Channel {
    int shift;
    int bits;
};

Channel ChannelOf(unsigned long mask) {
    Channel c = {0, 0};
    if (!mask) return c;
    while (!(mask & 1)) {
        mask >>= 1;
        c.shift++;
    }
    while (mask & 1) {
        mask >>= 1;
        c.bits++;
    }
    return c;
}

uint8_t Sample8(unsigned long pixel, Channel c) {
    if (c.bits == 0) return 0;
    unsigned long v = (pixel >> c.shift) & ((1UL << c.bits) - 1);
    if (c.bits >= 8) return (uint8_t)(v >> (c.bits - 8));
    return (uint8_t)(v * 255 / ((1UL << c.bits) - 1));
}
}  // namespace

WindowGrab *WindowGrabNew(bool tryShm) {
    WindowGrab *s = new WindowGrab;
    s->tryShm = tryShm;
    s->shmBroken = false;
    s->shmDisplay = nullptr;
    std::memset(&s->shm, 0, sizeof s->shm);
    s->shmBytes = 0;
    s->usedShm = false;
    return s;
}

// The server's side of an attachment goes away with its connection; the
// client's side is ours to drop. dpy: still open, so detach politely too.
static void DropShm(WindowGrab *s, Display *dpy) {
    if (!s->shmBytes) return;
    if (dpy) {
        XShmDetach(dpy, &s->shm);
        XSync(dpy, False);
    }
    shmdt(s->shm.shmaddr);
    std::memset(&s->shm, 0, sizeof s->shm);
    s->shmBytes = 0;
    s->shmDisplay = nullptr;
}

void WindowGrabFree(WindowGrab *s) {
    if (!s) return;
    DropShm(s, nullptr);
    delete s;
}

bool WindowGrabUsedShm(const WindowGrab *s) { return s && s->usedShm; }

static bool EnsureShm(WindowGrab *s, Display *dpy, size_t bytes) {
    if (!s->tryShm || s->shmBroken) return false;
    if (s->shmDisplay == dpy && s->shmBytes >= bytes) return true;
    // A different connection may already be closed: do not talk to it.
    DropShm(s, s->shmDisplay == dpy ? dpy : nullptr);
    if (!XShmQueryExtension(dpy)) {
        s->shmBroken = true;
        return false;
    }
    int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) {
        s->shmBroken = true;
        return false;
    }
    void *addr = shmat(id, nullptr, 0);
    if (addr == (void *)-1) {
        shmctl(id, IPC_RMID, nullptr);
        s->shmBroken = true;
        return false;
    }
    s->shm.shmid = id;
    s->shm.shmaddr = (char *)addr;
    s->shm.readOnly = False;
    bool failed;
    {
        // A server on another host, or in another IPC namespace, refuses here.
        XErrorTrap trap(dpy);
        XShmAttach(dpy, &s->shm);
        failed = trap.Failed();
    }
    // Once the server holds it, the segment can be marked for removal: it
    // then disappears with the last detach, even if we never get to detach.
    shmctl(id, IPC_RMID, nullptr);
    if (failed) {
        shmdt(addr);
        std::memset(&s->shm, 0, sizeof s->shm);
        s->shmBroken = true;
        return false;
    }
    s->shmDisplay = dpy;
    s->shmBytes = bytes;
    return true;
}

// Reads the rectangle (x, y, rw, rh) of win; nullptr when the server refuses.
static XImage *ReadRect(WindowGrab *s, Display *dpy, Window win, const XWindowAttributes &wa,
                        int x, int y, int rw, int rh) {
    s->usedShm = false;
    size_t bytes = (size_t)rw * rh * 4;  // ZPixmap of a TrueColor depth: at most 32 bpp
    if (EnsureShm(s, dpy, bytes)) {
        XImage *img = XShmCreateImage(dpy, wa.visual, wa.depth, ZPixmap, nullptr, &s->shm,
                                      rw, rh);
        if (img && (size_t)img->bytes_per_line * rh <= s->shmBytes) {
            img->data = s->shm.shmaddr;
            XErrorTrap trap(dpy);
            Bool ok = XShmGetImage(dpy, win, img, x, y, AllPlanes);
            if (ok && !trap.Failed()) {
                s->usedShm = true;
                return img;
            }
        }
        if (img) {
            img->data = nullptr;  // the segment is not Xlib's to free
            XDestroyImage(img);
        }
    }
    XErrorTrap trap(dpy);
    XImage *img = XGetImage(dpy, win, x, y, rw, rh, AllPlanes, ZPixmap);
    if (trap.Failed() && img) {
        XDestroyImage(img);
        img = nullptr;
    }
    return img;
}

static void FreeImage(XImage *img, bool shm) {
    if (shm) img->data = nullptr;
    XDestroyImage(img);
}

int WindowGrabRead(WindowGrab *s, Display *dpy, Window win, uint8_t *rgb, int w, int h) {
    std::memset(rgb, 0, (size_t)w * h * 3);
    if (!dpy || !win) return 1;

    XWindowAttributes wa;
    int ox, oy;
    {
        XErrorTrap trap(dpy);
        Window child;
        if (!XGetWindowAttributes(dpy, win, &wa) ||
            !XTranslateCoordinates(dpy, win, wa.root, 0, 0, &ox, &oy, &child) ||
            trap.Failed())
            return 1;
    }
    if (wa.map_state != IsViewable || wa.width <= 0 || wa.height <= 0) return 1;
    if (wa.visual->c_class != TrueColor && wa.visual->c_class != DirectColor) return 1;

    // The server only hands out what is on the screen: clip to it, and let
    // the part of the window beyond the screen's edge stay black.
    int x0 = std::max(0, -ox), y0 = std::max(0, -oy);
    int x1 = std::min(wa.width, WidthOfScreen(wa.screen) - ox);
    int y1 = std::min(wa.height, HeightOfScreen(wa.screen) - oy);
    if (x1 <= x0 || y1 <= y0) return 1;

    XImage *img = ReadRect(s, dpy, win, wa, x0, y0, x1 - x0, y1 - y0);
    if (!img) return 1;

    Channel r = ChannelOf(wa.visual->red_mask);
    Channel g = ChannelOf(wa.visual->green_mask);
    Channel b = ChannelOf(wa.visual->blue_mask);
    const int one = 1;
    const int nativeOrder = *(const char *)&one ? LSBFirst : MSBFirst;
    const bool direct32 = img->bits_per_pixel == 32 && img->byte_order == nativeOrder;

    for (int fy = 0; fy < h; fy++) {
        // Nearest neighbour, sampling at the centre of each frame pixel.
        int sy = (int)(((long long)2 * fy + 1) * wa.height / (2LL * h));
        if (sy < y0 || sy >= y1) continue;
        const char *row = img->data + (size_t)(sy - y0) * img->bytes_per_line;
        uint8_t *out = rgb + (size_t)fy * w * 3;
        for (int fx = 0; fx < w; fx++, out += 3) {
            int sx = (int)(((long long)2 * fx + 1) * wa.width / (2LL * w));
            if (sx < x0 || sx >= x1) continue;
            unsigned long p;
            if (direct32) {
                uint32_t v;
                std::memcpy(&v, row + (size_t)(sx - x0) * 4, 4);
                p = v;
            } else {
                p = XGetPixel(img, sx - x0, sy - y0);
            }
            out[0] = Sample8(p, r);
            out[1] = Sample8(p, g);
            out[2] = Sample8(p, b);
        }
    }
    FreeImage(img, s->usedShm);
    return 0;
}
