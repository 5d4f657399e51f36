"""Runs the real Lumicor binary in a real window and talks to it as a user
would: keys through xdotool (XTEST), the window through xwininfo and
ImageMagick's import, the video through ffprobe and ffmpeg."""

import glob
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time

BUILD = os.environ.get("LUMICOR_BUILD", "")
# The emulated USB IIDC camera: first on LD_LIBRARY_PATH, it stands beneath libdc1394.
EMULATOR = os.path.join(BUILD, "tools", "iidc_emulator")
BINARY = os.path.join(BUILD, "lumicor")
FAKECAM = os.path.join(BUILD, "tests", "fakes", "lumicor_fakecam")

BANNER = (
    "Lumicor\n"
    "  <Esc> - Terminates.\n"
    "  <Space> - Activates/Deactivates the capturing.\n"
    "  <F1>, <F2> , <F3>, ... - Shows capture configuration dialogs.\n"
    "  <v> - Starts to save every frame in an AVI file.\n"
    "  <1>, <2>, ... - Activates an processing operation.\n"
    "  <0> - Deactivates all the processing operations.\n"
    "\n"
)

# A recording's lines up to the file's creation, then the export time line;
# what follows depends on how the writing went.
CAPTURED = (r"capturando imagens\.\.\.\n"
            r"imagens capturadas: tempo = \d+\.\d{6} segundos \n"
            r"gravando imagens de entrada \.\.\.\n")
EXPORTED = r"imagens gravadas: tempo = \d+\.\d{6} segundos \n"
# A camera may truly lose a frame while the machine is busy (the sim's or a
# fake's frame thread starved, the program late to take a frame from a full
# queue): the recording takes it again and says so, in this line, before its
# end. That line is the truth, not a fault, so a recording accepts it, and
# every wait_for checks its numbers. A test whose point is that nothing is
# lost uses RECORDING_WHOLE.
LOSS_LINE = re.compile(r"The camera lost or damaged (\d+) frames; (\d+) of the 60 were taken again\.\n")
TRUTHFUL_LOSS = "(?:" + LOSS_LINE.pattern + ")?"
RECORDING = re.compile(CAPTURED + EXPORTED + TRUTHFUL_LOSS + r"AVI file created\.\n")
RECORDING_WHOLE = re.compile(CAPTURED + EXPORTED + r"AVI file created\.\n")
# A camera that does not see the window (or sees it through a lens cap)
# cannot tell the halves apart: said once, right after the first line.
UNCHECKED = ("The camera cannot tell the two pattern halves apart (a lens cap, or looking "
             "elsewhere?); frames are taken after a fixed wait, unchecked.\n")
# A link that loses most frames lets no half settle: the halves were never
# seen, which is said instead.
NOT_ARRIVING = ("Most of the camera's frames are not arriving (a busy or faulty link?); the "
                "pattern halves cannot be checked, and frames are taken after a fixed wait, "
                "unchecked.\n")
RECORDING_UNCHECKED = re.compile(r"capturando imagens\.\.\.\n" + re.escape(UNCHECKED)
                                 + CAPTURED[len(r"capturando imagens\.\.\.\n"):]
                                 + EXPORTED + TRUTHFUL_LOSS + r"AVI file created\.\n")


def check_losses(out):
    """Every loss line's numbers hold together: a slot is taken again only
    for a frame the camera lost or damaged, and at least one was."""
    for m in LOSS_LINE.finditer(out):
        lost, retaken = int(m.group(1)), int(m.group(2))
        assert 1 <= retaken <= min(lost, 60), "untrue loss line: %r" % m.group(0)


def workdir(test):
    """A fresh working folder, removed when the test ends."""
    path = tempfile.mkdtemp(prefix="lumicor-e2e-")
    test.addCleanup(shutil.rmtree, path, True)
    return path


