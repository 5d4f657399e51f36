// Runs code with standard output sent to a temporary file, and hands back
// exactly the bytes it printed.
#ifndef LUMICOR_TESTS_STDOUT_CAPTURE_H
#define LUMICOR_TESTS_STDOUT_CAPTURE_H

#include <functional>
#include <string>

std::string CaptureStdout(const std::function<void()> &body);

#endif
