// The emulated camera as libdc1394 itself sees it: what it offers, its
// features, its frames in every mode and rate, and a ring left full.
#include "tests/iidc_emulator/emulator_test_support.h"

#include <dc1394/dc1394.h>
#include <time.h>

#include <cstdlib>
#include <string>

namespace {

class Dc1394OnEmulator : public EmulatorTest {
protected:
    dc1394_t *bus = nullptr;
    dc1394camera_list_t *list = nullptr;
    dc1394camera_t *cam = nullptr;

    void SetUp() override {
        EmulatorTest::SetUp();
        bus = dc1394_new();
        ASSERT_NE(nullptr, bus);
        ASSERT_EQ(DC1394_SUCCESS, dc1394_camera_enumerate(bus, &list));
        ASSERT_EQ(1u, list->num);
        cam = dc1394_camera_new(bus, list->ids[0].guid);
        ASSERT_NE(nullptr, cam);
        ASSERT_EQ(DC1394_SUCCESS, dc1394_camera_reset(cam));
    }

    void TearDown() override {
        if (cam) {
            dc1394_video_set_transmission(cam, DC1394_OFF);
            dc1394_capture_stop(cam);
            dc1394_camera_free(cam);
        }
        if (list) dc1394_camera_free_list(list);
        if (bus) dc1394_free(bus);
        EmulatorTest::TearDown();
    }

    void Start(dc1394video_mode_t mode, dc1394framerate_t rate) {
        ASSERT_EQ(DC1394_SUCCESS, dc1394_video_set_mode(cam, mode));
        ASSERT_EQ(DC1394_SUCCESS, dc1394_video_set_framerate(cam, rate));
        ASSERT_EQ(DC1394_SUCCESS, dc1394_capture_setup(cam, 4, DC1394_CAPTURE_FLAGS_DEFAULT));
        ASSERT_EQ(DC1394_SUCCESS, dc1394_video_set_transmission(cam, DC1394_ON));
    }

