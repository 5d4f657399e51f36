#include "tools/demo_picture/report.h"

#include "tools/demo_picture/font.h"
#include "tools/demo_picture/report_header.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdlib>
#include <string>

const Rgb kHalfColour[2] = {{40, 120, 255}, {255, 140, 0}};
// none, pass, fail, unchecked, equal
const Rgb kCheckColour[5] = {{48, 48, 48}, {40, 200, 70}, {230, 30, 30}, {150, 150, 150},
                             {110, 170, 220}};

const Rgb kReportBackground = {48, 48, 48};
const Rgb kReportText = {235, 235, 235};

namespace {

enum {
    MARGIN = 16,
    GAP = 8,
    SMALL = 1,                             // text scale of tile captions
    BIG = 2,                               // text scale of headings
    CAPTION = GLYPH_H * BIG + 8,           // a heading and the gap below it
    TILE_CAPTION = GLYPH_H * SMALL + 4,    // a tile's caption line
    ROW_H = 6,                             // one frame's row in the timing strip
    LIVE_SIDE = 128,
    TICK_SPACING = 80,                     // the least room a tick's label takes on the axis
    HEADER_GAP = 6,                        // between the header's lines
};

// The most pixels a report may have (192 MB of RGB): frames far larger than
// the program's 320 x 240 would make one beyond what a viewer shows anyway.
const long long kMaxReportPixels = 64LL << 20;

const Rgb kBackground = kReportBackground;
const Rgb kText = kReportText;
const Rgb kStamp = {255, 255, 255};
const Rgb kAxis = {120, 120, 120};

// The part of a half that the camera sees. The program draws each 512 x 512
// half at one pattern pixel per unit of a projection as large as the frame
// (320 x 240 units over the whole window), anchored at the window's bottom
// left; the camera frames the whole window. So a frame shows the half's
// bottom-left frame-sized corner, pixel for pixel. Half 0 is the file's
// lower half.
Picture HalfAsCameraSees(const Picture &pattern, int half, int fw, int fh)
{
    int hh = pattern.height / 2;
    int bottom = half ? hh : pattern.height;  // one past the half's last file row
    Picture p = MakePicture(fw, fh, kBackground);
    for (int y = 0; y < fh; y++) {
        int py = bottom - fh + y;
        if (py < bottom - hh)
            continue;  // a frame taller than the half: the rest of the window is clear
        int w = std::min(fw, pattern.width);
        const uint8_t *s = &pattern.rgb[(size_t)py * pattern.width * 3];
        std::copy(s, s + (size_t)w * 3, &p.rgb[(size_t)y * fw * 3]);
    }
    return p;
}

// pic decimated by step inside a border of colour, its outer corner at
// (x, y); returns where the image itself went.
void Framed(Picture &dst, const Picture &pic, int x, int y, int step, Rgb colour, int *ix,
            int *iy)
{
    int w = (pic.width + step - 1) / step, h = (pic.height + step - 1) / step;
    FillRect(dst, x, y, w + 2 * REPORT_BORDER, h + 2 * REPORT_BORDER, colour);
    *ix = x + REPORT_BORDER;
    *iy = y + REPORT_BORDER;
    Blit(dst, pic, *ix, *iy, step);
}

// Seconds between ticks on an axis of span_us microseconds that is width
// pixels wide: 0.5, 1, 2, 5, 10, 20, 50, ... s, the first that leaves each
// label its room, so the ticks are bounded by the axis, whatever the times.
double TickSeconds(double span_us, int width)
{
    int most = std::max(1, width / TICK_SPACING);
    double step = 0.5;
    for (int i = 0; span_us / 1e6 / step > most && i < 64; i++)
        step *= i % 3 == 2 ? 2.5 : 2;
    return step;
}

std::string Upper(const char *s)
{
    std::string u(s);
    for (char &c : u)
        c = (char)toupper((unsigned char)c);
    return u;
}

}  // namespace

