"""Slow cameras in the live view: Aravis's fake GigE camera (in a network
namespace of its own with only loopback up, as in test_aravis) reading a
GenICam description written from its own, whose frame period is pinned at
2 s or at 1000 s. The window answers keys and Esc at once all the same, a
slow camera's frames still reach the window, and a slow camera is not said
to have stopped."""

import os
import re
import subprocess
import time
import unittest

import harness
from harness import BANNER, Lumicor
from test_aravis import IN_NETNS, TERMINATING, live_region
from test_camera_faults import cpu_seconds

# Where the fake's own description lives: a resource of the Aravis library.
ARAVIS_LIBRARY = "/usr/lib/x86_64-linux-gnu/libaravis-0.8.so.0"
FAKE_XML = "/org/aravis/arv-fake-camera.xml"
MODE = ("The camera has no 320 x 240 YUV 4:2:2 mode at 30 frames/s; it runs at "
        "340 x 254 RGB8 (binned 6 x 6), %s frames/s, scaled to 320 x 240.\n")
SLOW_HALF = ("The camera runs at 0.5 frames/s: a recording takes longer than its 120 s; "
             "recordings will end without a video file.\n")
SLOW_THOUSANDTH = ("The camera runs at 0.001 frames/s: a recording takes longer than its "
                   "120 s; recordings will end without a video file.\n")
# A key's answer within this long of xdotool's start (which itself takes a
# few ms), whatever the camera's rate; a grab that waits for a frame holds
# the window for up to the camera's period.
KEY_BOUND_S = 0.25
ESC_BOUND_S = 1.0


def slow_genicam(path, period_us):
    """The fake's own description with its frame period (and so its frame
    rate, which the program reads back) pinned at period_us."""
    xml = subprocess.run(["gresource", "extract", ARAVIS_LIBRARY, FAKE_XML],
                         capture_output=True, text=True, check=True).stdout
    period, n = re.subn(r'(<Integer Name="AcquisitionFramePeriod"[^>]*>.*?<Min>)\d+(</Min>\s*'
                        r'<Max>)\d+(</Max>)', r"\g<1>%d\g<2>%d\g<3>" % (period_us, period_us),
                        xml, flags=re.S)
    assert n == 1, "no AcquisitionFramePeriod bounds in the fake's description"
    with open(path, "w") as f:
        f.write(period)


class SlowGigECamera(unittest.TestCase):
    maxDiff = None

    def start(self, period_us):
        cwd = harness.workdir(self)
        xml = os.path.join(cwd, "slow.xml")
        slow_genicam(xml, period_us)
        app = Lumicor(cwd, camera="aravis:127.0.0.1", wrap=IN_NETNS,
                      env={"LUMICOR_FAKE_GV_PIDFILE": os.path.join(cwd, "fake.pid"),
                           "LUMICOR_FAKE_GV_ARGS": "-g " + xml})
        self.addCleanup(app.stop)
        app.window()
        subprocess.run(["xdotool", "windowfocus", "--sync", app.wid], check=True)
        return app

    def key_latency(self, app, key, answer):
        """Seconds from sending the key to the program's answer on stdout."""
        before = app.out.count(answer)
        sent = time.monotonic()
        subprocess.run(["xdotool", "key", key], check=True)
        while app.out.count(answer) == before:
            if time.monotonic() - sent > 10:
                self.fail("no %r within 10 s of the key" % answer)
            time.sleep(0.001)
        return time.monotonic() - sent

    def toggle_latencies(self, app, presses, apart_s):
        """Presses 1 again and again, apart_s apart; each press's latency."""
        latencies = []
        for k in range(presses):
            answer = "Processing 1 %s. \n" % ("activated" if k % 2 == 0 else "deactivated")
            latencies.append(self.key_latency(app, "1", answer))
            time.sleep(apart_s)
        return latencies

    def escape_at_once(self, app):
        sent = time.monotonic()
        subprocess.run(["xdotool", "key", "Escape"], check=True)
        self.assertEqual(app.wait_exit(timeout=30), 1)
        took = time.monotonic() - sent
        self.assertLess(took, ESC_BOUND_S, "Esc took %.3f s" % took)
        return took

    def test_half_a_frame_a_second_keys_at_once_and_frames_still_shown(self):
        app = self.start(2000000)
        # Presses at steps that fall all over the 2 s frame period.
        latencies = self.toggle_latencies(app, 8, 0.37)
        shots = []
        for _ in range(3):
            shots.append(live_region(harness.screenshot(app.wid)))
            time.sleep(2.2)
        print("0.5 frames/s: key latencies %s ms" % [round(t * 1000) for t in latencies])
        self.assertLess(max(latencies), KEY_BOUND_S, latencies)
        # The fake's picture moves on with every frame: new frames are shown.
        self.assertGreater(len(set(shots)), 1, "the window kept one picture for 6.6 s")
        # Frames 2 s apart are a slow camera's, not a stopped one's.
        presses = "".join("Processing 1 %s. \n" % ("activated" if k % 2 == 0 else "deactivated")
                          for k in range(8))
        self.assertEqual(app.out, BANNER + MODE % "0.5" + SLOW_HALF + presses)
        took = self.escape_at_once(app)
        print("0.5 frames/s: Esc ended it in %.0f ms" % (took * 1000))
        self.assertEqual(app.out, BANNER + MODE % "0.5" + SLOW_HALF + presses + TERMINATING)

    def test_a_frame_in_a_thousand_seconds_keys_and_esc_at_once(self):
        app = self.start(1000000000)
        latencies = self.toggle_latencies(app, 4, 0.3)
        print("0.001 frames/s: key latencies %s ms" % [round(t * 1000) for t in latencies])
        self.assertLess(max(latencies), KEY_BOUND_S, latencies)
        # Passes that find no frame sleep in their short wait, not spin.
        before = cpu_seconds(app.proc.pid)
        time.sleep(2.0)
        used = cpu_seconds(app.proc.pid) - before
        print("0.001 frames/s: %.2f s of CPU in 2 s of live view" % used)
        self.assertLess(used / 2.0, 0.5)
        took = self.escape_at_once(app)
        print("0.001 frames/s: Esc ended it in %.0f ms" % (took * 1000))
        presses = "".join("Processing 1 %s. \n" % ("activated" if k % 2 == 0 else "deactivated")
                          for k in range(4))
        self.assertEqual(app.out, BANNER + MODE % "0.001" + SLOW_THOUSANDTH + presses + TERMINATING)


if __name__ == "__main__":
    unittest.main()
