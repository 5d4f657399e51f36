// Format 7 (scalable image) modes, as the IIDC register map lays them out:
// V_CSR_INQ_7_n (command register 0x2E0 + 4n) gives the quadlet offset of
// mode n's block, here kEmuFormat7Base + 0x100 * n, and in it:
//   0x000 MAX_IMAGE_SIZE_INQ   0x004 UNIT_SIZE_INQ      0x008 IMAGE_POSITION
//   0x00C IMAGE_SIZE           0x010 COLOR_CODING_ID    0x014 COLOR_CODING_INQ
//   0x034 PIXEL_NUMBER_INQ     0x038/0x03C TOTAL_BYTES_HI/LO_INQ
//   0x040 PACKET_PARA_INQ      0x044 BYTE_PER_PACKET    0x048 PACKET_PER_FRAME_INQ
//   0x04C UNIT_POSITION_INQ    0x054 DATA_DEPTH_INQ     0x058 COLOR_FILTER_ID
//   0x07C VALUE_SETTING
// One packet goes out per 125 us isochronous cycle, so the packet size sets
// the rate: frames/s = 8000 / packets per frame. The packets of a frame
// carry its bytes and then padding to a whole packet.
#include "tools/iidc_emulator/emulator.h"

#include <string.h>

namespace {

const uint32_t kUnitW = 8, kUnitH = 2, kUnitX = 2, kUnitY = 2;
const uint32_t kPacketUnit = 4, kPacketMax = 4096;  // S400's largest isochronous payload
const uint32_t kFilterGbrg = 1;                     // COLOR_FILTER_ID: 0 RGGB, 1 GBRG, ...
const uint32_t kCodingRaw8 = 9;                     // COLOR_CODING_ID; Mono8 is 0
const uint32_t kValuePresent = 0x80000000u, kErrorRegion = 0x00800000u,
               kErrorPacket = 0x00400000u;

struct ModeState {
    uint32_t left, top, width, height, coding, packet;
    uint32_t errors;  // VALUE_SETTING's error flags since the last setting
} modes[8];

const EmuFormat7Mode *Offered(unsigned mode) {
    const EmuProfile *p = EmuProfileNow();
    return EmuHasMode(p, 7, mode) ? &p->format7[mode] : nullptr;
}

bool RegionOk(const EmuFormat7Mode *o, const ModeState &s) {
    return s.width > 0 && s.height > 0 && s.width % kUnitW == 0 && s.height % kUnitH == 0 &&
           s.left % kUnitX == 0 && s.top % kUnitY == 0 && s.left + s.width <= (uint32_t)o->maxW &&
           s.top + s.height <= (uint32_t)o->maxH && (o->codings & (0x80000000u >> s.coding));
}

bool PacketOk(const ModeState &s) {
    return s.packet >= kPacketUnit && s.packet <= kPacketMax && s.packet % kPacketUnit == 0;
}

long long ImageBytes(const ModeState &s) { return (long long)s.width * s.height; }  // 8-bit codings

uint32_t PacketsPerFrame(const ModeState &s) {
    if (!PacketOk(s)) return 0;
    return (uint32_t)((ImageBytes(s) + s.packet - 1) / s.packet);
}

uint32_t Pair(uint32_t hi, uint32_t lo) { return (hi << 16) | (lo & 0xffff); }

// The mode and register a block offset falls in; false outside every block.
bool Locate(uint32_t offset, unsigned *mode, uint32_t *reg) {
    if (offset < kEmuFormat7Base || offset >= kEmuFormat7Base + kEmuFormat7Size || offset % 4)
        return false;
    *mode = (offset - kEmuFormat7Base) / 0x100;
    *reg = (offset - kEmuFormat7Base) % 0x100;
    return Offered(*mode) != nullptr;
}

}  // namespace

