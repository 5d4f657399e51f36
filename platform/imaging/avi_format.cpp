// The AVI format driver: one uncompressed 24-bit video stream in a RIFF AVI
// 1.0 file. Frames are appended as they arrive; closing appends the index and
// rewrites the headers, whose size is fixed, with the final counts.
//
// File layout:
//   RIFF 'AVI '
//     LIST 'hdrl'  avih, LIST 'strl' (strh, strf)
//     LIST 'movi'  one '00db' chunk per frame
//     idx1         one entry per frame
#include "platform/imaging/avi_layout.h"
#include "platform/imaging/display_dpi.h"
#include "platform/imaging/img_format.h"
#include "platform/imaging/imaging.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

AVI_PUT(PutChunk, AviChunk, AVI_CHUNK)
AVI_PUT(PutList, AviList, AVI_LIST)
AVI_PUT(PutMainHeader, AviMainHeader, AVI_MAIN_HEADER)
AVI_PUT(PutStreamHeader, AviStreamHeader, AVI_STREAM_HEADER)
AVI_PUT(PutBitmapInfoHeader, AviBitmapInfoHeader, AVI_BITMAP_INFO_HEADER)
AVI_PUT(PutIndexEntry, AviIndexEntry, AVI_INDEX_ENTRY)

// Nobody sets a frame rate, so the kit's default applies, kept as rate/scale.
static const double DEFAULT_FRAMES_PER_SECOND = 15.0;
enum { RATE_SCALE = 1000 };

// rcFrame holds 16-bit values, so that bounds a frame's sides.
enum { MAX_SIDE = 32767 };

// Everything before the first frame. One stream and no stream name make it
// a fixed size, which lets the close rewrite it in place.
enum {
    STRL_BYTES = AVI_LIST_SIZE + AVI_CHUNK_SIZE + AVI_STREAM_HEADER_SIZE +
                 AVI_CHUNK_SIZE + AVI_BITMAP_INFO_HEADER_SIZE,
    HDRL_BYTES = AVI_LIST_SIZE + AVI_CHUNK_SIZE + AVI_MAIN_HEADER_SIZE + STRL_BYTES,
    HEADER_BYTES = AVI_LIST_SIZE + HDRL_BYTES + AVI_LIST_SIZE
};

// Readers that take RIFF sizes as signed break past 2 GB; beyond that an AVI
// 1.0 file is not what anyone can read back.
static const uint64_t MAX_FILE_BYTES = 0x7FFFFFFF;

typedef struct AviFile {
    FILE *fp;
    int error;              // the first I/O failure; every later result repeats it
    int hasStream;
    int width;
    int height;
    uint32_t stride;        // bytes in a stored row: width * 3 rounded up to 4
    uint32_t frameBytes;    // height * stride
    uint32_t rate;
    uint32_t scale;
    int32_t xPelsPerMeter;
    int32_t yPelsPerMeter;
    uint32_t frames;
    unsigned char *chunk;   // '00db' header + one stored frame: one write a frame
} AviFile;

static uint32_t ChunkBytes(const AviFile *f)
{
    return AVI_CHUNK_SIZE + f->frameBytes;
}

static uint64_t FileBytes(const AviFile *f, uint64_t frames)
{
    return HEADER_BYTES + frames * ChunkBytes(f) + AVI_CHUNK_SIZE + frames * AVI_INDEX_ENTRY_SIZE;
}

static int WriteAll(AviFile *f, const void *data, size_t bytes)
{
    if (f->error == IMG_ERR_NONE && fwrite(data, 1, bytes, f->fp) != bytes)
        f->error = IMG_ERR_ACCESS;
    return f->error;
}

