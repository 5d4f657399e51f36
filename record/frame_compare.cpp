/*
 * Scores byte buffers in one pass, summing in integers and dividing only at the end.
 */
#include "record/frame_compare.h"

#include <stdlib.h>

double FrameDifference(const unsigned char *a, const unsigned char *b, size_t n)
{
    if (n == 0)
        return 0;
    unsigned long long sum = 0;
    for (size_t i = 0; i < n; i++)
        sum += (unsigned)abs((int)a[i] - (int)b[i]);
    return (double)sum / (double)n;
}

double FrameBlendWeight(const unsigned char *f, const unsigned char *from,
                        const unsigned char *to, size_t n)
{
    long long num = 0, den = 0;
    for (size_t i = 0; i < n; i++) {
        int d = (int)to[i] - (int)from[i];
        // Bytes where both pictures agree weigh nothing; from 10, to 110, f 60 adds 5000 against
        // 10000, so 0.5.
        num += (long long)((int)f[i] - (int)from[i]) * d;
        den += (long long)d * d;
    }
    // Identical pictures or n of 0 leave den 0; the weight is not clamped to 0..1.
    return den ? (double)num / (double)den : 0.0;
}
