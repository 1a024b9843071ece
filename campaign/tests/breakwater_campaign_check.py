"""The breakwater campaign example (examples/campaign/breakwater.nml: four coarse regular-wave
cases) through a real Slurm started here on 127.0.0.1, and on the local cores: the two summary
tables and every output file of every case must be identical byte for byte.

Too long for the test suite (a few minutes per run on two cores); run it by hand as root:

    /usr/bin/python3 campaign/tests/breakwater_campaign_check.py

Exit status 0: identical; 1: a difference or a failed run; 77: no Slurm can be started here.
"""

import os
import re
import subprocess
import sys
import time

import flow
import support
from slurm_cluster import ClusterUnavailable, LocalSlurm

EXAMPLE = os.path.normpath(os.path.join(support.CAMPAIGN_DIR, "..", "examples"))


def campaign_file(root):
    with open(os.path.join(EXAMPLE, "campaign", "breakwater.nml"), encoding="utf-8") as f:
        text = f.read()
    base = os.path.join(EXAMPLE, "breakwater")
    text, n = re.subn(r"BASE = '\.\./breakwater'", f"BASE = '{base}'", text)
    if n != 1:
        raise SystemExit("the example's BASE line has changed; update this check")
    path = os.path.join(root, "breakwater.nml")
    support.write(path, text)
    return path


def cli(env, *args):
    # No time limit: four wave runs on a busy machine can take a while.
    r = subprocess.run([support.PYTHON, support.TOOL] + list(args), env=env,
                       stdin=subprocess.DEVNULL, capture_output=True, text=True)
    status, out = r.returncode, r.stdout + r.stderr
    print(out, flush=True)
    if status != 0:
        raise SystemExit(f"tessola-campaign {' '.join(args[:2])} failed with status {status}")
    return out


def wait_for(env, ids, seconds=3600):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        r = subprocess.run(["squeue", "--noheader", "--array", f"--jobs={','.join(ids)}"],
                           env=env, capture_output=True, text=True, timeout=60)
        if r.returncode == 0 and not r.stdout.strip():
            return
        time.sleep(2)
    raise SystemExit(f"jobs {ids} still queued after {seconds} s")


def main():
    if not support.have_programs():
        print("skipped: tessola and tessola-mesh are not built")
        return 77
    try:
        cluster = LocalSlurm().start()
    except ClusterUnavailable as e:
        print(f"skipped: cannot start a local Slurm here: {e}")
        return 77
    try:
        env = dict(cluster.env)
        env["TESSOLA_BIN_DIR"] = support.bin_dir()
        roots = {k: os.path.join(cluster.dir, k) for k in ("slurm", "local")}
        files = {}
        for k, root in roots.items():
            os.makedirs(root)
            files[k] = campaign_file(root)
            cli(env, "prepare", files[k])
        started = time.monotonic()
        out = cli(env, "run", "--slurm", "--time", "30", files["slurm"])
        ids = [line.split(": ")[1] for line in out.splitlines()
               if line.startswith(("array job:", "collect job:"))]
        wait_for(env, ids)
        print(f"Slurm campaign: {time.monotonic() - started:.0f} s", flush=True)
        started = time.monotonic()
        cli(env, "run", "--local", "-j", "2", files["local"])
        print(f"local campaign: {time.monotonic() - started:.0f} s", flush=True)
        dirs = {k: os.path.join(root, "breakwater") for k, root in roots.items()}
        for k in dirs:
            cli(env, "status", dirs[k])
        tables = {k: support.read(os.path.join(d, "summary.csv")) for k, d in dirs.items()}
        print(tables["slurm"])
        outputs = {k: flow.output_files(d) for k, d in dirs.items()}
        ok = tables["slurm"] == tables["local"] and outputs["slurm"] == outputs["local"]
        rows = tables["slurm"].splitlines()
        ok = ok and len(rows) == 5 and all(",done," in r for r in rows[1:])
        print(f"{len(outputs['slurm'])} output files per campaign; summary tables and outputs "
              f"{'identical' if ok else 'DIFFER'}")
        return 0 if ok else 1
    finally:
        cluster.stop()


if __name__ == "__main__":
    sys.exit(main())
