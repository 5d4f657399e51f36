"""A camera that does not stand still, and later recordings in one process.
On a shaky mount (every frame's picture moved by up to 2 pixels at random)
every frame still shows only its own half, by the test's own measure, and
passes its check, with nothing said. A later recording keeps the camera's
pictures of the two halves that the one before settled, and says nothing
of them; a camera moved between recordings has the next recording take
them anew (it says so, in the line that tells a moved camera); a pattern
file edited between recordings is a new pattern, whose pictures are taken
anew without a word. Every frame of every recording shows only its own
half, by the test's own measure, and passed its check."""

import os
import re
import unittest

import harness
from harness import BANNER, CAPTURED, EXPORTED, RECORDING, TRUTHFUL_LOSS, Lumicor
from test_recording import write_quadrant_pattern
from test_sync import MODEL_SETTINGS, SyncedRecording

MOVED = ("The camera's picture moved or changed (the camera moved, or the light changed); "
         "the pictures of the two halves were taken again.\n")
FIRST_LINE = r"capturando imagens\.\.\.\n"
RECORDING_MOVED = re.compile(FIRST_LINE + re.escape(MOVED) + CAPTURED[len(FIRST_LINE):]
                             + EXPORTED + TRUTHFUL_LOSS + r"AVI file created\.\n")
HEADER = b"P6\n512 1024\n255\n"


def swap_halves(path):
    """The pattern file with its two halves traded: each half now draws what
    the other did."""
    with open(path, "rb") as f:
        data = f.read()
    assert data.startswith(HEADER)
    pixels = data[len(HEADER):]
    half = len(pixels) // 2
    with open(path, "wb") as f:
        f.write(HEADER + pixels[half:] + pixels[:half])


class Recordings:
    """Mixed into a test case that says which camera to start the program
    on, and with what."""
    camera = "sim"

    def camera_env(self):
        return {}

    def start(self, env):
        cwd = harness.workdir(self)
        write_quadrant_pattern(os.path.join(cwd, "telapeq.ppm"))
        full = dict(self.camera_env())
        for name in MODEL_SETTINGS:
            full[name] = ""
        full.update(env)
        app = Lumicor(cwd, camera=self.camera, env=full)
        self.addCleanup(app.stop)
        app.window()
        return cwd, app

    def record(self, app, cwd, n, label):
        """Recording n, after the live view ran (so the camera's queue is
        full of live frames when 'v' comes); returns what it printed."""
        before = len(app.out)
        app.settle(1.5)
        app.keys("v")
        app.wait_for("AVI file created.\n", count=n, timeout=120)
        out = app.out[before:]
        try:
            SyncedRecording.check_recording(self, cwd, label)
        except AssertionError as e:
            # What the program said and its timing file explain a failure.
            with open(os.path.join(cwd, "input-timing.txt")) as f:
                raise AssertionError("%s\nprinted: %r\n%s" % (e, out, f.read())) from None
        return out

    def test_a_shaky_mount(self):
        """Two recordings, each frame's picture up to 2 pixels off at random:
        every frame shows its own half and passed, the later one checked
        against the pictures the first took; nothing said beyond the
        recording's lines."""
        cwd, app = self.start({"LUMICOR_SIM_SHAKE_PX": "2"})
        for n in (1, 2):
            out = self.record(app, cwd, n, "shaky mount, recording %d" % n)
            self.assertRegex(out, "^" + RECORDING.pattern + "$")
        app.keys("Escape")
        self.assertEqual(app.wait_exit(), 1)


class SimCamera(Recordings, unittest.TestCase):
    def test_a_camera_moved_between_recordings(self):
        """Recordings 1 and 2 with the camera where it stands: nothing said
        of the pictures. Then the camera's picture moves 12 pixels right and
        7 down: recording 3's frames do not fit the pictures kept, so it
        takes them anew and says so once, and every frame passes; recording
        4, with the camera still there, says nothing again."""
        offset = os.path.join(harness.workdir(self), "camera-offset.txt")
        with open(offset, "w") as f:
            f.write("0 0\n")
        cwd, app = self.start({"LUMICOR_SIM_OFFSET_FILE": offset})
        for n in (1, 2):
            out = self.record(app, cwd, n, "camera still, recording %d" % n)
            self.assertRegex(out, "^" + RECORDING.pattern + "$")
        with open(offset, "w") as f:
            f.write("12 7\n")
        out = self.record(app, cwd, 3, "camera moved, recording 3")
        self.assertRegex(out, "^" + RECORDING_MOVED.pattern + "$")
        out = self.record(app, cwd, 4, "camera moved, recording 4")
        self.assertRegex(out, "^" + RECORDING.pattern + "$")
        app.keys("Escape")
        self.assertEqual(app.wait_exit(), 1)

    def test_a_pattern_edited_between_recordings(self):
        """The pattern file's halves traded between two recordings: what the
        camera saw of half 0 is now half 1's picture, which every frame would
        fit as the wrong half. The second recording takes the pictures of
        the new pattern, says nothing of a moved camera, and every frame
        passes."""
        cwd, app = self.start({})
        out = self.record(app, cwd, 1, "pattern as written")
        self.assertRegex(out, "^" + RECORDING.pattern + "$")
        swap_halves(os.path.join(cwd, "telapeq.ppm"))
        out = self.record(app, cwd, 2, "pattern with its halves traded")
        self.assertRegex(out, "^" + RECORDING.pattern + "$")
        app.keys("Escape")
        self.assertEqual(app.wait_exit(), 1)
        self.assertTrue(app.out.startswith(BANNER))


class ShakyEmulatedCamera(Recordings, unittest.TestCase):
    """The real libdc1394 over the emulated USB IIDC camera."""
    camera = None

    def camera_env(self):
        return {"LD_LIBRARY_PATH": harness.EMULATOR}


if __name__ == "__main__":
    unittest.main(verbosity=2)
