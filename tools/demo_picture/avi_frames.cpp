/*
 * Loads the whole file into memory, checks that it opens as a RIFF of type AVI, then descends its
 * chunk tree by recursion. Lists recurse, the first 'strf' sets the format Frame decodes by, and
 * each frame chunk becomes a picture appended to the caller's vector, so a frame chunk met before
 * a format fails the read. A failure inside the walk leaves a bare reason in the string Reader
 * points to, and ReadAviFrames puts the path in front of it.
 */
#include "tools/demo_picture/avi_frames.h"

#include "platform/imaging/avi_layout.h"

#include <cstdio>
#include <cstring>

namespace {

// Lists a reader enters inside one another. An AVI holds three (RIFF, hdrl,
// strl; OpenDML adds odml beside them), so a file nested deeper is broken,
// and following it down would only use up the stack.
enum { MAX_LIST_DEPTH = 16 };

// The first byte is the lowest: 40 01 00 00 (hex) gives 0x140, or 320. At most 4 bytes fit the
// result.
uint32_t GetLE(const unsigned char *p, unsigned bytes)
{
    uint32_t v = 0;
    for (unsigned i = 0; i < bytes; i++)
        v |= (uint32_t)p[i] << (8 * i);
    return v;
}

// The reading twin of AVI_PUT: fills s's fields from p in list order.
#define AVI_GET_(type, name) \
    s->name = (type)GetLE(p, (unsigned)sizeof(type)); \
    p += sizeof(type);
#define AVI_GET(Fn, Name, FIELDS) \
    void Fn(const unsigned char *p, Name *s) { FIELDS(AVI_GET_) }

// Neither function knows how many bytes p has, so Walk compares sizes before it calls them.
AVI_GET(GetChunk, AviChunk, AVI_CHUNK)
AVI_GET(GetBitmapInfo, AviBitmapInfoHeader, AVI_BITMAP_INFO_HEADER)

struct Reader {
    const std::vector<unsigned char> &file;
    std::string *error;
    AviBitmapInfoHeader format{};
    bool have_format = false;
    int max_frames;
    std::vector<Picture> *frames;

    bool Fail(const char *why)
    {
        *error = why;
        return false;
    }

    bool Frame(const unsigned char *data, uint32_t size)
    {
        if (!have_format)
            return Fail("frame before the stream format");
        int w = format.biWidth, h = format.biHeight < 0 ? -format.biHeight : format.biHeight;
        // Stored rows are padded to a multiple of 4 bytes: a width of 5 has 15 bytes of pixels and
        // a stride of 16.
        size_t stride = ((size_t)w * 3 + 3) & ~(size_t)3;
        if (size < stride * h)
            return Fail("frame chunk smaller than its picture");
        Picture p;
        p.width = w;
        p.height = h;
        p.rgb.resize((size_t)w * h * 3);
        for (int y = 0; y < h; y++) {
            // A positive height stores the bottom row first.
            const unsigned char *src = data + stride * (format.biHeight > 0 ? h - 1 - y : y);
            uint8_t *dst = &p.rgb[(size_t)y * w * 3];
            for (int x = 0; x < w; x++) {
                // The file stores blue, green, red; Picture wants red first.
                dst[3 * x] = src[3 * x + 2];
                dst[3 * x + 1] = src[3 * x + 1];
                dst[3 * x + 2] = src[3 * x];
            }
        }
        frames->push_back(std::move(p));
        return true;
    }

    // Walks the chunks in [at, end), depth lists deep: lists are entered,
    // 'strf' gives the format, '##db' and '##dc' chunks are frames.
    bool Walk(size_t at, size_t end, int depth)
    {
        if (depth > MAX_LIST_DEPTH)
            return Fail("chunk lists nested more than 16 deep");
        // A tail too short for a chunk header is ignored. Reaching max_frames ends every level
        // with true, leaving the rest of the file unchecked.
        while (at + AVI_CHUNK_SIZE <= end && (int)frames->size() < max_frames) {
            AviChunk c;
            GetChunk(&file[at], &c);
            size_t data = at + AVI_CHUNK_SIZE;
            // The loop condition keeps data within end, so this subtraction cannot wrap, whereas
            // data + ckSize could where size_t has 32 bits.
            if (c.ckSize > end - data)
                return Fail("chunk runs past its list");
            if (c.ckID == AviFourCC("LIST") || c.ckID == AviFourCC("RIFF")) {
                if (c.ckSize < 4)
                    return Fail("list without a type");
                // Skips the 4-byte list type and confines the children to this list's own bytes.
                if (!Walk(data + 4, data + c.ckSize, depth + 1))
                    return false;
            } else if (c.ckID == AviFourCC("strf") && !have_format) {
                if (c.ckSize < AVI_BITMAP_INFO_HEADER_SIZE)
                    return Fail("stream format too short");
                GetBitmapInfo(&file[data], &format);
                if (format.biBitCount != 24 || format.biCompression != AVI_BI_RGB ||
                    format.biWidth <= 0 || format.biHeight == 0)
                    return Fail("not uncompressed 24-bit video");
                if (format.biWidth > AVI_MAX_SIDE || format.biHeight > AVI_MAX_SIDE ||
                    format.biHeight < -AVI_MAX_SIDE)
                    return Fail("frames larger than 4096 x 4096");
                // Later 'strf' chunks are now passed over, so one format holds for all frames.
                have_format = true;
            } else if ((c.ckID >> 16) == ('d' | 'b' << 8) || (c.ckID >> 16) == ('d' | 'c' << 8)) {
                // Ids are read lowest byte first, so the shift keeps their last two characters:
                // '00db' and '01db' both match.
                if (!Frame(&file[data], c.ckSize))
                    return false;
            }
            at = data + c.ckSize + (c.ckSize & 1);  // chunks are padded to even sizes
        }
        return true;
    }
};

}  // namespace

bool ReadAviFrames(const std::string &path, int max_frames, std::vector<Picture> *frames,
                   std::string *error)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) {
        *error = path + ": cannot open";
        return false;
    }
    std::vector<unsigned char> file;
    unsigned char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        file.insert(file.end(), buf, buf + n);
    fclose(f);

    // Frames decoded before a later failure stay in the vector, so its contents count only when
    // the result is true.
    frames->clear();
    std::string why;
    Reader r{file, &why, {}, false, max_frames, frames};
    if (file.size() < AVI_LIST_SIZE || GetLE(&file[0], 4) != AviFourCC("RIFF") ||
        GetLE(&file[8], 4) != AviFourCC("AVI ")) {
        *error = path + ": not a RIFF AVI file";
        return false;
    }
    // Starting at offset 0 makes the outer RIFF an ordinary list, and any further RIFF after it is
    // entered too.
    if (!r.Walk(0, file.size(), 0)) {
        *error = path + ": " + why;
        return false;
    }
    if (frames->empty()) {
        *error = path + ": no video frames";
        return false;
    }
    return true;
}
