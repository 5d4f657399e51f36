"""GenICam cameras whose firmware says what cannot be true: Aravis's fake GigE
camera (arv-fake-gv-camera-0.8 -g) reading a GenICam description this test
writes from the fake's own, as read from it with arv-tool-0.8, edited to say
what broken firmware says: widths that are all odd for a YUV 4:2:2 camera,
offsets up to 2^31 - 1, binning up to 2^31 - 1, a resulting frame rate of
0.000001. Each time: no crash and no hang, the mode the camera really runs
in on standard output, the claim said once on standard error in the
camera's own words, and the exit status of a run ended by Esc (or of a
listing). And a mono GenICam camera binned to exactly 320 x 240 says its
mode, as an IIDC mono camera does.

Every run is in a network namespace with only loopback up, the camera
opened by 127.0.0.1, as in test_aravis."""

import os
import re
import subprocess
import tempfile
import unittest

import harness
from harness import BANNER, RECORDING_UNCHECKED, Lumicor
from test_aravis import IN_NETNS, TERMINATING
from test_aravis_modes import LIST_HEAD
from test_camera_faults import NO_START
from test_recording import write_quadrant_pattern

ASAN_BINARY = os.environ.get("LUMICOR_ASAN_BINARY", "")
MODE = ("The camera has no 320 x 240 YUV 4:2:2 mode at 30 frames/s; it runs at %s, "
        "30 frames/s%s.\n")
SCALED = ", scaled to 320 x 240"
CLAIM = "lumicor: aravis: the camera says %s runs from %d to %d in steps of %d; taken as %s\n"
NO_REGION = ("lumicor: aravis: no region the camera's bounds allow suits a pixel format it "
             "offers that the program takes (see LUMICOR_CAMERA=list); it runs as it is\n")
GIGE = ("GenICam camera: Aravis Fake (GigEVision Aravis-Fake-GV01), "
        "LUMICOR_CAMERA=aravis:127.0.0.1\n")
# PFNC's YUV422_8 (YUYV), which the fake does not list of its own.
YUV422_8 = 0x02100032

_own = None


def fake_description():
    """The fake GigE camera's own GenICam description, as it serves it."""
    global _own
    if _own is None:
        with tempfile.TemporaryDirectory(prefix="lumicor-e2e-") as cwd:
            run = subprocess.run(
                list(IN_NETNS) + ["arv-tool-0.8", "-a", "127.0.0.1", "genicam"], cwd=cwd,
                capture_output=True, text=True, timeout=60, check=True,
                env=dict(os.environ, LUMICOR_FAKE_GV_PIDFILE=os.path.join(cwd, "fake.pid")))
        _own = run.stdout
        assert "<RegisterDescription" in _own, run.stdout[:200] + run.stderr
    return _own


def replace(test, xml, pattern, by, count=1):
    """xml with pattern replaced; the fake's description must hold it."""
    out, n = re.subn(pattern, by, xml, flags=re.S)
    test.assertEqual(n, count, "the fake's description has no %r" % pattern)
    return out


def integer(test, xml, name, body):
    """The Integer feature `name` with its bounds and increment as body."""
    return replace(test, xml,
                   r'(<Integer Name="%s" NameSpace="Standard">\s*<Description>[^<]*'
                   r'</Description>\s*<pValue>\w+</pValue>).*?(</Integer>)' % name,
                   r"\1" + body + r"\2")


def formats(test, xml, keep, add=None):
    """Only the pixel formats named in keep, and add (name, value) first."""
    start = xml.index('<Enumeration Name="PixelFormat"')
    end = xml.index("</Enumeration>", start)
    block = xml[start:end]
    entries = re.findall(r'<EnumEntry Name="(\w+)"', block)
    test.assertIn("RGB8", entries)
    for name in entries:
        if name not in keep:
            block = replace(test, block, r'\s*<EnumEntry Name="%s" NameSpace="Standard">.*?'
                            r'</EnumEntry>' % name, "")
    if add:
        block = replace(test, block, r'(</DisplayName>)',
                        r'\1<EnumEntry Name="%s" NameSpace="Standard"><Value>%d</Value>'
                        r'</EnumEntry>' % add)
    return xml[:start] + block + xml[end:]


