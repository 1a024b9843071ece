"""prepare: one directory per case, made from the base case with the case's values.

Before any case is written the base case itself is tried: its wave series and mesh are made
and the solver is started on it until its first cycle, so that a base case that does not run
is reported once, with the solver's own message, instead of failing every case later.

Preparing again over a prepared campaign keeps every finished case whose values have not
changed (a finished case is never run twice) and rewrites the others.
"""

import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import threading
import uuid
from typing import TextIO

from . import namelist
from .campaign import Campaign, CampaignError, Param
from .namelist import NamelistError
from .store import SETTINGS, Prepared, write_atomic, write_manifest
from . import tools as toolbox

_FIRST_CYCLE = re.compile(rb"^\s*[0-9]+ :\s+t=")
TOOL_TIMEOUT = 600


def _base_files(base):
    """The regular files at the top of the base directory (outputs in subdirectories of an
    earlier run are left behind)."""
    out = []
    for entry in sorted(os.scandir(base), key=lambda e: e.name):
        if entry.is_file(follow_symlinks=False) and not entry.name.startswith("."):
            out.append(entry.name)
    return out


def _tail(data, lines=12):
    text = data.decode("utf-8", errors="replace") if isinstance(data, bytes) else data
    return "\n".join("    " + line for line in text.rstrip().splitlines()[-lines:])


def _run_tool(argv, cwd, what):
    try:
        r = subprocess.run(argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=TOOL_TIMEOUT)
    except subprocess.TimeoutExpired:
        raise CampaignError(f"{what}: {os.path.basename(argv[0])} did not finish in "
                            f"{TOOL_TIMEOUT} s")
    except OSError as e:
        raise CampaignError(f"{what}: cannot start {argv[0]}: {e.strerror}")
    if r.returncode != 0:
        raise CampaignError(f"{what}: {os.path.basename(argv[0])} {argv[1]} failed "
                            f"(exit status {r.returncode}):\n{_tail(r.stdout)}")
    return r.stdout


class _Generator:
    """Runs the wave and mesh tools in a case directory. Cases whose description is the same
    text share the tool's products, so a campaign that varies only case-file keys meshes once."""

    def __init__(self, campaign, tools, cache_dir):
        self.c = campaign
        self.tools = tools
        self.cache_dir = cache_dir
        self.cache = {}

    def make(self, which, text, cwd, what):
        """`text` is everything the tool's products depend on: the mesh description for the
        mesh, the mesh and wave descriptions for the wave series (their depth comes from the
        mesh)."""
        tool = self.tools["tessola-waves" if which == "waves" else "tessola-mesh"]
        fname = self.c.files[which]
        digest = hashlib.sha256(text.encode("utf-8")).hexdigest()
        key = (which, digest)
        if key not in self.cache:
            before = {n: _stamp(cwd, n) for n in os.listdir(cwd)}
            _run_tool([tool, fname], cwd, what)
            made = [n for n in sorted(os.listdir(cwd))
                    if os.path.isfile(os.path.join(cwd, n)) and before.get(n) != _stamp(cwd, n)]
            store = os.path.join(self.cache_dir, f"{which}-{digest[:16]}")
            os.makedirs(store, exist_ok=True)
            for n in made:
                shutil.copyfile(os.path.join(cwd, n), os.path.join(store, n))
            self.cache[key] = (store, made)
            return
        store, made = self.cache[key]
        for n in made:
            shutil.copyfile(os.path.join(store, n), os.path.join(cwd, n))


def _stamp(d, n):
    st = os.stat(os.path.join(d, n))
    return (st.st_size, st.st_mtime_ns)


def _write_inputs(c, gen, dest, values, what):
    """Copies the base case into dest, writes the campaign's fixed settings and the case's
    values into its files, and makes its wave series and mesh."""
    os.makedirs(dest)
    for n in _base_files(c.base):
        shutil.copyfile(os.path.join(c.base, n), os.path.join(dest, n))
    edits: dict[str, list[tuple[Param, str]]] = {}
    for p, v in list(c.fixed) + list(zip(c.params, values)):
        edits.setdefault(p.file, []).append((p, v))
    for which, changes in edits.items():
        path = os.path.join(dest, c.files[which])
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for p, v in changes:
            try:
                text = namelist.set_value(text, p.group, p.occurrence, p.key, p.index, v,
                                          c.files[which])
            except NamelistError as e:
                raise CampaignError(f"{what}: {e}")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    # The mesh first: the wave tool reads the water depth at the generator from it.
    depends = ""
    for which in ("mesh", "waves"):
        if c.files.get(which):
            with open(os.path.join(dest, c.files[which]), encoding="utf-8") as f:
                depends += f"{which}\0{f.read()}\0"
            gen.make(which, depends, dest, what)


