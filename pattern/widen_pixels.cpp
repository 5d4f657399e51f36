// Widening RGB to RGBA is most of the PPM reader's time: byte by byte it
// costs several times reading the file itself. Where the CPU has SSSE3, one
// byte shuffle turns 4 RGB pixels into 4 RGBA pixels; elsewhere, and for the
// last few pixels, a plain byte loop does it.
#include "pattern/widen_pixels.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define WIDEN_WITH_SSSE3 1
#include <tmmintrin.h>
#endif

static void WidenBytes(unsigned char *rgba, const unsigned char *rgb, size_t n) {
    for (size_t k = 0; k < n; k++) {
        rgba[4 * k] = rgb[3 * k];
        rgba[4 * k + 1] = rgb[3 * k + 1];
        rgba[4 * k + 2] = rgb[3 * k + 2];
        rgba[4 * k + 3] = 255;
    }
}

#ifdef WIDEN_WITH_SSSE3
// Returns how many pixels it widened. Each step loads 16 bytes and uses 12,
// so it stops while 6 pixels (18 bytes) are left, never reading past rgb + 3n.
__attribute__((target("ssse3"))) static size_t WidenSsse3(unsigned char *rgba, const unsigned char *rgb,
                                                          size_t n) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i alpha = _mm_set1_epi32((int)0xFF000000u);
    size_t k = 0;
    for (; k + 6 <= n; k += 4) {
        __m128i four = _mm_loadu_si128((const __m128i *)(rgb + 3 * k));
        four = _mm_or_si128(_mm_shuffle_epi8(four, spread), alpha);
        _mm_storeu_si128((__m128i *)(rgba + 4 * k), four);
    }
    return k;
}
#endif

void WidenPixels(unsigned char *rgba, const unsigned char *rgb, size_t n) {
    size_t done = 0;
#ifdef WIDEN_WITH_SSSE3
    if (__builtin_cpu_supports("ssse3"))
        done = WidenSsse3(rgba, rgb, n);
#endif
    WidenBytes(rgba + 4 * done, rgb + 3 * done, n - done);
}
