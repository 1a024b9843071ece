"""Submitting a campaign to Slurm and asking it where the cases are.

One submission is one job array whose task numbers are the cases' rows in the manifest, with
a throttle on the tasks running at once, and one collection job that starts after every task
has ended, whatever its outcome (afterany), so the summary also lists the failed cases.

Every scheduler command is run from an argument list; the batch scripts quote every path they
hold, and the options given on the command line or in the campaign file are checked against
narrow patterns before they reach sbatch.
"""

import os
import re
import shlex
import subprocess
import time
from collections.abc import Iterable
from typing import Any

from .campaign import CampaignError, check_slurm_value
from .store import Prepared, csv_text, write_atomic
from . import tools as toolbox

JOBS = os.path.join("slurm", "jobs.csv")
QUEUED = {"PENDING", "REQUEUED", "REQUEUE_HOLD", "REQUEUE_FED", "RESV_DEL_HOLD", "SUSPENDED"}
ACTIVE = {"RUNNING", "COMPLETING", "CONFIGURING", "STAGE_OUT", "RESIZING", "SIGNALING"}
_TASK = re.compile(r"^([0-9]+)_(\[?[0-9,\-%]+\]?)\|([A-Z_]+)$")


class QueueUnknown(Exception):
    pass


def array_ranges(indices: Iterable[int]) -> str:
    """1,2,3,5,7,8 -> '1-3,5,7-8'."""
    out = []
    order = sorted(indices)
    start = prev = order[0]
    following: list[int | None] = [*order[1:], None]
    for i in following:
        if i is not None and i == prev + 1:
            prev = i
            continue
        out.append(f"{start}" if start == prev else f"{start}-{prev}")
        if i is not None:
            start = prev = i
    return ",".join(out)


def _expand(ranges):
    ranges = ranges.strip("[]").split("%")[0]
    out: list[int] = []
    for part in ranges.split(","):
        if "-" in part:
            a, b = part.split("-")
            out.extend(range(int(a), int(b) + 1))
        elif part:
            out.append(int(part))
    return out


def _safe_path(path):
    if any(ord(ch) < 32 for ch in path):
        raise CampaignError(f"path {path!r} holds control characters; move the campaign")
    return shlex.quote(path)


def _write_scripts(prep):
    q_py = _safe_path(toolbox.PYTHON)
    q_tool = _safe_path(toolbox.WRAPPER)
    q_dir = _safe_path(prep.dir)
    case = ("#!/bin/sh\n"
            "# One task of the campaign's job array: the task number is the case's row in\n"
            "# manifest.csv.\n"
            f"exec {q_py} {q_tool} run-case --index \"$SLURM_ARRAY_TASK_ID\" {q_dir}\n")
    collect = ("#!/bin/sh\n"
               "# Runs after every task of the array has ended: the summary table and plots.\n"
               f"exec {q_py} {q_tool} collect {q_dir}\n")
    paths = {}
    for name, text in (("case.sh", case), ("collect.sh", collect)):
        p = os.path.join(prep.dir, "slurm", name)
        write_atomic(p, text)
        os.chmod(p, 0o755)
        paths[name] = p
    return paths


def options(prep: Prepared, partition: str | None = None, time_limit: str | None = None,
            mem: str | None = None, throttle: int | None = None,
            account: str | None = None) -> dict[str, Any]:
    """The scheduler options: the command line first, then the campaign file's &SLURM."""
    s = dict(prep.settings.get("slurm", {}))
    given = {"PARTITION": partition, "TIME": time_limit, "MEM": mem, "THROTTLE": throttle,
             "ACCOUNT": account}
    for k, v in given.items():
        if v is not None:
            s[k] = check_slurm_value(k, str(v))
    return s


def _sbatch(argv, env=None):
    try:
        r = subprocess.run(["sbatch", "--parsable"] + argv, stdin=subprocess.DEVNULL,
                           capture_output=True, text=True, timeout=120, env=env)
    except FileNotFoundError:
        raise CampaignError("sbatch not found: is this a Slurm login node? (use --local "
                            "to run on this machine)")
    except subprocess.TimeoutExpired:
        raise CampaignError("sbatch did not answer in 120 s")
    if r.returncode != 0:
        raise CampaignError(f"sbatch refused the job: {r.stderr.strip()}")
    jid = r.stdout.strip().split(";")[0]
    if not jid.isdigit():
        raise CampaignError(f"sbatch answered {r.stdout.strip()!r}, not a job id")
    return jid


def submit(prep: Prepared, names: list[str], opts: dict[str, Any]) -> tuple[str, str]:
    """Submits the named cases and the collection job; returns (array job id, collect id)."""
    if "%" in prep.dir:
        raise CampaignError(f"the campaign directory {prep.dir} holds '%', which Slurm reads "
                            f"as a pattern in the names of the log files; move it")
    scripts = _write_scripts(prep)
    indices = [prep.index_of(n) for n in names]
    ranges = array_ranges(indices)
    throttle = min(int(opts.get("THROTTLE", 20)), len(indices))
    common = [f"--chdir={prep.dir}"]
    if opts.get("PARTITION"):
        common.append(f"--partition={opts['PARTITION']}")
    if opts.get("ACCOUNT"):
        common.append(f"--account={opts['ACCOUNT']}")
    if opts.get("TIME"):
        common.append(f"--time={opts['TIME']}")
    job = prep.settings["job_name"]
    logs = os.path.join(prep.dir, "logs")
    array = common + [f"--job-name={job}", f"--array={ranges}%{throttle}", "--ntasks=1",
                      "--cpus-per-task=1", f"--output={logs}/case-%a.%A.out"]
    if opts.get("MEM"):
        array.append(f"--mem={opts['MEM']}")
    aid = _sbatch(array + [scripts["case.sh"]])
    cid = _sbatch(common + [f"--job-name={job}-collect", f"--dependency=afterany:{aid}",
                            "--ntasks=1", f"--output={logs}/collect.%j.out",
                            scripts["collect.sh"]])
    path = os.path.join(prep.dir, JOBS)
    rows = []
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            rows = [line.rstrip("\n").split(",", 3) for line in f if line.strip()][1:]
    rows.append([aid, cid, time.strftime("%Y-%m-%dT%H:%M:%S"), ranges.replace(",", " ")])
    write_atomic(path, csv_text([["array_job", "collect_job", "submitted", "cases"]] + rows))
    return aid, cid


def submitted(prep: Prepared) -> bool:
    return os.path.exists(os.path.join(prep.dir, JOBS))


def queue(prep: Prepared) -> dict[int, str]:
    """Case row -> Slurm state of this campaign's tasks still known to the scheduler."""
    job = prep.settings["job_name"]
    try:
        r = subprocess.run(["squeue", "--noheader", "--array", f"--name={job}",
                            "--format=%i|%T"], stdin=subprocess.DEVNULL, capture_output=True,
                           text=True, timeout=60)
    except (OSError, subprocess.TimeoutExpired) as e:
        raise QueueUnknown(f"squeue: {e}")
    if r.returncode != 0:
        raise QueueUnknown(f"squeue: {r.stderr.strip()}")
    out = {}
    for line in r.stdout.split():
        m = _TASK.match(line.strip())
        if m is None:
            continue
        for i in _expand(m.group(2)):
            out[i] = m.group(3)
    return out
