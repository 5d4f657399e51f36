// The stream's buffers, as videobuf2 keeps them for uvcvideo: requested by
// one descriptor, which then owns the queue until it frees them or closes;
// mmap-ed from one memfd; queued by the program, filled in turn by the
// camera, and dequeued oldest first with the camera's stamp, sequence
// number and error flag.
#include "tools/v4l2_emulator/webcam.h"

#include <errno.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace {

// Moves frame buffers round a cycle between the program and the camera. VIDIOC_QBUF puts a buffer
// on the queued list, BufferTakeQueued gives it to the camera to fill, BufferFinish puts it on the
// done list, and Dqbuf returns it to the program. Reqbufs must come first, as it allocates the
// memory and sets the owner that the other ioctls check. The state is shared by both sides and no
// function here takes a lock itself.
enum { kMaxBuffers = 8 };
// A buffer's index is in queued while it is kQueued, in done while it is kDone, and in neither
// list otherwise; change state and list together.
enum BufState { kWithProgram, kQueued, kFilling, kDone };

struct Buffer {
    BufState state;
    // Where the buffer starts in the memfd, and also the offset the program passes to mmap.
    size_t offset;
    uint32_t bytesused, sequence;
    bool damaged;
    int64_t stampNs;
};

int owner = -1;
int count;
size_t length;      // each buffer's, whole pages
int memfd = -1;
uint8_t *base;      // the camera's own view of all buffers
Buffer bufs[kMaxBuffers];
int queued[kMaxBuffers], queuedCount;  // oldest first
int done[kMaxBuffers], doneCount;
bool streaming;

// Takes the oldest entry and closes the gap: with 3 entries, *n becomes 2 and two ints move down.
// The list must not be empty, which both callers check.
int Pop(int *fifo, int *n) {
    int first = fifo[0];
    memmove(fifo, fifo + 1, sizeof(int) * (size_t)(--*n));
    return first;
}

// munmap needs the old count, so the resets come last. This also clears up a half-made Reqbufs,
// where base is still null.
void FreeAll() {
    if (base) munmap(base, length * (size_t)count);
    if (memfd >= 0) close(memfd);
    base = nullptr;
    memfd = -1;
    count = 0;
    queuedCount = doneCount = 0;
    owner = -1;
}

void StreamOff() {
    if (streaming) WebcamLog("streamoff");
    streaming = false;
    for (int i = 0; i < count; i++) bufs[i].state = kWithProgram;
    queuedCount = doneCount = 0;
    WebcamSignal(false);
}

int Reqbufs(int fd, v4l2_requestbuffers *r) {
    if (r->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || r->memory != V4L2_MEMORY_MMAP) return -EINVAL;
    if (FaultBusy() || (owner >= 0 && owner != fd)) return -EBUSY;
    if (streaming) return -EBUSY;
    // Old buffers go first, so a count of 0 just frees them and leaves the queue without an owner.
    FreeAll();
    r->capabilities = V4L2_BUF_CAP_SUPPORTS_MMAP;
    if (r->count == 0) return 0;
    int n = r->count > kMaxBuffers ? kMaxBuffers : (int)r->count;
    long page = sysconf(_SC_PAGESIZE);
    // Rounds up to whole pages, since mmap offsets must be page multiples: with 4096-byte pages,
    // 10000 bytes become (10000 + 4095) / 4096 = 3 pages, or 12288.
    length = (WebcamFrameBytes(WebcamModeNow()) + (size_t)page - 1) / (size_t)page * (size_t)page;
    memfd = memfd_create("lumicor-webcam", MFD_CLOEXEC);
    if (memfd < 0) return -ENOMEM;
    if (ftruncate(memfd, (off_t)(length * (size_t)n)) != 0) {
        FreeAll();
        return -ENOMEM;
    }
    void *m = mmap(nullptr, length * (size_t)n, PROT_READ | PROT_WRITE, MAP_SHARED, memfd, 0);
    if (m == MAP_FAILED) {
        FreeAll();
        return -ENOMEM;
    }
    base = (uint8_t *)m;
    count = n;
    for (int i = 0; i < n; i++) bufs[i] = Buffer{kWithProgram, length * (size_t)i, 0, 0, false, 0};
    // Set last, so a failed request leaves no owner.
    owner = fd;
    r->count = (uint32_t)n;
    return 0;
}

