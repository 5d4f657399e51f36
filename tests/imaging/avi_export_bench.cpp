// The kit's share of a recording's export -- 60 plane conversions and frame
// writes at 320 x 240 -- against plain write() of the same 13,824,000 bytes
// into the same kind of file. Each iteration times both, back to back, so
// the ratio compares like with like (page cache, disk, load).
#include "platform/imaging/imaging.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

enum { WIDTH = 320, HEIGHT = 240, FRAMES = 60 };
// The cast makes the whole product size_t: 320 * 240 * 3 = 230,400 bytes a frame, with no row
// padding.
static const size_t FRAME_BYTES = (size_t)WIDTH * HEIGHT * 3;

// An unset or empty TMPDIR falls back to /tmp. The process id keeps two runs at once from sharing
// a file.
static std::string TempPath(const char *name)
{
    const char *tmp = getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + "-" + std::to_string(getpid());
}

static double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

static bool WritePlain(const std::string &path, const std::vector<unsigned char> &store)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    // A short count is a failure too, and after the first failure the && skips the remaining
    // writes.
    for (int k = 0; k < FRAMES; k++)
        ok = ok && write(fd, &store[k * FRAME_BYTES], FRAME_BYTES) == (ssize_t)FRAME_BYTES;
    // close() stands left of the && so that the descriptor is released even after a failed write.
    return close(fd) == 0 && ok;
}

// The caller owns image and lends it as the buffer for the planes, so its allocation is not part
// of the timed work.
static bool WriteAvi(const std::string &path, const std::vector<unsigned char> &store,
                     ImgImage *image)
{
    int error = 0;
    ImgFile *file = ImgFileNew(path.c_str(), "AVI", &error);
    if (!file)
        return false;
    bool ok = ImgFileSetCompression(file, "NONE") == IMG_ERR_NONE &&
              ImgFileWriteImageInfo(file, WIDTH, HEIGHT, IMG_RGB, IMG_BYTE) == IMG_ERR_NONE;
    for (int k = 0; k < FRAMES && ok; k++) {
        ImgConvertPacking(&store[k * FRAME_BYTES], image->data, WIDTH, HEIGHT, 3, IMG_BYTE, 1);
        ok = ImgFileWriteImageData(file, image->data) == IMG_ERR_NONE;
    }
    // Closing comes before the test of ok, so it also runs when an earlier step failed, and its
    // own error counts.
    return ImgFileClose(file) == IMG_ERR_NONE && ok;
}

static void BM_AviExportVsWrite(benchmark::State &state)
{
    ImgFormatRegisterAVI();
    std::vector<unsigned char> store(FRAMES * FRAME_BYTES);
    // The product alone repeats every 256 bytes; the shifted term changes the pattern every 512.
    // Byte 512 is 1 here, where byte 0 is 0.
    for (size_t i = 0; i < store.size(); i++)
        store[i] = (unsigned char)(i * 31 + (i >> 9));
    ImgImage *image = ImgImageCreate(WIDTH, HEIGHT, IMG_RGB, IMG_BYTE);
    const std::string plainPath = TempPath("lumicor-bench-plain");
    const std::string aviPath = TempPath("lumicor-bench.avi");

    double plain = 0, avi = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (!WritePlain(plainPath, store))
            state.SkipWithError("plain write failed");
        double p = Seconds(start);

        start = std::chrono::steady_clock::now();
        if (!WriteAvi(aviPath, store, image))
            state.SkipWithError("AVI export failed");
        double a = Seconds(start);

        plain += p;
        avi += a;
        // Only the export's time goes to the library. UseManualTime in the registration makes it
        // the benchmark's time, so the two belong together.
        state.SetIterationTime(a);
    }
    state.counters["plain_ms"] = 1000 * plain / (double)state.iterations();
    state.counters["avi_ms"] = 1000 * avi / (double)state.iterations();
    // A ratio of the two sums, so long iterations weigh more than they would in a mean of ratios.
    state.counters["ratio"] = avi / plain;  // goal: at most 3
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)store.size());

    ImgImageDestroy(image);
    remove(plainPath.c_str());
    remove(aviPath.c_str());
}
BENCHMARK(BM_AviExportVsWrite)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

BENCHMARK_MAIN();
