// The program's one window and the OpenGL state it starts with.
#ifndef LUMICOR_WINDOW_H
#define LUMICOR_WINDOW_H

// Initialises GLUT with the command line and opens "GLUT Camera", 512 x 512
// at (100, 100), double-buffered RGB, with an opaque black clear colour and
// tightly packed pixel rows. Its context stays current for the process.
void OpenWindow(int *argc, char **argv);

#endif
