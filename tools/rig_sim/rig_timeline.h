// The rig's timeline as pure functions of its settings: when each camera
// frame exposes and reaches the host, what the link does to it, and when a
// half sent at some moment reaches the screen. Nanoseconds on the host's
// clock.
#ifndef LUMICOR_RIG_TIMELINE_H
#define LUMICOR_RIG_TIMELINE_H

#include <stdint.h>

#include "tools/rig_sim/rig.h"

// The camera's true period, after its clock error.
double RigPeriodNs(const RigSettings *s);

// Frame k's first row starts exposing; rows below start later by the
// rolling shutter.
int64_t RigFrameStartNs(const RigSettings *s, int64_t k);

// Exposure end plus readout: when the camera has the whole frame.
int64_t RigFrameDeliveryNs(const RigSettings *s, int64_t k);

// When the host has it and stamps it: the delivery, or later for a late one.
int64_t RigFrameArrivalNs(const RigSettings *s, int64_t k);

// The stamp the host gives it: its arrival, or earlier for a camera whose
// frame's transfer follows its rows (stampEarlyMs).
int64_t RigFrameStampNs(const RigSettings *s, int64_t k);

// kLinkWhole, kLinkLost, kLinkDamaged or kLinkLate.
LinkFate RigFrameFate(const RigSettings *s, int64_t k);

// Where row r of a frame starting at 0 looks at the screen's timeline: its
// exposure starts r * rolling / height later, and the screen shows its row r
// r * scanout / height after the top, so against the moment a change
// reaches the top of the screen the row looks r * (rolling - scanout) /
// height later. Its window is [RigRowOffsetNs, + exposure).
double RigRowOffsetNs(const RigSettings *s, int row);

// The span of the screen's timeline the whole frame k looks at: from its
// earliest row's window start to its latest row's window end. A change of
// the screen outside [lo, hi] leaves the frame showing one picture.
void RigFrameWindowNs(const RigSettings *s, int64_t k, int64_t *lo, int64_t *hi);

// When a half sent at sentNs reaches the top of the screen.
int64_t RigShownNs(const RigSettings *s, int64_t sentNs);

// The first moment at or after atLeastNs at which a half sent no sooner
// than fromNs can reach the top of the screen.
int64_t RigShownFrom(const RigSettings *s, int64_t fromNs, int64_t atLeastNs);

// The first frame whose delivery is at or after t.
int64_t RigFrameDeliveredFrom(const RigSettings *s, int64_t t);

#endif
