// A UVC webcam played beneath the real libv4l2, so that libv4l2,
// libv4lconvert and our v4l2 backend all run unchanged against it. Test rig
// only: tests put libv4l2-webcam.so first in LD_PRELOAD.
//
// libv4l2 and libv4lconvert reach the kernel through libc's syscall()
// alone (open, close, ioctl, mmap, munmap as raw system calls), so this
// library defines syscall() and answers the calls that name its device
// node or its file descriptors the way the uvcvideo driver would; every
// other call goes on to the real syscall(). It defines ioctl() as well, for
// a program that asks the driver directly what libv4l2 hides (the format
// the camera really sends). A descriptor of the webcam is a real eventfd,
// readable while a finished frame waits, so the program's own poll() works
// unchanged; the frame buffers are a memfd, mapped as the driver's would be.
//
// Settings (read once, at the first open, but the log):
//   LUMICOR_WEBCAM_DEVICE   the node it answers for; default the first
//                           /dev/videoN that does not exist
//   LUMICOR_WEBCAM_PROFILE  the camera it plays (profiles.cpp):
//                           vga (default), hd, h264
//   LUMICOR_EMULATOR_LOG    a file that gets a line per control set, format
//                           and rate chosen, stream on and off, open, close
//                           ("set auto_exposure 1", "format MJPG 640x480",
//                           "rate 30", "streamon"); read at every line
//   LUMICOR_SIM_FAULT       busy: another program streams from the camera
//                           (formats and buffers answer EBUSY);
//                           unplug:S  gone S seconds after the stream
//                           starts; unplug:/PATH  gone once PATH exists (a
//                           test pulls the cable when it chooses)
// and the camera model's own (camera_model.h, link_faults.h).
#ifndef LUMICOR_V4L2_WEBCAM_H
#define LUMICOR_V4L2_WEBCAM_H

#include <linux/videodev2.h>
#include <stddef.h>
#include <stdint.h>

// syscall_gate.cpp: the real calls beneath us.
long RealSyscall(long number, long a, long b, long c, long d, long e, long f);

// device_node.cpp
void WebcamLock(void);
void WebcamUnlock(void);
const char *WebcamPath(void);
bool WebcamIsOurs(int fd);
int WebcamOpen(int flags);            // a new descriptor, or -errno
bool WebcamNonBlocking(int fd);
// Waits on the camera's one condition with the lock held, until woken or
// deadlineNs (CLOCK_MONOTONIC; < 0: no deadline). WebcamWake wakes all.
void WebcamWait(int64_t deadlineNs);
void WebcamWake(void);
int WebcamClose(int fd);
void WebcamLog(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// The descriptors' readiness follows the queue of finished frames (or the
// camera's loss, which wakes every waiter for good). Called with the lock.
void WebcamSignal(bool ready);

// The driver's answer to one ioctl on one of our descriptors; -errno on
// failure. Called without the lock.
int WebcamIoctl(int fd, unsigned long request, void *arg);

// profiles.cpp
enum { kMaxRates = 4 };
struct WebcamSize {
    uint32_t fourcc;
    int width, height;
    int fps[kMaxRates];               // fastest first, 0 ends
};
enum WebcamControlKind { kCtrlInteger, kCtrlBoolean, kCtrlMenu };
struct WebcamControl {
    uint32_t id;
    const char *name;                 // as the kernel names it (v4l2-ctl)
    WebcamControlKind kind;
    int min, max, step, def;
    uint32_t menuMask;                // kCtrlMenu: the items it offers
    uint32_t autoId;                  // inactive while this one is on (not manual)
};
struct WebcamProfile {
    const char *name, *card;
    const WebcamSize *sizes;
    int sizeCount;
    const WebcamControl *controls;
    int controlCount;
    double rollingFraction;           // rows read over this share of the period
};
const WebcamProfile *WebcamProfileNow(void);
const char *FourccText(uint32_t fourcc, char out[5]);

// format_ioctls.cpp: what the camera is set to. Called with the lock.
struct WebcamMode {
    uint32_t fourcc;
    int width, height, fps;
};
int FormatIoctl(int fd, unsigned long request, void *arg, bool *handled);
const WebcamMode *WebcamModeNow(void);
size_t WebcamFrameBytes(const WebcamMode *m);  // the most one frame may take

// control_ioctls.cpp. Called with the lock.
int ControlIoctl(unsigned long request, void *arg, bool *handled);
int ControlValue(uint32_t id, int fallback);   // fallback where absent
bool ControlsAuto(void);              // auto exposure (or auto gain) drives the gain
bool ControlsSlowInDim(void);         // exposure priority lowers the rate
double ControlsGainFactor(void);      // the gain control as the sensor's factor
void ControlsSetGainFactor(double factor);  // the sensor's automatic gain, as read back

// buffer_ioctls.cpp. Called with the lock.
int BufferIoctl(int fd, unsigned long request, void *arg, bool *handled);
long BufferMmap(long addr, size_t length, int prot, int flags, int fd, long offset);
void BuffersRelease(int fd);          // the owner closed: stream off, buffers freed
int BuffersOwner(void);               // the descriptor that owns the queue, or -1
// The frame thread's side: the oldest queued buffer to fill (-1: none),
// and the filled buffer handed to the queue of finished frames.
int BufferTakeQueued(uint8_t **data, size_t *length);
void BufferFinish(int index, size_t bytesused, bool damaged, int64_t stampNs, uint32_t sequence);

// frame_source.cpp: the sensor, running while the stream is on.
void SourceStart(const WebcamMode *m);
void SourceStop(void);                // call without the lock
void SourceTimingChanged(void);       // the rate or the exposure may have moved

// frame_encode.cpp: an RGB frame as the camera sends it, into out (at most
// `room` bytes); returns the bytes written, 0 when it does not fit.
size_t EncodeFrame(uint32_t fourcc, const uint8_t *rgb, int width, int height, uint8_t *out,
                   size_t room);

// faults.cpp
bool FaultBusy(void);
void FaultStreamStarted(int64_t nowNs);
bool FaultGone(int64_t nowNs);        // unplugged by now; once gone, for good
bool WebcamGone(void);                // as last seen, no clock read

#endif
