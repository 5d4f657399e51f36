// Whether a camera whose control channel Aravis declared lost is gone. A
// GigE Vision camera that stalls longer than its heartbeat timeout drops its
// controller by the standard's rules, and Aravis's heartbeat then reads the
// control register back empty: the camera answers, yet "control-lost"
// fires. Internal to the driver layer.
#ifndef LUMICOR_ARAVIS_CONTROL_H
#define LUMICOR_ARAVIS_CONTROL_H

#include <arv.h>

// After "control-lost": 1 when the camera still answers and is ours again
// (a GigE camera that dropped its controller is taken back and its stream
// restarted, to the stream already made); 0 when it does not answer, or
// another application holds it.
int ArvRegainControl(ArvCamera *camera);

#endif
