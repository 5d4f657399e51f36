// With a display the bitmap header records the X server's resolution. Each
// case runs a private Xvfb told its resolution, so the expected values are
// worked out by hand: pixels per inch over 0.0254 m, truncated (96 gives
// 3779.5..., so 3779; 150 gives 5905.5..., so 5905).
#include "platform/imaging/imaging.h"
#include "tests/imaging/avi_test_support.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

// An Xvfb of its own at `dpi`, stopped when this goes; display is empty
// when it did not start.
struct PrivateXvfb {
    pid_t pid = -1;
    int readEnd = -1;
    std::string display;

    explicit PrivateXvfb(int dpi) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            // 5 x dpi pixels square: exactly 127 mm (5 inches) each way,
            // so the server's whole millimetres give back the dpi exactly.
            std::string d = std::to_string(dpi), fd = std::to_string(fds[1]);
            std::string screen = std::to_string(5 * dpi) + "x" + std::to_string(5 * dpi) + "x24";
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-dpi",
                   d.c_str(), "-nolisten", "tcp", (char *)nullptr);
            _exit(127);
        }
        close(fds[1]);
        // Xvfb writes the number, then the newline, in writes of their own:
        // read to the newline and keep the pipe open while it runs, or its
        // second write fails and it dies.
        readEnd = fds[0];
        char c;
        std::string number;
        while (read(readEnd, &c, 1) == 1 && c != '\n') number += c;
        if (!number.empty()) display = ":" + number;
    }
    ~PrivateXvfb() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (readEnd >= 0) close(readEnd);
    }
};

TEST(DisplayResolution, PelsPerMetreFollowTheXServersResolution)
{
    const struct {
        int dpi;
        int64_t pelsPerMetre;
    } cases[] = {{96, 3779}, {150, 5905}, {72, 2834}, {300, 11811}};
    ImgFormatRegisterAVI();
    ScratchDir scratch;
    for (const auto &c : cases) {
        PrivateXvfb x(c.dpi);
        ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
        EnvOverride env("DISPLAY", x.display.c_str());
        std::string path = scratch.Path("dpi.avi");
        ASSERT_EQ(WriteRecording(path, 4, 2, 1), IMG_ERR_NONE);
        int64_t across = 0, down = 0;
        ASSERT_TRUE(ReadPelsPerMeter(path, &across, &down));
        EXPECT_EQ(across, c.pelsPerMetre) << c.dpi << " dpi";
        EXPECT_EQ(down, c.pelsPerMetre) << c.dpi << " dpi";
    }
}

}  // namespace
