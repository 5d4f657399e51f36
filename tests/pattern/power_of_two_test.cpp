// IsPowerOfTwo looks at its argument as a 32-bit pattern.
#include "pattern/texture.h"

#include <gtest/gtest.h>
#include <limits.h>

namespace {

// `bits` is the position of the highest set bit, counted from 1: 480 lies between 256 and 511 and
// gives 9. Zero has no set bit, yet the table expects it to be reported as a power with 33 bits.
struct PowerCase {
    int n;
    int result;
    int bits;
};

class IsPowerOfTwoTable : public ::testing::TestWithParam<PowerCase> {};

TEST_P(IsPowerOfTwoTable, ReportsAndCountsBits) {
    const PowerCase &c = GetParam();
    // No case expects -1, so a count that was never stored fails the check.
    int bits = -1;
    EXPECT_EQ(IsPowerOfTwo(c.n, &bits), c.result) << c.n;
    EXPECT_EQ(bits, c.bits) << c.n;
}

// Negative numbers count by their bit pattern: INT_MIN has only the top bit set and is a power, -1
// has all 32 set and is not.
INSTANTIATE_TEST_SUITE_P(Values, IsPowerOfTwoTable,
                         ::testing::Values(PowerCase{0, 1, 33}, PowerCase{1, 1, 1}, PowerCase{2, 1, 2},
                                           PowerCase{3, 0, 2}, PowerCase{4, 1, 3}, PowerCase{480, 0, 9},
                                           PowerCase{512, 1, 10}, PowerCase{640, 0, 10},
                                           PowerCase{1024, 1, 11}, PowerCase{1 << 30, 1, 31},
                                           PowerCase{(1 << 30) + 1, 0, 31}, PowerCase{INT_MAX, 0, 31},
                                           PowerCase{INT_MIN, 1, 32}, PowerCase{-1, 0, 32}));

}  // namespace
