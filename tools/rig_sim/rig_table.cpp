/*
 * Runs the burst capture on a table of simulated rigs and scores each recording against what its
 * camera frames truly saw and against the shortest span a schedule could reach. RigTableRows fills
 * the settings, RunRigRecordings takes several recordings in a row on one rig and has Judge score
 * each, and PrintRigRow writes the scores as one table line. The recordings of a run share the
 * rig's clock and the kept measurements, so their order matters. Spans are in virtual time; the
 * processor time is real.
 */
#include "tools/rig_sim/rig_table.h"

#include <string.h>
#include <time.h>

#include <vector>

#include "record/burst.h"
#include "record/feed/feed.h"
#include "record/kept.h"
#include "tools/rig_sim/rig_best.h"
#include "tools/rig_sim/rig_sim.h"
#include "tools/rig_sim/rig_truth.h"

// The camera has run this long when the first recording starts, and the
// live view is up this long between recordings: a user looking at the
// picture, then at the file.
static const double kFirstIdleMs = 2000;
static const double kBetweenMs = 1500;

int RigTableRows(RigRow *rows, int max, int width, int height)
{
    // The entries below are filled by position, so this field order is the order of the columns.
    // Two doubles swapped would still compile.
    struct Row {
        const char *name;
        double fps, ppm, hz, phase, delay, scanout, rolling, stall, every, shake;
        int compositor, lost, damaged, late;
    } table[] = {
        // name                 fps    ppm    Hz    phase delay scan roll stall every shake c lost dam late
        {"60 Hz, locked", 30, 0, 60, 7.3, 10, 14, 0, 0, 0, 0, 0, 0, 0, 0},
        {"60 Hz, other phase", 30, 0, 60, 13.0, 10, 14, 0, 0, 0, 0, 0, 0, 0, 0},
        {"59.94 Hz", 30, 0, 59.94, 7.3, 10, 14, 0, 0, 0, 0, 0, 0, 0, 0},
        {"60.05 Hz", 30, 0, 60.05, 7.3, 10, 14, 0, 0, 0, 0, 0, 0, 0, 0},
        {"75 Hz", 30, 0, 75, 7.3, 10, 11.2, 0, 0, 0, 0, 0, 0, 0, 0},
        {"120 Hz", 30, 0, 120, 7.3, 10, 7, 0, 0, 0, 0, 0, 0, 0, 0},
        {"144 Hz", 30, 0, 144, 7.3, 10, 5.8, 0, 0, 0, 0, 0, 0, 0, 0},
        {"camera +1000 ppm", 30, 1000, 60, 7.3, 10, 14, 0, 0, 0, 0, 0, 0, 0, 0},
        {"camera -1000 ppm", 30, -1000, 60, 7.3, 10, 14, 0, 0, 0, 0, 0, 0, 0, 0},
        {"panel delay 5 ms", 30, 0, 60, 7.3, 5, 14, 0, 0, 0, 0, 0, 0, 0, 0},
        {"panel delay 50 ms", 30, 0, 60, 7.3, 50, 14, 0, 0, 0, 0, 0, 0, 0, 0},
        {"panel delay 120 ms", 30, 0, 60, 7.3, 120, 14, 0, 0, 0, 0, 0, 0, 0, 0},
        {"scan-out 0", 30, 0, 60, 7.3, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"scan-out a refresh", 30, 0, 60, 7.3, 10, 16.6, 0, 0, 0, 0, 0, 0, 0, 0},
        {"rolling half a period", 30, 0, 60, 7.3, 10, 14, 16.7, 0, 0, 0, 0, 0, 0, 0},
        {"rolling a period", 30, 0, 60, 7.3, 10, 14, 33.3, 0, 0, 0, 0, 0, 0, 0},
        {"0.9375 frames/s", 0.9375, 0, 60, 7.3, 10, 14, 0, 0, 0, 0, 0, 0, 0, 0},
        {"1.875 frames/s", 1.875, 0, 60, 7.3, 10, 14, 0, 0, 0, 0, 0, 0, 0, 0},
        {"3.75 frames/s", 3.75, 0, 60, 7.3, 10, 14, 0, 0, 0, 0, 0, 0, 0, 0},
        {"7.5 frames/s", 7.5, 0, 60, 7.3, 10, 14, 0, 0, 0, 0, 0, 0, 0, 0},
        {"15 frames/s", 15, 0, 60, 7.3, 10, 14, 0, 0, 0, 0, 0, 0, 0, 0},
        {"30.075 frames/s (Format 7)", 30.075, 0, 60, 7.3, 10, 14, 0, 0, 0, 0, 0, 0, 0, 0},
        {"60 frames/s", 60, 0, 60, 7.3, 10, 14, 0, 0, 0, 0, 0, 0, 0, 0},
        {"120 frames/s, 144 Hz", 120, 0, 144, 7.3, 10, 5.8, 0, 0, 0, 0, 0, 0, 0, 0},
        {"display stalls", 30, 0, 60, 7.3, 10, 14, 0, 60, 500, 0, 0, 0, 0, 0},
        {"compositor", 30, 0, 60, 7.3, 10, 14, 0, 0, 0, 0, 1, 0, 0, 0},
        {"late stamps", 30, 0, 60, 7.3, 10, 14, 0, 0, 0, 0, 0, 0, 0, 100},
        {"lossy link", 30, 0, 60, 7.3, 10, 14, 0, 0, 0, 0, 0, 50, 50, 0},
        {"shaky picture", 30, 0, 60, 7.3, 10, 14, 0, 0, 0, 2, 0, 0, 0, 0},
        {"harsh sensor", 30, 0, 60, 7.3, 10, 14, 0, 0, 0, 0, 0, 0, 0, 0},
        // All at once: 25 ms delay, 16 ms scan-out, 20 ms rolling shutter,
        // 1 pixel of shake, 3% of the frames stamped late.
        {"59.94 Hz, 29.97 frames/s, mixed", 30, 1001, 59.94, 3.0, 25, 16, 20, 0, 0, 1, 0, 0, 0, 30},
        {"0.45 frames/s (too slow)", 0.45, 0, 60, 7.3, 10, 14, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    // Webcams, as the V4L2 emulator plays them: the shutter the program
    // sets (10 ms), rows read over most of the period and the frame's
    // transfer following them, the host stamping its first packet (125 us
    // after the first row's exposure). The harsh ones have a real webcam's
    // noise, its brightness wandering from frame to frame, and a longer
    // rolling shutter; the last films in a room lit by lamps on 60 Hz
    // mains.
    struct Webcam {
        const char *name;
        // The rolling shutter is given as a share of the period, so that one figure fits any frame
        // rate.
        double fps, rollingShare, noiseDn, flickerPercent;
        int mains;
    } webcams[] = {
        {"webcam vga, 30 frames/s", 30, 0.75, 0, 0, 0},
        {"webcam hd, 30 frames/s", 30, 0.85, 0, 0, 0},
        {"webcam hd, 10 frames/s", 10, 0.85, 0, 0, 0},
        {"harsh webcam", 30, 1.0, 4, 3, 0},
        {"harsh webcam, noisier", 30, 0.85, 6, 5, 0},
        {"harsh webcam, mains lamps", 30, 0.9, 4, 3, 1},
    };
    int n = 0;
    for (const Row &t : table) {
        // Tested before the row is written, so rows beyond max are left out and the count returned
        // is what was filled.
        if (n == max)
            break;
        RigRow *r = &rows[n++];
        // The name is a string literal, so the pointer outlives the local table.
        r->name = t.name;
        RigSettings *s = &r->settings;
        // This clears the whole struct, so it has to come before the fields below. It leaves
        // reportedHz at 0, and the feed then reports the row's own refreshHz.
        RigSettingsInit(s, width, height, t.fps);
        // A positive error lengthens the period: 1001 ppm turns 30 frames/s into about 29.97.
        s->camera.clockPpm = t.ppm;
        s->camera.rollingMs = t.rolling;
        s->camera.link = LinkFaults{t.lost, t.damaged, t.late};
        s->display.refreshHz = t.hz;
        s->display.phaseMs = t.phase;
        s->display.panelDelayMs = t.delay;
        s->display.scanoutMs = t.scanout;
        s->display.stallMs = t.stall;
        s->display.stallEveryMs = t.every;
        s->display.compositorFrames = t.compositor;
        s->shakePx = t.shake;
        // n already counts this row, so the first gets 1001. The seed follows the position: a row
        // inserted in the middle changes the random draws of all those after it.
        s->seed = 1000 + n;
        // Noise 4 at mid grey, and each frame up to 3% brighter or darker.
        if (!strcmp(t.name, "harsh sensor")) {
            s->camera.sensor.noiseDn = 4;
            s->camera.sensor.flickerPercent = 3;
        }
    }
    for (const Webcam &w : webcams) {
        if (n == max)
            break;
        RigRow *r = &rows[n++];
        r->name = w.name;
        RigSettings *s = &r->settings;
        RigSettingsInit(s, width, height, w.fps);
        RigCamera *c = &s->camera;
        c->exposureMs = 10;
        // Delivery takes the longer of readout and rolling, so equal values end the transfer with
        // the last row. A share of 0.75 at 30 frames/s is 25 ms.
        c->rollingMs = c->readoutMs = w.rollingShare * 1000.0 / w.fps;
        // With 25 ms of rolling the frame is delivered 35 ms after its start and stamped 24.875 ms
        // before that, at 10.125 ms: the 10 ms exposure and one packet.
        c->stampEarlyMs = c->rollingMs - 0.125;
        // Zero keeps the sensor's default noise, whereas the flicker below is written even when it
        // is 0.
        if (w.noiseDn > 0)
            c->sensor.noiseDn = w.noiseDn;
        c->sensor.flickerPercent = w.flickerPercent;
        if (w.mains) {
            c->sensor.flicker = kFlickerMains;
            // Lamps on 60 Hz mains brighten twice a cycle.
            c->sensor.flickerHz = 120;
            c->sensor.flickerDepth = 0.5;
        }
        s->seed = 1000 + n;
    }
    return n;
}

// Processor time of the whole process, so time spent waiting for a turn to run does not count.
static double CpuSeconds(void)
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// What the capture wrote against the truth, and its span against the best.
static void Judge(SimRig *sim, const BurstTiming *timing, const RigBest *best, int64_t endNs,
                  RigRecording *r)
{
    const RigSettings *s = SimRigSettingsOf(sim);
    for (int k = 0; k < BURST_FRAMES; k++) {
        const BurstFrame *f = &timing->frames[k];
        // The stamp is the one link from a recorded frame back to the camera frame it came from.
        int64_t frame = SimRigFrameOfStamp(sim, f->stampUs);
        // With no camera frame there is no truth to compare, so the frame counts as unknown and
        // enters none of the tallies below.
        if (frame < 0) {
            r->unknown++;
            continue;
        }
        r->passed += f->check == FRAME_PASSED;
        r->failed += f->check == FRAME_FAILED;
        r->unchecked += f->check == FRAME_UNCHECKED;
        RigFrameTruth t;
        SimRigTruth(sim, frame, &t);
        // Frame k of a recording has to show half k % 2 and nothing else.
        int right = t.only == k % 2;
        // Counted whatever the capture's own check said; passedWrong below is the part of these
        // that it let through.
        r->wrong += !right;
        if (right || f->check != FRAME_PASSED)
            continue;
        r->passedWrong++;
        double bands[RIG_TILE_BANDS * RIG_SCENES];
        RigBandShares(s, SimRigScreenOf(sim), frame, RIG_TILE_BANDS, bands);
        for (int b = 0; b < RIG_TILE_BANDS; b++) {
            // Whatever is not the frame's own half counts, the live view included. A band with
            // 0.97 of its half gives 0.03, printed as 3.0%.
            double other = 1.0 - bands[b * RIG_SCENES + k % 2];
            if (other > r->worstBandPassed)
                r->worstBandPassed = other;
        }
    }
    // The nominal period, without the clock's error. Both spans are divided by it, so their ratio
    // is unaffected.
    double period = 1e9 / s->camera.framesPerSecond;
    // Counted from the delivery of the best schedule's origin frame, not from the call to the
    // capture, so that both spans start at the same moment.
    r->periods = (double)(endNs - best->originNs) / period;
    r->bestPeriods = (double)best->spanNs / period;
}

void RunRigRecordings(const RigSettings *s, const RigPictures *pictures, int count,
                      RigRecording *out)
{
    // If the rig cannot be made, the zeros stay, and PrintRigRow shows every recording as having
    // no file.
    memset(out, 0, sizeof *out * count);
    SimRig *sim = SimRigNew(s, pictures);
    if (!sim)
        return;
    const Feed *feed = SimRigFeed(sim);
    FeedUse(feed);
    Kept kept;
    // Forgotten once for the run, not before each recording: the first starts with nothing kept,
    // the later ones with what the earlier ones left.
    KeptForget(&kept);
    // Any fingerprint: the pattern stays the same for the whole row.
    BurstPattern pattern = {0, 0x5EEDull};
    size_t frameSize = (size_t)s->width * s->height * 3;
    // Each recording overwrites the pixels of the one before; Judge goes by the stamps and never
    // reads them.
    std::vector<unsigned char> store(frameSize * BURST_FRAMES);
    static BurstTiming timing;
    for (int i = 0; i < count; i++) {
        RigRecording *r = &out[i];
        // Puts the live view back and empties the ring, so no frame from the last recording is
        // handed to this one.
        SimRigIdle(sim, i == 0 ? kFirstIdleMs : kBetweenMs);
        int64_t start = SimRigNowNs(sim);
        RigBest best;
        // Worked out from the settings and the start time alone, so nothing the capture does can
        // alter it.
        int found = RigBestSchedule(s, start, BURST_FRAMES, NULL, &best);
        BurstResult result;
        // Covers the capture alone, though that includes the frames the simulator renders when
        // their pixels are asked for.
        double cpu = CpuSeconds();
        r->whole = CaptureBurst(&kept, pattern, store.data(), frameSize, &timing, &result);
        r->cpuSeconds = CpuSeconds() - cpu;
        int64_t end = SimRigNowNs(sim);
        r->outOfTime = result.outOfTime;
        r->rigKept = kept.rig.measured;
        r->seconds = (double)(end - start) / 1e9;
        // A zeroed best gives bestPeriods 0, which PrintRigRow turns into a dash in the ratio
        // column.
        if (!found)
            memset(&best, 0, sizeof best);
        // Has to come before the next capture, which writes over timing.
        Judge(sim, &timing, &best, end, r);
    }
    // The feed lives inside the rig, so it is taken out of use before the rig is freed.
    FeedUse(NULL);
    SimRigFree(sim);
}

// Prints three groups of count figures, then the remarks: periods per frame, the best possible,
// and the ratio of the two. A recording that spans twice as many periods as it has frames shows
// 2.00.
void PrintRigRow(FILE *f, const char *name, const RigRecording *r, int count)
{
    fprintf(f, "| %-31s |", name);
    for (int i = 0; i < count; i++)
        if (r[i].whole)
            fprintf(f, " %5.2f", r[i].periods / BURST_FRAMES);
        else
            fprintf(f, "     -");
    fprintf(f, " |");
    for (int i = 0; i < count; i++)
        fprintf(f, " %5.2f", r[i].bestPeriods / BURST_FRAMES);
    fprintf(f, " |");
    // The ratio needs a finished recording and a best above 0, which also keeps the division from
    // a zero divisor.
    for (int i = 0; i < count; i++)
        if (r[i].whole && r[i].bestPeriods > 0)
            fprintf(f, " %5.2f", r[i].periods / r[i].bestPeriods);
        else
            fprintf(f, "     -");
    fprintf(f, " |");
    // Remarks number the recordings from 1, and one with nothing to report adds no text.
    for (int i = 0; i < count; i++) {
        if (!r[i].rigKept)
            fprintf(f, " #%d: rig not measured;", i + 1);
        if (!r[i].whole)
            fprintf(f, " #%d: no file%s;", i + 1, r[i].outOfTime ? " (out of time)" : "");
        if (r[i].failed || r[i].unchecked || r[i].wrong)
            fprintf(f, " #%d: %d failed, %d unchecked, %d not wholly their half", i + 1,
                    r[i].failed, r[i].unchecked, r[i].wrong);
        if (r[i].passedWrong)
            fprintf(f, " (%d of them passed, up to %.1f%% of the other half in a band)",
                    r[i].passedWrong, 100 * r[i].worstBandPassed);
        // The semicolon waits until here so that the bracketed part about passed frames stays
        // within the same remark. Those frames are counted in wrong too, so the brackets never
        // stand alone.
        if (r[i].failed || r[i].unchecked || r[i].wrong)
            fprintf(f, ";");
    }
    fprintf(f, "\n");
}
