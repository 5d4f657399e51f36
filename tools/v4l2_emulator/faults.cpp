// The faults a test gives the webcam, read once from LUMICOR_SIM_FAULT (see
// webcam.h): another program streaming from it, or its cable pulled.
#include "tools/v4l2_emulator/webcam.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

enum { kNone, kBusy, kUnplugTimed, kUnplugFile };

struct Fault {
    int kind = kNone;
    int64_t afterNs = 0;
    char file[256] = "";
};

int64_t startedNs = -1;
bool gone;

Fault Read() {
    Fault f;
    const char *text = getenv("LUMICOR_SIM_FAULT");
    if (!text || !*text) return f;
    if (strcmp(text, "busy") == 0) {
        f.kind = kBusy;
        return f;
    }
    if (strncmp(text, "unplug:/", 8) == 0 && strlen(text + 7) < sizeof f.file) {
        f.kind = kUnplugFile;
        strcpy(f.file, text + 7);
        return f;
    }
    char *end = nullptr;
    double s = strncmp(text, "unplug:", 7) == 0 && text[7] ? strtod(text + 7, &end) : -1;
    if (end && !*end && s >= 0 && s < 1e6) {
        f.kind = kUnplugTimed;
        f.afterNs = (int64_t)(s * 1e9);
        return f;
    }
    // A test that asks for a fault the camera cannot play must not pass
    // with a healthy camera.
    fprintf(stderr, "LUMICOR_SIM_FAULT: the emulated webcam has no fault \"%s\"\n", text);
    _exit(2);
}

const Fault &Setting() {
    static const Fault f = Read();
    return f;
}

}  // namespace

bool FaultBusy(void) { return Setting().kind == kBusy; }

void FaultStreamStarted(int64_t nowNs) {
    if (startedNs < 0) startedNs = nowNs;
}

bool FaultGone(int64_t nowNs) {
    if (gone) return true;
    const Fault &f = Setting();
    if (f.kind == kUnplugTimed) gone = startedNs >= 0 && nowNs >= startedNs + f.afterNs;
    if (f.kind == kUnplugFile) gone = access(f.file, F_OK) == 0;
    if (gone) WebcamLog("unplugged");
    return gone;
}

bool WebcamGone(void) { return gone; }
