"""The recording report (demo-picture report), read back through ffmpeg:
every frame of the video lands at one scale, pixel for pixel, framed in the
colour of its half and barred with its check as the timing file gives them,
beside the halves as the camera saw them; the timing strip puts each frame's
sending and stamp on one axis; the header says the camera, mode, date,
times, rate and verdict, read back against the tool's own font; the timing
file is read by its header's names, old and new; bad inputs, damaged files
included, fail at once with a message; and a headless scripts/demo.sh run
leaves a report whose frames look like their halves, under a header that
names its camera."""

import os
import re
import shutil
import struct
import subprocess
import tempfile
import time
import unittest

SOURCE = os.environ["LUMICOR_SOURCE"]
BUILD = os.environ["LUMICOR_BUILD"]
TOOL = os.path.join(BUILD, "tools", "demo_picture", "demo-picture")
PATTERN = os.path.join(SOURCE, "samples", "telapeq.ppm")
HALF_COLOUR = {0: (40, 120, 255), 1: (255, 140, 0)}
CHECK_COLOUR = {"none": (48, 48, 48), "pass": (40, 200, 70), "fail": (230, 30, 30),
                "unchecked": (150, 150, 150), "equal": (110, 170, 220)}
WHITE = (255, 255, 255)
STEP = 2
W, H = 320, 240
NEW_HEADER = "# frame half sent_us stamp_us skipped lost share check"
OLD_HEADER = "# frame half sent_us stamp_us skipped"


def decode(path):
    """A picture or every frame of a video as RGB bytes, through ffmpeg, and its size."""
    probe = subprocess.run(
        ["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
         "stream=codec_name,width,height", "-of", "csv=p=0", path],
        check=True, capture_output=True, text=True).stdout.strip().split(",")
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo",
                          "-pix_fmt", "rgb24", "-"], check=True, capture_output=True).stdout
    return probe[0], int(probe[1]), int(probe[2]), raw


def region(raw, width, x, y, w, h):
    return b"".join(raw[((y + r) * width + x) * 3:((y + r) * width + x + w) * 3] for r in range(h))


def pixel(raw, width, x, y):
    return tuple(raw[(y * width + x) * 3:(y * width + x) * 3 + 3])


def decimated(raw, width, height, step):
    """Every step-th pixel of every step-th row."""
    return b"".join(raw[(y * width + x) * 3:(y * width + x) * 3 + 3]
                    for y in range(0, height, step) for x in range(0, width, step))


BASE = bytes(((x * 7) % 256, (y * 5) % 256, (x ^ y) % 256)[c]
             for y in range(H) for x in range(W) for c in range(3))


def frame_bytes(k):
    """A frame no other frame equals, with detail in every row and column."""
    return BASE.translate(bytes((v + 37 * k + 1) % 256 for v in range(256)))


def write_video(folder, frames):
    """An uncompressed bgr24 AVI written by ffmpeg, so the reader meets a
    layout other than our writer's (a JUNK chunk, an OpenDML index, '00dc')."""
    raw = os.path.join(folder, "frames.rgb")
    with open(raw, "wb") as f:
        for k in range(frames):
            f.write(frame_bytes(k))
    path = os.path.join(folder, "input.avi")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24",
                    "-s", f"{W}x{H}", "-r", "15", "-i", raw, "-c:v", "rawvideo",
                    "-pix_fmt", "bgr24", path], check=True)
    return path


