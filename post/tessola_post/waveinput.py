"""The wave input series ("info_ext.in", "eta_ext.in", "u_ext.in",
"v_ext.in") and the paddle motion ("wave_paddle.in").

These are read as the solver reads them: each read starts on a new line,
takes its values (separated by blanks, commas or line ends, ``r*v``
repeating v) and may continue over further lines; the rest of its last line
is ignored.
"""

from dataclasses import dataclass
from pathlib import Path

import numpy as np

from .errors import FormatError


class _ListReads:
    def __init__(self, path):
        self.path = Path(path)
        try:
            self.lines = self.path.read_text(errors="replace").splitlines()
        except OSError as e:
            raise FormatError(self.path, f"cannot be read ({e.strerror})") from None
        self.k = 0

    def read(self, n: int, what: str) -> np.ndarray:
        out: list[float] = []
        while len(out) < n:
            if self.k >= len(self.lines):
                raise FormatError(self.path, f"ends during {what} ({len(out)} of {n} values)")
            for tok in self.lines[self.k].replace(",", " ").split():
                if len(out) == n:
                    break
                if tok == "/":
                    raise FormatError(self.path, f"line {self.k + 1}: '/' ends {what} early")
                rep, _, val = tok.rpartition("*")
                try:
                    v = float(val.replace("D", "e").replace("d", "e"))
                    r = int(rep) if rep else 1
                except ValueError:
                    raise FormatError(self.path, f"line {self.k + 1}: '{tok}' is not a "
                                                 "number") from None
                out.extend([v] * r)
            self.k += 1
        return np.array(out[:n])


@dataclass
class WaveSeries:
    """Target elevation ``eta[k]`` at ``t[k]`` and the velocities of mesh
    rows 1 .. nlev: ``u[j-1, k]``, ``v[j-1, k]``; ``period`` is XXT."""

    t: np.ndarray
    eta: np.ndarray
    u: np.ndarray
    v: np.ndarray
    period: float


def read_wave_series(directory: str | Path) -> WaveSeries:
    d = Path(directory)
    info = _ListReads(d / "info_ext.in").read(4, "the series sizes")
    nlev, nser = int(info[1]), int(info[2])
    if nlev < 0 or nser < 1:
        raise FormatError(d / "info_ext.in", f"{nlev} levels and {nser} records")
    rd = _ListReads(d / "eta_ext.in")
    te = np.array([rd.read(2, f"record {k + 1}") for k in range(nser)])
    uv = []
    for name in ("u_ext.in", "v_ext.in"):
        rd = _ListReads(d / name)
        uv.append(np.array([rd.read(nser, f"level {j + 1}")
                            for j in range(nlev)]).reshape(nlev, nser))
    return WaveSeries(te[:, 0], te[:, 1], uv[0], uv[1], float(info[3]))


@dataclass
class PaddleMotion:
    t: np.ndarray
    x: np.ndarray  # displacement from the rest position
    u: np.ndarray


def read_paddle_motion(path: str | Path) -> PaddleMotion:
    rd = _ListReads(path)
    n = int(rd.read(1, "the record count")[0])
    if n < 0:
        raise FormatError(path, f"record count {n}")
    a = np.array([rd.read(3, f"record {k + 1}") for k in range(n)]).reshape(n, 3)
    return PaddleMotion(a[:, 0], a[:, 1], a[:, 2])
