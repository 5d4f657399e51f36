// Whether the camera is delivering, said on standard output when it changes.
// Every grab of the program goes through here, so that a camera that stalls,
// sends damaged frames or goes away is reported once, not once per pass,
// and a link that damages frames now and then is not reported at all.
#ifndef LUMICOR_CAMERA_HEALTH_H
#define LUMICOR_CAMERA_HEALTH_H

// The newest frame (the live view), waiting at most timeoutMs when none is
// queued; < 0 waits the camera's own bound. 0 or a CAM_* result, as the
// camera's. However short the waits, a camera that sent nothing for as
// long as its own bound counts as failing to deliver.
int GrabNewestFrame(int timeoutMs);
// The oldest queued frame, waiting at most timeoutMs; < 0 waits the
// camera's own bound. Only a grab that waited that bound counts as the
// camera failing to deliver: short waits come up empty all the time.
int GrabFrame(int timeoutMs);

// 1 once the camera is gone (and then nothing is asked of it any more).
int CameraGone(void);

#endif
