// Images for textures and the binary PPM (P6) reader.
#ifndef LUMICOR_TEXTURE_IMAGE_H
#define LUMICOR_TEXTURE_IMAGE_H

#include <stdio.h>

enum { TEXTURE_LUMINANCE = 0, TEXTURE_RGB = 1, TEXTURE_RGBA = 2 };

typedef struct TextureImage {
    int width;
    int height;
    int bytesPerPixel;
    int kind;
    unsigned char *pixels;  // bottom row first, rows without gaps
    unsigned int texture;   // set by CreateTexture
} TextureImage;

TextureImage *CreateTextureImage(int kind, int width, int height);
void FreeTextureImage(TextureImage *image);
int TextureImageFormat(const TextureImage *image);

TextureImage *ReadPpm2RGBA(const char *fileName);
int ReadLine(FILE *file, char *token);

#endif
