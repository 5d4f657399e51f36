/*
 * Ties each pixel format code to its name and sample layout in one constant table, and answers
 * lookups in it. Row order is the preference order: a row's index is its rank, so moving a row can
 * change the format a camera runs in. Lookups scan from the top and hand out pointers into the
 * table, which last for the whole run and must not be freed.
 */
#include "platform/camera_driver/aravis/aravis_formats.h"

#include <string.h>

namespace {

const ArvSamples RG = ARV_SAMPLES_BAYER_RG, GR = ARV_SAMPLES_BAYER_GR, GB = ARV_SAMPLES_BAYER_GB,
                 BG = ARV_SAMPLES_BAYER_BG, MONO = ARV_SAMPLES_MONO;
const ArvPacking BYTES = ARV_PACKING_BYTES, LSB16 = ARV_PACKING_LSB16, GIGE = ARV_PACKING_GIGE,
                 PFNC = ARV_PACKING_PFNC;

// The last number in a row is the sample's significant bits, not its storage: BayerRG12 has 12
// bits in two bytes, BayerRG12p the same 12 in one and a half. Codes and names must stay unique,
// since the first match wins.
const ArvFormat kFormats[] = {
    {0x02180014, "RGB8", {ARV_SAMPLES_RGB, BYTES, 8}},
    {0x02180015, "BGR8", {ARV_SAMPLES_BGR, BYTES, 8}},
    {0x01080009, "BayerRG8", {RG, BYTES, 8}},
    {0x01080008, "BayerGR8", {GR, BYTES, 8}},
    {0x0108000A, "BayerGB8", {GB, BYTES, 8}},
    {0x0108000B, "BayerBG8", {BG, BYTES, 8}},
    {0x02100032, "YUV422_8", {ARV_SAMPLES_YUYV, BYTES, 8}},
    {0x0210001F, "YUV422_8_UYVY", {ARV_SAMPLES_UYVY, BYTES, 8}},
    {0x01080001, "Mono8", {MONO, BYTES, 8}},
    // 1.25 bytes a pixel
    {0x010A0058, "BayerRG10p", {RG, PFNC, 10}},
    {0x010A0056, "BayerGR10p", {GR, PFNC, 10}},
    {0x010A0054, "BayerGB10p", {GB, PFNC, 10}},
    {0x010A0052, "BayerBG10p", {BG, PFNC, 10}},
    // 1.5
    {0x010C0027, "BayerRG10Packed", {RG, GIGE, 10}},
    {0x010C0026, "BayerGR10Packed", {GR, GIGE, 10}},
    {0x010C0028, "BayerGB10Packed", {GB, GIGE, 10}},
    {0x010C0029, "BayerBG10Packed", {BG, GIGE, 10}},
    {0x010C0059, "BayerRG12p", {RG, PFNC, 12}},
    {0x010C0057, "BayerGR12p", {GR, PFNC, 12}},
    {0x010C0055, "BayerGB12p", {GB, PFNC, 12}},
    {0x010C0053, "BayerBG12p", {BG, PFNC, 12}},
    {0x010C002B, "BayerRG12Packed", {RG, GIGE, 12}},
    {0x010C002A, "BayerGR12Packed", {GR, GIGE, 12}},
    {0x010C002C, "BayerGB12Packed", {GB, GIGE, 12}},
    {0x010C002D, "BayerBG12Packed", {BG, GIGE, 12}},
    // 2
    {0x0110000D, "BayerRG10", {RG, LSB16, 10}},
    {0x0110000C, "BayerGR10", {GR, LSB16, 10}},
    {0x0110000E, "BayerGB10", {GB, LSB16, 10}},
    {0x0110000F, "BayerBG10", {BG, LSB16, 10}},
    {0x01100011, "BayerRG12", {RG, LSB16, 12}},
    {0x01100010, "BayerGR12", {GR, LSB16, 12}},
    {0x01100012, "BayerGB12", {GB, LSB16, 12}},
    {0x01100013, "BayerBG12", {BG, LSB16, 12}},
    {0x0110002F, "BayerRG16", {RG, LSB16, 16}},
    {0x0110002E, "BayerGR16", {GR, LSB16, 16}},
    {0x01100030, "BayerGB16", {GB, LSB16, 16}},
    {0x01100031, "BayerBG16", {BG, LSB16, 16}},
    {0x010A0046, "Mono10p", {MONO, PFNC, 10}},
    {0x010C0004, "Mono10Packed", {MONO, GIGE, 10}},
    {0x010C0047, "Mono12p", {MONO, PFNC, 12}},
    {0x010C0006, "Mono12Packed", {MONO, GIGE, 12}},
    {0x01100003, "Mono10", {MONO, LSB16, 10}},
    {0x01100005, "Mono12", {MONO, LSB16, 12}},
    {0x01100007, "Mono16", {MONO, LSB16, 16}},
};

// Taken from the table, so a new row needs no count changed.
const int kCount = sizeof kFormats / sizeof kFormats[0];

}  // namespace

const ArvFormat *ArvFormatsPreferred(int *count)
{
    *count = kCount;
    return kFormats;
}

// The index is the rank: RGB8 gives 0, BayerRG8 gives 2. The -1 for an unknown code would sort
// ahead of RGB8, so a caller comparing ranks must drop unknown codes first, as ArvPickFormat does.
int ArvFormatRank(unsigned code)
{
    for (int i = 0; i < kCount; i++)
        if (kFormats[i].code == code)
            return i;
    return -1;
}

const ArvFormat *ArvFormatOfCode(unsigned code)
{
    int i = ArvFormatRank(code);
    return i < 0 ? nullptr : &kFormats[i];
}

const ArvFormat *ArvFormatNamed(const char *name)
{
    // A null name matches no row and ends in null. The match is exact, case included.
    for (int i = 0; i < kCount; i++)
        if (name && strcmp(kFormats[i].name, name) == 0)
            return &kFormats[i];
    return nullptr;
}
