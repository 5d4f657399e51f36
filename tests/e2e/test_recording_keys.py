"""Keys typed while a recording runs: Esc ends the program within a second,
exactly as it does otherwise, and leaves the files of the recording before
as they were; any other key does nothing (no second recording inside the
first, no message)."""

import os
import re
import time
import unittest

import harness
from harness import BANNER, RECORDING, Lumicor
from test_recording import write_quadrant_pattern


class KeysDuringARecording(unittest.TestCase):
    def start(self):
        cwd = harness.workdir(self)
        write_quadrant_pattern(os.path.join(cwd, "telapeq.ppm"))
        app = Lumicor(cwd)
        self.addCleanup(app.stop)
        app.window()
        app.settle(1.0)
        return cwd, app

    def test_esc_ends_the_program_at_once_and_keeps_the_recording_before(self):
        cwd, app = self.start()
        app.keys("v")
        app.wait_for("AVI file created.\n", timeout=60)
        names = ("input.avi", "input-timing.txt")
        kept = {}
        for name in names:
            with open(os.path.join(cwd, name), "rb") as f:
                kept[name] = f.read()
        first = app.out
        app.keys("v")
        app.wait_for("capturando imagens...\n", count=2, timeout=30)
        time.sleep(0.5)
        self.assertNotIn("imagens capturadas", app.out[len(first):],
                         "the recording ended before Esc came")
        app.keys("Escape")
        sent = time.monotonic()
        status = app.wait_exit(timeout=10)
        took = time.monotonic() - sent
        self.assertEqual(status, 1)
        self.assertLess(took, 1.0)
        self.assertEqual(app.out, first + "capturando imagens...\n" + "\nTerminating...\n")
        self.assertRegex(first[len(BANNER):], "^" + RECORDING.pattern + "$")
        for name in names:
            with open(os.path.join(cwd, name), "rb") as f:
                self.assertEqual(f.read(), kept[name], name + " changed")
        # Nothing staged is left beside them.
        self.assertEqual(sorted(os.listdir(cwd)), sorted(names + ("telapeq.ppm",)))

    def test_other_keys_during_a_recording_do_nothing(self):
        _, app = self.start()
        app.keys("v")
        app.wait_for("capturando imagens...\n", timeout=30)
        # A second 'v', a digit that would print its toggle, and a key that
        # would ask for the live view to be drawn over the pattern.
        app.keys("v", "1", "x", "v")
        app.wait_for("AVI file created.\n", timeout=60)
        out = app.settle(3.0)
        self.assertRegex(out[len(BANNER):], "^" + RECORDING.pattern + "$")
        # Keys served normally again once it is over.
        app.keys("1")
        app.wait_for("Processing 1 activated. \n", timeout=10)
        app.keys("Escape")
        self.assertEqual(app.wait_exit(), 1)
        self.assertRegex(app.out[len(BANNER):], "^" + RECORDING.pattern +
                         re.escape("Processing 1 activated. \n\nTerminating...\n") + "$")


if __name__ == "__main__":
    unittest.main(verbosity=2)
