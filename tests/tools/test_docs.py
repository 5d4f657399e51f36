"""The README's commands are the ones CI and the scripts use, so the two
cannot drift apart; the lines it shows as success are the ones the scripts
print; every link of the README and docs/ resolves, anchors included; and
the camera model's settings live in one table."""

import glob
import os
import re
import unittest

SOURCE = os.environ["LUMICOR_SOURCE"]
README = os.path.join(SOURCE, "README.md")
DOCS = sorted(glob.glob(os.path.join(SOURCE, "docs", "*.md")))
LINK = re.compile(r"\[[^\]]*\]\(([^)\s]+)\)")


def read(path):
    with open(path) as f:
        return f.read()


def section(text, title):
    """The lines of one '## ' section."""
    part = text.split("\n## " + title + "\n", 1)[1]
    return part.split("\n## ", 1)[0].splitlines()


def commands(lines):
    """The indented code lines that run a script of ours."""
    return [l.strip() for l in lines if l.startswith("    scripts/")]


def slug(heading):
    """GitHub's anchor for a heading."""
    return re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")


def anchors(path):
    return {slug(l.lstrip("#")) for l in read(path).splitlines() if l.startswith("#")}


class ReadmeCommandsTest(unittest.TestCase):
    def setUp(self):
        self.readme = read(README)

    def test_the_test_command_is_what_ci_runs(self):
        tests = commands(section(self.readme, "Test it"))
        self.assertEqual(len(tests), 1, tests)
        ci = [l.strip() for l in read(os.path.join(SOURCE, ".ci", "run")).splitlines()
              if l.strip().startswith("exec ")]
        self.assertEqual(ci, ["exec " + tests[0]])

    def test_the_run_command_and_its_success_lines_are_the_scripts(self):
        run = section(self.readme, "Run it")
        self.assertEqual(commands(run), ["scripts/run.sh"])
        script = os.path.join(SOURCE, "scripts", "run.sh")
        self.assertTrue(os.access(script, os.X_OK))
        # Every line shown as success that a script prints, a script prints.
        printed = " ".join(read(p) for p in glob.glob(os.path.join(SOURCE, "scripts", "*.sh")))
        shown = [l.strip() for l in run if l.startswith("    ") and not l.startswith("    scripts/")]
        ours = [l for l in shown if l.startswith(("Camera:", "Lumicor ended", "Recording report:"))]
        self.assertEqual(len(ours), 3, shown)
        for line in ours:
            text = line.split("...")[0].strip()
            self.assertIn(text, printed, line)
        for name in re.findall(r"`(scripts/[\w.-]+)`", self.readme):
            self.assertTrue(os.access(os.path.join(SOURCE, name), os.X_OK), name)

    def test_the_report_command_in_the_docs_is_how_the_scripts_make_it(self):
        page = read(os.path.join(SOURCE, "docs", "recording-files.md"))
        shown = re.search(r"^    build/tools/demo_picture/demo-picture report (.*)$", page, re.M)
        self.assertIsNotNone(shown)
        demo = read(os.path.join(SOURCE, "scripts", "demo.sh"))
        used = re.search(r'^"\$picture" report (\S+ \S+ \S+) ', demo, re.M)
        self.assertIsNotNone(used)
        self.assertEqual(shown.group(1).split()[:3], used.group(1).split())


class LinksTest(unittest.TestCase):
    def test_every_link_resolves(self):
        self.assertGreaterEqual(len(DOCS), 5)
        checked = 0
        for page in [README] + DOCS:
            for target in LINK.findall(read(page)):
                if re.match(r"[a-z]+:", target):
                    continue  # no network here: only our own links are checked
                path, _, anchor = target.partition("#")
                where = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
                with self.subTest(page=os.path.relpath(page, SOURCE), link=target):
                    self.assertTrue(os.path.exists(where), where)
                    if anchor:
                        self.assertIn(anchor, anchors(where))
                checked += 1
        self.assertGreater(checked, 10)

    def test_every_docs_page_is_linked_from_the_readme(self):
        linked = {os.path.normpath(os.path.join(SOURCE, t.partition("#")[0]))
                  for t in LINK.findall(read(README))}
        for page in DOCS:
            self.assertIn(page, linked)

    def test_the_camera_model_settings_have_one_table(self):
        rows = [(os.path.relpath(p, SOURCE), l) for p in [README] + DOCS for l in read(p).splitlines()
                if re.match(r"\| `LUMICOR_SIM_(EXPOSURE_MS|DISPLAY_LATENCY_MS|JITTER_MS)`", l)]
        self.assertEqual({p for p, _ in rows}, {"docs/camera-model.md"})
        self.assertEqual(len(rows), 3)


if __name__ == "__main__":
    unittest.main()
