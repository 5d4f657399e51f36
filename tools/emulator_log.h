// The log both emulated cameras keep for tests: LUMICOR_EMULATOR_LOG names
// the file, one line per event. Each emulator builds this file in.
#ifndef LUMICOR_EMULATOR_LOG_H
#define LUMICOR_EMULATOR_LOG_H

#include <stdarg.h>

// Appends one line. The file is opened per line, so that a test may point
// the setting at a new file between cases, and every line is on disk
// before the call that made it returns. Lines are cut at 158 characters.
void EmulatorLogLine(const char *fmt, va_list ap);

#endif
