// The rest of libusb's public API, so that anything else in the process
// that links libusb still finds every symbol. The camera needs none of it:
// each answers as libusb does for a plain USB 2.0 device with nothing more
// to offer, or LIBUSB_ERROR_NOT_SUPPORTED.
#include "tools/iidc_emulator/emulator.h"

#include <stdarg.h>
#include <stdlib.h>
#include <time.h>

// Fills in the calls at the edge of the API, mostly with fixed answers that agree with the
// descriptors in usb_descriptors.cpp. Some do real work: error codes are looked up in a table,
// configuration requests are checked and passed to EmuParseConfig, opening by id goes through the
// device list, and interrupting the event handler wakes the stream under the emulator lock. The
// file keeps no changing state of its own.
void libusb_set_debug(libusb_context *, int) {}
void libusb_set_log_cb(libusb_context *, libusb_log_cb, int) {}

int libusb_set_option(libusb_context *, enum libusb_option option, ...) {
    switch (option) {
    case LIBUSB_OPTION_LOG_LEVEL:
    case LIBUSB_OPTION_WEAK_AUTHORITY: return 0;
    default: return LIBUSB_ERROR_NOT_SUPPORTED;
    }
}

const libusb_version *libusb_get_version(void) {
    // Static, so the pointer handed out stays valid after the return; the caller must not free it.
    static const libusb_version v = {1, 0, 26, 11724, "", "https://libusb.info"};
    return &v;
}

// Hotplug is left out, in step with libusb_hotplug_register_callback below, which refuses.
int libusb_has_capability(uint32_t capability) {
    return capability == LIBUSB_CAP_HAS_CAPABILITY ||
           capability == LIBUSB_CAP_SUPPORTS_DETACH_KERNEL_DRIVER;
}

// Looks at the first two letters alone, so "en-GB" passes while "fr" and a null pointer are
// refused. The && chain stops at the terminating zero, so a shorter string is not read past its
// end.
int libusb_setlocale(const char *locale) {
    return locale && locale[0] == 'e' && locale[1] == 'n' ? 0 : LIBUSB_ERROR_INVALID_PARAM;
}

struct Name {
    int code;
    const char *name, *text;
};
// Errors are negative and the other transfer statuses positive, so both share one table without
// clashing; 0 means both success and a completed transfer, hence the joint name in the first row.
static const Name kNames[] = {
    {LIBUSB_SUCCESS, "LIBUSB_SUCCESS / LIBUSB_TRANSFER_COMPLETED", "Success"},
    {LIBUSB_ERROR_IO, "LIBUSB_ERROR_IO", "Input/Output Error"},
    {LIBUSB_ERROR_INVALID_PARAM, "LIBUSB_ERROR_INVALID_PARAM", "Invalid parameter"},
    {LIBUSB_ERROR_ACCESS, "LIBUSB_ERROR_ACCESS", "Access denied (insufficient permissions)"},
    {LIBUSB_ERROR_NO_DEVICE, "LIBUSB_ERROR_NO_DEVICE", "No such device (it may have been disconnected)"},
    {LIBUSB_ERROR_NOT_FOUND, "LIBUSB_ERROR_NOT_FOUND", "Entity not found"},
    {LIBUSB_ERROR_BUSY, "LIBUSB_ERROR_BUSY", "Resource busy"},
    {LIBUSB_ERROR_TIMEOUT, "LIBUSB_ERROR_TIMEOUT", "Operation timed out"},
    {LIBUSB_ERROR_OVERFLOW, "LIBUSB_ERROR_OVERFLOW", "Overflow"},
    {LIBUSB_ERROR_PIPE, "LIBUSB_ERROR_PIPE", "Pipe error"},
    {LIBUSB_ERROR_INTERRUPTED, "LIBUSB_ERROR_INTERRUPTED", "System call interrupted (perhaps due to signal)"},
    {LIBUSB_ERROR_NO_MEM, "LIBUSB_ERROR_NO_MEM", "Insufficient memory"},
    {LIBUSB_ERROR_NOT_SUPPORTED, "LIBUSB_ERROR_NOT_SUPPORTED", "Operation not supported or unimplemented on this platform"},
    {LIBUSB_ERROR_OTHER, "LIBUSB_ERROR_OTHER", "Other error"},
    {LIBUSB_TRANSFER_ERROR, "LIBUSB_TRANSFER_ERROR", nullptr},
    {LIBUSB_TRANSFER_TIMED_OUT, "LIBUSB_TRANSFER_TIMED_OUT", nullptr},
    {LIBUSB_TRANSFER_CANCELLED, "LIBUSB_TRANSFER_CANCELLED", nullptr},
    {LIBUSB_TRANSFER_STALL, "LIBUSB_TRANSFER_STALL", nullptr},
    {LIBUSB_TRANSFER_NO_DEVICE, "LIBUSB_TRANSFER_NO_DEVICE", nullptr},
    {LIBUSB_TRANSFER_OVERFLOW, "LIBUSB_TRANSFER_OVERFLOW", nullptr},
};

