"""The Aravis backend end to end: the real program on Aravis's in-process
fake camera, which looks at the program's window through the camera model,
and on Aravis's fake GigE camera (arv-fake-gv-camera-0.8) over loopback.

Aravis finds cameras by broadcasting on every interface, so every run here
is in a network namespace of its own with only loopback up (unshare -n, as
root; in_netns.sh), and the GigE camera is opened by the address 127.0.0.1."""

import os
import re
import signal
import subprocess
import sys
import time
import unittest
from fractions import Fraction

import harness
from harness import BANNER, NOT_ARRIVING, RECORDING, RECORDING_UNCHECKED, UNCHECKED, Lumicor
from test_recording import write_quadrant_pattern
from test_sync import SyncedRecording

HERE = os.path.dirname(os.path.abspath(__file__))
IN_NETNS = ("unshare", "-n", os.path.join(HERE, "in_netns.sh"))
ASAN_BINARY = os.environ.get("LUMICOR_ASAN_BINARY", "")
STALLED = "The camera stopped sending frames.\n"
DAMAGED = "The camera is sending damaged frames.\n"
GONE = "The camera was disconnected.\n"
AGAIN = "The camera is sending frames again.\n"
TERMINATING = "\nTerminating...\n"


def live_region(shot):
    """The camera's picture: the window's lower-left 320 x 240."""
    w, h, raw = shot
    return b"".join(raw[(y * w) * 3:(y * w + 320) * 3] for y in range(h - 240, h))


# The in-process fake on a 640 x 480 sensor, binned 2 x 2 to exactly 320 x
# 240: it runs in the program's own size and rate and no mode line is said,
# so test_sync's recordings read the output as on the sim camera. Its own
# 2048 x 2048 sensor is test_aravis_modes.py's.
FAKE_ENV = {"LUMICOR_SIM_ARAVIS_SENSOR": "640x480"}


class InProcessFake(SyncedRecording, unittest.TestCase):
    """Aravis's in-process fake (Fake_1), its frames filled from the camera
    model. The synchronised recordings of test_sync run on it as well."""
    camera = "aravis:Fake_1"
    wrap = IN_NETNS

    def camera_env(self):
        return FAKE_ENV

    def test_a_host_that_stamps_frames_late(self):
        """The fake sets each buffer's host stamp itself and cannot deliver a
        frame late: asked to, it ends the program instead of passing for a
        camera that does."""
        cwd = harness.workdir(self)
        app = Lumicor(cwd, camera=self.camera, env={"LUMICOR_SIM_FRAMES_LATE": "100"},
                      wrap=self.wrap)
        self.addCleanup(app.stop)
        self.assertEqual(app.wait_exit(timeout=30), 2, app.err)
        self.assertIn("LUMICOR_SIM_FRAMES_LATE: the Aravis fake cannot deliver frames late\n",
                      app.err)

    def test_live_view_runs_and_esc_ends_with_status_1(self):
        _, app = self.run_program({})
        time.sleep(0.5)
        first = live_region(harness.screenshot(app.wid))
        time.sleep(1)
        second = live_region(harness.screenshot(app.wid))
        # The model's mark moves from frame to frame: frames keep coming.
        self.assertNotEqual(first, second)
        self.assertEqual(app.out, BANNER)
        app.keys("Escape")
        self.assertEqual(app.wait_exit(), 1, app.err)
        self.assertEqual(app.out, BANNER + TERMINATING)
        self.assertEqual(app.err, "")

    def test_sanitizer_build_records_and_exits_clean(self):
        if not ASAN_BINARY:
            self.skipTest("LUMICOR_ASAN_BINARY names no sanitizer build")
        cwd = harness.workdir(self)
        write_quadrant_pattern(os.path.join(cwd, "telapeq.ppm"))
        app = Lumicor(cwd, binary=ASAN_BINARY, camera=self.camera, wrap=IN_NETNS,
                      env=dict(harness.sanitizer_env(), **FAKE_ENV))
        self.addCleanup(app.stop)
        app.window(timeout=60)
        app.keys("v")
        app.wait_for("AVI file created.\n", timeout=300)
        app.keys("Escape")
        harness.assert_exits_clean_under_sanitizers(self, app)
        self.assertRegex(app.out, "^" + BANNER + RECORDING.pattern + TERMINATING + "$")
        self.assertEqual(len(harness.decode_frames(os.path.join(cwd, "input.avi"), 320, 240)), 60)