def check_base(c: Campaign, tools: dict[str, str], gen: _Generator, work: str) -> None:
    """Makes the base case's inputs in `work` and starts the solver on them; returns when the
    first cycle has run. Raises CampaignError with the solver's message when it stops first."""
    shutil.rmtree(work, ignore_errors=True)
    _write_inputs(c, gen, work, [], "base case")
    log_path = os.path.join(work, "console.txt")
    with open(log_path, "wb") as log:
        proc = subprocess.Popen([tools["tessola"], c.files["case"]], cwd=work,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT)
        assert proc.stdout is not None  # stdout=PIPE
        started = False
        # A solver that hangs before its first cycle is stopped like one that stops there.
        watchdog = threading.Timer(TOOL_TIMEOUT, proc.kill)
        watchdog.start()
        try:
            for line in proc.stdout:
                log.write(line)
                if _FIRST_CYCLE.match(line):
                    started = True
                    break
        finally:
            watchdog.cancel()
            if proc.poll() is None:
                proc.terminate()
            proc.stdout.close()
            status = proc.wait()
    if started or status == 0:
        shutil.rmtree(work, ignore_errors=True)
        return
    with open(log_path, "rb") as f:
        text = f.read()
    raise CampaignError(f"the base case does not run: tessola stopped with exit status "
                        f"{status} before its first cycle:\n{_tail(text)}")


def _active_cases(prep):
    from .status import case_states
    return [name for name, st in case_states(prep).items() if st.state == "running"
            or (st.state == "pending" and st.queued)]


def prepare(c: Campaign, out: TextIO = sys.stdout) -> str:
    tools = toolbox.find(need_waves=c.files.get("waves") is not None)
    d = c.directory
    old = None
    if os.path.exists(os.path.join(d, SETTINGS)):
        old = Prepared(d)
        busy = _active_cases(old)
        if busy:
            raise CampaignError(f"{len(busy)} case(s) of {d} are queued or running "
                                f"({', '.join(busy[:5])}); wait or cancel them first")
    elif os.path.isdir(d) and os.listdir(d):
        raise CampaignError(f"{d} exists and is not a prepared campaign; choose another "
                            f"DIRECTORY")
    for sub in ("cases", "state", "slurm", "logs"):
        os.makedirs(os.path.join(d, sub), exist_ok=True)
    cache = os.path.join(d, ".generated")
    shutil.rmtree(cache, ignore_errors=True)
    gen = _Generator(c, tools, cache)
    try:
        check_base(c, tools, gen, os.path.join(d, ".base-check"))
        old_values = dict(old.cases) if old else {}
        param_names = [p.name for p in c.params]
        # A changed &SET changes every case: none of the finished ones is kept then.
        same_params = (old is not None and old.params == param_names
                       and old.settings.get("fixed", []) == _fixed_json(c))
        kept = written = 0
        for name, values in c.cases:
            if (same_params and old is not None and old_values.get(name) == values
                    and old.exit_status(name) == 0):
                kept += 1
                continue
            _write_case(c, gen, d, name, values)
            written += 1
    finally:
        shutil.rmtree(cache, ignore_errors=True)
    settings = {
        "title": c.title,
        "source": c.source,
        "job_name": (old.settings["job_name"] if old else
                     "tessola-" + uuid.uuid4().hex[:10]),
        "case_file": c.files["case"],
        "params": [p.to_json() for p in c.params],
        "fixed": _fixed_json(c),
        "results": c.results,
        "slurm": c.slurm,
        "tools": tools,
    }
    write_atomic(os.path.join(d, SETTINGS), json.dumps(settings, indent=1) + "\n")
    write_manifest(d, param_names, c.cases)
    dropped = [n for n in old_values if n not in dict(c.cases)]
    print(f"prepared {len(c.cases)} case(s) in {d}: {written} written, {kept} finished "
          f"case(s) kept", file=out)
    if dropped:
        print(f"no longer in the campaign (left on disk): {', '.join(dropped)}", file=out)
    return d


def _fixed_json(c):
    return [[p.path, v] for p, v in c.fixed]


def _write_case(c, gen, d, name, values):
    final = os.path.join(d, "cases", name)
    tmp = os.path.join(d, "cases", f".{name}.new")
    shutil.rmtree(tmp, ignore_errors=True)
    try:
        _write_inputs(c, gen, tmp, values, f"case {name}")
    except BaseException:
        shutil.rmtree(tmp, ignore_errors=True)
        raise
    shutil.rmtree(final, ignore_errors=True)
    os.rename(tmp, final)
    for ending in ("exit", "running"):
        try:
            os.unlink(os.path.join(d, "state", f"{name}.{ending}"))
        except FileNotFoundError:
            pass
