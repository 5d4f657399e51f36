// The camera's address space: its config ROM and its IIDC command registers.
//
// libdc1394 reads the config ROM a quadlet at a time from 0x400 until a read
// fails, so the ROM ends where reads start to stall. The command registers
// follow the IIDC register map: inquiry registers say what the camera can
// do, control registers hold what it does. Its modes and rates are its
// profile's (camera_profiles.cpp; Format 7 in format7_registers.cpp); every
// profile has brightness, auto exposure, shutter and gain with ranges (auto
// exposure, shutter and gain power up automatic, as many cameras' do) and a
// trigger that is present and stays off.
#include "tools/iidc_emulator/emulator.h"

#include <stdlib.h>
#include <string.h>

namespace {

const uint32_t kRomStart = 0x400;
const uint32_t kCommandSize = 0x1000;

// Feature register slots (0x500 + 4i inquiry, 0x800 + 4i control) and their
// bits in FEATURE_HI_INQ.
enum { kBrightness = 0, kAutoExposure = 1, kShutter = 7, kGain = 8, kTrigger = 12 };

const uint32_t kPresence = 0x80000000u;
const uint32_t kReadOutInq = 0x08000000u, kOnOffInq = 0x04000000u;
const uint32_t kAutoInq = 0x02000000u, kManualInq = 0x01000000u;
const uint32_t kOnOff = 0x02000000u, kAuto = 0x01000000u;

uint32_t Inquiry(uint32_t flags, uint32_t min, uint32_t max) {
    return kPresence | flags | (min << 12) | max;
}

struct Feature {
    int slot;
    uint32_t inquiry;
    uint32_t initial;  // control register at power-up
};

const Feature kFeatures[] = {
    {kBrightness, Inquiry(kReadOutInq | kManualInq, 0, 255), kPresence | kOnOff | 0},
    {kAutoExposure, Inquiry(kReadOutInq | kOnOffInq | kAutoInq | kManualInq, 0, 255),
     kPresence | kOnOff | kAuto | 128},
    {kShutter, Inquiry(kReadOutInq | kAutoInq | kManualInq, 1, 4095),
     kPresence | kOnOff | kAuto | 533},
    {kGain, Inquiry(kReadOutInq | kAutoInq | kManualInq, 16, 64), kPresence | kOnOff | kAuto | 16},
    // Trigger mode 0 from source 0 is listed, and the trigger can be
    // switched off but not on: this camera only free-runs.
    {kTrigger, kPresence | kReadOutInq | kOnOffInq | 0x00800000u | 0x00008000u, kPresence},
};
const int kFeatureCount = sizeof kFeatures / sizeof kFeatures[0];

// Rate codes 0..7 in frames per second.
const double kRates[8] = {1.875, 3.75, 7.5, 15, 30, 60, 120, 240};

struct Registers {
    uint32_t frameRate, videoMode, videoFormat, isoData, power, isoEnable;
    uint32_t feature[32];
} regs;
bool regsReady;

void Reset() {
    memset(&regs, 0, sizeof regs);
    const EmuProfile *p = EmuProfileNow();
    regs.frameRate = p->powerRate << 29;
    regs.videoMode = p->powerMode << 29;
    regs.videoFormat = p->powerFormat << 29;
    Format7Reset();
    regs.isoData = 2u << 24;     // channel 0, S400
    regs.power = 0x80000000u;
    for (int i = 0; i < kFeatureCount; i++) regs.feature[kFeatures[i].slot] = kFeatures[i].initial;
    // As another program may have left it: waiting for a trigger that
    // never comes. Only at power-up; a reset brings the defaults back.
    if (!regsReady && EmuFaultSetting()->kind == kEmuTrigger) regs.feature[kTrigger] |= kOnOff;
    regsReady = true;
}

// A feature's inquiry register. The shutter's top can be lowered with
// LUMICOR_EMULATOR_SHUTTER_MAX, as some cameras' are, for tests of a
// program that must keep its value within range.
uint32_t InquiryOf(const Feature *f) {
    if (f->slot != kShutter) return f->inquiry;
    const char *text = getenv("LUMICOR_EMULATOR_SHUTTER_MAX");
    unsigned long max = text && *text ? strtoul(text, nullptr, 10) : 0;
    if (max < 1 || max > 4095) return f->inquiry;
    return (f->inquiry & ~0xfffu) | (uint32_t)max;
}

const Feature *FeatureAt(int slot) {
    for (int i = 0; i < kFeatureCount; i++)
        if (kFeatures[i].slot == slot) return &kFeatures[i];
    return nullptr;
}

// ---- config ROM ----

// The CRC of IEEE 1212 directories and the bus info block (CRC-16, x^16 +
// x^12 + x^5 + 1), a nibble at a time.
uint16_t Crc16(const uint32_t *q, int n) {
    uint32_t crc = 0;
    for (int i = 0; i < n; i++) {
        for (int shift = 28; shift >= 0; shift -= 4) {
            uint32_t sum = ((crc >> 12) ^ (q[i] >> shift)) & 0xf;
            crc = (crc << 4) ^ (sum << 12) ^ (sum << 5) ^ sum;
        }
        crc &= 0xffff;
    }
    return (uint16_t)crc;
}

uint32_t rom[64];
int romQuads;

// A block (directory or leaf) of n quadlets after its header at rom[at].
void Seal(int at, int n) { rom[at] = ((uint32_t)n << 16) | Crc16(rom + at + 1, n); }

int TextLeaf(int at, const char *text) {
    int chars = (int)strlen(text) + 1, quads = (chars + 3) / 4;
    rom[at + 1] = 0;  // textual descriptor, minimal ASCII
    rom[at + 2] = 0;
    for (int i = 0; i < quads * 4; i++) {
        uint32_t c = i < chars - 1 ? (uint8_t)text[i] : 0;
        rom[at + 3 + i / 4] |= c << (24 - 8 * (i % 4));
    }
    Seal(at, 2 + quads);
    return at + 3 + quads;
}

// Directory entries point forward in quadlets from their own place.
uint32_t Offset(int key, int from, int to) { return ((uint32_t)key << 24) | (uint32_t)(to - from); }

void BuildRom() {
    memset(rom, 0, sizeof rom);
    const uint32_t vendor = 0x00B09D;  // Point Grey's company id
    rom[1] = 0x31333934;              // "1394"
    rom[2] = 0x20FF8002;              // isochronous capable, max_rec 512 bytes, S400
    rom[3] = (vendor << 8) | 0x01;    // GUID
    rom[4] = 0x4C554D01;
    // Root directory at 5: vendor, node capabilities, unit directory.
    rom[6] = 0x03000000 | vendor;
    rom[7] = 0x0C0083C0;
    rom[8] = Offset(0xD1, 8, 9);
    Seal(5, 3);
    // Unit directory at 9: IIDC, version 1.30, model, dependent directory.
    rom[10] = 0x1200A02D;
    rom[11] = 0x13000102;
    rom[12] = 0x17002000;
    rom[13] = Offset(0xD4, 13, 14);
    Seal(9, 4);
    // Unit dependent directory at 14: command registers, vendor and model
    // names, and for IIDC 1.31 the sub-version (1 in its high nibble).
    int entries = EmuProfileNow()->iidc131 ? 4 : 3;
    int vendorLeaf = 15 + entries;
    rom[15] = 0x40000000 | (uint32_t)(kEmuCommandBase / 4);
    rom[16] = Offset(0x81, 16, vendorLeaf);
    int modelLeaf = TextLeaf(vendorLeaf, "Lumicor");
    rom[17] = Offset(0x82, 17, modelLeaf);
    if (entries == 4) rom[18] = 0x38000010;
    romQuads = TextLeaf(modelLeaf, "Emulated IIDC camera");
    Seal(14, entries);
    // The bus info block's CRC covers the whole ROM.
    rom[0] = (4u << 24) | ((uint32_t)(romQuads - 1) << 16) | Crc16(rom + 1, romQuads - 1);
}

// ---- command registers ----

// The gain register's value is sixteenths of the sensor's factor: its
// range 16..64 is gain 1..4.
const double kGainStepsPerFactor = 16.0;

void GainToSensor() {
    uint32_t reg = regs.feature[kGain];
    StreamSetGain((reg & 0xfff) / kGainStepsPerFactor, (reg & kAuto) != 0);
}

// In automatic mode the camera moves the value itself, and reading the
// register tells where it is.
uint32_t GainRegister() {
    uint32_t reg = regs.feature[kGain];
    double gain = StreamGain();
    if (!(reg & kAuto) || gain <= 0) return reg;
    uint32_t value = (uint32_t)(gain * kGainStepsPerFactor + 0.5);
    return (reg & ~0xfffu) | value;
}


// Bit 31 - n for each n in the low byte of a mask.
uint32_t Inq(unsigned bits) {
    uint32_t q = 0;
    for (int n = 0; n < 8; n++)
        if (bits & (1u << n)) q |= 0x80000000u >> n;
    return q;
}

unsigned ModeBits(const EmuProfile *p, unsigned format) {
    unsigned bits = 0;
    for (unsigned m = 0; m < 8; m++)
        if (EmuHasMode(p, format, m)) bits |= 1u << m;
    return bits;
}

int ReadCommand(uint32_t r, uint32_t *q) {
    *q = 0;
    const EmuProfile *p = EmuProfileNow();
    if (r == 0x100) *q = Inq((EmuHasFormat(p, 0) ? 1u : 0) | (EmuHasFormat(p, 7) ? 0x80u : 0));
    else if (r >= 0x180 && r < 0x1A0) *q = Inq(ModeBits(p, (r - 0x180) / 4));
    else if (r >= 0x200 && r < 0x220) *q = Inq(p->format0[(r - 0x200) / 4].rates);
    else if (r >= 0x2E0 && r < 0x300) {
        unsigned m = (r - 0x2E0) / 4;
        if (EmuHasMode(p, 7, m)) *q = (uint32_t)(kEmuFormat7Base + 0x100 * m) / 4;
    }
    else if (r == 0x400) *q = 0x00008000u;  // power switchable; no one-shot, no 1394b
    else if (r == 0x404) {
        for (int i = 0; i < kFeatureCount; i++) *q |= 0x80000000u >> kFeatures[i].slot;
    } else if (r >= 0x500 && r < 0x580) {
        const Feature *f = FeatureAt((r - 0x500) / 4);
        *q = f ? InquiryOf(f) : 0;
    } else if (r == 0x600) *q = regs.frameRate;
    else if (r == 0x604) *q = regs.videoMode;
    else if (r == 0x608) *q = regs.videoFormat;
    else if (r == 0x60C) *q = regs.isoData;
    else if (r == 0x610) *q = regs.power;
    else if (r == 0x614) *q = regs.isoEnable;
    else if (r == 0x800 + 4 * kGain) *q = GainRegister();
    else if (r >= 0x800 && r < 0x880) *q = regs.feature[(r - 0x800) / 4];
    // Everything else in the block is reserved or absent and reads zero.
    return 0;
}

uint32_t Clamp(uint32_t v, uint32_t lo, uint32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

void WriteFeature(const Feature *f, uint32_t q) {
    uint32_t &reg = regs.feature[f->slot];
    // The trigger can be switched off, and nothing else in it changes.
    if (f->slot == kTrigger) {
        if (!(q & kOnOff)) reg &= ~kOnOff;
        return;
    }
    uint32_t min = (f->inquiry >> 12) & 0xfff, max = InquiryOf(f) & 0xfff;
    // A mode the feature cannot take is ignored, as cameras do.
    bool wantAuto = (q & kAuto) != 0;
    bool isAuto = wantAuto ? (f->inquiry & kAutoInq) != 0 : (f->inquiry & kManualInq) == 0;
    uint32_t v = (reg & ~(kAuto | 0xfffu)) | (isAuto ? kAuto : 0);
    // A host leaving automatic mode reads the register first and writes
    // back the value the camera reached, as libdc1394 does.
    v |= Clamp(q & 0xfff, min, max);
    reg = v;
    if (f->slot == kGain) GainToSensor();
}

// A combination the camera does not offer sends nothing.
void Stream() {
    uint32_t format = regs.videoFormat >> 29, mode = regs.videoMode >> 29, rate = regs.frameRate >> 29;
    const EmuProfile *p = EmuProfileNow();
    if (!(regs.power >> 31) || !EmuHasMode(p, format, mode)) return;
    EmuFrameLayout l;
    memset(&l, 0, sizeof l);
    if (format == 7) {
        if (!Format7Layout(mode, &l)) return;
    } else {
        const EmuFixedMode &m = p->format0[mode];
        if (!(m.rates & (1u << rate))) return;
        l.sensorW = l.width = m.width;
        l.sensorH = l.height = m.height;
        l.pixels = m.pixels;
        l.fps = kRates[rate];
        l.frameBytes = (long long)m.width * m.height * (m.pixels == kEmuUyvy ? 2 : 1);
    }
    StreamStart(&l, regs.feature[kShutter] & 0xfff);
    GainToSensor();
}

// Whether the camera offers what a write of the format, mode or rate
// register would put it in, with the others as they are.
bool Offers(uint32_t r, uint32_t q) {
    const EmuProfile *p = EmuProfileNow();
    unsigned format = regs.videoFormat >> 29, mode = regs.videoMode >> 29, v = q >> 29;
    if (r == 0x608) return EmuHasFormat(p, v);
    if (r == 0x604) return EmuHasMode(p, format, v);
    // Format 7's rate comes from its packet size; the register means nothing there.
    if (format == 7) return true;
    return EmuHasMode(p, format, mode) && (p->format0[mode].rates & (1u << v));
}

int WriteCommand(uint32_t r, uint32_t q) {
    bool video = r == 0x600 || r == 0x604 || r == 0x608;
    if (video && !Offers(r, q)) {
        int behaviour = EmuUnofferedSetting();
        if (behaviour == kEmuRefuses) return -1;
        if (behaviour == kEmuIgnores) {
            EmuLog("write 0x%x 0x%08x ignored", r, q);
            return 0;
        }
    }
    if (r == 0x000) {
        if (q >> 31) {
            StreamStop();
            Reset();
        }
    } else if (r == 0x600) regs.frameRate = q & 0xE0000000u;
    else if (r == 0x604) regs.videoMode = q & 0xE0000000u;
    else if (r == 0x608) regs.videoFormat = q & 0xE0000000u;
    else if (r == 0x60C) regs.isoData = q & 0xF3000000u;
    else if (r == 0x610) {
        regs.power = q & 0x80000000u;
        if (!regs.power) {
            StreamStop();
            regs.isoEnable = 0;
        }
    } else if (r == 0x614) {
        uint32_t on = q & 0x80000000u;
        if (on && !regs.isoEnable) {
            regs.isoEnable = on;
            Stream();
        } else if (!on && regs.isoEnable) {
            regs.isoEnable = 0;
            StreamStop();
        }
    } else if (r >= 0x800 && r < 0x880) {
        if (const Feature *f = FeatureAt((r - 0x800) / 4)) WriteFeature(f, q);
    }
    // Writes to inquiry and reserved registers are taken and change nothing.
    EmuLog("write 0x%x 0x%08x", r, q);
    return 0;
}

}  // namespace

int IidcRead(uint32_t offset, uint32_t *q) {
    if (!regsReady) Reset();
    if (!romQuads) BuildRom();
    if (offset >= kRomStart && offset < kRomStart + 4 * (uint32_t)romQuads && offset % 4 == 0) {
        *q = rom[(offset - kRomStart) / 4];
        return 0;
    }
    if (offset >= kEmuCommandBase && offset < kEmuCommandBase + kCommandSize && offset % 4 == 0)
        return ReadCommand(offset - (uint32_t)kEmuCommandBase, q);
    return Format7Read(offset, q);
}

int IidcWrite(uint32_t offset, uint32_t q) {
    if (!regsReady) Reset();
    if (offset >= kEmuCommandBase && offset < kEmuCommandBase + kCommandSize && offset % 4 == 0)
        return WriteCommand(offset - (uint32_t)kEmuCommandBase, q);
    return Format7Write(offset, q);
}

bool IidcTriggerOn(void) {
    if (!regsReady) Reset();
    return (regs.feature[kTrigger] & kOnOff) != 0;
}

void IidcReleased(void) {
    StreamStop();
    regs.isoEnable = 0;
}
