// Writes the reader tests' files into a folder, one file each, as the
// fuzzer's starting inputs.
#include "ppm_cases.h"

#include <fstream>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>

// Flattens the single cases and the sequences into one list, then writes each case within the size
// limit to a folder that must already exist, since opening a stream creates no directories.
int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s folder max-bytes\n", argv[0]);
        return 2;
    }
    size_t maxBytes = (size_t)atol(argv[2]);
    std::vector<PpmCase> all = PpmReaderCases();
    for (const std::vector<PpmCase> &sequence : PpmReaderSequences())
        all.insert(all.end(), sequence.begin(), sequence.end());
    int written = 0;
    for (const PpmCase &c : all) {
        if (c.file.size() > maxBytes)
            continue;
        // The running number keeps file names distinct when cases share a name; skipped cases use
        // up no number.
        std::ofstream out(std::string(argv[1]) + "/" + std::to_string(written++) + "-" + c.name + ".ppm",
                          std::ios::binary);
        out.write(c.file.data(), (std::streamsize)c.file.size());
    }
    printf("%d seed files\n", written);
    return 0;
}