def saved(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write(text)
    return path


def new_timing(checks):
    """A timing file of the newer layout, halves alternating; sent times step
    100 ms with a jitter, stamps 130 ms after, so order and spacing vary."""
    lines = [NEW_HEADER]
    for k, check in enumerate(checks):
        sent = 2000000 + 100000 * k + (k % 3) * 7000
        share = "-" if check in ("unchecked", "equal") else ("0.412" if check == "fail" else "0.998")
        lines.append(f"{k} {k % 2} {sent} {sent + 130000} 2 0 {share} {check}")
    return "\n".join(lines) + "\n"


def layout_of(text):
    parts = {}
    for line in text.splitlines():
        f = line.split()
        if f[0] in ("half", "mark", "timing", "header"):
            parts[(f[0], int(f[1]))] = tuple(map(int, f[2:]))
        elif f[0] == "live":
            parts["live"] = tuple(map(int, f[1:]))
        elif f[0] == "frame":
            parts[("frame", int(f[1]))] = (int(f[3]), f[5]) + tuple(map(int, f[6:]))
    return parts


def run_report(video, timing, out, live=None, options=(), timeout=60):
    return subprocess.run([TOOL, "report", video, timing, PATTERN, out] + ([live] if live else []) +
                          list(options), capture_output=True, text=True, timeout=timeout)


def header_text_at(test, sheet, width, layout, line, text, colour=None):
    """Line `line` of the report's header shows text: the tool draws text
    alone (demo-picture text) with the same font, and where it put ink the
    report has ink at the header's place, and nowhere else there."""
    x, y, scale = layout[("header", line)]
    folder = tempfile.mkdtemp(prefix="lumicor-text-")
    test.addCleanup(shutil.rmtree, folder, True)
    alone = os.path.join(folder, "text.ppm")
    subprocess.run([TOOL, "text", str(scale), text, alone], check=True)
    _, w, h, raw = decode(alone)
    background = CHECK_COLOUR["none"]  # the report's own
    want = [pixel(raw, w, i, j) != background for j in range(h) for i in range(w)]
    got_pixels = [pixel(sheet, width, x + i, y + j) for j in range(h) for i in range(w)]
    got = [p != CHECK_COLOUR["none"] for p in got_pixels]
    # Compared whole, not by assertEqual's diff, which on lists this long takes minutes.
    wrong = sum(g != w for g, w in zip(got, want))
    test.assertTrue(wrong == 0, f"header line {line} does not read {text!r}: {wrong} of {len(want)} "
                    f"pixels differ")
    # Nothing drawn after the text on its line either.
    after = {pixel(sheet, width, x + w + i, y + j) for j in range(h) for i in range(0, 12 * scale)}
    test.assertEqual(after, {CHECK_COLOUR["none"]}, f"header line {line} goes on after {text!r}")
    if colour:
        test.assertEqual({p for p, ink in zip(got_pixels, got) if ink}, {colour})


def half_as_camera_sees(pattern, pw, ph, half):
    """The program draws a half at one pattern pixel per unit of a 320 x 240
    projection anchored bottom left, and the camera frames the whole window:
    the half's bottom-left 320 x 240 corner, taken at the report's scale."""
    bottom = ph if half == 0 else ph // 2
    return b"".join(bytes(pixel(pattern, pw, x, bottom - H + y))
                    for y in range(0, H, STEP) for x in range(0, W, STEP))


class ReportTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="lumicor-report-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.out = os.path.join(self.dir, "report.png")

    def make(self, frames, timing_text, live=None):
        video = write_video(self.dir, frames)
        timing = saved(self.dir, "input-timing.txt", timing_text)
        r = run_report(video, timing, self.out, live)
        self.assertEqual(r.returncode, 0, r.stderr)
        codec, width, height, raw = decode(self.out)
        self.assertEqual(codec, "png")
        return layout_of(r.stdout), width, raw

    def test_all_sixty_frames_marked_with_the_half_and_check_the_timing_file_gives(self):
        checks = ["pass"] * 60
        checks[7] = "fail"
        checks[12] = checks[13] = "unchecked"
        checks[20] = "equal"
        layout, width, sheet = self.make(60, new_timing(checks))

        tiles = sorted(k for kind, k in (p for p in layout if isinstance(p, tuple)) if kind == "frame")
        self.assertEqual(tiles, list(range(60)))
        seen = {}
        for k in tiles:
            half, check, x, y, w, h = layout[("frame", k)]
            self.assertEqual((half, check, w, h), (k % 2, checks[k], W // STEP, H // STEP))
            self.assertEqual(region(sheet, width, x, y, w, h),
                             decimated(frame_bytes(k), W, H, STEP), f"frame {k}")
            for px, py in ((x - 1, y - 1), (x + w, y + h // 2), (x + w // 2, y + h)):
                self.assertEqual(pixel(sheet, width, px, py), HALF_COLOUR[half], f"frame {k} border")
            mx, my, mw, mh = layout[("mark", k)]
            bar = {pixel(sheet, width, mx + i, my + j) for i in range(mw) for j in range(mh)}
            self.assertEqual(bar, {CHECK_COLOUR[checks[k]]}, f"frame {k} check bar")
            seen[checks[k]] = seen.get(checks[k], 0) + 1
        self.assertEqual(seen, {"pass": 56, "fail": 1, "unchecked": 2, "equal": 1})

        # One time axis: marks in the order and spacing of the times.
        sent = [2000000 + 100000 * k + (k % 3) * 7000 for k in range(60)]
        xs = [layout[("timing", k)] for k in range(60)]
        for k, (sx, tx, ty) in enumerate(xs):
            self.assertEqual(pixel(sheet, width, sx, ty), HALF_COLOUR[k % 2], f"frame {k} sent")
            self.assertEqual(pixel(sheet, width, tx, ty), WHITE, f"frame {k} stamp")
            self.assertGreater(tx, sx)
        # The same 130 ms from sending to stamp is the same width everywhere.
        self.assertLessEqual(max(tx - sx for sx, tx, _ in xs) - min(tx - sx for sx, tx, _ in xs), 1)
        order = sorted(range(60), key=lambda k: sent[k])
        self.assertEqual([xs[k][0] for k in order], sorted(x[0] for x in xs))

    def test_halves_are_shown_as_the_camera_saw_them_at_the_frames_scale(self):
        layout, width, sheet = self.make(2, new_timing(["pass", "pass"]))
        _, pw, ph, pattern = decode(PATTERN)
        for half in (0, 1):
            x, y, w, h = layout[("half", half)]
            self.assertEqual((w, h), (W // STEP, H // STEP))
            self.assertEqual(region(sheet, width, x, y, w, h),
                             half_as_camera_sees(pattern, pw, ph, half), f"half {half}")
            self.assertEqual(pixel(sheet, width, x - 1, y - 1), HALF_COLOUR[half])

    def test_the_old_header_has_no_check_and_the_columns_go_by_name(self):
        cases = [
            ("old five columns", OLD_HEADER + "\n0 1 10 20 0\n1 0 30 40 0\n", (1, 0), "none"),
            ("reordered, with check", "# check half frame stamp_us sent_us\nfail 0 0 9 5\npass 1 1 19 15\n",
             (0, 1), None),
            ("how each half was sent, under the rig's line",
             NEW_HEADER + " send lead_us margin_us\n"
             "# rig period_us 33342 new_lead_us 73670 old_lead_us 47013 refresh_period_us - refresh_us -\n"
             "0 0 10 20 0 0 0.412 fail reference - -\n1 1 30 40 0 0 0.998 pass leads 73670 -\n",
             (0, 1), None),
        ]
        for name, text, halves, check in cases:
            with self.subTest(name):
                layout, width, sheet = self.make(2, text)
                for k in (0, 1):
                    half, got_check, *_ = layout[("frame", k)]
                    self.assertEqual(half, halves[k])
                    want = check or ("fail", "pass")[k]
                    self.assertEqual(got_check, want)
                    mx, my, _, _ = layout[("mark", k)]
                    self.assertEqual(pixel(sheet, width, mx, my), CHECK_COLOUR[want])
                    self.assertIn(("timing", k), layout)

    def test_a_black_live_view_gets_a_small_tile(self):
        live = os.path.join(self.dir, "live.ppm")
        with open(live, "wb") as f:
            f.write(b"P6 512 512 255\n" + bytes(512 * 512 * 3))
        layout, width, sheet = self.make(2, new_timing(["pass", "pass"]), live)
        x, y, w, h = layout["live"]
        self.assertEqual((w, h), (128, 128))
        self.assertEqual(set(region(sheet, width, x, y, w, h)), {0})

    def test_bad_inputs_fail_with_the_reason_and_leave_no_report(self):
        video = write_video(self.dir, 4)
        good = saved(self.dir, "good.txt", new_timing(["pass"] * 4))
        cases = [
            ("no video", os.path.join(self.dir, "none.avi"), good, "none.avi: cannot open"),
            ("not an AVI", PATTERN, good, "not a RIFF AVI file"),
            ("no timing file", video, os.path.join(self.dir, "none.txt"), "none.txt: cannot open"),
            ("header without half", video, saved(self.dir, "t1.txt", "# frame sent_us\n0 1\n"),
             "t1.txt:1: the header names no frame or half column"),
            ("a bad half", video, saved(self.dir, "t2.txt", OLD_HEADER + "\n0 0 1 2 0\n1 7 1 2 0\n"),
             "t2.txt:3: expected frame 1 and its half"),
            ("fields the header does not name", video,
             saved(self.dir, "t3.txt", OLD_HEADER + "\n0 0 1 2 0 9\n"), "t3.txt:2: has 6 fields"),
            ("an unknown check", video,
             saved(self.dir, "t4.txt", new_timing(["pass", "maybe", "pass", "pass"])),
             "t4.txt:3: check is \"maybe\""),
            ("timing shorter than the video", video,
             saved(self.dir, "t5.txt", new_timing(["pass"] * 3)), "fewer frames than the video has"),
        ]
        for name, v, t, message in cases:
            with self.subTest(name):
                r = run_report(v, t, self.out)
                self.assertEqual(r.returncode, 1)
                self.assertTrue(r.stderr.startswith("demo-picture: "), r.stderr)
                self.assertIn(message, r.stderr)
                self.assertFalse(os.path.exists(self.out))

    def test_damaged_files_are_named_at_once_instead_of_hanging_or_crashing(self):
        video = write_video(self.dir, 3)
        times = lambda stamps: OLD_HEADER + "\n" + "".join(
            f"{k} {k % 2} {10 * k} {s} 0\n" for k, s in enumerate(stamps))
        # 50,000 LISTs, each holding the next: 600 KB, deeper than any stack.
        deep = 50000
        nested = b"".join(b"LIST" + struct.pack("<I", 12 * (deep - i) - 8) + b"hdrl" for i in range(deep))
        nested_avi = os.path.join(self.dir, "nested.avi")
        with open(nested_avi, "wb") as f:
            f.write(b"RIFF" + struct.pack("<I", len(nested) + 4) + b"AVI " + bytes(nested))
        good = saved(self.dir, "good.txt", times([20, 30, 40]))
        cases = [
            ("a stamp of 1e15 us", video, saved(self.dir, "far.txt", times([20, 10 ** 15, 40])),
             "far.txt:3: stamp_us 1000000000000000 is more than an hour from the capture's start"),
            ("stamps of +-9.2e18 us", video,
             saved(self.dir, "huge.txt", times([9200000000000000000, -9200000000000000000, 40])),
             "huge.txt:2: stamp_us 9200000000000000000 is more than an hour from the capture's start"),
            ("lists nested 50,000 deep", nested_avi, good, "nested.avi: chunk lists nested more than 16 deep"),
        ]
        self.assertGreater(os.path.getsize(nested_avi), 600000)
        for name, v, t, message in cases:
            with self.subTest(name):
                started = time.monotonic()
                r = run_report(v, t, self.out, timeout=20)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertTrue(r.stderr.startswith("demo-picture: "), r.stderr)
                self.assertIn(message, r.stderr)
                self.assertLess(time.monotonic() - started, 10)
                self.assertFalse(os.path.exists(self.out))

    def test_the_header_says_camera_mode_date_times_rate_and_verdict(self):
        # Stamps every 2 camera periods of 33.333 ms (one skipped between):
        # the camera's rate by its stamps is 30.0 frames/s.
        checks = ["pass"] * 60
        checks[9], checks[31] = "fail", "unchecked"
        lines = [NEW_HEADER]
        for k, check in enumerate(checks):
            stamp = 300000 + round(k * 2 * 1e6 / 30)
            share = "-" if check == "unchecked" else "0.998"
            lines.append(f"{k} {k % 2} {stamp - 50000} {stamp} 1 0 {share} {check}")
        output = saved(self.dir, "lumicor-output.txt", (
            "Lumicor\n"
            "The camera has no 320 x 240 YUV 4:2:2 mode at 30 frames/s; it runs at 640 x 480 Mono8, "
            "30 frames/s, scaled to 320 x 240.\n\n"
            "capturando imagens...\nimagens capturadas: tempo = 9.000000 segundos \n"
            "gravando imagens de entrada ...\nimagens gravadas: tempo = 0.500000 segundos \n"
            "AVI file created.\n"
            "capturando imagens...\nimagens capturadas: tempo = 2.400000 segundos \n"
            "gravando imagens de entrada ...\nimagens gravadas: tempo = 0.012000 segundos \n"
            "AVI file created.\n"
            # A last recording that wrote nothing leaves input.avi the one before.
            "capturando imagens...\nThe camera stopped sending frames.\n"
            "imagens capturadas: tempo = 1.412000 segundos \n"
            "Error: the camera delivered 0 of the 60 frames; no video file written.\n"
            "\nTerminating...\n"))
        video = write_video(self.dir, 60)
        os.utime(video, (1798000000, 1798000000))
        recorded = time.strftime("%Y-%m-%d %H:%M:%S %Z", time.localtime(1798000000))
        timing = saved(self.dir, "input-timing.txt", "\n".join(lines) + "\n")
        cases = [
            ("named, with the program's output", ["--camera", "emulated USB IIDC camera (LUMICOR_CAMERA unset)",
                                                  "--program-output", output],
             ["CAMERA: EMULATED USB IIDC CAMERA (LUMICOR_CAMERA UNSET)",
              "MODE: 640 X 480 MONO8, 30 FRAMES/S, SCALED TO 320 X 240",
              "RECORDED: " + recorded,
              "CAPTURE 2.400 S (25.0 FRAMES/S RECORDED), WRITE 0.012 S",
              "CAMERA RATE: 30.0 FRAMES/S BY ITS STAMPS",
              "58 OF 60 PASSED, 1 FAILED, 1 UNCHECKED"], CHECK_COLOUR["fail"]),
            ("nothing but the files", [],
             ["CAMERA: NOT NAMED (NO --CAMERA GIVEN)",
              "MODE: NOT KNOWN (NO PROGRAM OUTPUT GIVEN)",
              "RECORDED: " + recorded,
              "CAPTURE NOT KNOWN, WRITE NOT KNOWN (NO PROGRAM OUTPUT GIVEN)",
              "CAMERA RATE: 30.0 FRAMES/S BY ITS STAMPS",
              "58 OF 60 PASSED, 1 FAILED, 1 UNCHECKED"], CHECK_COLOUR["fail"]),
        ]
        for name, options, want, verdict_colour in cases:
            with self.subTest(name):
                r = run_report(video, timing, self.out, options=options)
                self.assertEqual(r.returncode, 0, r.stderr)
                layout = layout_of(r.stdout)
                _, width, _, sheet = decode(self.out)
                self.assertEqual(sorted(k for kind, k in (p for p in layout if isinstance(p, tuple))
                                        if kind == "header"), list(range(len(want))))
                for line, text in enumerate(want):
                    header_text_at(self, sheet, width, layout, line, text,
                                   verdict_colour if line == len(want) - 1 else None)

        # An all-passing recording's verdict is green; an old file's says it has no checks.
        for name, text, verdict, colour in (
                ("all passed", new_timing(["pass"] * 60), "60 OF 60 PASSED", CHECK_COLOUR["pass"]),
                ("old file", OLD_HEADER + "\n" + "".join(f"{k} {k % 2} {k} {k + 5} 0\n" for k in range(60)),
                 "NO CHECKS IN THE TIMING FILE (AN OLDER PROGRAM'S)", CHECK_COLOUR["unchecked"])):
            with self.subTest(name):
                r = run_report(video, saved(self.dir, "t.txt", text), self.out)
                self.assertEqual(r.returncode, 0, r.stderr)
                layout = layout_of(r.stdout)
                _, width, _, sheet = decode(self.out)
                header_text_at(self, sheet, width, layout, 5, verdict, colour)

    def test_wrong_arguments_print_the_usage(self):
        for args in ([], ["grab"], ["report", "a", "b", "c"], ["sheet", "a", "b", "c", "d", "e"]):
            with self.subTest(args=args):
                r = subprocess.run([TOOL] + args, capture_output=True, text=True)
                self.assertEqual(r.returncode, 2)
                self.assertIn("demo-picture report VIDEO.avi TIMING.txt PATTERN.ppm OUT.png", r.stderr)

    def test_grab_of_a_window_that_is_not_there_fails(self):
        for wid, message in (("0x7fffffff", "no viewable window with that id"),
                             ("12abc", "not a window id: 12abc")):
            with self.subTest(wid):
                r = subprocess.run([TOOL, "grab", wid, os.path.join(self.dir, "g.ppm")],
                                   capture_output=True, text=True)
                self.assertEqual(r.returncode, 1)
                self.assertIn(message, r.stderr)


class HeadlessRunTest(unittest.TestCase):
    """scripts/demo.sh on the sim camera, as a headless scripts/run.sh runs it."""

    def test_leaves_a_report_whose_frames_look_like_their_halves(self):
        folder = tempfile.mkdtemp(prefix="lumicor-demo-run-")
        self.addCleanup(shutil.rmtree, folder, True)
        shutil.copy(PATTERN, folder)
        r = subprocess.run([os.path.join(SOURCE, "scripts", "demo.sh"),
                            os.path.join(BUILD, "lumicor"), TOOL],
                           cwd=folder, capture_output=True, text=True, timeout=180)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("AVI file created.\n\nTerminating...\n", r.stdout)
        self.assertIn("Lumicor ended normally, by Esc", r.stdout)
        # A capture is never silent for long: a line every 3 s of it.
        took = float(re.search(r"imagens capturadas: tempo = (\d+\.\d+)", r.stdout).group(1))
        if took > 4.0:
            self.assertIn("... recording (3 s)", r.stdout)
        report = os.path.join(folder, "lumicor-report.png")
        self.assertIn(f"Recording report:   {report}", r.stdout)
        self.assertFalse(os.path.exists(os.path.join(folder, "live-view.ppm")))

        # The layout depends on the parts' sizes only: the report made again
        # from the same files says where they went.
        again = run_report(os.path.join(folder, "input.avi"), os.path.join(folder, "input-timing.txt"),
                           os.path.join(folder, "again.png"))
        self.assertEqual(again.returncode, 0, again.stderr)
        layout = layout_of(again.stdout)
        _, width, _, sheet = decode(report)

        with open(os.path.join(folder, "input-timing.txt")) as f:
            names = f.readline()[1:].split()
            rows = [dict(zip(names, line.split())) for line in f if not line.startswith("#")]
        self.assertEqual(len(rows), 60)
        halves = [region(sheet, width, *layout[("half", h)]) for h in (0, 1)]

        # The header names the camera the demo ran on, the capture's and the
        # writing's times the program printed, and the verdict of the file.
        header_text_at(self, sheet, width, layout, 0, "CAMERA: LUMICOR_CAMERA=SIM")
        header_text_at(self, sheet, width, layout, 1,
                       "MODE: 320 X 240 AT 30 FRAMES/S, AS THE PROGRAM ASKS (IT NAMED NO OTHER)")
        wrote = float(re.search(r"imagens gravadas: tempo = (\d+\.\d+)", r.stdout).group(1))
        header_text_at(self, sheet, width, layout, 3, "CAPTURE %.3f S (%.1f FRAMES/S RECORDED), WRITE %.3f S"
                       % (took, 60 / took, wrote))
        passed = sum(row["check"] == "pass" for row in rows)
        if passed == 60:
            header_text_at(self, sheet, width, layout, 5, "60 OF 60 PASSED", CHECK_COLOUR["pass"])

        def distance(a, b):
            return sum(abs(p - q) for p, q in zip(a, b))

        for k, row in enumerate(rows):
            half, check, x, y, w, h = layout[("frame", k)]
            self.assertEqual(half, int(row["half"]))
            self.assertEqual(check, row.get("check", "none"))
            self.assertEqual(pixel(sheet, width, x - 1, y - 1), HALF_COLOUR[half])
            tile = region(sheet, width, x, y, w, h)
            self.assertLess(distance(tile, halves[half]), distance(tile, halves[1 - half]) / 2,
                            f"frame {k} does not look like half {half}")


if __name__ == "__main__":
    unittest.main()
