"""The real program on the emulated USB IIDC camera (beneath the real
libdc1394) when the camera misbehaves: it stalls, is unplugged, sends
damaged frames, comes up waiting for a trigger, or cannot start capturing.
The faults come from the emulator's LUMICOR_SIM_FAULT."""

import os
import re
import time
import unittest

import harness
from harness import BANNER, CAPTURED, EXPORTED, NOT_ARRIVING, RECORDING, Lumicor
from test_recording import write_quadrant_pattern

EMULATOR_DIR = harness.EMULATOR
ASAN_BINARY = os.environ.get("LUMICOR_ASAN_BINARY", "")

STALLED = "The camera stopped sending frames.\n"
GONE = "The camera was disconnected.\n"
DAMAGED = "The camera is sending damaged frames.\n"
NO_START = ("Error: the camera was found but could not start capturing "
            "(in use by another program, or no bus bandwidth).\n")
NOTHING_RECORDED = re.compile(
    r"capturando imagens\.\.\.\n(?P<said>(?:The camera [^\n]*\n)?)"
    r"imagens capturadas: tempo = \d+\.\d{6} segundos \n"
    r"Error: the camera delivered (?P<got>\d+) of the 60 frames; no video file written\.\n")
TERMINATING = "\nTerminating...\n"


def emulated(cwd, fault, log=None, binary=harness.BINARY, env=None):
    """The program on the emulated camera, with a fault switched on."""
    full = {"LD_LIBRARY_PATH": EMULATOR_DIR, "LUMICOR_SIM_FAULT": fault}
    if log:
        full["LUMICOR_EMULATOR_LOG"] = log
    full.update(env or {})
    return Lumicor(cwd, binary=binary, camera=None, env=full)


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class CameraFaults(unittest.TestCase):
    def start(self, fault, log=None):
        cwd = harness.workdir(self)
        write_quadrant_pattern(os.path.join(cwd, "telapeq.ppm"))
        app = emulated(cwd, fault, log=log and os.path.join(cwd, log))
        self.addCleanup(app.stop)
        return cwd, app

    def escape_ends_it_promptly(self, app):
        """Esc is served within a second or two, with status 1."""
        app.keys("Escape")
        sent = time.monotonic()
        status = app.wait_exit(timeout=10)
        self.assertEqual(status, 1, app.err[-4000:])
        self.assertLess(time.monotonic() - sent, 2.0)
        self.assertTrue(app.out.endswith(TERMINATING), app.out)

    def assert_not_spinning(self, app, seconds=2.0):
        """A camera that fails at once must not turn the idle loop into a
        busy loop: the process takes well under one CPU."""
        before = cpu_seconds(app.proc.pid)
        time.sleep(seconds)
        used = cpu_seconds(app.proc.pid) - before
        self.assertLess(used / seconds, 0.5, "%.2f s of CPU in %.1f s" % (used, seconds))

    def test_a_stalled_camera_is_said_once_and_the_window_still_answers(self):
        cwd, app = self.start("stall:1")
        app.window()
        app.wait_for(STALLED, timeout=10)
        app.keys("3")
        app.wait_for("Processing 3 activated. \n", timeout=5)
        app.keys("v")
        out = app.wait_for("no video file written.\n", timeout=30)
        m = NOTHING_RECORDED.search(out)
        self.assertTrue(m, out)
        self.assertEqual(m.group("got"), "0")
        self.assertEqual(out, BANNER + STALLED + "Processing 3 activated. \n" + m.group(0))
        self.assertEqual(sorted(os.listdir(cwd)), ["telapeq.ppm"])
        self.escape_ends_it_promptly(app)

    def test_a_camera_that_stalls_mid_recording_never_yields_a_video(self):
        cwd, app = self.start("stall:1.2")
        app.window()
        app.keys("v")
        out = app.wait_for("no video file written.\n", timeout=30)
        m = NOTHING_RECORDED.search(out)
        self.assertTrue(m, out)
        # It stalled while frames were being taken, not before.
        self.assertEqual(m.group("said"), STALLED)
        self.assertEqual(out, BANNER + m.group(0))
        self.assertNotIn("AVI file created.", out)
        self.assertEqual(sorted(os.listdir(cwd)), ["telapeq.ppm"])
        self.escape_ends_it_promptly(app)

    def test_a_camera_too_slow_for_the_recording_stops_at_its_bound(self):
        # Two frames a second, never a gap long enough to count as a stall:
        # the recording cannot have its 60 frames within its 20 s.
        cwd, app = self.start("starve:0")
        app.window()
        app.keys("v")
        out = app.wait_for("no video file written.\n", timeout=60)
        # When its few frames let no half settle, it says they are not
        # arriving, never that it cannot tell the halves apart.
        m = re.search(r"capturando imagens\.\.\.\n(?:" + re.escape(NOT_ARRIVING) + ")?"
                      r"imagens capturadas: tempo = (?P<t>\d+\.\d{6}) segundos \n"
                      r"Error: the recording ran out of its 20 s with (?P<got>\d+) of the 60 "
                      r"frames; no video file written\.\n$", out)
        self.assertTrue(m, out)
        self.assertEqual(out, BANNER + m.group(0))
        self.assertGreaterEqual(float(m.group("t")), 20.0)
        self.assertLess(float(m.group("t")), 22.0)
        self.assertLess(int(m.group("got")), 60)
        self.assertEqual(sorted(os.listdir(cwd)), ["telapeq.ppm"])
        self.escape_ends_it_promptly(app)

    def test_an_unplugged_camera_is_said_once_without_spinning_or_flooding(self):
        cwd, app = self.start("unplug:1")
        app.window()
        app.wait_for(GONE, timeout=10)
        self.assert_not_spinning(app)
        app.keys("v")
        out = app.wait_for("no video file written.\n", timeout=30)
        m = NOTHING_RECORDED.search(out)
        self.assertTrue(m, out)
        self.assertEqual((m.group("said"), m.group("got")), ("", "0"))
        self.assertEqual(out, BANNER + GONE + m.group(0))
        self.assert_not_spinning(app)
        self.escape_ends_it_promptly(app)
        # libdc1394's own complaints, each at most once.
        lines = app.err.splitlines()
        self.assertEqual(len(lines), len(set(lines)), app.err)
        self.assertLess(len(lines), 20, app.err)

    def test_damaged_frames_are_said_once_and_never_recorded(self):
        cwd, app = self.start("corrupt:1")
        app.window()
        app.wait_for(DAMAGED, timeout=10)
        app.keys("v")
        out = app.wait_for("no video file written.\n", timeout=30)
        m = NOTHING_RECORDED.search(out)
        self.assertTrue(m, out)
        self.assertEqual(out, BANNER + DAMAGED + m.group(0))
        self.assertEqual(sorted(os.listdir(cwd)), ["telapeq.ppm"])
        self.escape_ends_it_promptly(app)

    def test_a_camera_left_waiting_for_a_trigger_is_freed_and_records(self):
        cwd, app = self.start("trigger", log="registers.log")
        app.window()
        app.keys("v")
        out = app.wait_for("AVI file created.\n", timeout=120)
        self.assertRegex(out[len(BANNER):], "^" + RECORDING.pattern + "$")
        # The trigger register (feature 12: 0x800 + 4 * 12) written with
        # its on bit cleared, before the stream was switched on.
        with open(os.path.join(cwd, "registers.log")) as f:
            writes = [line.split() for line in f if line.startswith("write ")]
        trigger_off = writes.index(["write", "0x830", "0x80000000"])
        stream_on = writes.index(["write", "0x614", "0x80000000"])
        self.assertLess(trigger_off, stream_on)
        info = harness.ffprobe(os.path.join(cwd, "input.avi"))
        self.assertEqual(info["nb_read_frames"], "60")
        self.escape_ends_it_promptly(app)

    def test_a_shutter_out_of_range_is_brought_within_it_and_said_once(self):
        cwd = harness.workdir(self)
        write_quadrant_pattern(os.path.join(cwd, "telapeq.ppm"))
        log = os.path.join(cwd, "registers.log")
        app = emulated(cwd, "", log=log, env={"LUMICOR_EMULATOR_SHUTTER_MAX": "300"})
        self.addCleanup(app.stop)
        app.window()
        out = app.settle(1.0)
        self.assertEqual(out, BANNER + "Shutter 500 is outside the camera's range 1..300; "
                                       "using 300.\n")
        # The shutter's control register (feature 7: 0x81c) last written in
        # manual mode (auto bit clear) at 300.
        with open(log) as f:
            shutter = [int(line.split()[2], 16) for line in f if line.startswith("write 0x81c ")]
        self.assertTrue(shutter)
        self.assertEqual(shutter[-1] & 0x01000fff, 300)
        self.escape_ends_it_promptly(app)

    def test_a_camera_that_cannot_start_capturing_says_why_and_exits_1(self):
        cwd, app = self.start("nostart")
        status = app.wait_exit(timeout=30)
        self.assertEqual(status, 1)
        self.assertEqual(app.out, BANNER + NO_START)
        lines = app.err.splitlines()
        self.assertEqual(len(lines), len(set(lines)), app.err)


class CameraFaultsUnderSanitizers(unittest.TestCase):
    def test_faults_leave_no_memory_error_or_leak(self):
        if not ASAN_BINARY:
            self.skipTest("LUMICOR_ASAN_BINARY names no sanitizer build")
        env = harness.sanitizer_env()
        for fault, said in [("unplug:1.5", GONE), ("corrupt:1.5", DAMAGED),
                            ("stall:1.5", STALLED), ("nostart", None)]:
            with self.subTest(fault=fault):
                cwd = harness.workdir(self)
                write_quadrant_pattern(os.path.join(cwd, "telapeq.ppm"))
                app = emulated(cwd, fault, binary=ASAN_BINARY, env=env)
                self.addCleanup(app.stop)
                if said:
                    app.window(timeout=60)
                    app.wait_for(said, timeout=30)
                    app.keys("v")
                    app.wait_for("no video file written.\n", timeout=60)
                    app.keys("Escape")
                harness.assert_exits_clean_under_sanitizers(self, app)


if __name__ == "__main__":
    unittest.main(verbosity=2)