void Format7Reset(void) {
    memset(modes, 0, sizeof modes);
    for (unsigned m = 0; m < 8; m++) {
        const EmuFormat7Mode *o = Offered(m);
        if (!o) continue;
        // Powers up on its whole image in RAW8 at its largest packets.
        modes[m].width = (uint32_t)o->maxW;
        modes[m].height = (uint32_t)o->maxH;
        modes[m].coding = kCodingRaw8;
        modes[m].packet = kPacketMax;
    }
}

int Format7Read(uint32_t offset, uint32_t *q) {
    unsigned m;
    uint32_t r;
    if (!Locate(offset, &m, &r)) return -1;
    const EmuFormat7Mode *o = Offered(m);
    const ModeState &s = modes[m];
    uint32_t packets = PacketsPerFrame(s);
    long long total = (long long)packets * s.packet;
    switch (r) {
    case 0x000: *q = Pair((uint32_t)o->maxW, (uint32_t)o->maxH); break;
    case 0x004: *q = Pair(kUnitW, kUnitH); break;
    case 0x008: *q = Pair(s.left, s.top); break;
    case 0x00C: *q = Pair(s.width, s.height); break;
    case 0x010: *q = s.coding << 24; break;
    case 0x014: *q = o->codings; break;
    case 0x034: *q = s.width * s.height; break;
    case 0x038: *q = (uint32_t)(total >> 32); break;
    case 0x03C: *q = (uint32_t)total; break;
    case 0x040: *q = Pair(kPacketUnit, kPacketMax); break;
    case 0x044: *q = Pair(s.packet, 0); break;  // no recommended size
    case 0x048: *q = packets; break;
    case 0x04C: *q = Pair(kUnitX, kUnitY); break;
    case 0x054: *q = 8u << 24; break;
    case 0x058: *q = s.coding == kCodingRaw8 ? kFilterGbrg << 24 : 0; break;
    case 0x07C: *q = kValuePresent | s.errors; break;
    default: *q = 0;  // FRAME_INTERVAL_INQ and reserved: not given
    }
    return 0;
}

int Format7Write(uint32_t offset, uint32_t q) {
    unsigned m;
    uint32_t r;
    if (!Locate(offset, &m, &r)) return -1;
    ModeState &s = modes[m];
    switch (r) {
    case 0x008: s.left = q >> 16; s.top = q & 0xffff; break;
    case 0x00C: s.width = q >> 16; s.height = q & 0xffff; break;
    case 0x010: s.coding = q >> 24; break;
    case 0x044: s.packet = q >> 16; break;
    case 0x07C:
        // The IIDC 1.30 handshake: the camera checks what was written and
        // clears the setting bit at once, flagging what it cannot run.
        if (q & 0x40000000u)
            s.errors = (RegionOk(Offered(m), s) ? 0 : kErrorRegion) | (PacketOk(s) ? 0 : kErrorPacket);
        break;
    default: break;  // inquiry registers take no writes
    }
    EmuLog("write 0x%x 0x%08x", offset - (uint32_t)kEmuCommandBase, q);
    return 0;
}

bool Format7Layout(unsigned mode, EmuFrameLayout *l) {
    const EmuFormat7Mode *o = Offered(mode);
    if (!o) return false;
    const ModeState &s = modes[mode];
    uint32_t packets = PacketsPerFrame(s);
    if (!RegionOk(o, s) || !packets) return false;
    memset(l, 0, sizeof *l);
    l->sensorW = o->maxW;
    l->sensorH = o->maxH;
    l->left = (int)s.left;
    l->top = (int)s.top;
    l->width = (int)s.width;
    l->height = (int)s.height;
    l->pixels = s.coding == kCodingRaw8 ? kEmuRaw8 : kEmuMono8;
    l->filter = (int)kFilterGbrg;
    l->fps = 8000.0 / packets;
    l->frameBytes = (long long)packets * s.packet;
    l->readoutMs = packets * 0.125;
    return true;
}
