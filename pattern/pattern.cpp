// The pattern sequencer: the two 512 x 512 halves of "telapeq.ppm", drawn in
// turn, so that consecutive camera grabs see alternate halves.
#include "pattern/pattern.h"

#include "pattern/texture.h"

#include <GL/glut.h>
#include <stdlib.h>

TextureImage *PatternImage = NULL;
int PatternPhase = 0;

void LoadPattern(void) {
    if (PatternImage != NULL) {
        DeleteTexture(PatternImage->texture);
        FreeTextureImage(PatternImage);
        PatternImage = NULL;
    }
    PatternImage = ReadPpm2RGBA("telapeq.ppm");
    // The reader has said why; a recording without its pattern has no point.
    if (PatternImage == NULL)
        exit(1);
    CreateTexture(PatternImage, GL_LINEAR, GL_LINEAR);
}

void DrawPattern(void) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Phase p shows buffer rows p*512 .. p*512+511: phase 0 is the lower half
    // of the picture, phase 1 the upper.
    int y0 = PatternPhase * PATTERN_HALF_SIDE;
    DrawTexturedQuad(PatternImage, 0, 0, PATTERN_HALF_SIDE, PATTERN_HALF_SIDE, 0, y0,
                     PATTERN_HALF_SIDE, y0 + PATTERN_HALF_SIDE);
    PatternPhase = (PatternPhase + 1) % 2;
    // No wait after presenting: the caller grabs at once.
    glutSwapBuffers();
    glFlush();
}
