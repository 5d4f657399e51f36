#include "platform/camera_model/window_watcher.h"

#include "platform/camera_model/scene_history.h"
#include "platform/camera_model/window_grab.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

struct WindowWatcher {
    SceneHistory *history;
    DisplayTiming timing;
    Display *dpy = nullptr;
    std::mutex xlock;          // the connection: the thread and ReadNow share it
    WindowGrab *grab = nullptr;
    Window win = 0;
    Damage damage = 0;
    int damageEvent = 0;
    int wake[2] = {-1, -1};    // a byte here stops the thread
    std::thread thread;
    std::vector<uint8_t> frame;
};

static int64_t NowNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000000000LL + t.tv_nsec;
}

int64_t DisplayNextRefreshNs(const DisplayTiming *d, int64_t t) {
    int64_t since = t - d->phaseNs;
    int64_t n = since >= 0 ? (since + d->refreshNs - 1) / d->refreshNs : -((-since) / d->refreshNs);
    return d->phaseNs + n * d->refreshNs;
}

int64_t DisplayShownNs(const DisplayTiming *d, int64_t changedNs) {
    int64_t refresh = DisplayNextRefreshNs(d, changedNs);
    if (d->stallNs > 0 && d->stallEveryNs > d->stallNs) {
        int64_t into = (refresh - d->phaseNs) % d->stallEveryNs;
        if (into < 0) into += d->stallEveryNs;
        if (into < d->stallNs) refresh = DisplayNextRefreshNs(d, refresh - into + d->stallNs);
    }
    return refresh + d->latencyNs;
}

// The clients of this process, by the X-Resource extension: the server knows
// each local client's pid, so no window property or title is trusted.
static std::vector<XID> OwnClientBases(Display *dpy, XID *mask) {
    std::vector<XID> bases;
    int ev, err;
    if (!XResQueryExtension(dpy, &ev, &err)) return bases;
    XResClientIdSpec spec = {None, XRES_CLIENT_ID_PID_MASK};
    long n = 0;
    XResClientIdValue *ids = nullptr;
    if (XResQueryClientIds(dpy, 1, &spec, &n, &ids) != Success) return bases;
    XID own = XAllocID(dpy);  // our own connection makes no windows: skip it
    for (long i = 0; i < n; i++)
        if (XResGetClientPid(&ids[i]) == getpid()) bases.push_back(ids[i].spec.client);
    XResClientIdsDestroy(n, ids);
    int nc = 0;
    XResClient *clients = nullptr;
    *mask = 0;
    // Unlike XResQueryClientIds, this one answers in Xlib's way: nonzero.
    if (XResQueryClients(dpy, &nc, &clients) && clients) {
        for (int i = 0; i < nc; i++)
            if ((own & ~clients[i].resource_mask) == clients[i].resource_base)
                *mask = clients[i].resource_mask;
        XFree(clients);
    }
    std::vector<XID> others;
    for (XID b : bases)
        if ((own & ~*mask) != (b & ~*mask)) others.push_back(b);
    return others;
}

// The first viewable window of this process, nearest the root (a window
// manager may have put it inside a frame of its own).
static Window FindOwnWindow(Display *dpy) {
    XID mask = 0;
    std::vector<XID> bases = OwnClientBases(dpy, &mask);
    if (bases.empty() || !mask) return 0;
    std::vector<Window> level(1, DefaultRootWindow(dpy));
    for (int depth = 0; depth < 3 && !level.empty(); depth++) {
        std::vector<Window> next;
        for (Window parent : level) {
            Window root, up, *kids = nullptr;
            unsigned n = 0;
            if (!XQueryTree(dpy, parent, &root, &up, &kids, &n)) continue;
            for (unsigned i = 0; i < n; i++) {
                bool ours = false;
                for (XID b : bases) ours = ours || (kids[i] & ~mask) == (b & ~mask);
                XWindowAttributes wa;
                if (ours && XGetWindowAttributes(dpy, kids[i], &wa) &&
                    wa.map_state == IsViewable && wa.c_class == InputOutput) {
                    Window found = kids[i];
                    XFree(kids);
                    return found;
                }
                next.push_back(kids[i]);
            }
            if (kids) XFree(kids);
        }
        level.swap(next);
    }
    return 0;
}

static int IgnoreXError(Display *, XErrorEvent *) { return 0; }

// Xlib's default error handler ends the process, from whichever thread met
// the error. The watcher's requests can fail at any moment: the window they
// name may be destroyed between an event and the next request (at exit,
// freeglut destroys its windows before the camera stops watching them). So
// for as long as a watcher runs, errors on its connection are dropped and
// others go on to the handler that was there before.
static Display *g_watcherDisplay;
static XErrorHandler g_beforeWatcher;

static int WatcherXError(Display *dpy, XErrorEvent *ev) {
    if (dpy == g_watcherDisplay) return 0;
    return g_beforeWatcher ? g_beforeWatcher(dpy, ev) : 0;
}

