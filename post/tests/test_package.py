"""The Python side as one distribution, and where it meets the rest of the tree: a wheel built
from pyproject.toml holds both packages, and its two commands run from an installed copy far
from the checkout; the side codes the report names are the solver's."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile
from pathlib import Path

from tessola_post.codes import SIDES

ROOT = Path(__file__).resolve().parents[2]


def _run(argv, **kw):
    r = subprocess.run([str(a) for a in argv], capture_output=True, text=True, timeout=300, **kw)
    if r.returncode != 0:
        raise AssertionError(f"{' '.join(map(str, argv))}: status {r.returncode}\n"
                             f"{r.stdout}{r.stderr}")
    return r.stdout


class Distribution(unittest.TestCase):
    def test_wheel_installs_both_commands(self):
        with tempfile.TemporaryDirectory() as tmp:
            tmp = Path(tmp)
            # A copy of what the build reads, so that the build leaves nothing in the checkout
            # (setuptools writes its build/ and egg-info beside pyproject.toml).
            src = tmp / "src"
            src.mkdir()
            for f in ("pyproject.toml", "README.md"):
                shutil.copy(ROOT / f, src / f)
            for d in ("post/tessola_post", "campaign/tessola_campaign"):
                shutil.copytree(ROOT / d, src / d, ignore=shutil.ignore_patterns("__pycache__"))
            _run([sys.executable, "-m", "pip", "wheel", "--no-build-isolation", "--no-deps",
                  "--no-index", "-q", "-w", tmp / "dist", src])
            wheels = list((tmp / "dist").glob("tessola-*.whl"))
            self.assertEqual(len(wheels), 1, wheels)
            with zipfile.ZipFile(wheels[0]) as z:
                names = set(z.namelist())
                entry = next(n for n in names if n.endswith("entry_points.txt"))
                scripts = z.read(entry).decode()
            for module in ("tessola_post/namelist.py", "tessola_post/cli.py",
                           "tessola_campaign/cli.py", "tessola_campaign/namelist.py"):
                self.assertIn(module, names)
            self.assertIn("tessola-post = tessola_post.cli:main", scripts)
            self.assertIn("tessola-campaign = tessola_campaign.cli:main", scripts)

            target = tmp / "site"
            _run([sys.executable, "-m", "pip", "install", "--no-deps", "--no-index", "-q",
                  "--target", target, wheels[0]])
            env = dict(os.environ, PYTHONPATH=str(target))
            env.pop("TESSOLA_BIN_DIR", None)
            post = _run([sys.executable, target / "bin" / "tessola-post", "--help"], env=env,
                        cwd=tmp)
            self.assertIn("validation-report", post)
            # The campaign's commands read their files with tessola_post's reader: the
            # installed copy finds it as a plain package.
            campaign = tmp / "c.nml"
            campaign.write_text("c\n&CAMPAIGN\n  BASE = 'nowhere'\n/\n")
            r = subprocess.run([sys.executable, target / "bin" / "tessola-campaign", "prepare",
                                campaign], capture_output=True, text=True, env=env, cwd=tmp,
                               timeout=120)
            self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
            self.assertIn("base case directory", r.stderr)
            self.assertNotIn("Traceback", r.stderr)


class SideCodes(unittest.TestCase):
    def test_side_codes_are_the_solvers(self):
        found = {}
        for header in (ROOT / "src").rglob("*.hpp"):
            for name, value in re.findall(r"constexpr\s+int\s+kSide(\w+)\s*=\s*(\d+)\s*;",
                                          header.read_text(errors="replace")):
                found[name] = int(value)
        self.assertTrue(found, "no kSide... constants under src/: where did the side codes go?")
        self.assertEqual(sorted(found.values()), sorted(SIDES))


if __name__ == "__main__":
    unittest.main()
