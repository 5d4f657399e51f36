#include "platform/camera_driver/aravis/aravis_mode_plan.h"

#include "platform/camera_driver/frame_scaler.h"

static int Present(const ArvRange *r) { return r->hi >= r->lo; }

static int OnGrid(const ArvRange *r, int v)
{
    int inc = r->inc > 0 ? r->inc : 1;
    return v >= r->lo && v <= r->hi && (v - r->lo) % inc == 0;
}

// The largest value on the range's grid not above v (and even, with `even`);
// the range's smallest such value when v is below it; -1 when there is none.
static int Down(const ArvRange *r, int v, int even)
{
    int inc = r->inc > 0 ? r->inc : 1;
    if (v > r->hi)
        v = r->hi;
    for (int at = r->lo + (v - r->lo) / inc * inc; at >= r->lo; at -= inc)
        if (!even || at % 2 == 0)
            return at;
    for (int at = r->lo; at <= r->hi; at += inc)
        if (!even || at % 2 == 0)
            return at;
    return -1;
}

int ArvPlanRegion(int sensorW, int sensorH, const ArvRange *width, const ArvRange *height,
                  const ArvRange *offsetX, const ArvRange *offsetY, int even, ArvRegion *r)
{
    int x, y, w, h;
    FrameCentred43(sensorW, sensorH, &x, &y, &w, &h);
    r->width = Down(width, w, even);
    r->height = Down(height, h, even);
    if (r->width < 1 || r->height < 1)
        return -1;
    // A camera without offsets shows its region from the sensor's corner.
    r->x = Present(offsetX) ? Down(offsetX, (sensorW - r->width) / 2, even) : 0;
    r->y = Present(offsetY) ? Down(offsetY, (sensorH - r->height) / 2, even) : 0;
    if (r->x < 0 || r->y < 0)
        return -1;
    return 0;
}

int ArvPlanFactor(const ArvFactors *f, int sensorW, int sensorH, int wantW, int wantH)
{
    if (!Present(&f->horizontal) || !Present(&f->vertical))
        return 1;
    int most = f->horizontal.hi < f->vertical.hi ? f->horizontal.hi : f->vertical.hi;
    for (int k = most; k > 1; k--) {
        if (!OnGrid(&f->horizontal, k) || !OnGrid(&f->vertical, k))
            continue;
        int x, y, w, h;
        FrameCentred43(sensorW / k, sensorH / k, &x, &y, &w, &h);
        if (w >= wantW && h >= wantH)
            return k;
    }
    return 1;
}
