// The file writer's front end: a registry of formats by name, and handles
// that route each operation to the driver of the format they were made with.
#include "platform/imaging/imaging.h"
#include "platform/imaging/img_format.h"

#include <stdlib.h>
#include <string.h>

// Formats enter a table of driver pointers, and ImgFileNew finds one by name, has its create
// function make a state, and binds the two in a handle. Later calls check their pointers, then
// pass the state to that driver and return its code unchanged. A format must be registered before
// a file can be made with it.
struct ImgFile {
    const ImgFormatDriver *driver;
    void *state;
};

// A handful of formats at most; a fixed table needs no teardown.
enum { MAX_FORMATS = 8 };
static const ImgFormatDriver *Formats[MAX_FORMATS];

// Returns the slot's address, not the driver, so that ImgFormatRegister can overwrite an entry in
// place.
static const ImgFormatDriver **FindFormat(const char *name)
{
    for (int i = 0; i < MAX_FORMATS; i++)
        if (Formats[i] && strcmp(Formats[i]->name, name) == 0)
            return &Formats[i];
    return NULL;
}

int ImgFormatRegister(const ImgFormatDriver *driver)
{
    if (!driver || !driver->name)
        return IMG_ERR_DATA;
    const ImgFormatDriver **slot = FindFormat(driver->name);
    // Runs only for a new name; a known one reuses its slot, so replacing works even with all 8
    // slots taken.
    for (int i = 0; i < MAX_FORMATS && !slot; i++)
        if (!Formats[i])
            slot = &Formats[i];
    if (!slot)
        return IMG_ERR_MEM;
    *slot = driver;
    return IMG_ERR_NONE;
}

static void SetError(int *error, int code)
{
    if (error)
        *error = code;
}

ImgFile *ImgFileNew(const char *fileName, const char *format, int *error)
{
    if (!fileName || !format) {
        SetError(error, IMG_ERR_DATA);
        return NULL;
    }
    const ImgFormatDriver **slot = FindFormat(format);
    if (!slot) {
        SetError(error, IMG_ERR_FORMAT);
        return NULL;
    }
    ImgFile *file = (ImgFile *)malloc(sizeof *file);
    if (!file) {
        SetError(error, IMG_ERR_MEM);
        return NULL;
    }
    int code = IMG_ERR_NONE;
    // The handle keeps its own driver pointer, so re-registering the name later affects new files
    // only.
    file->driver = *slot;
    file->state = file->driver->create(fileName, &code);
    if (!file->state) {
        free(file);
        // A driver that returns null without setting a code still yields an error, IMG_ERR_OPEN.
        SetError(error, code != IMG_ERR_NONE ? code : IMG_ERR_OPEN);
        return NULL;
    }
    SetError(error, IMG_ERR_NONE);
    return file;
}

int ImgFileSetCompression(ImgFile *file, const char *compression)
{
    if (!file || !compression)
        return IMG_ERR_DATA;
    return file->driver->setCompression(file->state, compression);
}

int ImgFileWriteImageInfo(ImgFile *file, int width, int height, int colorMode,
                          int dataType)
{
    if (!file)
        return IMG_ERR_DATA;
    return file->driver->writeImageInfo(file->state, width, height, colorMode, dataType);
}

int ImgFileWriteImageData(ImgFile *file, const void *data)
{
    if (!file || !data)
        return IMG_ERR_DATA;
    return file->driver->writeImageData(file->state, data);
}

int ImgFileClose(ImgFile *file)
{
    if (!file)
        return IMG_ERR_DATA;
    // The driver releases the state even on failure, so the handle goes too and a failed close
    // cannot be retried.
    int code = file->driver->close(file->state);
    free(file);
    return code;
}
