"""The run scripts as a user meets them. Without a display each runs the
headless demo, names its camera, keeps its results in its own folder and
exits 0 after the program's normal end by Esc; with a display the window
opens, real Esc ends it with exit 0, and a program that fails stays a
failure, and a missing camera is met with what to do. A plain user without
sudo, on a machine missing packages, is told what to do before any apt-get
runs, with a non-zero exit, and what root is told to run installs them. A
clone whose parent only root can enter, owned by another user, runs as
root and stays that user's."""

import os
import re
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

    def test_a_recording_the_program_gives_up_on_ends_the_demo_at_once(self):
        # The emulated camera unplugged 3 s into streaming: the recording
        # gets no frames and the program says so; the demo must end there,
        # not count on to its 60 s, and make no report of an old video.
        env = script_env(self.results, LUMICOR_SIM_FAULT="unplug:3")
        env.pop("DISPLAY", None)
        started = time.monotonic()
        r = subprocess.run([os.path.join(SCRIPTS, "run-emulated.sh")], env=env, capture_output=True,
                           text=True, timeout=300)
        took = time.monotonic() - started
        self.assertEqual(r.returncode, 1, r.stdout[-3000:] + r.stderr[-3000:])
        given_up = re.search(r"\nError: the camera delivered \d+ of the 60 frames; no video file written\.\n",
                             r.stdout)
        self.assertIsNotNone(given_up, r.stdout[-3000:])
        self.assertIn("The recording failed: " + given_up.group(0).strip() + "\n", r.stderr)
        self.assertIn("no report", r.stderr)
        self.assertNotIn("... recording (", r.stdout)
        self.assertLess(took, 45)
        where = os.path.join(self.results, "emulated")
        for name in ("input.avi", "lumicor-report.png"):
            self.assertFalse(os.path.exists(os.path.join(where, name)), name)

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
              "Lumicor ended normally, by Esc (its exit status is 1 by design).\n"
              "No recording was written in this run, so no report.\n"]),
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
                if status:
                    # What to do comes after the failure, naming the page and the listing.
                    help_ = out[out.index("Lumicor failed with exit status 1."):]
                    for words in ("No camera was found.", "plugged in", "video group",
                                  os.path.join(SOURCE, "docs", "real-cameras.md"),
                                  "LUMICOR_CAMERA=list " + os.path.join(SOURCE, "scripts", "run.sh"),
                                  "leave LUMICOR_CAMERA unset for the simulated one"):
                        self.assertIn(words, help_)
                else:
                    self.assertNotIn("No camera was found.", out)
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
        # The scripts from a folder the plain user can reach, wherever this
        # clone is (under /root, mode 700, nobody could run them).
        self.scripts = os.path.join(self.dir, "clone", "scripts")
        shutil.copytree(SCRIPTS, self.scripts)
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
                           ("apt-get", f"echo \"$@\" >>{self.apt_log}\nexit ${{APT_STATUS:-100}}\n")):
            path = os.path.join(self.bin, name)
            os.remove(path) if os.path.lexists(path) else None
            with open(path, "w") as f:
                f.write("#!/bin/sh\n" + body)
            os.chmod(path, 0o755)

    def test_a_plain_user_without_sudo_is_told_what_to_do_before_apt(self):
        env = {"PATH": self.bin, "HOME": self.dir, "LANG": "C.UTF-8"}
        # The test scripts need the test tools: root is pointed at deps.sh.
        for script, installer, package in (("deps-run.sh", "deps-run.sh", "cmake"),
                                           ("deps.sh", "deps.sh", "ffmpeg"),
                                           ("run.sh", "deps-run.sh", "cmake"),
                                           ("run-emulated.sh", "deps-run.sh", "cmake"),
                                           ("test.sh", "deps.sh", "ffmpeg")):
            with self.subTest(script):
                r = subprocess.run(["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                    os.path.join(self.scripts, script)],
                                   env=env, capture_output=True, text=True, timeout=60, cwd=self.dir)
                out = r.stdout + r.stderr
                self.assertNotEqual(r.returncode, 0, out)
                self.assertIn("Lumicor needs these Debian packages, and installing them takes root:", out)
                self.assertIn(NO_SUDO, out)
                self.assertIn("apt-get update && apt-get install --no-install-recommends", out)
                self.assertIn(" cmake ", out)
                self.assertNotIn("sudo: not found", out)
                self.assertFalse(os.path.exists(self.apt_log), "apt-get ran")

                # What root is told to run names the script by its full path,
                # so it works from root's own home after "su -" too; run as
                # root there, it installs the packages and writes nothing in
                # the clone.
                advice = [l.strip() for l in out.splitlines() if l.strip().startswith("su -c ")]
                self.assertEqual(advice, [f"su -c '{os.path.join(self.scripts, installer)}'"])
                before = sorted(os.listdir(os.path.dirname(self.scripts)))
                root = subprocess.run(["sh", "-c", advice[0]], env=dict(env, APT_STATUS="0"),
                                      capture_output=True, text=True, timeout=60, cwd="/")
                self.assertEqual(root.returncode, 0, root.stdout + root.stderr)
                with open(self.apt_log) as f:
                    calls = f.read().splitlines()
                os.remove(self.apt_log)
                self.assertEqual(calls[0], "update -qq")
                self.assertTrue(calls[1].startswith("install -y -q --no-install-recommends "), calls)
                self.assertIn(package, calls[1].split())
                self.assertEqual(sorted(os.listdir(os.path.dirname(self.scripts))), before)


class RootInAnotherUsersCloneTest(unittest.TestCase):
    """A clone whose parent folder only root can enter (as /root is, and CI's
    folder may be), owned by another user, run by root as "su, then the same
    command" does: scripts/run.sh builds and records there, and build/ and
    run/ stay the clone owner's, so their own next run can write them."""

    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("needs root")
        self.parent = tempfile.mkdtemp(prefix="lumicor-rootonly-")  # mode 700, root's
        self.addCleanup(shutil.rmtree, self.parent, True)
        self.clone = os.path.join(self.parent, "lumicor")
        shutil.copytree(SOURCE, self.clone, symlinks=True,
                        ignore=lambda folder, names: [n for n in names if folder == SOURCE and (
                            n.startswith("build") or n in ("run", ".git"))])
        subprocess.run(["chown", "-R", "nobody:nogroup", self.clone], check=True)

    def test_run_sh_works_there_and_leaves_the_owner_their_folders(self):
        self.assertEqual(os.stat(self.parent).st_mode & 0o777, 0o700)
        env = dict(os.environ)
        for name in ("DISPLAY", "LUMICOR_CAMERA", "LUMICOR_BUILD_DIR", "LUMICOR_RUN_DIR"):
            env.pop(name, None)
        r = subprocess.run([os.path.join(self.clone, "scripts", "run.sh")], env=env, capture_output=True,
                           text=True, timeout=480, cwd="/")
        self.assertEqual(r.returncode, 0, r.stdout[-3000:] + r.stderr[-3000:])
        self.assertIn("Running as root in a clone that user nobody owns: what this makes in it stays theirs.",
                      r.stdout)
        results = os.path.join(self.clone, "run", "sim")
        self.assertIn(f"Results go to {results}\n", r.stdout)
        self.assertIn("Lumicor ended normally, by Esc (its exit status is 1 by design).", r.stdout)
        self.assertTrue(os.path.isfile(os.path.join(results, "lumicor-report.png")))
        nobody = int(subprocess.run(["id", "-u", "nobody"], capture_output=True, text=True).stdout)
        for top in ("build", "run"):
            for folder, dirs, files in os.walk(os.path.join(self.clone, top)):
                for name in [folder] + [os.path.join(folder, n) for n in dirs + files]:
                    self.assertEqual(os.lstat(name).st_uid, nobody, name)


if __name__ == "__main__":
    unittest.main()
