// The box filter runs separably, rows first: for each output row, the
// source rows it covers are added with their weights into one row (a
// contiguous loop over only the columns the output reads, in 16-bit lanes
// the compiler vectorises); then each output pixel is the weighted sum of
// the columns it covers in that row. Weights are fixed-point fractions of
// the output pixel's extent along that axis, summing to exactly one, so a
// flat picture stays exactly flat: 8 bits for rows, so a row sum (at most
// 255 << 8) fits 16 bits, and 14 bits for columns, so the column pass's
// products (at most 2^16 * 2^14) fit 32 bits. A row weight is then exact to
// 1/256 of the output pixel, well under a grey level of error.
#include "platform/camera_driver/frame_scaler.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

const int kWeightBits = 14;  // columns
const int kRowWeightBits = 8;

// One output pixel along one axis: the source span it covers and the weight
// of each source pixel in it.
struct Tap {
    int first;
    int count;
    int weights;  // index of its first weight in the weight table
};

struct Axis {
    std::vector<Tap> taps;
    std::vector<uint32_t> weights;
    int most;  // the largest count of any tap
};

// Every tap of the horizontal axis padded to the same count with zero
// weights (moved back where it would run past the part's end), so the
// inner loop has one trip count the compiler can unroll.
void PadAxis(Axis *a, int end) {
    int most = 0;
    for (const Tap &t : a->taps) most = t.count > most ? t.count : most;
    std::vector<uint32_t> padded;
    for (Tap &t : a->taps) {
        int first = t.first + most > end ? end - most : t.first;
        size_t at = padded.size();
        padded.resize(at + most, 0);
        for (int k = 0; k < t.count; k++) padded[at + (t.first - first) + k] = a->weights[t.weights + k];
        t.first = first;
        t.count = most;
        t.weights = (int)at;
    }
    a->weights.swap(padded);
    a->most = most;
}

// Output pixel i covers source [offset + i * step, offset + (i + 1) * step),
// step = span / out, in exact fractions of out.
void MakeAxis(Axis *a, int offset, int span, int out, int bits) {
    const uint32_t one = 1u << bits;
    a->taps.resize(out);
    for (int i = 0; i < out; i++) {
        // Edges in units of 1/out source pixels.
        long long lo = (long long)i * span, hi = (long long)(i + 1) * span;
        int first = (int)(lo / out), last = (int)((hi - 1) / out);
        Tap &t = a->taps[i];
        t.first = offset + first;
        t.count = last - first + 1;
        t.weights = (int)a->weights.size();
        uint32_t given = 0;
        for (int p = first; p <= last; p++) {
            long long from = (long long)p * out > lo ? (long long)p * out : lo;
            long long to = (long long)(p + 1) * out < hi ? (long long)(p + 1) * out : hi;
            uint32_t w = (uint32_t)(((to - from) << bits) / span);
            if (p == last) w = one - given;  // the rounding goes to the last
            given += w;
            a->weights.push_back(w);
        }
    }
}

}  // namespace

struct FrameScaler {
    int srcW, srcH, dstW, dstH;
    int x, y, cw, ch;
    bool copy;
    Axis across, down;
    int from, to;                // the columns the column pass reads
    std::vector<uint16_t> acc;   // the weighted rows of one output row, by column
};

void FrameCentred43(int w, int h, int *x, int *y, int *cw, int *ch) {
    int width = w, height = h;
    if ((long long)w * 3 > (long long)h * 4)
        width = (int)((long long)h * 4 / 3);
    else
        height = (int)((long long)w * 3 / 4);
    width &= ~1;
    height &= ~1;
    if (width < 1) width = w;
    if (height < 1) height = h;
    *x = ((w - width) / 2) & ~1;
    *y = ((h - height) / 2) & ~1;
    *cw = width;
    *ch = height;
}

