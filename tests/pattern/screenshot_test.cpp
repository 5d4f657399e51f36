// The sample pattern as the window really shows it, grabbed from the X server
// by ImageMagick's import, compared with the sample file as ImageMagick reads it.
#include "pattern/pattern.h"

#include "gl_window.h"
#include "scratch_dir.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <fstream>
#include <iterator>
#include <stdlib.h>

namespace {

std::string Slurp(const std::filesystem::path &file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Raw RGB bytes, top row first, of what ImageMagick makes of its input.
std::string AsRawRgb(const std::string &command, const std::filesystem::path &out) {
    std::string line = command + " -depth 8 rgb:" + out.string();
    EXPECT_EQ(system(line.c_str()), 0) << line;
    return Slurp(out);
}

struct Counts {
    int compared = 0, wrong = 0;
};

// Window pixel (x, y from the top) shows the half's texel near
// ((x + 0.5) * 320 / 512, (511 - y + 0.5) * 240 / 512), counted from the
// half's bottom-left. Where the four texels that linear filtering mixes are
// equal, the window must hold exactly their colour.
Counts CompareWithHalf(const std::string &window, const std::string &file, int phase) {
    auto texel = [&](int col, int rowFromBottom) {
        int fileRow = (1 - phase) * 512 + 511 - rowFromBottom;
        return file.substr(((size_t)fileRow * 512 + col) * 3, 3);
    };
    Counts counts;
    for (int y = 0; y < kWindowSide; y++)
        for (int x = 0; x < kWindowSide; x++) {
            double u = (x + 0.5) * 320 / 512 - 0.5, v = (kWindowSide - 1 - y + 0.5) * 240 / 512 - 0.5;
            int c = (int)u, r = (int)v;
            if (u < 0 || v < 0)
                continue;
            std::string t = texel(c, r);
            if (texel(c + 1, r) != t || texel(c, r + 1) != t || texel(c + 1, r + 1) != t)
                continue;
            counts.compared++;
            counts.wrong += window.substr(((size_t)y * kWindowSide + x) * 3, 3) != t;
        }
    return counts;
}

TEST(Screenshot, SampleHalvesShowInTurn) {
    ScratchDir dir;
    std::filesystem::copy_file(std::filesystem::path(LUMICOR_SOURCE_DIR) / "samples" / "telapeq.ppm",
                               dir.path() / "telapeq.ppm");
    std::string file = AsRawRgb("convert " + (dir.path() / "telapeq.ppm").string(), dir.path() / "file.rgb");
    ASSERT_EQ(file.size(), (size_t)512 * 1024 * 3);
    {
        WorkingDir cwd(dir.path());
        LoadPattern();
    }
    UseProgramProjection();
    ASSERT_EQ(PatternPhase, 0);

    std::string grabs[2];
    for (int phase = 0; phase < 2; phase++) {
        DrawPattern();
        FinishDrawing();
        std::string out = "grab" + std::to_string(phase) + ".rgb";
        grabs[phase] = AsRawRgb("import -window " + std::to_string(WindowXId()), dir.path() / out);
        ASSERT_EQ(grabs[phase].size(), (size_t)kWindowSide * kWindowSide * 3);
        SCOPED_TRACE("phase " + std::to_string(phase));
        Counts counts = CompareWithHalf(grabs[phase], file, phase);
        EXPECT_GT(counts.compared, kWindowSide * kWindowSide * 9 / 10);
        EXPECT_EQ(counts.wrong, 0) << "of " << counts.compared;
    }
    // The two halves must look different on screen, or the rig learns nothing.
    int differing = 0;
    for (size_t i = 0; i < grabs[0].size(); i += 3)
        differing += grabs[0].compare(i, 3, grabs[1], i, 3) != 0;
    EXPECT_GT(differing, kWindowSide * kWindowSide * 9 / 10);
}

}  // namespace
