"""The Debian package as a user builds it: dpkg-buildpackage in a throwaway
copy of the source (no build folders), a .deb that holds the program, its
man page, the sample pattern and the copyright file, with the run-time
libraries found by dh_shlibdeps, and lintian without errors. The man page
renders without a warning and names every LUMICOR_* variable the program
and its camera model read."""

import glob
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ["LUMICOR_SOURCE"]
MAN_PAGE = os.path.join(SOURCE, "docs", "lumicor.1")
# What the program itself is built from: the emulators and the report tool
# in tools/ have settings of their own, which the package does not ship.
PROGRAM_DIRS = ["app", "camera", "pattern", "record", "platform"]


def say(line):
    """A line per stage: the build runs for a minute or more."""
    print(line, file=sys.stderr, flush=True)


def render_warnings(page):
    """What man and groff say about the page besides rendering it."""
    env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
    man = subprocess.run(["man", "--warnings", "-l", page], env=env, capture_output=True,
                         text=True, timeout=60)
    opener = gzip.open if page.endswith(".gz") else open
    with opener(page, "rt") as f:
        roff = f.read()
    groff = subprocess.run(["groff", "-ww", "-z", "-man"], input=roff, env=env,
                           capture_output=True, text=True, timeout=60)
    return man.returncode, man.stdout, man.stderr + groff.stderr


def source_files():
    """The source as it stands, tracked and new files, without what git
    ignores (build folders, run/); outside a git checkout, every file but
    those folders'."""
    if shutil.which("git"):
        listed = subprocess.run(["git", "-C", SOURCE, "ls-files", "-z", "--cached", "--others",
                                 "--exclude-standard"], capture_output=True)
        if listed.returncode == 0:
            names = listed.stdout.decode().split("\0")
            return [p for p in names if p and os.path.isfile(os.path.join(SOURCE, p))]
    skip = re.compile(r"^(\.git|build.*|run|obj-.*)$")
    names = []
    for where, dirs, files in os.walk(SOURCE):
        if where == SOURCE:
            dirs[:] = [d for d in dirs if not skip.match(d)]
            files = [f for f in files if not skip.match(f)]
        names += [os.path.relpath(os.path.join(where, f), SOURCE) for f in files]
    return names


@unittest.skipUnless(shutil.which("man") and shutil.which("groff"),
                     "man and groff are not installed (Debian packages man-db, groff-base)")
class ManPageTest(unittest.TestCase):
    def test_it_renders_without_warnings(self):
        code, text, warnings = render_warnings(MAN_PAGE)
        self.assertEqual(code, 0)
        self.assertEqual(warnings, "")
        for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "KEYS", "FILES", "ENVIRONMENT",
                        "EXIT STATUS", "DIAGNOSTICS", "EXAMPLES"):
            self.assertRegex(text, re.compile("^" + heading + "$", re.M))

    def test_it_names_every_variable_the_program_reads(self):
        read = set()
        for top in PROGRAM_DIRS:
            for path in glob.glob(os.path.join(SOURCE, top, "**", "*.cpp"), recursive=True):
                with open(path) as f:
                    read.update(re.findall(r'"(LUMICOR_[A-Z0-9_]+)"', f.read()))
        self.assertIn("LUMICOR_CAMERA", read)
        self.assertIn("LUMICOR_SIM_EXPOSURE_MS", read)
        with open(MAN_PAGE) as f:
            lines = f.read().replace("\\-", "-").splitlines()
        # Each has an entry of its own: named in the tag line of a .TP (or
        # of a .TQ, a further tag of the same entry).
        described = {name for before, tag in zip(lines, lines[1:]) if before in (".TP", ".TQ")
                     for name in re.findall(r"LUMICOR_[A-Z0-9_]+", tag)}
        self.assertEqual(sorted(read - described), [])


@unittest.skipUnless(shutil.which("dpkg-buildpackage") and shutil.which("dh"),
                     "dpkg-buildpackage or debhelper is not installed (Debian packages dpkg-dev, "
                     "debhelper): the package cannot be built here")
