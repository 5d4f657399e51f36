"""GenICam cameras as they come: Aravis's in-process fake on its own 2048 x
2048 sensor, in each kind of pixel format, presented as the program's 320 x
240 camera showing its whole field of view; and LUMICOR_CAMERA=list on both
of Aravis's fakes.

The fake's sensor sees the window fill its centred 4:3 part (2048 x 1536),
which is what the driver layer must show of any camera: a frame that shows
the whole window has the pattern's quadrant borders at its middle and the
pattern up to its edges. A crop of the sensor shows a corner (black, or one
quadrant), a squash of the whole square sensor black bands at the top and
bottom. Every run is in a network namespace with only loopback up, as in
test_aravis."""

import os
import re
import subprocess
import unittest

import harness
from harness import BANNER, RECORDING, Lumicor
from test_aravis import IN_NETNS
from test_recording import write_quadrant_pattern

MODE = ("The camera has no 320 x 240 YUV 4:2:2 mode at 30 frames/s; it runs at "
        "%s, 30 frames/s, scaled to 320 x 240.\n")
# Quadrant centres, and probes 8 pixels in from the frame's edges, clear of
# the camera's mark along the bottom (its last 8 rows).
CENTRES = {"tl": (80, 60), "tr": (240, 60), "bl": (80, 180), "br": (240, 180)}
EDGES = {"tl": [(8, 8), (80, 8), (8, 60)], "tr": [(311, 8), (240, 8), (311, 60)],
         "bl": [(8, 226), (80, 226), (8, 180)], "br": [(311, 226), (240, 226), (311, 180)]}


def patch(frame, x, y):
    """The median colour of the 5 x 5 pixels around (x, y)."""
    values = [harness.pixel(frame, x + dx, y + dy) for dx in range(-2, 3) for dy in range(-2, 3)]
    return tuple(sorted(v[k] for v in values)[12] for k in range(3))


def distance(a, b):
    return max(abs(p - q) for p, q in zip(a, b))


def layout(frame):
    """What the test measures of a frame of the pattern's first half (red,
    green, blue and white quadrants, none of them the room's black): the
    quadrants' colours as the camera sees them, the column where the top
    quadrants meet along row 60, the row where the left ones meet along
    column 80, and the edge probes that are far from their quadrant's
    colour."""
    ref = {q: patch(frame, *xy) for q, xy in CENTRES.items()}
    def border(points, first, second):
        for i, (x, y) in enumerate(points):
            p = harness.pixel(frame, x, y)
            if distance(p, ref[second]) < distance(p, ref[first]):
                return i
        return None
    column = border([(x, 60) for x in range(320)], "tl", "tr")
    row = border([(80, y) for y in range(240)], "tl", "bl")
    off = [(q, xy) for q, points in EDGES.items() for xy in points
           if distance(harness.pixel(frame, *xy), ref[q]) > 40]
    return ref, column, row, off


