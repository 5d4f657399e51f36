// ReadPpm2RGBA over a table of small files: the exact messages it prints,
// the image it gives, and that a failure leaves nothing allocated.
#include "pattern/texture_image.h"

#include "heap_count.h"
#include "ppm_cases.h"
#include "scratch_dir.h"
#include "tests/support/capture_stdout.h"

#include <gtest/gtest.h>
#include <string.h>

namespace {

struct ReadResult {
    std::string printed;
    bool gotImage = false;
    // Minus one marks a field that was never filled because the reader gave no image, so it cannot
    // pass for a real size or kind.
    int width = -1, height = -1, kind = -1, bytesPerPixel = -1;
    std::vector<unsigned char> rgba;
    long long heapLeft = 0;  // allocated by the read and not given back by FreeTextureImage
};

// Reads the file and releases the image again, counting the heap around both,
// so that only what the reader itself leaves behind shows.
ReadResult ReadAndRelease(const std::string &path, size_t expectedBytes) {
    ReadResult r;
    // Sized before the first heap count, since this buffer belongs to the test and would otherwise
    // be charged to the reader.
    r.rgba.resize(expectedBytes);
    StdoutCapture capture;
    long long before = HeapInUse();
    TextureImage *image = ReadPpm2RGBA(path.c_str());
    if (image != nullptr) {
        r.gotImage = true;
        r.width = image->width;
        r.height = image->height;
        r.kind = image->kind;
        r.bytesPerPixel = image->bytesPerPixel;
        // The copy is made only when the image has exactly the expected bytes, so memcpy cannot
        // run past rgba: a 2 x 3 image needs 24. On a mismatch the zeros stay, and an expected
        // size of 0 skips the copy.
        if ((size_t)image->width * image->height * 4 == expectedBytes && expectedBytes != 0)
            memcpy(r.rgba.data(), image->pixels, expectedBytes);
        FreeTextureImage(image);
    }
    // Counted before Finish, because the string it returns may take heap of its own.
    r.heapLeft = HeapInUse() - before;
    r.printed = capture.Finish();
    return r;
}

// Output and heap are checked first, so failed reads are held to them too. An ASSERT here returns
// from this function only, so a caller's loop still goes on to its next file.
void ExpectReadAs(const PpmCase &c, const ReadResult &r) {
    EXPECT_EQ(r.printed, c.output);
    EXPECT_EQ(r.heapLeft, 0) << "left allocated by the reader";
    ASSERT_EQ(r.gotImage, c.succeeds);
    if (!c.succeeds)
        return;
    EXPECT_EQ(r.kind, TEXTURE_RGBA);
    EXPECT_EQ(r.bytesPerPixel, 4);
    ASSERT_EQ(r.width, c.width);
    ASSERT_EQ(r.height, c.height);
    EXPECT_TRUE(r.rgba == c.rgba) << "pixels differ from the file's, turned bottom row first";
}

class PpmReaderFile : public ::testing::TestWithParam<PpmCase> {};

TEST_P(PpmReaderFile, PrintsAndGivesExactly) {
    const PpmCase &c = GetParam();
    ScratchDir dir;
    std::string path = dir.Write("image.ppm", c.file);
    ExpectReadAs(c, ReadAndRelease(path, c.rgba.size()));
}

INSTANTIATE_TEST_SUITE_P(Files, PpmReaderFile, ::testing::ValuesIn(PpmReaderCases()),
                         [](const ::testing::TestParamInfo<PpmCase> &info) { return info.param.name; });

class PpmReaderSequence : public ::testing::TestWithParam<std::vector<PpmCase>> {};

TEST_P(PpmReaderSequence, EachFileReadsAsIfAlone) {
    ScratchDir dir;
    int n = 0;
    for (const PpmCase &c : GetParam()) {
        // The trace takes n before the n++ below, so "file 0" in a message is image0.ppm.
        SCOPED_TRACE("file " + std::to_string(n) + ": " + c.name);
        std::string path = dir.Write("image" + std::to_string(n++) + ".ppm", c.file);
        ExpectReadAs(c, ReadAndRelease(path, c.rgba.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, PpmReaderSequence, ::testing::ValuesIn(PpmReaderSequences()),
                         [](const ::testing::TestParamInfo<std::vector<PpmCase>> &info) {
                             // Only the first two files go into the name, so each sequence needs
                             // at least two, and no two sequences may begin with the same pair.
                             return info.param[0].name + "_then_" + info.param[1].name;
                         });

TEST(PpmReader, MissingFilePrintsNotFound) {
    ScratchDir dir;
    std::string path = (dir.path() / "absent.ppm").string();
    TextureImage *image = reinterpret_cast<TextureImage *>(1);
    ::testing::internal::CaptureStderr();
    StdoutCapture capture;
    image = ReadPpm2RGBA(path.c_str());
    std::string printed = capture.Finish();
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, kNotFound);
    // Standard error names the file, the message above does not.
    EXPECT_EQ(said, "The pattern file " + path + " cannot be opened: No such file or directory.\n");
    EXPECT_EQ(image, nullptr);
}

// ReadLine on its own: tokens left on a line come first, then the next lines.
TEST(ReadLine, HandsOutTokensAcrossLinesAndKeepsTheTokenOnFailure) {
    ScratchDir dir;
    std::string path = dir.Write("lines.txt", "a bb\n# c\n\n\tddd\n");
    FILE *file = fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    char token[80] = "";
    std::vector<std::string> got;
    StdoutCapture capture;
    // The call that finds no more tokens ends the loop and prints the message checked below. The
    // comment line, the empty line and the leading tab must yield no token.
    while (ReadLine(file, token))
        got.push_back(token);
    std::string printed = capture.Finish();
    fclose(file);
    EXPECT_EQ(got, (std::vector<std::string>{"a", "bb", "ddd"}));
    EXPECT_EQ(printed, kReadLineFailed);
    EXPECT_STREQ(token, "ddd");
}

}  // namespace
