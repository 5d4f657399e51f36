"""A camera that does not stand still. On a shaky mount (every frame's
picture moved by up to 2 pixels at random) every frame still shows only its
own half, by the test's own measure, and passes its check, with nothing
said; and a camera moved between two recordings has the later recording
take the pictures of the halves anew (it says so, in the line that tells a
moved camera) and still pass every frame. A later recording on a camera
that stayed put keeps the pictures it had and says nothing of them."""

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


class MovingCamera:
    """Mixed into a test case that says how to start the program on its
    camera, as test_sync's cases do."""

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

    def record(self, app, n):
        # The live view runs first, so the camera's queue is full of live
        # frames when 'v' comes.
        app.settle(1.5)
        app.keys("v")
        out = app.wait_for("AVI file created.\n", count=n, timeout=120)
        return out

    def test_a_shaky_mount(self):
        """Two recordings, each frame's picture up to 2 pixels off at random:
        every frame shows its own half and passed, the later one checked
        against the pictures the first took; nothing said beyond the
        recording's lines."""
        cwd, app = self.start({"LUMICOR_SIM_SHAKE_PX": "2"})
        for n in (1, 2):
            self.record(app, n)
            SyncedRecording.check_recording(self, cwd, "shaky mount, recording %d" % n)
        self.assertRegex(app.out[len(BANNER):], "^" + RECORDING.pattern * 2 + "$")
        app.keys("Escape")
        self.assertEqual(app.wait_exit(), 1)


class MovingSimCamera(MovingCamera, unittest.TestCase):
    camera = "sim"

    def camera_env(self):
        return {}

    def test_a_camera_moved_between_recordings(self):
        """Recordings 1 and 2 with the camera where it stands: the second
        keeps the first's pictures, and says nothing. Then the camera's
        picture moves 12 pixels right and 7 down, further than any shake:
        recording 3's frames do not fit the pictures kept, so it takes them
        anew, says so once, and every frame passes."""
        cwd = harness.workdir(self)
        offset = os.path.join(cwd, "camera-offset.txt")
        with open(offset, "w") as f:
            f.write("0 0\n")
        cwd, app = self.start({"LUMICOR_SIM_OFFSET_FILE": offset})
        for n in (1, 2):
            self.record(app, n)
            SyncedRecording.check_recording(self, cwd, "camera still, recording %d" % n)
        self.assertRegex(app.out[len(BANNER):], "^" + RECORDING.pattern * 2 + "$")
        before = len(app.out)
        with open(offset, "w") as f:
            f.write("12 7\n")
        self.record(app, 3)
        self.assertRegex(app.out[before:], "^" + RECORDING_MOVED.pattern + "$")
        SyncedRecording.check_recording(self, cwd, "camera moved, recording 3")
        app.keys("Escape")
        self.assertEqual(app.wait_exit(), 1)


class MovingEmulatedCamera(MovingCamera, unittest.TestCase):
    """The real libdc1394 over the emulated USB IIDC camera."""
    camera = None

    def camera_env(self):
        return {"LD_LIBRARY_PATH": harness.EMULATOR}


if __name__ == "__main__":
    unittest.main(verbosity=2)
