"""Recordings on cameras that behave like real ones: free-running, with
exposure, readout and a queue of finished frames, looking at a display that
shows a swap only at its next refresh plus the panel's delay. Every frame of
the video must show only its own pattern half: none taken before its half
was on screen, none blended across a change."""

import os
import re
import sys
import unittest

import harness
from harness import (BANNER, CAPTURED, EXPORTED, RECORDING, RECORDING_UNCHECKED, RECORDING_WHOLE,
                     Lumicor)
from test_recording import PHASE0, PHASE1, write_quadrant_pattern

# Inner parts of the four quadrants, clear of their edges (where YUV 4:2:2
# shares chroma between neighbours) and of the camera's mark at the bottom:
# (x0, x1, y0, y1), rows counted from the top.
REGIONS = {"tl": (20, 140, 10, 110), "tr": (180, 300, 10, 110),
           "bl": (20, 140, 130, 220), "br": (180, 300, 130, 220)}
# A frame exposed 3% of its time under the other half shows 3% of it in
# every channel that changes between the halves.
TOLERANCE = 0.03

STRESSED = {"LUMICOR_SIM_DISPLAY_LATENCY_MS": "50", "LUMICOR_SIM_EXPOSURE_MS": "25",
            "LUMICOR_SIM_JITTER_MS": "3"}
# A harsh real sensor: noise 4 levels, 3% flicker from frame to frame, a
# rolling shutter whose last row starts 25 ms after the first, and a gain
# the camera keeps automatic whatever it is told.
HARSH = {"LUMICOR_SIM_NOISE": "4", "LUMICOR_SIM_FLICKER_PERCENT": "3",
         "LUMICOR_SIM_ROLLING_MS": "25", "LUMICOR_SIM_GAIN_AUTO": "1"}
# A display that shows nothing new for 60 ms twice a second (a compositor or
# a GPU busy elsewhere), whatever was sent meanwhile.
STALLING = {"LUMICOR_SIM_DISPLAY_STALL_MS": "60", "LUMICOR_SIM_DISPLAY_STALL_EVERY_MS": "500"}
MODEL_SETTINGS = ("LUMICOR_SIM_DISPLAY_LATENCY_MS", "LUMICOR_SIM_DISPLAY_STALL_MS",
                  "LUMICOR_SIM_DISPLAY_STALL_EVERY_MS", "LUMICOR_SIM_EXPOSURE_MS",
                  "LUMICOR_SIM_JITTER_MS", "LUMICOR_SIM_NOISE", "LUMICOR_SIM_FLICKER_PERCENT",
                  "LUMICOR_SIM_ROLLING_MS", "LUMICOR_SIM_CONTRAST", "LUMICOR_SIM_GAIN_AUTO",
                  "LUMICOR_SIM_FRAMES_LOST", "LUMICOR_SIM_FRAMES_DAMAGED",
                  "LUMICOR_SIM_FRAMES_LATE", "LUMICOR_SIM_DISPLAY_HZ",
                  "LUMICOR_SIM_DISPLAY_PHASE_MS", "LUMICOR_SIM_CAMERA_PPM", "LUMICOR_SIM_FPS")

# Low-contrast halves: a grey checkerboard common to both, and in half 1
# one band of rows, a tenth of what the camera sees, 15 levels brighter.
# In frame rows (from the top) the band is 120..143.
BAND_ROWS = (120, 144)
CHECK = 40


