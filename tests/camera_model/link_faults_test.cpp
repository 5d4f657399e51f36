/*
 * Exercises the simulated link's per-frame fate: whole, lost, damaged or late, drawn at rates
 * given per thousand. The tests expect the fate to depend only on the settings and the frame
 * index, so they sweep ranges of indices and count or compare results with no camera or clock.
 * Settings reach the link in three ways, each used here: filled in directly, parsed from strings,
 * or read from environment variables. How late a late frame comes is checked separately, against
 * the frame period.
 */
#include "platform/camera_model/link_faults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct Counts {
    int whole = 0, lost = 0, damaged = 0, late = 0;
};

// Covers the half-open range from first to first + n. A fate outside the four cases would land in
// no counter, which the sum check in the rates test would expose.
Counts Count(const LinkFaults &f, int64_t first, int n) {
    Counts c;
    for (int64_t k = first; k < first + n; k++) {
        switch (LinkFaultsFate(&f, k)) {
        case kLinkWhole: c.whole++; break;
        case kLinkLost: c.lost++; break;
        case kLinkDamaged: c.damaged++; break;
        case kLinkLate: c.late++; break;
        }
    }
    return c;
}

TEST(LinkFaults, RatesComeOutAsAskedOverAnyStretch) {
    const struct {
        int lost, damaged, late;
    } cases[] = {{0, 0, 0},     {300, 0, 0},   {0, 300, 0},   {100, 300, 0}, {5, 30, 0},
                 {1000, 0, 0},  {400, 600, 0}, {0, 0, 100},   {100, 300, 50}, {0, 0, 1000}};
    const int n = 20000;
    for (const auto &c : cases) {
        LinkFaults f{c.lost, c.damaged, c.late};
        // Early frames and frames deep into a long run alike.
        for (int64_t first : {int64_t(0), int64_t(1) << 40}) {
            Counts got = Count(f, first, n);
            SCOPED_TRACE(testing::Message() << c.lost << "/" << c.damaged << "/" << c.late
                                            << " from " << first);
            // Binomial spread at n = 20000 is under 3.3 per thousand; allow 4 sigma.
            auto near = [&](int count, int perThousand) {
                // At 300 per thousand the mean is 6000 and sigma is sqrt(20000 * 0.3 * 0.7), about
                // 64.8, so counts within about 260 pass. At 0 or 1000 per thousand sigma is 0 and
                // only the 0.5 remains, which makes the count exact.
                double p = perThousand / 1000.0;
                double sigma = std::sqrt(n * p * (1 - p));
                EXPECT_NEAR(count, n * p, 4 * sigma + 0.5) << perThousand;
            };
            near(got.lost, c.lost);
            near(got.damaged, c.damaged);
            near(got.late, c.late);
            EXPECT_EQ(got.whole + got.lost + got.damaged + got.late, n);
        }
    }
}

TEST(LinkFaults, SameIndexSameFate) {
    LinkFaults f{150, 250, 100};
    std::vector<LinkFate> first;
    for (int64_t k = 0; k < 2000; k++) first.push_back(LinkFaultsFate(&f, k));
    // Asking again in reverse order catches a fate drawn from a generator that carries state from
    // call to call.
    for (int64_t k = 1999; k >= 0; k--) EXPECT_EQ(LinkFaultsFate(&f, k), first[(size_t)k]) << k;
}

// Losses come as a fair coin would give them, not in long runs: at 30 %
// a run of 12 lost frames in 20000 would be a one-in-many-thousands event.
TEST(LinkFaults, LossesDoNotBunch) {
    LinkFaults f{300, 0, 0};
    int run = 0, longest = 0;
    for (int64_t k = 0; k < 20000; k++) {
        run = LinkFaultsFate(&f, k) == kLinkLost ? run + 1 : 0;
        if (run > longest) longest = run;
    }
    // The lower bound rejects losses spaced too evenly, such as exactly every third frame.
    EXPECT_GE(longest, 3);
    EXPECT_LT(longest, 12);
}

