// The capture in virtual time (tools/rig_sim/).
//  - RigTable: the whole table of rigs, three recordings in one process on
//    each, printed as each recording's time and the rig's best in
//    multiples of 60 of the camera's periods (so a recording's ratio to the
//    best is their quotient); counters: the rows whose later recordings
//    take more than 1.2 times their best, and frames passed that the truth
//    says saw some of the other half.
//  - DriftingRig/<rig>: a display or camera on a clock of its own (59.94
//    Hz first, then the table's other drifting rows), ten recordings in
//    one process: each recording's time over its own best (rec01 ... rec10),
//    their mean and the worst, and the frames passed that the truth says
//    saw some of the other half.
//  - DriftingRigsSeeded: the same eight drifting rigs, each on three
//    seeds of its jitter, link, noise and shake, twelve recordings each:
//    288 recordings' ratios to their best, their mean, how many are over
//    1.5 and the frames passed that the truth says saw some of the other
//    half. One rig's ten recordings swing by a few hundredths from any
//    change of timing at all (a recording's phase, and so whether the
//    halves can go a frame apart, follows from every recording before it);
//    the mean over these moves far less, so it is the figure to tell a
//    change to the capture by.
//  - VirtualRecording: the CPU one recording costs on the camera model's
//    default rig, the rig's rendering of its frames included (the first,
//    which measures the rig, and the next, which keeps what the first
//    measured), against copying its 60 frames with memcpy in the same
//    iteration; the ratios are the figures.
#include <benchmark/benchmark.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <vector>

#include "tools/rig_sim/rig_pictures.h"
#include "tools/rig_sim/rig_table.h"

static const int kRecordings = 3;

static RigPictures &Pictures()
{
    static RigPictures p;
    static int loaded = RigPicturesFromPpm(&p, LUMICOR_SAMPLES "/telapeq.ppm", 320, 240);
    (void)loaded;
    return p;
}

static double CpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

static void BM_RigTable(benchmark::State &state)
{
    RigRow rows[64];
    int n = RigTableRows(rows, 64, 320, 240);
    int slow = 0, passedWrong = 0;
    for (auto _ : state) {
        slow = passedWrong = 0;
        printf("| rig | recordings 1 / 2 / 3, x 60 periods | best, x 60 periods | ratio | |\n");
        for (int i = 0; i < n; i++) {
            RigRecording r[kRecordings];
            RunRigRecordings(&rows[i].settings, &Pictures(), kRecordings, r);
            PrintRigRow(stdout, rows[i].name, r, kRecordings);
            int rowSlow = 0;
            for (int k = 0; k < kRecordings; k++) {
                passedWrong += r[k].passedWrong;
                rowSlow |= k > 0 && r[k].whole && r[k].periods > 1.2 * r[k].bestPeriods;
            }
            slow += rowSlow;
        }
        fflush(stdout);
    }
    state.counters["rows"] = n;
    state.counters["slow_rows"] = slow;
    state.counters["passed_wrong"] = passedWrong;
}
BENCHMARK(BM_RigTable)->Iterations(1)->Unit(benchmark::kSecond);

static const int kDriftRecordings = 10;

// asMode 0: the rig reports its display's rate as it is; 1: it reports a
// mode's nominal rate, modeOffPpm above the refreshes' own, and that they
// may stray from it as far as the program allows a mode, as the program
// does.
static void BM_DriftingRig(benchmark::State &state, const char *name, int asMode,
                           double modeOffPpm)
{
    RigRow rows[64];
    int n = RigTableRows(rows, 64, 320, 240);
    const RigRow *row = NULL;
    for (int i = 0; i < n; i++)
        if (!strcmp(rows[i].name, name))
            row = &rows[i];
    if (!row) {
        state.SkipWithError("no such rig in the table");
        return;
    }
    RigSettings settings = row->settings;
    if (asMode) {
        settings.display.reportedHz = settings.display.refreshHz * (1 + modeOffPpm * 1e-6);
        settings.display.reportedStrayPpm = 500;
    }
    RigRecording r[kDriftRecordings];
    for (auto _ : state)
        RunRigRecordings(&settings, &Pictures(), kDriftRecordings, r);
    double sum = 0, worst = 0;
    int passedWrong = 0;
    for (int k = 0; k < kDriftRecordings; k++) {
        if (!r[k].whole || r[k].bestPeriods <= 0) {
            state.SkipWithError("a recording wrote no file, or its rig had no best");
            return;
        }
        double ratio = r[k].periods / r[k].bestPeriods;
        char counter[16];
        snprintf(counter, sizeof counter, "rec%02d", k + 1);
        state.counters[counter] = ratio;
        sum += ratio;
        worst = ratio > worst ? ratio : worst;
        passedWrong += r[k].passedWrong;
    }
    PrintRigRow(stdout, name, r, kDriftRecordings);
    fflush(stdout);
    state.counters["mean"] = sum / kDriftRecordings;
    state.counters["worst"] = worst;
    state.counters["passed_wrong"] = passedWrong;
}
BENCHMARK_CAPTURE(BM_DriftingRig, 59.94Hz, "59.94 Hz", 0, 0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DriftingRig, 60.05Hz, "60.05 Hz", 0, 0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DriftingRig, camera_plus_1000ppm, "camera +1000 ppm", 0, 0)
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DriftingRig, camera_minus_1000ppm, "camera -1000 ppm", 0, 0)
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DriftingRig, 30.075fps, "30.075 frames/s (Format 7)", 0, 0)
    ->Iterations(1)->Unit(benchmark::kMillisecond);