// Wipes *b first, so callers must already have read the index they need from it.
void Describe(int i, v4l2_buffer *b) {
    const Buffer &x = bufs[i];
    memset(b, 0, sizeof *b);
    b->index = (uint32_t)i;
    b->type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b->memory = V4L2_MEMORY_MMAP;
    b->m.offset = (uint32_t)x.offset;
    b->length = (uint32_t)length;
    b->field = V4L2_FIELD_NONE;
    // uvcvideo stamps a frame when its first packet arrives.
    b->flags = V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC | V4L2_BUF_FLAG_TSTAMP_SRC_SOE;
    if (x.state == kQueued || x.state == kFilling) b->flags |= V4L2_BUF_FLAG_QUEUED;
    if (x.state == kDone) b->flags |= V4L2_BUF_FLAG_DONE;
    if (x.damaged && x.state != kQueued) b->flags |= V4L2_BUF_FLAG_ERROR;
    b->bytesused = x.bytesused;
    b->sequence = x.sequence;
    // 1234567890123 ns becomes 1234 s and 567890 us.
    b->timestamp.tv_sec = (time_t)(x.stampNs / 1000000000LL);
    b->timestamp.tv_usec = (suseconds_t)(x.stampNs % 1000000000LL / 1000);
}

int Dqbuf(int fd, v4l2_buffer *b) {
    // A wake-up can have other causes, such as a buffer being queued, so the list and the stream
    // state are tested again after each wait.
    while (doneCount == 0) {
        if (!streaming) return -EINVAL;
        if (WebcamNonBlocking(fd)) return -EAGAIN;
        WebcamWait(-1);
        if (WebcamGone()) return -ENODEV;
    }
    int i = Pop(done, &doneCount);
    bufs[i].state = kWithProgram;
    if (doneCount == 0) WebcamSignal(false);
    Describe(i, b);
    return 0;
}

}  // namespace

int BuffersOwner(void) { return owner; }

int BufferIoctl(int fd, unsigned long request, void *arg, bool *handled) {
    *handled = true;
    switch (request) {
    case VIDIOC_REQBUFS:
        return Reqbufs(fd, (v4l2_requestbuffers *)arg);
    case VIDIOC_QUERYBUF:
    case VIDIOC_QBUF:
    case VIDIOC_DQBUF: {
        v4l2_buffer *b = (v4l2_buffer *)arg;
        if (b->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return -EINVAL;
        if (owner != fd) return -EBUSY;
        if (request == VIDIOC_DQBUF) return Dqbuf(fd, b);
        if (b->index >= (uint32_t)count || b->memory != V4L2_MEMORY_MMAP) return -EINVAL;
        int i = (int)b->index;
        if (request == VIDIOC_QBUF) {
            // Keeps an index from being queued twice, and so the lists within kMaxBuffers.
            if (bufs[i].state != kWithProgram) return -EINVAL;
            bufs[i].state = kQueued;
            bufs[i].damaged = false;
            queued[queuedCount++] = i;
            WebcamWake();
        }
        Describe(i, b);
        return 0;
    }
    case VIDIOC_STREAMON:
    case VIDIOC_STREAMOFF: {
        if (*(int *)arg != V4L2_BUF_TYPE_VIDEO_CAPTURE) return -EINVAL;
        if (owner != fd) return -EBUSY;
        if (request == VIDIOC_STREAMOFF) {
            StreamOff();
            return 0;
        }
        if (streaming) return 0;
        if (count == 0) return -EINVAL;
        // Set before SourceStart, because BufferTakeQueued hands out nothing while this is false.
        streaming = true;
        WebcamLog("streamon");
        SourceStart(WebcamModeNow());
        return 0;
    }
    }
    *handled = false;
    return -ENOTTY;
}

// Finds the buffer by the offset Describe reported and maps that part of the memfd. The mapping
// must be shared, or the program might not see what the camera writes. Failure is -1 with errno,
// not a negative code as in the ioctls.
long BufferMmap(long addr, size_t len, int prot, int flags, int fd, long offset) {
    (void)fd;
    for (int i = 0; i < count; i++)
        if ((size_t)offset == bufs[i].offset && len <= length && (flags & MAP_SHARED))
            return RealSyscall(SYS_mmap, addr, (long)len, prot, flags, memfd, offset);
    errno = EINVAL;
    return -1;
}

void BuffersRelease(int fd) {
    if (owner != fd) return;
    StreamOff();
    FreeAll();
}

int BufferTakeQueued(uint8_t **data, size_t *room) {
    if (!streaming || queuedCount == 0) return -1;
    int i = Pop(queued, &queuedCount);
    bufs[i].state = kFilling;
    *data = base + bufs[i].offset;
    *room = length;
    return i;
}

void BufferFinish(int i, size_t bytesused, bool damaged, int64_t stampNs, uint32_t sequence) {
    // Drops a frame that comes after STREAMOFF, which has already given the buffer back to the
    // program.
    if (!streaming || bufs[i].state != kFilling) return;
    bufs[i].state = kDone;
    bufs[i].bytesused = (uint32_t)bytesused;
    bufs[i].damaged = damaged;
    bufs[i].stampNs = stampNs;
    bufs[i].sequence = sequence;
    done[doneCount++] = i;
    WebcamSignal(true);
    WebcamWake();
}
