"""A campaign on the local cores, from prepare to the summary table and its plots."""

import os
import signal
import subprocess
import time
import unittest

import flow
import support


@unittest.skipUnless(support.have_programs(), "tessola and tessola-mesh are not built")
class LocalCampaign(unittest.TestCase):
    def test_whole_life(self):
        root = support.tempdir(self)
        environ = support.env()
        directory = flow.run_flow(self, root, flow.run_local(root, environ), environ)
        # Running a case by hand after it is done does not run it again.
        status, out = support.cli("run-case", directory, "low", environ=environ)
        self.assertEqual(status, 0, out)
        self.assertIn("low: finished before; not run again", out)
        self.assertEqual(flow.attempts(directory, "low"), 1)

    def test_product_of_value_lists(self):
        root = support.tempdir(self)
        support.base_case(root)
        support.write(os.path.join(root, "p.nml"), """\
product  two levels times two final times
&CAMPAIGN
  BASE = 'base'
/
&VARY
  KEY = 'mesh.WATER.LEVEL', VALUES = 0.02, 0.04, NAME = 'level'
/
&VARY
  KEY = 'case.NUMERIC_PARAMETER.TWFIN', VALUES = 0.15, 0.2
/
&RESULT
  NAME = 'tend', QUANTITY = 'final_time'
/
""")
        support.cli("prepare", os.path.join(root, "p.nml"), check=0)
        support.cli("run", "--local", "-j", "2", os.path.join(root, "p.nml"), check=0)
        rows = support.csv_rows(os.path.join(root, "p", "summary.csv"))
        # The first list varies slowest.
        self.assertEqual([(r["case"], r["level"], r["case.NUMERIC_PARAMETER.TWFIN"])
                          for r in rows],
                         [("case-001", "0.02", "0.15"), ("case-002", "0.02", "0.2"),
                          ("case-003", "0.04", "0.15"), ("case-004", "0.04", "0.2")])
        for r in rows:
            twfin = float(r["case.NUMERIC_PARAMETER.TWFIN"])
            self.assertGreaterEqual(float(r["tend"]), twfin)
            self.assertLess(float(r["tend"]), twfin + 0.01)
        # The values really reached the files of each case.
        mesh = support.read(os.path.join(root, "p", "cases", "case-003", "mesh.nml"))
        self.assertIn("LEVEL = 0.04", mesh)
        case = support.read(os.path.join(root, "p", "cases", "case-002", "case.nml"))
        self.assertIn("TWFIN = 0.2", case)

    def test_running_then_stopped_case(self):
        # A long case is seen running by its process, and a stop from outside (as a time limit
        # would do) leaves it failed; resume runs it again.
        root = support.tempdir(self)
        support.base_case(root)
        support.write(os.path.join(root, "long.nml"), LONG)
        directory = os.path.join(root, "long")
        support.cli("prepare", os.path.join(root, "long.nml"), check=0)
        proc = subprocess.Popen([support.PYTHON, support.TOOL, "run-case", directory,
                                 "case-001"], env=support.env(), stdout=subprocess.DEVNULL,
                                stderr=subprocess.STDOUT)
        try:
            deadline = time.monotonic() + 120
            while True:
                _, out = support.cli("status", directory, check=0)
                if f"running   process {proc.pid}" in out:
                    break
                self.assertIsNone(proc.poll(), "the long case ended before it was seen")
                self.assertLess(time.monotonic(), deadline, out)
                time.sleep(0.2)
            proc.send_signal(signal.SIGTERM)
            self.assertEqual(proc.wait(timeout=60), 143)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        _, out = support.cli("status", directory, check=0)
        self.assertRegex(out, r"case-001\s+failed\s+exit status 143")
        support.write(os.path.join(root, "long.nml"), LONG.replace("VALUES = 60.0",
                                                                   "VALUES = 0.15"))
        support.cli("prepare", os.path.join(root, "long.nml"), check=0)
        support.cli("resume", "--local", directory, check=0)
        _, out = support.cli("status", directory, check=0)
        self.assertIn("1 case(s): 1 done", out)


LONG = """\
long  one case long enough to be stopped
&CAMPAIGN
  BASE = 'base'
/
&VARY
  KEY = 'case.NUMERIC_PARAMETER.TWFIN', VALUES = 60.0
/
"""


if __name__ == "__main__":
    unittest.main()
