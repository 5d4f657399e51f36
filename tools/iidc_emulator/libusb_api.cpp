// The part of libusb's API that the camera lives on: contexts, the device
// list, opening and claiming, control transfers (register access), bulk
// transfers and event handling. libdc1394's USB platform calls nothing else.
//
// Every context sees the same one camera, at bus 1 address 2: libdc1394
// opens the camera again from a second context for its capture thread and
// finds it there by bus number and address.
#include "tools/iidc_emulator/emulator.h"

#include <stdlib.h>
#include <string.h>

// Answers libusb calls inside the process, turning them into reads and writes of the emulated
// camera's registers and into calls on its stream. A context owns a device object, which list
// entries, open handles and explicit refs keep alive by reference count. Those counts, like the
// two totals below, change only under EmuLock. Vendor control transfers go to IidcRead and
// IidcWrite, while bulk transfers and event handling go to the Stream functions. The synchronous
// transfers submit an asynchronous one and run events until its callback fires.
static libusb_context *defaultCtx;
// The shared default context counts once in liveContexts, however often it has been initialised;
// its own refs field holds the repeats.
static int liveContexts, openHandles;

static const uint8_t kVendorRequest = 0x7f;  // the 0xFFFF.... address space

// Still null if the caller passes null before any libusb_init(nullptr) has made a default.
libusb_context *EmuContext(libusb_context *ctx) { return ctx ? ctx : defaultCtx; }

// The host has let go of the camera once no context or handle is left.
static void MaybeReleased(void) {
    // Both counts must be zero, because one context may close while another is still capturing.
    // IidcReleased also clears ISO_EN; the stream starts only when that bit goes from off to on,
    // so a stale bit would keep the next host's start from taking effect. Call with the lock held.
    if (!openHandles && !liveContexts) IidcReleased();
}

// The caller must hold EmuLock. The last reference also frees the configs parsed for this device,
// so a config descriptor must not be used after it.
static void UnrefLocked(libusb_device *dev) {
    if (--dev->refs > 0) return;
    EmuFreeAllConfigs(dev);
    free(dev);
}

int libusb_init(libusb_context **out) {
    EmuLock();
    // Only the default context is shared: a second libusb_init(nullptr) adds a reference, while
    // each call with an out pointer builds a new context with its own device object.
    if (!out && defaultCtx) {
        defaultCtx->refs++;
        EmuUnlock();
        return 0;
    }
    libusb_context *ctx = (libusb_context *)calloc(1, sizeof *ctx);
    libusb_device *dev = (libusb_device *)calloc(1, sizeof *dev);
    if (!ctx || !dev) {
        // Either allocation may be the one that failed; free takes a null pointer.
        free(ctx);
        free(dev);
        EmuUnlock();
        return LIBUSB_ERROR_NO_MEM;
    }
    dev->refs = 1;  // the context's own
    dev->ctx = ctx;
    ctx->dev = dev;
    ctx->refs = 1;
    liveContexts++;
    if (out) *out = ctx;
    else defaultCtx = ctx;
    EmuUnlock();
    return 0;
}

void libusb_exit(libusb_context *ctx) {
    EmuLock();
    ctx = EmuContext(ctx);
    // A context made through an out pointer has one reference, so its first exit destroys it. The
    // default one needs as many exits as it had inits: after two inits, the first exit only lowers
    // refs from 2 to 1.
    if (!ctx || --ctx->refs > 0) {
        EmuUnlock();
        return;
    }
    // Cleared before the memory goes, so that a later libusb_init(nullptr) builds a new default
    // instead of adding a reference to a freed one.
    if (ctx == defaultCtx) defaultCtx = nullptr;
    // Drops only the context's own reference. A device still held by a list or a handle is freed
    // later, by its last unref.
    UnrefLocked(ctx->dev);
    free(ctx);
    liveContexts--;
    MaybeReleased();
    EmuUnlock();
}

ssize_t libusb_get_device_list(libusb_context *ctx, libusb_device ***list) {
    EmuLock();
    ctx = EmuContext(ctx);
    // Two zeroed slots: one for the camera and one for the null that ends the list.
    libusb_device **l = (libusb_device **)calloc(2, sizeof *l);
    if (!ctx || !l) {
        EmuUnlock();
        free(l);
        return ctx ? LIBUSB_ERROR_NO_MEM : LIBUSB_ERROR_INVALID_PARAM;
    }
    *list = l;
    // An unplugged camera is no error here: the caller gets a valid empty list and a count of 0,
    // and still has to free the list.
    if (EmuGone(EmuNowNs())) {
        EmuUnlock();
        return 0;
    }
    l[0] = ctx->dev;
    // This reference belongs to the list entry. It is dropped by libusb_free_device_list, or
    // passes to the caller if that is told not to unref.
    ctx->dev->refs++;
    EmuUnlock();
    return 1;
}

void libusb_free_device_list(libusb_device **list, int unrefDevices) {
    if (!list) return;
    if (unrefDevices) {
        EmuLock();
        for (libusb_device **d = list; *d; d++) UnrefLocked(*d);
        EmuUnlock();
    }
    free(list);
}

libusb_device *libusb_ref_device(libusb_device *dev) {
    EmuLock();
    dev->refs++;
    EmuUnlock();
    return dev;
}

void libusb_unref_device(libusb_device *dev) {
    if (!dev) return;
    EmuLock();
    UnrefLocked(dev);
    EmuUnlock();
}

int libusb_get_device_descriptor(libusb_device *, libusb_device_descriptor *desc) {
    *desc = kEmuDeviceDescriptor;
    return 0;
}

int libusb_get_active_config_descriptor(libusb_device *dev, libusb_config_descriptor **config) {
    return EmuParseConfig(dev, config);
}

void libusb_free_config_descriptor(libusb_config_descriptor *config) { EmuFreeConfig(config); }

uint8_t libusb_get_bus_number(libusb_device *) { return 1; }
uint8_t libusb_get_device_address(libusb_device *) { return 2; }
int libusb_get_device_speed(libusb_device *) { return LIBUSB_SPEED_HIGH; }

int libusb_open(libusb_device *dev, libusb_device_handle **out) {
    EmuLock();
    bool gone = EmuGone(EmuNowNs());
    EmuUnlock();
    if (gone) return LIBUSB_ERROR_NO_DEVICE;
    libusb_device_handle *h = (libusb_device_handle *)calloc(1, sizeof *h);
    if (!h) return LIBUSB_ERROR_NO_MEM;
    EmuLock();
    // The handle's own reference keeps the device alive after the caller has freed the list it
    // came from.
    dev->refs++;
    h->dev = dev;
    openHandles++;
    EmuUnlock();
    *out = h;
    return 0;
}

void libusb_close(libusb_device_handle *h) {
    if (!h) return;
    EmuLock();
    // The stream is told while h is still valid memory. openHandles must then drop before
    // MaybeReleased looks at it, or the last close would still count itself and the stream would
    // run on.
    StreamForgetHandle(h);
    EmuLog("close");
    openHandles--;
    MaybeReleased();
    UnrefLocked(h->dev);
    EmuUnlock();
    free(h);
}

libusb_device *libusb_get_device(libusb_device_handle *h) { return h->dev; }

int libusb_get_configuration(libusb_device_handle *, int *config) {
    *config = 1;
    return 0;
}

int libusb_set_configuration(libusb_device_handle *, int configuration) {
    // The value -1 is libusb's request for the unconfigured state. It is accepted but changes
    // nothing, and libusb_get_configuration goes on reporting 1.
    return configuration == 1 || configuration == -1 ? 0 : LIBUSB_ERROR_NOT_FOUND;
}

