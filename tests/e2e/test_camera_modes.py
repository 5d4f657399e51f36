"""IIDC cameras as they come: the real program on the emulated USB IIDC
camera beneath the real libdc1394, in each of the emulator's profiles
(LUMICOR_EMULATOR_PROFILE) and each way it takes a write of a mode it does
not offer (LUMICOR_EMULATOR_UNOFFERED). Whatever the camera offers, the
program says once what it runs in, and records 60 frames of 320 x 240 that
show the whole window, each its own pattern half."""

import os
import subprocess
import unittest

import harness
from harness import BANNER, RECORDING, Lumicor
from test_recording import PHASE0, PHASE1
from test_sync import TOLERANCE, half_errors, read_timing

HERE = os.path.dirname(os.path.abspath(__file__))
IN_NETNS = ("unshare", "-n", os.path.join(HERE, "in_netns.sh"))

NO_MODE = "The camera has no 320 x 240 YUV 4:2:2 mode at 30 frames/s; it runs at "
MONO = NO_MODE + "640 x 480 Mono8, 30 frames/s, scaled to 320 x 240.\n"
# The writes of the format (0x608), mode (0x604) and rate (0x600) registers
# that put the camera in format 0 mode 5 at 30 frames/s.
MODE5 = ["write 0x608 0x00000000", "write 0x604 0xa0000000", "write 0x600 0x80000000"]
# (what the case is, profile, write behaviour, the start-up line, those writes)
CASES = [
    ("the default camera", "default", "stores", "",
     ["write 0x608 0x00000000", "write 0x604 0x20000000", "write 0x600 0x80000000"]),
    ("mono only, storing unoffered writes", "mono640", "stores", MONO, MODE5),
    ("mono only, ignoring unoffered writes", "mono640", "ignores", MONO, MODE5),
    ("mono only, refusing unoffered writes", "mono640", "refuses", MONO, MODE5),
    ("mode 1 at 60 frames/s and faster only", "mode1at60", "stores",
     NO_MODE + "320 x 240 YUV 4:2:2, 60 frames/s.\n",
     ["write 0x608 0x00000000", "write 0x604 0x20000000", "write 0x600 0xa0000000"]),
    # 307200 bytes in packets of 1156 (4-byte units): 266 packets, 8000 / 266.
    ("Format 7 only, Bayer RAW8 binned 2 x 2", "format7", "stores",
     NO_MODE + "640 x 480 RAW8 (Format 7 mode 1), 30.075 frames/s, scaled to 320 x 240.\n",
     ["write 0x608 0xe0000000", "write 0x604 0x20000000"]),
]

# The quadrant pattern of test_recording inside a grey border that both
# halves share: 16 columns at the left and right edges of what reaches the
# screen (320 x 240 from each half's lower-left corner), 12 rows at the top
# and bottom.
BORDER = (128, 128, 128)
BORDER_COLUMNS, BORDER_ROWS = 16, 12


def write_framed_pattern(path):
    def half_rows(q):
        rows = []
        for yb in range(511, -1, -1):  # file order: the half's top row first
            line = bytearray()
            for x in range(512):
                edge = (x < BORDER_COLUMNS or 320 - BORDER_COLUMNS <= x < 320
                        or yb < BORDER_ROWS or 240 - BORDER_ROWS <= yb < 240)
                if edge and x < 320 and yb < 240:
                    line += bytes(BORDER)
                else:
                    top = yb >= 120
                    line += bytes(q[("t" if top else "b") + ("l" if x < 160 else "r")])
            rows.append(bytes(line))
        return b"".join(rows)
    with open(path, "wb") as f:
        f.write(b"P6\n512 1024\n255\n")
        f.write(half_rows(PHASE1))  # the phase-1 half stands on top
        f.write(half_rows(PHASE0))


# Each edge of the frame: a strip inside the border and one just within it,
# (x0, x1, y0, y1) in frame pixels, top row first, over a quadrant whose
# halves differ strongly in green and in grey (the camera's mark along the
# bottom rows left out).
EDGES = {
    "left": ((3, 12, 130, 220), (21, 30, 130, 220)),
    "right": ((308, 317, 130, 220), (290, 299, 130, 220)),
    "top": ((20, 140, 2, 9), (20, 140, 16, 24)),
    "bottom": ((180, 300, 230, 235), (180, 300, 214, 222)),
}


def green_mean(frame, box):
    w, _, raw = frame
    x0, x1, y0, y1 = box
    values = [raw[(y * w + x) * 3 + 1] for y in range(y0, y1) for x in range(x0, x1)]
    return sum(values) / len(values)


