// The AVI writer's output read back field by field with our own RIFF walker.
#include "platform/imaging/imaging.h"
#include "tests/imaging/avi_test_support.h"

#include <gtest/gtest.h>

#include <string.h>

// The field lists as the AVI and BITMAPINFOHEADER documentation give them.
static const std::vector<FieldSpec> MainHeader = {
    {"dwMicroSecPerFrame", 4, false}, {"dwMaxBytesPerSec", 4, false},
    {"dwPaddingGranularity", 4, false}, {"dwFlags", 4, false},
    {"dwTotalFrames", 4, false}, {"dwInitialFrames", 4, false},
    {"dwStreams", 4, false}, {"dwSuggestedBufferSize", 4, false},
    {"dwWidth", 4, false}, {"dwHeight", 4, false},
    {"dwReserved0", 4, false}, {"dwReserved1", 4, false},
    {"dwReserved2", 4, false}, {"dwReserved3", 4, false}};

// ReadFields takes the fields back to back, so order and widths alone set the offsets: dwLength
// lands at byte 32. The widths add up to the 56 bytes the test demands of the chunk; rcFrame is
// four 16-bit values.
static const std::vector<FieldSpec> StreamHeader = {
    {"fccType", 4, false}, {"fccHandler", 4, false}, {"dwFlags", 4, false},
    {"wPriority", 2, false}, {"wLanguage", 2, false}, {"dwInitialFrames", 4, false},
    {"dwScale", 4, false}, {"dwRate", 4, false}, {"dwStart", 4, false},
    {"dwLength", 4, false}, {"dwSuggestedBufferSize", 4, false},
    {"dwQuality", 4, false}, {"dwSampleSize", 4, false},
    {"rcFrame.left", 2, true}, {"rcFrame.top", 2, true},
    {"rcFrame.right", 2, true}, {"rcFrame.bottom", 2, true}};

// 40 bytes in all. Width and height are signed because the sign of biHeight carries the row order:
// positive means the bottom row is stored first.
static const std::vector<FieldSpec> BitmapInfoHeader = {
    {"biSize", 4, false}, {"biWidth", 4, true}, {"biHeight", 4, true},
    {"biPlanes", 2, false}, {"biBitCount", 2, false}, {"biCompression", 4, false},
    {"biSizeImage", 4, false}, {"biXPelsPerMeter", 4, true},
    {"biYPelsPerMeter", 4, true}, {"biClrUsed", 4, false}, {"biClrImportant", 4, false}};

// 16 bytes an entry, which is the step the index check uses.
static const std::vector<FieldSpec> IndexEntry = {
    {"ckid", 4, false}, {"dwFlags", 4, false}, {"dwChunkOffset", 4, false},
    {"dwChunkLength", 4, false}};

// The avih flag that tells readers an idx1 chunk is present.
static const uint32_t AVIF_HASINDEX = 0x10;

struct Geometry {
    int width, height, frames;
    // Bytes of a stored row, rounded up to a multiple of 4: 322 pixels take 966 bytes and are
    // stored in 968. It is written out by hand in the parameters, so the test does not repeat the
    // writer's arithmetic.
    uint32_t stride;       // expected
    uint32_t pixelBytes;   // width * 3
};

static void PrintTo(const Geometry &g, std::ostream *os)
{
    *os << g.width << "x" << g.height << ", " << g.frames << " frames";
}

class AviFieldsTest : public ::testing::TestWithParam<Geometry> {
protected:
    // No display: the resolution falls back to 96 dpi and the files do not
    // depend on where the tests run (the display case has its own test).
    EnvOverride noDisplay{"DISPLAY", nullptr};
    ScratchDir scratch;
};

