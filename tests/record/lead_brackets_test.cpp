// The brackets the rig's probes narrow, fed the frames of real measurements
// (leads in microseconds from runs on the sim camera): frames that agree
// narrow them; where a stalled display or a noisy verdict makes two frames
// disagree, the frame that saw its half holds and the measurement says it
// was disturbed.
#include <gtest/gtest.h>

#include <vector>

#include "record/rig/lead_brackets.h"

namespace {

const long long kStray = 1400;

// A frame of a sending: its lead, what it showed of the half, and whether
// the other half was on screen before.
enum Saw { SHOWN, PART, NOTHING };
struct Frame {
    long long lead;
    Saw saw;
    int overOtherHalf;
};

struct Result {
    long long newLo, newHi, oldLo, oldHi;
    int contradicted;
};

// The brackets once these frames were observed, in order.
LeadBrackets Observed(const std::vector<Frame> &frames)
{
    LeadBrackets b;
    LeadBracketsOpen(&b, kStray);
    for (const Frame &f : frames) {
        HalfVerdict v = {};
        v.only = f.saw == SHOWN;
        v.none = f.saw == NOTHING;
        EXPECT_EQ(ObserveLead(&b, f.lead, &v, f.overOtherHalf), v.only) << f.lead;
    }
    return b;
}

Result Measure(const std::vector<Frame> &frames)
{
    LeadBrackets b = Observed(frames);
    return {b.newLo, b.newHi, b.oldLo, b.oldHi, b.contradicted};
}

// Half 0 over the live view, then half 1 over half 0: the references'
// arrivals on the sim at its defaults.
const std::vector<Frame> kArrivals = {
    {29596, PART, 0}, {62938, PART, 0}, {96661, SHOWN, 0},
    {13588, NOTHING, 1}, {46518, NOTHING, 1}, {80158, SHOWN, 1}};

std::vector<Frame> With(std::vector<Frame> frames, const std::vector<Frame> &more)
{
    frames.insert(frames.end(), more.begin(), more.end());
    return frames;
}

TEST(LeadBrackets, AgreeingFramesNarrowAndDisagreeingOnesLeaveTheFrameThatSawItsHalf) {
    const long long O = LEAD_OPEN;
    struct Case {
        const char *what;
        std::vector<Frame> frames;
        Result want;
    } cases[] = {
        {"nothing seen yet", {}, {-O, O, -O, O, 0}},
        {"the arrivals", kArrivals, {62938, 80158, 46518, 80158, 0}},
        {"a probe shows its half at 70.4 ms", With(kArrivals, {{70441, SHOWN, 1}}),
         {62938, 70441, 46518, 70441, 0}},
        {"a probe's first frame touched but not filled: the old bracket closes",
         With(kArrivals, {{56428, PART, 1}, {75537, SHOWN, 1}}),
         {62938, 75537, 46518, 56428, 0}},
        // A display that stalled while half 0 arrived: its frame at 97 ms
        // still showed part of what was there before, and half 1 then showed
        // at 80 ms.
        {"a stalled display, the late frame first",
         {{30161, PART, 0}, {63507, PART, 0}, {97257, PART, 0}, {130298, SHOWN, 0},
          {13673, NOTHING, 1}, {46759, NOTHING, 1}, {80052, SHOWN, 1}},
         {63507, 80052, 46759, 80052, 1}},
        // A display that stalled while half 1 arrived over half 0: nothing
        // of it at 84 ms, though half 0 had filled a frame at 67 ms. No
        // lead leaves a frame untouched that fills another: that frame says
        // nothing of the old lead.
        {"a stalled display, nothing shown past a lead that filled a frame",
         {{33168, PART, 0}, {66736, SHOWN, 0}, {17546, NOTHING, 1}, {50474, NOTHING, 1},
          {84089, NOTHING, 1}, {117607, SHOWN, 1}},
         {50474, 66736, 50474, 117607, 1}},
        {"a stalled display, the frame that showed first",
         {{30161, PART, 0}, {63507, PART, 0}, {80052, SHOWN, 1}, {97257, PART, 1}},
         {63507, 80052, -O, 80052, 1}},
        // A harsh sensor's verdict missed a half that was there at 65.8 ms,
        // after a frame had shown it at 59 ms.
        {"a missed half after a shown one",
         With(kArrivals, {{59013, SHOWN, 1}, {65845, PART, 1}}),
         {46518, 59013, 46518, 59013, 1}},
        // A frame untouched at a lead where another was touched: the
        // touched one holds for the old bracket too.
        {"an untouched frame past a touched one",
         With(kArrivals, {{56428, PART, 1}, {60000, NOTHING, 1}}),
         {62938, 80158, 46518, 56428, 1}},
        {"frames that disagree by no more than the stamps stray",
         With(kArrivals, {{70441, SHOWN, 1}, {70441 + kStray, PART, 1}}),
         {62938, 70441, 46518, 70441, 0}},
        {"no frame below the one that showed: the low end opens",
         {{90000, PART, 0}, {80000, SHOWN, 0}}, {-O, 80000, -O, O, 1}},
    };
    for (const Case &c : cases) {
        Result r = Measure(c.frames);
        EXPECT_EQ(r.newLo, c.want.newLo) << c.what;
        EXPECT_EQ(r.newHi, c.want.newHi) << c.what;
        EXPECT_EQ(r.oldLo, c.want.oldLo) << c.what;
        EXPECT_EQ(r.oldHi, c.want.oldHi) << c.what;
        EXPECT_EQ(r.contradicted, c.want.contradicted) << c.what;
    }
}

TEST(LeadBrackets, TheCautiousLeadsStandTheMarginBeyondTheEndsThatHold) {
    LeadBrackets b = Observed(With(kArrivals, {{97000, PART, 1}}));
    long long newLead, oldLead;
    CautiousLeads(&b, 1000, &newLead, &oldLead);
    // Before, the frame at 97 ms made the cautious new-half lead 98 ms:
    // halves two periods apart.
    EXPECT_EQ(newLead, 80158 + 1000);
    EXPECT_EQ(oldLead, 46518 - 1000);
}

}  // namespace
