// The binary PPM (P6) reader. Its header rules are narrower than netpbm's on
// purpose: the magic stands alone on the first line, a comment is a line that
// starts with '#', and the last header value ends its line, so the pixel data
// starts right after that line's newline.
#include "pattern/texture_image.h"

#include "pattern/widen_pixels.h"

#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

enum { LINE_SIZE = 80 };  // one read takes at most LINE_SIZE - 1 characters

// The header line being split into tokens, and where the next token search
// starts. Tokens left over on a line are handed out by the next ReadLine call.
static char Line[LINE_SIZE];
static size_t LinePos;

static const char TokenSeparators[] = " \n\t";

static void ForgetLine(void) {
    Line[0] = '\0';
    LinePos = 0;
}

// Finds the next token in Line from LinePos; on success leaves LinePos just
// past it and returns its start, else returns NULL.
static const char *NextToken(size_t *length) {
    size_t start = LinePos + strspn(Line + LinePos, TokenSeparators);
    size_t n = strcspn(Line + start, TokenSeparators);
    if (n == 0)
        return NULL;
    LinePos = start + n;
    *length = n;
    return Line + start;
}

int ReadLine(FILE *file, char *token) {
    size_t length = 0;
    const char *found = NextToken(&length);
    while (found == NULL) {
        if (fgets(Line, LINE_SIZE, file) == NULL) {
            ForgetLine();
            fputs("\nError: ReadLine - reading line\n", stdout);
            return 0;
        }
        LinePos = 0;
        if (Line[0] == '#')
            continue;
        found = NextToken(&length);
    }
    memcpy(token, found, length);
    token[length] = '\0';
    return 1;
}

// atoi's leniency without its undefined overflow: leading white space, a sign,
// then digits up to the first other character; no digits gives 0.
static int LenientInt(const char *text) {
    while (isspace((unsigned char)*text))
        text++;
    int negative = *text == '-';
    if (*text == '-' || *text == '+')
        text++;
    long long value = 0;
    for (; isdigit((unsigned char)*text); text++) {
        value = value * 10 + (*text - '0');
        if (value > (long long)INT_MAX + 1)
            value = (long long)INT_MAX + 1;
    }
    if (negative)
        return (int)-value;  // -(INT_MAX + 1) is INT_MIN, still representable
    return value > INT_MAX ? INT_MAX : (int)value;
}

enum { CHUNK_PIXELS = 65536 };  // 192 KB of file data per read

// Reads the pixels in file order (top row first) into the image, bottom row
// first. The file is read in large chunks of whole pixels: fread with an item
// size of 3 counts only pixels whose three bytes all arrived, which is exactly
// when a pixel counts as read. Returns 0 at the first pixel that did not.
// Each read system call costs about as much as copying several kilobytes, so
// the chunk is large; like the line buffer it is process-wide, since one file
// is read at a time.
static int ReadPixels(FILE *file, TextureImage *image) {
    static unsigned char chunk[3 * CHUNK_PIXELS];
    size_t width = (size_t)image->width, height = (size_t)image->height;
    size_t row = 0, column = 0;  // of the next pixel, in file order
    for (size_t left = width * height; left > 0;) {
        size_t wanted = left < (size_t)CHUNK_PIXELS ? left : (size_t)CHUNK_PIXELS;
        size_t got = fread(chunk, 3, wanted, file);
        left -= got;
        const unsigned char *from = chunk;
        for (size_t rest = got; rest > 0;) {
            size_t n = width - column < rest ? width - column : rest;
            unsigned char *to = image->pixels + ((height - 1 - row) * width + column) * 4;
            WidenPixels(to, from, n);
            from += 3 * n;
            rest -= n;
            column += n;
            if (column == width)
                column = 0, row++;
        }
        if (got < wanted)
            return 0;
    }
    return 1;
}

static TextureImage *ReadOpenPpm(FILE *file) {
    // Every file starts from an empty line buffer: tokens left over after the
    // last file's maximum value belong to that file, not to this header.
    ForgetLine();

    char magic[3];
    if (fread(magic, 1, 3, file) != 3 || memcmp(magic, "P6\n", 3) != 0) {
        fputs("\nErro: ReadPpmImage2RGBA - (P6 nao encontrado)\n", stdout);
        return NULL;
    }

    char widthToken[LINE_SIZE], heightToken[LINE_SIZE], maxToken[LINE_SIZE];
    int ok = ReadLine(file, widthToken);
    ok &= ReadLine(file, heightToken);
    ok &= ReadLine(file, maxToken);  // present, but samples are bytes whatever it says
    if (!ok) {
        fputs("\nErro:ReadPpm2RGBA - header corrompido\n", stdout);
        return NULL;
    }
    int width = LenientInt(widthToken);
    int height = LenientInt(heightToken);

    // Negative sizes are refused here like sizes too large to hold.
    TextureImage *image = CreateTextureImage(TEXTURE_RGBA, width, height);
    if (image == NULL) {
        fputs("\nErro: ReadPpm2RGBA - Imagem nao pode ser alocada\n", stdout);
        return NULL;
    }
    if (width == 0 || height == 0)
        return image;

    if (!ReadPixels(file, image)) {
        fputs("\nErro: ReadPpm2RGBA - Arquivo ppm truncado\n", stdout);
        FreeTextureImage(image);
        return NULL;
    }
    return image;
}

TextureImage *ReadPpm2RGBA(const char *fileName) {
    FILE *file = fopen(fileName, "rb");
    if (file == NULL) {
        int why = errno;
        fputs("\nErro:Arquivo nao encontrado\n", stdout);
        // The message above names no file and must stay as it is; which file,
        // looked for where, goes on a line of its own after it.
        fflush(stdout);
        char folder[PATH_MAX];
        if (fileName[0] != '/' && getcwd(folder, sizeof folder))
            fprintf(stderr, "The pattern file %s/%s cannot be opened: %s.\n", folder, fileName,
                    strerror(why));
        else
            fprintf(stderr, "The pattern file %s cannot be opened: %s.\n", fileName, strerror(why));
        return NULL;
    }
    TextureImage *image = ReadOpenPpm(file);
    fclose(file);
    return image;
}
