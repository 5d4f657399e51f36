// An RGB picture in memory, rows top-down, three bytes a pixel, and the few
// ways the demo picture is put together from others.
#ifndef LUMICOR_TOOLS_PICTURE_H
#define LUMICOR_TOOLS_PICTURE_H

#include <cstdint>
#include <vector>

struct Rgb {
    uint8_t r, g, b;
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // width * height * 3
};

Picture MakePicture(int width, int height, Rgb fill);
void FillRect(Picture &dst, int x, int y, int w, int h, Rgb colour);
// Copies src with its top-left corner at (x, y), taking every step-th pixel
// of every step-th row: exact decimation, so a reader can check each pixel.
void Blit(Picture &dst, const Picture &src, int x, int y, int step = 1);
// src's rows first_row .. first_row + rows - 1 as a picture of their own.
Picture Rows(const Picture &src, int first_row, int rows);

#endif
