// What the screen showed when, and what each camera frame truly saw of it:
// the share of each picture in each row, from the exposure windows and the
// screen's timeline, not from the frame's pixels. A frame is right for
// half h when no row of it saw anything but h during its exposure.
#ifndef LUMICOR_RIG_TRUTH_H
#define LUMICOR_RIG_TRUTH_H

#include <stdint.h>

#include <vector>

#include "tools/rig_sim/rig.h"

// The pictures a screen shows: the two pattern halves, and the live view
// the window shows between recordings (neither half).
enum { RIG_LIVE_VIEW = 2, RIG_SCENES = 3 };

struct RigChange {
    int64_t shownNs;   // when the top of the screen began to show it
    int scene;
};

// By shownNs, oldest first; the first one stands since forever.
struct RigScreen {
    std::vector<RigChange> changes;
};

void RigScreenInit(RigScreen *screen, int scene);

// `scene` reaches the top of the screen at shownNs. A change shown no later
// than the last one replaces it: within one refresh only the last drawing
// reaches the screen.
void RigScreenShow(RigScreen *screen, int64_t shownNs, int scene);

// What the top of the screen shows at t.
int RigScreenSceneAt(const RigScreen *screen, int64_t t);

// The share of each scene in row `row` of frame k over its exposure; the
// shares add up to 1, and a row that saw one scene alone has exactly 1.
void RigRowShares(const RigSettings *s, const RigScreen *screen, int64_t k, int row,
                  double share[RIG_SCENES]);

struct RigFrameTruth {
    int only;                  // the scene every row saw alone; -1: rows saw more than one
    double least[RIG_SCENES];  // each scene's smallest share over the rows
    double mean[RIG_SCENES];   // and its share over the whole frame
};

void RigTruthOf(const RigSettings *s, const RigScreen *screen, int64_t k, RigFrameTruth *t);

// The frame's rows cut into `bands` bands of equal height (row r in band
// r * bands / height), each band's mean share of each scene into
// shares[band * RIG_SCENES + scene].
void RigBandShares(const RigSettings *s, const RigScreen *screen, int64_t k, int bands,
                   double *shares);

#endif
