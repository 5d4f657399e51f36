// The gate: libc's syscall() and ioctl(), taken over for the calls that
// concern the webcam, passed on untouched for everything else. Many
// libraries call syscall() for futexes on every lock, so the path for other
// calls stays short: one comparison on the number, at most one on the fd.
#include "tools/v4l2_emulator/webcam.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <string.h>
#include <sys/syscall.h>

namespace {

typedef long (*SyscallFn)(long, ...);
typedef int (*IoctlFn)(int, unsigned long, ...);

SyscallFn realSyscall;
IoctlFn realIoctl;

SyscallFn Real() {
    SyscallFn f = __atomic_load_n(&realSyscall, __ATOMIC_ACQUIRE);
    if (!f) {
        f = (SyscallFn)dlsym(RTLD_NEXT, "syscall");
        __atomic_store_n(&realSyscall, f, __ATOMIC_RELEASE);
    }
    return f;
}

long Result(int r) {
    if (r >= 0) return r;
    errno = -r;
    return -1;
}

bool IsDevice(const char *path) { return path && strcmp(path, WebcamPath()) == 0; }

}  // namespace

long RealSyscall(long number, long a, long b, long c, long d, long e, long f) {
    return Real()(number, a, b, c, d, e, f);
}

// Reading six arguments whatever the call takes is what libc's own
// syscall() does: the unused ones are whatever the registers held.
extern "C" long syscall(long number, ...) {
    va_list ap;
    va_start(ap, number);
    long a = va_arg(ap, long), b = va_arg(ap, long), c = va_arg(ap, long);
    long d = va_arg(ap, long), e = va_arg(ap, long), f = va_arg(ap, long);
    va_end(ap);
    switch (number) {
#ifdef SYS_open
    case SYS_open:
        if (IsDevice((const char *)a)) return Result(WebcamOpen((int)b));
        break;
#endif
    case SYS_openat:
        if (IsDevice((const char *)b)) return Result(WebcamOpen((int)c));
        break;
    case SYS_close:
        if (WebcamIsOurs((int)a)) return Result(WebcamClose((int)a));
        break;
    case SYS_ioctl:
        if (WebcamIsOurs((int)a)) return Result(WebcamIoctl((int)a, (unsigned long)b, (void *)c));
        break;
    case SYS_mmap:
        if (WebcamIsOurs((int)e)) {
            WebcamLock();
            long r = BufferMmap(a, (size_t)b, (int)c, (int)d, (int)e, f);
            WebcamUnlock();
            return r;
        }
        break;
    case SYS_read:
    case SYS_write:
        // The camera streams through buffers only, as UVC cameras do.
        if (WebcamIsOurs((int)a)) return Result(-EINVAL);
        break;
    }
    return Real()(number, a, b, c, d, e, f);
}

extern "C" int ioctl(int fd, unsigned long request, ...) {
    va_list ap;
    va_start(ap, request);
    void *arg = va_arg(ap, void *);
    va_end(ap);
    if (WebcamIsOurs(fd)) return (int)Result(WebcamIoctl(fd, request, arg));
    IoctlFn f = __atomic_load_n(&realIoctl, __ATOMIC_ACQUIRE);
    if (!f) {
        f = (IoctlFn)dlsym(RTLD_NEXT, "ioctl");
        __atomic_store_n(&realIoctl, f, __ATOMIC_RELEASE);
    }
    return f(fd, request, arg);
}
