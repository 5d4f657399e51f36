// LoadPattern and DrawPattern in a real window under the program's projection.
#include "pattern/pattern.h"

#include "pattern/texture.h"

#include "gl_window.h"
#include "scratch_dir.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <string.h>

namespace {

struct Rgb {
    unsigned char r, g, b;
};

// A 512 x 1024 pattern file: the phase-1 half on top in the file, so first.
std::string TwoHalves(Rgb phase0, Rgb phase1) {
    std::string file = "P6\n512 1024\n255\n";
    for (int row = 0; row < 1024; row++) {
        Rgb c = row < 512 ? phase1 : phase0;
        for (int col = 0; col < 512; col++)
            file += {(char)c.r, (char)c.g, (char)c.b};
    }
    return file;
}

// Counts window pixels not of that colour. Row 0 and column 0 are left out:
// their samples fall outside the first texel, and GL_CLAMP blends them with
// the border colour.
int PixelsNotOf(const std::vector<unsigned char> &window, Rgb c) {
    int wrong = 0;
    for (int y = 1; y < kWindowSide; y++)
        for (int x = 1; x < kWindowSide; x++) {
            const unsigned char *p = &window[((size_t)y * kWindowSide + x) * 4];
            wrong += p[0] != c.r || p[1] != c.g || p[2] != c.b;
        }
    return wrong;
}

TEST(DrawPattern, ShowsPhaseZeroThenOneInTurn) {
    const Rgb phase0 = {230, 40, 20}, phase1 = {20, 60, 220};
    ScratchDir dir;
    dir.Write("telapeq.ppm", TwoHalves(phase0, phase1));
    {
        WorkingDir cwd(dir.path());
        LoadPattern();
    }
    UseProgramProjection();
    // A process starts at phase 0, and every test here draws an even number of times.
    ASSERT_EQ(PatternPhase, 0);

    const Rgb expected[] = {phase0, phase1, phase0, phase1};
    for (int n = 0; n < 4; n++) {
        SCOPED_TRACE("draw " + std::to_string(n + 1));
        glClearColor(1, 1, 1, 1);  // DrawPattern must set its own
        DrawPattern();
        FinishDrawing();
        EXPECT_EQ(PatternPhase, (n + 1) % 2);
        EXPECT_EQ(PixelsNotOf(ReadScreen(), expected[n]), 0);

        GLfloat clear[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        EXPECT_EQ(clear[0] + clear[1] + clear[2], 0.0f);
        EXPECT_EQ(clear[3], 1.0f);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
    }
}

TEST(LoadPattern, EachLoadReleasesTheLastTextureAndReadsTheFileAgain) {
    ScratchDir dir;
    WorkingDir cwd(dir.path());
    dir.Write("telapeq.ppm", TwoHalves({1, 2, 3}, {4, 5, 6}));
    LoadPattern();
    ASSERT_NE(PatternImage, nullptr);
    unsigned int first = PatternImage->texture;
    EXPECT_TRUE(glIsTexture(first));

    dir.Write("telapeq.ppm", TwoHalves({7, 8, 9}, {10, 11, 12}));
    LoadPattern();
    unsigned int second = PatternImage->texture;
    EXPECT_NE(second, first);
    EXPECT_FALSE(glIsTexture(first));
    EXPECT_TRUE(glIsTexture(second));
    // The new image is the new file's, bottom row first: phase-0 colour first.
    EXPECT_EQ(PatternImage->width, 512);
    EXPECT_EQ(PatternImage->height, 1024);
    const unsigned char bottomLeft[4] = {7, 8, 9, 255};
    EXPECT_EQ(memcmp(PatternImage->pixels, bottomLeft, 4), 0);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ((unsigned int)bound, second);
}

}  // namespace
