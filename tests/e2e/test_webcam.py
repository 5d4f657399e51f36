"""The V4L2 backend end to end: the real program, through the real libv4l2
and libv4lconvert, on the emulated UVC webcam beneath them (our
libv4l2-webcam.so first in LD_PRELOAD answers the raw system calls libv4l2
makes for its device node). The webcam films the program's window through
the camera model, with a rolling shutter and its auto features on at
power-up."""

import os
import re
import time
import unittest

import harness
from harness import BANNER, RECORDING_WHOLE, Lumicor
from test_camera_faults import GONE, NO_START, NOTHING_RECORDED, TERMINATING
from test_recording import write_quadrant_pattern
from test_sync import MODEL_SETTINGS, SyncedRecording, read_timing

WEBCAM = os.path.join(harness.BUILD, "tools", "v4l2_emulator", "libv4l2-webcam.so")
IN_NETNS = ("unshare", "-n", os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                          "in_netns.sh"))

# The profiles the program meets: a VGA webcam that offers 320 x 240 YUYV
# at 30 frames/s, and an HD one whose smallest size at 30 is 640 x 480 in
# MJPEG alone (libv4lconvert decodes it). (profile, the mode line, the
# format the camera is set to, the auto features each has.)
CASES = [
    ("vga", "", "format YUYV 320x240",
     ("auto_exposure 1", "exposure_dynamic_framerate 0", "white_balance_automatic 0")),
    ("hd", "The camera has no 320 x 240 YUV 4:2:2 mode at 30 frames/s; it runs at 640 x 480 "
           "MJPEG, 30 frames/s, scaled to 320 x 240.\n", "format MJPG 640x480",
     ("auto_exposure 1", "exposure_dynamic_framerate 0", "white_balance_automatic 0",
      "focus_automatic_continuous 0")),
]


def webcam(cwd, profile="vga", log=None, fault=None, camera="v4l2", wrap=()):
    """The program on the emulated webcam, the camera model at its defaults."""
    env = {name: "" for name in MODEL_SETTINGS}
    env.update({"LD_PRELOAD": WEBCAM, "LUMICOR_WEBCAM_PROFILE": profile,
                "LUMICOR_EMULATOR_LOG": log or "", "LUMICOR_SIM_FAULT": fault or ""})
    return Lumicor(cwd, camera=camera, env=env, wrap=wrap)


def webcam_node():
    """The node the webcam answers for: the first /dev/videoN there is not."""
    return next("/dev/video%d" % n for n in range(64) if not os.path.exists("/dev/video%d" % n))


def read_log(path):
    with open(path) as f:
        return f.read().splitlines()


class WebcamRecordings(unittest.TestCase):
    check_recording = SyncedRecording.check_recording

    def test_each_format_shows_live_and_records_twice_with_every_half_its_own(self):
        for profile, mode_line, mode, autos in CASES:
            with self.subTest(profile=profile):
                cwd = harness.workdir(self)
                write_quadrant_pattern(os.path.join(cwd, "telapeq.ppm"))
                log = os.path.join(harness.workdir(self), "controls.log")
                app = webcam(cwd, profile, log=log)
                self.addCleanup(app.stop)
                app.window()
                # Set up before the stream: the mode, the shutter's 10 ms
                # (100 us units), and every auto feature off.
                started = read_log(log)
                self.assertIn("streamon", started)
                before = started[:started.index("streamon")]
                for line in (mode, "rate 30", "set exposure_time_absolute 100"):
                    self.assertIn(line, before)
                for auto in autos:
                    self.assertIn("set " + auto, before)
                # The live view runs: the camera's mark moves.
                first = harness.screenshot(app.wid)
                second = app.settle(1.0) and harness.screenshot(app.wid)
                self.assertNotEqual(first[2], second[2])
                for n in (1, 2):
                    app.settle(1.0)
                    app.keys("v")
                    app.wait_for("AVI file created.\n", count=n, timeout=120)
                    self.check_recording(cwd, "%s, recording %d" % (profile, n))
                    # Nothing is lost on the way from a webcam whose link
                    # has no faults, so each recording says its five lines
                    # and no more.
                    timing = read_timing(os.path.join(cwd, "input-timing.txt"))
                    self.assertEqual([t[5] for t in timing], [0] * 60,
                                     "%s, recording %d: losses in the timing file" % (profile, n))
                self.assertRegex(app.out, "^" + re.escape(BANNER + mode_line)
                                 + RECORDING_WHOLE.pattern * 2 + "$")
                app.keys("Escape")
                self.assertEqual(app.wait_exit(), 1, app.err)
                ended = read_log(log)[len(started):]
                self.assertIn("streamoff", ended)
                self.assertEqual(ended[-1], "close")


