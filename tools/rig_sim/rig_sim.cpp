#include "tools/rig_sim/rig_sim.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "platform/camera_driver/1394Camera.h"
#include "platform/camera_model/sensor.h"
#include "tools/rig_sim/rig_render.h"
#include "tools/rig_sim/rig_timeline.h"

static const int kRingFrames = 4;

struct SimRig {
    RigSettings s;
    RigPictures pictures;
    RigScreen screen;
    Sensor sensor;
    Feed feed;
    int64_t now = 0;
    double periodNs = 0;
    // Frames on their way to the host, by arrival; every frame delivered
    // within a few periods of now is among them, so the first of them is
    // the next to arrive (a late one may arrive after the next one's
    // delivery).
    std::vector<int64_t> onTheWay;
    int64_t nextFrame = 0;         // the first frame not yet on its way
    std::deque<int64_t> ready;     // in the ring, oldest first
    int64_t held = -1;             // the frame the capture took last, still in the ring
    int64_t rendered = -1;         // whose pixels `frame` holds
    std::vector<uint8_t> frame;
    int idle = 0;
    SimRigCounts counts = {0, 0, 0, 0};
};

static void Launch(SimRig *sim)
{
    int64_t horizon = sim->now + (int64_t)(4 * sim->periodNs);
    while (RigFrameDeliveryNs(&sim->s, sim->nextFrame) <= horizon) {
        int64_t k = sim->nextFrame++, at = RigFrameArrivalNs(&sim->s, k);
        auto place = std::upper_bound(sim->onTheWay.begin(), sim->onTheWay.end(), at,
                                      [sim](int64_t t, int64_t j) {
                                          return t < RigFrameArrivalNs(&sim->s, j);
                                      });
        sim->onTheWay.insert(place, k);
    }
}

static int64_t NextArrival(SimRig *sim)
{
    Launch(sim);
    return RigFrameArrivalNs(&sim->s, sim->onTheWay.front());
}

// Moves the clock to t, every frame that arrives meanwhile into the ring
// while it has room.
static void AdvanceTo(SimRig *sim, int64_t t)
{
    if (t > sim->now)
        sim->now = t;
    while (NextArrival(sim) <= sim->now) {
        int64_t k = sim->onTheWay.front();
        sim->onTheWay.erase(sim->onTheWay.begin());
        if (RigFrameFate(&sim->s, k) == kLinkLost)
            continue;
        if ((int)sim->ready.size() + (sim->held >= 0) < kRingFrames)
            sim->ready.push_back(k);
        else if (!sim->idle)
            sim->counts.overflowed++;
    }
}

static long long Now(void *context) { return ((SimRig *)context)->now / 1000; }

static int Grab(void *context, int timeoutMs)
{
    SimRig *sim = (SimRig *)context;
    // A camera's own bound: ten of its periods, as IIDC backends wait.
    int64_t wait = timeoutMs >= 0 ? (int64_t)timeoutMs * 1000000
                                  : (int64_t)(10e9 / sim->s.camera.framesPerSecond);
    int64_t deadline = sim->now + wait;
    int damaged = 0;
    AdvanceTo(sim, sim->now);
    for (;;) {
        while (!sim->ready.empty()) {
            int64_t k = sim->ready.front();
            sim->ready.pop_front();
            if (RigFrameFate(&sim->s, k) == kLinkDamaged) {
                damaged = 1;
                continue;
            }
            sim->held = k;
            sim->counts.taken++;
            return 0;
        }
        int64_t next = NextArrival(sim);
        if (next > deadline) {
            AdvanceTo(sim, deadline);
            return damaged ? CAM_BAD_FRAMES : CAM_NO_FRAME;
        }
        AdvanceTo(sim, next);
    }
}

static long long Stamp(void *context)
{
    SimRig *sim = (SimRig *)context;
    return sim->held >= 0 ? RigFrameStampNs(&sim->s, sim->held) / 1000 : 0;
}

