// The recording command. The capture phase does nothing but draw, grab and
// fetch, so that every frame is taken right after its pattern half is on
// screen; flipping, plane conversion and file writing all come afterwards.
#include "record/record.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "app/live_view.h"
#include "camera/camera.h"
#include "pattern/pattern.h"
#include "record/elapsed_clock.h"

enum { CYCLES = 30, FRAMES = 2 * CYCLES };

static const char VideoFileName[] = "input.avi";

ImgFile *VideoFile = NULL;

// Writes the burst into the open VideoFile; 1 when every step succeeded.
// The export time is printed either way, as the writes were attempted.
static int ExportFrames(unsigned char *store, unsigned char *scratch, size_t frameSize)
{
    int ok = ImgFileSetCompression(VideoFile, "NONE") == IMG_ERR_NONE;
    ok = ok && ImgFileWriteImageInfo(VideoFile, FrameImage->width, FrameImage->height,
                                     IMG_RGB, IMG_BYTE) == IMG_ERR_NONE;

    int32_t start = ElapsedMilliseconds();
    for (int k = 0; ok && k < FRAMES; k++) {
        FlipFrame(store + (size_t)k * frameSize, scratch);
        ImgConvertPacking(scratch, FrameImage->data, FrameImage->width,
                          FrameImage->height, 3, IMG_BYTE, 1);
        ok = ImgFileWriteImageData(VideoFile, FrameImage->data) == IMG_ERR_NONE;
    }
    int32_t end = ElapsedMilliseconds();
    printf("imagens gravadas: tempo = %f segundos \n", ElapsedSeconds(start, end));
    return ok;
}

void RecordSequence(void)
{
    size_t frameSize = (size_t)Camera.width * 3 * (size_t)Camera.height;
    unsigned char *store = NULL;
    if (frameSize <= SIZE_MAX / FRAMES)
        store = (unsigned char *)malloc(FRAMES * frameSize);
    unsigned char *scratch = (unsigned char *)malloc(frameSize);
    if (!store || !scratch) {
        printf("Error allocating memory for the frames.\n");
        free(store);
        free(scratch);
        return;
    }

    LoadPattern();

    printf("capturando imagens...\n");
    int32_t start = ElapsedMilliseconds();
    for (int c = 0; c < CYCLES; c++) {
        DrawPattern();
        Camera.CaptureImage();
        Camera.getRGB(store + (size_t)(2 * c) * frameSize);
        DrawPattern();
        Camera.CaptureImage();
        Camera.getRGB(store + (size_t)(2 * c + 1) * frameSize);
    }
    int32_t end = ElapsedMilliseconds();
    printf("imagens capturadas: tempo = %f segundos \n", ElapsedSeconds(start, end));

    printf("gravando imagens de entrada ...\n");
    int error = 0;
    VideoFile = ImgFileNew(VideoFileName, "AVI", &error);
    if (!VideoFile) {
        printf("Error creating video file.\n");
        free(store);
        free(scratch);
        return;
    }

    int ok = ExportFrames(store, scratch, frameSize);
    ok = (ImgFileClose(VideoFile) == IMG_ERR_NONE) && ok;
    VideoFile = NULL;
    if (ok) {
        printf("AVI file created.\n");
    } else {
        // A partial file would pass for a finished recording; drop it.
        remove(VideoFileName);
        printf("Error writing video file.\n");
    }

    free(store);
    free(scratch);
}
