// PPM files for the reader, each with what reading it must print and give.
// The reader tests run them; the fuzzer starts from them.
#ifndef LUMICOR_TESTS_PPM_CASES_H
#define LUMICOR_TESTS_PPM_CASES_H

#include <ostream>
#include <string>
#include <vector>

extern const char kNotFound[];
extern const char kNoMagic[];
extern const char kReadLineFailed[];
extern const char kHeaderCorrupt[];
extern const char kCannotAllocate[];
extern const char kTruncated[];

struct PpmCase {
    std::string name;
    std::string file;    // the whole file, byte for byte
    std::string output;  // everything the reader prints, exactly
    bool succeeds;
    int width, height;                // of the image, when it succeeds
    std::vector<unsigned char> rgba;  // its pixels, bottom row first
};

// Test output names a case instead of dumping its bytes.
inline void PrintTo(const PpmCase &c, std::ostream *out) { *out << c.name; }

// Pixel bytes in file order (top row first) that differ from pixel to pixel.
std::string RgbBytes(int width, int height, unsigned seed);

// What a reader must make of RGB rows in file order: RGBA rows, bottom row
// first, alpha 255.
std::vector<unsigned char> BottomUpRgba(const std::string &rgb, int width, int height);

std::vector<PpmCase> PpmReaderCases();

// Files read one after another in one process; each must read as if alone.
std::vector<std::vector<PpmCase>> PpmReaderSequences();

#endif