// Goes from the outer chunk inwards. The chunk lists and sizes are asserted, since the code after
// them indexes kids and reads fields on the strength of them; single field values are only
// expected, so one run shows every wrong one.
TEST_P(AviFieldsTest, EveryHeaderFieldAndFrameByte)
{
    const Geometry g = GetParam();
    const std::string path = scratch.Path("x.avi");
    ASSERT_EQ(WriteRecording(path, g.width, g.height, g.frames), IMG_ERR_NONE);
    Bytes file = ReadFile(path);

    RiffChunk riff;
    std::string error;
    ASSERT_TRUE(WalkRiff(file, &riff, &error)) << error;
    EXPECT_EQ(riff.type, "AVI ");
    // A RIFF size leaves out the chunk's own 8 bytes of id and size.
    EXPECT_EQ(riff.size + 8u, file.size());
    ASSERT_EQ(KidNames(riff), (std::vector<std::string>{"LIST:hdrl", "LIST:movi", "idx1"}));

    const RiffChunk &hdrl = riff.kids[0], &movi = riff.kids[1], &idx1 = riff.kids[2];
    ASSERT_EQ(KidNames(hdrl), (std::vector<std::string>{"avih", "LIST:strl"}));
    const RiffChunk &strl = hdrl.kids[1];
    // strh and strf only: no stream name, no extra data.
    ASSERT_EQ(KidNames(strl), (std::vector<std::string>{"strh", "strf"}));

    const uint32_t frameBytes = g.stride * g.height;

    const RiffChunk &avihChunk = hdrl.kids[0];
    ASSERT_EQ(avihChunk.size, 56u);
    auto avih = ReadFields(file, avihChunk, MainHeader);
    // 1,000,000 / 15 = 66,666.67, rounded to the nearest microsecond.
    EXPECT_EQ(avih["dwMicroSecPerFrame"], 66667);  // 1/15 s
    // Only a lower bound, so the writer may add chunk overhead: at 320 x 240 it is 15 * 230,400 =
    // 3,456,000 bytes.
    EXPECT_GE(avih["dwMaxBytesPerSec"], 15 * (int64_t)frameBytes);
    EXPECT_EQ(avih["dwPaddingGranularity"], 0);
    EXPECT_EQ(avih["dwFlags"], AVIF_HASINDEX);
    EXPECT_EQ(avih["dwTotalFrames"], g.frames);
    EXPECT_EQ(avih["dwInitialFrames"], 0);
    EXPECT_EQ(avih["dwStreams"], 1);
    EXPECT_GE(avih["dwSuggestedBufferSize"], frameBytes);
    EXPECT_EQ(avih["dwWidth"], g.width);
    EXPECT_EQ(avih["dwHeight"], g.height);
    for (const char *r : {"dwReserved0", "dwReserved1", "dwReserved2", "dwReserved3"})
        EXPECT_EQ(avih[r], 0) << r;

    const RiffChunk &strhChunk = strl.kids[0];
    ASSERT_EQ(strhChunk.size, 56u);
    auto strh = ReadFields(file, strhChunk, StreamHeader);
    // The frame rate is dwRate / dwScale = 15000 / 1000 = 15. dwQuality is read as unsigned, so
    // the all-ones value is compared as 0xFFFFFFFF and not as -1. A dwSampleSize of 0 goes with
    // one chunk per frame.
    const std::vector<std::pair<const char *, int64_t>> strhWanted = {
        {"fccType", FourCC("vids")}, {"fccHandler", FourCC("DIB ")}, {"dwFlags", 0},
        {"wPriority", 0}, {"wLanguage", 0}, {"dwInitialFrames", 0},
        {"dwScale", 1000}, {"dwRate", 15000}, {"dwStart", 0}, {"dwLength", g.frames},
        {"dwQuality", 0xFFFFFFFFll}, {"dwSampleSize", 0},
        {"rcFrame.left", 0}, {"rcFrame.top", 0},
        {"rcFrame.right", g.width}, {"rcFrame.bottom", g.height}};
    for (const auto &w : strhWanted)
        EXPECT_EQ(strh[w.first], w.second) << "strh " << w.first;
    EXPECT_GE(strh["dwSuggestedBufferSize"], frameBytes);

    const RiffChunk &strfChunk = strl.kids[1];
    ASSERT_EQ(strfChunk.size, 40u);  // the header alone, no colour table
    auto strf = ReadFields(file, strfChunk, BitmapInfoHeader);
    // 96 dots per inch are 96 / 0.0254 = 3779.5 per metre, cut to 3779; this relies on DISPLAY
    // being unset. A biSizeImage of 0 is allowed for uncompressed RGB.
    const std::vector<std::pair<const char *, int64_t>> strfWanted = {
        {"biSize", 40}, {"biWidth", g.width}, {"biHeight", g.height},
        {"biPlanes", 1}, {"biBitCount", 24}, {"biCompression", 0}, {"biSizeImage", 0},
        {"biXPelsPerMeter", 3779}, {"biYPelsPerMeter", 3779},
        {"biClrUsed", 0}, {"biClrImportant", 0}};
    for (const auto &w : strfWanted)
        EXPECT_EQ(strf[w.first], w.second) << "strf " << w.first;

    // One '00db' chunk per frame holding the frame exactly.
    ASSERT_EQ(movi.kids.size(), (size_t)g.frames);
    for (int k = 0; k < g.frames; k++) {
        const RiffChunk &c = movi.kids[k];
        ASSERT_EQ(c.id, "00db") << "frame " << k;
        ASSERT_EQ(c.size, frameBytes) << "frame " << k;
        // StoredFrame includes the zeroed row padding, so the comparison covers the padding bytes
        // as well as the pixels.
        Bytes want = StoredFrame(CameraFrame(g.width, g.height, k), g.width, g.height);
        ASSERT_EQ(memcmp(&file[c.dataOffset], want.data(), want.size()), 0) << "frame " << k;
    }

    // The index: one entry per frame, no flags, offsets from the 'movi' type.
    ASSERT_EQ(idx1.size, 16u * g.frames);
    // The list's id and size take 8 bytes, so this is where the letters 'movi' stand. The first
    // frame's chunk follows them, and its index offset is therefore 4.
    const size_t moviType = movi.offset + 8;
    for (int k = 0; k < g.frames; k++) {
        // ReadFields looks only at dataOffset, so a copy of the chunk with that moved on by 16
        // bytes an entry is enough to read entry k.
        RiffChunk entry = idx1;
        entry.dataOffset = idx1.dataOffset + 16 * k;
        auto e = ReadFields(file, entry, IndexEntry);
        EXPECT_EQ(e["ckid"], FourCC("00db")) << "entry " << k;
        EXPECT_EQ(e["dwFlags"], 0) << "entry " << k;
        EXPECT_EQ(moviType + e["dwChunkOffset"], movi.kids[k].offset) << "entry " << k;
        EXPECT_EQ(e["dwChunkLength"], frameBytes) << "entry " << k;
    }
}

