// The rig a recording runs on, as the capture sees it: a camera clock, the
// frames the camera has finished with their stamps and pixels, and a screen
// that shows one pattern half or the other. Nothing else of the camera, the
// window or the time reaches the capture.
//
// The program's rig (camera_feed.cpp) is the camera driver, the pattern
// drawing and the window's events; a test's may be a simulated rig in
// virtual time, whose clock moves only when the capture waits. So the
// capture never spins on now(): it waits through grab() or sleepUntil().
// One rig is in use at a time, process-wide, as SQLite keeps its VFS.
#ifndef LUMICOR_FEED_H
#define LUMICOR_FEED_H

struct Feed {
    void *context;
    int width, height;          // the frames' size, R G B, top row first
    double framesPerSecond;     // what the camera says it runs at; 0 when it does not say
    // The camera's clock, microseconds.
    long long (*now)(void *context);
    // Takes the oldest finished frame, waiting at most timeoutMs for one
    // (< 0: as long as the camera's own bound). 0 when one was taken, or
    // CAM_NO_FRAME, CAM_BAD_FRAMES, CAM_GONE (platform/camera_driver).
    int (*grab)(void *context, int timeoutMs);
    // The last frame taken: its stamp on the camera's clock, and its pixels.
    long long (*stamp)(void *context);
    void (*pixels)(void *context, unsigned char *rgb);
    // Draws pattern half 0 or 1 over the window and swaps, even when that
    // half is up already; it is on its way to the screen on return.
    void (*show)(void *context, int half);
    // Waits until now() reads at least `until`, taking no frame.
    void (*sleepUntil)(void *context, long long until);
    // 1 once the camera is gone for good.
    int (*gone)(void *context);
    // Serves the window's events (Esc ends the program within a wait or
    // two); may be null.
    void (*events)(void *context);
    // How long grab(-1) waits at most, ms: ten of a slow camera's periods
    // are minutes. 0 when the rig does not say.
    int grabBoundMs;
    // The refresh rate of the display the camera looks at, Hz, as the
    // platform reports it (a mode's nominal rate, which its own clock may
    // miss by a few hundred parts in a million); 0 when it does not say.
    double displayHz;
    // How far the display's refreshes may stray from displayHz, parts in a
    // million: a mode's rate is only as exact as its nominal pixel clock,
    // where a rig that knows its display's rate says 0.
    double displayStrayPpm;
};

// The rig every recording from now on runs on; the program's until another
// is set. Null sets the program's again. A rig set anew is a new screen and
// camera: the capture forgets which half it sent last (the next is half 0)
// and the newest frame it took.
void FeedUse(const Feed *feed);
const Feed *FeedInUse(void);

#endif
