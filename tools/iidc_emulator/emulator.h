// An IIDC-over-USB camera, played by a stand-in for libusb-1.0 so that the
// real libdc1394 (whose USB platform finds cameras through libusb alone) and
// our dc1394 backend run unchanged against it. Test rig only: tests put the
// build's libusb-1.0.so.0 first on LD_LIBRARY_PATH.
//
// The camera answers as Point Grey's Firefly MV Color (USB 1e10:2000), since
// libdc1394 recognises IIDC cameras on USB by a fixed table of ids, and
// calls itself "Lumicor" / "Emulated IIDC camera" in its config ROM.
//
// One camera per process; every object below is guarded by EmuLock(). The
// libusb records (context, device, handle) are ours to define: libusb.h only
// declares them.
//
// LUMICOR_EMULATOR_LOG: when it names a file, one line is appended for each
//   register write the camera accepts, "write 0x<offset> 0x<value>", the
//   offset counted from the command register base (0xF00000, so ISO_EN is
//   0x614) and the value as 8 hex digits; and "claim <n>", "release <n>" and
//   "close" for libusb_claim_interface, libusb_release_interface and
//   libusb_close. The variable is read at every line, so a test can switch
//   files between cases.
//
// LUMICOR_SIM_FAULT: a fault the camera plays, read once:
//   stall:S    frames stop S seconds after the stream is switched on; the
//              camera still answers
//   unplug:S   S seconds after the stream is switched on the device is gone:
//              transfers in flight end with NO_DEVICE, every later call fails
//              with LIBUSB_ERROR_NO_DEVICE, the device list is empty
//   corrupt:S  from S seconds on every frame arrives short (half its bytes)
//   trigger    the camera powers up in external-trigger mode and sends no
//              frame while the trigger is on; switching it off frees it
//   nostart    claiming the interface for capture answers LIBUSB_ERROR_BUSY,
//              as for a camera another program has claimed
//   wakeup:S   once, at the first frame due S seconds on, the second waiting
//              transfer completes before the first (which takes the next
//              frame): libdc1394's capture descriptor wakes with no frame
//              due, as a bus-reset event wakes it on a 1394 bus
//   starve:S   from S seconds on only one frame in 15 gets through (2 a
//              second at 30), as on a bus too busy for the stream: frames
//              keep coming, too few for a recording's time
//   S is in seconds, decimals allowed. Any other value ends the process.
//
// LUMICOR_EMULATOR_SHUTTER_MAX: the shutter's top value (1..4095, default
//   4095), as the camera's inquiry register gives it.
//
// LUMICOR_EMULATOR_PROFILE: which camera it is, read once (camera_profiles.cpp):
//   default    format 0 modes 1, 3 and 5 at 7.5, 15 and 30 frames/s
//   mono640    format 0 mode 5 only (640 x 480 Mono8) at 7.5, 15 and 30
//   mode1at60  format 0 mode 1 only, at 60, 120 and 240 frames/s
//   format7    Format 7 only, IIDC 1.31: a 1280 x 960 Bayer sensor (GBRG),
//              mode 0 at full resolution, mode 1 binned 2 x 2 to 640 x 480,
//              each in RAW8 or Mono8; the rate follows from the packet size
//              (format7_registers.cpp)
// LUMICOR_EMULATOR_UNOFFERED: what the camera does with a write of a
//   format, mode or rate it does not offer, read once:
//   stores     keeps it, and sends nothing while it holds (the default)
//   ignores    takes the write and keeps what it had
//   refuses    fails the write (the USB request stalls)
// Any other value of either ends the process.
#ifndef LUMICOR_EMULATOR_H
#define LUMICOR_EMULATOR_H

#include <libusb.h>
#include <stdint.h>

struct libusb_context {
    int refs;                  // the default context counts its libusb_init calls
    libusb_device *dev;        // the camera, as this context sees it
};

struct EmuDescriptor;

struct libusb_device {
    int refs;
    libusb_context *ctx;
    struct EmuDescriptor *descriptors;  // config descriptors handed out, not yet freed
};

struct libusb_device_handle {
    libusb_device *dev;
    int claimed;               // bit n: interface n claimed
};

// One lock for the whole camera: registers, stream and transfers.
void EmuLock(void);
void EmuUnlock(void);
int64_t EmuNowNs(void);        // CLOCK_MONOTONIC

