// The frames: the camera's free-running clock, the bulk transfers waiting
// on endpoint 0x81, and the event handling that completes them.
//
// Frame k falls due at CameraModelDeliveryNs(model, k). It goes into the
// oldest transfer that was already submitted when it fell due; if there is
// none, the camera has nowhere to put it and it is lost, so a host that
// keeps its buffers too long finds the oldest frames in them, not the
// newest. Transfers complete in the order they were submitted. Their
// callbacks run in libusb_handle_events* of the transfer's context, which
// sleeps until the next frame or timeout is due; a submit, a cancel or the
// stream switching on or off wakes it.
//
// Over a lossy link (LUMICOR_SIM_FRAMES_LOST / _DAMAGED) a lost frame takes
// no transfer at all, and a damaged one completes its transfer short: a
// bulk transfer that ends before its length is all libdc1394's USB capture
// has to go on, and it flags that frame corrupt.
#include "tools/iidc_emulator/emulator.h"

#include "platform/camera_model/camera_model.h"
#include "platform/camera_model/link_faults.h"

#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

namespace {

enum { kIdle, kPending, kDone };

struct EmuTransfer {
    EmuTransfer *next;
    int state;
    int64_t submittedNs;
    int64_t deadlineNs;    // 0: no timeout
    libusb_context *ctx;   // whose event handling runs its callback
};
// The public record follows ours, aligned as malloc would align it.
const size_t kHead = (sizeof(EmuTransfer) + 15) & ~(size_t)15;

EmuTransfer *Of(libusb_transfer *t) { return (EmuTransfer *)((char *)t - kHead); }
libusb_transfer *Pub(EmuTransfer *e) { return (libusb_transfer *)((char *)e + kHead); }

struct Queue {
    EmuTransfer *head, *tail;
};

void Push(Queue *q, EmuTransfer *e) {
    e->next = nullptr;
    if (q->tail) q->tail->next = e;
    else q->head = e;
    q->tail = e;
}

bool Unlink(Queue *q, EmuTransfer *e) {
    EmuTransfer *prev = nullptr;
    for (EmuTransfer *p = q->head; p; prev = p, p = p->next) {
        if (p != e) continue;
        if (prev) prev->next = p->next;
        else q->head = p->next;
        if (q->tail == p) q->tail = prev;
        p->next = nullptr;
        return true;
    }
    return false;
}

pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t wake;
pthread_once_t once = PTHREAD_ONCE_INIT;

Queue pending;  // submitted, waiting for a frame or a timeout
Queue done;     // finished, waiting for their context's event handling

struct Stream {
    CameraModel *model;
    EmuFrameLayout layout;
    int64_t next;      // the next frame to fall due
    LinkFaults link;
    bool wokeUp;       // the wakeup fault was played
    uint8_t *rgb;      // the field of view as rendered
    uint8_t *frame;    // a frame as sent, padding included (zeros)
} st;

void InitWake() {
    pthread_condattr_t a;
    pthread_condattr_init(&a);
    pthread_condattr_setclock(&a, CLOCK_MONOTONIC);
    pthread_cond_init(&wake, &a);
    pthread_condattr_destroy(&a);
}

void Finish(EmuTransfer *e, libusb_transfer_status status) {
    Unlink(&pending, e);
    libusb_transfer *t = Pub(e);
    t->status = status;
    if (status != LIBUSB_TRANSFER_COMPLETED) t->actual_length = 0;
    e->state = kDone;
    Push(&done, e);
}

void Fill(EmuTransfer *e, int64_t k, bool shortFrame) {
    libusb_transfer *t = Pub(e);
    CameraModelRender(st.model, k, st.rgb);
    EmuPackFrame(st.rgb, &st.layout, st.frame);
    size_t bytes = (size_t)st.layout.frameBytes;
    size_t n = t->length < 0 ? 0 : (size_t)t->length < bytes ? (size_t)t->length : bytes;
    // A damaged frame: the transfer ends early, as when packets are lost,
    // and the rest of the buffer keeps whatever frame it held before.
    if (shortFrame) n /= 2;
    memcpy(t->buffer, st.frame, n);
    t->actual_length = (int)n;
    Finish(e, LIBUSB_TRANSFER_COMPLETED);
}

// Frames from this one on are not sent: the stream stalled, or the camera
// waits for a trigger.
bool Held(int64_t due) {
    if (IidcTriggerOn()) return true;
    int64_t stall = EmuFaultAtNs(kEmuStall);
    return stall >= 0 && due >= stall;
}

// When frame k's transfer completes: its delivery, or later when the link
// makes it late (the host's libusb event thread was busy, say); libdc1394
// stamps it in the completion callback.
int64_t DueNs(int64_t k) {
    int64_t due = CameraModelDeliveryNs(st.model, k);
    if (LinkFaultsFate(&st.link, k) == kLinkLate)
        due += LinkFaultsLateNs(k, (int64_t)(CameraModelGetSettings(st.model)->periodMs * 1e6));
    return due;
}

// Everything that fell due up to now, in time order.
const int kStarvedEvery = 15;

void Advance(int64_t now) {
    if (EmuGone(now)) {
        // Unplugged: whatever was in flight ends, and nothing comes again.
        while (pending.head) Finish(pending.head, LIBUSB_TRANSFER_NO_DEVICE);
        return;
    }
    int64_t corrupt = EmuFaultAtNs(kEmuCorrupt);
    int64_t wakeup = EmuFaultAtNs(kEmuWakeup);
    int64_t starve = EmuFaultAtNs(kEmuStarve);
    while (st.model) {
        int64_t due = DueNs(st.next);
        if (due > now) break;
        if (Held(due)) {
            st.next = CameraModelFrameAt(st.model, now + 1);
            break;
        }
        LinkFate fate = LinkFaultsFate(&st.link, st.next);
        // A starved bus carries one frame in kStarvedEvery, never a gap
        // long enough to look like a stall.
        if (starve >= 0 && due >= starve && st.next % kStarvedEvery != 0) fate = kLinkLost;
        if (fate == kLinkLost) {
            st.next++;
            continue;
        }
        EmuTransfer *e = pending.head;
        if (!e) {
            st.next = CameraModelFrameAt(st.model, now + 1);
            break;
        }
        if (e->deadlineNs && e->deadlineNs < due) {
            Finish(e, LIBUSB_TRANSFER_TIMED_OUT);
            continue;
        }
        if (e->submittedNs > due) {
            int64_t k = CameraModelFrameAt(st.model, e->submittedNs);
            st.next = k > st.next ? k : st.next + 1;
            continue;
        }
        if (wakeup >= 0 && due >= wakeup && !st.wokeUp && e->next &&
            e->next->submittedNs <= due) {
            // Out of turn: libdc1394 is told of a finished buffer while the
            // one its ring waits for is still empty.
            st.wokeUp = true;
            EmuLog("wakeup");
            Fill(e->next, st.next++, false);
            continue;
        }
        Fill(e, st.next++, fate == kLinkDamaged || (corrupt >= 0 && due >= corrupt));
    }
    for (EmuTransfer *e = pending.head, *n; e; e = n) {
        n = e->next;
        if (e->deadlineNs && e->deadlineNs <= now) Finish(e, LIBUSB_TRANSFER_TIMED_OUT);
    }
}

int64_t NextEvent(int64_t until) {
    if (st.model && pending.head) {
        int64_t due = DueNs(st.next);
        if (due < until && !Held(due)) until = due;
        int64_t gone = EmuFaultAtNs(kEmuUnplug);
        if (gone >= 0 && gone < until) until = gone;
    }
    for (EmuTransfer *e = pending.head; e; e = e->next)
        if (e->deadlineNs && e->deadlineNs < until) until = e->deadlineNs;
    return until;
}

}  // namespace

