// The keyboard commands. Keys are dispatched on the character code alone;
// letters are case-sensitive.
#include "app/keyboard.h"

#include <GL/glut.h>
#include <stdio.h>
#include <stdlib.h>

#include "app/recording_state.h"
#include "camera/camera.h"
#include "record/feed/camera_feed.h"
#include "record/record.h"

int ProcessingFlags[9];

static void ToggleFlag(unsigned char key)
{
    int *flag = &ProcessingFlags[key - '1'];
    *flag = !*flag;
    if (*flag)
        printf("Processing %c activated. \n", key);
    else
        printf("Processing %c deactivated. \n", key);
}

void Keyboard(unsigned char key, int x, int y)
{
    (void)x;
    (void)y;
    // During a recording only Esc is served: any other key would start a
    // recording inside the recording or redraw over the pattern.
    if (Recording && key != 27)
        return;
    switch (key) {
    case 27:
        printf("\nTerminating...\n");
        ImgImageDestroy(FrameImage);
        FrameImage = NULL;
        free(DisplayBuffer);
        DisplayBuffer = NULL;
        exit(1);
    case ' ':
        break;
    case '0':
        for (int i = 0; i < 9; i++)
            ProcessingFlags[i] = 0;
        break;
    case '1': case '2': case '3': case '4': case '5':
    case '6': case '7': case '8': case '9':
        ToggleFlag(key);
        break;
    case 'v':
        CameraFeedReadDisplayRate();
        BeginRecording();
        RecordSequence();
        EndRecording();
        break;
    default:
        glutPostRedisplay();
        break;
    }
}

void SpecialKeys(int key, int x, int y)
{
    (void)key;
    (void)x;
    (void)y;
}
