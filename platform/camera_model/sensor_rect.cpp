// Separable: nearest scene pixel per sensor pixel on each axis, so a frame
// pixel's sensor pixels fall on a few runs of scene pixels per axis, and the
// mean is the runs' counts times the scene, rows first, then columns.
#include "platform/camera_model/sensor_rect.h"

#include <algorithm>
#include <vector>

namespace {

// A run of sensor pixels along one axis that fall on the same scene pixel
// (-1: outside the view).
struct Run {
    int scene;
    int count;
};

// For frame pixel i along an axis: its runs, from[i] to from[i + 1], and
// how many sensor pixels it covers in all.
struct AxisRuns {
    std::vector<Run> runs;
    std::vector<int> from, total;
};

void MakeRuns(AxisRuns *a, int at, int span, int out, int viewAt, int view, int scene) {
    a->runs.clear();
    a->from.assign(out + 1, 0);
    a->total.assign(out, 0);
    for (int i = 0; i < out; i++) {
        a->from[i] = (int)a->runs.size();
        long long lo = at + (long long)span * i / out, hi = at + (long long)span * (i + 1) / out;
        if (hi <= lo) hi = lo + 1;
        for (long long p = lo; p < hi; p++) {
            int sc = view > 0 && p >= viewAt && p < (long long)viewAt + view
                         ? (int)((p - viewAt) * scene / view) : -1;
            if ((int)a->runs.size() > a->from[i] && a->runs.back().scene == sc)
                a->runs.back().count++;
            else
                a->runs.push_back(Run{sc, 1});
        }
        a->total[i] = (int)(hi - lo);
    }
    a->from[out] = (int)a->runs.size();
}

}  // namespace

void SensorRectSample(const uint8_t *scene, int sceneW, int sceneH, const SensorRect *view,
                      const SensorRect *part, uint8_t *out, int outW, int outH) {
    AxisRuns cols, rows;
    MakeRuns(&cols, part->x, part->width, outW, view->x, view->width, sceneW);
    MakeRuns(&rows, part->y, part->height, outH, view->y, view->height, sceneH);
    const size_t rowBytes = (size_t)sceneW * 3;
    std::vector<uint32_t> sum(rowBytes);
    for (int oy = 0; oy < outH; oy++) {
        std::fill(sum.begin(), sum.end(), 0);
        for (int r = rows.from[oy]; r < rows.from[oy + 1]; r++) {
            if (rows.runs[r].scene < 0) continue;
            const uint8_t *src = scene + rows.runs[r].scene * rowBytes;
            uint32_t n = (uint32_t)rows.runs[r].count;
            for (size_t i = 0; i < rowBytes; i++) sum[i] += n * src[i];
        }
        uint8_t *px = out + (size_t)oy * outW * 3;
        for (int ox = 0; ox < outW; ox++, px += 3) {
            uint32_t acc[3] = {0, 0, 0};
            for (int c = cols.from[ox]; c < cols.from[ox + 1]; c++) {
                if (cols.runs[c].scene < 0) continue;
                const uint32_t *p = sum.data() + cols.runs[c].scene * 3;
                uint32_t n = (uint32_t)cols.runs[c].count;
                acc[0] += n * p[0];
                acc[1] += n * p[1];
                acc[2] += n * p[2];
            }
            uint32_t total = (uint32_t)rows.total[oy] * (uint32_t)cols.total[ox];
            for (int ch = 0; ch < 3; ch++) px[ch] = (uint8_t)((acc[ch] + total / 2) / total);
        }
    }
}