// Stamps the window's present contents as changed now. Holds xlock.
static void Snapshot(WindowWatcher *w) {
    int64_t changed = NowNs();
    SceneHistory *h = w->history;
    if (WindowGrabRead(w->grab, w->dpy, w->win, w->frame.data(), h->width, h->height) != 0) {
        // Gone or unmapped: the display shows nothing of it from now on.
        std::memset(w->frame.data(), 0, w->frame.size());
    }
    SceneHistoryAdd(h, DisplayShownNs(&w->timing, changed), w->frame.data(), changed);
}

static void Forget(WindowWatcher *w) {
    if (w->damage) {
        XErrorHandler old = XSetErrorHandler(IgnoreXError);
        XDamageDestroy(w->dpy, w->damage);
        XSync(w->dpy, False);
        XSetErrorHandler(old);
    }
    w->damage = 0;
    w->win = 0;
}

static bool Watch(WindowWatcher *w) {
    Window win = FindOwnWindow(w->dpy);
    if (!win) return false;
    w->win = win;
    XSelectInput(w->dpy, win, StructureNotifyMask);
    w->damage = XDamageCreate(w->dpy, win, XDamageReportNonEmpty);
    Snapshot(w);
    return true;
}

static void Run(WindowWatcher *w) {
    for (;;) {
        {
            std::lock_guard<std::mutex> g(w->xlock);
            if (!w->win) Watch(w);
            while (XPending(w->dpy)) {
                XEvent ev;
                XNextEvent(w->dpy, &ev);
                if (ev.type == w->damageEvent + XDamageNotify) {
                    // Take the damage first: a change after this raises the
                    // next event, so none is missed.
                    XDamageSubtract(w->dpy, w->damage, None, None);
                    Snapshot(w);
                } else if (ev.type == UnmapNotify || ev.type == DestroyNotify) {
                    Forget(w);
                    Snapshot(w);
                } else if (ev.type == ConfigureNotify && w->win) {
                    Snapshot(w);
                }
            }
            XFlush(w->dpy);
        }
        // Without a window yet, look again every 20 ms; with one, sleep
        // until the server says something.
        pollfd fds[2] = {{ConnectionNumber(w->dpy), POLLIN, 0}, {w->wake[0], POLLIN, 0}};
        poll(fds, 2, w->win ? -1 : 20);
        if (fds[1].revents) return;
    }
}

WindowWatcher *WindowWatcherStart(SceneHistory *history, const DisplayTiming *timing) {
    WindowWatcher *w = new WindowWatcher;
    w->history = history;
    w->timing = *timing;
    w->frame.assign((size_t)history->width * history->height * 3, 0);
    const char *name = std::getenv("DISPLAY");
    if (name && *name) XInitThreads();  // two threads, two connections
    w->dpy = name && *name ? XOpenDisplay(nullptr) : nullptr;
    int damageError;
    if (w->dpy && !XDamageQueryExtension(w->dpy, &w->damageEvent, &damageError)) {
        XCloseDisplay(w->dpy);
        w->dpy = nullptr;
    }
    if (!w->dpy || pipe(w->wake) != 0) return w;
    if (!g_watcherDisplay) {
        g_watcherDisplay = w->dpy;
        XErrorHandler before = XSetErrorHandler(WatcherXError);
        g_beforeWatcher = before == WatcherXError ? nullptr : before;
    }
    w->grab = WindowGrabNew(true);
    w->thread = std::thread(Run, w);
    return w;
}

void WindowWatcherStop(WindowWatcher *w) {
    if (!w) return;
    if (w->thread.joinable()) {
        char stop = 1;
        if (write(w->wake[1], &stop, 1) != 1) {
        }
        w->thread.join();
    }
    if (w->wake[0] >= 0) close(w->wake[0]);
    if (w->wake[1] >= 0) close(w->wake[1]);
    WindowGrabFree(w->grab);
    if (w->dpy && w->dpy == g_watcherDisplay) {
        // Put back what was there, unless someone has changed it since.
        XErrorHandler current = XSetErrorHandler(g_beforeWatcher);
        if (current != WatcherXError) XSetErrorHandler(current);
        g_watcherDisplay = nullptr;
    }
    // The damage object and the segment go with the connection.
    if (w->dpy) XCloseDisplay(w->dpy);
    delete w;
}

void WindowWatcherReadNow(WindowWatcher *w, uint8_t *rgb) {
    SceneHistory *h = w->history;
    std::memset(rgb, 0, (size_t)h->width * h->height * 3);
    if (!w->dpy) return;
    // The caller's last swap must have reached the server before we read.
    if (Display *gl = glXGetCurrentDisplay()) {
        glXWaitGL();
        XSync(gl, False);
    }
    std::lock_guard<std::mutex> g(w->xlock);
    if (!w->win && !Watch(w)) return;
    WindowGrabRead(w->grab, w->dpy, w->win, rgb, h->width, h->height);
}
