"""Readers of the time records: wave gauges, velocity and pressure sensors,
the paddle record, the zone records and the envelope.

Each reader returns a small dataclass of numpy arrays: ``t`` holds the
record times, the values are indexed [record, position]. Text and stream
(".dat", raw little-endian) forms give the same arrays. A malformed or
truncated file raises FormatError naming the file.
"""

from __future__ import annotations

import re
from dataclasses import dataclass
from pathlib import Path

import numpy as np
from numpy.typing import ArrayLike

from .errors import FormatError
from .textio import (Stream, fixed_records, free_numbers, looks_like_text, parse_fixed_line,
                     read_bytes, text_of)


def _form(path, data, stream):
    if stream is None:
        return not looks_like_text(data)
    return bool(stream)


@dataclass
class Gauge:
    """A free-surface gauge: the water column h above the bottom of the
    mesh (the sum of the cell fractions times the row heights) at times t."""

    path: Path
    t: np.ndarray
    h: np.ndarray

    def last_run(self) -> Gauge:
        """The records of the last run only: the gauge files are appended to,
        so a second run into the same directory starts again at a small time."""
        back = np.nonzero(np.diff(self.t) <= 0)[0]
        if len(back) == 0:
            return self
        k = back[-1] + 1
        return Gauge(self.path, self.t[k:], self.h[k:])


def read_gauge(path: str | Path, stream: bool | None = None) -> Gauge:
    """"Sensor_freeSurface/heigN": pairs (t, h), free text or two r8 values.
    ``stream`` None guesses the form from the bytes."""
    data = read_bytes(path)
    if _form(path, data, stream):
        if len(data) % 16:
            raise FormatError(path, f"{len(data)} bytes is not a whole number of "
                                    "(t, h) records of 16 bytes (the file is cut short)")
        v = np.frombuffer(data, "<f8").reshape(-1, 2)
        return Gauge(Path(path), v[:, 0].copy(), v[:, 1].copy())
    rows = []
    for k, line in enumerate(text_of(path, data).splitlines(), 1):
        if not line.strip():
            continue
        v = free_numbers(path, line)
        if len(v) != 2:
            raise FormatError(path, f"line {k}: {len(v)} values, a gauge record has 2 (t, h)")
        rows.append(v)
    v = np.array(rows).reshape(-1, 2)
    return Gauge(Path(path), v[:, 0], v[:, 1])


@dataclass
class Profile:
    """A velocity or pressure sensor: values over the interior rows
    j = 2 .. jmax-1 of one column at times t; ``values[k, j-2]``."""

    path: Path
    t: np.ndarray
    values: np.ndarray


def read_profile(path: str | Path, jmax: int | None = None,
                 stream: bool | None = None) -> Profile:
    """"Sensor_uHorizontal/xuN", "Sensor_vVertical/xvN", "Sensor_p/pN".

    Text: fixed-width records t, v(2) .. v(jmax-1). Stream: t (r8) and
    jmax-2 r4 values per record; ``jmax`` (the mesh's) is then required."""
    data = read_bytes(path)
    if _form(path, data, stream):
        if jmax is None:
            raise FormatError(path, "a stream sensor file needs the mesh's jmax to be read")
        n = jmax - 2
        size = 8 + 4 * n
        if len(data) % size:
            raise FormatError(path, f"{len(data)} bytes is not a whole number of records of "
                                    f"{size} bytes (the file is cut short)")
        rec = np.frombuffer(data, np.dtype([("t", "<f8"), ("v", "<f4", (n,))]))
        return Profile(Path(path), rec["t"].astype(float), rec["v"].astype(float))
    text = text_of(path, data)
    rows = fixed_records(path, text, None if jmax is None else jmax - 1)
    if rows and len({len(r) for r in rows}) != 1:
        raise FormatError(path, "records of different lengths (the file is cut short?)")
    arr = np.array(rows) if rows else np.zeros((0, 1))
    return Profile(Path(path), arr[:, 0], arr[:, 1:])


@dataclass
class PaddleRecord:
    """"DynamicPaddle/heig_at_wave_paddle[.dat]": per cycle the water column
    in front of the paddle, its position, velocity, force and power."""

    path: Path
    t: np.ndarray
    h: np.ndarray
    x: np.ndarray
    u: np.ndarray
    force: np.ndarray
    power: np.ndarray


def read_paddle(path: str | Path, stream: bool | None = None) -> PaddleRecord:
    data = read_bytes(path)
    if _form(path, data, stream):
        if len(data) % 48:
            raise FormatError(path, f"{len(data)} bytes is not a whole number of records of "
                                    "six 8-byte values (the file is cut short)")
        v = np.frombuffer(data, "<f8").reshape(-1, 6).astype(float)
    else:
        rows = fixed_records(path, text_of(path, data), 6)
        v = np.array(rows).reshape(-1, 6)
    return PaddleRecord(Path(path), *(v[:, k].copy() for k in range(6)))


