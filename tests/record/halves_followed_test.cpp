// The camera's coming back to the pictures of the halves, read from frames
// of the recording as the halves alternate: three frames of each half in
// consecutive slots, each clearly nearer its own half's picture, prove it;
// fewer, a frame that was there before the pictures, a frame that stands
// between them or frames of a scene that drifted to the newer picture and
// stayed there do not.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <random>
#include <vector>

#include "record/burst.h"
#include "record/halves_come_back.h"
#include "record/picture/frame_shift.h"
#include "record/picture/half_check.h"

namespace {

const int W = 320, H = 240;
const size_t kFrameSize = (size_t)W * H * 3;

// Bars 40 pixels wide for half 0, the same a bar along for half 1, at a
// camera's black and white, with 1.5 grey levels of noise a pixel.
std::vector<unsigned char> Shot(double share1, std::mt19937 *rng) {
    std::normal_distribution<double> noise(0, 1.5);
    std::vector<unsigned char> f(kFrameSize);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            double a = (x / 40) % 2 ? 220 : 20, b = ((x + 40) / 40) % 2 ? 220 : 20;
            double v = a * (1 - share1) + b * share1 + noise(*rng);
            for (int c = 0; c < 3; c++)
                f[((size_t)y * W + x) * 3 + c] = (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : lround(v));
        }
    return f;
}

// What each slot shows, as the share of half 1's picture in it; -1: no
// frame, or one from before the pictures settled (not fresh).
struct Case {
    const char *what;
    std::vector<double> slots;
    int followed;
};

TEST(HalvesFollowedInSlots, ThreeOfEachHalfInARowEachNearerItsOwnPicture) {
    std::mt19937 rng(7);
    static HalfReferences refs;
    memset(&refs, 0, sizeof refs);
    refs.width = W;
    refs.height = H;
    refs.frameSize = kFrameSize;
    ASSERT_TRUE(ShiftedTileMeans(Shot(0, &rng).data(), W, H, &refs.half[0]));
    ASSERT_TRUE(ShiftedTileMeans(Shot(1, &rng).data(), W, H, &refs.half[1]));
    const Case cases[] = {
        {"six alternating frames, each its own half", {0, 1, 0, 1, 0, 1}, 1},
        {"the same after two frames from before the pictures", {-1, -1, 0, 1, 0, 1, 0, 1}, 1},
        {"five in a row only", {0, 1, 0, 1, 0}, 0},
        {"a slot without a fresh frame between", {0, 1, -1, 1, 0, 1, 0}, 0},
        {"a frame of the other half breaks the run", {0, 1, 0, 0, 0, 1, 0, 1, 0}, 0},
        {"a frame standing between the pictures", {0, 1, 0, 0.5, 0, 1, 0, 1}, 0},
        {"a scene that drifted to the newer picture", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 0},
        {"a scene nearer the newer picture, some way off",
         {0.8, 0.8, 0.8, 0.8, 0.8, 0.8, 0.8, 0.8}, 0},
        {"slight blends of the other half still show their own", {0.05, 0.95, 0, 1, 0.1, 0.9}, 1},
    };
    std::vector<unsigned char> store(BURST_FRAMES * kFrameSize);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int fresh[BURST_FRAMES] = {0};
        for (size_t k = 0; k < c.slots.size(); k++) {
            if (c.slots[k] < 0)
                continue;
            // Slot k holds a frame sent for half k % 2.
            std::vector<unsigned char> f = Shot(c.slots[k], &rng);
            memcpy(store.data() + k * kFrameSize, f.data(), kFrameSize);
            fresh[k] = 1;
        }
        EXPECT_EQ(c.followed,
                  HalvesFollowedInSlots(&refs, store.data(), kFrameSize, fresh, BURST_FRAMES));
    }
}

}  // namespace
