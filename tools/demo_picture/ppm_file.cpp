/*
 * Reads and writes pictures as a short text header followed by raw bytes, which are already in the
 * order Picture keeps them, so pixels move in a single call. HeaderNumber advances the file, so
 * its calls must follow the header's order: width, height, maximum.
 */
#include "tools/demo_picture/ppm_file.h"

#include <cctype>
#include <cstdio>

namespace {

// The next header number, past white space and # comments; -1 if none.
long HeaderNumber(FILE *f)
{
    // c is always one byte ahead; the loop repeats because a comment may be followed by more space
    // or another comment.
    int c = fgetc(f);
    for (;;) {
        while (c != EOF && isspace(c))
            c = fgetc(f);
        if (c != '#')
            break;
        while (c != EOF && c != '\n')
            c = fgetc(f);
    }
    if (c == EOF || !isdigit(c))
        return -1;
    long n = 0;
    // Stops at 9999999 at the most, which cannot overflow and is still refused by the caller's
    // limits.
    while (c != EOF && isdigit(c) && n < 1000000) {
        n = n * 10 + (c - '0');
        c = fgetc(f);
    }
    return n;  // the one white space byte after it is consumed
}

}  // namespace

bool ReadPpm(const std::string &path, Picture *out, std::string *error)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) {
        *error = path + ": cannot open";
        return false;
    }
    bool ok = fgetc(f) == 'P' && fgetc(f) == '6';
    long w = ok ? HeaderNumber(f) : -1, h = ok ? HeaderNumber(f) : -1;
    long maxval = ok ? HeaderNumber(f) : -1;
    // Checked before the resize, so a bad header cannot ask for more than 16384 * 16384 * 3 bytes.
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384 || maxval != 255) {
        fclose(f);
        *error = path + ": not a P6 PPM of 8-bit samples";
        return false;
    }
    out->width = (int)w;
    out->height = (int)h;
    out->rgb.resize((size_t)w * h * 3);
    // On a short read, out keeps its new size and partial pixels, so callers must heed the result.
    ok = fread(out->rgb.data(), 1, out->rgb.size(), f) == out->rgb.size();
    fclose(f);
    if (!ok)
        *error = path + ": pixels cut short";
    return ok;
}

bool WritePpm(const std::string &path, const Picture &p, std::string *error)
{
    FILE *f = fopen(path.c_str(), "wb");
    bool ok = f && fprintf(f, "P6\n%d %d\n255\n", p.width, p.height) > 0 &&
              fwrite(p.rgb.data(), 1, p.rgb.size(), f) == p.rgb.size();
    if (f && fclose(f) != 0)
        ok = false;
    if (!ok)
        *error = path + ": cannot write";
    return ok;
}