static void Pixels(void *context, unsigned char *rgb)
{
    SimRig *sim = (SimRig *)context;
    if (sim->held < 0)
        return;
    if (sim->rendered != sim->held) {
        RigRender(&sim->s, &sim->screen, &sim->pictures, &sim->sensor, sim->held,
                  sim->frame.data());
        sim->rendered = sim->held;
        sim->counts.rendered++;
    }
    std::copy(sim->frame.begin(), sim->frame.end(), rgb);
}

static void Show(void *context, int half)
{
    SimRig *sim = (SimRig *)context;
    RigScreenShow(&sim->screen, RigShownNs(&sim->s, sim->now), half);
    sim->counts.shows++;
}

static void SleepUntil(void *context, long long until)
{
    AdvanceTo((SimRig *)context, until * 1000);
}

static int Gone(void *) { return 0; }

SimRig *SimRigNew(const RigSettings *s, const RigPictures *pictures)
{
    if (pictures->width != s->width || pictures->height != s->height)
        return nullptr;
    SimRig *sim = new SimRig;
    sim->s = *s;
    sim->pictures = *pictures;
    sim->periodNs = RigPeriodNs(s);
    RigScreenInit(&sim->screen, RIG_LIVE_VIEW);
    SensorInit(&sim->sensor, &s->camera.sensor, s->width, s->height);
    SensorSetGain(&sim->sensor, s->camera.gain);
    sim->frame.assign((size_t)s->width * s->height * 3, 0);
    sim->nextFrame = RigFrameDeliveredFrom(s, 0);
    Feed *f = &sim->feed;
    f->context = sim;
    f->width = s->width;
    f->height = s->height;
    f->framesPerSecond = s->camera.framesPerSecond;
    f->now = Now;
    f->grab = Grab;
    f->stamp = Stamp;
    f->pixels = Pixels;
    f->show = Show;
    f->sleepUntil = SleepUntil;
    f->gone = Gone;
    f->events = nullptr;
    f->grabBoundMs = (int)(10e3 / s->camera.framesPerSecond);
    f->displayHz = s->display.reportedHz > 0 ? s->display.reportedHz : s->display.refreshHz;
    f->displayStrayPpm = s->display.reportedStrayPpm;
    return sim;
}

void SimRigFree(SimRig *sim) { delete sim; }

const Feed *SimRigFeed(SimRig *sim) { return &sim->feed; }

const RigSettings *SimRigSettingsOf(const SimRig *sim) { return &sim->s; }

const RigScreen *SimRigScreenOf(const SimRig *sim) { return &sim->screen; }

int64_t SimRigNowNs(const SimRig *sim) { return sim->now; }

void SimRigIdle(SimRig *sim, double ms)
{
    RigScreenShow(&sim->screen, RigShownNs(&sim->s, sim->now), RIG_LIVE_VIEW);
    sim->idle = 1;
    AdvanceTo(sim, sim->now + (int64_t)(ms * 1e6));
    sim->idle = 0;
    sim->ready.clear();
    sim->held = -1;
}

int64_t SimRigFrameOfStamp(const SimRig *sim, long long stampUs)
{
    // Stamps rise with the frame but for a late one, which arrives before
    // the frame after next is delivered: the candidates are near.
    int64_t k = RigFrameDeliveredFrom(&sim->s, stampUs * 1000 - (int64_t)(2 * sim->periodNs));
    for (int64_t end = k + 4; k <= end; k++)
        if (RigFrameFate(&sim->s, k) != kLinkLost &&
            RigFrameStampNs(&sim->s, k) / 1000 == stampUs)
            return k;
    return -1;
}

void SimRigTruth(const SimRig *sim, int64_t k, RigFrameTruth *t)
{
    RigTruthOf(&sim->s, &sim->screen, k, t);
}

void SimRigCountsOf(const SimRig *sim, SimRigCounts *c) { *c = sim->counts; }
