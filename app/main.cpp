// The entry routine: banner and help, camera start-up, the window and its
// callbacks, then GLUT's main loop.
#include <GL/glut.h>
#include <malloc.h>
#include <stdio.h>

#include "app/keyboard.h"
#include "app/live_view.h"
#include "app/recording_state.h"
#include "app/window.h"
#include "camera/camera.h"
#include "platform/imaging/imaging.h"
#include "record/record.h"

static const char HelpText[] =
    "  <Esc> - Terminates.\n"
    "  <Space> - Activates/Deactivates the capturing.\n"
    "  <F1>, <F2> , <F3>, ... - Shows capture configuration dialogs.\n"
    "  <v> - Starts to save every frame in an AVI file.\n"
    "  <1>, <2>, ... - Activates an processing operation.\n"
    "  <0> - Deactivates all the processing operations.\n"
    "\n";

int main(int argc, char **argv)
{
    // Progress messages must reach a pipe as they are printed.
    setvbuf(stdout, NULL, _IOLBF, 0);
    // A recording takes 14 MB for its burst and gives it back at the end.
    // Left to itself glibc raises its mmap threshold after the first such
    // free and keeps every later burst in the heap, so a fixed threshold
    // makes the memory go back to the system after each recording.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);

    printf("Lumicor\n");
    printf("%s", HelpText);

    if (!StartCamera())
        return 1;

    ImgFormatRegisterAVI();
    RecordingEventPump = ServeWindowEvents;

    OpenWindow(&argc, argv);

    glutDisplayFunc(Display);
    glutReshapeFunc(Reshape);
    glutKeyboardFunc(Keyboard);
    glutSpecialFunc(SpecialKeys);
    glutIdleFunc(Idle);

    SetProjection();
    glutMainLoop();
    return 0;
}
