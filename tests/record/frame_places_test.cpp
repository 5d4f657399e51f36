// Grid places from a driver's stamps: a frame the host kept waiting keeps
// its own place, and only a place nothing came for counts as lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "record/rig/frame_places.h"

namespace {

const long long P = 33333;

struct Places {
    std::vector<long long> stamps, place;
    std::vector<unsigned char> moved;
    FramePlaceList l;

    Places(std::vector<long long> s, long long period)
        : stamps(std::move(s)), place(stamps.size()), moved(stamps.size()) {
        l = {stamps.data(), place.data(), moved.data(), (int)stamps.size(), period};
        FramePlaces(&l);
    }
};

TEST(FramePlaces, LateStampsKeepTheirPlacesAndOnlyMissingFramesLeaveOnesEmpty) {
    std::vector<long long> longRun;   // 300 frames, the period 0.6% off below
    for (int k = 0; k < 300; k++) longRun.push_back(k * P);
    std::vector<long long> longPlaces(longRun.size());
    for (int k = 0; k < 300; k++) longPlaces[k] = k;
    struct Case {
        const char *what;
        std::vector<long long> stamps;   // place 0 at 0
        long long period;
        std::vector<long long> places;
        int empty;                       // in [0, last place)
    } cases[] = {
        {"on time, stray by a millisecond either way",
         {0, P + 900, 2 * P - 1000, 3 * P + 300}, P, {0, 1, 2, 3}, 0},
        {"frame 1 stamped 0.6 of a period late, frame 2 on time",
         {0, P + 20000, 2 * P, 3 * P}, P, {0, 1, 2, 3}, 0},
        {"a 75 ms stall: frames 1 to 3 handed on within half a millisecond",
         {0, 3 * P + 8000, 3 * P + 8200, 3 * P + 8400, 4 * P}, P, {0, 1, 2, 3, 4}, 0},
        {"frame 2 lost", {0, P, 3 * P, 4 * P}, P, {0, 1, 3, 4}, 1},
        {"frames 2 and 3 lost, frame 4 late", {0, P, 4 * P + 14000, 5 * P + 200}, P,
         {0, 1, 4, 5}, 2},
        {"ten seconds, counted with a period 0.6% short", longRun, P - 200, longPlaces, 0},
    };
    for (const Case &c : cases) {
        Places p(c.stamps, c.period);
        EXPECT_EQ(c.places, p.place) << c.what;
        EXPECT_EQ(c.empty, PlacesEmpty(&p.l, 0, p.place.back())) << c.what;
        for (long long q = 0; q <= p.place.back(); q++) {
            bool filled = std::find(p.place.begin(), p.place.end(), q) != p.place.end();
            EXPECT_EQ(filled, PlaceFilled(&p.l, q) != 0) << c.what << ", place " << q;
        }
    }
}

// Times are placed from a stamp that kept its own place: the late frame's
// stamp would put every time near it one place off.
TEST(FramePlaces, TimesArePlacedFromStampsThatCameOnTime) {
    Places p({0, P, 2 * P + 20000, 3 * P, 4 * P}, P);
    ASSERT_EQ((std::vector<long long>{0, 1, 2, 3, 4}), p.place);
    struct {
        long long t, near, after;
    } cases[] = {
        {2 * P, 2, 3},             // the late frame's own time
        {2 * P + 20000, 3, 3},     // its stamp, as a time: nearer place 3
        {2 * P - 100, 2, 2},
        {P + P / 4, 1, 2},
        {-P, -1, 0},               // before the first stamp
        {6 * P + 10, 6, 7},        // after the last
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.near, FramePlaceNear(&p.l, c.t)) << c.t;
        EXPECT_EQ(c.after, FramePlaceAfter(&p.l, c.t)) << c.t;
    }
}

TEST(FramePlaces, EmptyPlacesAreCountedInAnyRange) {
    Places p({2 * P, 3 * P, 6 * P, 7 * P}, P);   // places 0, 1, 4, 5
    struct {
        long long from, to;
        int empty;
    } cases[] = {{-2, 0, 2}, {0, 2, 0}, {1, 5, 2}, {2, 2, 0}, {3, 1, 0}, {5, 8, 2}};
    for (const auto &c : cases)
        EXPECT_EQ(c.empty, PlacesEmpty(&p.l, c.from, c.to)) << c.from << ".." << c.to;
}

}  // namespace
