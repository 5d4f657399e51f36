#include "platform/camera_model/scene_history.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void SceneHistoryInit(SceneHistory *h, int width, int height, int64_t keepNs) {
    std::lock_guard<std::mutex> g(h->lock);
    h->width = width;
    h->height = height;
    h->keepNs = keepNs;
    h->shots.clear();
    SceneSnapshot black;
    black.shownNs = INT64_MIN;
    black.rgb.assign((size_t)width * height * 3, 0);
    h->shots.push_back(std::move(black));
}

void SceneHistoryAdd(SceneHistory *h, int64_t shownNs, const uint8_t *rgb, int64_t nowNs) {
    std::lock_guard<std::mutex> g(h->lock);
    size_t bytes = (size_t)h->width * h->height * 3;
    if (h->shots.back().shownNs >= shownNs) {
        std::memcpy(h->shots.back().rgb.data(), rgb, bytes);
        return;
    }
    // Drop what was replaced on screen before anything still unread can
    // have started exposing; the last of those stays as the base.
    size_t stale = 0;
    while (stale + 1 < h->shots.size() && h->shots[stale + 1].shownNs < nowNs - h->keepNs)
        stale++;
    SceneSnapshot shot;
    if (stale > 0) {
        // Reuse a dropped buffer rather than allocate one per change.
        shot.rgb.swap(h->shots[0].rgb);
        h->shots.erase(h->shots.begin(), h->shots.begin() + stale);
    }
    shot.shownNs = shownNs;
    shot.rgb.resize(bytes);
    std::memcpy(shot.rgb.data(), rgb, bytes);
    h->shots.push_back(std::move(shot));
}

// Blends bytes [at, at + n) of what was shown over [fromNs, toNs). Holds
// the lock.
static void ExposeSpan(const SceneHistory *h, int64_t fromNs, int64_t toNs, size_t at, size_t n,
                       uint8_t *rgb) {
    const std::vector<SceneSnapshot> &s = h->shots;
    // The snapshot on screen at fromNs: the last one shown by then.
    size_t first = 0;
    while (first + 1 < s.size() && s[first + 1].shownNs <= fromNs) first++;
    size_t last = first;
    while (last + 1 < s.size() && s[last + 1].shownNs < toNs) last++;
    if (first == last || toNs <= fromNs) {
        std::memcpy(rgb + at, s[first].rgb.data() + at, n);
        return;
    }
    // Weights in 1/65536ths of the exposure, summing to exactly 65536, so
    // that an unchanged pixel comes out unchanged.
    const double span = (double)(toNs - fromNs);
    std::vector<uint32_t> weight(last - first + 1);
    uint32_t given = 0;
    for (size_t i = first; i <= last; i++) {
        int64_t a = std::max(fromNs, s[i].shownNs);
        int64_t b = i == last ? toNs : s[i + 1].shownNs;
        uint32_t w = i == last ? 65536 - given : (uint32_t)((double)(b - a) / span * 65536.0);
        weight[i - first] = w;
        given += w;
    }
    for (size_t p = at; p < at + n; p++) {
        uint32_t sum = 32768;
        for (size_t i = first; i <= last; i++) sum += weight[i - first] * s[i].rgb[p];
        rgb[p] = (uint8_t)(sum >> 16);
    }
}

void SceneHistoryExpose(SceneHistory *h, int64_t fromNs, int64_t toNs, uint8_t *rgb) {
    SceneHistoryExposeRows(h, fromNs, toNs, 0.0, rgb);
}

void SceneHistoryExposeRows(SceneHistory *h, int64_t fromNs, int64_t toNs, double rowStepNs,
                            uint8_t *rgb) {
    std::lock_guard<std::mutex> g(h->lock);
    size_t row = (size_t)h->width * 3;
    if (rowStepNs == 0.0) {
        ExposeSpan(h, fromNs, toNs, 0, row * h->height, rgb);
        return;
    }
    for (int r = 0; r < h->height; r++) {
        int64_t shift = (int64_t)std::llround(rowStepNs * r);
        ExposeSpan(h, fromNs + shift, toNs + shift, row * r, row, rgb);
    }
}
