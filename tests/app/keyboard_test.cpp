// Keyboard dispatch over every character code, with GLUT's redisplay request
// and the recording command replaced by counters.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <GL/glut.h>

#include "app/keyboard.h"
#include "camera/camera.h"
#include "record/feed/camera_feed.h"
#include "record/record.h"
#include "tests/support/capture_stdout.h"

static int Redraws;
static int Recordings;
// Display rate reads, and how many recordings had started by the last one.
static int RateReads, RecordingsAtRateRead;
static std::string TypedDuringRecording;

extern "C" void glutPostRedisplay(void) { Redraws++; }
void CameraFeedReadDisplayRate(void)
{
    RateReads++;
    RecordingsAtRateRead = Recordings;
}
// Keys that arrive while the recording runs, as its waits would serve them.
void RecordSequence(void)
{
    Recordings++;
    for (char key : TypedDuringRecording)
        Keyboard((unsigned char)key, 0, 0);
}

namespace {

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Redraws = 0;
        Recordings = 0;
        RateReads = RecordingsAtRateRead = 0;
        memset(ProcessingFlags, 0, sizeof ProcessingFlags);
    }
    std::string Press(unsigned char key)
    {
        StdoutCapture capture;
        Keyboard(key, 17, 23);
        return capture.Finish();
    }
};

TEST_F(KeyboardTest, EveryUnnamedCodeRequestsARedrawAndNothingElse)
{
    // An int counter, because an unsigned char would wrap from 255 to 0 and the loop would never
    // end.
    for (int code = 0; code < 256; code++) {
        unsigned char key = (unsigned char)code;
        // The thirteen codes with a meaning of their own are left out; Esc would also end the test
        // process.
        bool named = key == 27 || key == ' ' || key == 'v' || (key >= '0' && key <= '9');
        if (named)
            continue;
        int before = Redraws;
        EXPECT_EQ(Press(key), "") << "code " << code;
        EXPECT_EQ(Redraws, before + 1) << "code " << code;
    }
    EXPECT_EQ(Recordings, 0);
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(ProcessingFlags[i], 0);
}

TEST_F(KeyboardTest, KeysDuringARecordingDoNothing)
{
    TypedDuringRecording = "v1x0 v";
    EXPECT_EQ(Press('v'), "");
    TypedDuringRecording.clear();
    EXPECT_EQ(Recordings, 1);
    // The rate is read once, before the recording, not for the v typed during it.
    EXPECT_EQ(RateReads, 1);
    EXPECT_EQ(RecordingsAtRateRead, 0);
    EXPECT_EQ(Redraws, 0);
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(ProcessingFlags[i], 0);
    // Once it is over, keys act again.
    EXPECT_EQ(Press('1'), "Processing 1 activated. \n");
    EXPECT_EQ(Press('x'), "");
    EXPECT_EQ(Redraws, 1);
}

TEST_F(KeyboardTest, SpaceAndVRequestNoRedraw)
{
    EXPECT_EQ(Press(' '), "");
    EXPECT_EQ(Recordings, 0);
    EXPECT_EQ(Press('v'), "");
    EXPECT_EQ(Recordings, 1);
    EXPECT_EQ(Redraws, 0);
}

TEST_F(KeyboardTest, DigitsToggleTheirOwnFlagWithMessages)
{
    for (unsigned char d = '1'; d <= '9'; d++) {
        std::string on = std::string("Processing ") + (char)d + " activated. \n";
        std::string off = std::string("Processing ") + (char)d + " deactivated. \n";
        EXPECT_EQ(Press(d), on);
        EXPECT_EQ(ProcessingFlags[d - '1'], 1);
        // The other eight flags must stay 0, which catches a digit mapped to the wrong index.
        for (int i = 0; i < 9; i++) {
            if (i != d - '1') {
                EXPECT_EQ(ProcessingFlags[i], 0) << "key " << d << " flag " << i;
            }
        }
        EXPECT_EQ(Press(d), off);
        EXPECT_EQ(ProcessingFlags[d - '1'], 0);
    }
    EXPECT_EQ(Redraws, 0);
}

TEST_F(KeyboardTest, ZeroClearsAllFlagsSilently)
{
    Press('3');
    Press('7');
    EXPECT_EQ(Press('0'), "");
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(ProcessingFlags[i], 0);
    EXPECT_EQ(Press('0'), "");  // all off already: still nothing
    // "activated" rather than "deactivated" proves that '0' had really cleared the flag set by the
    // first '3'.
    EXPECT_EQ(Press('3'), "Processing 3 activated. \n");
    EXPECT_EQ(Redraws, 0);
}

TEST_F(KeyboardTest, SpecialKeysDoNothing)
{
    for (int key : {GLUT_KEY_F1, GLUT_KEY_F12, GLUT_KEY_LEFT, GLUT_KEY_DOWN, GLUT_KEY_HOME, 0, 255}) {
        StdoutCapture capture;
        SpecialKeys(key, 0, 0);
        EXPECT_EQ(capture.Finish(), "");
    }
    EXPECT_EQ(Redraws, 0);
    EXPECT_EQ(Recordings, 0);
}

// Esc ends the process, so it runs in a child whose output comes back
// through a pipe; an exit handler reports whether the frame stores were
// already released when the process ended.
static void ReportReleased(void)
{
    printf("[released=%d]", FrameImage == NULL && DisplayBuffer == NULL);
    fflush(stdout);
}

TEST(KeyboardEscTest, PrintsReleasesAndExitsWithOne)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Text still buffered in stdout would be copied into the child by fork and turn up in the pipe
    // as well.
    fflush(stdout);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        FrameImage = ImgImageCreate(4, 4, IMG_RGB, IMG_BYTE);
        DisplayBuffer = (unsigned char *)malloc(FrameImage->size);
        // Exit handlers run inside exit(), after whatever Keyboard did before calling it, so the
        // report shows the state at the very end.
        atexit(ReportReleased);
        Keyboard(27, 0, 0);
        // _exit skips the exit handlers, so a return from Keyboard would show both as status 99
        // and as a missing report.
        _exit(99);  // Keyboard must not return
    }
    // The parent's copy of the write end must be closed, or read would never see the end of the
    // output and the loop would hang.
    close(fds[1]);
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, (size_t)n);
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status to compare.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(out, "\nTerminating...\n[released=1]");
}

}  // namespace