    dc1394video_frame_t *Next() {
        dc1394video_frame_t *f = nullptr;
        EXPECT_EQ(DC1394_SUCCESS, dc1394_capture_dequeue(cam, DC1394_CAPTURE_POLICY_WAIT, &f));
        return f;
    }
};

// The camera model's mark: an 8 x 8 white square on the bottom rows that
// steps 8 pixels a frame, so where it stands tells frames apart. Its x, or
// -1; luma is every byte in mono, every second one in UYVY.
int MarkX(const dc1394video_frame_t *f) {
    int w = (int)f->size[0], h = (int)f->size[1];
    bool mono = f->color_coding == DC1394_COLOR_CODING_MONO8;
    const uint8_t *row = f->image + (size_t)(h - 1) * w * (mono ? 1 : 2);
    for (int x = 0; x < w; x++)
        if ((mono ? row[x] : row[2 * x + 1]) > 240) return x;
    return -1;
}

int Steps(int fromX, int toX, int width) {
    int places = width / 8;
    return ((toX - fromX) / 8 % places + places) % places;
}

TEST_F(Dc1394OnEmulator, OffersFormat0Modes1_3_5At7_5To30Fps) {
    dc1394video_modes_t modes;
    ASSERT_EQ(DC1394_SUCCESS, dc1394_video_get_supported_modes(cam, &modes));
    ASSERT_EQ(3u, modes.num);
    EXPECT_EQ(DC1394_VIDEO_MODE_320x240_YUV422, modes.modes[0]);
    EXPECT_EQ(DC1394_VIDEO_MODE_640x480_YUV422, modes.modes[1]);
    EXPECT_EQ(DC1394_VIDEO_MODE_640x480_MONO8, modes.modes[2]);
    for (uint32_t i = 0; i < modes.num; i++) {
        dc1394framerates_t rates;
        ASSERT_EQ(DC1394_SUCCESS, dc1394_video_get_supported_framerates(cam, modes.modes[i], &rates));
        ASSERT_EQ(3u, rates.num);
        EXPECT_EQ(DC1394_FRAMERATE_7_5, rates.framerates[0]);
        EXPECT_EQ(DC1394_FRAMERATE_30, rates.framerates[2]);
    }
    EXPECT_STREQ("Lumicor", cam->vendor);
    EXPECT_EQ(DC1394_IIDC_VERSION_1_30, cam->iidc_version);
}

TEST_F(Dc1394OnEmulator, FeaturesHaveTheirRangesAndModes) {
    struct Case {
        dc1394feature_t id;
        uint32_t min, max, modes;  // modes: manual, then auto when capable
        uint32_t value;
        uint32_t outside, held;    // a value outside the range, and what it becomes
    } cases[] = {
        {DC1394_FEATURE_BRIGHTNESS, 0, 255, 1, 200, 300, 255},
        {DC1394_FEATURE_SHUTTER, 1, 4095, 2, 500, 0, 1},
        {DC1394_FEATURE_GAIN, 16, 64, 2, 40, 100, 64},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(dc1394_feature_get_string(c.id));
        dc1394feature_info_t f;
        f.id = c.id;
        ASSERT_EQ(DC1394_SUCCESS, dc1394_feature_get(cam, &f));
        EXPECT_TRUE(f.available);
        EXPECT_EQ(c.min, f.min);
        EXPECT_EQ(c.max, f.max);
        EXPECT_EQ(c.modes, f.modes.num);
        EXPECT_EQ(DC1394_SUCCESS, dc1394_feature_set_mode(cam, c.id, DC1394_FEATURE_MODE_MANUAL));
        EXPECT_EQ(DC1394_SUCCESS, dc1394_feature_set_value(cam, c.id, c.value));
        uint32_t value = 0;
        EXPECT_EQ(DC1394_SUCCESS, dc1394_feature_get_value(cam, c.id, &value));
        EXPECT_EQ(c.value, value);
        // A value outside the range is held at its nearer end.
        EXPECT_EQ(DC1394_SUCCESS, dc1394_feature_set_value(cam, c.id, c.outside));
        EXPECT_EQ(DC1394_SUCCESS, dc1394_feature_get_value(cam, c.id, &value));
        EXPECT_EQ(c.held, value);
        // Auto only where the feature can take it.
        dc1394feature_mode_t mode;
        EXPECT_EQ(DC1394_SUCCESS, dc1394_feature_set_mode(cam, c.id, DC1394_FEATURE_MODE_AUTO));
        EXPECT_EQ(DC1394_SUCCESS, dc1394_feature_get_mode(cam, c.id, &mode));
        EXPECT_EQ(c.modes == 2 ? DC1394_FEATURE_MODE_AUTO : DC1394_FEATURE_MODE_MANUAL, mode);
    }
    // The trigger is there, off, and stays off: the camera free-runs.
    dc1394feature_info_t t;
    t.id = DC1394_FEATURE_TRIGGER;
    ASSERT_EQ(DC1394_SUCCESS, dc1394_feature_get(cam, &t));
    EXPECT_TRUE(t.available);
    EXPECT_FALSE(t.is_on);
    EXPECT_EQ(DC1394_SUCCESS, dc1394_feature_set_power(cam, DC1394_FEATURE_TRIGGER, DC1394_ON));
    dc1394switch_t on;
    EXPECT_EQ(DC1394_SUCCESS, dc1394_feature_get_power(cam, DC1394_FEATURE_TRIGGER, &on));
    EXPECT_EQ(DC1394_OFF, on);
    dc1394feature_info_t absent;
    absent.id = DC1394_FEATURE_ZOOM;
    ASSERT_EQ(DC1394_SUCCESS, dc1394_feature_get(cam, &absent));
    EXPECT_FALSE(absent.available);
}

TEST_F(Dc1394OnEmulator, EveryModeAndRateDeliversWholeConsecutiveFramesOnTime) {
    struct Case {
        const char *name;
        dc1394video_mode_t mode;
        dc1394framerate_t rate;
        uint32_t width, height, bytes;
        dc1394color_coding_t coding;
        double periodMs;
    } cases[] = {
        {"320x240 YUV 4:2:2 at 7.5", DC1394_VIDEO_MODE_320x240_YUV422, DC1394_FRAMERATE_7_5, 320, 240, 153600,
         DC1394_COLOR_CODING_YUV422, 1000 / 7.5},
        {"640x480 YUV 4:2:2 at 15", DC1394_VIDEO_MODE_640x480_YUV422, DC1394_FRAMERATE_15, 640, 480, 614400,
         DC1394_COLOR_CODING_YUV422, 1000 / 15.0},
        {"640x480 mono 8 at 30", DC1394_VIDEO_MODE_640x480_MONO8, DC1394_FRAMERATE_30, 640, 480, 307200,
         DC1394_COLOR_CODING_MONO8, 1000 / 30.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.mode, c.rate);
        // The first two frames carry one-off costs and are not timed.
        const int n = 10, untimed = 2;
        std::vector<long long> stamps;
        int lastX = -1;
        for (int i = 0; i < n; i++) {
            dc1394video_frame_t *f = Next();
            ASSERT_NE(nullptr, f);
            EXPECT_EQ(c.width, f->size[0]);
            EXPECT_EQ(c.height, f->size[1]);
            EXPECT_EQ(c.coding, f->color_coding);
            EXPECT_EQ(c.bytes, f->image_bytes);
            EXPECT_FALSE(dc1394_capture_is_frame_corrupt(cam, f));
            int x = MarkX(f);
            ASSERT_GE(x, 0) << "frame " << i;
            if (i > 0) {
                EXPECT_EQ(1, Steps(lastX, x, (int)c.width)) << "frame " << i;
            }
            lastX = x;
            if (i >= untimed) stamps.push_back((long long)f->timestamp);
            ASSERT_EQ(DC1394_SUCCESS, dc1394_capture_enqueue(cam, f));
        }
        EXPECT_NEAR(c.periodMs, MedianGapMs(stamps), c.periodMs * 0.1);
        ASSERT_EQ(DC1394_SUCCESS, dc1394_video_set_transmission(cam, DC1394_OFF));
        ASSERT_EQ(DC1394_SUCCESS, dc1394_capture_stop(cam));
    }
}

// A host that keeps all its buffers finds the oldest frames in them: the
// camera has nowhere to put the ones that fall due meanwhile.
TEST_F(Dc1394OnEmulator, AFullRingKeepsTheOldestFrames) {
    Start(DC1394_VIDEO_MODE_320x240_YUV422, DC1394_FRAMERATE_30);
    timespec nap = {0, 400 * 1000000};
    nanosleep(&nap, nullptr);  // about 12 frames
    dc1394video_frame_t *held[4];
    for (int i = 0; i < 4; i++) {
        held[i] = Next();
        ASSERT_NE(nullptr, held[i]);
        EXPECT_EQ(3u - i, held[i]->frames_behind);
        if (i > 0) {
            EXPECT_EQ(1, Steps(MarkX(held[i - 1]), MarkX(held[i]), 320)) << "frame " << i;
        }
    }
    EXPECT_EQ(0, MarkX(held[0])) << "the first frame sent";
    int oldX = MarkX(held[3]);
    uint64_t oldStamp = held[3]->timestamp;
    for (dc1394video_frame_t *f : held) ASSERT_EQ(DC1394_SUCCESS, dc1394_capture_enqueue(cam, f));
    dc1394video_frame_t *f = Next();
    ASSERT_NE(nullptr, f);
    EXPECT_GT(Steps(oldX, MarkX(f), 320), 5) << "frames were dropped in between";
    EXPECT_GT(f->timestamp - oldStamp, 200000u);
    dc1394_capture_enqueue(cam, f);
}

}  // namespace