int libusb_claim_interface(libusb_device_handle *h, int n) {
    if (n != 0) return LIBUSB_ERROR_NOT_FOUND;
    EmuLock();
    if (EmuGone(EmuNowNs())) {
        EmuUnlock();
        return LIBUSB_ERROR_NO_DEVICE;
    }
    // With this fault the camera can still be listed and opened, and its registers answer, since
    // control transfers do not check the claim. Only claiming fails, as if another program held
    // the interface.
    if (EmuFaultSetting()->kind == kEmuNoStart) {
        EmuLog("claim %d busy", n);
        EmuUnlock();
        return LIBUSB_ERROR_BUSY;
    }
    h->claimed |= 1;
    EmuLog("claim %d", n);
    EmuUnlock();
    return 0;
}

int libusb_release_interface(libusb_device_handle *h, int n) {
    EmuLock();
    int r = LIBUSB_ERROR_NOT_FOUND;
    // Releasing an interface that is not claimed, or releasing it twice, gives NOT_FOUND.
    if (n == 0 && (h->claimed & 1)) {
        h->claimed &= ~1;
        EmuLog("release %d", n);
        r = 0;
    }
    EmuUnlock();
    return r;
}

// A USB reset leaves the IIDC registers as they are.
int libusb_reset_device(libusb_device_handle *) { return 0; }

// Standard GET_DESCRIPTOR, so that libusb's inline descriptor helpers work.
static int GetDescriptor(uint16_t wValue, uint16_t wIndex, unsigned char *data, uint16_t wLength) {
    uint8_t buf[256];
    int n = 0;
    switch (wValue >> 8) {
    case LIBUSB_DT_DEVICE: {
        const libusb_device_descriptor &d = kEmuDeviceDescriptor;
        // Written out byte by byte, low byte first, because USB sends 16-bit fields little-endian
        // whatever the host's own order and struct layout.
        uint8_t b[18] = {d.bLength, d.bDescriptorType, (uint8_t)d.bcdUSB, (uint8_t)(d.bcdUSB >> 8),
                         d.bDeviceClass, d.bDeviceSubClass, d.bDeviceProtocol, d.bMaxPacketSize0,
                         (uint8_t)d.idVendor, (uint8_t)(d.idVendor >> 8), (uint8_t)d.idProduct,
                         (uint8_t)(d.idProduct >> 8), (uint8_t)d.bcdDevice,
                         (uint8_t)(d.bcdDevice >> 8), d.iManufacturer, d.iProduct,
                         d.iSerialNumber, d.bNumConfigurations};
        memcpy(buf, b, n = 18);
        break;
    }
    case LIBUSB_DT_CONFIG:
        if ((wValue & 0xff) != 0) return LIBUSB_ERROR_PIPE;
        memcpy(buf, EmuConfigDescriptorBytes(&n), (size_t)n);
        break;
    case LIBUSB_DT_STRING:
        // String index 0 is not text but the table of language ids; the other strings answer only
        // to the id listed there, 0x0409.
        if ((wValue & 0xff) == 0) {
            uint8_t langs[4] = {4, LIBUSB_DT_STRING, 0x09, 0x04};  // US English
            memcpy(buf, langs, n = 4);
        } else {
            const char *s = EmuString(wValue & 0xff);
            if (!s || wIndex != 0x0409) return LIBUSB_ERROR_PIPE;
            n = 2;
            // Each character becomes two bytes of UTF-16LE after the two-byte header, so 7
            // characters give a length of 16. Stopping at 254 allows 126 characters and keeps the
            // length within its single byte.
            for (; *s && n < 254; s++) {
                buf[n++] = (uint8_t)*s;
                buf[n++] = 0;
            }
            buf[0] = (uint8_t)n;
            buf[1] = LIBUSB_DT_STRING;
        }
        break;
    default:
        return LIBUSB_ERROR_PIPE;
    }
    // A short request is cut, not refused: hosts often read just the head of a descriptor first,
    // to learn its full length from it.
    if (n > wLength) n = wLength;
    memcpy(data, buf, (size_t)n);
    return n;
}

