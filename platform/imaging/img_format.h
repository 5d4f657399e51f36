// What a file format plugs into the kit's file writer: a name and one
// function per file operation. Internal to the imaging kit (and its tests).
#ifndef LUMICOR_IMG_FORMAT_H
#define LUMICOR_IMG_FORMAT_H

typedef struct ImgFormatDriver {
    const char *name;   // what ImgFileNew is given, compared exactly
    // Creates (or truncates) the file; null with *error set when it cannot.
    void *(*create)(const char *fileName, int *error);
    int (*setCompression)(void *state, const char *compression);
    int (*writeImageInfo)(void *state, int width, int height, int colorMode,
                          int dataType);
    int (*writeImageData)(void *state, const void *data);
    // Must release the state whatever it returns.
    int (*close)(void *state);
} ImgFormatDriver;

// Adds a format to the process's registry, or replaces the one of the same
// name. The driver table must outlive the process (a static table).
int ImgFormatRegister(const ImgFormatDriver *driver);

#endif
