// CreateTexture in a real GL context: texture size, texels, parameters, and
// the images it refuses.
#include "pattern/texture.h"

#include "gl_window.h"
#include "ppm_cases.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <string.h>

namespace {

// An RGBA image whose pixels all differ, alpha 255.
TextureImage *MakeImage(int width, int height) {
    TextureImage *image = CreateTextureImage(TEXTURE_RGBA, width, height);
    std::vector<unsigned char> rgba = BottomUpRgba(RgbBytes(width, height, 7), width, height);
    memcpy(image->pixels, rgba.data(), rgba.size());
    return image;
}

// Asks about whichever texture is bound, so it relies on CreateTexture leaving its texture bound.
// Starting from -1 keeps a failed query, which writes nothing, from looking like a size of 0.
int LevelZero(GLenum what) {
    GLint value = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, what, &value);
    return value;
}

// glGetTexImage writes the whole level whatever is passed here, so width and height must be the
// bound texture's real size or the buffer is overrun.
std::vector<unsigned char> Texels(int width, int height) {
    std::vector<unsigned char> texels((size_t)width * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}

TEST(CreateTexture, PowerOfTwoImageGivesTextureEqualToIt) {
    TextureImage *image = MakeImage(512, 1024);
    // Both sides are powers of two, so nothing is rounded up and the texels must equal the image
    // byte for byte.
    unsigned int name = CreateTexture(image, GL_LINEAR, GL_LINEAR);
    ASSERT_NE(name, 0u);
    EXPECT_EQ(image->texture, name);

    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ((unsigned int)bound, name);
    EXPECT_EQ(LevelZero(GL_TEXTURE_WIDTH), 512);
    EXPECT_EQ(LevelZero(GL_TEXTURE_HEIGHT), 1024);
    EXPECT_EQ(LevelZero(GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA);
    std::vector<unsigned char> texels = Texels(512, 1024);
    EXPECT_EQ(memcmp(texels.data(), image->pixels, texels.size()), 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    DeleteTexture(name);
    EXPECT_FALSE(glIsTexture(name));
    FreeTextureImage(image);
}

// A 3 x 3 image rounds up to 4 x 4. The 9 texels at the lower left must be the image's own, and
// the 7 in row 3 or column 3 must come from the image scaled to 4 x 4.
TEST(CreateTexture, OtherSizesGetImageUnscaledAndScaledCopyBeyond) {
    TextureImage *image = MakeImage(3, 3);
    unsigned int name = CreateTexture(image, GL_NEAREST, GL_NEAREST);
    ASSERT_EQ(LevelZero(GL_TEXTURE_WIDTH), 4);
    ASSERT_EQ(LevelZero(GL_TEXTURE_HEIGHT), 4);
    std::vector<unsigned char> texels = Texels(4, 4);

    std::vector<unsigned char> scaled(4 * 4 * 4);
    gluScaleImage(GL_RGBA, 3, 3, GL_UNSIGNED_BYTE, image->pixels, 4, 4, GL_UNSIGNED_BYTE, scaled.data());
    for (int row = 0; row < 4; row++)
        for (int col = 0; col < 4; col++) {
            // The two buffers have different row lengths. Column 2 of row 1 is image byte (1 * 3 +
            // 2) * 4 = 20, while column 3 of row 0 falls outside the image and is scaled byte 12.
            const unsigned char *want = row < 3 && col < 3 ? &image->pixels[(row * 3 + col) * 4]
                                                           : &scaled[(row * 4 + col) * 4];
            EXPECT_EQ(memcmp(&texels[(row * 4 + col) * 4], want, 4), 0) << "texel " << col << "," << row;
        }
    DeleteTexture(name);
    FreeTextureImage(image);
}

TEST(CreateTexture, SetsClampFiltersAndReplace) {
    TextureImage *image = MakeImage(4, 2);
    // The two filters differ so that passing them to GL in swapped order would fail the checks
    // below.
    unsigned int name = CreateTexture(image, GL_NEAREST, GL_LINEAR);
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
    EXPECT_EQ(value, GL_CLAMP);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
    EXPECT_EQ(value, GL_CLAMP);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
    EXPECT_EQ(value, GL_NEAREST);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, GL_LINEAR);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &value);
    EXPECT_EQ(value, GL_REPLACE);
    DeleteTexture(name);
    FreeTextureImage(image);
}

struct UnmadeCase {
    const char *why;
    int width, height;
};

class CreateTextureRefused : public ::testing::TestWithParam<UnmadeCase> {};

// Records whose texels cannot be held: no texture, 0 back, nothing disturbed.
TEST_P(CreateTextureRefused, MakesNoTextureAndReturnsZero) {
    const UnmadeCase &c = GetParam();
    GLuint before = 0;
    // Binding a texture of the test's own first gives the later binding query a known name to
    // compare with.
    glGenTextures(1, &before);
    glBindTexture(GL_TEXTURE_2D, before);
    unsigned char pixel[4] = {1, 2, 3, 4};
    // The record claims far more pixels than the four bytes behind it, so the refusal has to come
    // before any pixel is read. The texture field starts at 99 so that a 0 afterwards must have
    // been written by CreateTexture.
    TextureImage image = {c.width, c.height, 4, TEXTURE_RGBA, pixel, 99};

    EXPECT_EQ(CreateTexture(&image, GL_LINEAR, GL_LINEAR), 0u) << c.why;
    EXPECT_EQ(image.texture, 0u) << c.why;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ((GLuint)bound, before) << c.why;
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << c.why;
    DeleteTexture(before);
}

// INT_MAX rounds up to 2^31, one more than an int holds. The second case is already a power of two
// each way, and its 2^60 texels of 4 bytes make 2^62 bytes, which a 64-bit size_t can count but no
// allocator can give.
INSTANTIATE_TEST_SUITE_P(Sizes, CreateTextureRefused,
                         ::testing::Values(UnmadeCase{"rounds up past INT_MAX", INT_MAX, 1},
                                           UnmadeCase{"scratch buffer too large to allocate", 1 << 30, 1 << 30},
                                           UnmadeCase{"negative width", -1, 4},
                                           UnmadeCase{"negative height", 4, -8}));

// Unlike a negative side, a side of 0 is not refused: the image still gets a texture name, and its
// level zero is 0 wide.
TEST(CreateTexture, EmptyImageGivesEmptyTexture) {
    TextureImage *image = CreateTextureImage(TEXTURE_RGBA, 0, 5);
    unsigned int name = CreateTexture(image, GL_LINEAR, GL_LINEAR);
    EXPECT_NE(name, 0u);
    EXPECT_EQ(image->texture, name);
    EXPECT_EQ(LevelZero(GL_TEXTURE_WIDTH), 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    DeleteTexture(name);
    FreeTextureImage(image);
}

}  // namespace