@dataclass
class ZonePressure:
    """Pressures on one kind of obstacle face (the file name says which):
    ``x[k]``, ``y[k]`` are the right and top faces of the cell of entry k,
    ``p[record, k]`` its pressure at time ``t[record]``. ``x`` and ``y`` are
    None when the file has no header (a resumed run writes none)."""

    path: Path
    x: np.ndarray | None
    y: np.ndarray | None
    t: np.ndarray
    p: np.ndarray


def read_zone_pressure(path: str | Path, n: int | None = None,
                       stream: bool | None = None) -> ZonePressure:
    """"ZonePressure/Pressure_left.out" (or _right, _bottom, _top; ".dat" for
    the stream form). ``n``, the entry count, is needed only for a file
    without its header."""
    path = Path(path)
    data = read_bytes(path)
    if _form(path, data, stream):
        s = Stream(path, data)
        x = y = None
        if n is None:  # the header gives it
            n = int(s.take("i4", 1, "the entry count")[0])
            if n < 0 or 8 + 8 * n > len(data):
                raise FormatError(path, f"header count {n} does not fit the file")
            x = s.take("f4", n, "the x positions").astype(float)
            n2 = int(s.take("i4", 1, "the second entry count")[0])
            if n2 != n:
                raise FormatError(path, f"the two header counts differ ({n}, {n2})")
            y = s.take("f4", n, "the y positions").astype(float)
        size = 8 + 4 * n
        if s.left() % size:
            raise FormatError(path, f"{s.left()} bytes of records is not a whole number of "
                                    f"records of {size} bytes (the file is cut short)")
        if n == 0:
            t = np.frombuffer(data, "<f8", offset=s.pos).astype(float)
            return ZonePressure(path, x, y, t, np.zeros((len(t), 0)))
        rec = np.frombuffer(data, np.dtype([("t", "<f8"), ("p", "<f4", (n,))]), offset=s.pos)
        return ZonePressure(path, x, y, rec["t"].astype(float),
                            rec["p"].astype(float).reshape(-1, n))
    lines = [(k, ln) for k, ln in enumerate(text_of(path, data).splitlines(), 1)
             if ln.strip()]
    x = y = None
    start = 0
    if n is None:
        if len(lines) < 2:
            raise FormatError(path, "the two header lines are missing")
        nx, x = parse_fixed_line(path, lines[0][1], lines[0][0], lead=4)
        ny, y = parse_fixed_line(path, lines[1][1], lines[1][0], lead=4)
        if nx is None or nx != ny or len(x) != nx or len(y) != nx:
            raise FormatError(path, f"header counts {nx}, {ny} with {len(x)} and {len(y)} "
                                    "positions (the header is cut short)")
        n = nx
        start = 2
    text = "\n".join(ln for _, ln in lines[start:])
    rows = fixed_records(path, text, n + 1)
    arr = np.array(rows).reshape(-1, n + 1)
    return ZonePressure(path, x, y, arr[:, 0], arr[:, 1:])


@dataclass
class RunUp:
    """Run-up cells: positions of the right and top faces of each cell and,
    per record, the fluid fraction of each cell."""

    path: Path
    x: np.ndarray
    y: np.ndarray
    t: np.ndarray
    fraction: np.ndarray


def read_runup(path: str | Path, stream: bool | None = None) -> RunUp:
    """"ZoneRunup/run-up.out" or ".dat"."""
    path = Path(path)
    data = read_bytes(path)
    if _form(path, data, stream):
        s = Stream(path, data)
        n = int(s.take("i4", 1, "the cell count")[0])
        if n < 0 or 8 + 8 * n > len(data):
            raise FormatError(path, f"header count {n} does not fit the file")
        x = s.take("f4", n, "the x positions").astype(float)
        s.take("i4", 1, "the second cell count")
        y = s.take("f4", n, "the y positions").astype(float)
        size = 8 + 4 * n
        if s.left() % size:
            raise FormatError(path, "the last record is cut short")
        rec = np.frombuffer(data, np.dtype([("t", "<f8"), ("v", "<f4", (n,))]), offset=s.pos)
        return RunUp(path, x, y, rec["t"].astype(float), rec["v"].astype(float).reshape(-1, n))
    rows = fixed_records(path, text_of(path, data))
    if len(rows) < 2:
        raise FormatError(path, "the two header records are missing")
    n = len(rows[0]) - 1
    if any(len(r) != n + 1 for r in rows):
        raise FormatError(path, "records of different lengths (the file is cut short?)")
    arr = np.array(rows[2:]).reshape(-1, n + 1)
    return RunUp(path, rows[0][1:], rows[1][1:], arr[:, 0], arr[:, 1:])


