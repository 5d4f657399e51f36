// The AVI files as readers we did not write see them: ffprobe for the
// stream, ffmpeg for the decoded pictures.
#include "platform/imaging/imaging.h"
#include "tests/imaging/avi_test_support.h"

#include <gtest/gtest.h>

#include <sstream>

// Splits each line at its first '=', so "r_frame_rate=15/1" gives "15/1" under "r_frame_rate".
// Lines without '=' are skipped, and a repeated key keeps its last value.
static std::map<std::string, std::string> KeyValues(const std::string &text)
{
    std::map<std::string, std::string> kv;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq != std::string::npos)
            kv[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return kv;
}

struct Recording {
    int width, height, frames;
};

// GoogleTest finds this by argument type and prints it for a failing parameter instead of the raw
// bytes.
static void PrintTo(const Recording &r, std::ostream *os)
{
    *os << r.width << "x" << r.height << ", " << r.frames << " frames";
}

class AviReadersTest : public ::testing::TestWithParam<Recording> {
protected:
    // The fixture is built anew for each test, so DISPLAY is unset for one test and then put back.
    EnvOverride noDisplay{"DISPLAY", nullptr};
    ScratchDir scratch;
};

// With -count_frames ffprobe reads the stream through, so nb_read_frames is a count of real
// frames, while nb_frames is what the headers claim. Both must match.
TEST_P(AviReadersTest, FfprobeSeesOneRawBgr24StreamAt15Fps)
{
    const Recording r = GetParam();
    const std::string path = scratch.Path("input.avi");
    ASSERT_EQ(WriteRecording(path, r.width, r.height, r.frames), IMG_ERR_NONE);

    int status = -1;
    std::string out = RunCommand(
        "ffprobe -v error -count_frames -show_entries "
        "format=format_name,nb_streams:stream=codec_type,codec_name,pix_fmt,width,height,"
        "r_frame_rate,avg_frame_rate,nb_frames,nb_read_frames "
        "-of default=noprint_wrappers=1 '" + path + "'",
        &status);
    ASSERT_EQ(status, 0) << out;
    auto kv = KeyValues(out);
    const std::vector<std::pair<const char *, std::string>> wanted = {
        {"format_name", "avi"},
        {"nb_streams", "1"},
        {"codec_type", "video"},
        {"codec_name", "rawvideo"},
        {"pix_fmt", "bgr24"},
        {"width", std::to_string(r.width)},
        {"height", std::to_string(r.height)},
        {"r_frame_rate", "15/1"},
        {"avg_frame_rate", "15/1"},
        {"nb_frames", std::to_string(r.frames)},
        {"nb_read_frames", std::to_string(r.frames)}};
    // A key that ffprobe did not print reads as an empty string here and fails the comparison,
    // with the full output in the message.
    for (const auto &w : wanted)
        EXPECT_EQ(kv[w.first], w.second) << w.first << "\n" << out;
}

TEST_P(AviReadersTest, FfmpegDecodesTheFramesUpright)
{
    const Recording r = GetParam();
    const std::string path = scratch.Path("input.avi");
    ASSERT_EQ(WriteRecording(path, r.width, r.height, r.frames), IMG_ERR_NONE);

    int status = -1;
    // rgb24 output has the channels in the camera's order and no row padding: at width 322 a
    // stored row of 968 bytes comes out as 966.
    std::string decoded = RunCommand(
        "ffmpeg -v error -i '" + path + "' -f rawvideo -pix_fmt rgb24 -", &status);
    ASSERT_EQ(status, 0);
    const size_t frameBytes = (size_t)r.width * r.height * 3;
    // This catches missing or extra frames, and keeps the offsets below inside the string, since
    // compare() throws when its start lies past the end.
    ASSERT_EQ(decoded.size(), frameBytes * r.frames);
    for (int k = 0; k < r.frames; k++) {
        // The camera's frames, top row first, are what a reader must show.
        Bytes want = CameraFrame(r.width, r.height, k);
        ASSERT_EQ(decoded.compare(k * frameBytes, frameBytes,
                                  std::string(want.begin(), want.end())),
                  0)
            << "frame " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Recordings, AviReadersTest,
                         ::testing::Values(Recording{320, 240, 60}, Recording{322, 240, 60},
                                           Recording{3, 5, 4}),
                         [](const ::testing::TestParamInfo<Recording> &info) {
                             // Test names must be unique, and only the size goes into them: two
                             // recordings of one size with different frame counts would clash.
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });
