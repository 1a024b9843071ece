"""The validation frame without the solver: a case whose check fails its
acceptance makes `tessola-post validate` exit 1 and shows as FAIL in the
report; the description editing touches only cell sizes."""

import json
import tempfile
import unittest
from pathlib import Path
from unittest import mock

from tessola_post import cli, validation

CHECK = '''
import math
import matplotlib.pyplot as plt
from tessola_post.validation import Verdict
LEVELS = {"coarse": [1.0], "full": [1.0]}
def evaluate(ctx):
    ref = ctx.reference()
    fig = plt.figure()
    ctx.figure("plot", fig)
    value = ref["figure"][0][0]
    return Verdict(ctx.name, "made-up error", math.nan if value < 0 else value, 0.05,
                   reported={"rows": len(ref["figure"])})
'''


class ValidationFrameTest(unittest.TestCase):
    def case(self, root, name, value):
        d = Path(root) / name
        d.mkdir()
        (d / "check.py").write_text(CHECK)
        (d / "reference.txt").write_text(f"# source\n[figure]\n{value} # first\n2 3\n")
        return d

    def test_verdicts_exit_status_and_report(self):
        with tempfile.TemporaryDirectory() as tmp:
            report = Path(tmp) / "report"
            cases = [("good", 0.01, 0), ("missed", 0.2, 1), ("nothing-measured", -1, 1)]
            for name, value, status in cases:
                with self.subTest(name=name):
                    d = self.case(tmp, name, value)
                    rc = 0
                    try:
                        cli.main(["validate", str(d), "--level", "coarse", "-o",
                                  str(report / name)])
                    except SystemExit as e:
                        rc = e.code
                    self.assertEqual(rc, status)
                    r = json.loads((report / name / "result.json").read_text())
                    self.assertEqual(r["passed"], status == 0)
                    self.assertEqual(r["reported"]["rows"], 2)
                    self.assertTrue((report / name / "plot.png").is_file())
            # A planned case of its own: the real list empties as the cases are built.
            with mock.patch.dict(validation.PENDING, {"planned": "waits for its solver work."}):
                page = validation.write_report(report).read_text()
            self.assertEqual(page.count("<b>FAIL</b>"), 2)
            self.assertIn("<td>planned</td><td colspan=6>pending: waits for its solver work.", page)
            self.assertIn("good/plot.png", page)

    def test_cell_sizes_scaled_and_keys_set(self):
        text = "&XZONE\n X0 = 0.0, X1 = 1.0, DX = 0.02\n/\n&YZONE\n DY=0.5e-2 /\n"
        out = validation.scale_cells(text, 2.0)
        self.assertIn("DX = 0.04", out)
        self.assertIn("DY=0.01", out)
        self.assertIn("X1 = 1.0", out)
        edited = validation.set_key("&W\n HEIGHT = 0.02, D = 1\n/\n", "HEIGHT", 0.06)
        self.assertIn("HEIGHT = 0.06,", edited)
        with self.assertRaises(ValueError):
            validation.set_key("&W\n A = 1\n/\n", "HEIGHT", 2)


if __name__ == "__main__":
    unittest.main()