void EmuLock(void) {
    pthread_once(&once, InitWake);
    pthread_mutex_lock(&lock);
}

void EmuUnlock(void) { pthread_mutex_unlock(&lock); }

int64_t EmuNowNs(void) { return CameraModelNowNs(); }

void StreamWake(void) {
    pthread_once(&once, InitWake);
    pthread_cond_broadcast(&wake);
}

void StreamStart(const EmuFrameLayout *layout, unsigned shutter) {
    StreamStop();
    CameraModelSettings s;
    CameraModelSettingsInit(&s, layout->sensorW, layout->sensorH, layout->fps, shutter);
    if (layout->readoutMs > 0) s.readoutMs = layout->readoutMs;
    size_t pixels = (size_t)layout->sensorW * layout->sensorH;
    size_t image = (size_t)layout->width * layout->height * (layout->pixels == kEmuUyvy ? 2 : 1);
    size_t frame = (size_t)layout->frameBytes > image ? (size_t)layout->frameBytes : image;
    st.rgb = (uint8_t *)malloc(pixels * 3);
    st.frame = (uint8_t *)calloc(1, frame);
    if (!st.rgb || !st.frame) {
        StreamStop();
        return;
    }
    st.model = CameraModelNew(&s);
    st.layout = *layout;
    st.layout.frameBytes = (long long)frame;
    st.link = LinkFaultsFromEnv();
    st.next = CameraModelFrameAt(st.model, EmuNowNs());
    EmuFaultStreamStarted(EmuNowNs());
    StreamWake();
}

void StreamSetGain(double factor, int autoGain) {
    if (!st.model) return;
    CameraModelSetGain(st.model, factor);
    CameraModelSetAutoGain(st.model, autoGain);
}

