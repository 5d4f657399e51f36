// The recording's two phases.
//  - Export: 60 flips, plane conversions and frame writes into a file, next
//    to writing the same 13,824,000 bytes with plain write() calls.
//  - Capture: a recording's capture phase (measuring the rig and taking the
//    camera's picture of each half on the first one, which later ones keep
//    while their frames fit them; then 60 paced halves and grabs) as a
//    multiple of the 60 periods of the camera's real rate
//    (Camera.FramesPerSecond(), 30 where the backend cannot tell) that one
//    frame per half would take; the first recording and the later ones
//    apart. A camera that runs at 60 or 26.7 frames/s is held to its own
//    periods, not to 30 fps ones.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "bench/bench_support.h"
#include "pattern/pattern.h"
#include "record/burst.h"
#include "record/files/export_burst.h"
#include "record/kept.h"
#include "record/record.h"

static const char *VideoPath = "/tmp/lumicor-bench.avi";
static const char *PlainPath = "/tmp/lumicor-bench.raw";

static size_t FrameSize() { return (size_t)Camera.width * 3 * (size_t)Camera.height; }

static double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The export phase and the plain writes run back to back in every
// iteration, so both meet the same page cache and load; the ratio is the
// figure (goal: at most 3). Creating the file, its description and the
// close lie outside the export phase and outside the timing, as in a
// recording.
static void BM_ExportBurstVsWrite(benchmark::State &state)
{
    std::vector<unsigned char> store(BURST_FRAMES * FrameSize()), scratch(FrameSize());
    for (size_t i = 0; i < store.size(); i++)
        store[i] = (unsigned char)(i * 31 + (i >> 9));
    double exportSeconds = 0, writeSeconds = 0;
    for (auto _ : state) {
        int fd = open(PlainPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < BURST_FRAMES; k++) {
            if (write(fd, store.data() + (size_t)k * FrameSize(), FrameSize()) !=
                (ssize_t)FrameSize())
                state.SkipWithError("a plain write failed");
        }
        double w = Since(start);
        close(fd);

        int error = 0;
        ImgFile *file = ImgFileNew(VideoPath, "AVI", &error);
        ImgFileSetCompression(file, "NONE");
        ImgFileWriteImageInfo(file, Camera.width, Camera.height, IMG_RGB, IMG_BYTE);
        start = std::chrono::steady_clock::now();
        if (!ExportBurst(file, store.data(), scratch.data(), Camera.width, Camera.height,
                         FrameImage))
            state.SkipWithError("a frame write failed");
        double e = Since(start);
        ImgFileClose(file);

        exportSeconds += e;
        writeSeconds += w;
        state.SetIterationTime(e);
    }
    state.counters["export_ms"] = 1000 * exportSeconds / (double)state.iterations();
    state.counters["write_ms"] = 1000 * writeSeconds / (double)state.iterations();
    state.counters["ratio"] = exportSeconds / writeSeconds;
}
BENCHMARK(BM_ExportBurstVsWrite)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

static void BM_CaptureBurst(benchmark::State &state)
{
    std::vector<unsigned char> store(BURST_FRAMES * FrameSize());
    double first = -1, later = 0;
    int failed = 0;
    static Kept kept;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        static BurstTiming timing;
        BurstResult result;
        failed += !CaptureBurst(&kept, PatternShown(), store.data(), FrameSize(), &timing,
                                &result) ||
                  result.failed;
        double s = Since(start);
        if (first < 0)
            first = s;
        else
            later += s;
    }
    if (failed)
        state.SkipWithError("frames missing, or not confirmed to show only their half");
    double fps = Camera.FramesPerSecond();
    double periods60 = 60.0 / (fps > 0 ? fps : 30.0);
    state.counters["fps"] = fps > 0 ? fps : 30.0;
    state.counters["first_of_60_periods"] = first / periods60;
    state.counters["later_of_60_periods"] =
        later / (double)(state.iterations() - 1) / periods60;
}
BENCHMARK(BM_CaptureBurst)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char **argv)
{
    RequireCameraEnvironment(argv, NULL);
    OpenProgramWindow(&argc, argv);
    ImgFormatRegisterAVI();
    if (chdir(LUMICOR_SAMPLES) != 0)
        return 1;
    LoadPattern();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    remove(VideoPath);
    remove(PlainPath);
    return 0;
}
