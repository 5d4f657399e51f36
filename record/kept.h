// What a recording leaves for the next one: the rig it measured, what its
// frames showed of the display's refreshes, the
// pictures of the halves it settled, and the pattern they picture (a
// pattern file edited between recordings is another one). Its one owner
// hands it to every capture; zeroed (KeptForget), the next recording starts
// as a process's first does.
#ifndef LUMICOR_KEPT_H
#define LUMICOR_KEPT_H

#include <stdint.h>
#include <string.h>

#include "record/picture/half_check.h"
#include "record/rig/refresh_lattice.h"
#include "record/rig/rig_timing.h"

struct Kept {
    RigTiming rig;
    RefreshEvidence refreshes;
    RefreshLattice lattice;   // fitted to them when enough came since the last fit
    HalfReferences references;
    uint64_t pattern;
};

static inline void KeptForget(Kept *kept) { memset(kept, 0, sizeof *kept); }

#endif
