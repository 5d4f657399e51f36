// A recording whose frame store cannot be had: one clear line, nothing
// recorded, nothing loaded, no file touched, and the program goes on.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "camera/camera.h"
#include "pattern/pattern.h"
#include "record/record.h"
#include "tests/support/capture_stdout.h"

TEST(RecordSequenceTest, FrameStoreThatCannotBeAllocatedStopsBeforeAnythingElse)
{
    char dir[] = "/tmp/lumicor-record-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    char *previous = getcwd(NULL, 0);
    ASSERT_EQ(chdir(dir), 0);

    // A camera that publishes the largest frame it can: 60 of them do not
    // even fit in a size, and one does not fit in the address space.
    Camera.width = INT_MAX;
    Camera.height = INT_MAX;
    StdoutCapture capture;
    RecordSequence();
    std::string printed = capture.Finish();

    EXPECT_EQ(printed, "Error allocating memory for the frames.\n");
    EXPECT_EQ(PatternImage, nullptr);  // the pattern was never loaded
    EXPECT_EQ(VideoFile, nullptr);
    struct stat st;
    EXPECT_NE(stat("input.avi", &st), 0);

    ASSERT_EQ(chdir(previous), 0);
    free(previous);
    rmdir(dir);
}
