/*
 * Turns the facts kept of a recording and its per-frame timing into text lines with a scale and a
 * colour. ReportHeaderLines builds them top first, asking StampedRate for the camera's rate and
 * Verdict for the closing line. A missing fact still gets its line, saying so, which keeps the
 * number of lines the same for any input. Nothing is kept between calls, and timing must hold at
 * least n entries.
 */
#include "tools/demo_picture/report_header.h"

#include "tools/demo_picture/font.h"

#include <algorithm>
#include <cstdio>

namespace {

enum { TEXT_SCALE = 2, VERDICT_SCALE = 3 };  // the verdict stands out

const Rgb kText = {235, 235, 235};
const Rgb kGood = {40, 200, 70};
const Rgb kBad = {230, 30, 30};
const Rgb kUnsure = {150, 150, 150};

std::string Fixed(double v, int decimals)
{
    char s[64];
    snprintf(s, sizeof s, "%.*f", decimals, v);
    return s;
}

HeaderLine Verdict(const std::vector<FrameTiming> &timing, int n)
{
    int count[5] = {0, 0, 0, 0, 0};
    for (int k = 0; k < n; k++)
        count[timing[k].check]++;
    if (count[CHECK_ABSENT] == n)
        return {"NO CHECKS IN THE TIMING FILE (AN OLDER PROGRAM'S)", VERDICT_SCALE, kUnsure};
    std::string text = std::to_string(count[CHECK_PASS]) + " OF " + std::to_string(n) + " PASSED";
    const std::pair<FrameCheck, const char *> others[] = {
        {CHECK_FAIL, "FAILED"}, {CHECK_UNCHECKED, "UNCHECKED"},
        {CHECK_EQUAL, "EQUAL (NOTHING TO CHECK)"}, {CHECK_ABSENT, "WITHOUT A CHECK"}};
    for (const auto &[check, name] : others)
        if (count[check])
            text += ", " + std::to_string(count[check]) + " " + name;
    // One failure outweighs everything else. Green needs pass and equal together to cover all n: 8
    // passed and 2 equal of 10 is green, 9 passed and 1 unchecked is grey.
    Rgb colour = count[CHECK_FAIL] ? kBad : count[CHECK_PASS] + count[CHECK_EQUAL] == n ? kGood : kUnsure;
    return {text, VERDICT_SCALE, colour};
}

}  // namespace

double StampedRate(const std::vector<FrameTiming> &timing, int n)
{
    std::vector<double> periods;
    for (int k = 1; k < n; k++) {
        const FrameTiming &a = timing[k - 1], &b = timing[k];
        if (!a.timed || !b.timed || b.skipped < 0 || b.stamp_us <= a.stamp_us)
            continue;
        // Stamps 100000 us apart with skipped 2 span three camera frames, so the period is 33333
        // us. A missing lost (-1) counts as 0, while a missing skipped has already dropped the
        // pair.
        periods.push_back((double)(b.stamp_us - a.stamp_us) / (1 + b.skipped + std::max(0, b.lost)));
    }
    if (periods.empty())
        return 0;
    // Puts just the middle element in its sorted place, which is all the median needs. For an even
    // count it is the upper of the two middle ones: index 2 of 4.
    std::nth_element(periods.begin(), periods.begin() + periods.size() / 2, periods.end());
    return 1e6 / periods[periods.size() / 2];
}

std::vector<HeaderLine> ReportHeaderLines(const ReportFacts &facts,
                                          const std::vector<FrameTiming> &timing, int n)
{
    std::vector<HeaderLine> lines;
    auto small = [&](const std::string &text) { lines.push_back({text, TEXT_SCALE, kText}); };
    small("CAMERA: " + (facts.camera.empty() ? std::string("NOT NAMED (NO --CAMERA GIVEN)") : facts.camera));
    if (!facts.have_output)
        small("MODE: NOT KNOWN (NO PROGRAM OUTPUT GIVEN)");
    else if (facts.output.mode.empty())
        small("MODE: 320 X 240 AT 30 FRAMES/S, AS THE PROGRAM ASKS (IT NAMED NO OTHER)");
    else
        small("MODE: " + facts.output.mode);
    small("RECORDED: " + (facts.recorded.empty() ? std::string("NOT KNOWN") : facts.recorded));
    std::string times = "CAPTURE ";
    if (facts.have_output && facts.output.have_capture) {
        times += Fixed(facts.output.capture_s, 3) + " S";
        // A capture time of 0 would divide by zero, so the rate is left out then; 120 frames in 4
        // s give 30.0.
        if (facts.output.capture_s > 0)
            times += " (" + Fixed(n / facts.output.capture_s, 1) + " FRAMES/S RECORDED)";
    } else {
        times += "NOT KNOWN";
    }
    times += ", WRITE ";
    times += facts.have_output && facts.output.have_write ? Fixed(facts.output.write_s, 3) + " S"
                                                          : std::string("NOT KNOWN");
    if (!facts.have_output)
        times += " (NO PROGRAM OUTPUT GIVEN)";
    small(times);
    double rate = StampedRate(timing, n);
    small(rate > 0 ? "CAMERA RATE: " + Fixed(rate, 1) + " FRAMES/S BY ITS STAMPS"
                   : std::string("CAMERA RATE: NOT KNOWN (THE TIMING FILE HAS NO STAMPS TO TELL)"));
    lines.push_back(Verdict(timing, n));
    return lines;
}
