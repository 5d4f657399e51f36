// Helpers for the imaging kit's tests: a small RIFF walker and field reader
// of our own (independent of the writer's layout code), frames with known
// content, a scratch folder, and running the ffmpeg tools.
#ifndef LUMICOR_AVI_TEST_SUPPORT_H
#define LUMICOR_AVI_TEST_SUPPORT_H

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

typedef std::vector<unsigned char> Bytes;

// One chunk of a RIFF file. For 'RIFF' and 'LIST' chunks, `type` is the list
// type and `kids` the chunks inside it.
struct RiffChunk {
    std::string id;
    uint32_t size = 0;         // ckSize as stored
    size_t offset = 0;         // of the chunk's header in the file
    size_t dataOffset = 0;     // of its data (after the list type for lists)
    std::string type;
    std::vector<RiffChunk> kids;
};

// Parses the whole file into its top chunk; `error` says what did not fit
// (a chunk running past its parent, trailing bytes, a short file).
bool WalkRiff(const Bytes &file, RiffChunk *top, std::string *error);

// The ids of a list's chunks in order, lists shown as "LIST:type".
std::vector<std::string> KidNames(const RiffChunk &list);

// Field name and width in bytes, in file order.
struct FieldSpec {
    const char *name;
    int bytes;
    bool isSigned;
};

// Reads little-endian fields from the start of a chunk's data; the map has
// every field by name. Four-byte fields are also the numbers they store.
std::map<std::string, int64_t> ReadFields(const Bytes &file, const RiffChunk &chunk,
                                          const std::vector<FieldSpec> &fields);

uint32_t FourCC(const char *code);

// A camera frame as the recording receives it: R, G, B interleaved, top row
// first, no row padding; the content depends on the frame number.
Bytes CameraFrame(int width, int height, int frame);

// Writes `frames` camera frames through the kit the way the recording does:
// each frame is turned upside down, converted to planes and written.
// Returns the first error code seen (IMG_ERR_NONE when all went through).
int WriteRecording(const std::string &path, int width, int height, int frames);

// The bytes the AVI should store for a camera frame: bottom row first,
// B, G, R per pixel, rows padded with zeros to a multiple of 4.
Bytes StoredFrame(const Bytes &camera, int width, int height);

Bytes ReadFile(const std::string &path);

// biXPelsPerMeter and biYPelsPerMeter of the first stream of an AVI file;
// false when the file has no such stream format.
bool ReadPelsPerMeter(const std::string &path, int64_t *x, int64_t *y);

// A fresh folder, removed with everything in it when the object goes.
struct ScratchDir {
    ScratchDir();
    ~ScratchDir();
    std::string Path(const char *name) const { return dir + "/" + name; }
    std::string dir;
};

// Runs a shell command; returns its standard output, and its exit status
// through `status`.
std::string RunCommand(const std::string &command, int *status);

// Sets or unsets an environment variable and puts it back when destroyed.
struct EnvOverride {
    EnvOverride(const char *name, const char *value);  // null value: unset
    ~EnvOverride();
    std::string name;
    bool hadValue;
    std::string oldValue;
};

#endif
