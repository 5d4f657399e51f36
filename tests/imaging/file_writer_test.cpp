// The file writer's registry and the AVI driver's refusals and I/O failures.
#include "platform/imaging/img_format.h"
#include "platform/imaging/imaging.h"
#include "tests/imaging/avi_test_support.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

// A format that records what reaches it, to see the front end route calls.
namespace {
// The fake driver's callbacks fill this and the tests read it. It outlives a test, so each test
// that uses it assigns a fresh Calls() first. `data` is kept only to compare addresses.
struct Calls {
    std::string created;
    std::string compression;
    int width = 0, height = 0;
    const void *data = nullptr;
    int closes = 0;
    int createError = IMG_ERR_NONE;  // non-zero: create fails with it
};
Calls calls;
// Only the address matters: FakeCreate hands it out as the driver's handle, and FakeCompression
// checks that the same pointer comes back.
int state;

void *FakeCreate(const char *name, int *error)
{
    calls.created = name;
    if (calls.createError != IMG_ERR_NONE) {
        *error = calls.createError;
        return nullptr;
    }
    return &state;
}
// Returns an error after recording the call, so a front end that answered with a success of its
// own would be noticed.
int FakeCompression(void *s, const char *c)
{
    EXPECT_EQ(s, &state);
    calls.compression = c;
    return IMG_ERR_COMPRESS;
}
int FakeInfo(void *, int w, int h, int, int)
{
    calls.width = w;
    calls.height = h;
    return IMG_ERR_NONE;
}
int FakeData(void *, const void *d)
{
    calls.data = d;
    return IMG_ERR_ACCESS;
}
int FakeClose(void *)
{
    calls.closes++;
    return IMG_ERR_ACCESS;
}
const ImgFormatDriver Fake = {"FAKE", FakeCreate, FakeCompression, FakeInfo, FakeData, FakeClose};
}  // namespace

TEST(FileWriter, RoutesEveryOperationToTheRegisteredFormat)
{
    calls = Calls();
    ASSERT_EQ(ImgFormatRegister(&Fake), IMG_ERR_NONE);
    int err = -1;
    ImgFile *f = ImgFileNew("some.fake", "FAKE", &err);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(err, IMG_ERR_NONE);
    EXPECT_EQ(calls.created, "some.fake");
    // Results come back from the driver unchanged.
    EXPECT_EQ(ImgFileSetCompression(f, "RLE"), IMG_ERR_COMPRESS);
    EXPECT_EQ(calls.compression, "RLE");
    EXPECT_EQ(ImgFileWriteImageInfo(f, 7, 9, IMG_RGB, IMG_BYTE), IMG_ERR_NONE);
    EXPECT_EQ(calls.width, 7);
    EXPECT_EQ(calls.height, 9);
    unsigned char pixels[3] = {1, 2, 3};
    EXPECT_EQ(ImgFileWriteImageData(f, pixels), IMG_ERR_ACCESS);
    EXPECT_EQ(calls.data, pixels);
    EXPECT_EQ(ImgFileClose(f), IMG_ERR_ACCESS);
    EXPECT_EQ(calls.closes, 1);
}

TEST(FileWriter, FailedCreatePassesTheFormatsErrorOn)
{
    calls = Calls();
    calls.createError = IMG_ERR_OPEN;
    // Another test in the same process may have registered this driver already, so registering it
    // again has to succeed.
    ASSERT_EQ(ImgFormatRegister(&Fake), IMG_ERR_NONE);
    int err = -1;
    EXPECT_EQ(ImgFileNew("x", "FAKE", &err), nullptr);
    EXPECT_EQ(err, IMG_ERR_OPEN);
    EXPECT_EQ(calls.closes, 0);
}

TEST(FileWriter, UnregisteredFormatGivesNullAndFormatError)
{
    ImgFormatRegisterAVI();
    ScratchDir scratch;
    // Names must match exactly: case and a trailing blank count.
    for (const char *format : {"TIFF", "avi", "AVI ", ""}) {
        std::string path = scratch.Path("x.avi");
        int err = -1;
        EXPECT_EQ(ImgFileNew(path.c_str(), format, &err), nullptr) << format;
        EXPECT_EQ(err, IMG_ERR_FORMAT) << format;
        struct stat st;
        EXPECT_NE(stat(path.c_str(), &st), 0) << "no file for format " << format;
    }
}