// The result is a string constant, never null and not to be freed.
const char *libusb_error_name(int code) {
    for (const Name &n : kNames)
        if (n.code == code) return n.name;
    return "**UNKNOWN**";
}

// A transfer status such as LIBUSB_TRANSFER_STALL finds its row but has no text there, so the
// search runs on to the end and gives the fallback rather than null.
const char *libusb_strerror(int code) {
    for (const Name &n : kNames)
        if (n.code == code && n.text) return n.text;
    return "Unknown error";
}

// The index counts from 0. Success allocates a new block, which EmuParseConfig links to the
// device; on LIBUSB_ERROR_NOT_FOUND *c is left as it was.
int libusb_get_config_descriptor(libusb_device *dev, uint8_t index, libusb_config_descriptor **c) {
    return index == 0 ? EmuParseConfig(dev, c) : LIBUSB_ERROR_NOT_FOUND;
}

int libusb_get_config_descriptor_by_value(libusb_device *dev, uint8_t value,
                                          libusb_config_descriptor **c) {
    // This is bConfigurationValue, 1 in kConfig, not an index: the same configuration is index 0
    // above and value 1 here.
    return value == 1 ? EmuParseConfig(dev, c) : LIBUSB_ERROR_NOT_FOUND;
}

// No SuperSpeed companions and no BOS descriptor on a USB 2.0 device.
int libusb_get_ss_endpoint_companion_descriptor(libusb_context *, const libusb_endpoint_descriptor *,
                                                libusb_ss_endpoint_companion_descriptor **) {
    return LIBUSB_ERROR_NOT_FOUND;
}
void libusb_free_ss_endpoint_companion_descriptor(libusb_ss_endpoint_companion_descriptor *d) { free(d); }
// A device stalls a request for a descriptor it lacks, and libusb reports a stall as
// LIBUSB_ERROR_PIPE.
int libusb_get_bos_descriptor(libusb_device_handle *, libusb_bos_descriptor **) { return LIBUSB_ERROR_PIPE; }
void libusb_free_bos_descriptor(libusb_bos_descriptor *d) { free(d); }
int libusb_get_usb_2_0_extension_descriptor(libusb_context *, libusb_bos_dev_capability_descriptor *,
                                            libusb_usb_2_0_extension_descriptor **) {
    return LIBUSB_ERROR_INVALID_PARAM;
}
void libusb_free_usb_2_0_extension_descriptor(libusb_usb_2_0_extension_descriptor *d) { free(d); }
int libusb_get_ss_usb_device_capability_descriptor(libusb_context *,
                                                   libusb_bos_dev_capability_descriptor *,
                                                   libusb_ss_usb_device_capability_descriptor **) {
    return LIBUSB_ERROR_INVALID_PARAM;
}
void libusb_free_ss_usb_device_capability_descriptor(libusb_ss_usb_device_capability_descriptor *d) {
    free(d);
}
int libusb_get_container_id_descriptor(libusb_context *, libusb_bos_dev_capability_descriptor *,
                                       libusb_container_id_descriptor **) {
    return LIBUSB_ERROR_INVALID_PARAM;
}
void libusb_free_container_id_descriptor(libusb_container_id_descriptor *d) { free(d); }

// On port 1 of the root hub of bus 1.
uint8_t libusb_get_port_number(libusb_device *) { return 1; }
// Returns how many entries it wrote, here 1; length 0 gives an error and ports is not touched.
int libusb_get_port_numbers(libusb_device *, uint8_t *ports, int length) {
    if (length < 1) return LIBUSB_ERROR_OVERFLOW;
    ports[0] = 1;
    return 1;
}
int libusb_get_port_path(libusb_context *, libusb_device *dev, uint8_t *path, uint8_t length) {
    return libusb_get_port_numbers(dev, path, length);
}
libusb_device *libusb_get_parent(libusb_device *) { return nullptr; }

// 512 must match wMaxPacketSize in kConfig, whose bytes 0x00, 0x02 read low byte first as 0x0200.
int libusb_get_max_packet_size(libusb_device *, unsigned char endpoint) {
    return endpoint == kEmuStreamEndpoint ? 512 : LIBUSB_ERROR_NOT_FOUND;
}
int libusb_get_max_iso_packet_size(libusb_device *dev, unsigned char endpoint) {
    return libusb_get_max_packet_size(dev, endpoint);
}

int libusb_wrap_sys_device(libusb_context *, intptr_t, libusb_device_handle **) {
    return LIBUSB_ERROR_NOT_SUPPORTED;
}

libusb_device_handle *libusb_open_device_with_vid_pid(libusb_context *ctx, uint16_t vendor,
                                                      uint16_t product) {
    // With the ids compared here against the one emulated device, list[0] needs no further check.
    if (vendor != kEmuDeviceDescriptor.idVendor || product != kEmuDeviceDescriptor.idProduct)
        return nullptr;
    libusb_device **list;
    if (libusb_get_device_list(ctx, &list) < 1) return nullptr;
    libusb_device_handle *h = nullptr;
    // Open before the list is freed: the 1 below drops the list's references to its devices, while
    // an open handle holds its own. A failed open gives null, but the list is still freed.
    if (libusb_open(list[0], &h) < 0) h = nullptr;
    libusb_free_device_list(list, 1);
    return h;
}

