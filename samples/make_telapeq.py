#!/usr/bin/env python3
"""Writes telapeq.ppm, the pattern that a recording shows: a checkerboard and
its inverse, as two 512 x 512 halves stacked in one 512 x 1024 P6 file.

The phase-1 half comes first in the file (it is the upper half of the
picture), the phase-0 half second. Only x 0..319, y 0..239 of a half,
counted from its bottom-left, reaches the screen (the window spans a 320 x 240
camera frame), so the cells are 40 pixels: 8 x 6 whole cells there, and
every pixel of that region swaps between white and black from one half to
the other.

Usage: make_telapeq.py [output]   (default: telapeq.ppm next to this script)
"""
import os
import sys

SIDE = 512
CELL = 40
WHITE = b"\xff\xff\xff"
BLACK = b"\x00\x00\x00"


def half_rows(inverse):
    """The half's rows in file order, top row first."""
    rows = []
    for row_from_top in range(SIDE):
        y = SIDE - 1 - row_from_top  # counted from the half's bottom edge
        pixels = []
        for x in range(SIDE):
            white = (x // CELL + y // CELL) % 2 == 0
            pixels.append(WHITE if white != inverse else BLACK)
        rows.append(b"".join(pixels))
    return rows


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "telapeq.ppm")
    phase0 = half_rows(inverse=False)
    phase1 = half_rows(inverse=True)
    with open(out, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (SIDE, 2 * SIDE))
        f.writelines(phase1 + phase0)


if __name__ == "__main__":
    main()
