// The faults a test can give the camera, read once from LUMICOR_SIM_FAULT
// (see emulator.h). Times count from the moment the host switches the
// stream on (ISO_EN), as a camera's own troubles would. Also which camera
// it is (LUMICOR_EMULATOR_PROFILE) and how it takes writes of what it does
// not offer (LUMICOR_EMULATOR_UNOFFERED).
#include "tools/iidc_emulator/emulator.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

EmuFault fault;
bool settingRead;
int64_t startedNs = -1;   // the stream's last switching on
bool unplugged;           // once gone, the device stays gone

// "name" or "name:S" with S seconds, a decimal number >= 0.
bool Parse(const char *text, const char *name, bool timed, double *seconds) {
    size_t n = strlen(name);
    if (strncmp(text, name, n) != 0) return false;
    if (!timed) return text[n] == 0;
    if (text[n] != ':' || !text[n + 1]) return false;
    char *end = nullptr;
    double s = strtod(text + n + 1, &end);
    if (*end || !(s >= 0) || s > 1e6) return false;
    *seconds = s;
    return true;
}

}  // namespace

const EmuFault *EmuFaultSetting(void) {
    if (settingRead) return &fault;
    settingRead = true;
    const char *text = getenv("LUMICOR_SIM_FAULT");
    if (!text || !*text) return &fault;
    double s = 0;
    if (Parse(text, "stall", true, &s)) fault.kind = kEmuStall;
    else if (Parse(text, "unplug", true, &s)) fault.kind = kEmuUnplug;
    else if (Parse(text, "corrupt", true, &s)) fault.kind = kEmuCorrupt;
    else if (Parse(text, "trigger", false, &s)) fault.kind = kEmuTrigger;
    else if (Parse(text, "nostart", false, &s)) fault.kind = kEmuNoStart;
    else if (Parse(text, "wakeup", true, &s)) fault.kind = kEmuWakeup;
    else if (Parse(text, "starve", true, &s)) fault.kind = kEmuStarve;
    else {
        // A test that asks for a fault the camera cannot play must not
        // pass with a healthy camera.
        fprintf(stderr, "LUMICOR_SIM_FAULT: unknown fault \"%s\"\n", text);
        _exit(2);
    }
    fault.afterNs = (int64_t)(s * 1e9);
    return &fault;
}

// A named choice from an environment variable, read once; unset or empty
// is the first name. A name the camera does not know ends the process, so
// a test cannot pass on a camera it did not ask for.
static int Choice(const char *variable, const char *const *names, int count) {
    const char *text = getenv(variable);
    if (!text || !*text) return 0;
    for (int i = 0; i < count; i++)
        if (strcmp(text, names[i]) == 0) return i;
    fprintf(stderr, "%s: unknown value \"%s\"\n", variable, text);
    _exit(2);
}

int EmuProfileSetting(void) {
    static const char *const kNames[] = {"default", "mono640", "mode1at60", "format7"};
    static int profile = Choice("LUMICOR_EMULATOR_PROFILE", kNames, 4);
    return profile;
}

int EmuUnofferedSetting(void) {
    static const char *const kNames[] = {"stores", "ignores", "refuses"};
    static int behaviour = Choice("LUMICOR_EMULATOR_UNOFFERED", kNames, 3);
    return behaviour;
}

void EmuFaultStreamStarted(int64_t nowNs) { startedNs = nowNs; }

int64_t EmuFaultAtNs(int kind) {
    const EmuFault *f = EmuFaultSetting();
    if (f->kind != kind || startedNs < 0) return -1;
    return startedNs + f->afterNs;
}

bool EmuGone(int64_t nowNs) {
    if (!unplugged) {
        int64_t at = EmuFaultAtNs(kEmuUnplug);
        unplugged = at >= 0 && nowNs >= at;
    }
    return unplugged;
}
