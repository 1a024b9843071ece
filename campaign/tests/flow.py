"""The life of one small campaign, the same on local cores and on Slurm: prepare four cases,
one of which the solver refuses; run; status; resume without a fix (it fails again, nothing
else runs); fix the table, prepare again, resume; run once more (nothing to run); collect.
"""

import os
import re

import support
from support import cli, csv_rows, read, write

TABLE = """\
case,mesh.WATER.LEVEL,case.NUMERIC_PARAMETER.CON
low,0.02,0.3
high,0.04,0.3
slow,0.03,0.2
bad,0.03,0.7
"""
CAMPAIGN = """\
levels  still-water level and Courant number of a dam break onto a wet bed
&CAMPAIGN
  BASE = 'base'
  TABLE = 'cases.csv'
  DIRECTORY = 'levels'
/
""" + support.RESULTS

LEVELS = {"low": 0.02, "high": 0.04, "slow": 0.03, "bad": 0.03}
RESULT_NAMES = ("h_column", "h_far_start", "volume", "tend", "wall_force_start", "passed")


def setup(root):
    support.base_case(root)
    write(os.path.join(root, "cases.csv"), TABLE)
    write(os.path.join(root, "levels.nml"), CAMPAIGN)
    return os.path.join(root, "levels.nml"), os.path.join(root, "levels")


def states(test, campaign, environ):
    _, out = cli("status", campaign, environ=environ, check=0)
    found = {}
    for line in out.splitlines()[1:]:
        parts = line.split(None, 2)
        if len(parts) >= 2 and parts[0] in LEVELS:
            found[parts[0]] = (parts[1], parts[2] if len(parts) > 2 else "")
    test.assertEqual(set(found), set(LEVELS), out)
    return found


def attempts(directory, case):
    return len([line for line in read(os.path.join(directory, "state", f"{case}.log"))
                .splitlines() if " start " in line])


def run_flow(test, root, run, environ):
    """run(args) runs or resumes the campaign and returns when its cases have ended."""
    campaign, directory = setup(root)
    _, out = cli("prepare", campaign, environ=environ, check=0)
    test.assertIn("prepared 4 case(s)", out)
    test.assertEqual(set(states(test, campaign, environ).values()), {("pending", "not run yet")})

    run(["run"])
    st = states(test, campaign, environ)
    for case in ("low", "high", "slow"):
        test.assertEqual(st[case][0], "done", st)
    test.assertEqual(st["bad"][0], "failed")
    test.assertIn("exit status 1: FATAL ERROR in NUMERIC_PARAMETER namelist: con= 0.7 is "
                  "invalid", st["bad"][1])
    summary = {r["case"]: r for r in csv_rows(os.path.join(directory, "summary.csv"))}
    test.assertEqual(summary["bad"]["status"], "failed")
    test.assertEqual([summary["bad"][k] for k in RESULT_NAMES], [""] * len(RESULT_NAMES))

    # Resuming without a fix runs the failed case only, and it fails again.
    run(["resume"])
    test.assertEqual(states(test, campaign, environ)["bad"][0], "failed")
    test.assertEqual({c: attempts(directory, c) for c in LEVELS},
                     {"low": 1, "high": 1, "slow": 1, "bad": 2})

    write(os.path.join(root, "cases.csv"), TABLE.replace("bad,0.03,0.7", "bad,0.03,0.25"))
    _, out = cli("prepare", campaign, environ=environ, check=0)
    test.assertIn("1 written, 3 finished case(s) kept", out)
    run(["resume"])
    test.assertEqual(set(v[0] for v in states(test, campaign, environ).values()), {"done"})
    status, out = cli("run", "--local", campaign, environ=environ)
    test.assertEqual(status, 0, out)
    test.assertIn("nothing to run: 4 case(s) done", out)
    test.assertEqual({c: attempts(directory, c) for c in LEVELS},
                     {"low": 1, "high": 1, "slow": 1, "bad": 3})

    check_summary(test, directory)
    return directory


def check_summary(test, directory):
    rows = csv_rows(os.path.join(directory, "summary.csv"))
    test.assertEqual([r["case"] for r in rows], list(LEVELS))
    for r in rows:
        level = LEVELS[r["case"]]
        with test.subTest(case=r["case"]):
            test.assertEqual(r["status"], "done")
            test.assertEqual(float(r["mesh.WATER.LEVEL"]), level)
            # The far gauge starts over still water at the case's own level, the column gauge
            # sees the 0.1 m column, the tank starts with the column and the layer beside it
            # (0.29 m up to the block), and the run reaches its final time.
            test.assertAlmostEqual(float(r["h_far_start"]), level, delta=2e-3)
            test.assertAlmostEqual(float(r["h_column"]), 0.1, delta=2e-3)
            test.assertAlmostEqual(float(r["volume"]), 0.1 * 0.1 + 0.29 * level,
                                   delta=1e-12)
            test.assertGreaterEqual(float(r["tend"]), 0.15)
            # Before the surge arrives the far wall carries the hydrostatic force of the
            # layer, rho g L^2 / 2 per metre; some of the column's water has passed the
            # middle of the tank, but not more than stood above the layer.
            hydrostatic = 0.5 * 1000 * 9.81 * level**2
            test.assertAlmostEqual(float(r["wall_force_start"]), hydrostatic,
                                   delta=1e-4 * hydrostatic)
            test.assertGreater(float(r["passed"]), 0.0)
            test.assertLess(float(r["passed"]), 0.1 * (0.1 - level))
    plots = sorted(os.listdir(os.path.join(directory, "plots")))
    expected = sorted(f"{r}_vs_{p}.png" for r in RESULT_NAMES
                      for p in ("mesh.WATER.LEVEL", "case.NUMERIC_PARAMETER.CON"))
    test.assertEqual(plots, expected)
    for p in plots:
        with open(os.path.join(directory, "plots", p), "rb") as f:
            test.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")


def output_files(directory):
    """Every output of every case, by path, except the console (it holds clock readings)."""
    out = {}
    cases = os.path.join(directory, "cases")
    for case in sorted(os.listdir(cases)):
        run = os.path.join(cases, case, "run")
        for d, _, files in os.walk(run):
            for f in files:
                if f == "console.txt":
                    continue
                p = os.path.join(d, f)
                with open(p, "rb") as fh:
                    out[os.path.relpath(p, cases)] = fh.read()
    return out


def run_local(root, environ):
    def run(args):
        status, out = cli(*args, "--local", "-j", "2", os.path.join(root, "levels"),
                          environ=environ)
        if status not in (0, 1) or not re.search(r"wrote .*summary\.csv", out):
            raise AssertionError(f"{' '.join(args)} --local:\n{out}")
    return run