bool MakeReport(const ReportInput &in, FILE *layout, Picture *report, std::string *error)
{
    int n = (int)in.frames.size();
    int fw = in.frames[0].width, fh = in.frames[0].height;
    int tw = (fw + REPORT_STEP - 1) / REPORT_STEP, th = (fh + REPORT_STEP - 1) / REPORT_STEP;
    int cell_w = tw + 2 * REPORT_BORDER;
    int cell_h = TILE_CAPTION + th + 2 * REPORT_BORDER + 2 + REPORT_BAR + GAP;
    int rows = (n + REPORT_COLUMNS - 1) / REPORT_COLUMNS;

    std::vector<HeaderLine> header = ReportHeaderLines(in.facts, in.timing, n);
    int header_h = 0;
    for (const HeaderLine &l : header)
        header_h += GLYPH_H * l.scale + HEADER_GAP;
    int top = MARGIN + header_h + GAP;  // where the headings of the parts go

    static const char *const kHalvesNote[] = {"EACH HALF OF THE PATTERN FILE, CUT AS",
                                              "THE CAMERA FRAMES THE WINDOW: WHAT A",
                                              "FRAME TAKEN UNDER IT SHOULD SHOW"};
    static const char *const kLiveNote[] = {"ON A SIM OR EMULATED CAMERA: THE WINDOW",
                                            "FILMING ITSELF, SO NESTED, DARKER SQUARES"};
    static const char *const kAxisNote[] = {
        "TIME 0: THE START OF THE CAPTURE (\"CAPTURANDO IMAGENS...\"), ON THE CAMERA'S CLOCK.",
        "THE FIRST FRAMES OF A PROCESS'S FIRST RECORDING STAND APART: THE PROGRAM TOOK THEM WHILE IT "
        "MEASURED THE RIG (HOW LONG A HALF TAKES TO REACH THE CAMERA), A FEW CAMERA FRAMES APART.",
        "LATER FRAMES FOLLOW ONE OR TWO CAMERA PERIODS APART; A FRAME TAKEN AGAIN SITS LATER THAN ITS ROW'S "
        "NEIGHBOURS."};
    const int notes = (int)(sizeof kHalvesNote / sizeof *kHalvesNote);
    const int live_notes = (int)(sizeof kLiveNote / sizeof *kLiveNote);
    const int axis_notes = (int)(sizeof kAxisNote / sizeof *kAxisNote);

    int left_w = std::max(cell_w, 40 * GLYPH_ADVANCE * SMALL);
    int sheet_x = MARGIN + left_w + 2 * MARGIN;
    int sheet_y = top + CAPTION;
    long long width = sheet_x + (long long)REPORT_COLUMNS * (cell_w + GAP) - GAP + MARGIN;
    long long sheet_bottom = sheet_y + (long long)rows * cell_h;
    long long left_bottom = sheet_y + notes * (TILE_CAPTION + 2) + GAP +
                            2 * (TILE_CAPTION + th + 2 * REPORT_BORDER + GAP) + 5 * (TILE_CAPTION + 2) +
                            (in.live.width ? (3 + live_notes) * TILE_CAPTION + LIVE_SIDE + 2 * REPORT_BORDER : 0);
    long long strip_y = std::max(sheet_bottom, left_bottom) + MARGIN;
    long long strip_h = CAPTION + (long long)n * ROW_H + 3 * TILE_CAPTION + axis_notes * (TILE_CAPTION + 2);
    long long height = strip_y + strip_h + MARGIN;
    if (width * height > kMaxReportPixels) {
        *error = "frames of " + std::to_string(fw) + " x " + std::to_string(fh) + " make a report of " +
                 std::to_string(width) + " x " + std::to_string(height) +
                 " pixels, more than the report draws";
        return false;
    }

    Picture s = MakePicture((int)width, (int)height, kBackground);

    // The header: what was recorded, on which camera, and the verdict.
    int y = MARGIN;
    for (size_t i = 0; i < header.size(); i++) {
        DrawText(s, MARGIN, y, header[i].text, header[i].scale, header[i].colour);
        fprintf(layout, "header %zu %d %d %d\n", i, MARGIN, y, header[i].scale);
        y += GLYPH_H * header[i].scale + HEADER_GAP;
    }

    // The halves, as a frame taken under each should show them, at the frames' scale.
    DrawText(s, MARGIN, top, "EXPECTED PICTURES", BIG, kText);
    y = sheet_y;
    for (const char *line : kHalvesNote) {
        DrawText(s, MARGIN, y, line, SMALL, kText);
        y += TILE_CAPTION + 2;
    }
    y += GAP;
    for (int half = 0; half < 2; half++) {
        DrawText(s, MARGIN, y, half ? "HALF 1: UPPER OF THE PATTERN" : "HALF 0: LOWER OF THE PATTERN",
                 SMALL, kHalfColour[half]);
        int ix, iy;
        Framed(s, HalfAsCameraSees(in.pattern, half, fw, fh), MARGIN, y + TILE_CAPTION, REPORT_STEP,
               kHalfColour[half], &ix, &iy);
        fprintf(layout, "half %d %d %d %d %d\n", half, ix, iy, tw, th);
        y += TILE_CAPTION + th + 2 * REPORT_BORDER + GAP;
    }

    // The legend of the marks.
    DrawText(s, MARGIN, y, "BORDER: THE HALF A FRAME WAS TAKEN UNDER", SMALL, kText);
    y += TILE_CAPTION + 2;
    DrawText(s, MARGIN, y, "BAR BELOW IT: THE PROGRAM CHECK", SMALL, kText);
    y += TILE_CAPTION + 2;
    for (FrameCheck c : {CHECK_PASS, CHECK_FAIL, CHECK_UNCHECKED, CHECK_EQUAL}) {
        FillRect(s, MARGIN, y, 16, GLYPH_H, kCheckColour[c]);
        DrawText(s, MARGIN + 22, y, CheckName(c), SMALL, kText);
        y += TILE_CAPTION + 2;
    }

    if (in.live.width) {
        y += TILE_CAPTION;
        DrawText(s, MARGIN, y, "LIVE VIEW BEFORE THE RECORDING:", SMALL, kText);
        // A camera that films the window sees the window showing its own
        // picture, smaller each time round; say so, or the tile looks broken.
        for (int i = 0; i < live_notes; i++)
            DrawText(s, MARGIN, y + (1 + i) * TILE_CAPTION, kLiveNote[i], SMALL, kText);
        int step = std::max(1, (std::max(in.live.width, in.live.height) + LIVE_SIDE - 1) / LIVE_SIDE);
        int ix, iy;
        Framed(s, in.live, MARGIN, y + (2 + live_notes) * TILE_CAPTION, step, kAxis, &ix, &iy);
        fprintf(layout, "live %d %d %d %d\n", ix, iy, (in.live.width + step - 1) / step,
                (in.live.height + step - 1) / step);
    }

    // The contact sheet.
    DrawText(s, sheet_x, top, "INPUT.AVI: ALL " + std::to_string(n) + " FRAMES AT HALF SIZE", BIG,
             kText);
    for (int k = 0; k < n; k++) {
        const FrameTiming &t = in.timing[k];
        int x = sheet_x + (k % REPORT_COLUMNS) * (cell_w + GAP);
        int cy = sheet_y + (k / REPORT_COLUMNS) * cell_h;
        std::string caption = std::to_string(k) + " H" + std::to_string(t.half);
        if (t.check != CHECK_ABSENT)
            caption += " " + Upper(CheckName(t.check));
        DrawText(s, x, cy, caption, SMALL, t.check == CHECK_FAIL ? kCheckColour[CHECK_FAIL] : kText);
        int ix, iy;
        Framed(s, in.frames[k], x, cy + TILE_CAPTION, REPORT_STEP, kHalfColour[t.half], &ix, &iy);
        fprintf(layout, "frame %d half %d check %s %d %d %d %d\n", k, t.half, CheckName(t.check), ix,
                iy, tw, th);
        int bar_y = iy + th + REPORT_BORDER + 2;
        FillRect(s, x, bar_y, cell_w, REPORT_BAR, kCheckColour[t.check]);
        fprintf(layout, "mark %d %d %d %d %d\n", k, x, bar_y, cell_w, REPORT_BAR);
    }

    // The timing strip: one row a frame, from its half's sending to its
    // stamp, on an axis from the capture's start (0) to the last time.
    // Times are bounded by the timing file's reader; the arithmetic is in
    // doubles all the same, so no value can overflow it.
    double t0 = 0, t1 = 1;
    bool any = false;
    for (int k = 0; k < n; k++)
        if (in.timing[k].timed) {
            t0 = std::min({t0, (double)in.timing[k].sent_us, (double)in.timing[k].stamp_us});
            t1 = std::max({t1, (double)in.timing[k].sent_us, (double)in.timing[k].stamp_us});
            any = true;
        }
    int sy = (int)strip_y;
    DrawText(s, MARGIN, sy, "TIMING: HALF SENT (COLOURED TICK) TO FRAME STAMPED (WHITE), ONE ROW A FRAME",
             BIG, kText);
    int axis_x = MARGIN + 4 * GLYPH_ADVANCE * SMALL, axis_w = (int)width - MARGIN - axis_x - 4;
    int rows_y = sy + CAPTION;
    auto X = [&](double us) {
        double x = (us - t0) * (axis_w - 1) / (t1 - t0);
        return axis_x + (int)std::lround(std::clamp(x, 0.0, (double)(axis_w - 1)));
    };
    if (!any)
        DrawText(s, axis_x, rows_y, "THE TIMING FILE HOLDS NO TIMES", SMALL, kText);
    for (int k = 0; k < n && any; k++) {
        const FrameTiming &t = in.timing[k];
        int ry = rows_y + k * ROW_H;
        if (k % 10 == 0)
            DrawText(s, MARGIN, ry, std::to_string(k), SMALL, kText);
        if (!t.timed)
            continue;
        int sx = X((double)t.sent_us), tx = X((double)t.stamp_us);
        FillRect(s, std::min(sx, tx), ry + ROW_H / 2 - 1, std::abs(tx - sx) + 1, 1, kAxis);
        FillRect(s, sx - 1, ry, 3, ROW_H - 1, kHalfColour[t.half]);
        FillRect(s, tx - 1, ry + 1, 3, ROW_H - 3, kStamp);
        fprintf(layout, "timing %d %d %d %d\n", k, sx, tx, ry + 2);
    }
    int axis_y = rows_y + n * ROW_H + 2;
    FillRect(s, axis_x, axis_y, axis_w, 1, kAxis);
    if (any) {
        // Ticks labelled in seconds, as many as the axis has room for.
        double step = TickSeconds(t1 - t0, axis_w);
        for (long long i = (long long)std::ceil(t0 / 1e6 / step); i * step * 1e6 <= t1; i++) {
            double us = i * step * 1e6;
            FillRect(s, X(us), axis_y, 1, 4, kAxis);
            char label[32];
            snprintf(label, sizeof label, step < 1 ? "%.1f S" : "%.0f S", us / 1e6);
            DrawText(s, X(us), axis_y + 6, label, SMALL, kText);
        }
    }
    y = axis_y + 6 + 2 * TILE_CAPTION;
    for (const char *line : kAxisNote) {
        DrawText(s, MARGIN, y, line, SMALL, kText);
        y += TILE_CAPTION + 2;
    }
    *report = std::move(s);
    return true;
}
