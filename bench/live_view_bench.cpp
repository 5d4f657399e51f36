// One live-view pass (grab from the simulated camera without pacing, flip,
// draw, swap), as a fraction of the 33.3 ms frame period of a 30 fps camera;
// and the CPU the pass's own thread spends, the same way, which is what a
// camera that paces the passes (a webcam, whose frames libv4l2 converts in
// the grab) leaves to compare.
// And the scaling a camera's frames go through in the driver layer at every
// grab when the camera sends anything but 320 x 240: its cost in ms, as a
// fraction of the frame period, and against copying the same frame once.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench/bench_support.h"
#include "platform/camera_driver/frame_scaler.h"
#include "platform/camera_model/camera_model.h"

static double ThreadCpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + t.tv_nsec * 1e-9;
}

static void BM_LiveViewPass(benchmark::State &state)
{
    double seconds = 0, cpu = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        double cpuStart = ThreadCpuSeconds();
        Idle();
        glFinish();
        cpu += ThreadCpuSeconds() - cpuStart;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["of_frame_period"] =
        seconds / (double)state.iterations() / (1.0 / 30.0);
    state.counters["cpu_of_frame_period"] = cpu / (double)state.iterations() / (1.0 / 30.0);
}
BENCHMARK(BM_LiveViewPass)->Unit(benchmark::kMillisecond)->UseRealTime();

// Sizes a camera really sends once binned where it can: VGA (mono IIDC
// cameras), a 2 x 2 binned or 1280 x 960 Format 7 sensor, 2048 x 2048 with
// no binning, and 5:4 and wide sensors whose 4:3 part is cut out.
static void ScaleArgs(benchmark::internal::Benchmark *b)
{
    const int sizes[][2] = {{640, 480}, {1280, 960}, {1280, 1024}, {2048, 1088}, {2048, 2048}};
    for (const auto &s : sizes)
        b->Args({s[0], s[1]});
}

static void BM_ScaleFrame(benchmark::State &state)
{
    int w = (int)state.range(0), h = (int)state.range(1);
    std::vector<uint8_t> src((size_t)w * h * 3), dst(FRAME_WIDTH * FRAME_HEIGHT * 3);
    std::vector<uint8_t> copy(src.size());
    for (size_t i = 0; i < src.size(); i++)
        src[i] = (uint8_t)(i * 2654435761u >> 24);
    FrameScaler *s = FrameScalerNew(w, h, FRAME_WIDTH, FRAME_HEIGHT);
    // The baseline: one memcpy of the camera's frame, as any backend makes
    // when it copies a frame out of the driver's ring.
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; i++) {
        std::memcpy(copy.data(), src.data(), src.size());
        benchmark::DoNotOptimize(copy.data());
    }
    double copySeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 20;
    double seconds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        FrameScalerRun(s, src.data(), dst.data());
        benchmark::DoNotOptimize(dst.data());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    FrameScalerFree(s);
    double per = seconds / (double)state.iterations();
    state.counters["ms_per_frame"] = per * 1000;
    state.counters["of_frame_period"] = per / (1.0 / 30.0);
    state.counters["x_memcpy"] = per / copySeconds;
}
BENCHMARK(BM_ScaleFrame)->Apply(ScaleArgs)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a simulated or emulated camera spends making one frame (the scene,
// exposure, noise, automatic gain), as a fraction of the 30 frames/s period
// it must keep up with, against copying the frame once.
static void BM_CameraModelRender(benchmark::State &state)
{
    int w = (int)state.range(0), h = (int)state.range(1);
    CameraModelSettings s;
    CameraModelSettingsInit(&s, w, h, 30.0, 500);
    CameraModel *m = CameraModelNew(&s);
    CameraModelSetAutoGain(m, 1);
    std::vector<uint8_t> rgb((size_t)w * h * 3), copy(rgb.size());
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; i++) {
        std::memcpy(copy.data(), rgb.data(), rgb.size());
        benchmark::DoNotOptimize(copy.data());
    }
    double copySeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 20;
    double seconds = 0;
    int64_t k = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        CameraModelRender(m, k++, rgb.data());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    CameraModelFree(m);
    double per = seconds / (double)state.iterations();
    state.counters["of_frame_period"] = per / (1.0 / 30.0);
    state.counters["x_memcpy"] = per / copySeconds;
}
BENCHMARK(BM_CameraModelRender)->Args({320, 240})->Args({640, 480})->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    RequireCameraEnvironment(argv, "1");
    OpenProgramWindow(&argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
