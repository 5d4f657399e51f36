// libdc1394's error and warning messages, each said once. Internal to the
// driver layer.
#ifndef LUMICOR_DC1394_LOG_H
#define LUMICOR_DC1394_LOG_H

// Routes libdc1394's errors and warnings to standard error, each distinct
// message only the first time: a camera that is gone makes every call fail,
// and the idle loop would otherwise write the same lines many times a
// second. Safe to call more than once.
void Dc1394LogOnce(void);

#endif
