// DrawTexturedQuad in a real window: which texels land where, blending, and
// the GL state it leaves behind.
#include "pattern/texture.h"

#include "gl_window.h"
#include "ppm_cases.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <string.h>

namespace {

// Makes the pixels only. The caller still has to run CreateTexture, which stores the name in
// image->texture, before drawing.
TextureImage *MakeImage(int width, int height, unsigned seed) {
    TextureImage *image = CreateTextureImage(TEXTURE_RGBA, width, height);
    std::vector<unsigned char> rgba = BottomUpRgba(RgbBytes(width, height, seed), width, height);
    memcpy(image->pixels, rgba.data(), rgba.size());
    return image;
}

struct HalfCase {
    const char *name;
    int firstRow;  // buffer row of the image at the destination's bottom edge
};

class DrawHalf : public ::testing::TestWithParam<HalfCase> {};

// One window pixel per image pixel: each pixel centre falls on a texel
// centre, so even linear filtering gives the texels back exactly.
TEST_P(DrawHalf, FillsDestinationWithThatHalfUpright) {
    int firstRow = GetParam().firstRow;
    TextureImage *image = MakeImage(512, 1024, 3);
    CreateTexture(image, GL_LINEAR, GL_LINEAR);
    UsePixelProjection();
    glClear(GL_COLOR_BUFFER_BIT);
    // The destination is a corner with a width and height, but the source is two opposite corners.
    // The top half therefore runs from row 512 to row 1024, not for 1024 rows.
    DrawTexturedQuad(image, 0, 0, 512, 512, 0, firstRow, 512, firstRow + 512);

    std::vector<unsigned char> window = ReadWindow(GL_BACK);
    const unsigned char *half = image->pixels + (size_t)firstRow * 512 * 4;
    // Mismatches are counted rather than checked one by one, so a bad draw gives one message
    // instead of up to a million.
    int wrong = 0;
    for (size_t i = 0; i < window.size(); i++)
        wrong += window[i] != half[i];
    EXPECT_EQ(wrong, 0) << "bytes that differ from buffer rows " << firstRow << ".." << firstRow + 511;
    // The corners pin the orientation: row firstRow along y = 0, column 0 along x = 0.
    EXPECT_EQ(memcmp(&window[0], &half[0], 4), 0);
    // Pixel 511 * 512 + 511 is the last of the half, at the window's top right.
    EXPECT_EQ(memcmp(&window[(511 * 512 + 511) * 4], &half[(511 * 512 + 511) * 4], 4), 0);

    DeleteTexture(image->texture);
    FreeTextureImage(image);
}

INSTANTIATE_TEST_SUITE_P(Halves, DrawHalf,
                         ::testing::Values(HalfCase{"bottom", 0}, HalfCase{"top", 512}),
                         [](const ::testing::TestParamInfo<HalfCase> &info) { return info.param.name; });

// Blending gives red = 255 * alpha / 255 and leaves green the rest, so alpha 128 gives red 128 and
// green 127.
struct AlphaCase {
    const char *name;
    unsigned char alpha;
    unsigned char expectedRed;  // over an opaque green background
};

class DrawBlended : public ::testing::TestWithParam<AlphaCase> {};

// The texel's alpha decides how much of it covers what is there.
TEST_P(DrawBlended, MixesByTexelAlpha) {
    const AlphaCase &c = GetParam();
    TextureImage *image = CreateTextureImage(TEXTURE_RGBA, 2, 2);
    // All four texels are the same, so it does not matter which one a window pixel samples.
    for (int i = 0; i < 4; i++) {
        unsigned char *p = image->pixels + i * 4;
        p[0] = 255, p[1] = 0, p[2] = 0, p[3] = c.alpha;
    }
    CreateTexture(image, GL_NEAREST, GL_NEAREST);
    UsePixelProjection();
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The clear colour stays in the context, so it is set back to black for tests that clear
    // without choosing one.
    glClearColor(0, 0, 0, 1);
    DrawTexturedQuad(image, 100, 100, 50, 50, 0, 0, 2, 2);

    std::vector<unsigned char> window = ReadWindow(GL_BACK);
    // The quad covers 100 to 150 both ways, so (120, 120) is inside it and (20, 20) below is
    // background that must stay pure green.
    const unsigned char *inside = &window[(120 * 512 + 120) * 4];
    // One step of tolerance allows for how GL rounds the blend.
    EXPECT_NEAR(inside[0], c.expectedRed, 1);
    EXPECT_NEAR(inside[1], 255 - c.expectedRed, 1);
    const unsigned char *outside = &window[(20 * 512 + 20) * 4];
    EXPECT_EQ(outside[0], 0);
    EXPECT_EQ(outside[1], 255);
    DeleteTexture(image->texture);
    FreeTextureImage(image);
}

INSTANTIATE_TEST_SUITE_P(Alphas, DrawBlended,
                         ::testing::Values(AlphaCase{"opaque", 255, 255}, AlphaCase{"clear", 0, 0},
                                           AlphaCase{"half", 128, 128}),
                         [](const ::testing::TestParamInfo<AlphaCase> &info) { return info.param.name; });

void ModelView(GLdouble m[16]) { glGetDoublev(GL_MODELVIEW_MATRIX, m); }

TEST(DrawTexturedQuad, RestoresMatrixAndLeavesBlendAndTextureOff) {
    TextureImage *image = MakeImage(8, 8, 5);
    unsigned int name = CreateTexture(image, GL_LINEAR, GL_LINEAR);
    GLuint other = 0;
    glGenTextures(1, &other);
    // CreateTexture leaves its own texture bound. Binding another one means the binding check at
    // the end passes only if the draw binds the image's texture itself.
    glBindTexture(GL_TEXTURE_2D, other);

    UsePixelProjection();
    glTranslated(3, 4, 0);
    GLdouble before[16];
    ModelView(before);
    GLint depthBefore = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
    // Each setting from here to the draw is the opposite of what must be found afterwards, so the
    // checks cannot pass on state that was merely left alone.
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glBlendFunc(GL_ONE, GL_ZERO);
    glMatrixMode(GL_PROJECTION);

    DrawTexturedQuad(image, 10, 10, 100, 50, 0, 0, 8, 8);

    GLint value = 0;
    glGetIntegerv(GL_MATRIX_MODE, &value);
    EXPECT_EQ(value, GL_MODELVIEW);
    GLdouble after[16];
    ModelView(after);
    // The match must be exact to the bit. Undoing the transforms by their inverses could leave
    // rounding differences, while a push and pop does not.
    EXPECT_EQ(memcmp(before, after, sizeof before), 0);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &value);
    // A push without its pop would leave the stack one deeper even if the matrix looked right.
    EXPECT_EQ(value, depthBefore);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ((unsigned int)value, name);
    glGetIntegerv(GL_BLEND_SRC, &value);
    EXPECT_EQ(value, GL_SRC_ALPHA);
    glGetIntegerv(GL_BLEND_DST, &value);
    EXPECT_EQ(value, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    DeleteTexture(other);
    DeleteTexture(name);
    FreeTextureImage(image);
}

TEST(DrawTexturedQuad, EmptyImageDrawsNothing) {
    TextureImage *image = CreateTextureImage(TEXTURE_RGBA, 0, 4);
    CreateTexture(image, GL_LINEAR, GL_LINEAR);
    UsePixelProjection();
    glClear(GL_COLOR_BUFFER_BIT);
    // The cleared window is kept for comparison, so the test does not depend on the clear colour.
    std::vector<unsigned char> cleared = ReadWindow(GL_BACK);
    // The quad would cover the whole window, so anything drawn would show. The image is 0 wide, so
    // source columns cannot be divided by its width.
    DrawTexturedQuad(image, 0, 0, 512, 512, 0, 0, 512, 512);
    EXPECT_TRUE(ReadWindow(GL_BACK) == cleared);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    DeleteTexture(image->texture);
    FreeTextureImage(image);
}

}  // namespace
