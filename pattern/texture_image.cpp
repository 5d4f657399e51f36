// The TextureImage record: making, releasing, and naming its OpenGL format.
#include "pattern/texture_image.h"

#include <GL/gl.h>
#include <stdint.h>
#include <stdlib.h>

static int BytesPerPixelOfKind(int kind) {
    switch (kind) {
    case TEXTURE_LUMINANCE: return 1;
    case TEXTURE_RGB: return 3;
    case TEXTURE_RGBA: return 4;
    default: return 0;
    }
}

TextureImage *CreateTextureImage(int kind, int width, int height) {
    int bytesPerPixel = BytesPerPixelOfKind(kind);
    // A header may claim any size; refuse what has no meaning or cannot be
    // counted in a size_t instead of letting the product wrap.
    if (bytesPerPixel == 0 || width < 0 || height < 0)
        return NULL;
    size_t w = (size_t)width, h = (size_t)height, bpp = (size_t)bytesPerPixel;
    if (h != 0 && w > SIZE_MAX / bpp / h)
        return NULL;
    size_t size = w * h * bpp;

    TextureImage *image = (TextureImage *)malloc(sizeof *image);
    if (image == NULL)
        return NULL;
    // An empty image is still an image: keep its buffer a real pointer so
    // that a null result always means failure.
    image->pixels = (unsigned char *)malloc(size != 0 ? size : 1);
    if (image->pixels == NULL) {
        free(image);
        return NULL;
    }
    image->width = width;
    image->height = height;
    image->bytesPerPixel = bytesPerPixel;
    image->kind = kind;
    image->texture = 0;
    return image;
}

void FreeTextureImage(TextureImage *image) {
    if (image == NULL)
        return;
    free(image->pixels);
    free(image);
}

int TextureImageFormat(const TextureImage *image) {
    switch (image->kind) {
    case TEXTURE_LUMINANCE: return GL_LUMINANCE;
    case TEXTURE_RGB: return GL_RGB;
    case TEXTURE_RGBA: return GL_RGBA;
    default: return -1;
    }
}
