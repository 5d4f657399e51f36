// The recording command: a burst of frames under alternating pattern
// halves, then "input.avi". Both phases are timed and reported.
#include "record/record.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "camera/camera.h"
#include "pattern/pattern.h"
#include "record/burst.h"
#include "record/elapsed_clock.h"
#include "record/timing_log.h"

static const char VideoFileName[] = "input.avi";
static const char TimingFileName[] = "input-timing.txt";

ImgFile *VideoFile = NULL;

void RecordSequence(void)
{
    size_t frameSize = (size_t)Camera.width * 3 * (size_t)Camera.height;
    unsigned char *store = NULL;
    if (frameSize <= SIZE_MAX / BURST_FRAMES)
        store = (unsigned char *)malloc(BURST_FRAMES * frameSize);
    unsigned char *scratch = (unsigned char *)malloc(frameSize);
    if (!store || !scratch) {
        printf("Error allocating memory for the frames.\n");
        free(store);
        free(scratch);
        return;
    }

    LoadPattern();

    static BurstTiming timing;
    printf("capturando imagens...\n");
    int32_t start = ElapsedMilliseconds();
    CaptureBurst(store, frameSize, &timing);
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

    int ok = ImgFileSetCompression(VideoFile, "NONE") == IMG_ERR_NONE;
    ok = ok && ImgFileWriteImageInfo(VideoFile, FrameImage->width, FrameImage->height,
                                     IMG_RGB, IMG_BYTE) == IMG_ERR_NONE;
    start = ElapsedMilliseconds();
    ok = ok && ExportBurst(VideoFile, store, scratch, frameSize);
    end = ElapsedMilliseconds();
    printf("imagens gravadas: tempo = %f segundos \n", ElapsedSeconds(start, end));

    ok = ImgFileClose(VideoFile) == IMG_ERR_NONE && ok;
    VideoFile = NULL;
    // The timing goes with the video it describes, or not at all.
    if (ok)
        ok = WriteTimingLog(TimingFileName, &timing);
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