# The fake GigE camera's picture: colour (x + y + n) % 255 of a blue, cyan,
# yellow, red ramp, n moving on with every frame. Its 255 colours in order:
def _ramp_colour(v):
    v += 1
    c = lambda a: max(0, min(255, a))
    if v < 32:
        return (0, 0, c(128 + 4 * v))
    if v < 96:
        return (0, c(4 * (v - 32)), 255)
    if v < 160:
        return (c(4 * (v - 96)), 255, c(256 - 4 * (v - 96)))
    if v < 224:
        return (255, c(256 - 4 * (v - 160)), 0)
    return (c(256 - 4 * (v - 224)), 0, 0)


_COLOURS = [_ramp_colour(n) for n in range(255)]

# The fake GigE camera's sensor is 2048 x 2048: the driver layer runs it
# binned 6 x 6 (341 x 341, the least binning that still covers 320 x 240)
# with the centred 4:3 part as its region.
GV_WIDTH, GV_HEIGHT = 340, 254
GV_MODE = ("The camera has no 320 x 240 YUV 4:2:2 mode at 30 frames/s; it runs at "
           "340 x 254 RGB8 (binned 6 x 6), 30 frames/s, scaled to 320 x 240.\n")


def _box(offset, span, out):
    """Area averaging of the source pixels [offset, offset + span) into out
    pixels: for each output pixel, the source pixels it covers and the share
    of it each covers."""
    taps = []
    for i in range(out):
        lo, hi = Fraction(i * span, out), Fraction((i + 1) * span, out)
        p, t = int(lo), []
        while p < hi:
            t.append((offset + p, float((min(hi, p + 1) - max(lo, p)) / (hi - lo))))
            p += 1
        taps.append(t)
    return taps


