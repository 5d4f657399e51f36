// The pattern sequencer: two halves of "telapeq.ppm", drawn in turn.
#ifndef LUMICOR_PATTERN_H
#define LUMICOR_PATTERN_H

#include "pattern/texture_image.h"

// Each half is a square of this side in "telapeq.ppm": half 0 its lower
// rows, half 1 the rows above.
enum { PATTERN_HALF_SIDE = 512 };

extern TextureImage *PatternImage;
// The half the next DrawPattern draws, 0 or 1: not the half on screen.
// DrawPattern moves it on after drawing, so once a half has been drawn it
// names the other one: "half k is on screen" reads PatternPhase != k. It
// starts at 0 and is never reset by the sequencer; the recording's rig
// (record/feed/camera_feed.cpp) sets it to the half it sends before each
// drawing.
extern int PatternPhase;

void LoadPattern(void);
void DrawPattern(void);

#endif