class WholeFieldOfView(unittest.TestCase):
    """Recordings on the fake's 2048 x 2048 sensor, binned 6 x 6 to 341 x
    341 with its centred 4:3 part as the region: in the fake's first pick
    (RGB8), and with the fake limited to Mono8, to a Bayer mosaic, or to a
    12-bit packed mono format."""

    def test_every_kind_of_format_shows_the_whole_window(self):
        cases = [
            ("RGB8, the fake's own first pick", None, "340 x 254 RGB8 (binned 6 x 6)", True),
            ("Mono8", "Mono8", "340 x 254 Mono8 (binned 6 x 6)", False),
            # A mosaic before grey; it keeps its phase, the region starting
            # on an even row.
            ("a Bayer mosaic", "Mono8,BayerGB8", "340 x 254 BayerGB8 (binned 6 x 6)", True),
            ("12 bits packed", "Mono12p", "340 x 254 Mono12p (binned 6 x 6)", False),
        ]
        for label, formats, mode, colour in cases:
            with self.subTest(label):
                self.record(formats, mode, colour)

    def record(self, formats, mode, colour):
        cwd = harness.workdir(self)
        write_quadrant_pattern(os.path.join(cwd, "telapeq.ppm"))
        env = {"LUMICOR_SIM_ARAVIS_FORMATS": formats} if formats else {}
        app = Lumicor(cwd, camera="aravis:Fake_1", wrap=IN_NETNS, env=env)
        self.addCleanup(app.stop)
        app.window()
        app.settle(1.5)
        app.keys("v")
        app.wait_for("AVI file created.\n", timeout=120)
        app.keys("Escape")
        self.assertEqual(app.wait_exit(), 1)
        # The mode said once; the program told the halves apart in every
        # frame (no "cannot tell" line), as on a camera that sees the window.
        self.assertRegex(app.out, "^" + re.escape(BANNER + MODE % mode)
                         + RECORDING.pattern + "\nTerminating...\n$")
        frames = harness.decode_frames(os.path.join(cwd, "input.avi"), 320, 240)
        self.assertEqual(len(frames), 60)
        for k in range(0, 60, 2):
            ref, column, row, off = layout(frames[k])
            names = sorted(ref)
            apart = min(distance(ref[a], ref[b]) for a in names for b in names if a < b)
            # Four quadrants of four colours (or greys) as the camera sees
            # them: a corner of the sensor would show one.
            self.assertGreater(apart, 25, "frame %d: quadrants %r" % (k, ref))
            if colour:
                # Red, green, blue and white, in their places.
                self.assertEqual([max(range(3), key=lambda c: ref[q][c]) for q in
                                  ("tl", "tr", "bl")], [0, 1, 2], "frame %d: %r" % (k, ref))
            # The borders at the frame's middle, within the scaler's blend.
            self.assertLessEqual(abs(column - 160), 2, "frame %d" % k)
            self.assertLessEqual(abs(row - 120), 2, "frame %d" % k)
            # And the pattern up to the edges: no band of the room.
            self.assertEqual(off, [], "frame %d: edge probes off their quadrant" % k)


# The program's opening lines for the listing, and its last when it found no camera.
LIST_HEAD = (BANNER + "\nCameras the program finds (LUMICOR_CAMERA=list); \"*\" marks what it "
             "would use:\n")
LIST_TAIL = "Without a camera, LUMICOR_CAMERA=sim films the program's own window.\n"
OFFER = ("    sensor 2048 x 2048; binning 1 to 16; no decimation\n"
         "    pixel formats: BayerBG8, BayerGB8, BayerGR8, BayerRG8, Mono8, RGB8*, Mono16\n"
         "    frame rates 0.1 to 1000 frames/s\n"
         "  * 340 x 254 RGB8 (binned 6 x 6) at 30 frames/s, shown as 320 x 240\n")
IN_PROCESS = "GenICam camera: Aravis Fake (Fake Fake_1), LUMICOR_CAMERA=aravis:Fake_1\n" + OFFER
GIGE = ("GenICam camera: Aravis Fake (GigEVision Aravis-Fake-GV01), "
        "LUMICOR_CAMERA=aravis:127.0.0.1\n" + OFFER)


class ListedCameras(unittest.TestCase):
    """LUMICOR_CAMERA=list with the fake GigE camera on 127.0.0.1, and with
    Aravis's in-process fake switched on as well: each camera with the value
    that opens it, what it offers and, marked, what the program would run it
    in. The program then ends with status 0, before any window."""

    def test_lists_the_fakes_with_what_the_program_would_pick(self):
        # The word on the simulated camera comes only when no camera was found.
        cases = [("the GigE fake alone", {}, True, GIGE),
                 ("and the in-process fake", {"LUMICOR_ARAVIS_FAKE": "1"}, True, IN_PROCESS + GIGE),
                 ("no camera at all", {}, False, "No IIDC, GenICam or V4L2 camera found.\n" + LIST_TAIL)]
        for label, env, fake, cameras in cases:
            with self.subTest(label):
                cwd = harness.workdir(self)
                if fake:
                    env = dict(env, LUMICOR_FAKE_GV_PIDFILE=os.path.join(cwd, "fake.pid"))
                run = subprocess.run(
                    list(IN_NETNS) + [harness.BINARY], cwd=cwd, capture_output=True,
                    timeout=120, env=dict(os.environ, LUMICOR_CAMERA="list", **env))
                self.assertEqual(run.stdout.decode("latin-1"), LIST_HEAD + cameras)
                self.assertEqual(run.returncode, 0, run.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