// The descriptor has one interface with one alternate setting, both numbered 0, so there is
// nothing to switch.
int libusb_set_interface_alt_setting(libusb_device_handle *, int n, int alt) {
    return n == 0 && alt == 0 ? 0 : LIBUSB_ERROR_NOT_FOUND;
}
int libusb_clear_halt(libusb_device_handle *, unsigned char endpoint) {
    return endpoint == kEmuStreamEndpoint ? 0 : LIBUSB_ERROR_NOT_FOUND;
}
int libusb_alloc_streams(libusb_device_handle *, uint32_t, unsigned char *, int) {
    return LIBUSB_ERROR_NOT_SUPPORTED;
}
int libusb_free_streams(libusb_device_handle *, unsigned char *, int) { return LIBUSB_ERROR_NOT_SUPPORTED; }
// Null tells the caller that there is no device memory and that it must use ordinary memory for
// its transfers.
unsigned char *libusb_dev_mem_alloc(libusb_device_handle *, size_t) { return nullptr; }
int libusb_dev_mem_free(libusb_device_handle *, unsigned char *, size_t) { return LIBUSB_ERROR_NOT_SUPPORTED; }

// No kernel driver is bound to the camera.
int libusb_kernel_driver_active(libusb_device_handle *, int) { return 0; }
int libusb_detach_kernel_driver(libusb_device_handle *, int) { return LIBUSB_ERROR_NOT_FOUND; }
int libusb_attach_kernel_driver(libusb_device_handle *, int) { return LIBUSB_ERROR_NOT_FOUND; }
// Accepted because with no driver bound there is nothing to detach; it also fits the capability
// reported above.
int libusb_set_auto_detach_kernel_driver(libusb_device_handle *, int) { return 0; }

// Bulk streams are a USB 3 matter.
void libusb_transfer_set_stream_id(libusb_transfer *, uint32_t) {}
uint32_t libusb_transfer_get_stream_id(libusb_transfer *) { return 0; }

// Event handling has no file descriptors or locks of its own to share here:
// libusb_handle_events* does it all.
int libusb_try_lock_events(libusb_context *) { return 0; }
void libusb_lock_events(libusb_context *) {}
void libusb_unlock_events(libusb_context *) {}
// 1 lets a thread that runs its own event loop carry on; the 0 below says that no other thread is
// handling events.
int libusb_event_handling_ok(libusb_context *) { return 1; }
int libusb_event_handler_active(libusb_context *) { return 0; }
void libusb_interrupt_event_handler(libusb_context *) {
    EmuLock();
    StreamWake();
    EmuUnlock();
}
void libusb_lock_event_waiters(libusb_context *) {}
void libusb_unlock_event_waiters(libusb_context *) {}
// Sleeps out the timeout, then returns 1, libusb's code for a timeout. No USB event cuts it short,
// though a signal can, as nanosleep is not restarted. Microseconds become nanoseconds: 250000
// gives 250000000.
int libusb_wait_for_event(libusb_context *, timeval *tv) {
    if (tv) {
        timespec ts = {tv->tv_sec, tv->tv_usec * 1000};
        nanosleep(&ts, nullptr);
    }
    return 1;
}
// 1 says that the caller need not keep track of libusb's timeouts itself, which goes with the 0,
// no timeout pending, from the next function.
int libusb_pollfds_handle_timeouts(libusb_context *) { return 1; }
int libusb_get_next_timeout(libusb_context *, timeval *) { return 0; }
// An empty list: one zeroed slot, which is the null that ends it. The caller owns the array and
// gives it back through libusb_free_pollfds; if calloc fails the result is null.
const libusb_pollfd **libusb_get_pollfds(libusb_context *) {
    return (const libusb_pollfd **)calloc(1, sizeof(libusb_pollfd *));
}
void libusb_free_pollfds(const libusb_pollfd **pollfds) { free((void *)pollfds); }
void libusb_set_pollfd_notifiers(libusb_context *, libusb_pollfd_added_cb, libusb_pollfd_removed_cb,
                                 void *) {}

// No callback is stored and no handle written, so deregistering has nothing to undo.
int libusb_hotplug_register_callback(libusb_context *, int, int, int, int, int,
                                     libusb_hotplug_callback_fn, void *,
                                     libusb_hotplug_callback_handle *) {
    return LIBUSB_ERROR_NOT_SUPPORTED;
}
void libusb_hotplug_deregister_callback(libusb_context *, libusb_hotplug_callback_handle) {}
void *libusb_hotplug_get_user_data(libusb_context *, libusb_hotplug_callback_handle) { return nullptr; }
