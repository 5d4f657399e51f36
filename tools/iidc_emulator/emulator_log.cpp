// The test log named by LUMICOR_EMULATOR_LOG (see emulator.h), kept as the
// webcam emulator keeps its own.
#include "tools/iidc_emulator/emulator.h"

#include "tools/emulator_log.h"

void EmuLog(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    EmulatorLogLine(fmt, ap);
    va_end(ap);
}
