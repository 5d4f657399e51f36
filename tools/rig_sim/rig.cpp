#include "tools/rig_sim/rig.h"

#include <string.h>

void RigSettingsInit(RigSettings *s, int width, int height, double framesPerSecond)
{
    memset(s, 0, sizeof *s);
    s->width = width;
    s->height = height;
    RigCamera *c = &s->camera;
    c->framesPerSecond = framesPerSecond;
    double periodMs = 1000.0 / framesPerSecond;
    // A shutter of 500 steps of 20 us, never longer than the period.
    c->exposureMs = periodMs < 10.0 ? periodMs : 10.0;
    // 240 isochronous packets of 125 us at 30 frames/s, proportionally
    // more at lower rates.
    c->readoutMs = 240.0 * 30.0 / framesPerSecond * 0.125;
    c->jitterMs = 0.3;
    c->gain = 1.0;
    // The camera model's sensor; its own rolling shutter and scan-out go
    // unused (the rig's camera and display have theirs), and its automatic
    // gain stays off whatever a recording asks.
    SensorSettingsDefaults(&c->sensor);
    c->sensor.gainAutoForced = 0;
    RigDisplay *d = &s->display;
    d->refreshHz = 60.0;
    d->phaseMs = 7.3;
    d->panelDelayMs = 10.0;
    d->scanoutMs = 14.0;
    s->seed = 1;
}