// The widths cover every possible padding: 0 bytes at 320, 1 at width 1, 2 at 322 and 2, and 3 at
// width 3 (9 bytes stored in 12).
INSTANTIATE_TEST_SUITE_P(Widths, AviFieldsTest,
                         ::testing::Values(Geometry{320, 240, 60, 960, 960},
                                           Geometry{322, 240, 60, 968, 966},
                                           Geometry{1, 1, 3, 4, 3},
                                           Geometry{2, 3, 2, 8, 6},
                                           Geometry{3, 2, 1, 12, 9}),
                         [](const ::testing::TestParamInfo<Geometry> &info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// Runs for the geometries above too, since an instantiation covers the whole suite. At width 320
// pixelBytes equals stride and the inner loop has nothing to check.
TEST_P(AviFieldsTest, RowPaddingIsZero)
{
    const Geometry g = GetParam();
    const std::string path = scratch.Path("pad.avi");
    ASSERT_EQ(WriteRecording(path, g.width, g.height, 1), IMG_ERR_NONE);
    Bytes file = ReadFile(path);
    RiffChunk riff;
    std::string error;
    ASSERT_TRUE(WalkRiff(file, &riff, &error)) << error;
    // at() throws if the file lacks the list or the frame, which GoogleTest reports as a failure
    // instead of reading out of range.
    const RiffChunk &frame = riff.kids.at(1).kids.at(0);
    for (int r = 0; r < g.height; r++)
        for (uint32_t b = g.pixelBytes; b < g.stride; b++)
            EXPECT_EQ(file[frame.dataOffset + r * g.stride + b], 0) << "row " << r << " byte " << b;
}

// The recording hands the writer frames already turned bottom-up, as planes.
TEST(AviFrames, TopLeftRedPixelIsFirstPixelOfLastStoredRow)
{
    EnvOverride noDisplay("DISPLAY", nullptr);
    ImgFormatRegisterAVI();
    ScratchDir scratch;
    for (int width : {320, 322}) {
        const int height = 240;
        ImgImage *image = ImgImageCreate(width, height, IMG_RGB, IMG_BYTE);
        ASSERT_NE(image, nullptr);
        // A uniform background, so the one pixel changed below is the only one that can show up as
        // red.
        memset(image->data, 40, image->size);
        // Memory row height-1 is the top of the picture; pixel 0 its left end.
        size_t topLeft = (size_t)(height - 1) * width;
        // The three planes lie one after another, planeSize bytes apart, so one pixel index serves
        // all of them: 239 * 320 = 76,480 at width 320.
        image->data[topLeft] = 255;                            // R
        image->data[image->planeSize + topLeft] = 0;           // G
        image->data[2 * image->planeSize + topLeft] = 0;       // B

        std::string path = scratch.Path("red.avi");
        // Starts as a value other than success, so the check below shows that ImgFileNew really
        // set it.
        int err = -1;
        ImgFile *f = ImgFileNew(path.c_str(), "AVI", &err);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(err, IMG_ERR_NONE);
        EXPECT_EQ(ImgFileSetCompression(f, "NONE"), IMG_ERR_NONE);
        EXPECT_EQ(ImgFileWriteImageInfo(f, width, height, IMG_RGB, IMG_BYTE), IMG_ERR_NONE);
        EXPECT_EQ(ImgFileWriteImageData(f, image->data), IMG_ERR_NONE);
        EXPECT_EQ(ImgFileClose(f), IMG_ERR_NONE);
        ImgImageDestroy(image);

        Bytes file = ReadFile(path);
        RiffChunk riff;
        std::string error;
        ASSERT_TRUE(WalkRiff(file, &riff, &error)) << error;
        const RiffChunk &frame = riff.kids.at(1).kids.at(0);
        const size_t stride = ((size_t)width * 3 + 3) / 4 * 4;
        // The picture is handed over bottom-up and stored in that order, so its top row is the
        // last one: at width 322 it begins 239 * 968 = 231,352 bytes into the frame.
        const unsigned char *last = &file[frame.dataOffset + (height - 1) * stride];
        // Stored pixels run blue, green, red, so pure red reads 0, 0, 255.
        EXPECT_EQ((std::vector<int>{last[0], last[1], last[2]}), (std::vector<int>{0, 0, 255}))
            << "width " << width;
        // The first stored row is the bottom of the picture and must still be background; a
        // flipped file would show the red pixel here.
        const unsigned char *first = &file[frame.dataOffset];
        EXPECT_EQ((std::vector<int>{first[0], first[1], first[2]}), (std::vector<int>{40, 40, 40}))
            << "width " << width;
    }
}

// Writes 60 large frames, then 2 of 4 x 4 to the same path. Had the old tail survived, WalkRiff
// would find bytes after the RIFF chunk and fail.
TEST(AviFrames, CreatingTruncatesAnExistingFile)
{
    EnvOverride noDisplay("DISPLAY", nullptr);
    ScratchDir scratch;
    std::string path = scratch.Path("again.avi");
    ASSERT_EQ(WriteRecording(path, 320, 240, 60), IMG_ERR_NONE);
    size_t longer = ReadFile(path).size();

    ASSERT_EQ(WriteRecording(path, 4, 4, 2), IMG_ERR_NONE);
    Bytes file = ReadFile(path);
    RiffChunk riff;
    std::string error;
    ASSERT_TRUE(WalkRiff(file, &riff, &error)) << error;  // nothing of the old file left over
    EXPECT_LT(file.size(), longer);
    EXPECT_EQ(riff.kids.at(1).kids.size(), 2u);
}
