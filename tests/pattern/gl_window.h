// The window the GL tests draw into: a real GLUT window as the program makes
// it (double-buffered RGB, 512 x 512, unpack alignment 1, black clear colour),
// opened once per test process on the display in DISPLAY, to the right of
// where the program opens its own.
#ifndef LUMICOR_TESTS_GL_WINDOW_H
#define LUMICOR_TESTS_GL_WINDOW_H

#include <string>
#include <vector>

enum { kWindowSide = 512 };

// The projection the program draws its pattern under: a 320 x 240 camera
// frame spread over the whole window.
void UseProgramProjection();

// One unit per window pixel, so texels can be read back exactly.
void UsePixelProjection();

// The window's pixels, bottom row first, RGBA, from the buffer named: what
// is drawn but not yet presented.
std::vector<unsigned char> ReadWindow(unsigned int buffer);

// What the window shows on the screen, as the X server holds it, in the same
// layout as ReadWindow. (Mesa's software driver does not give the presented
// picture back through GL_FRONT.) Call FinishDrawing first.
std::vector<unsigned char> ReadScreen();

// Waits until the X server has everything the window was sent.
void FinishDrawing();

// The X window id, for tools that grab it from outside.
unsigned long WindowXId();

#endif
