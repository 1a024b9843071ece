"""Running cases: one case in one process (run-case), or many on local cores.

A case runs the same way wherever it runs: its run directory is made afresh from the case's
inputs, the solver runs there with its console written to console.txt, and the exit status is
stored when it ends. The Slurm tasks and the local workers both call `tessola-campaign
run-case`, so a campaign gives the same files either way.
"""

import fcntl
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import time
from collections.abc import Iterable
from typing import TextIO

from .store import Prepared, write_atomic
from . import tools as toolbox

ALREADY_RUNNING = 75


def _log(prep, name, text):
    with open(prep.state(name, "log"), "a", encoding="utf-8") as f:
        f.write(time.strftime("%Y-%m-%dT%H:%M:%S ") + text + "\n")


def run_case(prep: Prepared, name: str, out: TextIO = sys.stdout) -> int:
    """Runs one case unless it is finished; returns the solver's exit status."""
    os.makedirs(os.path.join(prep.dir, "state"), exist_ok=True)
    lock = open(prep.state(name, "lock"), "w")
    try:
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError:
            print(f"{name}: another process is running this case", file=out)
            return ALREADY_RUNNING
        if prep.exit_status(name) == 0:
            print(f"{name}: finished before; not run again", file=out)
            return 0
        return _attempt(prep, name, out)
    finally:
        lock.close()


def _attempt(prep, name, out):
    job = os.environ.get("SLURM_ARRAY_JOB_ID")
    task = os.environ.get("SLURM_ARRAY_TASK_ID")
    who = {"host": socket.gethostname(), "pid": os.getpid(),
           "job": f"{job}_{task}" if job and task else None}
    try:
        os.unlink(prep.state(name, "exit"))
    except FileNotFoundError:
        pass
    write_atomic(prep.state(name, "running"), json.dumps(who) + "\n")
    _log(prep, name, f"start host={who['host']} pid={who['pid']} job={who['job'] or '-'}")

    run = prep.run_dir(name)
    shutil.rmtree(run, ignore_errors=True)
    os.mkdir(run)
    case = prep.case_dir(name)
    for entry in os.scandir(case):
        if entry.is_file(follow_symlinks=False):
            shutil.copyfile(entry.path, os.path.join(run, entry.name))

    stopped = []

    def forward(signum, frame):
        # The scheduler's time limit or a cancel: stop the solver, record the case as failed.
        stopped.append(signum)
        if proc.poll() is None:
            proc.terminate()

    with open(os.path.join(run, "console.txt"), "wb") as console:
        proc = subprocess.Popen([prep.settings["tools"]["tessola"], prep.settings["case_file"]],
                                cwd=run, stdin=subprocess.DEVNULL, stdout=console,
                                stderr=subprocess.STDOUT)
        old = {s: signal.signal(s, forward) for s in (signal.SIGTERM, signal.SIGINT)}
        try:
            status = proc.wait()
        finally:
            for s, h in old.items():
                signal.signal(s, h)
    if status < 0:
        status = 128 - status
    if stopped and status == 0:
        status = 128 + stopped[0]
    write_atomic(prep.state(name, "exit"), f"{status}\n")
    _log(prep, name, f"end status={status}")
    try:
        os.unlink(prep.state(name, "running"))
    except FileNotFoundError:
        pass
    word = "done" if status == 0 else f"failed (exit status {status})"
    print(f"{name}: {word}", file=out)
    return status


def run_local(prep: Prepared, names: Iterable[str], jobs: int,
              out: TextIO = sys.stdout) -> list[str]:
    """Runs the named cases on `jobs` local processes; returns the names that failed."""
    queue = list(names)
    active: dict[str, subprocess.Popen[bytes]] = {}
    failed = []
    argv0 = [toolbox.PYTHON, toolbox.WRAPPER, "run-case", prep.dir]
    try:
        while queue or active:
            while queue and len(active) < jobs:
                name = queue.pop(0)
                active[name] = subprocess.Popen(argv0 + [name], stdin=subprocess.DEVNULL)
            time.sleep(0.05)
            for name, p in list(active.items()):
                if p.poll() is not None:
                    del active[name]
                    if prep.exit_status(name) != 0:
                        failed.append(name)
    finally:
        for p in active.values():
            p.terminate()
        for p in active.values():
            p.wait()
    return failed
