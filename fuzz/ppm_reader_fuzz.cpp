// libFuzzer target: any bytes at all, read as a file by ReadPpm2RGBA.
#include "pattern/texture_image.h"

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

// The reader wants a file name, so each input goes into one in-memory file,
// opened afresh through /proc for every read.
static int InputFd = -1;
static char InputPath[64];

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    InputFd = memfd_create("ppm-input", 0);
    if (InputFd < 0)
        abort();
    snprintf(InputPath, sizeof InputPath, "/proc/self/fd/%d", InputFd);
    // The reader's messages are answers, not findings; keep them out of the log.
    int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, STDOUT_FILENO);
    close(devNull);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (ftruncate(InputFd, 0) != 0 || pwrite(InputFd, data, size, 0) != (ssize_t)size)
        abort();
    TextureImage *image = ReadPpm2RGBA(InputPath);
    if (image == NULL)
        return 0;

    // What any image the reader hands out must be.
    if (image->kind != TEXTURE_RGBA || image->bytesPerPixel != 4 || image->width < 0 || image->height < 0)
        abort();
    size_t pixels = (size_t)image->width * (size_t)image->height;
    if (pixels * 3 > size)  // every pixel came from three bytes of the input
        abort();
    for (size_t i = 0; i < pixels; i++)
        if (image->pixels[i * 4 + 3] != 255)
            abort();
    FreeTextureImage(image);
    return 0;
}
