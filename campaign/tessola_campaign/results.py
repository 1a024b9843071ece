"""Results of one finished case, read from the files the solver leaves in its run directory.

Each quantity is a function of the run directory and the &RESULT group that names it. The
readers here are deliberately small: a gauge record is "time height" per line (or raw
little-endian pairs of 8-byte reals when the case writes streams), a zone pressure record is
two header lines and then "time p1 p2 ...". The quantities that need the full readers and the
wave analysis come from tessola-post (post_results). A new quantity is one more entry of
QUANTITIES; `collect` needs nothing else.
"""

import math
import os
import re
import struct
from typing import Any

from . import post_results

# A &RESULT group as the campaign file gives it: name, quantity and their keys in lower case.
Result = dict[str, Any]

FACES = ("left", "right", "bottom", "top")
_FINAL = re.compile(r"Final Time:\s*(\S+)\s+after\s+([0-9]+)\s+steps")
_VOLUME = re.compile(r"total fluid volume\s*=\s*(\S+)")
_INITIAL = re.compile(r"Initial fluid volume\s*=\s*(\S+)")


class ResultError(Exception):
    """A result cannot be read from a finished case; the message names the file."""


def _window(series, r):
    t0 = float(r.get("t0", -math.inf))
    t1 = float(r.get("t1", math.inf))
    picked = [v for t, v in series if t0 <= t <= t1]
    if not picked:
        raise ResultError(f"no record between t = {t0} and t = {t1}")
    return picked


def read_pairs(path: str) -> list[tuple[float, float]]:
    """(time, value) records of a gauge file, text or stream."""
    try:
        with open(path, "rb") as f:
            raw = f.read()
    except OSError as e:
        raise ResultError(f"cannot read {path}: {e.strerror}")
    try:
        text = raw.decode("ascii")
        out: list[tuple[float, float]] = []
        for n, line in enumerate(text.splitlines(), start=1):
            if line.strip():
                parts = line.split()
                if len(parts) != 2:
                    raise ValueError(n)
                out.append((float(parts[0]), float(parts[1])))
        return out
    except (UnicodeDecodeError, ValueError):
        pass
    if len(raw) % 16:
        raise ResultError(f"{path}: neither text pairs nor 8-byte real pairs")
    vals = struct.unpack(f"<{len(raw) // 8}d", raw)
    return list(zip(vals[0::2], vals[1::2]))


def gauge_series(run_dir: str, r: Result) -> list[tuple[float, float]]:
    path = os.path.join(run_dir, "Sensor_freeSurface", f"heig{int(r['gauge'])}")
    return read_pairs(path)


def pressure_series(run_dir: str, r: Result) -> list[tuple[float, float]]:
    """(time, largest pressure over the face cells) of a text zone-pressure file."""
    name = f"Pressure_{r['face']}.out"
    path = os.path.join(run_dir, "ZonePressure", name)
    try:
        with open(path, encoding="ascii") as f:
            lines = f.read().splitlines()
    except (OSError, UnicodeDecodeError) as e:
        raise ResultError(f"cannot read {path}: {e}")
    out = []
    for n, line in enumerate(lines[2:], start=3):
        parts = line.split()
        if len(parts) < 2:
            continue
        try:
            vals = [float(v) for v in parts]
        except ValueError:
            raise ResultError(f"{path}: line {n} is not a list of numbers")
        out.append((vals[0], max(vals[1:])))
    return out


def _last_match(path, pattern):
    last = None
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                m = pattern.search(line)
                if m:
                    last = m
    except OSError as e:
        raise ResultError(f"cannot read {path}: {e.strerror}")
    if last is None:
        raise ResultError(f"{path} has no line matching '{pattern.pattern}'")
    return last


def final_time(run_dir: str, r: Result) -> float:
    """Time reached by the run, from its termination report."""
    return float(_last_match(os.path.join(run_dir, "console.txt"), _FINAL).group(1))


def cycles(run_dir: str, r: Result) -> float:
    return float(_last_match(os.path.join(run_dir, "console.txt"), _FINAL).group(2))


def initial_volume(run_dir: str, r: Result) -> float:
    """Fluid volume the run started with, from the advection log."""
    return float(_last_match(os.path.join(run_dir, "Youngs.err"), _INITIAL).group(1))


def fluid_volume(run_dir: str, r: Result) -> float:
    """Fluid volume at the last cycle, from the advection log."""
    return float(_last_match(os.path.join(run_dir, "Youngs.err"), _VOLUME).group(1))


def _gauge(reduce):
    def f(run_dir, r):
        return reduce(_window(gauge_series(run_dir, r), r))
    return f


def _pressure_max(run_dir, r):
    return max(_window(pressure_series(run_dir, r), r))


# name -> (function, required keys, optional keys)
QUANTITIES = {
    "final_time": (final_time, (), ()),
    "cycles": (cycles, (), ()),
    "initial_volume": (initial_volume, (), ()),
    "fluid_volume": (fluid_volume, (), ()),
    "gauge_max": (_gauge(max), ("gauge",), ("t0", "t1")),
    "gauge_min": (_gauge(min), ("gauge",), ("t0", "t1")),
    "gauge_range": (_gauge(lambda v: max(v) - min(v)), ("gauge",), ("t0", "t1")),
    "gauge_final": (_gauge(lambda v: v[-1]), ("gauge",), ("t0", "t1")),
    "pressure_max": (_pressure_max, ("face",), ("t0", "t1")),
}


def _with_post(fn):
    def f(run_dir, r):
        return fn(run_dir, r, ResultError)
    return f


QUANTITIES.update({name: (_with_post(fn), req, opt)
                   for name, (fn, req, opt) in post_results.QUANTITIES.items()})


def check_result(r: Result) -> None:
    """Raises ValueError when a result description cannot work."""
    q = QUANTITIES.get(r["quantity"])
    if q is None:
        raise ValueError(f"unknown quantity '{r['quantity']}'")
    _, required, optional = q
    for key in required:
        if key not in r:
            raise ValueError(f"quantity {r['quantity']} needs {key.upper()}")
    for key in r:
        if key not in ("name", "quantity") and key not in required and key not in optional:
            raise ValueError(f"quantity {r['quantity']} takes no {key.upper()}")
    if "gauge" in r and (not isinstance(r["gauge"], int) or r["gauge"] < 1):
        raise ValueError("GAUGE must be a gauge number from 1")
    if "column" in r and (not isinstance(r["column"], int) or r["column"] < 1):
        raise ValueError("COLUMN must be a column number from 1")
    if "face" in r and r["face"] not in FACES:
        raise ValueError(f"FACE must be one of {', '.join(FACES)}")
    if r["quantity"] == "force_max" and r["face"] not in ("left", "right"):
        raise ValueError("a horizontal force needs FACE = 'left' or 'right'")
    for key in ("t0", "t1"):
        if key in r and (isinstance(r[key], bool) or not isinstance(r[key], (int, float))):
            raise ValueError(f"{key.upper()} must be a time")


def evaluate(run_dir: str, r: Result) -> float:
    return QUANTITIES[r["quantity"]][0](run_dir, r)
