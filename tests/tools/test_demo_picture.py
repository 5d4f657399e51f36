"""The demo picture tool, read back through ffmpeg and ffprobe: every part of
the sheet lands where the tool says, frames and pattern halves pixel for
pixel, borders in the colour of the half the timing file gives; bad inputs
fail with a message; and a headless scripts/demo.sh run leaves the picture
of the real window and recording."""

import os
import shutil
import subprocess
import tempfile
import unittest

SOURCE = os.environ["LUMICOR_SOURCE"]
BUILD = os.environ["LUMICOR_BUILD"]
TOOL = os.path.join(BUILD, "tools", "demo_picture", "demo-picture")
PATTERN = os.path.join(SOURCE, "samples", "telapeq.ppm")
HALF_COLOUR = {0: (40, 120, 255), 1: (255, 140, 0)}
BORDER = 4
W, H = 320, 240


def decode(path, extra=()):
    """Every frame of path as RGB bytes, through ffmpeg, and its size."""
    probe = subprocess.run(
        ["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
         "stream=codec_name,width,height", "-of", "csv=p=0", path],
        check=True, capture_output=True, text=True).stdout.strip().split(",")
    raw = subprocess.run(
        ["ffmpeg", "-v", "error", "-i", path] + list(extra) +
        ["-f", "rawvideo", "-pix_fmt", "rgb24", "-"], check=True, capture_output=True).stdout
    return probe[0], int(probe[1]), int(probe[2]), raw


def region(raw, width, x, y, w, h, step=1):
    """The rows of a w x h area at (x, y) of an RGB picture, every step-th pixel."""
    return [raw[((y + r) * width + x) * 3:((y + r) * width + x + w) * 3]
            for r in range(0, h, step)]


def pixel(raw, width, x, y):
    return tuple(raw[(y * width + x) * 3:(y * width + x) * 3 + 3])


def frame_bytes(k):
    """A frame no other frame equals, with detail in every row and column."""
    return bytes(((x * 7 + k * 31) % 256, (y * 5 + k * 17) % 256, ((x ^ y) + k * 53) % 256)[c]
                 for y in range(H) for x in range(W) for c in range(3))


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


def write_timing(folder, halves):
    path = os.path.join(folder, "input-timing.txt")
    with open(path, "w") as f:
        f.write("# frame half sent_us stamp_us skipped\n")
        for k, h in enumerate(halves):
            f.write(f"{k} {h} {1000 * k} {1000 * k + 500} 0\n")
    return path


def write_live(folder, w=200, h=150):
    path = os.path.join(folder, "live.ppm")
    with open(path, "wb") as f:
        f.write(b"P6\n# a comment the reader skips\n%d %d\n255\n" % (w, h))
        f.write(bytes((x % 256, y % 256, 200)[c] for y in range(h) for x in range(w)
                      for c in range(3)))
    return path, w, h


def run_sheet(live, video, timing, out):
    return subprocess.run([TOOL, "sheet", live, PATTERN, video, timing, out],
                          capture_output=True, text=True)


def parse_layout(text):
    parts = {}
    for line in text.splitlines():
        f = line.split()
        if f[0] == "live":
            parts["live"] = tuple(map(int, f[1:]))
        elif f[0] == "half":
            parts[("half", int(f[1]))] = tuple(map(int, f[2:]))
        elif f[0] == "frame":
            parts[("frame", int(f[1]))] = (int(f[3]),) + tuple(map(int, f[4:]))
    return parts


class SheetTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="lumicor-demo-picture-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.out = os.path.join(self.dir, "sheet.png")

    def check_sheet(self, frames, halves, shown):
        video = write_video(self.dir, frames)
        timing = write_timing(self.dir, halves)
        live, lw, lh = write_live(self.dir)
        r = run_sheet(live, video, timing, self.out)
        self.assertEqual(r.returncode, 0, r.stderr)
        layout = parse_layout(r.stdout)

        codec, width, height, sheet = decode(self.out)
        self.assertEqual(codec, "png")
        self.assertEqual(len(sheet), width * height * 3)

        x, y, w, h = layout["live"]
        self.assertEqual((w, h), (lw, lh))
        _, _, _, live_raw = decode(live)
        self.assertEqual(region(sheet, width, x, y, w, h), region(live_raw, w, 0, 0, w, h))

        # Half 0 is the pattern's lower half, half 1 its upper, each at half size.
        _, pw, ph, pattern = decode(PATTERN)
        for half in (0, 1):
            x, y, w, h = layout[("half", half)]
            self.assertEqual((w, h), (pw // 2, ph // 4))
            first_row = ph // 2 if half == 0 else 0
            want = [bytes(b for i in range(0, pw * 3, 6) for b in row[i:i + 3])
                    for row in region(pattern, pw, 0, first_row, pw, ph // 2, step=2)]
            self.assertEqual(region(sheet, width, x, y, w, h), want, f"half {half}")
            self.assertEqual(pixel(sheet, width, x - 1, y - 1), HALF_COLOUR[half])

        cells = sorted(k for kind, k in (p for p in layout if isinstance(p, tuple)) if kind == "frame")
        self.assertEqual(cells, list(range(shown)))
        for k in cells:
            half, x, y, w, h = layout[("frame", k)]
            self.assertEqual((half, w, h), (halves[k], W, H))
            got = b"".join(region(sheet, width, x, y, w, h))
            self.assertEqual(got, frame_bytes(k), f"frame {k}")
            # The whole ring of border around the frame is its half's colour.
            ring = ([(x - d, y + j) for d in range(1, BORDER + 1) for j in range(h)] +
                    [(x + w - 1 + d, y + j) for d in range(1, BORDER + 1) for j in range(h)] +
                    [(x + i, y - d) for d in range(1, BORDER + 1) for i in range(w)] +
                    [(x + i, y + h - 1 + d) for d in range(1, BORDER + 1) for i in range(w)])
            self.assertEqual({pixel(sheet, width, px, py) for px, py in ring},
                             {HALF_COLOUR[halves[k]]}, f"frame {k} border")

    def test_shows_the_first_eight_frames_with_the_halves_the_timing_file_gives(self):
        self.check_sheet(10, [0, 0, 1, 0, 1, 1, 0, 1, 0, 1], shown=8)

    def test_a_short_video_shows_all_its_frames(self):
        self.check_sheet(3, [1, 0, 1], shown=3)

    def test_bad_inputs_fail_with_the_reason_and_leave_no_picture(self):
        video = write_video(self.dir, 4)
        timing = write_timing(self.dir, [0, 1, 0, 1])
        live, _, _ = write_live(self.dir)

        def saved(name, content):
            path = os.path.join(self.dir, name)
            with open(path, "wb") as f:
                f.write(content)
            return path

        with open(video, "rb") as f:
            whole = f.read()
        cases = [
            ("no video", [live, PATTERN, os.path.join(self.dir, "none.avi"), timing],
             "none.avi: cannot open"),
            ("not an AVI", [live, PATTERN, PATTERN, timing], "not a RIFF AVI file"),
            ("video cut short", [live, PATTERN, saved("cut.avi", whole[:len(whole) // 2]), timing],
             "chunk runs past its list"),
            ("live view not a PPM", [video, PATTERN, video, timing], "not a P6 PPM"),
            ("timing with a bad line", [live, PATTERN, video, saved("t1.txt", b"0 0 1 2 0\n1 7 1 2 0\n")],
             "t1.txt:2: expected frame 1 and its half"),
            ("timing shorter than the video", [live, PATTERN, video, saved("t2.txt", b"0 0 1 2 0\n")],
             "fewer frames than the video has"),
        ]
        for name, args, message in cases:
            with self.subTest(name):
                r = subprocess.run([TOOL, "sheet"] + args + [self.out], capture_output=True, text=True)
                self.assertEqual(r.returncode, 1)
                self.assertIn(message, r.stderr)
                self.assertTrue(r.stderr.startswith("demo-picture: "), r.stderr)
                self.assertFalse(os.path.exists(self.out))

    def test_wrong_arguments_print_the_usage(self):
        for args in ([], ["grab"], ["sheet", "a", "b"], ["paint", "a", "b"]):
            with self.subTest(args=args):
                r = subprocess.run([TOOL] + args, capture_output=True, text=True)
                self.assertEqual(r.returncode, 2)
                self.assertIn("usage: demo-picture grab WINDOW-ID OUT.ppm", r.stderr)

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

    def test_leaves_the_live_view_and_the_recordings_frames_in_one_picture(self):
        folder = tempfile.mkdtemp(prefix="lumicor-demo-run-")
        self.addCleanup(shutil.rmtree, folder, True)
        shutil.copy(PATTERN, folder)
        r = subprocess.run([os.path.join(SOURCE, "scripts", "demo.sh"),
                            os.path.join(BUILD, "lumicor"), TOOL],
                           cwd=folder, capture_output=True, text=True, timeout=180)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("AVI file created.\n\nTerminating...\n", r.stdout)
        self.assertIn("Exit status: 1 (Esc ends the program with 1)", r.stdout)
        picture = os.path.join(folder, "lumicor-run.png")
        self.assertIn(f"Picture of the run: {picture}", r.stdout)
        self.assertFalse(os.path.exists(os.path.join(folder, "live-view.ppm")))

        # The layout depends on the parts' sizes only: a sheet of the same
        # recording with a black 512 x 512 live view says where they went.
        black = os.path.join(folder, "black.ppm")
        with open(black, "wb") as f:
            f.write(b"P6 512 512 255\n" + bytes(512 * 512 * 3))
        again = run_sheet(black, os.path.join(folder, "input.avi"),
                          os.path.join(folder, "input-timing.txt"), os.path.join(folder, "b.png"))
        self.assertEqual(again.returncode, 0, again.stderr)
        layout = parse_layout(again.stdout)

        _, width, _, sheet = decode(picture)
        # The window is 512 x 512; the sim camera films it showing itself, so
        # the live view is black but for the moving mark's trail near the
        # bottom, and never the pattern (the recording has not begun).
        x, y, w, h = layout["live"]
        self.assertEqual((w, h), (512, 512))
        live = b"".join(region(sheet, width, x, y, w, h))
        dark = sum(1 for i in range(0, len(live), 3) if max(live[i:i + 3]) < 32)
        self.assertGreater(dark, 0.97 * w * h)
        self.assertLess(dark, w * h, "the mark's trail is missing")

        with open(os.path.join(folder, "input-timing.txt")) as f:
            halves = [int(line.split()[1]) for line in f if not line.startswith("#")]
        _, vw, vh, video = decode(os.path.join(folder, "input.avi"))
        self.assertEqual((vw, vh), (W, H))
        frame_size = W * H * 3
        for k in range(8):
            half, fx, fy, fw, fh = layout[("frame", k)]
            self.assertEqual(half, halves[k])
            self.assertEqual(b"".join(region(sheet, width, fx, fy, fw, fh)),
                             video[k * frame_size:(k + 1) * frame_size], f"frame {k}")
            self.assertEqual(pixel(sheet, width, fx - 1, fy - 1), HALF_COLOUR[half])


if __name__ == "__main__":
    unittest.main()
