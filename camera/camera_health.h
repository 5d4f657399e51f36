// Whether the camera is delivering, said on standard output when it changes.
// Every grab of the program goes through here, so that a camera that stalls,
// sends damaged frames or goes away is reported once, not once per pass.
#ifndef LUMICOR_CAMERA_HEALTH_H
#define LUMICOR_CAMERA_HEALTH_H

// The newest frame (the live view). 0 or a CAM_* result, as the camera's.
int GrabNewestFrame(void);
// The oldest queued frame, waiting at most timeoutMs; < 0 waits the
// camera's own bound. Only a grab that waited that bound counts as the
// camera failing to deliver: short waits come up empty all the time.
int GrabFrame(int timeoutMs);

// 1 while the camera is not delivering: since a grab that waited its bound
// got nothing good, until one gets a frame again; for ever once it is gone
// (and then nothing is asked of it any more).
int CameraFailing(void);

#endif
