/*
 * Assembles a complete PNG in memory and writes it in one call. Each row gets its filter byte, the
 * rows are compressed as one zlib stream, and PutChunk wraps the result between the header and end
 * chunks. The output file is opened only after compression succeeds, so a failure there leaves an
 * existing file as it was.
 */
#include "tools/demo_picture/png_file.h"

#include <zlib.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

// PNG stores its numbers with the most significant byte first.
void PutBE(std::vector<uint8_t> &out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back((uint8_t)(v >> shift));
}

// A chunk: length, type, data, and the CRC over type and data.
void PutChunk(std::vector<uint8_t> &out, const char type[4], const std::vector<uint8_t> &data)
{
    PutBE(out, (uint32_t)data.size());
    // Marks where the type begins, which keeps the length field out of the CRC.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, &out[start], (uInt)(out.size() - start));
    PutBE(out, (uint32_t)crc);
}

}  // namespace

bool WritePng(const std::string &path, const Picture &p, std::string *error)
{
    // Every row starts with filter type 0: the pictures are mostly flat
    // colour, which deflate packs well enough without prediction.
    size_t row_bytes = (size_t)p.width * 3;
    std::vector<uint8_t> raw;
    // One extra byte a row for the filter type: a width of 100 takes 301 bytes.
    raw.reserve((row_bytes + 1) * p.height);
    for (int y = 0; y < p.height; y++) {
        raw.push_back(0);
        raw.insert(raw.end(), p.rgb.begin() + (std::ptrdiff_t)(y * row_bytes),
                   p.rgb.begin() + (std::ptrdiff_t)((y + 1) * row_bytes));
    }
    // Goes in as the buffer's worst-case capacity and comes back from compress2 as the length
    // used, hence the resize below.
    uLongf packed_size = compressBound((uLong)raw.size());
    std::vector<uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), (uLong)raw.size(), 6) != Z_OK) {
        *error = path + ": compression failed";
        return false;
    }
    packed.resize(packed_size);

    std::vector<uint8_t> ihdr;
    PutBE(ihdr, (uint32_t)p.width);
    PutBE(ihdr, (uint32_t)p.height);
    const uint8_t rest[] = {8, 2, 0, 0, 0};  // depth, RGB, deflate, filter set 0, no interlace
    ihdr.insert(ihdr.end(), rest, rest + sizeof rest);

    static const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> file(signature, signature + sizeof signature);
    PutChunk(file, "IHDR", ihdr);
    PutChunk(file, "IDAT", packed);
    PutChunk(file, "IEND", {});

    FILE *f = fopen(path.c_str(), "wb");
    bool ok = f && fwrite(file.data(), 1, file.size(), f) == file.size();
    // Closing flushes buffered bytes, so a full disk may show up only here.
    if (f && fclose(f) != 0)
        ok = false;
    if (!ok)
        *error = path + ": cannot write";
    return ok;
}
