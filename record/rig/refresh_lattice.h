// Where the display's refreshes fall on the camera's clock, estimated from
// what the frames showed of the halves sent.
//
// A half sent at s reaches the screen at the display's first refresh R at
// or after s, so a frame placed at t shows it wholly when t - R is at least
// some lead A (the panel's delay, the scan-out, the exposure), and none of
// it when t - R is at most a lead B < A: how long before R the half went
// out does not matter. Every frame judged against the half last sent says
// which side of A and B its t - R fell on; only the refreshes' period and
// phase that put every frame on its own side (but for a few stray ones)
// stand. A slow drift between the display's clock and the camera's is the
// period itself, estimated from frames seconds apart, so the refreshes of
// a later recording are where the period carries them.
//
// Nothing here assumes a rate: the period is searched for around the one
// the display reports (a mode's nominal rate, which the refreshes may miss
// by a few hundred parts in a million, or one the rig knows), and the leads may be negative (a rolling shutter
// whose last rows expose after the stamp) or many periods long (a display
// that delays its picture).
#ifndef LUMICOR_REFRESH_LATTICE_H
#define LUMICOR_REFRESH_LATTICE_H

enum { REFRESH_NONE = 0, REFRESH_WHOLE = 1, REFRESH_PART = 2 };

struct RefreshSeen {
    long long sentUs;    // when the half went out
    long long placeUs;   // the grid place of a frame judged against it
    int shown;           // REFRESH_NONE, _WHOLE or _PART of that half
};

// The frames seen. Once it is full, a new one takes the place of the
// oldest that says least: one that showed a half wholly a refresh or more
// later after its sending than another such did, or none of it a refresh
// or more sooner (whichever refresh each came in at, it is further from
// the lead's end); else, of the oldest of all. What pins the refreshes
// and the leads' ends, the frames that saw them, stays.
enum { REFRESH_SEEN_MAX = 512 };
struct RefreshEvidence {
    int n;
    int added;    // frames added since the lattice was last fitted to them
    int missed;   // frames sent on the fit that showed the wrong half: each
                  // doubles the margin they are sent with
    RefreshSeen seen[REFRESH_SEEN_MAX];
};

struct RefreshLattice {
    int known;             // 1 when the frames pin the refreshes down
    double periodUs;       // the display's refresh period on the camera's clock
    double refreshUs;      // one refresh (near the newest frame seen)
    double spreadUs;       // how far the refreshes may stand off refreshUs's grid, near
                           // the newest frame seen (newestUs) ...
    double periodSpreadUs; // ... and how far the period may be off
    double newestUs;
    int errors;            // frames seen on the wrong side of a lead
    int whole, none, part; // frames of each kind
    // Leads from a refresh to a frame's place, as far as frames proved
    // them: from wholeUs on, frames showed the half wholly; up to noneUs,
    // none of it.
    double wholeUs;
    double noneUs;
};

// A frame seen, on a display refreshing about every periodUs.
void RefreshEvidenceAdd(RefreshEvidence *e, long long sentUs, long long placeUs, int shown,
                        double periodUs);

// Fits the refreshes to the evidence, their period searched within
// searchPpm of seedPeriodUs. Sets out->known when at least `least` frames
// showed a half wholly and as many none of it, the best fit leaves fewer
// than one frame in fifty on the wrong side, and the fits as good as it
// agree on the refreshes' phase within a quarter of their period (a
// sending on them stays that far inside the leads, besides its margin).
void RefreshLatticeFit(const RefreshEvidence *e, double seedPeriodUs, double searchPpm,
                       int least, RefreshLattice *out);

// The first refresh at or after t.
double RefreshAtOrAfter(const RefreshLattice *l, double t);

// When to send a half so that it fills the frame placed at `place` and
// leaves the one at `previous` (< 0: none) untouched, each by at least
// marginUs beyond what frames proved, and goes out after `notBefore`: half
// a refresh before the latest refresh that does (the soonest, where
// `soonest`). -1 when no refresh does.
long long RefreshSendFor(const RefreshLattice *l, long long previous, long long place,
                         long long notBefore, double marginUs, int soonest);

#endif
