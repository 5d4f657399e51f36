// Watches this process's window on its own X connection and thread, and
// puts each change of its contents into a scene history, stamped with when
// the display shows it: the display's next refresh plus the panel's delay.
// The X DAMAGE extension says when the window changed, so the window is read
// once per change and never polled.
#ifndef LUMICOR_WINDOW_WATCHER_H
#define LUMICOR_WINDOW_WATCHER_H

#include <stdint.h>

struct SceneHistory;
struct WindowWatcher;

struct DisplayTiming {
    int64_t refreshNs;   // one refresh of the display
    int64_t phaseNs;     // a refresh falls on every phaseNs + n * refreshNs
    int64_t latencyNs;   // the panel's delay after the refresh
    // A display that drops refreshes now and then (a compositor or a GPU
    // busy elsewhere): none is shown for stallNs from every phaseNs +
    // n * stallEveryNs. 0: it never stalls.
    int64_t stallNs;
    int64_t stallEveryNs;
};

// The first refresh at or after t, whether the display shows it or stalls.
int64_t DisplayNextRefreshNs(const DisplayTiming *d, int64_t t);

// When a change that reached the X server at changedNs is on screen: at the
// next refresh the display shows, plus the panel's delay.
int64_t DisplayShownNs(const DisplayTiming *d, int64_t changedNs);

// Opens its own connection to $DISPLAY; with none, it watches nothing and
// the scene stays black.
WindowWatcher *WindowWatcherStart(SceneHistory *history, const DisplayTiming *timing);
void WindowWatcherStop(WindowWatcher *w);

// Reads the window right now, on the caller's thread, and returns what it
// shows (black without a window), after making sure that whatever the
// caller's GL context drew has reached the server.
void WindowWatcherReadNow(WindowWatcher *w, uint8_t *rgb);

#endif
