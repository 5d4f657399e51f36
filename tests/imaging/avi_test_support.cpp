/*
 * Writes test recordings through the imaging library and takes the resulting files apart without
 * it, so that the writer is checked against separate code. A synthetic camera frame is the common
 * source: one path flips it, converts it to planes and hands it to the writer, the other computes
 * the bytes the file should hold. Files are loaded whole into memory and split into a tree of
 * chunks that carry absolute file offsets, from which header fields are then read. The rest gives
 * tests a temporary directory, a way to run outside programs, and environment changes that end
 * with their scope.
 */
#include "tests/imaging/avi_test_support.h"

#include "platform/imaging/imaging.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>

#include <filesystem>

// The caller must make sure that four bytes are there. The casts come before the shifts, so a high
// byte of 0x80 or more does not overflow a signed int.
static uint32_t Le32(const Bytes &b, size_t at)
{
    return (uint32_t)b[at] | (uint32_t)b[at + 1] << 8 | (uint32_t)b[at + 2] << 16 |
           (uint32_t)b[at + 3] << 24;
}

// Reads the chunks lying side by side in [begin, end) and calls itself for the inside of a list,
// with the list's end as the new limit, so a child cannot reach past its parent. On failure it
// stops with a message in error.
static bool WalkChunks(const Bytes &file, size_t begin, size_t end,
                       std::vector<RiffChunk> *out, std::string *error)
{
    size_t at = begin;
    while (at < end) {
        if (end - at < 8) {
            *error = "a chunk header is cut off at " + std::to_string(at);
            return false;
        }
        RiffChunk c;
        c.id.assign((const char *)&file[at], 4);
        c.size = Le32(file, at + 4);
        c.offset = at;
        c.dataOffset = at + 8;
        size_t dataEnd = at + 8 + (size_t)c.size;
        if (dataEnd > end) {
            *error = "chunk " + c.id + " at " + std::to_string(at) + " runs past its parent";
            return false;
        }
        if (c.id == "RIFF" || c.id == "LIST") {
            if (c.size < 4) {
                *error = "list at " + std::to_string(at) + " has no type";
                return false;
            }
            c.type.assign((const char *)&file[at + 8], 4);
            // The type's 4 letters count towards the list's size, but the children start after
            // them.
            c.dataOffset = at + 12;
            if (!WalkChunks(file, at + 12, dataEnd, &c.kids, error))
                return false;
        }
        out->push_back(c);
        // The pad byte is not part of the size: a chunk at 0 with 5 data bytes ends at 13, and the
        // next one starts at 14.
        at = dataEnd + (c.size & 1);  // chunks start on even offsets
    }
    return true;
}

// Bytes after the RIFF chunk make the walk fail or yield a second chunk, and an empty file yields
// none; each is an error. top is written only on success.
bool WalkRiff(const Bytes &file, RiffChunk *top, std::string *error)
{
    std::vector<RiffChunk> chunks;
    if (!WalkChunks(file, 0, file.size(), &chunks, error))
        return false;
    if (chunks.size() != 1 || chunks[0].id != "RIFF") {
        *error = "the file is not exactly one RIFF chunk";
        return false;
    }
    *top = chunks[0];
    return true;
}

std::vector<std::string> KidNames(const RiffChunk &list)
{
    std::vector<std::string> names;
    for (const RiffChunk &k : list.kids)
        names.push_back(k.id == "LIST" ? "LIST:" + k.type : k.id);
    return names;
}

// Fields are little-endian and adjacent. The chunk's size is not consulted, so callers check it
// first; at() throws only at the end of the file.
std::map<std::string, int64_t> ReadFields(const Bytes &file, const RiffChunk &chunk,
                                          const std::vector<FieldSpec> &fields)
{
    std::map<std::string, int64_t> values;
    size_t at = chunk.dataOffset;
    for (const FieldSpec &f : fields) {
        uint64_t v = 0;
        for (int i = 0; i < f.bytes; i++)
            v |= (uint64_t)file.at(at + i) << (8 * i);
        int64_t value = (int64_t)v;
        // A set top bit means a negative value: the 2-byte 0xFFFE is 65,534, less 65,536 gives -2.
        if (f.isSigned && (v >> (8 * f.bytes - 1)) & 1)
            value -= (int64_t)1 << (8 * f.bytes);
        values[f.name] = value;
        at += f.bytes;
    }
    return values;
}

// Packs the letters as a little-endian read of the file would give them: "00db" becomes
// 0x62643030. code needs at least four characters.
uint32_t FourCC(const char *code)
{
    return (uint32_t)(unsigned char)code[0] | (uint32_t)(unsigned char)code[1] << 8 |
           (uint32_t)(unsigned char)code[2] << 16 | (uint32_t)(unsigned char)code[3] << 24;
}

// Top row first, red, green, blue. Each channel follows a different formula and wraps at 256, so
// swapped channels, flipped rows or mixed-up frames show: x = 2, y = 1 in frame 1 gives 9, 4, 14.
Bytes CameraFrame(int width, int height, int frame)
{
    Bytes b((size_t)width * height * 3);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            unsigned char *p = &b[((size_t)y * width + x) * 3];
            p[0] = (unsigned char)(x + 7 * frame);
            p[1] = (unsigned char)(3 * y + frame);
            p[2] = (unsigned char)((x ^ y) + 11 * frame);
        }
    return b;
}