class Lumicor:
    """One running program; collects its standard output as it arrives."""

    def __init__(self, cwd, binary=BINARY, env=None, camera="sim", argv=(), wrap=()):
        full_env = dict(os.environ)
        full_env.pop("LUMICOR_CAMERA", None)
        if camera is not None:
            full_env["LUMICOR_CAMERA"] = camera
        full_env.update(env or {})
        self.proc = subprocess.Popen(
            list(wrap) + [binary] + list(argv), cwd=cwd, env=full_env,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self._out = b""
        self._err = b""
        self._lock = threading.Lock()
        self._readers = [
            threading.Thread(target=self._pump, args=(self.proc.stdout, "_out"), daemon=True),
            threading.Thread(target=self._pump, args=(self.proc.stderr, "_err"), daemon=True),
        ]
        for r in self._readers:
            r.start()
        self.wid = None

    def _pump(self, stream, attr):
        while True:
            chunk = os.read(stream.fileno(), 65536)
            if not chunk:
                return
            with self._lock:
                setattr(self, attr, getattr(self, attr) + chunk)

    @property
    def out(self):
        with self._lock:
            return self._out.decode("latin-1")

    @property
    def err(self):
        with self._lock:
            return self._err.decode("latin-1")

    def wait_for(self, text, timeout=60, count=1):
        """Waits until standard output holds text (count times); returns
        the output."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            out = self.out
            if out.count(text) >= count:
                check_losses(out)
                return out
            if self.proc.poll() is not None:
                time.sleep(0.2)  # let the readers drain
                out = self.out
                if out.count(text) >= count:
                    check_losses(out)
                    return out
                raise AssertionError("program ended (%s) without printing %r; stdout %r stderr %r"
                                     % (self.proc.returncode, text, out, self.err))
            time.sleep(0.05)
        raise AssertionError("no %r within %ss; stdout %r" % (text, timeout, self.out))

    def window(self, timeout=30):
        """The id of this process's "GLUT Camera" window, once it is mapped."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--pid", str(self.proc.pid),
                 "--name", "^GLUT Camera$"],
                capture_output=True, text=True).stdout.split()
            if found:
                self.wid = found[0]
                return self.wid
            if self.proc.poll() is not None:
                raise AssertionError("program ended (%s) before its window showed; stdout %r stderr %r"
                                     % (self.proc.returncode, self.out, self.err))
            time.sleep(0.1)
        raise AssertionError("no window within %ss" % timeout)

    def keys(self, *names):
        """Types keys into the window through XTEST, as a keyboard would."""
        wid = self.wid or self.window()
        subprocess.run(["xdotool", "windowfocus", "--sync", wid], check=True)
        subprocess.run(["xdotool", "key", "--delay", "60"] + list(names), check=True)

    def settle(self, seconds=0.5):
        """Gives the program time to handle what was sent; returns stdout."""
        time.sleep(seconds)
        return self.out

    def wait_exit(self, timeout=30):
        status = self.proc.wait(timeout=timeout)
        for r in self._readers:
            r.join(timeout=5)
        return status

    def rss_kib(self):
        with open("/proc/%d/status" % self.proc.pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        raise AssertionError("no VmRSS")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        for r in self._readers:
            r.join(timeout=5)
        self.proc.stdout.close()
        self.proc.stderr.close()


def geometry(wid):
    """Absolute position, size and title of a window, from xwininfo."""
    info = subprocess.run(["xwininfo", "-id", wid], capture_output=True, text=True,
                          check=True).stdout
    def field(name):
        return int(re.search(name + r":\s+(-?\d+)", info).group(1))
    title = re.search(r'xwininfo: Window id: \S+ "(.*)"', info).group(1)
    return (field("Absolute upper-left X"), field("Absolute upper-left Y"),
            field("Width"), field("Height"), title)


def screenshot(wid):
    """The window's pixels as the X server shows them: (width, height, rgb)."""
    x, y, w, h, _ = geometry(wid)
    raw = subprocess.run(["import", "-silent", "-window", wid, "-depth", "8", "rgb:-"],
                         capture_output=True, check=True).stdout
    assert len(raw) == w * h * 3, (len(raw), w, h)
    return w, h, raw


def pixel(image, x, y):
    w, _, raw = image
    i = (y * w + x) * 3
    return tuple(raw[i:i + 3])


def ffprobe(path):
    """The video stream's properties as ffprobe reads them."""
    out = subprocess.run(
        ["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v",
         "-show_entries",
         "stream=codec_type,codec_name,pix_fmt,width,height,r_frame_rate,nb_frames,nb_read_frames",
         "-show_entries", "format=nb_streams", "-of", "default=noprint_wrappers=1", path],
        capture_output=True, text=True, check=True).stdout
    return dict(line.split("=", 1) for line in out.split())


def decode_frames(path, width, height):
    """Every frame decoded by ffmpeg to RGB, top row first."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo",
                          "-pix_fmt", "rgb24", "-"], capture_output=True, check=True).stdout
    size = width * height * 3
    assert len(raw) % size == 0
    return [(width, height, raw[i:i + size]) for i in range(0, len(raw), size)]


def near(a, b, tolerance=40):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def sanitizer_env():
    """The environment a sanitizer build of the program runs in for a test:
    leaks checked at exit against lsan.supp, any runtime error fatal."""
    supp = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
    # Mesa unloads its driver at exit, before the leak check, which would
    # leave the driver's own allocations without a name to match in the
    # suppressions; preloading it keeps it mapped to the end.
    preload = [subprocess.run(["gcc", "-print-file-name=libasan.so"], capture_output=True,
                              text=True).stdout.strip()]
    preload += glob.glob("/usr/lib/*/dri/swrast_dri.so")
    return {
        "LD_PRELOAD": " ".join(preload),
        "ASAN_OPTIONS": "detect_leaks=1:abort_on_error=0",
        "LSAN_OPTIONS": "suppressions=%s:print_suppressions=0" % supp,
        "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1",
    }


def assert_exits_clean_under_sanitizers(test, app, timeout=120):
    """Waits for a sanitizer build to end: no sanitizer report or runtime
    error on its standard error, and exit status 1 (Esc)."""
    status = app.wait_exit(timeout=timeout)
    test.assertNotIn("Sanitizer", app.err)
    test.assertNotIn("runtime error", app.err)
    test.assertEqual(status, 1, app.err[-4000:])