double StreamGain(void) { return st.model ? CameraModelGain(st.model) : 0.0; }

void StreamStop(void) {
    if (st.model) CameraModelFree(st.model);
    free(st.rgb);
    free(st.frame);
    memset(&st, 0, sizeof st);
    StreamWake();
}

libusb_transfer *StreamAllocTransfer(int isoPackets) {
    if (isoPackets < 0) return nullptr;
    size_t size = kHead + sizeof(libusb_transfer) +
                  (size_t)isoPackets * sizeof(libusb_iso_packet_descriptor);
    EmuTransfer *e = (EmuTransfer *)calloc(1, size);
    if (!e) return nullptr;
    libusb_transfer *t = Pub(e);
    t->num_iso_packets = isoPackets;
    return t;
}

void StreamFreeTransfer(libusb_transfer *t) {
    if (!t) return;
    EmuTransfer *e = Of(t);
    // Freeing a transfer in flight is the caller's mistake; forgetting it
    // here keeps the camera from writing into freed memory.
    EmuLock();
    Unlink(&pending, e);
    Unlink(&done, e);
    EmuUnlock();
    if (t->flags & LIBUSB_TRANSFER_FREE_BUFFER) free(t->buffer);
    free(e);
}

int StreamSubmit(libusb_transfer *t) {
    if (!t || !t->dev_handle) return LIBUSB_ERROR_INVALID_PARAM;
    if (t->type != LIBUSB_TRANSFER_TYPE_BULK) return LIBUSB_ERROR_NOT_SUPPORTED;
    if (t->endpoint != kEmuStreamEndpoint) return LIBUSB_ERROR_NOT_FOUND;
    if (t->length < 0 || (t->length > 0 && !t->buffer)) return LIBUSB_ERROR_INVALID_PARAM;
    EmuTransfer *e = Of(t);
    EmuLock();
    if (e->state != kIdle) {
        EmuUnlock();
        return LIBUSB_ERROR_BUSY;
    }
    int64_t now = EmuNowNs();
    if (EmuGone(now)) {
        EmuUnlock();
        return LIBUSB_ERROR_NO_DEVICE;
    }
    // Frames already due belong to the transfers that were waiting for them.
    Advance(now);
    e->state = kPending;
    e->ctx = t->dev_handle->dev->ctx;
    e->submittedNs = now;
    e->deadlineNs = t->timeout ? now + (int64_t)t->timeout * 1000000 : 0;
    t->actual_length = 0;
    Push(&pending, e);
    StreamWake();
    EmuUnlock();
    return 0;
}

int StreamCancel(libusb_transfer *t) {
    if (!t) return LIBUSB_ERROR_INVALID_PARAM;
    EmuTransfer *e = Of(t);
    EmuLock();
    int r = LIBUSB_ERROR_NOT_FOUND;
    if (e->state == kPending) {
        Finish(e, LIBUSB_TRANSFER_CANCELLED);
        StreamWake();
        r = 0;
    }
    EmuUnlock();
    return r;
}

// libusb_close with transfers still in flight: as libusb does, they leave
// the flight list with no callback and no handle; freeing them stays the
// caller's job. Called with the lock held.
void StreamForgetHandle(libusb_device_handle *h) {
    Queue *queues[] = {&pending, &done};
    for (Queue *q : queues)
        for (EmuTransfer *e = q->head, *n; e; e = n) {
            n = e->next;
            if (Pub(e)->dev_handle != h) continue;
            Unlink(q, e);
            e->state = kIdle;
            Pub(e)->dev_handle = nullptr;
        }
}

int StreamHandleEvents(libusb_context *ctx, int64_t deadlineNs, int *completed) {
    EmuLock();
    for (;;) {
        int64_t now = EmuNowNs();
        Advance(now);
        Queue mine = {nullptr, nullptr};
        for (EmuTransfer *e = done.head, *n; e; e = n) {
            n = e->next;
            if (e->ctx != ctx) continue;
            Unlink(&done, e);
            e->state = kIdle;
            Push(&mine, e);
        }
        if (mine.head) {
            EmuUnlock();
            // The callback may resubmit or free its transfer.
            for (EmuTransfer *e = mine.head, *n; e; e = n) {
                n = e->next;
                libusb_transfer *t = Pub(e);
                uint8_t flags = t->flags;
                if (t->callback) t->callback(t);
                if (flags & LIBUSB_TRANSFER_FREE_TRANSFER) StreamFreeTransfer(t);
            }
            return 0;
        }
        if ((completed && *completed) || now >= deadlineNs) break;
        int64_t until = NextEvent(deadlineNs);
        timespec ts = {(time_t)(until / 1000000000), (long)(until % 1000000000)};
        pthread_cond_timedwait(&wake, &lock, &ts);
    }
    EmuUnlock();
    return 0;
}
