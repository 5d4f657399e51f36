// The box filter runs separably: each output column is a weighted sum of
// the source columns it covers, each output row one of the rows. Weights
// are fixed-point in 1/65536 of the output pixel's area along that axis,
// summing to 65536 exactly, so a flat picture stays exactly flat. The
// horizontal pass writes 16.16 sums per row into a row buffer; the vertical
// pass weighs those rows. At 640 x 480 to 320 x 240 it touches each source
// byte once and each row once.
#include "platform/camera_driver/frame_scaler.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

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
};

// Output pixel i covers source [offset + i * step, offset + (i + 1) * step),
// step = span / out, in exact fractions of out.
void MakeAxis(Axis *a, int offset, int span, int out) {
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
            uint32_t w = (uint32_t)(((to - from) << 16) / span);
            if (p == last) w = 65536 - given;  // the rounding goes to the last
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
    std::vector<uint32_t> rows;  // horizontal sums of the rows one output row needs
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
        MakeAxis(&s->across, s->x, s->cw, dstW);
        MakeAxis(&s->down, s->y, s->ch, dstH);
        int most = 0;
        for (const Tap &t : s->down.taps) most = t.count > most ? t.count : most;
        s->rows.resize((size_t)most * dstW * 3);
    }
    return s;
}

void FrameScalerFree(FrameScaler *s) { delete s; }

// One source row's horizontal sums, 16.16 fixed point per output sample.
static void SumRow(const FrameScaler *s, const uint8_t *row, uint32_t *out) {
    const uint32_t *weights = s->across.weights.data();
    for (const Tap &t : s->across.taps) {
        const uint8_t *p = row + (size_t)t.first * 3;
        const uint32_t *w = weights + t.weights;
        uint32_t r = 0, g = 0, b = 0;
        for (int k = 0; k < t.count; k++, p += 3) {
            r += p[0] * w[k];
            g += p[1] * w[k];
            b += p[2] * w[k];
        }
        out[0] = r;
        out[1] = g;
        out[2] = b;
        out += 3;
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
    int summed = -1;  // the first source row held in s->rows, or none
    int held = 0;
    for (int j = 0; j < s->dstH; j++) {
        const Tap &t = s->down.taps[j];
        // Neighbouring output rows share at most their edge source row; keep
        // it rather than summing it twice.
        int keep = 0;
        if (summed >= 0 && t.first == summed + held - 1) {
            std::memmove(s->rows.data(), s->rows.data() + (size_t)(held - 1) * dstStride,
                         dstStride * sizeof(uint32_t));
            keep = 1;
        }
        for (int k = keep; k < t.count; k++)
            SumRow(s, src + (size_t)(t.first + k) * srcStride, s->rows.data() + (size_t)k * dstStride);
        summed = t.first;
        held = t.count;
        const uint32_t *w = weights + t.weights;
        uint8_t *out = dst + j * dstStride;
        for (size_t i = 0; i < dstStride; i++) {
            // Products of two 16-bit fractions of at most 255 * 2^16: 64 bits.
            unsigned long long v = 0;
            for (int k = 0; k < t.count; k++)
                v += (unsigned long long)s->rows[(size_t)k * dstStride + i] * w[k];
            out[i] = (uint8_t)((v + (1ULL << 31)) >> 32);
        }
    }
}
