// The cameras the emulator can be (LUMICOR_EMULATOR_PROFILE, emulator.h):
// what each offers and what it powers up in. Cameras sold today rarely
// offer the 320 x 240 YUV 4:2:2 mode at 30 frames/s the program asks for;
// each profile but the default stands for one kind that does not.
#include "tools/iidc_emulator/emulator.h"

namespace {

const unsigned k7_5To30 = (1u << 2) | (1u << 3) | (1u << 4);
const unsigned k60To240 = (1u << 5) | (1u << 6) | (1u << 7);
// COLOR_CODING_INQ bits: coding id n is bit 31 - n.
const unsigned kMono8 = 0x80000000u >> 0, kRaw8 = 0x80000000u >> 9;

const EmuProfile kDefault = {
    {{0, 0, 0, 0}, {320, 240, kEmuUyvy, k7_5To30}, {0, 0, 0, 0}, {640, 480, kEmuUyvy, k7_5To30},
     {0, 0, 0, 0}, {640, 480, kEmuMono8, k7_5To30}},
    {},
    0, 1, 4, 0,
};

// A mono-only camera: 640 x 480 Mono8.
const EmuProfile kMono640 = {
    {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},
     {640, 480, kEmuMono8, k7_5To30}},
    {},
    0, 5, 4, 0,
};

// The mode the program asks for, but nothing slower than 60 frames/s.
const EmuProfile kMode1At60 = {
    {{0, 0, 0, 0}, {320, 240, kEmuUyvy, k60To240}},
    {},
    0, 1, 5, 0,
};

// Format 7 only: a Bayer sensor read whole, or binned 2 x 2.
const EmuProfile kFormat7 = {
    {},
    {{1280, 960, kRaw8 | kMono8}, {640, 480, kRaw8 | kMono8}},
    7, 0, 4, 1,
};

}  // namespace

const EmuProfile *EmuProfileNow(void) {
    switch (EmuProfileSetting()) {
    case kEmuProfileMono640: return &kMono640;
    case kEmuProfileMode1At60: return &kMode1At60;
    case kEmuProfileFormat7: return &kFormat7;
    default: return &kDefault;
    }
}

bool EmuHasFormat(const EmuProfile *p, unsigned format) {
    for (unsigned m = 0; m < 8; m++)
        if (EmuHasMode(p, format, m)) return true;
    return false;
}

bool EmuHasMode(const EmuProfile *p, unsigned format, unsigned mode) {
    if (mode >= 8) return false;
    if (format == 0) return p->format0[mode].width > 0;
    if (format == 7) return p->format7[mode].maxW > 0;
    return false;
}