// emulator_log.cpp
void EmuLog(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// usb_descriptors.cpp
extern const libusb_device_descriptor kEmuDeviceDescriptor;
const uint8_t *EmuConfigDescriptorBytes(int *length);
const char *EmuString(int index);  // string descriptor text, or null
int EmuParseConfig(libusb_device *dev, libusb_config_descriptor **out);
void EmuFreeConfig(libusb_config_descriptor *config);
void EmuFreeAllConfigs(libusb_device *dev);

// iidc_registers.cpp: quadlets at offsets from 0xFFFFF0000000. Both return
// 0, or -1 where the camera has nothing (the USB request stalls).
const uint64_t kEmuCommandBase = 0xF00000;
int IidcRead(uint32_t offset, uint32_t *quad);
int IidcWrite(uint32_t offset, uint32_t quad);
void IidcReleased(void);       // the host let go of the camera: it stops sending
bool IidcTriggerOn(void);      // waiting for an external trigger: no frames

// What one frame of the running mode is, for the stream.
enum { kEmuUyvy, kEmuMono8, kEmuRaw8 };
struct EmuFrameLayout {
    int sensorW, sensorH;            // the field of view the camera model renders
    int left, top, width, height;    // the frame's part of it
    int pixels;                      // kEmuUyvy, kEmuMono8 or kEmuRaw8
    int filter;                      // kEmuRaw8: 0..3 RGGB, GBRG, GRBG, BGGR
    double fps;
    long long frameBytes;            // what a frame's transfer carries, padding included
    double readoutMs;                // 0: the camera model's own
};

// camera_profiles.cpp
struct EmuFixedMode {
    int width, height, pixels;       // width 0: not offered
    unsigned rates;                  // bit c: rate code c offered
};
struct EmuFormat7Mode {
    int maxW, maxH;                  // 0: not offered
    unsigned codings;                // COLOR_CODING_INQ
};
struct EmuProfile {
    EmuFixedMode format0[8];
    EmuFormat7Mode format7[8];
    unsigned powerFormat, powerMode, powerRate;  // what it powers up in
    int iidc131;                     // says IIDC 1.31 (COLOR_FILTER_ID and the like)
};
const EmuProfile *EmuProfileNow(void);
bool EmuHasFormat(const EmuProfile *p, unsigned format);
bool EmuHasMode(const EmuProfile *p, unsigned format, unsigned mode);

// format7_registers.cpp: each offered Format 7 mode's register block.
const uint32_t kEmuFormat7Base = 0xF10000;  // mode n's block at + 0x100 * n
const uint32_t kEmuFormat7Size = 0x800;
void Format7Reset(void);
int Format7Read(uint32_t offset, uint32_t *quad);
int Format7Write(uint32_t offset, uint32_t quad);
bool Format7Layout(unsigned mode, EmuFrameLayout *layout);  // false: it cannot send

// frame_packing.cpp: a frame's part of the rendered RGB in the mode's
// pixels, top row first; returns the bytes written.
size_t EmuPackFrame(const uint8_t *rgb, const EmuFrameLayout *layout, uint8_t *out);

// bulk_stream.cpp
const unsigned char kEmuStreamEndpoint = 0x81;
void StreamStart(const EmuFrameLayout *layout, unsigned shutter);
void StreamStop(void);
// The gain register drives the stream's sensor: a factor, and its AGC.
void StreamSetGain(double factor, int autoGain);
double StreamGain(void);       // the sensor's gain now; 0 without a stream
int StreamSubmit(libusb_transfer *t);
int StreamCancel(libusb_transfer *t);
void StreamForgetHandle(libusb_device_handle *h);
void StreamForgetTransfer(libusb_transfer *t);
libusb_transfer *StreamAllocTransfer(int isoPackets);
void StreamFreeTransfer(libusb_transfer *t);
// Runs the completions due to ctx, waiting until deadlineNs at most for
// one; returns at once when *completed is set.
int StreamHandleEvents(libusb_context *ctx, int64_t deadlineNs, int *completed);
void StreamWake(void);

// fault_switches.cpp
enum {
    kEmuNoFault, kEmuStall, kEmuUnplug, kEmuCorrupt, kEmuTrigger, kEmuNoStart, kEmuWakeup,
    kEmuStarve
};
struct EmuFault {
    int kind;
    int64_t afterNs;   // the timed faults: from the stream's start
};
const EmuFault *EmuFaultSetting(void);
enum { kEmuProfileDefault, kEmuProfileMono640, kEmuProfileMode1At60, kEmuProfileFormat7 };
int EmuProfileSetting(void);
enum { kEmuStores, kEmuIgnores, kEmuRefuses };
int EmuUnofferedSetting(void);
void EmuFaultStreamStarted(int64_t nowNs);
int64_t EmuFaultAtNs(int kind);  // when this timed fault strikes; -1: it does not
bool EmuGone(int64_t nowNs);     // unplugged by now

// libusb_api.cpp
libusb_context *EmuContext(libusb_context *ctx);  // NULL: the default one

#endif