namespace {

// Mean luma above the mark's strip.
double MeanLuma(const dc1394video_frame_t *f) {
    int w = (int)f->size[0], h = (int)f->size[1];
    double sum = 0;
    for (int y = 0; y < h - 8; y++)
        for (int x = 0; x < w; x++) sum += f->image[((size_t)y * w + x) * 2 + 1];
    return sum / ((double)w * (h - 8));
}

// The gain register drives the sensor. The test process has no window, so
// the camera sees a black screen in a lit room: the sensor's black level
// plus the room's light, about 20 at gain 1.
TEST_F(Dc1394OnEmulator, TheGainRegisterDrivesTheSensor) {
    std::string ideal = getenv("LUMICOR_SIM_IDEAL") ? getenv("LUMICOR_SIM_IDEAL") : "";
    unsetenv("LUMICOR_SIM_IDEAL");
    auto settle = [&](int frames) {
        double mean = 0;
        for (int i = 0; i < frames; i++) {
            dc1394video_frame_t *f = Next();
            if (!f) return -1.0;
            mean = MeanLuma(f);
            dc1394_capture_enqueue(cam, f);
        }
        return mean;
    };
    dc1394feature_mode_t mode;
    ASSERT_EQ(DC1394_SUCCESS, dc1394_feature_get_mode(cam, DC1394_FEATURE_GAIN, &mode));
    EXPECT_EQ(DC1394_FEATURE_MODE_AUTO, mode) << "powers up in auto, as cameras do";
    ASSERT_EQ(DC1394_SUCCESS, dc1394_feature_set_mode(cam, DC1394_FEATURE_GAIN, DC1394_FEATURE_MODE_MANUAL));
    ASSERT_EQ(DC1394_SUCCESS, dc1394_feature_set_value(cam, DC1394_FEATURE_GAIN, 16));
    Start(DC1394_VIDEO_MODE_320x240_YUV422, DC1394_FRAMERATE_30);
    double one = settle(3);
    EXPECT_NEAR(20.0, one, 3.0);
    ASSERT_EQ(DC1394_SUCCESS, dc1394_feature_set_value(cam, DC1394_FEATURE_GAIN, 48));
    double three = settle(6);
    EXPECT_NEAR(3.0, (three - 8.0) / (one - 8.0), 0.3) << one << " then " << three;

    // Auto: the camera raises the gain itself toward its aim, and the
    // register tells where it got to; manual again keeps that value.
    ASSERT_EQ(DC1394_SUCCESS, dc1394_feature_set_value(cam, DC1394_FEATURE_GAIN, 16));
    ASSERT_EQ(DC1394_SUCCESS, dc1394_feature_set_mode(cam, DC1394_FEATURE_GAIN, DC1394_FEATURE_MODE_AUTO));
    double climbed = settle(20);
    uint32_t value = 0;
    ASSERT_EQ(DC1394_SUCCESS, dc1394_feature_get_value(cam, DC1394_FEATURE_GAIN, &value));
    EXPECT_GT(value, 40u);
    EXPECT_GT(climbed, one * 2);
    ASSERT_EQ(DC1394_SUCCESS, dc1394_feature_set_mode(cam, DC1394_FEATURE_GAIN, DC1394_FEATURE_MODE_MANUAL));
    uint32_t kept = 0;
    ASSERT_EQ(DC1394_SUCCESS, dc1394_feature_get_value(cam, DC1394_FEATURE_GAIN, &kept));
    EXPECT_GE(kept, value);
    settle(5);
    uint32_t later = 0;
    ASSERT_EQ(DC1394_SUCCESS, dc1394_feature_get_value(cam, DC1394_FEATURE_GAIN, &later));
    EXPECT_EQ(kept, later) << "manual: the camera no longer moves it";
    if (!ideal.empty()) setenv("LUMICOR_SIM_IDEAL", ideal.c_str(), 1);
}

}  // namespace