def write_low_contrast_pattern(path):
    def half(bright):
        rows = []
        for row_from_top in range(512):
            y = 511 - row_from_top
            line = bytearray()
            for x in range(512):
                v = 120 + (20 if (x // CHECK + y // CHECK) % 2 == 0 else 0)
                if bright and x < 320 and 96 <= y < 120:
                    v += 15
                line += bytes((v, v, v))
            rows.append(bytes(line))
        return rows
    with open(path, "wb") as f:
        f.write(b"P6\n512 1024\n255\n")
        for line in half(True) + half(False):  # half 1 stands on top
            f.write(line)


def band_step(frame):
    """The test's own measure of half 1 in a frame: the band's mean less the
    mean of the rows two checker cells above it, which show the same
    checkerboard and never change (grey levels, green channel), over the
    level of those rows. A camera whose gain or light moves (automatic gain,
    flicker) scales the whole frame, band and rows alike: the ratio keeps
    only what the halves put there, as the program's own fit does."""
    w, _, raw = frame
    def mean(r0, r1):
        total = n = 0
        for y in range(r0, r1):
            for x in range(0, 320, 2):
                total += raw[(y * w + x) * 3 + 1]
                n += 1
        return total / n
    above = mean(BAND_ROWS[0] - 2 * CHECK, BAND_ROWS[1] - 2 * CHECK)
    return (mean(*BAND_ROWS) - above) / above


def region_mean(frame, region):
    w, _, raw = frame
    x0, x1, y0, y1 = region
    sums, n = [0, 0, 0], 0
    for y in range(y0, y1, 3):
        row = y * w
        for x in range(x0, x1, 3):
            i = (row + x) * 3
            sums[0] += raw[i]
            sums[1] += raw[i + 1]
            sums[2] += raw[i + 2]
            n += 1
    return [s / n for s in sums]


def half_errors(frames):
    """For each frame, the largest share of the other half that any of its
    quadrants' channels shows, measured against the typical frame of each
    half (the median over the recording; the camera's black level, room
    light and gain make the pattern's 0 and 255 something else)."""
    means = [[m for q in sorted(REGIONS) for m in region_mean(f, REGIONS[q])] for f in frames]
    typical = []
    for half in (0, 1):
        own = means[half::2]
        typical.append([sorted(v[i] for v in own)[len(own) // 2] for i in range(12)])
    errors = []
    for k, m in enumerate(means):
        own, other = typical[k % 2], typical[1 - k % 2]
        errors.append(max(abs(m[i] - own[i]) / abs(other[i] - own[i])
                          for i in range(12) if abs(other[i] - own[i]) > 50))
    return errors


def read_timing_table(path):
    """The timing file read by its header's names: one dict a frame, and the
    rig remark's names and values (a dict, empty where there is none)."""
    with open(path) as f:
        lines = f.read().splitlines()
    assert lines[0].startswith("# "), lines[0]
    names = lines[0][2:].split()
    rows, rig = [], {}
    for line in lines[1:]:
        if line.startswith("# rig "):
            words = line.split()[2:]
            rig = dict(zip(words[::2], words[1::2]))
            continue
        assert not line.startswith("#"), line
        values = line.split()
        assert len(values) == len(names), line
        rows.append(dict(zip(names, values)))
    return rows, rig


def read_timing(path):
    """The columns every recording's timing file has had since losses and
    checks were added, by name, as tuples."""
    rows, _ = read_timing_table(path)
    return [(int(r["frame"]), int(r["half"]), int(r["sent_us"]), int(r["stamp_us"]),
             int(r["skipped"]), int(r["lost"]), r["share"], r["check"]) for r in rows]


class SyncedRecording:
    """Mixed into a test case that says how to start the program on its camera
    (and, in `wrap`, what to start it under)."""
    wrap = ()

    def run_program(self, settings, write_pattern=write_quadrant_pattern):
        cwd = harness.workdir(self)
        write_pattern(os.path.join(cwd, "telapeq.ppm"))
        env = dict(self.camera_env())
        for name in MODEL_SETTINGS:
            env[name] = settings.get(name, "")
        app = Lumicor(cwd, camera=self.camera, env=env, wrap=self.wrap)
        self.addCleanup(app.stop)
        app.window()
        return cwd, app

    def check_recording(self, cwd, label):
        video = os.path.join(cwd, "input.avi")
        frames = harness.decode_frames(video, 320, 240)
        self.assertEqual(len(frames), 60, label)
        errors = half_errors(frames)
        wrong = [(k, round(e, 3)) for k, e in enumerate(errors) if e > TOLERANCE]
        self.assertEqual(wrong, [], "%s: frames not showing only their own half "
                         "(frame, largest share of the other half)" % label)
        timing = read_timing(os.path.join(cwd, "input-timing.txt"))
        self.assertEqual([(t[0], t[1]) for t in timing], [(k, k % 2) for k in range(60)])
        for frame, _, sent, stamp, skipped, lost, share, check in timing:
            self.assertGreater(stamp, sent, "%s: frame %d stamped before its half was sent"
                               % (label, frame))
            self.assertGreaterEqual(skipped, 0)
            self.assertGreaterEqual(lost, 0)
            # Every frame checked by the program, and passed.
            self.assertEqual(check, "pass", "%s: frame %d" % (label, frame))
            self.assertGreaterEqual(float(share), 0.985)

    def check_settings(self, settings, label, nothing_lost=False, recordings=2):
        cwd, app = self.run_program(settings)
        for n in range(1, recordings + 1):
            # Let the live view run first, so the camera's queue is full of
            # live frames when 'v' comes.
            app.settle(1.5)
            app.keys("v")
            out = app.wait_for("AVI file created.\n", count=n, timeout=120)
            self.check_recording(cwd, "%s, recording %d" % (label, n))
            if nothing_lost:
                timing = read_timing(os.path.join(cwd, "input-timing.txt"))
                self.assertEqual([t[5] for t in timing], [0] * 60,
                                 "%s, recording %d: losses in the timing file" % (label, n))
            if recordings > 2:
                # A long run says how far it has come, and what each took.
                took = re.findall(r"imagens capturadas: tempo = (\d+\.\d+)", out)
                sys.stderr.write("  %s, recording %d of %d: %s s, every frame its own half\n"
                                 % (label, n, recordings, took[-1] if took else "?"))
                sys.stderr.flush()
        recording = RECORDING_WHOLE if nothing_lost else RECORDING
        self.assertRegex(app.out[len(BANNER):], "^" + recording.pattern * recordings + "$")
        app.keys("Escape")
        self.assertEqual(app.wait_exit(), 1)

    def test_default_rig(self):
        self.check_settings({}, "defaults")

    def test_a_washed_out_screen(self):
        """A screen in a bright room, a third of the contrast: the camera's
        moving mark along the bottom edge weighs three times as much against
        the halves, and must not make the frames look mixed."""
        self.check_settings({"LUMICOR_SIM_CONTRAST": "0.3"}, "contrast 0.3")

    def test_harsh_sensor_low_contrast_halves(self):
        """Noise 4, 3% flicker, a 25 ms rolling shutter, gain left automatic,
        and halves 15 levels apart on a tenth of the picture: every frame
        still shows its own half, as the test measures it, and the program
        checked each."""
        cwd, app = self.run_program(HARSH, write_low_contrast_pattern)
        app.settle(1.5)
        app.keys("v")
        app.wait_for("AVI file created.\n", timeout=120)
        frames = harness.decode_frames(os.path.join(cwd, "input.avi"), 320, 240)
        self.assertEqual(len(frames), 60)
        steps = [band_step(f) for f in frames]
        high = sorted(steps[1::2])[15]  # the median step under half 1
        # 15 levels over a grey of about 130: the camera sees the band at
        # well over 4% of the level around it.
        self.assertGreater(high, 0.04, "the camera does not see the band: %r" % steps)
        # A frame with 5% of the other half is off by 5% of the step.
        wrong = [(k, round(d / high, 3)) for k, d in enumerate(steps)
                 if abs(d / high - k % 2) > 0.05]
        self.assertEqual(wrong, [], "frames not showing only their own half "
                         "(frame, its share of half 1 as the test measures it)")
        timing = read_timing(os.path.join(cwd, "input-timing.txt"))
        self.assertEqual([t[7] for t in timing], ["pass"] * 60)
        self.assertRegex(app.out[len(BANNER):], "^" + RECORDING.pattern + "$")
        app.keys("Escape")
        self.assertEqual(app.wait_exit(), 1)

    def test_a_link_that_loses_and_damages_frames(self):
        """30% of the frames cut short and 10% lost on the way: each is taken
        again, the video still shows every frame's own half, and the losses
        are said and counted."""
        cwd, app = self.run_program({"LUMICOR_SIM_FRAMES_DAMAGED": "300",
                                     "LUMICOR_SIM_FRAMES_LOST": "100"})
        app.settle(1.5)
        app.keys("v")
        app.wait_for("AVI file created.\n", timeout=120)
        m = re.fullmatch(CAPTURED + EXPORTED + r"The camera lost or damaged (\d+) frames; "
                         r"(\d+) of the 60 were taken again\.\nAVI file created\.\n",
                         app.out[len(BANNER):])
        self.assertTrue(m, app.out)
        self.assertGreater(int(m.group(2)), 0)
        self.check_recording(cwd, "lossy link")
        timing = read_timing(os.path.join(cwd, "input-timing.txt"))
        self.assertGreater(sum(t[5] for t in timing), 0, "no loss in the timing file")
        app.keys("Escape")
        self.assertEqual(app.wait_exit(), 1)

    def test_a_host_that_stamps_frames_late(self):
        """One frame in ten reaches the host (and gets its stamp) more than
        half a period late, right before the next: nothing was lost, so
        nothing is said or counted as lost, and every frame shows its own
        half."""
        self.check_settings({"LUMICOR_SIM_FRAMES_LATE": "100"}, "late frames", nothing_lost=True)

    def test_a_lens_cap_is_said_and_the_frames_marked_unchecked(self):
        cwd, app = self.run_program({"LUMICOR_SIM_CONTRAST": "0"})
        app.settle(1.0)
        app.keys("v")
        app.wait_for("AVI file created.\n", timeout=120)
        self.assertRegex(app.out[len(BANNER):], "^" + RECORDING_UNCHECKED.pattern + "$")
        rows, rig = read_timing_table(os.path.join(cwd, "input-timing.txt"))
        self.assertEqual([(r["share"], r["check"]) for r in rows], [("-", "unchecked")] * 60)
        # Every frame taken after the fixed wait, on no lead: none was measured.
        self.assertEqual([(r["send"], r["lead_us"], r["margin_us"]) for r in rows],
                         [("unchecked", "-", "-")] * 60)
        self.assertEqual((rig["new_lead_us"], rig["old_lead_us"]), ("-", "-"))
        app.keys("Escape")
        self.assertEqual(app.wait_exit(), 1)

    def test_slow_display_long_exposure_and_jitter(self):
        self.check_settings(STRESSED, "latency 50 ms, exposure 25 ms, jitter 3 ms")

    def test_a_display_that_stalls_now_and_then(self):
        """Halves sent while the display stalls show late, the references'
        and the rig's probes among them: every frame still shows its own
        half, checked and passed, in both recordings."""
        self.check_settings(STALLING, "display stalls")


class DisplayOnItsOwnClock:
    """Mixed into a test case of SyncedRecording's whose camera is to be
    held against a display that keeps a clock of its own."""

    def test_a_display_at_59_94_hz(self):
        """A display whose clock is not the camera's: 59.94 Hz against 30
        frames/s, the phase between them drifting a whole refresh every
        16.7 s, so each recording meets the rig where the one before left
        it and then some. Five recordings in one process, every frame its
        own half by the test's measure and passed, the five lines each,
        nothing lost."""
        self.check_settings({"LUMICOR_SIM_DISPLAY_HZ": "59.94"}, "59.94 Hz", nothing_lost=True,
                            recordings=5)


class SyncOnSimCamera(DisplayOnItsOwnClock, SyncedRecording, unittest.TestCase):
    camera = "sim"

    def camera_env(self):
        return {}

    def test_a_camera_at_3_75_frames_per_second(self):
        """A slow camera: the sim at 3.75 frames/s says its mode and how long
        a recording takes at start-up, then records 60 frames (over 16 s of
        them), every one its own half and passed, in the five lines."""
        cwd, app = self.run_program({"LUMICOR_SIM_FPS": "3.75"})
        app.settle(1.5)
        app.keys("v")
        app.wait_for("AVI file created.\n", timeout=120)
        self.check_recording(cwd, "3.75 frames/s")
        timing = read_timing(os.path.join(cwd, "input-timing.txt"))
        self.assertEqual([t[5] for t in timing], [0] * 60, "losses in the timing file")
        said = ("The camera has no 320 x 240 YUV 4:2:2 mode at 30 frames/s; it runs at "
                "320 x 240 YUV 4:2:2, 3.75 frames/s.\n"
                "The camera runs at 3.75 frames/s: a recording takes at least 18 s, and up "
                "to 64 s.\n")
        self.assertTrue(app.out.startswith(BANNER + said), app.out)
        self.assertRegex(app.out[len(BANNER + said):], "^" + RECORDING_WHOLE.pattern + "$")
        # The camera really ran that slow: sixty frames span 59 of its periods.
        seconds = float(re.search(r"tempo = (\d+\.\d+) segundos", app.out).group(1))
        self.assertGreaterEqual(seconds, 59 / 3.75)
        app.keys("Escape")
        self.assertEqual(app.wait_exit(), 1)


    def test_the_timing_file_says_how_each_half_was_sent(self):
        """Two recordings, the timing file read by its header's names. A
        recording that starts with no rig kept has the measurement's frames
        first (the references', then the probes'), and the rest paced on
        the leads it measured; one that starts from the rig the one before
        left, as that one's rig line gives it, measures nothing and paces
        on those leads. Xvfb reports no refresh rate, so nothing is sent on
        the refreshes."""
        cwd, app = self.run_program({})
        measured = ("reference", "probe", "comeback")
        period = 33333
        left = None  # the new-half lead the recording before left, if any
        for n in (1, 2):
            app.settle(1.5)
            app.keys("v")
            app.wait_for("AVI file created.\n", count=n, timeout=120)
            label = "recording %d" % n
            self.check_recording(cwd, label)
            rows, rig = read_timing_table(os.path.join(cwd, "input-timing.txt"))
            sends = [r["send"] for r in rows]
            self.assertLessEqual(set(sends), set(measured) | {"leads", "held"}, label)
            self.assertEqual({r["margin_us"] for r in rows}, {"-"}, label)
            self.assertLess(abs(int(rig["period_us"]) - period), period // 100, rig)
            self.assertEqual((rig["refresh_period_us"], rig["refresh_us"]), ("-", "-"))
            paced = sorted((r for r in rows if r["send"] == "leads"), key=lambda r: int(r["sent_us"]))
            self.assertGreaterEqual(len(paced), 30, "%s: %r" % (label, sends))
            for r in rows:
                if r["send"] != "leads":
                    self.assertEqual(r["lead_us"], "-", label)
            for r in paced:
                # Aimed at a frame stamped at least the lead after the
                # sending, and kept only where it fell within half a period
                # of that frame's place.
                self.assertGreater(int(r["stamp_us"]) - int(r["sent_us"]),
                                   int(r["lead_us"]) - period // 2,
                                   "%s: frame %s stamped before its lead" % (label, r["frame"]))
            if left is None:
                self.assertEqual(sends[0], "reference", "%s: %r" % (label, sends))
                first_paced = sends.index("leads")
                self.assertGreaterEqual(first_paced, 2, sends)
                self.assertEqual([s for s in sends[first_paced:] if s in measured], [], sends)
            else:
                self.assertEqual([s for s in sends if s in measured], [], sends)
                self.assertEqual(int(paced[0]["lead_us"]), left, "%s: the rig kept" % label)
            # The last half paced went out on the leads the rig line gives.
            if rig["new_lead_us"] != "-":
                self.assertEqual(int(paced[-1]["lead_us"]), int(rig["new_lead_us"]), label)
            left = None if rig["new_lead_us"] == "-" else int(rig["new_lead_us"])
            self.assertEqual(rig["old_lead_us"] == "-", left is None, rig)
        app.keys("Escape")
        self.assertEqual(app.wait_exit(), 1)


EMULATOR = harness.EMULATOR


class SyncOnEmulatedCamera(DisplayOnItsOwnClock, SyncedRecording, unittest.TestCase):
    """The real libdc1394 and our backend over the emulated USB IIDC camera
    (our libusb-1.0.so.0 first on the library path)."""
    camera = None

    def camera_env(self):
        self.log = os.path.join(harness.workdir(self), "registers.log")
        return {"LD_LIBRARY_PATH": EMULATOR, "LUMICOR_EMULATOR_LOG": self.log}

    def test_configures_the_camera_shows_it_and_releases_it_on_esc(self):
        cwd, app = self.run_program({})
        with open(self.log) as f:
            started = f.read().splitlines()
        # Format 0 mode 1 at rate code 4 (30 frames/s), the shutter in manual
        # at 500, then transmission on; nothing printed but the banner.
        for line in ("write 0x608 0x00000000", "write 0x604 0x20000000",
                     "write 0x600 0x80000000", "write 0x81c 0x820001f4",
                     "write 0x614 0x80000000"):
            self.assertIn(line, started)
        self.assertLess(started.index("write 0x81c 0x820001f4"),
                        started.index("write 0x614 0x80000000"))
        # Gain and auto exposure power up automatic; both are written back
        # manual (the A bit clear) at the value they had, before
        # transmission starts.
        transmission = started.index("write 0x614 0x80000000")
        for register, manual in (("0x820", "0x82000010"), ("0x804", "0x82000080")):
            writes = [i for i, line in enumerate(started[:transmission])
                      if line.startswith("write %s " % register)]
            self.assertTrue(writes, "no write of %s before transmission" % register)
            self.assertEqual(started[writes[-1]], "write %s %s" % (register, manual))
        # The live view runs: the camera's mark moves between two looks.
        first = harness.screenshot(app.wid)
        second = app.settle(1.0) and harness.screenshot(app.wid)
        self.assertNotEqual(first[2], second[2])
        self.assertEqual(app.out, BANNER)
        app.keys("Escape")
        self.assertEqual(app.wait_exit(), 1)
        self.assertEqual(app.out, BANNER + "\nTerminating...\n")
        with open(self.log) as f:
            ended = f.read().splitlines()[len(started):]
        self.assertIn("write 0x614 0x00000000", ended)
        self.assertIn("release 0", ended)
        self.assertLess(ended.index("write 0x614 0x00000000"), ended.index("release 0"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
