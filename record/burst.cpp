// The capture phase does nothing but draw, grab and fetch, so that every
// frame is taken right after its pattern half is on screen; flipping, plane
// conversion and file writing all wait for the export phase.
#include "record/burst.h"

#include "app/live_view.h"
#include "camera/camera.h"
#include "pattern/pattern.h"

void CaptureBurst(unsigned char *store, size_t frameSize)
{
    for (int c = 0; c < BURST_CYCLES; c++) {
        DrawPattern();
        Camera.CaptureImage();
        Camera.getRGB(store + (size_t)(2 * c) * frameSize);
        DrawPattern();
        Camera.CaptureImage();
        Camera.getRGB(store + (size_t)(2 * c + 1) * frameSize);
    }
}

int ExportBurst(ImgFile *file, const unsigned char *store, unsigned char *scratch,
                size_t frameSize)
{
    for (int k = 0; k < BURST_FRAMES; k++) {
        FlipFrame(store + (size_t)k * frameSize, scratch);
        ImgConvertPacking(scratch, FrameImage->data, FrameImage->width,
                          FrameImage->height, 3, IMG_BYTE, 1);
        if (ImgFileWriteImageData(file, FrameImage->data) != IMG_ERR_NONE)
            return 0;
    }
    return 1;
}
