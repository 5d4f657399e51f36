"""Start-up and live view, as a user meets them."""

import os
import subprocess
import time
import unittest

import harness
from harness import BANNER, Lumicor


class NoCamera(unittest.TestCase):
    def test_without_a_camera_prints_the_message_and_exits_1_before_any_window(self):
        cwd = harness.workdir(self)
        env = dict(os.environ)
        env.pop("LUMICOR_CAMERA", None)
        # No display at all: a program that reached GLUT would fail there
        # and say so, instead of returning quietly.
        env.pop("DISPLAY", None)
        run = subprocess.run([harness.BINARY, "-display", ":0"], cwd=cwd, env=env,
                             capture_output=True, timeout=60)
        self.assertEqual(run.stdout.decode("latin-1"), BANNER + "Erro ao detectar a camera.")
        self.assertEqual(run.returncode, 1)
        self.assertNotIn(b"freeglut", run.stderr)

    def test_unknown_camera_setting_fails_the_same_way_and_names_it_on_stderr(self):
        cwd = harness.workdir(self)
        run = subprocess.run([harness.BINARY], cwd=cwd, capture_output=True, timeout=60,
                             env=dict(os.environ, LUMICOR_CAMERA="webcam"))
        self.assertEqual(run.stdout.decode("latin-1"), BANNER + "Erro ao detectar a camera.")
        self.assertEqual(run.returncode, 1)
        self.assertIn(b"webcam", run.stderr)


class CameraObjectLifetime(unittest.TestCase):
    """The whole program linked with a recording fake of the driver layer."""

    def log(self, path):
        with open(path) as f:
            return f.read().split("\n")[:-1]

    def test_failed_start_up_builds_and_destroys_the_camera_once(self):
        cwd = harness.workdir(self)
        log = os.path.join(cwd, "camera.log")
        with open(os.path.join(cwd, "stdout"), "w+b") as out:
            status = subprocess.call([harness.FAKECAM], cwd=cwd, stdout=out, timeout=60,
                                     env=dict(os.environ, FAKE_CAMERA_LOG=log, FAKE_CAMERA_LINK="1"))
            out.seek(0)
            printed = out.read().decode("latin-1")
        self.assertEqual(status, 1)
        self.assertEqual(printed, BANNER + "Erro ao detectar a camera.")
        self.assertEqual(self.log(log), ["constructed stdout=0", "CheckLink", "destroyed"])

    def test_esc_after_start_up_destroys_the_camera_once(self):
        cwd = harness.workdir(self)
        log = os.path.join(cwd, "camera.log")
        app = Lumicor(cwd, binary=harness.FAKECAM, camera=None, env={"FAKE_CAMERA_LOG": log})
        self.addCleanup(app.stop)
        app.window()
        app.keys("Escape")
        self.assertEqual(app.wait_exit(), 1)
        self.assertEqual(app.out, BANNER + "\nTerminating...\n")
        calls = self.log(log)
        self.assertEqual(calls[0], "constructed stdout=-1")  # a pipe: nothing to count
        self.assertEqual(calls[-1], "destroyed")
        self.assertEqual(calls.count("destroyed"), 1)
        self.assertEqual(calls[1:-1], [
            "CheckLink", "SelectCamera 0", "InitCamera", "SetVideoFormat 0", "SetVideoMode 1",
            "SetVideoFrameRate 4", "Inquire", "Status", "SetAutoMode 0", "SetValues 500",
            "SetFeaturesManual", "StartImageCapture"])


class LiveView(unittest.TestCase):
    def test_window_title_size_and_place(self):
        app = Lumicor(harness.workdir(self))
        self.addCleanup(app.stop)
        wid = app.window()
        self.assertEqual(harness.geometry(wid), (100, 100, 512, 512, "GLUT Camera"))

    def test_frames_are_drawn_upright_at_natural_size_in_the_lower_left_corner(self):
        # The fake camera's pixels carry their own column and row, so the
        # screenshot shows where each camera pixel landed.
        app = Lumicor(harness.workdir(self), binary=harness.FAKECAM, camera=None)
        self.addCleanup(app.stop)
        wid = app.window()
        time.sleep(1)
        shot = harness.screenshot(wid)
        w, h, _ = shot
        bottom = h - 240  # window row of the frame's top row
        for x, y in [(0, 0), (319, 0), (0, 239), (319, 239), (100, 57), (255, 200)]:
            r, g, _ = harness.pixel(shot, x, bottom + y)
            self.assertEqual((r, g), (x & 255, y), "frame pixel %d,%d" % (x, y))
        # Nothing drawn beyond the frame rectangle.
        for x, y in [(320, h - 1), (511, 0), (0, bottom - 1), (400, 300)]:
            self.assertEqual(harness.pixel(shot, x, y), (0, 0, 0), "window pixel %d,%d" % (x, y))

    def test_live_view_runs_and_prints_only_banner_and_help(self):
        app = Lumicor(harness.workdir(self))
        self.addCleanup(app.stop)
        wid = app.window()
        time.sleep(0.5)
        first = harness.screenshot(wid)
        time.sleep(1)
        second = harness.screenshot(wid)
        w, h, _ = first
        region = lambda img: bytes(b for y in range(h - 240, h)
                                   for b in img[2][(y * w) * 3:(y * w + 320) * 3])
        self.assertNotEqual(region(first), region(second))
        self.assertEqual(app.settle(0.2), BANNER)
        self.assertIsNone(app.proc.poll())


if __name__ == "__main__":
    unittest.main(verbosity=2)
