#include "tools/demo_picture/report.h"

#include "tools/demo_picture/font.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

const Rgb kHalfColour[2] = {{40, 120, 255}, {255, 140, 0}};
// none, pass, fail, unchecked, equal
const Rgb kCheckColour[5] = {{48, 48, 48}, {40, 200, 70}, {230, 30, 30}, {150, 150, 150},
                             {110, 170, 220}};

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
};

const Rgb kBackground = {48, 48, 48};
const Rgb kText = {235, 235, 235};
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

std::string Upper(const char *s)
{
    std::string u(s);
    for (char &c : u)
        c = (char)toupper((unsigned char)c);
    return u;
}

}  // namespace

Picture MakeReport(const ReportInput &in, FILE *layout)
{
    int n = (int)in.frames.size();
    int fw = in.frames[0].width, fh = in.frames[0].height;
    int tw = (fw + REPORT_STEP - 1) / REPORT_STEP, th = (fh + REPORT_STEP - 1) / REPORT_STEP;
    int cell_w = tw + 2 * REPORT_BORDER;
    int cell_h = TILE_CAPTION + th + 2 * REPORT_BORDER + 2 + REPORT_BAR + GAP;
    int rows = (n + REPORT_COLUMNS - 1) / REPORT_COLUMNS;

    int left_w = std::max(cell_w, 40 * GLYPH_ADVANCE * SMALL);
    int sheet_x = MARGIN + left_w + 2 * MARGIN;
    int sheet_y = MARGIN + CAPTION;
    int width = sheet_x + REPORT_COLUMNS * (cell_w + GAP) - GAP + MARGIN;
    int sheet_bottom = sheet_y + rows * cell_h;
    int left_bottom = sheet_y + 2 * (TILE_CAPTION + th + 2 * REPORT_BORDER + GAP) + 5 * (TILE_CAPTION + 2) +
                      (in.live.width ? 3 * TILE_CAPTION + LIVE_SIDE + 2 * REPORT_BORDER : 0);
    int strip_y = std::max(sheet_bottom, left_bottom) + MARGIN;
    int strip_h = CAPTION + n * ROW_H + 3 * TILE_CAPTION;
    int height = strip_y + strip_h + MARGIN;

    Picture s = MakePicture(width, height, kBackground);

    // The halves, as the camera saw them, at the frames' scale.
    DrawText(s, MARGIN, MARGIN, "HALVES AS SHOWN", BIG, kText);
    int y = sheet_y;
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
        // picture, which stays black; say so, or the tile looks broken.
        size_t dark = 0;
        for (size_t i = 0; i < in.live.rgb.size(); i += 3)
            dark += std::max({in.live.rgb[i], in.live.rgb[i + 1], in.live.rgb[i + 2]}) < 32;
        if (dark * 100 > in.live.rgb.size() / 3 * 95)
            DrawText(s, MARGIN, y + TILE_CAPTION, "BLACK: THE CAMERA FILMS ITS OWN WINDOW", SMALL,
                     kText);
        int step = std::max(1, (std::max(in.live.width, in.live.height) + LIVE_SIDE - 1) / LIVE_SIDE);
        int ix, iy;
        Framed(s, in.live, MARGIN, y + 2 * TILE_CAPTION, step, kAxis, &ix, &iy);
        fprintf(layout, "live %d %d %d %d\n", ix, iy, (in.live.width + step - 1) / step,
                (in.live.height + step - 1) / step);
    }

    // The contact sheet.
    DrawText(s, sheet_x, MARGIN,
             "INPUT.AVI: ALL " + std::to_string(n) + " FRAMES AT HALF SIZE", BIG, kText);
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

    // The timing strip: one row a frame, from its half's sending to its stamp.
    long long t0 = 0, t1 = 1;
    bool any = false;
    for (int k = 0; k < n; k++)
        if (in.timing[k].timed) {
            long long lo = std::min(in.timing[k].sent_us, in.timing[k].stamp_us);
            long long hi = std::max(in.timing[k].sent_us, in.timing[k].stamp_us);
            t0 = any ? std::min(t0, lo) : lo;
            t1 = any ? std::max(t1, hi) : std::max(hi, lo + 1);
            any = true;
        }
    DrawText(s, MARGIN, strip_y,
             "TIMING: HALF SENT (COLOURED TICK) TO FRAME STAMPED (WHITE), ONE ROW A FRAME", BIG, kText);
    int axis_x = MARGIN + 4 * GLYPH_ADVANCE * SMALL, axis_w = width - MARGIN - axis_x - 4;
    int rows_y = strip_y + CAPTION;
    auto X = [&](long long us) { return axis_x + (int)((us - t0) * (axis_w - 1) / (t1 - t0)); };
    if (!any)
        DrawText(s, axis_x, rows_y, "THE TIMING FILE HOLDS NO TIMES", SMALL, kText);
    for (int k = 0; k < n && any; k++) {
        const FrameTiming &t = in.timing[k];
        int ry = rows_y + k * ROW_H;
        if (k % 10 == 0)
            DrawText(s, MARGIN, ry, std::to_string(k), SMALL, kText);
        if (!t.timed)
            continue;
        int sx = X(t.sent_us), tx = X(t.stamp_us);
        FillRect(s, std::min(sx, tx), ry + ROW_H / 2 - 1, std::abs(tx - sx) + 1, 1, kAxis);
        FillRect(s, sx - 1, ry, 3, ROW_H - 1, kHalfColour[t.half]);
        FillRect(s, tx - 1, ry + 1, 3, ROW_H - 3, kStamp);
        fprintf(layout, "timing %d %d %d %d\n", k, sx, tx, ry + 2);
    }
    int axis_y = rows_y + n * ROW_H + 2;
    FillRect(s, axis_x, axis_y, axis_w, 1, kAxis);
    if (any) {
        // A tick every 0.5 s of the capture, labelled in seconds.
        for (long long us = (t0 / 500000) * 500000; us <= t1; us += 500000) {
            if (us < t0)
                continue;
            FillRect(s, X(us), axis_y, 1, 4, kAxis);
            char label[32];
            snprintf(label, sizeof label, "%.1f S", us / 1e6);
            DrawText(s, X(us), axis_y + 6, label, SMALL, kText);
        }
    }
    return s;
}