// Returns the first error met, but carries on to the close so that the file is released in any
// case.
int WriteRecording(const std::string &path, int width, int height, int frames)
{
    ImgFormatRegisterAVI();  // as the program's start-up does; a repeat replaces it
    int err = -1;
    ImgFile *file = ImgFileNew(path.c_str(), "AVI", &err);
    if (!file)
        return err;
    int first = ImgFileSetCompression(file, "NONE");
    int code = ImgFileWriteImageInfo(file, width, height, IMG_RGB, IMG_BYTE);
    if (first == IMG_ERR_NONE)
        first = code;

    ImgImage *image = ImgImageCreate(width, height, IMG_RGB, IMG_BYTE);
    size_t rowBytes = (size_t)width * 3;
    Bytes flipped((size_t)height * rowBytes);
    for (int k = 0; k < frames && image; k++) {
        Bytes camera = CameraFrame(width, height, k);
        // The writer takes the bottom row first, so row 0 of flipped is the camera's last row.
        for (int y = 0; y < height; y++)
            memcpy(&flipped[(size_t)y * rowBytes], &camera[(size_t)(height - 1 - y) * rowBytes],
                   rowBytes);
        ImgConvertPacking(flipped.data(), image->data, width, height, 3, IMG_BYTE, 1);
        code = ImgFileWriteImageData(file, image->data);
        if (first == IMG_ERR_NONE)
            first = code;
    }
    ImgImageDestroy(image);
    code = ImgFileClose(file);
    if (first == IMG_ERR_NONE)
        first = code;
    return first;
}

// Works out the stored frame without the library: rows bottom-up, red and blue exchanged, and each
// row padded with the zeros that out starts with. At width 322 the stride is 969 / 4 * 4 = 968.
Bytes StoredFrame(const Bytes &camera, int width, int height)
{
    size_t stride = ((size_t)width * 3 + 3) / 4 * 4;
    Bytes out((size_t)height * stride, 0);
    for (int r = 0; r < height; r++)
        for (int x = 0; x < width; x++) {
            const unsigned char *src = &camera[((size_t)(height - 1 - r) * width + x) * 3];
            unsigned char *dst = &out[(size_t)r * stride + (size_t)x * 3];
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    return out;
}

// A file that cannot be opened gives an empty result, which WalkRiff then rejects.
Bytes ReadFile(const std::string &path)
{
    Bytes b;
    FILE *fp = fopen(path.c_str(), "rb");
    if (!fp)
        return b;
    unsigned char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, fp)) > 0)
        b.insert(b.end(), buf, buf + n);
    fclose(fp);
    return b;
}

bool ReadPelsPerMeter(const std::string &path, int64_t *x, int64_t *y)
{
    Bytes file = ReadFile(path);
    RiffChunk riff;
    std::string error;
    if (!WalkRiff(file, &riff, &error) || riff.kids.empty() || riff.kids[0].kids.size() < 2)
        return false;
    const RiffChunk &strl = riff.kids[0].kids[1];
    // The list below needs 32 bytes; requiring the full 40-byte header keeps its reads within the
    // chunk. x and y stay untouched on failure.
    if (strl.kids.size() < 2 || strl.kids[1].id != "strf" || strl.kids[1].size < 40)
        return false;
    auto f = ReadFields(file, strl.kids[1],
                        {{"biSize", 4, false}, {"biWidth", 4, true}, {"biHeight", 4, true},
                         {"biPlanes", 2, false}, {"biBitCount", 2, false},
                         {"biCompression", 4, false}, {"biSizeImage", 4, false},
                         {"biXPelsPerMeter", 4, true}, {"biYPelsPerMeter", 4, true}});
    *x = f["biXPelsPerMeter"];
    *y = f["biYPelsPerMeter"];
    return true;
}

ScratchDir::ScratchDir()
{
    const char *tmp = getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/lumicor-imaging-XXXXXX";
    // mkdtemp() overwrites the X's in place, so it needs a writable copy with its own terminator.
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back('\0');
    if (mkdtemp(name.data()))
        dir = name.data();
}

ScratchDir::~ScratchDir()
{
    if (!dir.empty()) {
        std::error_code ignored;
        // The error_code form reports a failed removal instead of throwing out of a destructor.
        std::filesystem::remove_all(dir, ignored);
    }
}

// Returns standard output only. status is the exit code, or -1 if the command could not be started
// or was ended by a signal.
std::string RunCommand(const std::string &command, int *status)
{
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (!p) {
        *status = -1;
        return out;
    }
    char buf[65536];
    size_t n;
    // Appending by length keeps zero bytes, which raw video contains. Reading to the end before
    // pclose() lets the command finish its output.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    int raw = pclose(p);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

// A null value unsets the variable. The old value is copied before the change, since setenv() may
// invalidate what getenv() returned.
EnvOverride::EnvOverride(const char *variable, const char *value) : name(variable)
{
    const char *old = getenv(variable);
    hadValue = old != NULL;
    if (old)
        oldValue = old;
    if (value)
        setenv(variable, value, 1);
    else
        unsetenv(variable);
}

// hadValue tells a variable that was unset from one that was empty, so each gets its former state
// back.
EnvOverride::~EnvOverride()
{
    if (hadValue)
        setenv(name.c_str(), oldValue.c_str(), 1);
    else
        unsetenv(name.c_str());
}
