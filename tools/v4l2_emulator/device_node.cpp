// The device node: its path, the descriptors opened on it, their
// readiness, the ioctls each answers, and the test log.
#include "tools/v4l2_emulator/webcam.h"

#include "tools/emulator_log.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace {

const int kMaxOpen = 8;

pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
pthread_once_t pathOnce = PTHREAD_ONCE_INIT;
char path[64];
// Read without the lock on every gated call: a descriptor is published
// here once it is set up, and cleared before it is closed.
int fds[kMaxOpen] = {-1, -1, -1, -1, -1, -1, -1, -1};
bool nonBlocking[kMaxOpen];
bool signalled;
pthread_once_t condOnce = PTHREAD_ONCE_INIT;
pthread_cond_t changed;

void InitCond() {
    pthread_condattr_t a;
    pthread_condattr_init(&a);
    pthread_condattr_setclock(&a, CLOCK_MONOTONIC);
    pthread_cond_init(&changed, &a);
    pthread_condattr_destroy(&a);
}

void ChoosePath() {
    const char *set = getenv("LUMICOR_WEBCAM_DEVICE");
    if (set && *set) {
        snprintf(path, sizeof path, "%s", set);
        return;
    }
    // Beside any real camera, never in its place.
    for (int n = 0; n < 64; n++) {
        snprintf(path, sizeof path, "/dev/video%d", n);
        if (RealSyscall(SYS_faccessat, AT_FDCWD, (long)path, F_OK, 0, 0, 0) != 0) return;
    }
}

int64_t NowNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000000000LL + t.tv_nsec;
}

// One eventfd counter per descriptor; readable while set.
void SetReady(int fd, bool ready) {
    uint64_t v = 1;
    if (ready) {
        ssize_t w = write(fd, &v, sizeof v);
        (void)w;
    } else {
        ssize_t r = read(fd, &v, sizeof v);
        (void)r;
    }
}

}  // namespace

void WebcamLock(void) { pthread_mutex_lock(&lock); }
void WebcamUnlock(void) { pthread_mutex_unlock(&lock); }

const char *WebcamPath(void) {
    pthread_once(&pathOnce, ChoosePath);
    return path;
}

bool WebcamIsOurs(int fd) {
    if (fd < 0) return false;
    for (int i = 0; i < kMaxOpen; i++)
        if (__atomic_load_n(&fds[i], __ATOMIC_ACQUIRE) == fd) return true;
    return false;
}

bool WebcamNonBlocking(int fd) {
    for (int i = 0; i < kMaxOpen; i++)
        if (fds[i] == fd) return nonBlocking[i];
    return false;
}

void WebcamWait(int64_t deadlineNs) {
    pthread_once(&condOnce, InitCond);
    if (deadlineNs < 0) {
        pthread_cond_wait(&changed, &lock);
        return;
    }
    timespec t = {(time_t)(deadlineNs / 1000000000LL), (long)(deadlineNs % 1000000000LL)};
    pthread_cond_timedwait(&changed, &lock, &t);
}

void WebcamWake(void) {
    pthread_once(&condOnce, InitCond);
    pthread_cond_broadcast(&changed);
}

int WebcamOpen(int flags) {
    // An unplugged camera's node is gone.
    if (FaultGone(NowNs())) return -ENOENT;
    int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) return -errno;
    WebcamLock();
    int slot = -1;
    for (int i = 0; i < kMaxOpen && slot < 0; i++)
        if (fds[i] < 0) slot = i;
    if (slot < 0) {
        WebcamUnlock();
        close(fd);
        return -EMFILE;
    }
    if (signalled || WebcamGone()) SetReady(fd, true);
    nonBlocking[slot] = (flags & O_NONBLOCK) != 0;
    __atomic_store_n(&fds[slot], fd, __ATOMIC_RELEASE);
    WebcamUnlock();
    WebcamLog("open");
    return fd;
}

// The sensor thread takes the lock for every frame, so it is stopped
// without it, and only by the descriptor whose stream it fills.
static void StopIfOwner(int fd) {
    WebcamLock();
    bool owner = BuffersOwner() == fd;
    WebcamUnlock();
    if (owner) SourceStop();
}

int WebcamClose(int fd) {
    StopIfOwner(fd);
    WebcamLock();
    BuffersRelease(fd);
    for (int i = 0; i < kMaxOpen; i++)
        if (fds[i] == fd) __atomic_store_n(&fds[i], -1, __ATOMIC_RELEASE);
    WebcamUnlock();
    close(fd);
    WebcamLog("close");
    return 0;
}

void WebcamSignal(bool ready) {
    if (WebcamGone()) ready = true;
    if (ready == signalled) return;
    signalled = ready;
    for (int i = 0; i < kMaxOpen; i++)
        if (fds[i] >= 0) SetReady(fds[i], ready);
}

void WebcamLog(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    EmulatorLogLine(fmt, ap);
    va_end(ap);
}

static int Querycap(v4l2_capability *cap) {
    memset(cap, 0, sizeof *cap);
    // libv4lconvert treats "uvcvideo" cameras as UVC ones: their sizes come
    // from the enumeration, not from trying formats.
    snprintf((char *)cap->driver, sizeof cap->driver, "uvcvideo");
    snprintf((char *)cap->card, sizeof cap->card, "%s", WebcamProfileNow()->card);
    snprintf((char *)cap->bus_info, sizeof cap->bus_info, "usb-0000:00:14.0-1");
    cap->version = (6u << 16) | (1u << 8);
    cap->device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING | V4L2_CAP_EXT_PIX_FORMAT;
    cap->capabilities = cap->device_caps | V4L2_CAP_META_CAPTURE | V4L2_CAP_DEVICE_CAPS;
    return 0;
}

int WebcamIoctl(int fd, unsigned long request, void *arg) {
    // Some callers pass the request sign-extended from an int.
    request = (unsigned int)request;
    if (!arg) return -EFAULT;
    if (request == VIDIOC_STREAMOFF) StopIfOwner(fd);
    WebcamLock();
    int r = -ENOTTY;
    bool handled = false;
    if (FaultGone(NowNs())) {
        r = -ENODEV;
        handled = true;
    } else if (request == VIDIOC_QUERYCAP) {
        r = Querycap((v4l2_capability *)arg);
        handled = true;
    }
    if (!handled) r = FormatIoctl(fd, request, arg, &handled);
    if (!handled) r = ControlIoctl(request, arg, &handled);
    if (!handled) r = BufferIoctl(fd, request, arg, &handled);
    WebcamUnlock();
    return r;
}