TEST(LinkFaults, ParsesWholeNumbersPerThousand) {
    const struct {
        const char *lost, *damaged, *late;
        int ok, wantLost, wantDamaged, wantLate;
    } cases[] = {
        {nullptr, nullptr, nullptr, 1, 0, 0, 0}, {"", "", "", 1, 0, 0, 0},
        {"300", nullptr, nullptr, 1, 300, 0, 0}, {"0", "1000", nullptr, 1, 0, 1000, 0},
        {"500", "500", "0", 1, 500, 500, 0},     {nullptr, nullptr, "40", 1, 0, 0, 40},
        {"300", "300", "400", 1, 300, 300, 400}, {"300", "300", "401", 0, 0, 0, 0},
        {"501", "500", nullptr, 0, 0, 0, 0},     {"-1", nullptr, nullptr, 0, 0, 0, 0},
        {"1001", nullptr, nullptr, 0, 0, 0, 0},  {"3.5", nullptr, nullptr, 0, 0, 0, 0},
        {"30x", nullptr, nullptr, 0, 0, 0, 0},   {nullptr, "abc", nullptr, 0, 0, 0, 0},
        {nullptr, nullptr, "-5", 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        // Distinct non-zero presets show two things: a refused parse leaves all three fields
        // untouched, and an accepted one writes 0 for a null or empty string. The rates may sum to
        // 1000 (300 + 300 + 400) but not 1001.
        LinkFaults f{7, 9, 11};
        int r = LinkFaultsParse(c.lost, c.damaged, c.late, &f);
        SCOPED_TRACE(testing::Message() << (c.lost ? c.lost : "null") << " "
                                        << (c.damaged ? c.damaged : "null") << " "
                                        << (c.late ? c.late : "null"));
        if (c.ok) {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(f.lostPerThousand, c.wantLost);
            EXPECT_EQ(f.damagedPerThousand, c.wantDamaged);
            EXPECT_EQ(f.latePerThousand, c.wantLate);
        } else {
            EXPECT_EQ(r, -1);
            EXPECT_EQ(f.lostPerThousand, 7);
            EXPECT_EQ(f.damagedPerThousand, 9);
            EXPECT_EQ(f.latePerThousand, 11);
        }
    }
}

// A late frame must look like the next frame's to nearest-time rounding,
// and still come before it.
TEST(LinkFaults, LateFramesComeMoreThanHalfAPeriodLateAndBeforeTheNext) {
    const int64_t period = 33333333;
    int64_t least = period, most = 0;
    for (int64_t k = 0; k < 5000; k++) {
        int64_t late = LinkFaultsLateNs(k, period);
        least = std::min(least, late);
        most = std::max(most, late);
    }
    EXPECT_GT(least, period / 2);
    EXPECT_LT(most, period);
    EXPECT_GT(most - least, period / 4);   // not one fixed delay
}

TEST(LinkFaultsDeathTest, BadSettingEndsTheProcessAndSaysWhy) {
    setenv("LUMICOR_SIM_FRAMES_LOST", "600", 1);
    setenv("LUMICOR_SIM_FRAMES_DAMAGED", "600", 1);
    // The call runs in a child process that inherits these variables, so its exit leaves the test
    // running. 600 + 600 is over the limit.
    EXPECT_EXIT(LinkFaultsFromEnv(), testing::ExitedWithCode(2), "together at most 1000");
    // The total must be valid before the next call, which runs in this process: 600 + 40 = 640.
    setenv("LUMICOR_SIM_FRAMES_DAMAGED", "40", 1);
    LinkFaults f = LinkFaultsFromEnv();
    EXPECT_EQ(f.lostPerThousand, 600);
    EXPECT_EQ(f.damagedPerThousand, 40);
    unsetenv("LUMICOR_SIM_FRAMES_LOST");
    unsetenv("LUMICOR_SIM_FRAMES_DAMAGED");
}

}  // namespace