FrameScaler *FrameScalerNew(int srcW, int srcH, int dstW, int dstH) {
    if (srcW < 1 || srcH < 1 || dstW < 1 || dstH < 1) return nullptr;
    FrameScaler *s = new (std::nothrow) FrameScaler;
    if (!s) return nullptr;
    s->srcW = srcW;
    s->srcH = srcH;
    s->dstW = dstW;
    s->dstH = dstH;
    FrameCentred43(srcW, srcH, &s->x, &s->y, &s->cw, &s->ch);
    s->copy = s->cw == dstW && s->ch == dstH;
    if (!s->copy) {
        MakeAxis(&s->across, s->x, s->cw, dstW, kWeightBits);
        PadAxis(&s->across, s->srcW);
        MakeAxis(&s->down, s->y, s->ch, dstH, kRowWeightBits);
        s->from = s->across.taps.front().first;
        s->to = s->across.taps.back().first + s->across.most;
        s->acc.resize((size_t)(s->to - s->from) * 3);
    }
    return s;
}

void FrameScalerFree(FrameScaler *s) { delete s; }

// One output row from the weighted row sums in acc (8 fractional bits). N:
// every tap's count, known at compile time for the common ones.
template <int N>
static void ColumnsOf(const FrameScaler *s, uint8_t *out, int count) {
    const int n = N ? N : count;
    const uint32_t *w = s->across.weights.data();
    const uint32_t half = 1u << (kWeightBits + 7);
    for (const Tap &t : s->across.taps) {
        const uint16_t *p = s->acc.data() + (size_t)(t.first - s->from) * 3;
        uint32_t r = 0, g = 0, b = 0;
        for (int k = 0; k < n; k++, p += 3) {
            r += p[0] * w[k];
            g += p[1] * w[k];
            b += p[2] * w[k];
        }
        w += n;
        out[0] = (uint8_t)((r + half) >> (kWeightBits + 8));
        out[1] = (uint8_t)((g + half) >> (kWeightBits + 8));
        out[2] = (uint8_t)((b + half) >> (kWeightBits + 8));
        out += 3;
    }
}

static void Columns(const FrameScaler *s, uint8_t *out) {
    switch (s->across.most) {
    case 1: ColumnsOf<1>(s, out, 1); break;
    case 2: ColumnsOf<2>(s, out, 2); break;
    case 3: ColumnsOf<3>(s, out, 3); break;
    case 4: ColumnsOf<4>(s, out, 4); break;
    case 5: ColumnsOf<5>(s, out, 5); break;
    case 6: ColumnsOf<6>(s, out, 6); break;
    case 7: ColumnsOf<7>(s, out, 7); break;
    case 8: ColumnsOf<8>(s, out, 8); break;
    default: ColumnsOf<0>(s, out, s->across.most); break;
    }
}

void FrameScalerRun(FrameScaler *s, const uint8_t *src, uint8_t *dst) {
    size_t srcStride = (size_t)s->srcW * 3, dstStride = (size_t)s->dstW * 3;
    if (s->copy) {
        for (int j = 0; j < s->dstH; j++)
            std::memcpy(dst + j * dstStride, src + (size_t)(s->y + j) * srcStride + (size_t)s->x * 3,
                        dstStride);
        return;
    }
    const uint32_t *weights = s->down.weights.data();
    const size_t n = s->acc.size();
    uint16_t *acc = s->acc.data();
    for (int j = 0; j < s->dstH; j++) {
        const Tap &t = s->down.taps[j];
        const uint32_t *w = weights + t.weights;
        const uint8_t *row = src + (size_t)t.first * srcStride + (size_t)s->from * 3;
        uint16_t w0 = (uint16_t)w[0];
        for (size_t i = 0; i < n; i++) acc[i] = (uint16_t)(row[i] * w0);
        for (int k = 1; k < t.count; k++) {
            row += srcStride;
            uint16_t wk = (uint16_t)w[k];
            for (size_t i = 0; i < n; i++) acc[i] = (uint16_t)(acc[i] + row[i] * wk);
        }
        Columns(s, dst + j * dstStride);
    }
}