// The headers for the stream as it stands; the index is counted only once
// it is in the file.
static void BuildHeaders(const AviFile *f, int indexWritten, unsigned char *out)
{
    uint32_t moviBytes = f->frames * ChunkBytes(f);
    uint32_t indexBytes = indexWritten ? AVI_CHUNK_SIZE + f->frames * AVI_INDEX_ENTRY_SIZE : 0;
    uint32_t fileBytes = HEADER_BYTES + moviBytes + indexBytes;
    uint32_t listExtra = AVI_LIST_SIZE - AVI_CHUNK_SIZE;  // the list type

    AviList riff = {AviFourCC("RIFF"), fileBytes - AVI_CHUNK_SIZE, AviFourCC("AVI ")};
    AviList hdrl = {AviFourCC("LIST"), HDRL_BYTES - AVI_CHUNK_SIZE, AviFourCC("hdrl")};
    AviChunk avihChunk = {AviFourCC("avih"), AVI_MAIN_HEADER_SIZE};
    AviMainHeader avih = {
        /* dwMicroSecPerFrame */ (uint32_t)((1000000ull * f->scale + f->rate / 2) / f->rate),
        /* dwMaxBytesPerSec */ (uint32_t)(((uint64_t)ChunkBytes(f) * f->rate + f->scale - 1) / f->scale),
        /* dwPaddingGranularity */ 0,
        /* dwFlags */ AVIF_HASINDEX,
        /* dwTotalFrames */ f->frames,
        /* dwInitialFrames */ 0,
        /* dwStreams */ 1,
        /* dwSuggestedBufferSize */ ChunkBytes(f),
        /* dwWidth */ (uint32_t)f->width,
        /* dwHeight */ (uint32_t)f->height,
        0, 0, 0, 0};
    AviList strl = {AviFourCC("LIST"), STRL_BYTES - AVI_CHUNK_SIZE, AviFourCC("strl")};
    AviChunk strhChunk = {AviFourCC("strh"), AVI_STREAM_HEADER_SIZE};
    AviStreamHeader strh = {
        /* fccType */ AviFourCC("vids"),
        /* fccHandler */ AviFourCC("DIB "),
        /* dwFlags */ 0,
        /* wPriority */ 0,
        /* wLanguage */ 0,
        /* dwInitialFrames */ 0,
        /* dwScale */ f->scale,
        /* dwRate */ f->rate,
        /* dwStart */ 0,
        /* dwLength */ f->frames,
        /* dwSuggestedBufferSize */ f->frameBytes,
        /* dwQuality: the default */ 0xFFFFFFFFu,
        /* dwSampleSize: frames vary in principle */ 0,
        /* rcFrame */ 0, 0, (int16_t)f->width, (int16_t)f->height};
    AviChunk strfChunk = {AviFourCC("strf"), AVI_BITMAP_INFO_HEADER_SIZE};
    AviBitmapInfoHeader strf = {
        /* biSize */ AVI_BITMAP_INFO_HEADER_SIZE,
        /* biWidth */ f->width,
        /* biHeight: positive, rows bottom-up */ f->height,
        /* biPlanes */ 1,
        /* biBitCount */ 24,
        /* biCompression */ AVI_BI_RGB,
        /* biSizeImage */ 0,
        /* biXPelsPerMeter */ f->xPelsPerMeter,
        /* biYPelsPerMeter */ f->yPelsPerMeter,
        /* biClrUsed */ 0,
        /* biClrImportant */ 0};
    AviList movi = {AviFourCC("LIST"), listExtra + moviBytes, AviFourCC("movi")};

    unsigned char *p = out;
    p = PutList(p, &riff);
    p = PutList(p, &hdrl);
    p = PutChunk(p, &avihChunk);
    p = PutMainHeader(p, &avih);
    p = PutList(p, &strl);
    p = PutChunk(p, &strhChunk);
    p = PutStreamHeader(p, &strh);
    p = PutChunk(p, &strfChunk);
    p = PutBitmapInfoHeader(p, &strf);
    p = PutList(p, &movi);
}

static void *AviCreate(const char *fileName, int *error)
{
    AviFile *f = (AviFile *)calloc(1, sizeof *f);
    if (!f) {
        *error = IMG_ERR_MEM;
        return NULL;
    }
    f->fp = fopen(fileName, "wb");
    if (!f->fp) {
        free(f);
        *error = IMG_ERR_OPEN;
        return NULL;
    }
    // Every write is one whole header, frame or index batch: unbuffered, each
    // is one system call, and a full disk shows in the call that hit it.
    setvbuf(f->fp, NULL, _IONBF, 0);
    f->scale = RATE_SCALE;
    f->rate = (uint32_t)(DEFAULT_FRAMES_PER_SECOND * RATE_SCALE);
    return f;
}

static int AviSetCompression(void *state, const char *compression)
{
    (void)state;
    return strcmp(compression, "NONE") == 0 ? IMG_ERR_NONE : IMG_ERR_COMPRESS;
}

static int AviWriteImageInfo(void *state, int width, int height, int colorMode,
                             int dataType)
{
    AviFile *f = (AviFile *)state;
    if (f->error != IMG_ERR_NONE)
        return f->error;
    // One stream per file, from three separate byte planes.
    if (f->hasStream || colorMode != IMG_RGB || dataType != IMG_BYTE)
        return IMG_ERR_DATA;
    if (width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE)
        return IMG_ERR_DATA;

    f->width = width;
    f->height = height;
    f->stride = ((uint32_t)width * 3 + 3) & ~3u;
    f->frameBytes = f->stride * (uint32_t)height;
    if (FileBytes(f, 1) > MAX_FILE_BYTES)
        return IMG_ERR_DATA;

    f->chunk = (unsigned char *)calloc(1, ChunkBytes(f));  // row padding stays zero
    if (!f->chunk)
        return IMG_ERR_MEM;
    AviChunk frameChunk = {AviFourCC("00db"), f->frameBytes};
    PutChunk(f->chunk, &frameChunk);

    int xDpi, yDpi;
    ImgDisplayDpi(&xDpi, &yDpi);
    f->xPelsPerMeter = ImgPelsPerMeter(xDpi);
    f->yPelsPerMeter = ImgPelsPerMeter(yDpi);
    f->hasStream = 1;

    unsigned char headers[HEADER_BYTES];
    BuildHeaders(f, 0, headers);
    return WriteAll(f, headers, sizeof headers);
}