@dataclass
class Discharge:
    """Discharge rectangle: its faces (x, y of each) and per record, for each
    cell (column by column, bottom to top), the flux F*U and the velocity U
    on the cell's right face."""

    path: Path
    face_x: np.ndarray
    face_y: np.ndarray
    ncolumns: int
    t: np.ndarray
    flux: np.ndarray
    velocity: np.ndarray

    @property
    def cells_per_column(self) -> int:
        return len(self.face_x) // max(self.ncolumns, 1) - 1

    def column_x(self) -> np.ndarray:
        """x of the right face of each column of the rectangle."""
        per = self.cells_per_column + 1
        return self.face_x[::per][: self.ncolumns]

    def discharge(self, dy: ArrayLike) -> np.ndarray:
        """Discharge per unit width through the right face of each column,
        q[record, column] = sum over its cells of F*U*dy; ``dy`` are the
        heights of the rows of the rectangle (bottom to top)."""
        nrow = self.cells_per_column
        f = self.flux.reshape(len(self.t), self.ncolumns, nrow)
        return np.einsum("kcr,r->kc", f, np.asarray(dy, float)[:nrow])


def read_discharge(path: str | Path, stream: bool | None = None) -> Discharge:
    """"ZoneQ/q.out" or ".dat"."""
    path = Path(path)
    data = read_bytes(path)
    if _form(path, data, stream):
        s = Stream(path, data)
        s.take("f8", 1, "the header time")
        m = int(s.take("i4", 1, "the face count")[0])
        if m < 0 or 24 + 8 * m > len(data):
            raise FormatError(path, f"header face count {m} does not fit the file")
        fx = s.take("f4", m, "the face x").astype(float)
        s.take("f8", 1, "the second header time")
        ncol = int(s.take("i4", 1, "the column count")[0])
        fy = s.take("f4", m, "the face y").astype(float)
        n = m - ncol
        size = 2 * (8 + 4 * n)
        if ncol <= 0 or n < 0 or s.left() % size:
            raise FormatError(path, "the records do not fit the header (the file is cut short?)")
        dt = np.dtype([("t", "<f8"), ("a", "<f4", (n,)), ("t2", "<f8"), ("b", "<f4", (n,))])
        rec = np.frombuffer(data, dt, offset=s.pos)
        return Discharge(path, fx, fy, ncol, rec["t"].astype(float),
                         rec["a"].astype(float).reshape(-1, n),
                         rec["b"].astype(float).reshape(-1, n))
    lines = [ln for ln in text_of(path, data).splitlines() if ln.strip()]
    if len(lines) < 2:
        raise FormatError(path, "the two header records are missing")
    h1 = free_numbers(path, lines[0])
    h2 = free_numbers(path, lines[1])
    if len(h1) < 2 or len(h2) < 2:
        raise FormatError(path, "header records too short")
    m, ncol = int(h1[1]), int(h2[1])
    if len(h1) != m + 2 or len(h2) != m + 2 or ncol <= 0:
        raise FormatError(path, f"header: {len(h1) - 2} x and {len(h2) - 2} y positions "
                                f"for {m} faces")
    n = m - ncol
    rows = fixed_records(path, "\n".join(lines[2:]), n + 1)
    if len(rows) % 2:
        raise FormatError(path, "the last record pair is cut short (flux without velocity)")
    arr = np.array(rows).reshape(-1, 2, n + 1)
    return Discharge(path, h1[2:], h2[2:], ncol, arr[:, 0, 0], arr[:, 0, 1:], arr[:, 1, 1:])


@dataclass
class Envelope:
    """Running maximum, minimum and mean of the fluid fraction over the
    envelope rectangle: arrays [row, column] over rows j0 .. j1 and
    columns i0 .. i1."""

    i0: int
    i1: int
    j0: int
    j1: int
    upper: np.ndarray
    lower: np.ndarray
    mean: np.ndarray


def read_envelope_file(path: str | Path, shape: tuple[int, int],
                       stream: bool | None = None) -> np.ndarray:
    """One of "Envelope/upper_env", "lower_env", "MWL" (".txt" or ".dat"):
    one value per cell, rows outer, columns inner; ``shape`` = (rows, cols)."""
    data = read_bytes(path)
    if _form(path, data, stream):
        if len(data) % 8:
            raise FormatError(path, "the last value is cut short")
        v = np.frombuffer(data, "<f8").astype(float)
    else:
        v = free_numbers(path, text_of(path, data))
    need = shape[0] * shape[1]
    if len(v) != need:
        raise FormatError(path, f"{len(v)} values, the envelope rectangle has {need} cells "
                                f"({shape[0]} rows x {shape[1]} columns)")
    return v.reshape(shape)


def read_envelope(directory: str | Path, i0: int, i1: int, j0: int, j1: int,
                  stream: bool | None = None) -> Envelope:
    """The three envelope files of ``directory`` ("Envelope") over the cell
    range i0 .. i1, j0 .. j1 (both ends included)."""
    directory = Path(directory)
    ext = ".dat" if stream else ".txt"
    if stream is None:
        ext = ".dat" if (directory / "MWL.dat").exists() else ".txt"
    shape = (j1 - j0 + 1, i1 - i0 + 1)
    files = [directory / (stem + ext) for stem in ("upper_env", "lower_env", "MWL")]
    up, low, mean = (read_envelope_file(f, shape, ext == ".dat") for f in files)
    return Envelope(i0, i1, j0, j1, up, low, mean)


def sensor_number(path: str | Path) -> int:
    m = re.search(r"(\d+)(\.dat)?$", Path(path).name)
    return int(m.group(1)) if m else 0
