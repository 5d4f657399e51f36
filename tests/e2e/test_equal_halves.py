"""Patterns whose two halves look the same where the camera looks: a blank
pattern (a header with no pixels, which the reader takes as an empty
picture) and one whose halves differ only outside the part the window shows.
Every frame is right whatever it shows, so a recording says its five lines
and nothing else, and marks every frame "equal" in the timing file."""

import os
import unittest

import harness
from harness import BANNER, RECORDING_WHOLE, Lumicor
from test_sync import read_timing

# The window shows the bottom-left 320 x 240 of each 512 x 512 half.
SHOWN_COLUMNS, SHOWN_ROWS = 320, 240


def write_blank_pattern(path):
    with open(path, "wb") as f:
        f.write(b"P6\n0 0\n255\n")


def write_pattern_equal_in_view(path):
    """Both halves show the same coloured checkerboard in the shown part;
    beyond it, half 0 is white and half 1 black."""
    def half(outside):
        rows = []
        for row_from_top in range(512):
            y = 511 - row_from_top  # rows counted from the half's bottom
            line = bytearray()
            for x in range(512):
                if x < SHOWN_COLUMNS + 8 and y < SHOWN_ROWS + 8:
                    cell = (x // 40 + y // 40) % 2
                    line += bytes((200, 60, 30) if cell else (30, 90, 180))
                else:
                    line += bytes(outside)
            rows.append(bytes(line))
        return b"".join(rows)
    with open(path, "wb") as f:
        f.write(b"P6\n512 1024\n255\n")
        f.write(half((0, 0, 0)))        # half 1 stands on top
        f.write(half((255, 255, 255)))  # half 0


def mean_level(frame):
    _, _, raw = frame
    return sum(raw[::97]) / len(raw[::97])


class EqualHalves(unittest.TestCase):
    def check_recording(self, label, write_pattern, env):
        cwd = harness.workdir(self)
        write_pattern(os.path.join(cwd, "telapeq.ppm"))
        app = Lumicor(cwd, env=env)
        # Ended before the next case starts, whatever this one found: a
        # window left open would take the next program's keys.
        try:
            app.window()
            app.settle(1.0)
            app.keys("v")
            app.wait_for("AVI file created.\n", timeout=120)
            self.assertRegex(app.out[len(BANNER):], "^" + RECORDING_WHOLE.pattern + "$")
            timing = read_timing(os.path.join(cwd, "input-timing.txt"))
            self.assertEqual([(t[0], t[1]) for t in timing], [(k, k % 2) for k in range(60)])
            self.assertEqual([(t[6], t[7]) for t in timing], [("-", "equal")] * 60)
            for frame, _, sent, stamp, _, _, _, _ in timing:
                self.assertGreater(stamp, sent, "%s: frame %d stamped before its half was sent"
                                   % (label, frame))
            video = os.path.join(cwd, "input.avi")
            self.assertEqual(harness.ffprobe(video)["nb_read_frames"], "60")
            frames = harness.decode_frames(video, 320, 240)
            # What the camera saw bears the premise out: the frames under
            # half 0 are no brighter than those under half 1, though half 0
            # is white outside the window and half 1 black.
            levels = [mean_level(f) for f in frames]
            self.assertLess(abs(sum(levels[0::2]) - sum(levels[1::2])) / 30, 3, label)
            app.keys("Escape")
            self.assertEqual(app.wait_exit(), 1)
        finally:
            app.stop()

    def test_five_lines_and_every_frame_marked_equal(self):
        cases = [
            ("a blank pattern", write_blank_pattern, {}),
            ("halves equal only in the part the window shows", write_pattern_equal_in_view, {}),
            # Equal halves say nothing of a lens cap: there is nothing to see.
            ("a blank pattern behind a lens cap", write_blank_pattern,
             {"LUMICOR_SIM_CONTRAST": "0"}),
        ]
        for label, write_pattern, env in cases:
            with self.subTest(label):
                self.check_recording(label, write_pattern, env)


if __name__ == "__main__":
    unittest.main(verbosity=2)
