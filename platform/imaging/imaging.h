// The imaging kit: image records, the packing conversion and a file writer
// with a registry of formats. Plain C interface; no window-system types.
#ifndef LUMICOR_IMAGING_H
#define LUMICOR_IMAGING_H

#include <stddef.h>

enum { IMG_RGB = 0 };                 // colour spaces
enum { IMG_BYTE = 0 };                // data types
enum { IMG_PACKED = 0x100 };          // colour-mode flag: samples interleaved

enum {
    IMG_ERR_NONE = 0,
    IMG_ERR_OPEN,       // the file could not be created
    IMG_ERR_ACCESS,     // a write or the close failed
    IMG_ERR_FORMAT,     // no such format registered
    IMG_ERR_DATA,       // arguments the format cannot take
    IMG_ERR_COMPRESS,   // compression not supported
    IMG_ERR_MEM         // out of memory
};

// One image: `depth` planes of width*height samples, one after another.
typedef struct ImgImage {
    int width;
    int height;
    int colorSpace;
    int dataType;
    int depth;
    size_t planeSize;   // bytes in one plane
    size_t size;        // bytes in all planes
    unsigned char *data;
} ImgImage;

ImgImage *ImgImageCreate(int width, int height, int colorSpace, int dataType);
void ImgImageDestroy(ImgImage *image);

// Between pixel-interleaved and plane-separated samples. With srcIsPacked 1,
// dst byte p*width*height + i receives src byte depth*i + p; with 0 the
// reverse.
void ImgConvertPacking(const void *src, void *dst, int width, int height,
                       int depth, int dataType, int srcIsPacked);

// Copies an R G B frame of width x height pixels (width * 3 bytes a row,
// no fill) with its rows in reverse order. src and dst must not overlap.
void FlipFrame(const unsigned char *src, unsigned char *dst, int width, int height);

typedef struct ImgFile ImgFile;

void ImgFormatRegisterAVI(void);

// Creates (or truncates) a file; null with *error set when it cannot.
ImgFile *ImgFileNew(const char *fileName, const char *format, int *error);
int ImgFileSetCompression(ImgFile *file, const char *compression);
int ImgFileWriteImageInfo(ImgFile *file, int width, int height, int colorMode,
                          int dataType);
int ImgFileWriteImageData(ImgFile *file, const void *data);
// Completes and releases the file; the handle is void afterwards, whatever
// the result.
int ImgFileClose(ImgFile *file);

#endif
