// The CPU one fit of the display's refreshes costs on evidence as a few
// recordings leave it (a full store of frames, a few seconds each, tens of
// seconds apart, judged by a virtual rig's truth): around a rate the rig
// reports exactly and around a mode's nominal rate 300 parts in a million
// off. The fit runs at the start of a paced pass, so its figure is the
// share of one camera period it takes (of_camera_period); what it found is
// printed, so that two builds can be told to find the same.
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "record/rig/refresh_lattice.h"
#include "tools/rig_sim/rig.h"
#include "tools/rig_sim/rig_timeline.h"
#include "tests/rig_sim/paced_sendings.h"

static double CpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

static void BM_RefreshFit(benchmark::State &state, double refreshHz, double seedOffPpm,
                          double searchPpm)
{
    RigSettings s;
    RigSettingsInit(&s, 320, 240, 30);
    s.display.refreshHz = refreshHz;
    s.display.panelDelayMs = 10;
    double period = RigPeriodNs(&s) / 1000;
    static RefreshEvidence e;
    memset(&e, 0, sizeof e);
    int64_t first = RigFrameDeliveredFrom(&s, 1000000000);
    // Eight recordings' paced frames, 2 s each, 20 s apart: more than the
    // store holds, so it is full.
    for (int b = 0; b < 8; b++)
        AddSendings(&s, first + (int64_t)(b * 22e6 / period), (int)(2e6 / period), &e);
    double seed = 1e6 / refreshHz * (1 + seedOffPpm * 1e-6);
    RefreshLattice l;
    double cpu = 0;
    for (auto _ : state) {
        memset(&l, 0, sizeof l);
        double t0 = CpuSeconds();
        RefreshLatticeFit(&e, seed, searchPpm, 8, &l);
        cpu += CpuSeconds() - t0;
        benchmark::DoNotOptimize(l);
    }
    printf("%.4f Hz seed %+.0f ppm +- %.0f: known %d period %.6f +- %.6f refresh %.3f spread "
           "%.3f errors %d whole %.3f none %.3f\n",
           refreshHz, seedOffPpm, searchPpm, l.known, l.periodUs, l.periodSpreadUs, l.refreshUs,
           l.spreadUs, l.errors, l.wholeUs, l.noneUs);
    fflush(stdout);
    state.counters["frames"] = e.n;
    double n = (double)state.iterations();
    state.counters["fit_ms"] = 1e3 * cpu / n;
    state.counters["of_camera_period"] = 1e6 * cpu / n / period;
}
BENCHMARK_CAPTURE(BM_RefreshFit, exact_59_94Hz, 59.94, 0, 30)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RefreshFit, mode_59_94Hz_plus300ppm, 59.94, 300, 500)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RefreshFit, mode_60_05Hz_minus300ppm, 60.05, -300, 500)->Iterations(20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
