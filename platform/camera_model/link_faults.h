// A lossy link between a simulated camera and its host: some frames never
// arrive (a GigE switch dropped them, a busy USB bus had no room), some
// arrive cut short. Each camera decides a frame's fate here and then plays
// it the way its own library would see it.
//
// Rates come from the environment (read here only, never by the program),
// in frames per thousand, whole numbers, together at most 1000:
//   LUMICOR_SIM_FRAMES_LOST     never delivered
//   LUMICOR_SIM_FRAMES_DAMAGED  delivered cut short
// A frame's fate is a hash of its index: runs repeat exactly, and a rate of
// 300 loses close to 300 of any thousand consecutive frames.
#ifndef LUMICOR_LINK_FAULTS_H
#define LUMICOR_LINK_FAULTS_H

#include <stdint.h>

enum LinkFate { kLinkWhole, kLinkLost, kLinkDamaged };

struct LinkFaults {
    int lostPerThousand;
    int damagedPerThousand;
};

// Reads the two rates from text (null or empty: 0). Returns 0, or -1 and
// leaves *f alone when a value is not a whole number in 0..1000 or the two
// add up to more than 1000.
int LinkFaultsParse(const char *lost, const char *damaged, LinkFaults *f);

// The environment's rates. A value the link cannot play ends the process
// with a message on stderr: a test asking for a lossy link must not pass
// on a clean one.
LinkFaults LinkFaultsFromEnv(void);

LinkFate LinkFaultsFate(const LinkFaults *f, int64_t frame);

#endif