class WebcamFaults(unittest.TestCase):
    def start(self, fault):
        cwd = harness.workdir(self)
        write_quadrant_pattern(os.path.join(cwd, "telapeq.ppm"))
        app = webcam(cwd, fault=fault)
        self.addCleanup(app.stop)
        return cwd, app

    def test_a_webcam_unplugged_mid_recording_is_said_once_and_esc_ends_it(self):
        cable = os.path.join(harness.workdir(self), "pulled")
        cwd, app = self.start("unplug:" + cable)
        app.window()
        app.settle(1.0)
        app.keys("v")
        app.wait_for("capturando imagens...\n", timeout=10)
        time.sleep(0.5)
        open(cable, "w").close()
        out = app.wait_for("no video file written.\n", timeout=30)
        m = NOTHING_RECORDED.search(out)
        self.assertTrue(m, out)
        self.assertEqual(m.group("said"), GONE)
        self.assertLess(int(m.group("got")), 60)
        self.assertEqual(out, BANNER + m.group(0))
        self.assertEqual(sorted(os.listdir(cwd)), ["telapeq.ppm"])
        app.keys("Escape")
        self.assertEqual(app.wait_exit(timeout=10), 1, app.err)
        self.assertTrue(app.out.endswith(TERMINATING), app.out)

    def test_a_webcam_another_program_streams_from_is_said_and_ends(self):
        _, app = self.start("busy")
        self.assertEqual(app.wait_exit(timeout=30), 1, app.err)
        self.assertEqual(app.out, BANNER + NO_START)


    def test_a_webcam_with_no_format_the_program_can_convert_is_said_and_ends(self):
        # The h264 profile sends only H.264, which libv4lconvert cannot turn
        # into RGB: no camera for the program, one line saying why.
        cwd = harness.workdir(self)
        write_quadrant_pattern(os.path.join(cwd, "telapeq.ppm"))
        app = webcam(cwd, "h264")
        self.addCleanup(app.stop)
        self.assertEqual(app.wait_exit(timeout=30), 1, app.err)
        self.assertEqual(app.out, BANNER + "Erro ao detectar a camera.")
        self.assertRegex(app.err, r"(?m)^lumicor: v4l2: /dev/video\d+, .+, sends no format the "
                                  r"program can convert to RGB$")


class WebcamList(unittest.TestCase):
    def test_list_shows_the_webcam_its_modes_and_the_pick(self):
        cwd = harness.workdir(self)
        # The listing asks Aravis too: only loopback.
        app = webcam(cwd, "hd", camera="list", wrap=IN_NETNS)
        self.addCleanup(app.stop)
        self.assertEqual(app.wait_exit(timeout=60), 0, app.err)
        self.assertIn("V4L2 camera: Lumicor Emulated HD Webcam (uvcvideo), "
                      "LUMICOR_CAMERA=v4l2:%s\n" % webcam_node() +
                      "    1920 x 1080 MJPEG: 30, 15 frames/s\n"
                      "    1280 x 720 MJPEG: 30, 15 frames/s\n"
                      "    800 x 600 MJPEG: 30, 15 frames/s\n"
                      "  * 640 x 480 MJPEG: 30*, 15 frames/s\n"
                      "    1920 x 1080 YUYV: 5 frames/s\n"
                      "    1280 x 720 YUYV: 10, 5 frames/s\n", app.out)


if __name__ == "__main__":
    unittest.main(verbosity=2)
