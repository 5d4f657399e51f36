// What the emulator tests share: a fresh LUMICOR_EMULATOR_LOG per test, and
// no display, so that the camera model sees black with its moving mark.
#ifndef LUMICOR_EMULATOR_TEST_SUPPORT_H
#define LUMICOR_EMULATOR_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

class EmulatorTest : public ::testing::Test {
protected:
    std::string logPath;

    void SetUp() override {
        unsetenv("LUMICOR_CAMERA");
        unsetenv("DISPLAY");
        char path[] = "/tmp/lumicor-emulator-log-XXXXXX";
        int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        close(fd);
        logPath = path;
        setenv("LUMICOR_EMULATOR_LOG", path, 1);
    }

    void TearDown() override {
        unsetenv("LUMICOR_EMULATOR_LOG");
        unlink(logPath.c_str());
    }

    std::vector<std::string> Log() const {
        std::vector<std::string> lines;
        std::ifstream in(logPath);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

// The median gap between consecutive stamps, in ms. A host stamps frames
// when it gets them, so one starved moment makes one gap long and the next
// short; the median still shows the camera's period, where the first and
// last stamps, or any single gap, would show the machine's load.
inline double MedianGapMs(const std::vector<long long> &stampsUs) {
    std::vector<long long> gaps;
    for (size_t i = 1; i < stampsUs.size(); i++) gaps.push_back(stampsUs[i] - stampsUs[i - 1]);
    if (gaps.empty()) return 0;
    std::sort(gaps.begin(), gaps.end());
    size_t n = gaps.size();
    return (n % 2 ? gaps[n / 2] : (gaps[n / 2 - 1] + gaps[n / 2]) / 2.0) / 1000.0;
}

// Where line first appears in lines from `from` on, or -1.
inline int Find(const std::vector<std::string> &lines, const std::string &line, size_t from = 0) {
    for (size_t i = from; i < lines.size(); i++)
        if (lines[i] == line) return (int)i;
    return -1;
}

#endif
