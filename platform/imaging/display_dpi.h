// The display's logical resolution, which bitmap headers record.
#ifndef LUMICOR_DISPLAY_DPI_H
#define LUMICOR_DISPLAY_DPI_H

enum { IMG_FALLBACK_DPI = 96 };

// Logical pixels per inch of the default X screen, rounded to whole pixels
// as X's own tools report it; IMG_FALLBACK_DPI for an axis the server cannot
// tell, or for both when no display can be opened.
void ImgDisplayDpi(int *xDpi, int *yDpi);

// Pixels per inch to pixels per metre, truncated: 96 gives 3779.
int ImgPelsPerMeter(int dpi);

#endif
