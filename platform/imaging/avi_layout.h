// The RIFF AVI 1.0 structures the AVI writer emits, each written as one list
// of fields in file order, X(type, name): the type gives the field's width,
// and every field is stored little-endian. The lists expand into plain
// structs (AVI_STRUCT), byte sizes (AVI_SIZEOF) and serialisers (AVI_PUT).
#ifndef LUMICOR_AVI_LAYOUT_H
#define LUMICOR_AVI_LAYOUT_H

#include <stdint.h>

// Chunk header: every piece of a RIFF file starts with one.
#define AVI_CHUNK(X) \
    X(uint32_t, ckID) \
    X(uint32_t, ckSize)          /* bytes after this header, without padding */

// List header: a chunk ('RIFF' or 'LIST') whose data starts with a type.
#define AVI_LIST(X) \
    X(uint32_t, ckID) \
    X(uint32_t, ckSize)          /* counts listType and everything in the list */ \
    X(uint32_t, listType)

// 'avih': the main AVI header.
#define AVI_MAIN_HEADER(X) \
    X(uint32_t, dwMicroSecPerFrame) \
    X(uint32_t, dwMaxBytesPerSec) \
    X(uint32_t, dwPaddingGranularity) \
    X(uint32_t, dwFlags) \
    X(uint32_t, dwTotalFrames) \
    X(uint32_t, dwInitialFrames) \
    X(uint32_t, dwStreams) \
    X(uint32_t, dwSuggestedBufferSize) \
    X(uint32_t, dwWidth) \
    X(uint32_t, dwHeight) \
    X(uint32_t, dwReserved0) \
    X(uint32_t, dwReserved1) \
    X(uint32_t, dwReserved2) \
    X(uint32_t, dwReserved3)

// 'strh': one stream's header. rcFrame is four 16-bit values, as AVI has it.
#define AVI_STREAM_HEADER(X) \
    X(uint32_t, fccType) \
    X(uint32_t, fccHandler) \
    X(uint32_t, dwFlags) \
    X(uint16_t, wPriority) \
    X(uint16_t, wLanguage) \
    X(uint32_t, dwInitialFrames) \
    X(uint32_t, dwScale) \
    X(uint32_t, dwRate) \
    X(uint32_t, dwStart) \
    X(uint32_t, dwLength) \
    X(uint32_t, dwSuggestedBufferSize) \
    X(uint32_t, dwQuality) \
    X(uint32_t, dwSampleSize) \
    X(int16_t, rcFrameLeft) \
    X(int16_t, rcFrameTop) \
    X(int16_t, rcFrameRight) \
    X(int16_t, rcFrameBottom)

// 'strf' of a video stream: BITMAPINFOHEADER, 40 bytes, no colour table.
#define AVI_BITMAP_INFO_HEADER(X) \
    X(uint32_t, biSize) \
    X(int32_t, biWidth) \
    X(int32_t, biHeight) \
    X(uint16_t, biPlanes) \
    X(uint16_t, biBitCount) \
    X(uint32_t, biCompression) \
    X(uint32_t, biSizeImage) \
    X(int32_t, biXPelsPerMeter) \
    X(int32_t, biYPelsPerMeter) \
    X(uint32_t, biClrUsed) \
    X(uint32_t, biClrImportant)

// One entry of 'idx1', the AVI 1.0 index.
#define AVI_INDEX_ENTRY(X) \
    X(uint32_t, ckid) \
    X(uint32_t, dwFlags) \
    X(uint32_t, dwChunkOffset)   /* from the 'movi' list type to the chunk */ \
    X(uint32_t, dwChunkLength)

#define AVI_MEMBER_(type, name) type name;
#define AVI_STRUCT(Name, FIELDS) typedef struct Name { FIELDS(AVI_MEMBER_) } Name

#define AVI_SIZE_(type, name) + (uint32_t)sizeof(type)
#define AVI_SIZEOF(FIELDS) (0 FIELDS(AVI_SIZE_))

// Stores v's low `bytes` bytes little-endian at p; returns the byte after.
static inline unsigned char *AviPutLE(unsigned char *p, uint32_t v, unsigned bytes)
{
    for (unsigned i = 0; i < bytes; i++)
        *p++ = (unsigned char)(v >> (8 * i));
    return p;
}

// Defines `unsigned char *Fn(unsigned char *p, const Name *s)`, which stores
// s's fields in list order and returns the byte after them.
#define AVI_PUT_(type, name) p = AviPutLE(p, (uint32_t)s->name, (unsigned)sizeof(type));
#define AVI_PUT(Fn, Name, FIELDS) \
    static unsigned char *Fn(unsigned char *p, const Name *s) { FIELDS(AVI_PUT_) return p; }

// A four-character code as the uint32_t whose little-endian bytes spell it.
static inline uint32_t AviFourCC(const char code[4])
{
    return (uint32_t)(unsigned char)code[0] | (uint32_t)(unsigned char)code[1] << 8 |
           (uint32_t)(unsigned char)code[2] << 16 | (uint32_t)(unsigned char)code[3] << 24;
}

AVI_STRUCT(AviChunk, AVI_CHUNK);
AVI_STRUCT(AviList, AVI_LIST);
AVI_STRUCT(AviMainHeader, AVI_MAIN_HEADER);
AVI_STRUCT(AviStreamHeader, AVI_STREAM_HEADER);
AVI_STRUCT(AviBitmapInfoHeader, AVI_BITMAP_INFO_HEADER);
AVI_STRUCT(AviIndexEntry, AVI_INDEX_ENTRY);

enum {
    AVI_CHUNK_SIZE = AVI_SIZEOF(AVI_CHUNK),                          // 8
    AVI_LIST_SIZE = AVI_SIZEOF(AVI_LIST),                            // 12
    AVI_MAIN_HEADER_SIZE = AVI_SIZEOF(AVI_MAIN_HEADER),              // 56
    AVI_STREAM_HEADER_SIZE = AVI_SIZEOF(AVI_STREAM_HEADER),          // 56
    AVI_BITMAP_INFO_HEADER_SIZE = AVI_SIZEOF(AVI_BITMAP_INFO_HEADER),// 40
    AVI_INDEX_ENTRY_SIZE = AVI_SIZEOF(AVI_INDEX_ENTRY)               // 16
};

enum {
    AVIF_HASINDEX = 0x10,    // avih dwFlags: the file ends with an idx1
    AVI_BI_RGB = 0           // biCompression: uncompressed
};

#endif
