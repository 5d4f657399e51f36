// Drawing a rectangle of a TextureImage, measured in the image's own pixels,
// as a blended textured quad in the current coordinates.
#include "pattern/texture.h"

#include <GL/gl.h>

void DrawTexturedQuad(TextureImage *image, int x, int y, int w, int h,
                      int x0, int y0, int x1, int y1) {
    // Coordinates are fractions of the image's size; an empty image has no
    // pixel to measure by, so nothing is drawn and no state is touched.
    if (image->width == 0 || image->height == 0)
        return;
    double s0 = (double)x0 / image->width, t0 = (double)y0 / image->height;
    double s1 = (double)x1 / image->width, t1 = (double)y1 / image->height;

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, image->texture);

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // The unit square lands on the destination; the quad lies in z = 0.
    glTranslated(x, y, 0);
    glScaled(w, h, 0);
    glBegin(GL_QUADS);
    glTexCoord4d(s0, t0, 0, 1);
    glVertex2d(0, 0);
    glTexCoord4d(s1, t0, 0, 1);
    glVertex2d(1, 0);
    glTexCoord4d(s1, t1, 0, 1);
    glVertex2d(1, 1);
    glTexCoord4d(s0, t1, 0, 1);
    glVertex2d(0, 1);
    glEnd();
    glPopMatrix();

    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}
