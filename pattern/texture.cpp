// OpenGL textures made from TextureImages. OpenGL 1.1 wants power-of-two
// sides, so a texture is the image's size rounded up to powers of two: the
// image's own pixels at the origin, a scaled copy of it filling the rest.
#include "pattern/texture.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>

int IsPowerOfTwo(int n, int *bits) {
    uint32_t u = (uint32_t)n;
    if (u == 0) {
        // 0 passes for a power of two; a size of 0 stays 0, so its bit count
        // is never used to round anything.
        *bits = 33;
        return 1;
    }
    int count = 0;
    for (uint32_t rest = u; rest != 0; rest >>= 1)
        count++;
    *bits = count;
    return (u & (u - 1)) == 0;
}

// The texture's side for an image side of n, or 0 when there is none that
// OpenGL could take (negative sizes, and sizes that round up past INT_MAX).
static int TextureSide(int n, int *side) {
    if (n < 0)
        return 0;
    int bits = 0;
    if (IsPowerOfTwo(n, &bits)) {
        *side = n;
        return 1;
    }
    if (bits >= 31)
        return 0;
    *side = 1 << bits;
    return 1;
}

void SetTextureParameters(int mag, int min) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    // Texture-unit state, not texture state: every later textured drawing
    // takes the texel's colour and alpha as they are.
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, (GLfloat)GL_REPLACE);
}

unsigned int CreateTexture(TextureImage *image, int mag, int min) {
    // No texture is made when its texels cannot be held: the image is left
    // naming no texture (0) and 0 is returned.
    image->texture = 0;
    int p = 0, q = 0;
    if (!TextureSide(image->width, &p) || !TextureSide(image->height, &q))
        return 0;
    size_t bpp = (size_t)image->bytesPerPixel;
    if (q != 0 && (size_t)p > SIZE_MAX / bpp / (size_t)q)
        return 0;
    size_t bytes = (size_t)p * (size_t)q * bpp;
    // Zeros are what the texels hold wherever the scaling writes nothing.
    unsigned char *scratch = (unsigned char *)calloc(bytes != 0 ? bytes : 1, 1);
    if (scratch == NULL)
        return 0;

    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    SetTextureParameters(mag, min);
    GLenum format = (GLenum)TextureImageFormat(image);
    gluScaleImage(format, image->width, image->height, GL_UNSIGNED_BYTE, image->pixels,
                  p, q, GL_UNSIGNED_BYTE, scratch);
    glTexImage2D(GL_TEXTURE_2D, 0, (GLint)format, p, q, 0, format, GL_UNSIGNED_BYTE, scratch);
    image->texture = name;
    UpdateTexture(image, name);
    free(scratch);
    return name;
}

void UpdateTexture(TextureImage *image, unsigned int name) {
    glBindTexture(GL_TEXTURE_2D, name);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image->width, image->height,
                    (GLenum)TextureImageFormat(image), GL_UNSIGNED_BYTE, image->pixels);
}

void DeleteTexture(unsigned int name) {
    GLuint names[1] = {name};
    glDeleteTextures(1, names);
}
