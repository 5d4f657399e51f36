// Sending pattern halves to the rig's screen, with the time each went out
// (camera clock), and which half is up.
#ifndef LUMICOR_HALVES_H
#define LUMICOR_HALVES_H

// A half aimed at a frame goes out no sooner than this from now, so that
// the wait before it and the drawing fit in.
#define SEND_AHEAD_US 3000

// Sends half 0 or 1 now, whichever is up; returns when it was sent.
long long SendHalf(int half);

// Half k as a sending of its own, the way a frame's sending time and the
// wait for its lead need it: the camera sees it change even when it was up
// already, the other half going out first.
long long ShowHalf(int half);

// Takes half h off the screen where it is up, by sending the other, so
// that h's next sending is a change the camera sees.
void TakeDownHalf(int half);

// The half last sent. Before any sending on the rig in use, 1: the first
// half a recording sends, 0, is then a change.
int HalfUp(void);

// When the half on screen was sent, or -1 before any.
long long LastHalfSent(void);

#endif
