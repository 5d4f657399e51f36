// The recording command: a burst of frames under alternating pattern
// halves, then "input.avi". Both phases are timed and reported.
#include "record/record.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "camera/camera.h"
#include "camera/camera_health.h"
#include "pattern/pattern.h"
#include "record/burst.h"
#include "record/elapsed_clock.h"
#include "record/staged_file.h"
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
    BurstResult burst;
    int whole = CaptureBurst(store, frameSize, &timing, &burst);
    int32_t end = ElapsedMilliseconds();
    printf("imagens capturadas: tempo = %f segundos \n", ElapsedSeconds(start, end));

    // A frame the camera never gave would be stored as some other frame: a
    // video that looks whole and is not. The previous recording stays as it
    // was.
    if (!whole) {
        if (burst.noMemory)
            printf("Error: not enough memory for the recording; no video file written.\n");
        else if (burst.outOfTime && !CameraGone())
            printf("Error: the recording ran out of its %d s with %d of the %d frames; "
                   "no video file written.\n",
                   burst.boundSeconds, burst.got, BURST_FRAMES);
        else
            printf("Error: the camera delivered %d of the %d frames; no video file written.\n",
                   burst.got, BURST_FRAMES);
        free(store);
        free(scratch);
        return;
    }

    printf("gravando imagens de entrada ...\n");
    // Both files are written aside and take their names only when complete,
    // so a failure (a full disk, a killed process) costs nothing of the
    // recording before.
    StagedFile video, log;
    log.fd = -1;
    log.named = 0;
    int error = 0;
    VideoFile = StagedFileOpen(&video, VideoFileName)
                    ? ImgFileNew(video.path, "AVI", &error) : NULL;
    if (!VideoFile) {
        StagedFileDiscard(&video);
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
    ok = ok && StagedFileOpen(&log, TimingFileName) && WriteTimingLog(log.path, &timing);
    ok = ok && StagedFileCommit(&video);
    ok = ok && StagedFileCommit(&log);
    StagedFileDiscard(&video);
    StagedFileDiscard(&log);
    if (ok && burst.retaken > 0)
        printf("The camera lost or damaged %d frames; %d of the %d were taken again.\n",
               burst.lost, burst.retaken, BURST_FRAMES);
    if (ok && burst.failed > 0)
        printf("Warning: %d of the %d frames could not be confirmed to show only their own "
               "half (see input-timing.txt).\n",
               burst.failed, BURST_FRAMES);
    if (ok)
        printf("AVI file created.\n");
    else
        printf("Error writing video file.\n");

    free(store);
    free(scratch);
}
