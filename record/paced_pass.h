// One paced pass over some of a recording's slots: each half sent at the
// rig's measured lead before a chosen frame of the camera's clock, and the
// frames that come kept in the slots whose grid places they fall on. A slot
// whose frame the camera lost or damaged stays empty. A pass whose frames
// keep showing the wrong half (leads a drifting refresh left behind) stops
// early rather than spend its every slot on them.
#ifndef LUMICOR_PACED_PASS_H
#define LUMICOR_PACED_PASS_H

#include "record/capture_state.h"
#include "record/late_run.h"

struct PacedPass {
    // Set by the caller.
    int slots[BURST_FRAMES];          // the slots to take, in order
    int count;
    // Per slot, set by the pass.
    long long target[BURST_FRAMES];   // the stamp its frame should bear; -1 if never aimed at
    int came[BURST_FRAMES];           // its frame came in this pass
    int passed[BURST_FRAMES];         // ... and showed only its half (JudgeFrame; -1
                                      // while not judged)
    int offPicture[BURST_FRAMES];     // ... or did not fit the references, or stood
                                      // off them further than a shaky mount moves
    // What its frames said of the rig's leads, set by the pass.
    int stale;                        // frames showed the other half again and again:
                                      // it stopped aiming at more slots
    int planned[BURST_FRAMES];        // its half went out on the display's refreshes
    int own[BURST_FRAMES];            // its half went out for it in this pass
    // The pass's own, while it runs.
    Capture *capture;
    long long apart;                  // periods between the targets of two slots
    unsigned recentWrong;             // the last frames judged, newest lowest: 1 where
                                      // one did not show only its half
    int aimed;                        // slots[0 .. aimed) have their targets
    int finishing;                    // every half sent: the wait ends once none is missing
    long long grid;                   // a stamp the camera really delivered, on its frame grid
    long long stray;                  // how far the last stamp strayed off the grid, when far; or 0
    long long lastStamp;              // the pass's newest frame, or -1
    LateRun run;
    // The pass's sendings, newest first: when, and the target of the slot
    // each was for (-1: a half taken down, or none yet).
    long long sentAt[2], sentFor[2];
    int dithered;                     // sendings moved off the middle of their window
    // What the frames of the late run that went to no slot showed of the
    // half last sent, noted once none of them moves again.
    int pending;
    RefreshSeen pendingSeen[LATE_RUN_MOST];
};

// Runs the pass over p->slots (the capture's rig must be measured). Either half may be
// on screen afterwards. Every frame that came is judged (JudgeFrame) as soon
// as no later stamp can move it to another slot, while the pass waits for
// the next ones: nothing is left to judge when the last frame is in.
void RunPacedPass(PacedPass *p, Capture *c);

// How many periods apart the halves go on these leads.
long long PacedApart(const RigTiming *rig);

// Moves the rig's leads apart, each by as much, so that the halves go a
// period further apart than they did, aimed where they were aimed.
void WidenLeads(RigTiming *rig);

#endif