// Planes R, G, B of width x height bytes each become rows of B, G, R
// triplets; memory row r is stored row r (the caller hands frames bottom-up).
static void StoreFrame(const AviFile *f, const unsigned char *planes, unsigned char *out)
{
    size_t count = (size_t)f->width * (size_t)f->height;
    const unsigned char *red = planes;
    const unsigned char *green = planes + count;
    const unsigned char *blue = planes + 2 * count;
    for (int y = 0; y < f->height; y++) {
        size_t first = (size_t)y * (size_t)f->width;
        unsigned char *row = out + (size_t)y * f->stride;
        for (int x = 0; x < f->width; x++) {
            row[3 * x + 0] = blue[first + x];
            row[3 * x + 1] = green[first + x];
            row[3 * x + 2] = red[first + x];
        }
    }
}

static int AviWriteImageData(void *state, const void *data)
{
    AviFile *f = (AviFile *)state;
    if (f->error != IMG_ERR_NONE)
        return f->error;
    if (!f->hasStream)
        return IMG_ERR_DATA;
    if (FileBytes(f, (uint64_t)f->frames + 1) > MAX_FILE_BYTES)
        return IMG_ERR_DATA;

    StoreFrame(f, (const unsigned char *)data, f->chunk + AVI_CHUNK_SIZE);
    if (WriteAll(f, f->chunk, ChunkBytes(f)) != IMG_ERR_NONE)
        return f->error;
    f->frames++;
    return IMG_ERR_NONE;
}

// Every frame chunk has the same size, so the index follows from the count
// alone; it goes out in batches to keep the memory it takes fixed.
static int WriteIndex(AviFile *f)
{
    enum { BATCH = 256 };
    unsigned char buf[BATCH * AVI_INDEX_ENTRY_SIZE];
    AviChunk idx1 = {AviFourCC("idx1"), f->frames * AVI_INDEX_ENTRY_SIZE};
    PutChunk(buf, &idx1);
    if (WriteAll(f, buf, AVI_CHUNK_SIZE) != IMG_ERR_NONE)
        return f->error;

    uint32_t done = 0;
    while (done < f->frames) {
        unsigned char *p = buf;
        uint32_t end = done + BATCH < f->frames ? done + BATCH : f->frames;
        for (; done < end; done++) {
            AviIndexEntry entry = {
                /* ckid */ AviFourCC("00db"),
                /* dwFlags: frames are written with none */ 0,
                /* dwChunkOffset: past the 'movi' type */ 4 + done * ChunkBytes(f),
                /* dwChunkLength */ f->frameBytes};
            p = PutIndexEntry(p, &entry);
        }
        if (WriteAll(f, buf, (size_t)(p - buf)) != IMG_ERR_NONE)
            return f->error;
    }
    return IMG_ERR_NONE;
}

static int Finish(AviFile *f)
{
    if (!f->hasStream)
        return IMG_ERR_DATA;  // nothing describes the file: leave it empty
    if (WriteIndex(f) != IMG_ERR_NONE)
        return f->error;
    if (fseek(f->fp, 0, SEEK_SET) != 0) {
        f->error = IMG_ERR_ACCESS;
        return f->error;
    }
    unsigned char headers[HEADER_BYTES];
    BuildHeaders(f, 1, headers);
    return WriteAll(f, headers, sizeof headers);
}

static int AviClose(void *state)
{
    AviFile *f = (AviFile *)state;
    // After a failed write the movi list is torn; completing the headers
    // would only dress up a broken file.
    int code = f->error != IMG_ERR_NONE ? f->error : Finish(f);
    if (fflush(f->fp) != 0 && code == IMG_ERR_NONE)
        code = IMG_ERR_ACCESS;
    if (fclose(f->fp) != 0 && code == IMG_ERR_NONE)
        code = IMG_ERR_ACCESS;
    free(f->chunk);
    free(f);
    return code;
}

static const ImgFormatDriver AviDriver = {
    "AVI", AviCreate, AviSetCompression, AviWriteImageInfo, AviWriteImageData, AviClose,
};

void ImgFormatRegisterAVI(void)
{
    ImgFormatRegister(&AviDriver);
}
