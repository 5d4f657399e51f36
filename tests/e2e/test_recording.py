"""Recordings and keys, typed into the real window."""

import os
import unittest

import harness
from harness import BANNER, CAPTURED, RECORDING, Lumicor

# Each half of the test pattern shows four colours in the quadrants of the
# part that reaches the screen (320 x 240 from the half's lower-left corner),
# so a frame tells its phase, its orientation and its colours at once.
PHASE0 = {"tl": (255, 0, 0), "tr": (0, 255, 0), "bl": (0, 0, 255), "br": (255, 255, 255)}
PHASE1 = {"tl": (0, 255, 255), "tr": (255, 0, 255), "bl": (255, 255, 0), "br": (0, 0, 0)}
# Quadrant centres in frame pixels, top row first.
PROBES = {"tl": (80, 60), "tr": (240, 60), "bl": (80, 180), "br": (240, 180)}


def write_quadrant_pattern(path):
    def half_rows(q):
        rows = []
        for yb in range(511, -1, -1):  # file order: the half's top row first
            top = yb >= 120
            left = bytes(q["tl" if top else "bl"]) * 160
            right = bytes(q["tr" if top else "br"]) * 352
            rows.append(left + right)
        return b"".join(rows)
    with open(path, "wb") as f:
        f.write(b"P6\n512 1024\n255\n")
        f.write(half_rows(PHASE1))  # the phase-1 half stands on top
        f.write(half_rows(PHASE0))


def phase_of(frame):
    """The half a frame shows: the one whose quadrant colours it is much
    nearer to (the camera's black level, room light and noise keep it from
    matching either exactly), or None."""
    distance = []
    for colours in (PHASE0, PHASE1):
        distance.append(max(abs(p - c) for q in PROBES
                            for p, c in zip(harness.pixel(frame, *PROBES[q]), colours[q])))
    for phase in (0, 1):
        if distance[phase] < 80 and distance[1 - phase] > 175:
            return phase
    return None


class Recording(unittest.TestCase):
    def start(self, pattern=True, wrap=(), binary=harness.BINARY, env=None):
        cwd = harness.workdir(self)
        if pattern:
            write_quadrant_pattern(os.path.join(cwd, "telapeq.ppm"))
        app = Lumicor(cwd, wrap=wrap, binary=binary, env=env)
        self.addCleanup(app.stop)
        app.window()
        return cwd, app

    def record(self, app):
        app.keys("v")
        return app.wait_for("AVI file created.\n", timeout=120)

    def check_video(self, path):
        info = harness.ffprobe(path)
        self.assertEqual(info["nb_streams"], "1")
        self.assertEqual((info["codec_type"], info["codec_name"], info["pix_fmt"]),
                         ("video", "rawvideo", "bgr24"))
        self.assertEqual((info["width"], info["height"]), ("320", "240"))
        self.assertEqual(info["r_frame_rate"], "15/1")
        self.assertEqual(info["nb_frames"], "60")
        self.assertEqual(info["nb_read_frames"], "60")
        frames = harness.decode_frames(path, 320, 240)
        self.assertEqual(len(frames), 60)
        phases = [phase_of(f) for f in frames]
        self.assertEqual(phases, [0, 1] * 30)

    def test_v_records_sixty_alternating_frames_and_a_second_v_replaces_the_file(self):
        cwd, app = self.start()
        out = self.record(app)
        self.assertRegex(out[len(BANNER):], "^" + RECORDING.pattern + "$")
        video = os.path.join(cwd, "input.avi")
        self.check_video(video)
        first = os.stat(video)

        app.keys("v")
        app.wait_for("AVI file created.\n", count=2, timeout=120)
        self.assertRegex(app.out[len(BANNER):], "^" + RECORDING.pattern * 2 + "$")
        second = os.stat(video)
        self.assertNotEqual(first.st_mtime_ns, second.st_mtime_ns)
        self.check_video(video)

        app.keys("Escape")
        self.assertEqual(app.wait_exit(), 1)
        self.assertTrue(app.out.endswith("AVI file created.\n\nTerminating...\n"))

    def test_missing_pattern_ends_the_program_with_1_and_records_nothing(self):
        cwd, app = self.start(pattern=False)
        app.keys("v")
        self.assertEqual(app.wait_exit(), 1)
        self.assertEqual(app.out, BANNER + "\nErro:Arquivo nao encontrado\n")
        self.assertIn("The pattern file %s cannot be opened: No such file or directory.\n"
                      % os.path.join(os.path.realpath(cwd), "telapeq.ppm"), app.err)
        self.assertFalse(os.path.exists(os.path.join(cwd, "input.avi")))

    def test_video_file_that_cannot_be_created(self):
        cwd, app = self.start()
        os.mkdir(os.path.join(cwd, "input.avi"))
        app.keys("v")
        out = app.wait_for("Error creating video file.\n")
        self.assertRegex(out[len(BANNER):], "^" + CAPTURED + r"Error creating video file\.\n$")
        self.assertTrue(os.path.isdir(os.path.join(cwd, "input.avi")))
        # Still running: the keys still answer.
        app.keys("5")
        self.assertTrue(app.wait_for("Processing 5 activated. \n").endswith("activated. \n"))
        app.keys("Escape")
        self.assertEqual(app.wait_exit(), 1)


class Keys(unittest.TestCase):
    def test_keys_print_exactly_their_messages(self):
        app = Lumicor(harness.workdir(self))
        self.addCleanup(app.stop)
        app.window()
        app.keys("3", "3", "0")
        app.keys("a", "V", "w", "Tab", "Return", "Delete", "BackSpace", "space",
                 "F1", "F2", "Left", "Up", "Home", "Next")
        app.keys("1", "0", "9")
        self.assertEqual(app.settle(1.0), BANNER
                         + "Processing 3 activated. \n"
                         + "Processing 3 deactivated. \n"
                         + "Processing 1 activated. \n"
                         + "Processing 9 activated. \n")
        self.assertIsNone(app.proc.poll())
        app.keys("Escape")
        self.assertEqual(app.wait_exit(), 1)
        self.assertTrue(app.out.endswith("Processing 9 activated. \n\nTerminating...\n"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
