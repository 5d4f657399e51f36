// Which places of the camera's frame grid its stamps fill.
//
// A driver stamps a frame when it gets it: libdc1394 over USB in its
// transfer callback, Aravis when the last packet is in. A host that was
// busy for a moment stamps the frame it kept waiting late, and the next
// one, on time, follows it closely. Nearest-place rounding would put the
// late frame on the next one's place and call its own place lost. Stamps
// are never early, so two stamps less than half a period apart say the
// first was late: it is given the place before the second's.
#ifndef LUMICOR_FRAME_PLACES_H
#define LUMICOR_FRAME_PLACES_H

struct FramePlaceList {
    const long long *stamps;   // ascending
    long long *place;          // each stamp's place, strictly ascending
    unsigned char *moved;      // 1 where a stamp was late and moved back
    int n;
    long long period;
};

// The grid's rule for a stamp `off` from the grid through the last stamp
// that sat on it, when the stamp before strayed by `stray` (0: it sat on
// the grid): 1 when this one sits on the grid and the grid is to be
// counted from it. A stamp within a quarter period of the grid does; one
// further off does when the stamp before strayed the same way (within an
// eighth of a period): then it was the grid that had moved, not one late
// stamp. Every follower of the camera's grid goes by it.
int StampSitsOnGrid(long long off, long long stray, long long period);

// Fills l->place and l->moved for l->stamps; the first stamp is place 0.
// Stamps are counted in periods from one a place or two before, so that a
// period a little off does not add up over a long run.
void FramePlaces(FramePlaceList *l);

// The first place due after time t, counted from the stamp nearest to it
// that kept its own place. Needs n > 0.
long long FramePlaceAfter(const FramePlaceList *l, long long t);

// The place nearest to time t, counted the same way.
long long FramePlaceNear(const FramePlaceList *l, long long t);

// Whether place q is among the stamps' places.
int PlaceFilled(const FramePlaceList *l, long long q);

// How many of the places in [from, to) no stamp fills.
int PlacesEmpty(const FramePlaceList *l, long long from, long long to);

#endif
