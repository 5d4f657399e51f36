// A recording runs inside GLUT's keyboard callback. While it does, the
// recording's waits serve the window's queued events, so that Esc still
// ends the program; everything else that could draw over the pattern or
// start a second recording stands aside until it is over.
#ifndef LUMICOR_RECORDING_STATE_H
#define LUMICOR_RECORDING_STATE_H

extern int Recording;  // set by the keyboard command for the recording's length

void BeginRecording(void);
// A window size that changed meanwhile takes effect now.
void EndRecording(void);

// Serves the window's queued events (keys, exposes, resizes) when a
// recording runs and some 20 ms have passed since the last time; otherwise
// does nothing. Not re-entered from the callbacks it runs.
void ServeWindowEvents(void);

// Reshape's part while a recording runs: the viewport stays as the pattern
// is drawn with, and the new size is remembered for EndRecording.
void DeferReshape(int width, int height);

#endif
