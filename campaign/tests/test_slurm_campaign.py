"""A campaign through a real Slurm (munged, slurmctld and slurmd started here on 127.0.0.1),
and the same campaign on local cores: the summary tables and every output file of every case
must be identical byte for byte.

Run alone: `ctest -L slurm` in the build directory. When the scheduler cannot be started on
this machine the test says why and exits with status 77, which ctest reports as skipped.
"""

import os
import subprocess
import sys
import time
import unittest

import flow
import support
from slurm_cluster import ClusterUnavailable, LocalSlurm

SKIPPED = 77
CLUSTER = None


def wait_for_jobs(env, job_ids, seconds=600):
    """Returns when none of the jobs is known to the scheduler as pending or running."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        r = subprocess.run(["squeue", "--noheader", "--array", "--format=%i %T",
                            f"--jobs={','.join(job_ids)}"], env=env, capture_output=True,
                           text=True, timeout=60)
        if r.returncode == 0 and not r.stdout.strip():
            return
        time.sleep(0.5)
    raise AssertionError(f"jobs {job_ids} still queued after {seconds} s:\n"
                         + CLUSTER.logs("slurmctld.log", "slurmd.log"))


class SlurmCampaign(unittest.TestCase):
    def test_slurm_and_local_give_identical_results(self):
        env = dict(CLUSTER.env)
        env["TESSOLA_BIN_DIR"] = support.bin_dir()
        submissions = []

        def run_slurm(args):
            if args == ["run"]:
                args = ["run", "--slurm", "--throttle", "2", "--time", "5"]
            status, out = support.cli(*args, os.path.join(root_s, "levels"), environ=env)
            self.assertEqual(status, 0, out)
            ids = dict(line.split(": ") for line in out.splitlines()
                       if line.startswith(("array job:", "collect job:")))
            self.assertEqual(set(ids), {"array job", "collect job"}, out)
            # Right after sbatch the submitted cases are known to the scheduler: queued,
            # running or already ended, never "not run yet".
            st = flow.states(self, os.path.join(root_s, "levels"), env)
            self.assertNotIn(("pending", "not run yet"), st.values())
            submissions.append(ids)
            wait_for_jobs(env, [ids["array job"], ids["collect job"]])
            log = os.path.join(root_s, "levels", "logs", f"collect.{ids['collect job']}.out")
            self.assertRegex(support.read(log), r"wrote .*summary\.csv")

        root_s = support.tempdir(self)
        t0 = time.monotonic()
        slurm_dir = flow.run_flow(self, root_s, run_slurm, env)
        elapsed = time.monotonic() - t0
        # First run, resume without a fix, resume after the fix: three job arrays, each
        # with its collection job, and the tasks of each wrote their scheduler logs.
        self.assertEqual(len(submissions), 3)
        logs = os.listdir(os.path.join(slurm_dir, "logs"))
        first = submissions[0]["array job"]
        self.assertEqual(sorted(f for f in logs if f.endswith(f".{first}.out")),
                         [f"case-{i}.{first}.out" for i in (1, 2, 3, 4)])
        jobs = support.read(os.path.join(slurm_dir, "slurm", "jobs.csv")).splitlines()
        self.assertEqual([line.split(",")[3] for line in jobs[1:]], ["1-4", "4", "4"])

        root_l = support.tempdir(self)
        local_dir = flow.run_flow(self, root_l, flow.run_local(root_l, support.env()),
                                  support.env())
        self.assertEqual(support.read(os.path.join(slurm_dir, "summary.csv")),
                         support.read(os.path.join(local_dir, "summary.csv")))
        slurm_files = flow.output_files(slurm_dir)
        local_files = flow.output_files(local_dir)
        self.assertEqual(sorted(slurm_files), sorted(local_files))
        self.assertGreater(len(slurm_files), 4 * 8)
        for path in slurm_files:
            with self.subTest(path=path):
                self.assertTrue(slurm_files[path] == local_files[path], "contents differ")
        print(f"\nSlurm campaign (3 submissions, 6 case runs): {elapsed:.1f} s",
              file=sys.stderr)

    def test_cancelled_task_is_failed_and_resumed(self):
        env = dict(CLUSTER.env)
        env["TESSOLA_BIN_DIR"] = support.bin_dir()
        root = support.tempdir(self)
        support.base_case(root)
        campaign = os.path.join(root, "long.nml")
        support.write(campaign, LONG)
        support.cli("prepare", campaign, environ=env, check=0)
        _, out = support.cli("run", "--slurm", campaign, environ=env, check=0)
        ids = dict(line.split(": ") for line in out.splitlines() if ": " in line)
        deadline = time.monotonic() + 120
        while True:
            _, out = support.cli("status", campaign, environ=env, check=0)
            # Wait until the case itself has started (its state file names the task), not
            # only the batch script: a task cancelled before that never ran the case.
            marker = os.path.join(root, "long", "state", "case-001.running")
            if "running   Slurm task 1" in out and os.path.exists(marker):
                break
            self.assertNotRegex(out, r"case-001\s+(done|failed)")
            self.assertLess(time.monotonic(), deadline, out)
            time.sleep(0.2)
        subprocess.run(["scancel", ids["array job"]], env=env, check=True, timeout=60)
        wait_for_jobs(env, [ids["array job"], ids["collect job"]])
        _, out = support.cli("status", campaign, environ=env, check=0)
        self.assertRegex(out, r"case-001\s+failed\s+(exit status 143|Slurm job .* ended "
                              r"without an exit status)")
        support.write(campaign, LONG.replace("VALUES = 60.0", "VALUES = 0.15"))
        support.cli("prepare", campaign, environ=env, check=0)
        _, out = support.cli("resume", campaign, environ=env, check=0)
        ids = dict(line.split(": ") for line in out.splitlines() if ": " in line)
        wait_for_jobs(env, [ids["array job"], ids["collect job"]])
        _, out = support.cli("status", campaign, environ=env, check=0)
        self.assertIn("1 case(s): 1 done", out)


LONG = """\
long  one case long enough to be cancelled
&CAMPAIGN
  BASE = 'base'
/
&VARY
  KEY = 'case.NUMERIC_PARAMETER.TWFIN', VALUES = 60.0
/
"""


def main():
    global CLUSTER
    if not support.have_programs():
        print("skipped: tessola and tessola-mesh are not built")
        return SKIPPED
    try:
        CLUSTER = LocalSlurm().start()
    except ClusterUnavailable as e:
        print(f"skipped: cannot start a local Slurm here: {e}")
        return SKIPPED
    try:
        print(f"local Slurm up: {CLUSTER.conf}", flush=True)
        prog = unittest.main(exit=False, verbosity=2)
        ok = prog.result.wasSuccessful()
        if not ok:
            print(CLUSTER.logs("slurmctld.log", "slurmd.log"))
        return 0 if ok else 1
    finally:
        CLUSTER.stop()


if __name__ == "__main__":
    sys.exit(main())