class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="lumicor-package-")
        tree = os.path.join(cls.work, "lumicor")
        say(f"package: copying the source to {tree}")
        for rel in source_files():
            dest = os.path.join(tree, rel)
            os.makedirs(os.path.dirname(dest), exist_ok=True)
            shutil.copy2(os.path.join(SOURCE, rel), dest)
        # nocheck: debian/rules runs no tests anyway (they need a display and
        # root), and this suite runs them itself. parallel: the build is the
        # slow part; a few jobs, as the machine is shared with other tests.
        jobs = min(4, os.cpu_count() or 1)
        env = dict(os.environ, DEB_BUILD_OPTIONS=f"parallel={jobs} nocheck", LC_ALL="C.UTF-8")
        say(f"package: dpkg-buildpackage -b -us -uc ({jobs} jobs), log in {cls.work}/build.log")
        with open(os.path.join(cls.work, "build.log"), "w") as log:
            built = subprocess.run(["dpkg-buildpackage", "-b", "-us", "-uc"], cwd=tree, env=env,
                                   stdout=log, stderr=subprocess.STDOUT, timeout=900)
        with open(os.path.join(cls.work, "build.log")) as log:
            cls.log = log.read()
        cls.built = built.returncode
        debs = glob.glob(os.path.join(cls.work, "lumicor_*_*.deb"))
        cls.deb = debs[0] if len(debs) == 1 else None
        say(f"package: dpkg-buildpackage exit status {cls.built}, built {cls.deb}")
        if cls.deb:
            cls.unpacked = os.path.join(cls.work, "unpacked")
            subprocess.run(["dpkg-deb", "-x", cls.deb, cls.unpacked], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, True)

    def setUp(self):
        self.assertEqual(self.built, 0, self.log[-4000:])
        self.assertIsNotNone(self.deb, os.listdir(self.work))

    def test_it_holds_the_program_its_man_page_pattern_and_copyright(self):
        listing = subprocess.run(["dpkg-deb", "-c", self.deb], capture_output=True, text=True,
                                 check=True).stdout
        modes = {l.split()[-1]: l.split()[0] for l in listing.splitlines()}
        for path, mode in [("./usr/bin/lumicor", "-rwxr-xr-x"),
                           ("./usr/share/man/man1/lumicor.1.gz", "-rw-r--r--"),
                           ("./usr/share/lumicor/telapeq.ppm", "-rw-r--r--"),
                           ("./usr/share/lumicor/make_telapeq.py", "-rwxr-xr-x"),
                           ("./usr/share/doc/lumicor/copyright", "-rw-r--r--")]:
            self.assertEqual(modes.get(path), mode, path)
        # dh_compress compresses a README of more than 4 kB: either form is the README.
        readme = [p for p in ("./usr/share/doc/lumicor/README.md",
                              "./usr/share/doc/lumicor/README.md.gz") if p in modes]
        self.assertEqual([modes[p] for p in readme], ["-rw-r--r--"], listing)
        # The pattern is the repository's own, byte for byte.
        with open(os.path.join(self.unpacked, "usr/share/lumicor/telapeq.ppm"), "rb") as f:
            shipped = f.read()
        with open(os.path.join(SOURCE, "samples", "telapeq.ppm"), "rb") as f:
            self.assertEqual(shipped, f.read())
        # Only the program: the emulated cameras and the report tool stay out.
        self.assertEqual([p for p in modes if re.search(r"libusb|v4l2-webcam|demo-picture", p)], [])

    def test_the_copyright_file_carries_the_licence(self):
        with open(os.path.join(self.unpacked, "usr/share/doc/lumicor/copyright")) as f:
            copyright = f.read()
        self.assertTrue(copyright.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        self.assertIn("\nLicense: Expat\n", copyright)
        with open(os.path.join(SOURCE, "LICENSE")) as f:
            licence = f.read()
        grant = licence[licence.index("Permission is hereby granted"):].split()
        self.assertIn(" ".join(grant), " ".join(copyright.replace("\n .\n", "\n").split()))

    def test_it_depends_on_the_libraries_the_program_links(self):
        depends = subprocess.run(["dpkg-deb", "-f", self.deb, "Depends"], capture_output=True,
                                 text=True, check=True).stdout
        names = {d.strip().split()[0] for alt in depends.split(",") for d in alt.split("|")}
        for lib in ("libdc1394-25", "libaravis-0.8-0", "libv4l-0", "libglut3.12", "libgl1",
                    "libxdamage1"):
            self.assertIn(lib, names, depends)

    @unittest.skipUnless(shutil.which("lintian"), "lintian is not installed")
    def test_lintian_finds_no_error(self):
        say("package: lintian")
        changes = glob.glob(os.path.join(self.work, "lumicor_*.changes"))
        r = subprocess.run(["lintian", "--allow-root", "--fail-on", "error", "--pedantic",
                            "--info"] + changes, capture_output=True, text=True, timeout=600)
        if r.stdout.strip():
            say(r.stdout)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual([l for l in r.stdout.splitlines() if l.startswith("E:")], [])

    @unittest.skipUnless(shutil.which("man") and shutil.which("groff"), "man-db is not installed")
    def test_the_installed_man_page_renders_without_warnings(self):
        page = os.path.join(self.unpacked, "usr/share/man/man1/lumicor.1.gz")
        code, text, warnings = render_warnings(page)
        self.assertEqual((code, warnings), (0, ""))
        self.assertIn("LUMICOR_CAMERA=list lumicor", text)


if __name__ == "__main__":
    unittest.main()
