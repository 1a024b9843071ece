"""The run log ("mesh_info.out"), the reconstruction log ("Youngs.err") and
the console log that scripts/run_example.sh keeps ("console.txt")."""

import re
from dataclasses import dataclass, field
from pathlib import Path

import numpy as np

from .errors import FormatError

_REAL = r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eEdD][-+]?\d+)?|NaN|-?Infinity|\*+"
_CYCLE = re.compile(
    r"^\s*iter = (?P<iter>.{5}) time = (?P<t>.{12}) dt(?P<code>.{2})\((?P<i>.{4}),(?P<j>.{4})\) = "
    r"(?P<delt>.{12}) cycle = (?P<ncyc>.{6}) vchgt = (?P<vchgt>.{12})\s*$")


def _text(path, complete=True):
    path = Path(path)
    try:
        data = path.read_bytes()
    except OSError as e:
        raise FormatError(path, f"cannot be read ({e.strerror})") from None
    if complete and data and not data.endswith(b"\n"):
        raise FormatError(path, "the last line has no line end (the file is cut short)")
    return data.decode("utf-8", "replace")


def _num(s, conv=float):
    s = s.strip()
    if not s or s.startswith("*"):
        return np.nan
    return conv(s.replace("D", "E").replace("d", "e"))


@dataclass
class RunLog:
    """The cycle lines of "mesh_info.out" as arrays, and the other lines
    that are neither the mesh listing nor blank (warnings, messages)."""

    path: Path
    iter: np.ndarray
    t: np.ndarray
    dtcode: list[str]
    dt_i: np.ndarray
    dt_j: np.ndarray
    delt: np.ndarray
    ncyc: np.ndarray
    vchgt: np.ndarray
    messages: list[str] = field(default_factory=list)


def read_run_log(path: str | Path) -> RunLog:
    """Reads "mesh_info.out". A cycle line that is cut short or malformed
    raises FormatError with its line number."""
    path = Path(path)
    rows, codes, messages = [], [], []
    listing = re.compile(r"^\s*\d+(\s+(" + _REAL + r")){7,9}\s*$")
    for k, line in enumerate(_text(path).splitlines(), 1):
        if not line.strip():
            continue
        if line.lstrip().startswith("iter ="):
            m = _CYCLE.match(line)
            if not m:
                raise FormatError(path, f"line {k}: malformed or cut-short cycle line")
            try:
                rows.append([_num(m["iter"]), _num(m["t"]), _num(m["i"]), _num(m["j"]),
                             _num(m["delt"]), _num(m["ncyc"]), _num(m["vchgt"])])
            except ValueError:
                raise FormatError(path,
                                  f"line {k}: a value of the cycle line is not a number") from None
            codes.append(m["code"].strip())
        elif not listing.match(line):
            messages.append(line.strip())
    a = np.array(rows, float).reshape(-1, 7)
    return RunLog(path, a[:, 0], a[:, 1], codes, a[:, 2], a[:, 3], a[:, 4], a[:, 5], a[:, 6],
                  messages)


@dataclass
class YoungsLog:
    """"Youngs.err": the initial fluid volume, per cycle the total fluid
    volume, the accumulated clipping error and the water the clean-up has
    removed so far (NaN in logs that do not record it), and the warning
    lines."""

    path: Path
    initial_volume: float
    cycle: np.ndarray
    volume: np.ndarray
    advection_error: np.ndarray
    clipping_warnings: int
    reconstruction_failures: int
    warnings: list[str]
    cleanup_removed: np.ndarray | None = None


def read_youngs_log(path: str | Path) -> YoungsLog:
    path = Path(path)
    text = _text(path)
    init = re.search(r"Initial fluid volume =\s*(" + _REAL + ")", text)
    if not init:
        raise FormatError(path, "no 'Initial fluid volume' line")
    cycles = re.findall(r"Cycle\s+(\d+)\s*: total fluid volume =\s*(" + _REAL + r")\s*\n"
                        r"\s*Fluid volume advection error =\s*(" + _REAL + r")\s*\n"
                        r"(?:\s*Fluid volume removed by the clean-up =\s*(" + _REAL + r")\s*\n)?",
                        text)
    n_cycle_lines = len(re.findall(r"Cycle\s+\d+\s*: total fluid volume", text))
    if n_cycle_lines != len(cycles):
        raise FormatError(path, f"{n_cycle_lines - len(cycles)} cycle record(s) without their "
                                "advection-error line (the file is cut short?)")
    warn = [ln.strip() for ln in text.splitlines() if "WARNING" in ln]
    clip = sum(1 for w in warn if w.startswith("WARNING: VOF"))
    rec = sum(1 for w in warn if "reconstruction convergence" in w)
    a = np.array([[float(c), _num(v), _num(e), _num(r) if r else np.nan]
                  for c, v, e, r in cycles]).reshape(-1, 4)
    return YoungsLog(path, _num(init.group(1)), a[:, 0].astype(int), a[:, 1], a[:, 2], clip, rec,
                     warn, a[:, 3])


@dataclass
class Console:
    """What the console log tells: the case file, the final time, the cycle
    count, the CPU time, whether the run ended normally, and warnings."""

    case_file: str | None = None
    final_time: float | None = None
    steps: int | None = None
    cpu_seconds: float | None = None
    normal_end: bool = False
    warnings: list[str] = field(default_factory=list)


def read_console(path: str | Path) -> Console:
    text = _text(path, complete=False)
    c = Console()
    m = re.search(r'Reading input file: "([^"]*)"', text)
    if m:
        c.case_file = m.group(1)
    m = re.search(r"Final Time:\s*(" + _REAL + r")\s+after\s+(\d+)\s+steps", text)
    if m:
        c.final_time, c.steps = float(m.group(1)), int(m.group(2))
    m = re.search(r"CPU time:\s*(" + _REAL + ")", text)
    if m:
        c.cpu_seconds = float(m.group(1))
    c.normal_end = "terminated normally" in text
    c.warnings = [ln.strip() for ln in text.splitlines()
                  if re.search(r"warning|did not converge|is less than|incompatible", ln, re.I)]
    return c
