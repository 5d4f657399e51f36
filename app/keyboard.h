// The keyboard commands.
#ifndef LUMICOR_KEYBOARD_H
#define LUMICOR_KEYBOARD_H

extern int ProcessingFlags[9];  // keys 1 to 9; nothing acts on them

void Keyboard(unsigned char key, int x, int y);
void SpecialKeys(int key, int x, int y);

#endif
