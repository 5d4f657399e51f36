"""The run scripts as a user meets them. Without a display each runs the
headless demo, names its camera, keeps its results in its own folder and
exits 0 after the program's normal end by Esc; with a display the window
opens, real Esc ends it with exit 0, and a program that fails stays a
failure. A plain user without sudo, on a machine missing packages, is told
what to do before any apt-get runs, with a non-zero exit."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

SOURCE = os.environ["LUMICOR_SOURCE"]
BUILD = os.environ["LUMICOR_BUILD"]
SCRIPTS = os.path.join(SOURCE, "scripts")
NO_SUDO = "You are not root and there is no sudo here."


def script_env(results, **extra):
    env = dict(os.environ, LUMICOR_BUILD_DIR=BUILD, LUMICOR_RUN_DIR=results)
    env.pop("LUMICOR_CAMERA", None)
    env.update(extra)
    return env


class HeadlessRunTest(unittest.TestCase):
    def setUp(self):
        self.results = tempfile.mkdtemp(prefix="lumicor-runs-")
        self.addCleanup(shutil.rmtree, self.results, True)

    def test_each_script_names_its_camera_and_keeps_its_results_apart(self):
        cases = [
            ("run.sh", "sim", ["Camera: simulated (LUMICOR_CAMERA=sim)"]),
            ("run-emulated.sh", "emulated",
             ["Camera: emulated USB IIDC camera through libdc1394 (LUMICOR_CAMERA unset)",
              "  libdc1394: /", f"  libusb-1.0 (the emulated camera): {BUILD}/tools/iidc_emulator/libusb-1.0.so.0"]),
        ]
        env = script_env(self.results)
        env.pop("DISPLAY", None)
        for script, folder, camera_lines in cases:
            with self.subTest(script):
                r = subprocess.run([os.path.join(SCRIPTS, script)], env=env, capture_output=True,
                                   text=True, timeout=300)
                self.assertEqual(r.returncode, 0, r.stdout[-3000:] + r.stderr[-3000:])
                for line in camera_lines:
                    self.assertIn("\n" + line, r.stdout)
                where = os.path.join(self.results, folder)
                self.assertIn(f"Results go to {where}\n", r.stdout)
                self.assertIn("AVI file created.\n\nTerminating...\n", r.stdout)
                self.assertIn("Lumicor ended normally, by Esc (its exit status is 1 by design).", r.stdout)
                for name in ("input.avi", "input-timing.txt", "lumicor-report.png", "lumicor-output.txt"):
                    self.assertTrue(os.path.isfile(os.path.join(where, name)), name)
        self.assertEqual(sorted(os.listdir(self.results)), ["emulated", "sim"])

    def test_a_real_camera_without_a_display_is_refused_before_anything_runs(self):
        env = script_env(self.results, LUMICOR_CAMERA="iidc")
        env.pop("DISPLAY", None)
        r = subprocess.run([os.path.join(SCRIPTS, "run.sh")], env=env, capture_output=True,
                           text=True, timeout=300)
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        self.assertIn("\nCamera: LUMICOR_CAMERA=iidc\n", r.stdout)
        self.assertIn("A real camera needs a real display", r.stderr)
        self.assertNotIn("Xvfb", r.stdout)
        self.assertEqual(os.listdir(self.results), [])

    def test_the_demo_says_at_once_that_the_program_ended_before_its_window(self):
        # No camera: the program ends at start-up. The demo must not wait out
        # its 30 s for a window, and its words go on a line of their own.
        folder = os.path.join(self.results, "demo")
        os.mkdir(folder)
        shutil.copy(os.path.join(SOURCE, "samples", "telapeq.ppm"), folder)
        r = subprocess.run([os.path.join(SCRIPTS, "with-display.sh"), os.path.join(SCRIPTS, "demo.sh"),
                            os.path.join(BUILD, "lumicor"),
                            os.path.join(BUILD, "tools", "demo_picture", "demo-picture"), "none"],
                           env=script_env(self.results), capture_output=True, text=True,
                           timeout=120, cwd=folder)
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        self.assertIn("\nErro ao detectar a camera.\n", r.stdout)
        self.assertEqual(r.stderr.splitlines()[-1], "Lumicor ended before its window came up.")
        self.assertNotIn("within 30 s", r.stdout + r.stderr)


class WithDisplayTest(unittest.TestCase):
    """scripts/run.sh on the display the test runs under (CTest's Xvfb)."""

    def setUp(self):
        self.results = tempfile.mkdtemp(prefix="lumicor-runs-")
        self.addCleanup(shutil.rmtree, self.results, True)
        if not os.environ.get("DISPLAY"):
            self.skipTest("needs a display (run under scripts/with-display.sh)")

    def run_script(self, camera, escape):
        # A window of a program an earlier test ran may still be closing:
        # the search below must find this run's window, not that one.
        deadline = time.monotonic() + 30
        while subprocess.run(["xdotool", "search", "--name", "^GLUT Camera$"],
                             capture_output=True, text=True).stdout.split():
            self.assertLess(time.monotonic(), deadline, "an earlier program's window stays open")
            time.sleep(0.2)
        p = subprocess.Popen([os.path.join(SCRIPTS, "run.sh")], env=script_env(self.results, **camera),
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if escape:
            # Esc goes through XTEST alone, to the focused window: press and
            # release both go to the server. With --window, xdotool sends the
            # release by XSendEvent to a window the press has already closed
            # (BadWindow), aborts, and leaves Escape held down for every
            # program started later on this display. No --sync in the search:
            # a program that ended before its window came must not keep the
            # test waiting; its output says why.
            deadline = time.monotonic() + 60
            while p.poll() is None:
                self.assertLess(time.monotonic(), deadline, "no window took Esc")
                found = subprocess.run(["xdotool", "search", "--name", "^GLUT Camera$"],
                                       capture_output=True, text=True, timeout=30).stdout.split()
                if not found or subprocess.run(["xdotool", "windowfocus", "--sync", found[-1]],
                                               capture_output=True, timeout=30).returncode != 0:
                    time.sleep(0.2)
                    continue
                time.sleep(1)
                subprocess.run(["xdotool", "key", "Escape"], timeout=30)
                break
        out, _ = p.communicate(timeout=300)
        return p.returncode, out

    def test_esc_is_success_and_a_failing_program_stays_a_failure(self):
        cases = [
            ("Esc on the sim camera", {}, True, 0,
             ["Opening the window on ", "\nTerminating...\n",
              "Lumicor ended normally, by Esc (its exit status is 1 by design)."]),
            ("no IIDC camera attached", {"LUMICOR_CAMERA": "iidc"}, False, 1,
             ["Camera: LUMICOR_CAMERA=iidc", "Erro ao detectar a camera.\nLumicor failed with exit status 1.",
              f"Results go to {os.path.join(self.results, 'iidc')}\n"]),
        ]
        for name, camera, escape, status, lines in cases:
            with self.subTest(name):
                code, out = self.run_script(camera, escape)
                self.assertEqual(code, status, out[-3000:])
                for line in lines:
                    self.assertIn(line, out)
        self.assertEqual(sorted(os.listdir(self.results)), ["iidc", "sim"])


class NoSudoTest(unittest.TestCase):
    """A fresh machine (no package installed, as dpkg-query tells) and a plain
    user whose PATH has no sudo: every script that installs says so first."""

    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to become another user")
        self.dir = tempfile.mkdtemp(prefix="lumicor-nosudo-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        os.chmod(self.dir, 0o755)
        self.bin = os.path.join(self.dir, "bin")
        os.mkdir(self.bin)
        # Every command of the system but sudo, and two stand-ins: dpkg-query
        # knows no package, apt-get notes that it was called.
        for folder in ("/usr/local/bin", "/usr/bin", "/bin"):
            for name in os.listdir(folder):
                target = os.path.join(self.bin, name)
                if name != "sudo" and not os.path.lexists(target):
                    os.symlink(os.path.join(folder, name), target)
        self.apt_log = os.path.join(self.dir, "apt-called")
        for name, body in (("dpkg-query", "exit 1\n"),
                           ("apt-get", f"echo \"$@\" >>{self.apt_log}\nexit 100\n")):
            path = os.path.join(self.bin, name)
            os.remove(path) if os.path.lexists(path) else None
            with open(path, "w") as f:
                f.write("#!/bin/sh\n" + body)
            os.chmod(path, 0o755)

    def test_a_plain_user_without_sudo_is_told_what_to_do_before_apt(self):
        env = {"PATH": self.bin, "HOME": self.dir, "LANG": "C.UTF-8"}
        for script in ("deps-run.sh", "deps.sh", "run.sh", "run-emulated.sh", "test.sh"):
            with self.subTest(script):
                r = subprocess.run(["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                    os.path.join(SCRIPTS, script)],
                                   env=env, capture_output=True, text=True, timeout=60, cwd=self.dir)
                out = r.stdout + r.stderr
                self.assertNotEqual(r.returncode, 0, out)
                self.assertIn("Lumicor needs these Debian packages, and installing them takes root:", out)
                self.assertIn(NO_SUDO, out)
                self.assertIn("apt-get update && apt-get install --no-install-recommends", out)
                self.assertIn(" cmake ", out)
                self.assertNotIn("sudo: not found", out)
                self.assertFalse(os.path.exists(self.apt_log), "apt-get ran")


if __name__ == "__main__":
    unittest.main()
