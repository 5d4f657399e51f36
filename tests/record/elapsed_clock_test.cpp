// The timings' arithmetic: 32-bit tick differences over 1000.0, as "%f".
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <time.h>

#include "record/elapsed_clock.h"

namespace {

// The text is compared rather than the double, so a case passes only if all six printed decimals
// match.
std::string Printed(int32_t start, int32_t end)
{
    char text[64];
    snprintf(text, sizeof text, "%f", ElapsedSeconds(start, end));
    return text;
}

TEST(ElapsedClockTest, DifferencesPrintAsSecondsWithSixDecimals)
{
    struct Case { int32_t start, end; const char *printed; };
    // In the wrapped case the end is below the start: 499 ticks reach INT32_MAX, one more lands on
    // INT32_MIN and 500 follow, 1000 in all, so one second.
    const Case cases[] = {
        {1000, 2500, "1.500000"},
        {77, 77, "0.000000"},
        {0, 2001, "2.001000"},
        {INT32_MAX - 499, INT32_MIN + 500, "1.000000"},  // the count wrapped
        {-5000, -3000, "2.000000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Printed(c.start, c.end), c.printed) << c.start << " .. " << c.end;
}

TEST(ElapsedClockTest, CountsRealTimeNotProcessorTime)
{
    int32_t start = ElapsedMilliseconds();
    struct timespec pause = {0, 120 * 1000 * 1000};
    nanosleep(&pause, NULL);  // sleeping uses no processor time
    double seconds = ElapsedSeconds(start, ElapsedMilliseconds());
    // The bound sits a millisecond under the 120 ms pause.
    EXPECT_GE(seconds, 0.119);
}

}  // namespace
