// What the display showed, and when: a short history of the window's
// contents, one snapshot per change, each stamped with the moment the
// display started showing it. The window watcher adds to it on its thread;
// the camera model reads it on the camera's.
#ifndef LUMICOR_SCENE_HISTORY_H
#define LUMICOR_SCENE_HISTORY_H

#include <stdint.h>

#include <mutex>
#include <vector>

struct SceneSnapshot {
    int64_t shownNs;            // monotonic ns the display began to show it
    std::vector<uint8_t> rgb;   // frame-sized, R G B, top row first
};

struct SceneHistory {
    std::mutex lock;
    int width = 0, height = 0;
    int64_t keepNs = 0;         // how far back exposures may still look
    std::vector<SceneSnapshot> shots;  // by shownNs, oldest first; never empty
};

// Starts with a black scene shown since forever.
void SceneHistoryInit(SceneHistory *h, int width, int height, int64_t keepNs);

// Adds what the display shows from shownNs on. A snapshot shown no later
// than the last one replaces it: within one refresh only the last change
// reaches the screen. Snapshots that no exposure can need any more go.
void SceneHistoryAdd(SceneHistory *h, int64_t shownNs, const uint8_t *rgb, int64_t nowNs);

// The time-weighted mean of what was shown over [fromNs, toNs), into rgb.
// An empty interval gives what was shown at fromNs.
void SceneHistoryExpose(SceneHistory *h, int64_t fromNs, int64_t toNs, uint8_t *rgb);

// The same, row by row, row r over [fromNs, toNs) moved by r * rowStepNs:
// a rolling shutter starts each row later than the one above, and a screen
// that scans out from the top shows each row later, which for the camera's
// row is the same as looking earlier at what the screen was given.
void SceneHistoryExposeRows(SceneHistory *h, int64_t fromNs, int64_t toNs, double rowStepNs,
                            uint8_t *rgb);

#endif