def _centred43(w, h):
    """The largest centred 4:3 part of w x h, sizes and offsets even."""
    cw, ch = (h * 4 // 3, h) if w * 3 > h * 4 else (w, w * 3 // 4)
    cw, ch = cw & ~1, ch & ~1
    return ((w - cw) // 2) & ~1, ((h - ch) // 2) & ~1, cw, ch


class ScaledRamp:
    """The fake's picture at the camera's size, as the driver layer must
    present it: its centred 4:3 part area-averaged to 320 x 240."""

    def __init__(self, width, height):
        x, y, cw, ch = _centred43(width, height)
        self.cols, self.rows = _box(x, cw, 320), _box(y, ch, 240)

    def colour(self, n, x, y):
        acc = [0.0, 0.0, 0.0]
        for j, wj in self.rows[y]:
            for i, wi in self.cols[x]:
                c = _COLOURS[(i + j + n) % 255]
                for k in range(3):
                    acc[k] += wi * wj * c[k]
        return acc

    def picture(self, n):
        return bytes(min(255, int(v + 0.5)) for y in range(240) for x in range(320)
                     for v in self.colour(n, x, y))

    def offset(self, frame, step=4, tolerance=3):
        """n for a frame that is the fake's picture, every pixel in its place
        (upright, not mirrored) and colour, within a few levels of the
        scaler's rounding; None for any other frame, such as one mixing two
        of the camera's frames or missing a packet's worth. Every step-th
        row and column is checked."""
        w, _, raw = frame
        def fits(n, points):
            return all(abs(raw[(y * w + x) * 3 + k] - v) <= tolerance for x, y in points
                       for k, v in enumerate(self.colour(n, x, y)))
        probes = [(0, 0), (160, 0), (319, 0), (0, 120), (319, 239)]
        grid = [(x, y) for y in range(0, 240, step) for x in range(0, 320, step)]
        for n in range(255):
            if fits(n, probes) and fits(n, grid + [(319, 239)]):
                return n
        return None


GV_RAMP = ScaledRamp(GV_WIDTH, GV_HEIGHT)


class RampCheck(unittest.TestCase):
    """The picture check itself tells the fake's picture from a flipped,
    recoloured or torn one."""

    def test_only_the_fakes_picture_passes(self):
        w, h = 320, 240
        good = GV_RAMP.picture(7)
        rows = [good[y * w * 3:(y + 1) * w * 3] for y in range(h)]
        flipped = b"".join(reversed(rows))
        bgr = bytearray(good)
        bgr[0::3], bgr[2::3] = good[2::3], good[0::3]
        torn = good[:100 * w * 3] + GV_RAMP.picture(9)[100 * w * 3:]
        # A frame missing packets: zeros where 16 of its rows should be.
        holed = good[:60 * w * 3] + bytes(15 * w * 3) + good[75 * w * 3:]
        cases = [("the picture", good, 7), ("upside down", flipped, None),
                 ("red and blue swapped", bytes(bgr), None),
                 ("two frames in one", torn, None), ("missing packets", holed, None)]
        for label, raw, want in cases:
            self.assertEqual(GV_RAMP.offset((w, h, raw)), want, label)


class FakeGigECamera(unittest.TestCase):
    """The program against arv-fake-gv-camera-0.8 -i 127.0.0.1."""
    camera = "aravis:127.0.0.1"

    def start(self, fake_args=""):
        cwd = harness.workdir(self)
        write_quadrant_pattern(os.path.join(cwd, "telapeq.ppm"))
        self.pidfile = os.path.join(cwd, "fake.pid")
        self.fake_log = os.path.join(cwd, "fake.log")
        # The fake's own account of its control and stream (all:2).
        app = Lumicor(cwd, camera=self.camera, wrap=IN_NETNS,
                      env={"LUMICOR_FAKE_GV_PIDFILE": self.pidfile,
                           "LUMICOR_FAKE_GV_ARGS": "-d all:2 " + fake_args,
                           "LUMICOR_FAKE_GV_LOG": self.fake_log})
        self.addCleanup(app.stop)
        app.window()
        return cwd, app

    def fake_pid(self):
        with open(self.pidfile) as f:
            return int(f.read())

    def features(self, app, *names):
        """The camera's features as Aravis's own tool reads them, from inside
        the program's namespace while the program holds the camera."""
        out = subprocess.run(
            ["nsenter", "-t", str(app.proc.pid), "-n", "arv-tool-0.8", "-a", "127.0.0.1",
             "control"] + list(names), capture_output=True, text=True, timeout=30,
            check=True).stdout
        return dict((k.strip(), v.split()[0]) for k, v in
                    (line.split("=", 1) for line in out.splitlines() if "=" in line))

    def record(self, app, cwd):
        """One recording; its frames, each checked to be the fake's picture."""
        app.keys("v")
        app.wait_for("AVI file created.\n", timeout=180)
        return self.check_video(cwd)

    def check_video(self, cwd):
        """The recording's frames, each checked to be the fake's picture."""
        video = os.path.join(cwd, "input.avi")
        probe = harness.ffprobe(video)
        self.assertEqual((probe["width"], probe["height"], probe["nb_read_frames"]),
                         ("320", "240", "60"))
        frames = harness.decode_frames(video, 320, 240)
        offsets = [GV_RAMP.offset(f) for f in frames]
        self.assertEqual([k for k, n in enumerate(offsets) if n is None], [],
                         "frames that are not the fake's picture, upright, in its colours")
        # Frames of the running camera, not one frame again and again.
        self.assertGreater(len(set(offsets)), 30)
        return offsets

    def test_opens_its_whole_sensor_binned_at_30_fps_and_records_the_fakes_picture(self):
        cwd, app = self.start()
        f = self.features(app, "Width", "Height", "OffsetX", "OffsetY", "BinningHorizontal",
                          "BinningVertical", "PixelFormat", "AcquisitionFrameRate",
                          "AcquisitionMode", "TriggerMode", "ExposureTimeAbs")
        # 2048 / 6 = 341: its centred 4:3 part, 340 x 254 from (0, 43).
        self.assertEqual((f["Width"], f["Height"], f["OffsetX"], f["OffsetY"]),
                         ("340", "254", "0", "43"))
        self.assertEqual((f["BinningHorizontal"], f["BinningVertical"], f["PixelFormat"]),
                         ("6", "6", "RGB8"))
        self.assertAlmostEqual(float(f["AcquisitionFrameRate"]), 30.0, places=2)
        self.assertEqual((f["AcquisitionMode"], f["TriggerMode"]), ("Continuous", "Off"))
        # The program's shutter 500 at 20 us a step.
        self.assertEqual(float(f["ExposureTimeAbs"]), 10000.0)
        self.record(app, cwd)
        # The fake sends its own picture, whatever the window shows.
        self.assertRegex(app.out, "^" + re.escape(BANNER + GV_MODE) + RECORDING_UNCHECKED.pattern
                         + "$")
        app.keys("Escape")
        self.assertEqual(app.wait_exit(), 1)
        self.assertEqual(app.out[-len(TERMINATING):], TERMINATING)
        # On Esc the program stopped the stream, then gave up control.
        with open(self.fake_log, encoding="utf-8", errors="replace") as log:
            lines = log.read().splitlines()
        started = max(i for i, l in enumerate(lines) if "Start stream" in l)
        tail = lines[started:]
        stopped = [i for i, l in enumerate(tail) if "Stop stream" in l]
        released = [i for i, l in enumerate(tail) if "Controller releases" in l]
        self.assertTrue(stopped and released, "the fake's log after its stream started: %r"
                        % tail[-20:])
        self.assertLess(stopped[0], released[0])

    def test_streams_in_the_largest_packets_loopback_and_the_camera_allow(self):
        # The fake fires no test packets, but it is on loopback (MTU 65536
        # here), so the camera's own bound on the size is what limits it.
        _, app = self.start()
        app.settle(1.0)
        out = subprocess.run(
            ["nsenter", "-t", str(app.proc.pid), "-n", "arv-tool-0.8", "-a", "127.0.0.1",
             "control", "GevSCPSPacketSize"], capture_output=True, text=True, timeout=30,
            check=True).stdout
        m = re.match(r"GevSCPSPacketSize = (\d+) min:(\d+) max:(\d+) inc:(\d+)\n$", out)
        self.assertIsNotNone(m, out)
        size, lo, hi, inc = map(int, m.groups())
        self.assertEqual(size, lo + (min(hi, 65536) - lo) // inc * inc, out)
        # And not the fake's 1400 it starts with.
        self.assertGreater(size, 1400)
        app.keys("Escape")
        self.assertEqual(app.wait_exit(), 1)

    def test_frames_missing_packets_are_never_recorded(self):
        # 20 packets in 1000 lost: about a third of the frames (17 packets
        # each at 16404 bytes) arrive incomplete, and the fake resends nothing.
        cwd, app = self.start("-r 20")
        self.record(app, cwd)
        app.keys("Escape")
        self.assertEqual(app.wait_exit(), 1)

    def test_camera_killed_mid_run_is_said_once_and_the_window_stays_live(self):
        _, app = self.start()
        app.settle(1.5)
        os.kill(self.fake_pid(), signal.SIGKILL)
        app.wait_for(GONE, timeout=30)
        # The window still answers keys at once.
        app.keys("1")
        app.wait_for("Processing 1 activated. \n", timeout=5)
        out = app.settle(2.0)
        # The frame in flight when the camera died may arrive cut short, and
        # frames stop before the control channel is declared lost: each
        # state is said once, in that order, the loss last.
        self.assertRegex(out[len(BANNER + GV_MODE):],
                         "^(%s)?(%s)?%sProcessing 1 activated\\. \n$"
                         % (re.escape(DAMAGED), re.escape(STALLED), re.escape(GONE)))
        app.keys("Escape")
        self.assertEqual(app.wait_exit(timeout=10), 1)
        self.assertTrue(app.out.endswith(TERMINATING))

    def test_a_camera_that_stalls_past_its_heartbeat_timeout_is_taken_back(self):
        """A GigE camera that does not answer for longer than its heartbeat
        timeout (3 s on the fake) drops its controller, as the standard has
        it, and stops streaming; Aravis's heartbeat then reads the control
        register back empty and says the control channel is lost, though the
        camera answers again at once. The program takes it back: the pause
        is said as a stop, then the frames as coming again, never as a
        disconnection, and a recording follows."""
        cwd, app = self.start()
        app.settle(1.5)
        os.kill(self.fake_pid(), signal.SIGSTOP)
        time.sleep(4.0)
        os.kill(self.fake_pid(), signal.SIGCONT)
        # The state lines keep ten seconds apart.
        app.wait_for(AGAIN, timeout=40)
        self.record(app, cwd)
        self.assertRegex(app.out[len(BANNER + GV_MODE):], "^" + re.escape(STALLED + AGAIN)
                         + RECORDING_UNCHECKED.pattern + "$")
        app.keys("Escape")
        self.assertEqual(app.wait_exit(), 1)

    def test_no_camera_at_the_address_says_so_and_exits_1(self):
        cwd = harness.workdir(self)
        run = subprocess.run(list(IN_NETNS) + [harness.BINARY], cwd=cwd, capture_output=True,
                             timeout=60, env=dict(os.environ, LUMICOR_CAMERA=self.camera))
        self.assertEqual(run.stdout.decode("latin-1"), BANNER + "Erro ao detectar a camera.")
        self.assertEqual(run.returncode, 1)
        # One line from the backend saying what Aravis found.
        self.assertEqual(run.stderr.decode("latin-1").count("\n"), 1, run.stderr)
        self.assertIn(b"lumicor: aravis:", run.stderr)


class LossyGigELink(unittest.TestCase):
    """The fake GigE camera losing stream packets (-r N per thousand, none
    resent). In its 1400-byte packets a 320 x 240 RGB8 frame is 171 packets
    and at 30 hardly one frame in a hundred comes whole; in the 16404-byte
    packets the program sets it is 17, and at 5 about nine in ten come whole,
    at 30 six in ten. What the program shows and records must be whole frames
    all the same."""
    camera = FakeGigECamera.camera
    start = FakeGigECamera.start
    check_video = FakeGigECamera.check_video

    def live(self, fake_args):
        """The program on the lossy camera after a few seconds of live view:
        checks the pictures shown are whole, then counts the state lines of
        ten seconds more. Returns (cwd, app, state lines, frames shown)."""
        cwd, app = self.start(fake_args)
        app.settle(3.0)
        before = app.out
        shown = set()
        end = time.monotonic() + 10.0
        while time.monotonic() < end:
            region = live_region(harness.screenshot(app.wid))
            # Black until the first whole frame comes; then only whole ones.
            if region.count(0) != len(region):
                n = GV_RAMP.offset((320, 240, region))
                self.assertIsNotNone(n, "the live view shows a frame that is not the "
                                        "fake's whole picture")
                shown.add(n)
            time.sleep(0.5)
        out = app.out[len(before):]
        sys.stderr.write("%s: %d different whole frames seen in the live view\n"
                         % (fake_args, len(shown)))
        lines = [l + "\n" for l in out.splitlines()]
        self.assertEqual([l for l in lines if l not in (DAMAGED, AGAIN, STALLED)], [],
                         "lines other than the camera's state in live view")
        sys.stderr.write("%s: %d state lines in 10 s of live view\n" % (fake_args, len(lines)))
        return cwd, app, lines, shown

    def test_live_view_shows_only_whole_frames(self):
        # Whole frames at either rate keep the view running.
        for rate, least in (("-r 5", 2), ("-r 30", 2)):
            with self.subTest(rate):
                _, app, _, shown = self.live(rate)
                self.assertGreaterEqual(len(shown), least, "the live view does not run")
                app.keys("Escape")
                self.assertEqual(app.wait_exit(), 1)

    def lossy_recording(self, fake_args, verdicts=(UNCHECKED,)):
        cwd, app, lines, _ = self.live(fake_args)
        # A lossy link is one state, not news every few frames.
        self.assertLessEqual(len(lines), 2, "the state flaps: %r" % lines)
        before = len(app.out)
        app.keys("v")
        deadline = time.monotonic() + 180
        while not re.search(r"AVI file created\.\n|no video file written", app.out[before:]):
            self.assertLess(time.monotonic(), deadline, app.out[before:])
            self.assertIsNone(app.proc.poll(), app.out[before:])
            time.sleep(0.1)
        self.assertIn("AVI file created.\n", app.out[before:])
        offsets = self.check_video(cwd)
        # The halves cannot be told apart on a camera that does not look at
        # the window: one line says so, among the recording's own lines
        # (one of `verdicts`). A link this bad may say its state once more,
        # in a recording of many seconds; not a line per flap.
        out = app.out[before:]
        states = [l + "\n" for l in out.splitlines() if l + "\n" in (DAMAGED, AGAIN, STALLED)]
        self.assertLessEqual(len(lines) + len(states), 3, "the state flaps: %r" % (lines + states))
        for line in set(states):
            out = out.replace(line, "")
        said = "(?:" + "|".join(re.escape(v) for v in verdicts) + ")"
        self.assertRegex(out, "^" + RECORDING_UNCHECKED.pattern.replace(re.escape(UNCHECKED), said)
                         + "$")
        self.assertEqual(len(offsets), 60)
        app.keys("Escape")
        self.assertEqual(app.wait_exit(), 1)

    def test_5_per_thousand_records_60_whole_frames(self):
        self.lossy_recording("-r 5")

    def test_30_per_thousand_records_60_whole_frames(self):
        # About half the frames come whole, where the halves' settling stops
        # trusting so few and blames the link instead: either is true.
        self.lossy_recording("-r 30", (UNCHECKED, NOT_ARRIVING))


if __name__ == "__main__":
    unittest.main(verbosity=2)
