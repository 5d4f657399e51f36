// The camera object and its start-up: format 0 mode 1 (320 x 240 YUV 4:2:2)
// at rate code 4 (30 frames/s), one feature in manual mode at 500.
#include "camera/camera.h"

#include <stdio.h>
#include <stdlib.h>

C1394Camera Camera;
ImgImage *FrameImage = NULL;
unsigned char *DisplayBuffer = NULL;

int StartCamera(void)
{
    if (Camera.CheckLink() != 0) {
        printf("Erro ao detectar a camera.");
        return 0;
    }

    // Set-up results are not examined: a camera that refuses one setting
    // still delivers frames in whatever mode it is in.
    Camera.SelectCamera(0);
    Camera.InitCamera();
    Camera.SetVideoFormat(0);
    Camera.SetVideoMode(1);
    Camera.SetVideoFrameRate(4);

    Camera.control.Inquire();
    Camera.control.Status();
    Camera.control.SetAutoMode(0);
    Camera.control.value = 500;
    Camera.control.SetValues();

    Camera.StartImageCapture();

    FrameImage = ImgImageCreate(Camera.width, Camera.height, IMG_RGB, IMG_BYTE);
    if (!FrameImage)
        return 0;
    DisplayBuffer = (unsigned char *)malloc(FrameImage->size);
    if (!DisplayBuffer) {
        ImgImageDestroy(FrameImage);
        FrameImage = NULL;
        return 0;
    }
    return 1;
}
