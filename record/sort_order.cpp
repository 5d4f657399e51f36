/*
 * Both orders compare with < and > rather than subtracting, since a long long difference could
 * overflow or lose its sign when narrowed to int.
 */
#include "record/sort_order.h"

int CompareTimes(const void *a, const void *b)
{
    long long x = *(const long long *)a, y = *(const long long *)b;
    return x < y ? -1 : x > y;
}

int CompareDoubles(const void *a, const void *b)
{
    double x = *(const double *)a, y = *(const double *)b;
    return x < y ? -1 : x > y;
}
