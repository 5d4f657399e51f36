// A lossy link between a simulated camera and its host: some frames never
// arrive (a GigE switch dropped them, a busy USB bus had no room), some
// arrive cut short, and some arrive whole but late, because the host was
// busy elsewhere when they came. Each camera decides a frame's fate here
// and then plays it the way its own library would see it.
//
// Rates come from the environment (read here only, never by the program),
// in frames per thousand, whole numbers, together at most 1000:
//   LUMICOR_SIM_FRAMES_LOST     never delivered
//   LUMICOR_SIM_FRAMES_DAMAGED  delivered cut short
//   LUMICOR_SIM_FRAMES_LATE     handed to the host more than half a period
//                               late, yet before the next frame: a driver
//                               that stamps frames on arrival stamps it late
// A frame's fate is a hash of its index: runs repeat exactly, and a rate of
// 300 loses close to 300 of any thousand consecutive frames.
#ifndef LUMICOR_LINK_FAULTS_H
#define LUMICOR_LINK_FAULTS_H

#include <stdint.h>

enum LinkFate { kLinkWhole, kLinkLost, kLinkDamaged, kLinkLate };

struct LinkFaults {
    int lostPerThousand;
    int damagedPerThousand;
    int latePerThousand;
};

// Reads the three rates from text (null or empty: 0). Returns 0, or -1 and
// leaves *f alone when a value is not a whole number in 0..1000 or they
// add up to more than 1000.
int LinkFaultsParse(const char *lost, const char *damaged, const char *late, LinkFaults *f);

// The environment's rates. A value the link cannot play ends the process
// with a message on stderr: a test asking for a lossy link must not pass
// on a clean one.
LinkFaults LinkFaultsFromEnv(void);

LinkFate LinkFaultsFate(const LinkFaults *f, int64_t frame);

// How late a late frame comes: between 0.55 and 0.95 of the period, so
// that it is nearer the next frame's time than its own.
int64_t LinkFaultsLateNs(int64_t frame, int64_t periodNs);

#endif
