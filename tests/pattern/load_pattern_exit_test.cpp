// A recording cannot start without its pattern: LoadPattern ends the process.
#include "pattern/pattern.h"

#include "ppm_cases.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <unistd.h>

namespace {

TEST(LoadPatternDeathTest, MissingFileSaysSoAndExitsWithOne) {
    ScratchDir dir;  // holds no telapeq.ppm
    // The reader speaks on standard output; send it where the death test
    // looks. Its message comes first, then the line that names the file,
    // looked for in the working folder.
    std::string named = "The pattern file " + std::filesystem::canonical(dir.path()).string() +
                        "/telapeq.ppm cannot be opened: No such file or directory.\n";
    EXPECT_EXIT(
        {
            WorkingDir cwd(dir.path());
            dup2(STDERR_FILENO, STDOUT_FILENO);
            LoadPattern();
        },
        ::testing::ExitedWithCode(1), ::testing::Eq(std::string(kNotFound) + named));
}

TEST(LoadPatternDeathTest, UnreadableFileExitsAfterTheReadersMessageOnly) {
    ScratchDir dir;
    dir.Write("telapeq.ppm", "P6\n512 1024\n255\n");
    EXPECT_EXIT(
        {
            WorkingDir cwd(dir.path());
            dup2(STDERR_FILENO, STDOUT_FILENO);
            LoadPattern();
        },
        ::testing::ExitedWithCode(1), ::testing::Eq(std::string(kTruncated)));
}

}  // namespace
