/*
 * Composes one picture from a live view, the two pattern halves beside it at half size, and a grid
 * of captioned frames below at full size. The sizes of all parts are worked out first, because the
 * canvas is made once and drawing clips at its edges. As each image is placed, its position and
 * size without the border go to layout, so a reader of that output can find its pixels.
 */
#include "tools/demo_picture/sheet.h"

#include "tools/demo_picture/font.h"

#include <algorithm>
#include <string>

const Rgb kHalfColour[2] = {{40, 120, 255}, {255, 140, 0}};

namespace {

enum {
    MARGIN = 16,
    TEXT_SCALE = 2,
    CAPTION = GLYPH_H * TEXT_SCALE + 8,  // a caption line and the gap below it
};

const Rgb kBackground = {48, 48, 48};
const Rgb kText = {235, 235, 235};

// Draws pic inside a border of the half's colour with its outer corner at
// (x, y), decimated by step; returns where the image itself went.
void Framed(Picture &dst, const Picture &pic, int x, int y, int step, int half, int *ix, int *iy)
{
    // Rounded up to match the pixels Blit takes: a width of 5 at step 2 gives 3.
    int w = (pic.width + step - 1) / step, h = (pic.height + step - 1) / step;
    FillRect(dst, x, y, w + 2 * SHEET_BORDER, h + 2 * SHEET_BORDER, kHalfColour[half]);
    *ix = x + SHEET_BORDER;
    *iy = y + SHEET_BORDER;
    Blit(dst, pic, *ix, *iy, step);
}

}  // namespace

Picture MakeSheet(const SheetInput &in, FILE *layout)
{
    // Limited by the shorter list as well, so every k below has both a picture and a half.
    int frames = std::min({(int)in.frames.size(), (int)in.halves.size(), (int)SHEET_FRAMES});
    // The first frame's size sets every cell, so the others are expected to share it; with no
    // frames the grid has no rows.
    int fw = frames ? in.frames[0].width : 0, fh = frames ? in.frames[0].height : 0;
    int cell_w = fw + 2 * SHEET_BORDER, cell_h = fh + 2 * SHEET_BORDER;
    int rows = (frames + SHEET_COLUMNS - 1) / SHEET_COLUMNS;

    // The pattern is shown at half size, one half above the other.
    int half_h = in.pattern.height / 2;
    int thumb_w = (in.pattern.width + 1) / 2 + 2 * SHEET_BORDER;
    int thumb_h = (half_h + 1) / 2 + 2 * SHEET_BORDER;

    int halves_x = MARGIN + in.live.width + 2 * MARGIN;
    // The heading, then two captioned halves with a margin between them, must match the y steps of
    // the drawing loop below.
    int top_h = std::max(CAPTION + in.live.height, CAPTION + 2 * (CAPTION + thumb_h) + MARGIN);
    int frames_y = MARGIN + top_h + 2 * MARGIN;
    // The last column's trailing gap is taken off before the right margin is added.
    int width =
        std::max(halves_x + thumb_w, MARGIN + SHEET_COLUMNS * (cell_w + MARGIN) - MARGIN) + MARGIN;
    int height = frames_y + CAPTION + rows * (CAPTION + cell_h + MARGIN);

    Picture s = MakePicture(width, height, kBackground);

    DrawText(s, MARGIN, MARGIN, "LIVE VIEW (CAMERA FILMS ITS OWN WINDOW)", TEXT_SCALE, kText);
    Blit(s, in.live, MARGIN, MARGIN + CAPTION);
    fprintf(layout, "live %d %d %d %d\n", MARGIN, MARGIN + CAPTION, in.live.width, in.live.height);

    DrawText(s, halves_x, MARGIN, "PATTERN HALVES, SHOWN IN TURN", TEXT_SCALE, kText);
    for (int half = 0; half < 2; half++) {
        int y = MARGIN + CAPTION + half * (CAPTION + thumb_h + MARGIN);
        DrawText(s, halves_x, y, half ? "HALF 1: UPPER" : "HALF 0: LOWER", TEXT_SCALE,
                 kHalfColour[half]);
        // Rows run from the top, so half 0, the lower one, starts at half_h: rows 256 to 511 of a
        // pattern 512 high. With an odd height the last row belongs to neither half.
        Picture rows_of_half = Rows(in.pattern, half ? 0 : half_h, half_h);
        int ix, iy;
        Framed(s, rows_of_half, halves_x, y + CAPTION, 2, half, &ix, &iy);
        fprintf(layout, "half %d %d %d %d %d\n", half, ix, iy, thumb_w - 2 * SHEET_BORDER,
                thumb_h - 2 * SHEET_BORDER);
    }

    DrawText(s, MARGIN, frames_y,
             "FIRST " + std::to_string(frames) + " FRAMES OF INPUT.AVI, FRAMED BY THEIR HALF",
             TEXT_SCALE, kText);
    for (int k = 0; k < frames; k++) {
        int x = MARGIN + (k % SHEET_COLUMNS) * (cell_w + MARGIN);
        int y = frames_y + CAPTION + (k / SHEET_COLUMNS) * (CAPTION + cell_h + MARGIN);
        // Indexes kHalfColour here and in Framed, so it must be 0 or 1.
        int half = in.halves[k];
        DrawText(s, x, y, "FRAME " + std::to_string(k) + "  HALF " + std::to_string(half),
                 TEXT_SCALE, kHalfColour[half]);
        int ix, iy;
        Framed(s, in.frames[k], x, y + CAPTION, 1, half, &ix, &iy);
        fprintf(layout, "frame %d half %d %d %d %d %d\n", k, half, ix, iy, fw, fh);
    }
    return s;
}