TEST(AviWriter, DirectoryOfThatNameGivesNullAndOpenError)
{
    ImgFormatRegisterAVI();
    ScratchDir scratch;
    std::string path = scratch.Path("input.avi");
    // A directory cannot be opened for writing even by root, so the failure does not depend on who
    // runs the test.
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    int err = -1;
    EXPECT_EQ(ImgFileNew(path.c_str(), "AVI", &err), nullptr);
    EXPECT_EQ(err, IMG_ERR_OPEN);
}

TEST(AviWriter, RefusesWhatItCannotStore)
{
    // With DISPLAY unset the header takes its fallback resolution, so no X server is needed.
    EnvOverride noDisplay("DISPLAY", nullptr);
    ImgFormatRegisterAVI();
    ScratchDir scratch;
    int err = -1;
    ImgFile *f = ImgFileNew(scratch.Path("x.avi").c_str(), "AVI", &err);
    ASSERT_NE(f, nullptr);
    unsigned char pixel[3] = {0, 0, 0};

    for (const char *c : {"RLE", "none", "JPEG", ""})
        EXPECT_EQ(ImgFileSetCompression(f, c), IMG_ERR_COMPRESS) << c;
    EXPECT_EQ(ImgFileWriteImageData(f, pixel), IMG_ERR_DATA) << "no stream yet";

    struct Info {
        int width, height, colorMode, dataType;
    };
    // One bad value per case: zero width, negative height, a width one past the largest signed
    // 16-bit number (32767), packed colour, and a data type other than IMG_BYTE. All go to the
    // same open file, which must stay usable for the valid calls below.
    for (Info i : {Info{0, 1, IMG_RGB, IMG_BYTE}, Info{1, -1, IMG_RGB, IMG_BYTE},
                   Info{32768, 1, IMG_RGB, IMG_BYTE}, Info{1, 1, IMG_RGB | IMG_PACKED, IMG_BYTE},
                   Info{1, 1, IMG_RGB, IMG_BYTE + 1}})
        EXPECT_EQ(ImgFileWriteImageInfo(f, i.width, i.height, i.colorMode, i.dataType), IMG_ERR_DATA)
            << i.width << "x" << i.height << " mode " << i.colorMode << " type " << i.dataType;

    EXPECT_EQ(ImgFileSetCompression(f, "NONE"), IMG_ERR_NONE);
    EXPECT_EQ(ImgFileWriteImageInfo(f, 1, 1, IMG_RGB, IMG_BYTE), IMG_ERR_NONE);
    // Refusing the second stream must leave the first intact: the frame and the close after it
    // still succeed.
    EXPECT_EQ(ImgFileWriteImageInfo(f, 1, 1, IMG_RGB, IMG_BYTE), IMG_ERR_DATA) << "one stream only";
    EXPECT_EQ(ImgFileWriteImageData(f, pixel), IMG_ERR_NONE);
    EXPECT_EQ(ImgFileClose(f), IMG_ERR_NONE);
}

TEST(AviWriter, CloseWithoutStreamReportsIt)
{
    ImgFormatRegisterAVI();
    ScratchDir scratch;
    int err = -1;
    ImgFile *f = ImgFileNew(scratch.Path("x.avi").c_str(), "AVI", &err);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ImgFileClose(f), IMG_ERR_DATA);
}

