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
    SensorSettings *n = &c->sensor;
    n->noiseDn = 1.5;
    n->readNoiseE = 10.0;
    n->blackLevel = 8.0;
    n->ambientDn = 12.0;
    n->contrast = 200.0 / 255.0;
    n->dsnuDn = 0.3;
    n->prnu = 0.005;
    n->flicker = kFlickerNone;
    n->flickerDepth = 1.0;
    n->flickerDuty = 1.0;
    n->gainMin = 1.0;
    n->gainMax = 4.0;
    n->agcTargetDn = 100.0;
    n->agcSpeed = 0.3;
    n->gainAutoForced = 0;
    RigDisplay *d = &s->display;
    d->refreshHz = 60.0;
    d->phaseMs = 7.3;
    d->panelDelayMs = 10.0;
    d->scanoutMs = 14.0;
    s->seed = 1;
}
