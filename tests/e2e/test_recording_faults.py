"""Recordings that meet a full disk, many recordings in one process, and a
recording under AddressSanitizer and LeakSanitizer."""

import os
import shutil
import signal
import subprocess
import time
import unittest

import harness
from harness import BANNER, CAPTURED, EXPORTED, RECORDING, Lumicor
from test_recording import write_quadrant_pattern

ASAN_BINARY = os.environ.get("LUMICOR_ASAN_BINARY", "")


def on_small_disk(test, size):
    """The program started in a tmpfs of `size` of its own (a private mount
    namespace), with a quadrant pattern copied in; returns the app and the
    folder as this process sees it."""
    if os.geteuid() != 0 or not shutil.which("unshare"):
        test.skipTest("needs root for a private tmpfs mount")
    # A private mount namespace needs "/" to be a mount point: in a plain
    # chroot it is not, and unshare fails before the program starts.
    probe = subprocess.run(["unshare", "-m", "--propagation", "private", "true"],
                           capture_output=True, text=True)
    if probe.returncode != 0:
        test.skipTest("needs a private mount namespace, which this root refuses (%s); in a "
                      "chroot, bind-mount its folder onto itself first (docs/development.md)"
                      % probe.stderr.strip())
    cwd = harness.workdir(test)
    pattern = os.path.join(cwd, "telapeq.ppm")
    write_quadrant_pattern(pattern)
    small = os.path.join(cwd, "small")
    os.mkdir(small)
    mount = ('mount -t tmpfs -o size=%s lumicor-small "$1" && cd "$1" '
             '&& cp "$2" . && exec "$3"' % size)
    app = Lumicor(cwd, wrap=["unshare", "-m", "--propagation", "private",
                             "sh", "-c", mount, "sh", small, pattern])
    test.addCleanup(app.stop)
    return app, "/proc/%d/root%s" % (app.proc.pid, small)


class FullDisk(unittest.TestCase):
    def test_a_disk_that_fills_gives_an_error_and_no_partial_file(self):
        # 4 MiB hold the pattern and a few frames, not the 13.8 MB video.
        app, folder = on_small_disk(self, "4m")
        app.window()
        app.keys("v")
        out = app.wait_for("Error writing video file.\n", timeout=120)
        self.assertRegex(out[len(BANNER):],
                         "^" + CAPTURED + EXPORTED + r"Error writing video file\.\n$")
        self.assertEqual(sorted(os.listdir(folder)), ["telapeq.ppm"])
        app.keys("2")
        app.wait_for("Processing 2 activated. \n")
        app.keys("Escape")
        self.assertEqual(app.wait_exit(), 1, app.err[-4000:])


def files_in(folder):
    """Every name in a folder, hidden ones included, with its bytes."""
    found = {}
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), "rb") as f:
            found[name] = f.read()
    return found


class PreviousRecordingKept(unittest.TestCase):
    """A recording that fails on the way costs nothing of the one before."""

    def test_a_disk_that_fills_during_the_second_recording_keeps_the_first(self):
        # 20 MiB hold one 13.8 MB video, not a second one beside it.
        app, folder = on_small_disk(self, "20m")
        app.window()
        app.keys("v")
        app.wait_for("AVI file created.\n", timeout=120)
        first = files_in(folder)
        self.assertEqual(sorted(first), ["input-timing.txt", "input.avi", "telapeq.ppm"])
        app.keys("v")
        out = app.wait_for("Error writing video file.\n", timeout=120)
        self.assertRegex(out[len(BANNER):], "^" + RECORDING.pattern + CAPTURED + EXPORTED
                         + r"Error writing video file\.\n$")
        self.assertEqual(files_in(folder), first)
        app.keys("Escape")
        self.assertEqual(app.wait_exit(), 1, app.err[-4000:])

    def test_a_process_killed_mid_export_leaves_the_previous_recording(self):
        if not shutil.which("strace"):
            self.skipTest("needs strace to slow the writes down")
        cwd = harness.workdir(self)
        write_quadrant_pattern(os.path.join(cwd, "telapeq.ppm"))
        app = Lumicor(cwd)
        self.addCleanup(app.stop)
        app.window()
        app.keys("v")
        app.wait_for("AVI file created.\n", timeout=120)
        app.keys("Escape")
        self.assertEqual(app.wait_exit(), 1, app.err[-4000:])
        first = files_in(cwd)
        self.assertEqual(sorted(first), ["input-timing.txt", "input.avi", "telapeq.ppm"])

        # Every write takes 0.1 s, so the 60 frames take some 6 s to export
        # and the kill lands in the middle of them.
        slow = ["strace", "-f", "--seccomp-bpf", "-o", "/dev/null", "-e", "trace=write",
                "-e", "inject=write:delay_enter=100000"]
        app = Lumicor(cwd, wrap=slow)
        self.addCleanup(app.stop)
        app.window()
        app.keys("v")
        app.wait_for("gravando imagens de entrada ...\n", timeout=120)
        time.sleep(1.5)
        self.assertNotIn("imagens gravadas", app.out)
        children = subprocess.run(["pgrep", "-P", str(app.proc.pid)], capture_output=True,
                                  text=True).stdout.split()
        self.assertEqual(len(children), 1, children)
        os.kill(int(children[0]), signal.SIGKILL)
        app.wait_exit(timeout=30)
        self.assertEqual(files_in(cwd), first)


class Memory(unittest.TestCase):
    def test_ten_recordings_leave_resident_memory_where_the_first_left_it(self):
        cwd = harness.workdir(self)
        write_quadrant_pattern(os.path.join(cwd, "telapeq.ppm"))
        app = Lumicor(cwd)
        self.addCleanup(app.stop)
        app.window()
        app.keys("v")
        app.wait_for("AVI file created.\n", timeout=120)
        app.settle(0.5)
        after_first = app.rss_kib()
        for n in range(2, 11):
            app.keys("v")
            app.wait_for("AVI file created.\n", count=n, timeout=120)
        app.settle(0.5)
        after_tenth = app.rss_kib()
        self.assertRegex(app.out[len(BANNER):], "^(" + RECORDING.pattern + "){10}$")
        self.assertLess(after_tenth - after_first, 4 * 1024,
                        "RSS %d KiB after one recording, %d after ten" % (after_first, after_tenth))


class Sanitizers(unittest.TestCase):
    def test_recording_under_address_and_leak_sanitizer_reports_nothing(self):
        if not ASAN_BINARY:
            self.skipTest("LUMICOR_ASAN_BINARY names no sanitizer build")
        cwd = harness.workdir(self)
        write_quadrant_pattern(os.path.join(cwd, "telapeq.ppm"))
        app = Lumicor(cwd, binary=ASAN_BINARY, env=harness.sanitizer_env())
        self.addCleanup(app.stop)
        app.window(timeout=60)
        app.keys("v")
        app.wait_for("AVI file created.\n", timeout=300)
        app.keys("v")
        app.wait_for("AVI file created.\n", count=2, timeout=300)
        app.keys("Escape")
        harness.assert_exits_clean_under_sanitizers(self, app)
        harness.ffprobe(os.path.join(cwd, "input.avi"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
