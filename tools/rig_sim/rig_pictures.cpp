/*
 * Fills a virtual rig's frame-sized RGB pictures, either with blocks of colour drawn from a seed
 * or with the two squares of a pattern file scaled to the frame. Both ways go through Alloc, which
 * sizes every scene and greys the live view, and then write the two halves over its zeros. The
 * file is read and checked in full before Alloc runs, so a refused file leaves the caller's
 * pictures as they were.
 */
#include "tools/rig_sim/rig_pictures.h"

#include <stdio.h>

// The SplitMix64 step: keys that differ by one give unrelated bits, so plain counters will do as
// input.
static uint64_t Mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

static void Alloc(RigPictures *p, int width, int height)
{
    p->width = width;
    p->height = height;
    for (int i = 0; i < RIG_SCENES; i++)
        p->scene[i].assign((size_t)width * height * 3, 0);
    p->scene[RIG_LIVE_VIEW].assign((size_t)width * height * 3, 90);
}

void RigPicturesSynthetic(RigPictures *p, int width, int height, uint64_t seed)
{
    Alloc(p, width, height);
    // Blocks of 8 x 8 pixels: a 320 x 240 frame's tiles are 20 x 20, so
    // each holds several blocks of each half.
    const int block = 8;
    for (int h = 0; h < 2; h++) {
        uint8_t *out = p->scene[h].data();
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                // The inner Mix hashes the block, so the pixel at x 17, y 9 shares r with the rest
                // of block 2, 1. The outer key sets the halves and the seeds apart.
                uint64_t r = Mix(seed * 4 + h + 1 + Mix((uint64_t)(y / block) << 32 | (x / block)));
                // Lands in 30 to 225, clear of black and full white.
                for (int c = 0; c < 3; c++)
                    out[((size_t)y * width + x) * 3 + c] = (uint8_t)(30 + (r >> (8 * c)) % 196);
            }
    }
}

// A P6 header's next number, past white space and comments.
static int Number(FILE *f, int *v)
{
    int c = fgetc(f);
    while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '#') {
        if (c == '#')
            while (c != '\n' && c != EOF)
                c = fgetc(f);
        c = fgetc(f);
    }
    if (c < '0' || c > '9')
        return 0;
    *v = 0;
    // The bound stops at six digits, so the int cannot overflow.
    while (c >= '0' && c <= '9' && *v < 100000) {
        *v = *v * 10 + (c - '0');
        c = fgetc(f);
    }
    return 1;   // the one white space after the number is eaten
}

int RigPicturesFromPpm(RigPictures *p, const char *path, int width, int height)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return 0;
    int w = 0, h = 0, max = 0;
    std::vector<uint8_t> file;
    int ok = fgetc(f) == 'P' && fgetc(f) == '6' && Number(f, &w) && Number(f, &h) &&
             Number(f, &max) && max == 255 && w > 0 && h == 2 * w;
    if (ok) {
        file.resize((size_t)w * h * 3);
        ok = fread(file.data(), 1, file.size(), f) == file.size();
    }
    fclose(f);
    if (!ok)
        return 0;
    Alloc(p, width, height);
    // Each frame pixel the mean of the file's pixels it covers.
    for (int half = 0; half < 2; half++) {
        int top = half == 0 ? w : 0;
        uint8_t *out = p->scene[half].data();
        for (int y = 0; y < height; y++) {
            // Each range ends where the next begins. With w 512 and height 240, row 7 covers file
            // rows 14 to 16 and row 8 starts at 17.
            int y0 = (int)((long long)y * w / height), y1 = (int)((long long)(y + 1) * w / height);
            for (int x = 0; x < width; x++) {
                int x0 = (int)((long long)x * w / width), x1 = (int)((long long)(x + 1) * w / width);
                // A file smaller than the frame gives empty ranges; one pixel is taken then, which
                // also keeps n above 0.
                if (y1 <= y0) y1 = y0 + 1;
                if (x1 <= x0) x1 = x0 + 1;
                unsigned sum[3] = {0, 0, 0}, n = 0;
                for (int yy = y0; yy < y1; yy++)
                    for (int xx = x0; xx < x1; xx++, n++)
                        for (int c = 0; c < 3; c++)
                            sum[c] += file[(((size_t)(top + yy)) * w + xx) * 3 + c];
                for (int c = 0; c < 3; c++)
                    out[((size_t)y * width + x) * 3 + c] = (uint8_t)((sum[c] + n / 2) / n);
            }
        }
    }
    return 1;
}
