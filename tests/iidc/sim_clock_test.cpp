// The simulated camera's frame grid: which tick a grab lands on.
#include "platform/iidc/sim_clock.h"

#include <gtest/gtest.h>

namespace {

const long long k30 = 240;  // 30 frames/s, counted per 8 s
const long long P30 = 33333333;  // one 30 frames/s period, ns, rounded down

TEST(SimTickNs, TicksAreExactForEveryRateCode) {
    for (int code = 0; code < 8; code++) {
        long long per8s = 15LL << code;
        // After one second's worth of frames, exactly one second has passed.
        EXPECT_EQ(1000000000LL * 8, SimTickNs(per8s, per8s)) << "code " << code;
    }
    EXPECT_EQ(P30, SimTickNs(1, k30));
    EXPECT_EQ(66666666, SimTickNs(2, k30));  // 66666666.67 ns, rounded down
    EXPECT_EQ(100000000, SimTickNs(3, k30));
    // Ten days in, no overflow and no drift.
    long long tenDays = 10LL * 86400 * 30;
    EXPECT_EQ(10LL * 86400 * 1000000000LL, SimTickNs(tenDays, k30));
}

TEST(SimNextTick, LandsOnTheGridAndNeverCatchesUpInABurst) {
    struct Case {
        const char *what;
        long long lastTick, elapsedNs, want;
    } cases[] = {
        {"first grab at the very start", -1, 0, 0},
        {"first grab just after the start", -1, 1, 1},
        {"early: wait for the next tick", 0, 10000000, 1},
        {"exactly on a tick", 1, SimTickNs(2, k30), 2},
        {"just past a tick: the next one", 1, SimTickNs(2, k30) + 1, 3},
        {"missed several periods: next tick from now", 1, SimTickNs(7, k30) + 5, 8},
        {"never the same tick twice", 5, SimTickNs(5, k30), 6},
        {"far behind the last tick's time", 9, 0, 10},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.want, SimNextTick(c.lastTick, c.elapsedNs, k30)) << c.what;
}

}  // namespace
