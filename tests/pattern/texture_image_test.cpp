// CreateTextureImage and TextureImageFormat for every pixel kind, and the
// sizes that cannot be made.
#include "pattern/texture_image.h"

#include "heap_count.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <malloc.h>
#include <string.h>

namespace {

struct KindCase {
    int kind;
    int bytesPerPixel;
    int format;
};

class TextureImageKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(TextureImageKind, MakesRecordWithItsFormat) {
    const KindCase &c = GetParam();
    // The sides differ, so a record with width and height swapped would be noticed.
    TextureImage *image = CreateTextureImage(c.kind, 5, 3);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 5);
    EXPECT_EQ(image->height, 3);
    EXPECT_EQ(image->kind, c.kind);
    EXPECT_EQ(image->bytesPerPixel, c.bytesPerPixel);
    EXPECT_EQ(TextureImageFormat(image), c.format);
    // The whole picture fits the block the allocator gave the record.
    EXPECT_GE(malloc_usable_size(image->pixels), (size_t)5 * 3 * c.bytesPerPixel);
    FreeTextureImage(image);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TextureImageKind,
                         ::testing::Values(KindCase{TEXTURE_LUMINANCE, 1, GL_LUMINANCE},
                                           KindCase{TEXTURE_RGB, 3, GL_RGB},
                                           KindCase{TEXTURE_RGBA, 4, GL_RGBA}));

TEST(TextureImageFormat, UnknownKindIsMinusOne) {
    // Kind 7 matches none of the kinds tested above. The pixels are null because the format must
    // follow from the kind alone.
    TextureImage image = {1, 1, 4, 7, nullptr, 0};
    EXPECT_EQ(TextureImageFormat(&image), -1);
}

struct RefusedCase {
    const char *why;
    int kind, width, height;
};

class TextureImageRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(TextureImageRefused, GivesNullAndKeepsNothing) {
    const RefusedCase &c = GetParam();
    long long before = HeapInUse();
    EXPECT_EQ(CreateTextureImage(c.kind, c.width, c.height), nullptr) << c.why;
    // Anything allocated before the refusal, such as the record itself, must have been given back.
    EXPECT_EQ(HeapInUse(), before) << c.why;
}

// Each case but the last has one bad value, so nothing else can explain its refusal. The last
// needs 4 * (2^31 - 1)^2 bytes, just under 2^64.
INSTANTIATE_TEST_SUITE_P(Sizes, TextureImageRefused,
                         ::testing::Values(RefusedCase{"unknown kind", 3, 2, 2},
                                           RefusedCase{"negative width", TEXTURE_RGBA, -1, 2},
                                           RefusedCase{"negative height", TEXTURE_RGB, 2, INT_MIN},
                                           RefusedCase{"no memory that large", TEXTURE_RGBA, INT_MAX, INT_MAX}));

TEST(TextureImage, EmptyImageIsMadeAndFreed) {
    long long before = HeapInUse();
    TextureImage *image = CreateTextureImage(TEXTURE_RGBA, 0, 7);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 0);
    EXPECT_EQ(image->height, 7);
    FreeTextureImage(image);
    // Freeing null must do nothing, and the heap count below covers this call as well.
    FreeTextureImage(nullptr);
    EXPECT_EQ(HeapInUse(), before);
}

}  // namespace