// A full device: the failure must show, whichever call meets it first, and
// every later call, the close included, must report it too.
TEST(AviWriter, FullDeviceIsNeverReportedAsSuccess)
{
    EnvOverride noDisplay("DISPLAY", nullptr);
    ImgFormatRegisterAVI();
    struct Size {
        int width, height;
    };
    // A 2 x 2 frame has 12 bytes of samples, a 320 x 240 one 230400. If output is buffered, the
    // small frames can go unnoticed until the close, while the large ones reach the device
    // earlier.
    for (Size s : {Size{2, 2}, Size{320, 240}}) {
        int err = -1;
        ImgFile *f = ImgFileNew("/dev/full", "AVI", &err);
        ASSERT_NE(f, nullptr) << "/dev/full opens for writing";
        std::vector<unsigned char> planes((size_t)s.width * s.height * 3, 9);
        // Latches at the first error. Until then either outcome is accepted; from then on only
        // IMG_ERR_ACCESS is.
        bool failed = ImgFileWriteImageInfo(f, s.width, s.height, IMG_RGB, IMG_BYTE) != IMG_ERR_NONE;
        for (int k = 0; k < 3; k++) {
            int code = ImgFileWriteImageData(f, planes.data());
            if (failed) {
                EXPECT_EQ(code, IMG_ERR_ACCESS) << "frame " << k << " after a failure";
            }
            failed = failed || code != IMG_ERR_NONE;
        }
        EXPECT_EQ(ImgFileClose(f), IMG_ERR_ACCESS) << s.width << "x" << s.height;
    }
}

// A disk that fills in the middle of a recording, made with a file-size
// limit: the frames before the limit go through, the one that meets it and
// all after it fail, and the close reports the file as incomplete.
TEST(AviWriter, DiskFillingMidwayFailsTheFrameAndTheClose)
{
    EnvOverride noDisplay("DISPLAY", nullptr);
    ImgFormatRegisterAVI();
    ScratchDir scratch;
    const int width = 320, height = 240;
    // An 8-byte chunk header and 240 rows of 320 * 3 = 960 bytes. 960 is a multiple of 4, so rows
    // get no padding, and a frame takes 230408 bytes.
    const rlim_t frameChunk = 8 + 960 * 240;
    // 4096 + 691224 = 695320 bytes. The headers must fit in the 4096; a fourth frame would need
    // 921632 bytes for the frames alone, so it crosses the limit.
    const rlim_t limit = 4096 + 3 * frameChunk;  // headers and three frames fit

    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Past this check the hard limit is at least `limit` too, so setting the soft one needs no
    // privilege.
    if (old.rlim_cur != RLIM_INFINITY && old.rlim_cur < limit)
        GTEST_SKIP() << "file size already limited";
    // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // the write fail with an error instead.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    // The hard limit stays as it was; once lowered, an ordinary user could not raise it again.
    struct rlimit small = {limit, old.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    int err = -1;
    ImgFile *f = ImgFileNew(scratch.Path("full.avi").c_str(), "AVI", &err);
    // Results are collected here and checked only after the limit and the handler are restored: a
    // failing ASSERT returns at once and would leave both in force for later tests.
    std::vector<int> results;
    int closeResult = -1;
    if (f) {
        std::vector<unsigned char> planes((size_t)width * height * 3, 5);
        ImgFileWriteImageInfo(f, width, height, IMG_RGB, IMG_BYTE);
        for (int k = 0; k < 6; k++)
            results.push_back(ImgFileWriteImageData(f, planes.data()));
        closeResult = ImgFileClose(f);
    }
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    ASSERT_NE(f, nullptr);
    EXPECT_EQ(results, (std::vector<int>{IMG_ERR_NONE, IMG_ERR_NONE, IMG_ERR_NONE, IMG_ERR_ACCESS,
                                         IMG_ERR_ACCESS, IMG_ERR_ACCESS}));
    EXPECT_EQ(closeResult, IMG_ERR_ACCESS);
}

TEST(FileWriter, NullHandleIsRefused)
{
    unsigned char pixel[3] = {0, 0, 0};
    EXPECT_EQ(ImgFileSetCompression(nullptr, "NONE"), IMG_ERR_DATA);
    EXPECT_EQ(ImgFileWriteImageInfo(nullptr, 1, 1, IMG_RGB, IMG_BYTE), IMG_ERR_DATA);
    EXPECT_EQ(ImgFileWriteImageData(nullptr, pixel), IMG_ERR_DATA);
    EXPECT_EQ(ImgFileClose(nullptr), IMG_ERR_DATA);
}
