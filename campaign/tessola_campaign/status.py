"""Where each case stands: pending, running, done or failed.

"done" and "failed" come from the exit status the case's run left behind. While a case runs,
its state file says who runs it: a local process (alive or not) or a Slurm task, which the
scheduler confirms. A Slurm task that left the queue without writing an exit status was
stopped from outside (time limit, cancel, node failure): the case failed. A case that was
never started, or whose task never ran, is pending; `resume` submits it again.
"""

import os
import re
import socket
from collections.abc import Callable

from . import slurm
from .store import Prepared

_ERROR_LINE = re.compile(r"(FATAL ERROR.*|ERROR.*|.*terminated prematurely.*)")


class CaseState:
    __slots__ = ("state", "detail", "queued")

    def __init__(self, state: str, detail: str = "", queued: bool = False) -> None:
        self.state = state
        self.detail = detail
        self.queued = queued


def _alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    return True


def failure_reason(prep: Prepared, name: str) -> str:
    """The solver's own words on why a case stopped, from its console."""
    path = os.path.join(prep.run_dir(name), "console.txt")
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = [line.strip() for line in f if line.strip()]
    except OSError:
        return ""
    for line in lines:
        m = _ERROR_LINE.search(line)
        if m:
            return m.group(1)[:160]
    return lines[-1][:160] if lines else ""


def case_states(prep: Prepared,
                warn: Callable[[str], None] | None = None) -> dict[str, CaseState]:
    queue = None
    if slurm.submitted(prep):
        try:
            queue = slurm.queue(prep)
        except slurm.QueueUnknown as e:
            if warn:
                warn(f"cannot ask the scheduler ({e}); the states of submitted cases may be "
                     f"out of date")
    host = socket.gethostname()
    out: dict[str, CaseState] = {}
    for index, (name, _) in enumerate(prep.cases, start=1):
        q = queue.get(index) if queue else None
        # Read in the order a run writes them (exit status, then the state file removed), so
        # a case that ends meanwhile is not taken for one that vanished.
        running = prep.running_info(name)
        status = prep.exit_status(name)
        if q in slurm.ACTIVE:
            out[name] = CaseState("running", f"Slurm task {index}")
        elif running is not None and running.get("job") and status is None:
            if queue is None:
                out[name] = CaseState("running", f"Slurm job {running['job']} (unconfirmed)")
            else:
                out[name] = CaseState("failed", f"Slurm job {running['job']} ended without "
                                      f"an exit status (time limit, cancel or node failure)")
        elif running is not None and status is None:
            if running.get("host") == host and _alive(int(running.get("pid", 0))):
                out[name] = CaseState("running", f"process {running['pid']}")
            elif running.get("host") != host:
                out[name] = CaseState("running", f"on {running.get('host')} (unconfirmed)")
            else:
                out[name] = CaseState("failed", "interrupted before it ended")
        elif q in slurm.QUEUED:
            out[name] = CaseState("pending", "queued", queued=True)
        elif status == 0:
            out[name] = CaseState("done")
        elif status is not None:
            reason = failure_reason(prep, name)
            out[name] = CaseState("failed", f"exit status {status}" +
                                  (f": {reason}" if reason else ""))
        else:
            out[name] = CaseState("pending", "not run yet")
    return out


def to_run(prep: Prepared, warn: Callable[[str], None] | None = None) -> list[str]:
    """Cases that `run` and `resume` start: every case not done and not queued or running."""
    states = case_states(prep, warn)
    return [name for name, _ in prep.cases
            if states[name].state == "failed"
            or (states[name].state == "pending" and not states[name].queued)]