// IEEE 1394 register access as libdc1394 maps it onto USB: bRequest 0x7f
// for addresses 0xFFFFxxxxxxxx, wIndex:wValue the low 32 bits, quadlets
// little-endian. Anything the camera does not have stalls.
static int RegisterAccess(bool read, uint16_t wValue, uint16_t wIndex, unsigned char *data,
                          uint16_t wLength) {
    uint32_t low = ((uint32_t)wIndex << 16) | wValue;
    // The lower bound keeps the subtraction below from wrapping. For example, wIndex 0xF000 with
    // wValue 0x0400 gives 0xF0000400, thus offset 0x400, the first quadlet of the config ROM.
    if (low < 0xF0000000u || wLength % 4) return LIBUSB_ERROR_PIPE;
    uint32_t offset = low - 0xF0000000u;
    // Quadlets are handled one by one at rising addresses. If one fails the whole transfer stalls,
    // but writes already made before it stay in effect.
    for (int i = 0; i < wLength / 4; i++) {
        unsigned char *p = data + 4 * i;
        uint32_t q;
        if (read) {
            if (IidcRead(offset + 4 * i, &q) < 0) return LIBUSB_ERROR_PIPE;
            // Low byte first: the ROM's 0x31333934 goes out as 34 39 33 31.
            p[0] = (uint8_t)q;
            p[1] = (uint8_t)(q >> 8);
            p[2] = (uint8_t)(q >> 16);
            p[3] = (uint8_t)(q >> 24);
        } else {
            q = (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
            if (IidcWrite(offset + 4 * i, q) < 0) return LIBUSB_ERROR_PIPE;
        }
    }
    return wLength;
}

int libusb_control_transfer(libusb_device_handle *h, uint8_t requestType, uint8_t request,
                            uint16_t wValue, uint16_t wIndex, unsigned char *data,
                            uint16_t wLength, unsigned int) {
    if (!h || (wLength && !data)) return LIBUSB_ERROR_INVALID_PARAM;
    // The whole request type byte is compared, so a descriptor request addressed to an interface
    // or endpoint does not match and ends in a stall.
    if (requestType == (LIBUSB_ENDPOINT_IN | LIBUSB_REQUEST_TYPE_STANDARD) &&
        request == LIBUSB_REQUEST_GET_DESCRIPTOR)
        return GetDescriptor(wValue, wIndex, data, wLength);
    bool in = requestType == (LIBUSB_ENDPOINT_IN | LIBUSB_REQUEST_TYPE_VENDOR);
    bool out = requestType == (LIBUSB_ENDPOINT_OUT | LIBUSB_REQUEST_TYPE_VENDOR);
    if (request != kVendorRequest || !(in || out)) return LIBUSB_ERROR_PIPE;
    EmuLock();
    // The lock covers the access as well as the check, since a register write can start or stop
    // the stream. A camera that is gone reports NO_DEVICE, which a host can tell from the stall of
    // an absent register.
    int r = EmuGone(EmuNowNs()) ? LIBUSB_ERROR_NO_DEVICE
                                : RegisterAccess(in, wValue, wIndex, data, wLength);
    EmuUnlock();
    return r;
}

libusb_transfer *libusb_alloc_transfer(int isoPackets) { return StreamAllocTransfer(isoPackets); }
int libusb_submit_transfer(libusb_transfer *t) { return StreamSubmit(t); }
int libusb_cancel_transfer(libusb_transfer *t) { return StreamCancel(t); }
void libusb_free_transfer(libusb_transfer *t) { StreamFreeTransfer(t); }

static int64_t Deadline(const timeval *tv) {
    // An absolute time in nanoseconds on EmuNowNs's clock: a tv of 1 s and 500000 us lies
    // 1500000000 ns ahead, and a zero tv is due at once. The casts come first so that the products
    // are computed in 64 bits.
    return EmuNowNs() + (int64_t)tv->tv_sec * 1000000000 + (int64_t)tv->tv_usec * 1000;
}

int libusb_handle_events_timeout_completed(libusb_context *ctx, timeval *tv, int *completed) {
    if (!tv || tv->tv_sec < 0 || tv->tv_usec < 0) return LIBUSB_ERROR_INVALID_PARAM;
    return StreamHandleEvents(EmuContext(ctx), Deadline(tv), completed);
}

int libusb_handle_events_timeout(libusb_context *ctx, timeval *tv) {
    return libusb_handle_events_timeout_completed(ctx, tv, nullptr);
}

// libusb's own bound for the calls without a timeout.
int libusb_handle_events_completed(libusb_context *ctx, int *completed) {
    timeval tv = {60, 0};
    return libusb_handle_events_timeout_completed(ctx, &tv, completed);
}

int libusb_handle_events(libusb_context *ctx) { return libusb_handle_events_completed(ctx, nullptr); }

int libusb_handle_events_locked(libusb_context *ctx, timeval *tv) {
    return libusb_handle_events_timeout_completed(ctx, tv, nullptr);
}

// user_data points at a local variable of SyncTransfer, which therefore must not return between a
// successful submit and this callback.
static void LIBUSB_CALL SyncDone(libusb_transfer *t) { *(int *)t->user_data = 1; }

// The synchronous calls, built like libusb's own on the asynchronous ones.
static int SyncTransfer(libusb_device_handle *h, unsigned char endpoint, unsigned char type,
                        unsigned char *data, int length, int *actual, unsigned int timeout) {
    libusb_transfer *t = libusb_alloc_transfer(0);
    if (!t) return LIBUSB_ERROR_NO_MEM;
    int completed = 0;
    libusb_fill_bulk_transfer(t, h, endpoint, data, length, SyncDone, &completed, timeout);
    // Must follow the fill, which marks every transfer as bulk; interrupt transfers would
    // otherwise lose their type.
    t->type = type;
    int r = libusb_submit_transfer(t);
    // A transfer that was refused gets no callback, so waiting for one would never end.
    if (r < 0) {
        libusb_free_transfer(t);
        return r;
    }
    while (!completed) libusb_handle_events_completed(h->dev->ctx, &completed);
    // Set whatever the status, so a caller whose transfer timed out can still see how many bytes
    // had arrived.
    if (actual) *actual = t->actual_length;
    switch (t->status) {
    case LIBUSB_TRANSFER_COMPLETED: r = 0; break;
    case LIBUSB_TRANSFER_TIMED_OUT: r = LIBUSB_ERROR_TIMEOUT; break;
    case LIBUSB_TRANSFER_STALL: r = LIBUSB_ERROR_PIPE; break;
    case LIBUSB_TRANSFER_NO_DEVICE: r = LIBUSB_ERROR_NO_DEVICE; break;
    case LIBUSB_TRANSFER_OVERFLOW: r = LIBUSB_ERROR_OVERFLOW; break;
    default: r = LIBUSB_ERROR_IO; break;
    }
    libusb_free_transfer(t);
    return r;
}

int libusb_bulk_transfer(libusb_device_handle *h, unsigned char endpoint, unsigned char *data,
                         int length, int *actual, unsigned int timeout) {
    return SyncTransfer(h, endpoint, LIBUSB_TRANSFER_TYPE_BULK, data, length, actual, timeout);
}

int libusb_interrupt_transfer(libusb_device_handle *h, unsigned char endpoint, unsigned char *data,
                              int length, int *actual, unsigned int timeout) {
    return SyncTransfer(h, endpoint, LIBUSB_TRANSFER_TYPE_INTERRUPT, data, length, actual, timeout);
}

int libusb_get_string_descriptor_ascii(libusb_device_handle *, uint8_t index, unsigned char *data,
                                       int length) {
    const char *s = index ? EmuString(index) : nullptr;
    // Index 0 is the language table, so asking for it as text is a caller's mistake, while an
    // unknown index stalls as on a device.
    if (!s) return index ? LIBUSB_ERROR_PIPE : LIBUSB_ERROR_INVALID_PARAM;
    if (length <= 0) return LIBUSB_ERROR_INVALID_PARAM;
    int n = 0;
    // Keeps one byte for the terminator, which the result does not count: a length of 8 and a
    // string of 20 characters give 7 characters, a zero and a return of 7.
    for (; s[n] && n < length - 1; n++) data[n] = (unsigned char)s[n];
    data[n] = 0;
    return n;
}
