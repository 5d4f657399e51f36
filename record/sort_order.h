// The orders the capture sorts and searches by (qsort, bsearch), written
// once: ascending, equal values together.
#ifndef LUMICOR_SORT_ORDER_H
#define LUMICOR_SORT_ORDER_H

// long long values: stamps, gaps and distances in microseconds.
int CompareTimes(const void *a, const void *b);

int CompareDoubles(const void *a, const void *b);

#endif
