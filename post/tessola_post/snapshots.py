"""Field snapshots: "filesVof/tNNN", "filesU/uNNN", "filesW/wNNN",
"filesPressure/pNNN", "filesK/kNNN", "filesVortex/vortexNNN" (".txt" text,
".dat" stream).

A file set holds one or more snapshots; each is the time, then one record
per sampled column i = IBG, IBG+INTERX, .. <= IEG of JEG values (rows 1 ..
JEG, zero in the rows the INTERY step leaves out). The window comes from the
case file's OUTPUT group.
"""

import re
from dataclasses import dataclass
from pathlib import Path

import numpy as np

from .errors import FormatError
from .textio import free_numbers, looks_like_text, read_bytes, text_of

# Kind -> (directory, file stem).
KINDS = {
    "vof": ("filesVof", "t"),
    "u": ("filesU", "u"),
    "w": ("filesW", "w"),
    "pressure": ("filesPressure", "p"),
    "k": ("filesK", "k"),
    "vortex": ("filesVortex", "vortex"),
}


@dataclass(frozen=True)
class Window:
    """The sampled columns and rows of the snapshots. Steps of 0 or less
    count as 1 and a first index below 1 as 1, as in the solver."""

    ibg: int
    ieg: int
    interx: int
    jbg: int
    jeg: int
    intery: int

    @property
    def columns(self) -> np.ndarray:
        return np.arange(max(self.ibg, 1), self.ieg + 1, max(self.interx, 1))

    @property
    def rows(self) -> np.ndarray:
        return np.arange(max(self.jbg, 1), self.jeg + 1, max(self.intery, 1))

    @property
    def snapshot_values(self) -> int:
        return len(self.columns) * max(self.jeg, 0)


@dataclass
class Snapshots:
    """Snapshots of one field: ``values[k, j-1, n]`` is the value at time
    ``t[k]`` in row j of sampled column ``columns[n]``, as written (rows left
    out by the thinning hold 0). ``sampled()`` keeps only the sampled rows."""

    kind: str
    files: list[Path]
    window: Window
    t: np.ndarray
    values: np.ndarray

    @property
    def columns(self) -> np.ndarray:
        return self.window.columns

    @property
    def rows(self) -> np.ndarray:
        return self.window.rows

    def sampled(self) -> np.ndarray:
        """Values on the sampled rows only: [time, row, column]."""
        return self.values[:, self.rows - 1, :]

    def at(self, time: float) -> int:
        """Index of the snapshot nearest to ``time``."""
        return int(np.argmin(np.abs(self.t - time)))


def read_snapshot_file(path: str | Path, window: Window, stream: bool | None = None,
                       sequential: bool = False) -> tuple[np.ndarray, np.ndarray]:
    """Reads one file set. Returns (times, values[k, row, column]).

    ``stream`` None guesses text or stream from the bytes; ``sequential``
    reads the record-framed form of the vorticity files of single-precision
    binary runs."""
    path = Path(path)
    data = read_bytes(path)
    jeg = window.jeg
    ncol = len(window.columns)
    per = jeg * ncol
    if stream is None:
        stream = not looks_like_text(data)
    if not stream:
        v = free_numbers(path, text_of(path, data))
        size = 1 + per
        if len(v) % size:
            nt = len(v) // size
            raise FormatError(path, f"snapshot {nt + 1} holds {len(v) - nt * size - 1} of {per} "
                                    f"values ({ncol} columns x {jeg} rows): the file is cut short "
                                    "or the OUTPUT window does not match it")
        v = v.reshape(-1, size)
        # The values are single-precision numbers written in their shortest
        # form; rounding back to single precision gives them exactly.
        vals = v[:, 1:].astype(np.float32).astype(float)
        return v[:, 0].copy(), vals.reshape(-1, ncol, jeg).transpose(0, 2, 1).copy()
    if sequential:
        col = [("h", "<i4"), ("v", "<f4", (jeg,)), ("e", "<i4")]
        dt = np.dtype([("h", "<i4"), ("t", "<f8"), ("e", "<i4"), ("c", col, (ncol,))])
    else:
        dt = np.dtype([("t", "<f8"), ("v", "<f4", (ncol, jeg))])
    if len(data) % dt.itemsize:
        nt = len(data) // dt.itemsize
        raise FormatError(path, f"{len(data)} bytes: snapshot {nt + 1} is cut short after "
                                f"{len(data) - nt * dt.itemsize} of {dt.itemsize} bytes "
                                "(or the OUTPUT window does not match the file)")
    rec = np.frombuffer(data, dt)
    if sequential:
        if np.any(rec["h"] != 8) or np.any(rec["e"] != 8) or np.any(rec["c"]["h"] != 4 * jeg):
            raise FormatError(path, "record lengths do not match the OUTPUT window")
        vals = rec["c"]["v"]
    else:
        vals = rec["v"]
    return rec["t"].astype(float), vals.astype(float).transpose(0, 2, 1).copy()


def snapshot_files(run_dir: str | Path, kind: str) -> list[Path]:
    """The file sets of one kind, in the order of their numbers."""
    directory, stem = KINDS[kind]
    d = Path(run_dir) / directory
    if not d.is_dir():
        return []
    pat = re.compile(re.escape(stem) + r"(\d+)\.(txt|dat)$")
    found = []
    for p in d.iterdir():
        m = pat.match(p.name)
        if m:
            found.append((int(m.group(1)), p))
    return [p for _, p in sorted(found)]


def read_snapshots(run_dir: str | Path, kind: str, window: Window, stream: bool | None = None,
                   sequential: bool = False) -> Snapshots:
    """All snapshots of one field in a run directory, in time order."""
    files = snapshot_files(run_dir, kind)
    ts, vs = [], []
    for f in files:
        t, v = read_snapshot_file(f, window, stream, sequential and f.suffix == ".dat")
        ts.append(t)
        vs.append(v)
    if not files:
        return Snapshots(kind, [], window, np.zeros(0),
                         np.zeros((0, window.jeg, len(window.columns))))
    return Snapshots(kind, files, window, np.concatenate(ts), np.concatenate(vs))