def median(values):
    return sorted(values)[len(values) // 2]


def border_shares(frames):
    """For each edge, how much the strip inside the border changes between
    the halves, as a share of how much the picture just within it does: 0
    when the frames show the window's edge there, near 1 when they show
    less than the whole window (the border cut off) or something else."""
    shares = {}
    for edge, (outer, inner) in EDGES.items():
        steps = []
        for box in (outer, inner):
            means = [green_mean(f, box) for f in frames]
            steps.append(abs(median(means[0::2]) - median(means[1::2])))
        assert steps[1] > 40, (edge, steps)
        shares[edge] = round(steps[0] / steps[1], 3)
    return shares


def emulated_env(profile, unoffered, log):
    return {"LD_LIBRARY_PATH": harness.EMULATOR, "LUMICOR_EMULATOR_PROFILE": profile,
            "LUMICOR_EMULATOR_UNOFFERED": unoffered, "LUMICOR_EMULATOR_LOG": log}


class CameraModes(unittest.TestCase):
    def record_on(self, profile, unoffered):
        cwd = harness.workdir(self)
        write_framed_pattern(os.path.join(cwd, "telapeq.ppm"))
        log = os.path.join(cwd, "registers.log")
        app = Lumicor(cwd, camera=None, env=emulated_env(profile, unoffered, log))
        self.addCleanup(app.stop)
        app.window()
        app.settle(1.5)
        said = app.out
        app.keys("v")
        app.wait_for("AVI file created.\n", timeout=120)
        out = app.out
        app.keys("Escape")
        status = app.wait_exit()
        with open(log) as f:
            writes = f.read().splitlines()
        return cwd, said, out, status, writes

    def test_every_camera_records_the_whole_window_at_320_by_240(self):
        for label, profile, unoffered, line, video_writes in CASES:
            with self.subTest(label):
                cwd, said, out, status, writes = self.record_on(profile, unoffered)
                self.assertEqual(said, BANNER + line)
                self.assertRegex(out[len(BANNER + line):], "^" + RECORDING.pattern + "$")
                self.assertEqual(status, 1)
                # Only what the camera offers is written, once.
                self.assertEqual([w for w in writes if w[:12] in ("write 0x608 ", "write 0x604 ",
                                                                  "write 0x600 ")], video_writes)
                video = os.path.join(cwd, "input.avi")
                info = harness.ffprobe(video)
                self.assertEqual((info["width"], info["height"], info["nb_read_frames"]),
                                 ("320", "240", "60"))
                frames = harness.decode_frames(video, 320, 240)
                wrong = [(k, round(e, 3)) for k, e in enumerate(half_errors(frames))
                         if e > TOLERANCE]
                self.assertEqual(wrong, [], "frames showing some of the other half")
                shares = border_shares(frames)
                self.assertEqual({e: s for e, s in shares.items() if s > 0.1}, {},
                                 "edges where the frames do not show the window's border: %r"
                                 % shares)
                timing = read_timing(os.path.join(cwd, "input-timing.txt"))
                self.assertEqual([t[7] for t in timing], ["pass"] * 60)


LISTINGS = {
    "default": (
        "  * 320 x 240 YUV 4:2:2 (format 0 mode 1): 7.5, 15, 30* frames/s\n"
        "    640 x 480 YUV 4:2:2 (format 0 mode 3): 7.5, 15, 30 frames/s\n"
        "    640 x 480 Mono8 (format 0 mode 5): 7.5, 15, 30 frames/s\n"),
    "mode1at60": "  * 320 x 240 YUV 4:2:2 (format 0 mode 1): 60*, 120, 240 frames/s\n",
    "format7": (
        "    up to 1280 x 960 in Mono8, RAW8 GBRG (Format 7 mode 0): the packet size sets the "
        "rate, up to 26.667 frames/s\n"
        "  * up to 640 x 480 in Mono8, RAW8 GBRG (Format 7 mode 1): the packet size sets the "
        "rate; 640 x 480 RAW8 (Format 7 mode 1) at 30.075* frames/s\n"),
}
CAMERA_LINE = "IIDC camera: Lumicor Emulated IIDC camera, LUMICOR_CAMERA=iidc:00b09d014c554d01\n"


class Listing(unittest.TestCase):
    """LUMICOR_CAMERA=list names the camera by the GUID iidc: takes, its
    modes and rates, and marks what the program would run it in. The
    listing asks Aravis too, so it runs with only loopback."""

    def list_on(self, profile, camera="list"):
        cwd = harness.workdir(self)
        env = dict(os.environ, LUMICOR_CAMERA=camera,
                   **emulated_env(profile, "stores", os.path.join(cwd, "registers.log")))
        return subprocess.run(list(IN_NETNS) + [harness.BINARY], cwd=cwd, capture_output=True,
                              timeout=60, env=env)

    def test_lists_each_profiles_modes_and_marks_the_pick(self):
        for profile, modes in LISTINGS.items():
            with self.subTest(profile):
                run = self.list_on(profile)
                self.assertEqual(run.returncode, 0, run.stderr)
                out = run.stdout.decode("latin-1")
                # The camera's modes end the listing: with a camera found,
                # no word on the simulated one follows.
                self.assertTrue(out.endswith("\n" + CAMERA_LINE + modes), out)

    def test_an_unknown_guid_names_the_cameras_there_are(self):
        run = self.list_on("default", camera="iidc:0123456789abcdef")
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stdout.decode("latin-1"), BANNER + "Erro ao detectar a camera.")
        self.assertIn("No IIDC camera has GUID 0123456789abcdef; the IIDC cameras found are: "
                      "00b09d014c554d01", run.stderr.decode("latin-1"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
