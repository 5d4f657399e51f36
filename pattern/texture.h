// OpenGL textures made from TextureImages, and textured quads.
#ifndef LUMICOR_TEXTURE_H
#define LUMICOR_TEXTURE_H

#include "pattern/texture_image.h"

// CreateTexture stores a texture name in the image for DrawTexturedQuad to bind; DeleteTexture
// takes only the name, so the image's field keeps it.
int IsPowerOfTwo(int n, int *bits);
void SetTextureParameters(int mag, int min);
unsigned int CreateTexture(TextureImage *image, int mag, int min);
void UpdateTexture(TextureImage *image, unsigned int name);
void DrawTexturedQuad(TextureImage *image, int x, int y, int w, int h,
                      int x0, int y0, int x1, int y1);
void DeleteTexture(unsigned int name);

#endif
