// The pattern sequencer: two halves of "telapeq.ppm", drawn in turn.
#ifndef LUMICOR_PATTERN_H
#define LUMICOR_PATTERN_H

#include "pattern/texture_image.h"

extern TextureImage *PatternImage;
extern int PatternPhase;

void LoadPattern(void);
void DrawPattern(void);

#endif