// As the program sees a real display: its mode's rate, which the refreshes
// miss by a few hundred parts in a million, either way or not at all.
BENCHMARK_CAPTURE(BM_DriftingRig, 59.94Hz_mode_exact, "59.94 Hz", 1, 0)
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DriftingRig, 59.94Hz_mode_says_plus300ppm, "59.94 Hz", 1, 300)
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DriftingRig, 60.05Hz_mode_says_minus300ppm, "60.05 Hz", 1, -300)
    ->Iterations(1)->Unit(benchmark::kMillisecond);

struct DriftingRig {
    const char *row;
    int asMode;
    double modeOffPpm;
};
static const DriftingRig kDriftingRigs[] = {
    {"59.94 Hz", 0, 0},         {"60.05 Hz", 0, 0}, {"camera +1000 ppm", 0, 0},
    {"camera -1000 ppm", 0, 0}, {"30.075 frames/s (Format 7)", 0, 0},
    {"59.94 Hz", 1, 0},         {"59.94 Hz", 1, 300}, {"60.05 Hz", 1, -300},
};
static const int kSeeds = 3;
static const int kSeededRecordings = 12;

static void BM_DriftingRigsSeeded(benchmark::State &state)
{
    RigRow rows[64];
    int n = RigTableRows(rows, 64, 320, 240);
    double sum = 0;
    int count = 0, over = 0, passedWrong = 0;
    for (auto _ : state) {
        sum = 0;
        count = over = passedWrong = 0;
        for (const DriftingRig &d : kDriftingRigs) {
            const RigRow *row = NULL;
            for (int i = 0; i < n; i++)
                if (!strcmp(rows[i].name, d.row))
                    row = &rows[i];
            if (!row) {
                state.SkipWithError("no such rig in the table");
                return;
            }
            for (int seed = 1; seed <= kSeeds; seed++) {
                RigSettings settings = row->settings;
                if (d.asMode) {
                    settings.display.reportedHz =
                        settings.display.refreshHz * (1 + d.modeOffPpm * 1e-6);
                    settings.display.reportedStrayPpm = 500;
                }
                settings.seed = (uint64_t)seed * 7919;
                RigRecording r[kSeededRecordings];
                RunRigRecordings(&settings, &Pictures(), kSeededRecordings, r);
                for (int k = 0; k < kSeededRecordings; k++) {
                    if (!r[k].whole || r[k].bestPeriods <= 0) {
                        state.SkipWithError("a recording wrote no file, or its rig had no best");
                        return;
                    }
                    double ratio = r[k].periods / r[k].bestPeriods;
                    sum += ratio;
                    count++;
                    over += ratio > 1.5;
                    passedWrong += r[k].passedWrong;
                }
            }
        }
    }
    state.counters["recordings"] = count;
    state.counters["mean"] = sum / count;
    state.counters["over_1_5"] = over;
    state.counters["passed_wrong"] = passedWrong;
}
BENCHMARK(BM_DriftingRigsSeeded)->Iterations(1)->Unit(benchmark::kSecond);

// The CPU of a first recording and of the one after it, each against a
// memcpy of the 60 frames in the same iteration.
static void BM_VirtualRecording(benchmark::State &state)
{
    RigSettings s;
    RigSettingsInit(&s, 320, 240, 30.0);
    size_t frames = 60 * (size_t)s.width * s.height * 3;
    std::vector<unsigned char> from(frames, 7), to(frames);
    double first = 0, later = 0, copying = 0;
    for (auto _ : state) {
        RigRecording r[2];
        RunRigRecordings(&s, &Pictures(), 2, r);
        double t0 = CpuSeconds();
        memcpy(to.data(), from.data(), frames);
        benchmark::DoNotOptimize(to.data());
        copying += CpuSeconds() - t0;
        first += r[0].cpuSeconds;
        later += r[1].cpuSeconds;
        state.SetIterationTime(r[0].cpuSeconds + r[1].cpuSeconds);
        if (!r[0].whole || !r[1].whole)
            state.SkipWithError("a recording did not complete");
    }
    double n = (double)state.iterations();
    state.counters["first_ms"] = 1000 * first / n;
    state.counters["later_ms"] = 1000 * later / n;
    state.counters["memcpy_ms"] = 1000 * copying / n;
    state.counters["first_ratio"] = first / copying;
    state.counters["later_ratio"] = later / copying;
}
BENCHMARK(BM_VirtualRecording)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
