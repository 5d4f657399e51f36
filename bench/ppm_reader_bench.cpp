// How much ReadPpm2RGBA costs over reading the same file's bytes into memory
// with one fread. Both run in the same process on the same cached file; the
// ratio of the two, not either time, is the figure that matters (goal: <= 3).
#include "pattern/texture_image.h"

#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

// main fills a fresh temporary directory with one generated image and stores its path here before
// any benchmark runs. Both benchmarks reopen that path on every iteration, so opening and
// allocating count in both times. The reporter then picks their per-iteration times out of the
// finished runs and divides one by the other.
static std::string BenchFile;

static void WriteFile(const std::string &path) {
    FILE *f = fopen(path.c_str(), "wb");
    fputs("P6\n512 1024\n255\n", f);
    // The fixed seed gives the same pixels on every run. Bits 16 to 23 are taken because the low
    // bits of such a generator repeat quickly; the first state, 1103527590, gives byte 198.
    unsigned state = 1;
    for (int i = 0; i < 512 * 1024 * 3; i++) {
        state = state * 1103515245u + 12345u;
        fputc((int)(state >> 16) & 0xFF, f);
    }
    fclose(f);
}

static void BM_FreadWholeFile(benchmark::State &state) {
    for (auto _ : state) {
        FILE *f = fopen(BenchFile.c_str(), "rb");
        fseek(f, 0, SEEK_END);
        long size = ftell(f);
        rewind(f);
        unsigned char *bytes = (unsigned char *)malloc((size_t)size);
        size_t got = fread(bytes, 1, (size_t)size, f);
        fclose(f);
        // Keeps the compiler from dropping a read whose result is never used.
        benchmark::DoNotOptimize(bytes);
        benchmark::DoNotOptimize(got);
        benchmark::ClobberMemory();
        free(bytes);
    }
}
BENCHMARK(BM_FreadWholeFile)->Unit(benchmark::kMicrosecond);

static void BM_ReadPpm2RGBA(benchmark::State &state) {
    for (auto _ : state) {
        TextureImage *image = ReadPpm2RGBA(BenchFile.c_str());
        if (image == NULL) {
            state.SkipWithError("ReadPpm2RGBA failed");
            break;
        }
        benchmark::DoNotOptimize(image->pixels);
        benchmark::ClobberMemory();
        FreeTextureImage(image);
    }
}
BENCHMARK(BM_ReadPpm2RGBA)->Unit(benchmark::kMicrosecond);

// Prints the runs as usual and then the ratio of the reader to the baseline.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // Aggregate rows such as mean or median are passed over, and zero iterations would
            // divide by zero below.
            if (run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            double perIteration = run.real_accumulated_time / (double)run.iterations;
            std::string name = run.benchmark_name();
            // A prefix match, since the library can append suffixes to the name; with repetitions
            // the last run counts.
            if (name.rfind("BM_FreadWholeFile", 0) == 0)
                baseline_ = perIteration;
            else if (name.rfind("BM_ReadPpm2RGBA", 0) == 0)
                reader_ = perIteration;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        // Both stay 0 until seen, so a filter that leaves out either benchmark prints no ratio.
        if (baseline_ > 0 && reader_ > 0)
            printf("ReadPpm2RGBA / fread ratio: %.2f (goal <= 3)\n", reader_ / baseline_);
    }

private:
    double baseline_ = 0, reader_ = 0;
};

int main(int argc, char **argv) {
    // A writable array, because mkdtemp replaces the X's in place.
    char dir[] = "/tmp/lumicor-bench-XXXXXX";
    if (mkdtemp(dir) == NULL)
        return 1;
    BenchFile = std::string(dir) + "/pattern.ppm";
    WriteFile(BenchFile);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // rmdir removes only an empty directory, so the file goes first.
    unlink(BenchFile.c_str());
    rmdir(dir);
    return 0;
}
