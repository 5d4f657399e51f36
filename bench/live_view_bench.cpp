// One live-view pass (grab from the simulated camera without pacing, flip,
// draw, swap), as a fraction of the 33.3 ms frame period of a 30 fps camera.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/bench_support.h"

static void BM_LiveViewPass(benchmark::State &state)
{
    double seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        Idle();
        glFinish();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["of_frame_period"] =
        seconds / (double)state.iterations() / (1.0 / 30.0);
}
BENCHMARK(BM_LiveViewPass)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    RequireCameraEnvironment(argv, "1");
    OpenProgramWindow(&argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
