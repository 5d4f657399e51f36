"""The wall clock stepped 20 s back or ahead in the middle of a recording (as
`date -s` or an NTP step does) changes nothing: the recording ends in its
usual time, every frame shows its own half, and the printed capture time is
the time it really took. Cameras stamp frames on the wall clock; the program
must wait on the monotonic clock only."""

import os
import re
import time
import unittest

import harness
from harness import Lumicor
from test_recording import write_quadrant_pattern
from test_sync import EMULATOR, SyncedRecording

STEP_LIBRARY = os.path.join(harness.BUILD, "tests", "libwall_clock_step.so")
CAPTURE_TIME = re.compile(r"imagens capturadas: tempo = (\d+\.\d{6}) segundos \n")


class ClockStep:
    """Mixed into a test case whose camera_env says how to reach its camera."""

    def record(self, app, n, trigger=None):
        """Records once; steps the clock 0.5 s into the capture when a trigger
        file is given. Returns (seconds the capture took as measured here,
        seconds the program printed)."""
        before = app.out.count("capturando imagens...\n")
        app.keys("v")
        app.wait_for("capturando imagens...\n", count=before + 1, timeout=30)
        started = time.monotonic()
        if trigger:
            time.sleep(0.5)
            with open(trigger, "w"):
                pass
        out = app.wait_for("imagens capturadas", count=n, timeout=60)
        took = time.monotonic() - started
        printed = float(CAPTURE_TIME.findall(out)[n - 1])
        app.wait_for("AVI file created.\n", count=n, timeout=60)
        return took, printed

    def check_step(self, seconds):
        cwd = harness.workdir(self)
        write_quadrant_pattern(os.path.join(cwd, "telapeq.ppm"))
        trigger = os.path.join(cwd, "step-now")
        env = dict(self.camera_env())
        env.update({"LD_PRELOAD": STEP_LIBRARY, "WALL_CLOCK_STEP_S": str(seconds),
                    "WALL_CLOCK_STEP_FILE": trigger})
        app = Lumicor(cwd, camera=self.camera, env=env)
        self.addCleanup(app.stop)
        app.window()
        app.settle(1.5)
        plain, plain_printed = self.record(app, 1)
        SyncedRecording.check_recording(self, cwd, "before the step")
        app.settle(1.0)
        stepped, stepped_printed = self.record(app, 2, trigger)
        label = "wall clock stepped %+d s" % seconds
        SyncedRecording.check_recording(self, cwd, label)
        self.assertLess(stepped, 3 * plain + 2.0,
                        "%s: capture took %.2f s, %.2f s without" % (label, stepped, plain))
        # The printed time is the time it took; the measured one also holds
        # the output's way to this process.
        for took, printed in ((plain, plain_printed), (stepped, stepped_printed)):
            self.assertLess(abs(took - printed), 0.5, "%s: printed %.3f s, took %.3f s"
                            % (label, printed, took))
        app.keys("Escape")
        self.assertEqual(app.wait_exit(), 1)

    def test_wall_clock_stepped_back(self):
        self.check_step(-20)

    def test_wall_clock_stepped_ahead(self):
        self.check_step(20)


class ClockStepOnSimCamera(ClockStep, unittest.TestCase):
    camera = "sim"

    def camera_env(self):
        return {}


class ClockStepOnEmulatedCamera(ClockStep, unittest.TestCase):
    camera = None

    def camera_env(self):
        return {"LD_LIBRARY_PATH": EMULATOR}


if __name__ == "__main__":
    unittest.main(verbosity=2)