class ClaimsThatCannotBeTrue(unittest.TestCase):

    def write(self, cwd, xml):
        path = os.path.join(cwd, "camera.xml")
        with open(path, "w") as f:
            f.write(xml)
        return {"LUMICOR_FAKE_GV_PIDFILE": os.path.join(cwd, "fake.pid"),
                "LUMICOR_FAKE_GV_ARGS": "-g " + path}

    def live(self, xml, binary=harness.BINARY, env=None, wrap=IN_NETNS):
        """The program on the fake with this description: its window, a
        second of live view, Esc."""
        cwd = harness.workdir(self)
        app = Lumicor(cwd, binary=binary, camera="aravis:127.0.0.1", wrap=wrap,
                      env=dict(self.write(cwd, xml), **(env or {})))
        self.addCleanup(app.stop)
        # The window comes in well under a second (a sanitizer build takes
        # longer); 13 s was the program counting binning down from 2^31 - 1.
        app.window(timeout=10 if binary == harness.BINARY else 60)
        app.settle(1.0)
        app.keys("Escape")
        return app

    def listing(self, xml):
        cwd = harness.workdir(self)
        run = subprocess.run(list(IN_NETNS) + [harness.BINARY], cwd=cwd, capture_output=True,
                             timeout=60, env=dict(os.environ, LUMICOR_CAMERA="list",
                                                  **self.write(cwd, xml)))
        return run.returncode, run.stdout.decode("latin-1"), run.stderr.decode("latin-1")

    def test_a_yuv_camera_whose_widths_are_all_odd(self):
        # Width and Height from 1 in steps of 2: no width YUV 4:2:2's pixel
        # pairs take. The camera runs as it is (its 512 x 512), said so.
        xml = formats(self, fake_description(), [], ("YUV422_8", YUV422_8))
        for name in ("Width", "Height"):
            xml = integer(self, xml, name, "<Min>1</Min><pMax>Sensor%s</pMax><Inc>2</Inc>"
                          % name)
        binary, env = harness.BINARY, {}
        if ASAN_BINARY:
            # Converting an odd region wrote before the frame's buffer.
            binary, env = ASAN_BINARY, harness.sanitizer_env()
        app = self.live(xml, binary=binary, env=env)
        if ASAN_BINARY:
            harness.assert_exits_clean_under_sanitizers(self, app)
        else:
            self.assertEqual(app.wait_exit(), 1)
        self.assertEqual(app.out, BANNER + MODE % ("512 x 512 YUV422_8", SCALED) + TERMINATING)
        self.assertIn(NO_REGION, app.err)

        # Left at an odd width by someone else, it is not shown at all.
        cwd = harness.workdir(self)
        leave_odd = ("sh", "-c", 'arv-tool-0.8 -a 127.0.0.1 control Width=339 >/dev/null && '
                     'exec "$@"', "sh")
        app = Lumicor(cwd, camera="aravis:127.0.0.1", wrap=IN_NETNS + leave_odd,
                      env=self.write(cwd, xml))
        self.addCleanup(app.stop)
        self.assertEqual(app.wait_exit(timeout=30), 1)
        self.assertEqual(app.out, BANNER + NO_START)
        self.assertEqual(app.err, NO_REGION +
                         "lumicor: aravis: the camera runs at 339 x 512 YUV422_8, which the "
                         "program cannot convert, and takes no mode it can (see "
                         "LUMICOR_CAMERA=list)\n")

    def test_offsets_up_to_2_to_the_31(self):
        # Odd offsets up to 2^31 - 1 in steps of 2: a Bayer mosaic, whose
        # offsets must be even, cannot be placed; Mono8 can, centred on the
        # window (the offsets nearest: 1 across, 43 down).
        xml = formats(self, fake_description(), ["BayerRG8", "Mono8"])
        for name in ("OffsetX", "OffsetY"):
            xml = integer(self, xml, name, "<Min>1</Min><Max>2147483647</Max><Inc>2</Inc>")
        claims = "".join(CLAIM % (name, 1, 2147483647, 2, "1 to 65535 in steps of 2")
                         for name in ("OffsetX", "OffsetY"))
        status, out, err = self.listing(xml)
        self.assertEqual((status, err), (0, claims))
        self.assertEqual(out, LIST_HEAD + GIGE +
                         "    sensor 2048 x 2048; binning 1 to 16; no decimation\n"
                         "    pixel formats: BayerRG8, Mono8*\n"
                         "    frame rates 0.1 to 1000 frames/s\n"
                         "  * 340 x 254 Mono8 (binned 6 x 6) at 30 frames/s, shown as 320 x 240\n")
        app = self.live(xml)
        self.assertEqual(app.wait_exit(), 1)
        self.assertEqual(app.out, BANNER + MODE % ("340 x 254 Mono8 (binned 6 x 6)", SCALED)
                         + TERMINATING)
        self.assertEqual(app.err, claims)

    def test_binning_up_to_2_to_the_31(self):
        xml = fake_description()
        for name in ("BinningHorizontal", "BinningVertical"):
            xml = integer(self, xml, name, "<Min>1</Min><Max>2147483647</Max>")
        claims = "".join(CLAIM % (name, 1, 2147483647, 1, "1 to 65535 in steps of 1")
                         for name in ("BinningHorizontal", "BinningVertical"))
        status, out, err = self.listing(xml)
        self.assertEqual((status, err), (0, claims))
        self.assertIn("    sensor 2048 x 2048; binning 1 to 65535; no decimation\n"
                      "    pixel formats: BayerBG8, BayerGB8, BayerGR8, BayerRG8, Mono8, RGB8*, "
                      "Mono16\n"
                      "    frame rates 0.1 to 1000 frames/s\n"
                      "  * 340 x 254 RGB8 (binned 6 x 6) at 30 frames/s, shown as 320 x 240\n",
                      out)
        app = self.live(xml)
        self.assertEqual(app.wait_exit(), 1)
        self.assertEqual(app.out, BANNER + MODE % ("340 x 254 RGB8 (binned 6 x 6)", SCALED)
                         + TERMINATING)
        self.assertEqual(app.err, claims)

    def test_a_resulting_frame_rate_of_a_millionth(self):
        # The fake runs at the 30 frames/s set; a ResultingFrameRate of
        # 0.000001 is not believed, so no recording is said to end without
        # a video file, and the recording writes one.
        xml = replace(self, fake_description(), r'(\s*<Float Name="AcquisitionFrameRate">)',
                      r'\n\t<Float Name="ResultingFrameRate"><Value>0.000001</Value></Float>\1')
        cwd = harness.workdir(self)
        write_quadrant_pattern(os.path.join(cwd, "telapeq.ppm"))
        app = Lumicor(cwd, camera="aravis:127.0.0.1", wrap=IN_NETNS, env=self.write(cwd, xml))
        self.addCleanup(app.stop)
        app.window()
        app.keys("v")
        app.wait_for("AVI file created.\n", timeout=120)
        app.keys("Escape")
        self.assertEqual(app.wait_exit(), 1)
        self.assertRegex(app.out, "^" + re.escape(BANNER + MODE % (
            "340 x 254 RGB8 (binned 6 x 6)", SCALED)) + RECORDING_UNCHECKED.pattern
            + re.escape(TERMINATING) + "$")
        self.assertEqual(app.err, "lumicor: aravis: the camera says ResultingFrameRate is "
                         "1e-06 frames/s; not used\n")
        probe = harness.ffprobe(os.path.join(cwd, "input.avi"))
        self.assertEqual((probe["width"], probe["height"], probe["nb_read_frames"]),
                         ("320", "240", "60"))


class MonoModeLine(unittest.TestCase):
    """Aravis's in-process fake on a 640 x 480 sensor, in Mono8 only: binned
    2 x 2 to exactly 320 x 240 at 30 frames/s, its frames grey. The mode is
    said (not scaled), as for an IIDC mono camera and as the listing says."""

    def test_a_mono_camera_at_320_by_240_says_its_mode(self):
        cwd = harness.workdir(self)
        app = Lumicor(cwd, camera="aravis:Fake_1", wrap=IN_NETNS,
                      env={"LUMICOR_SIM_ARAVIS_SENSOR": "640x480",
                           "LUMICOR_SIM_ARAVIS_FORMATS": "Mono8"})
        self.addCleanup(app.stop)
        app.window()
        app.settle(1.0)
        app.keys("Escape")
        self.assertEqual(app.wait_exit(), 1)
        self.assertEqual(app.out, BANNER + MODE % ("320 x 240 Mono8 (binned 2 x 2)", "")
                         + TERMINATING)
        self.assertEqual(app.err, "")


if __name__ == "__main__":
    unittest.main(verbosity=2)
