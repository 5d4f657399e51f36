// Files that take their name only when complete.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "record/files/staged_file.h"
#include "tests/pattern/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as written, so contents compare exactly. A file that can't be opened
// reads as an empty string, the same as an empty one.
std::string Read(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Lists folders as well as files, so any leftover beside the target shows up as an extra name.
std::vector<std::string> Names(const fs::path &dir)
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // Directory iteration has no set order; sorting makes the list comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// Returns void because ASSERT macros need it; a failed one leaves this helper only, not the test
// that called it.
void WriteThrough(const StagedFile &f, const std::string &bytes)
{
    FILE *out = fopen(f.path, "wb");
    ASSERT_NE(out, nullptr) << f.path;
    fwrite(bytes.data(), 1, bytes.size(), out);
    // Closing flushes what stdio still buffers, so the bytes are in the file before a test commits
    // it.
    ASSERT_EQ(fclose(out), 0);
}

TEST(StagedFile, TakesTheNameOnlyOnCommit)
{
    ScratchDir dir;
    std::string target = dir.Write("input.avi", "old recording");
    StagedFile f;
    ASSERT_EQ(StagedFileOpen(&f, target.c_str()), 1);
    WriteThrough(f, "new recording");
    // Until the commit, the old file is all there is.
    EXPECT_EQ(Read(target), "old recording");
    // The new bytes are already written, yet the staged file must not be listed beside its target.
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"input.avi"});
    ASSERT_EQ(StagedFileCommit(&f), 1);
    EXPECT_EQ(Read(target), "new recording");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"input.avi"});
}

TEST(StagedFile, DiscardLeavesTheOldFileAndNothingElse)
{
    ScratchDir dir;
    std::string target = dir.Write("input.avi", "old recording");
    StagedFile f;
    ASSERT_EQ(StagedFileOpen(&f, target.c_str()), 1);
    WriteThrough(f, "half a recording");
    StagedFileDiscard(&f);
    StagedFileDiscard(&f);  // twice is harmless
    EXPECT_EQ(Read(target), "old recording");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"input.avi"});
}

TEST(StagedFile, BareNamesLandInTheWorkingFolder)
{
    ScratchDir dir;
    WorkingDir here(dir.path());
    StagedFile f;
    ASSERT_EQ(StagedFileOpen(&f, "input.avi"), 1);
    WriteThrough(f, "frames");
    ASSERT_EQ(StagedFileCommit(&f), 1);
    EXPECT_EQ(Read(dir.path() / "input.avi"), "frames");
}

TEST(StagedFile, RefusesWhatCreatingInPlaceWouldRefuse)
{
    ScratchDir dir;
    fs::create_directory(dir.path() / "input.avi");
    // Joining an empty name adds only a separator, so the third target ends in a slash.
    const std::string cases[] = {
        (dir.path() / "input.avi").string(),             // a folder in the way
        (dir.path() / "missing" / "input.avi").string(), // no such folder
        (dir.path() / "").string(),                      // no file name
    };
    for (const std::string &target : cases) {
        StagedFile f;
        EXPECT_EQ(StagedFileOpen(&f, target.c_str()), 0) << target;
        // Discard must also accept what a refused open leaves in `f`.
        StagedFileDiscard(&f);
    }
    // Only the folder made above remains: no refusal left a staged file or created `missing`.
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"input.avi"});
}

}  // namespace
