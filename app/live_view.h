// The live view: grab, turn over and draw one camera frame per idle pass.
#ifndef LUMICOR_LIVE_VIEW_H
#define LUMICOR_LIVE_VIEW_H

void Idle(void);
void Display(void);
void Reshape(int width, int height);
void SetProjection(void);
// Something else covers the live picture (a recording's pattern): the next
// pass draws it again, whether or not the camera sent a new frame.
void LiveViewCovered(void);

#endif
