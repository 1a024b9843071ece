"""A run directory: the case file, the mesh and every output found in it.

    run = Run("examples/dam-break/run")
    run.mesh.AC, run.window, run.snapshots("vof"), run.gauges()
"""

from collections.abc import Callable
from functools import cached_property
from pathlib import Path
from typing import Any, TypeVar

import numpy as np
from numpy.typing import ArrayLike

from . import logs, records, snapshots
from .errors import FormatError
from .logs import Console, RunLog, YoungsLog
from .mesh import Mesh, read_mesh
from .namelist import get, get_list, read_case

# What a reader of numbered records gives.
_R = TypeVar("_R")

CASE_GROUPS = {"NUMERIC_PARAMETER", "FLUID_PARAMETER", "WAVE_PARAMETER", "SENSOR_FREESURFACE",
               "FREESURFACE_TRACKING", "BOUNDARY", "TURBULENCE", "RESTART", "ZONE_PRESSURE",
               "ZONE_RUNUP", "ZONE_Q", "ENVELOPE", "SENSOR_VELOCITY", "SENSOR_PRESSURE"}


def find_case_file(run_dir: str | Path) -> Path:
    """The case file of a run directory: the one the console log names, or
    else the only file whose parameter groups are those of a case."""
    d = Path(run_dir)
    console = d / "console.txt"
    if console.is_file():
        name = logs.read_console(console).case_file
        if name and (d / name).is_file():
            return d / name
    found = []
    for p in sorted(d.iterdir()):
        if not p.is_file() or p.stat().st_size > 1_000_000 or p.suffix in (".dat", ".mes"):
            continue
        try:
            _, groups = read_case(p)
        except (FormatError, UnicodeDecodeError):
            continue
        if CASE_GROUPS & set(groups) and "DOMAIN" not in groups:
            found.append(p)
    if len(found) != 1:
        raise FormatError(d, "cannot tell the case file (" +
                          (", ".join(p.name for p in found) or "none found") +
                          "); give it with --case")
    return found[0]


def last_face_index(faces: np.ndarray, lo: int, hi: int, bound: float) -> int:
    """The last index k in lo .. hi with faces[k] <= bound (faces 1-based as
    edges: faces[k] is the right face of column k); 0 when none."""
    idx = 0
    for k in range(lo, hi + 1):
        if faces[k] <= bound:
            idx = k
    return idx


class Run:
    def __init__(self, run_dir: str | Path, case_file: str | Path | None = None) -> None:
        self.dir = Path(run_dir)
        if not self.dir.is_dir():
            raise FormatError(self.dir, "is not a directory")
        self.case_file = Path(case_file) if case_file else find_case_file(self.dir)
        self.title, self.groups = read_case(self.case_file)

    def param(self, group: str, key: str, default: Any) -> Any:
        return get(self.groups, group, key, default)

    def path(self, *parts: str) -> Path:
        return self.dir.joinpath(*parts)

    @cached_property
    def mesh(self) -> Mesh:
        name = str(self.param("MESH", "MESH_NAME", "none")).strip()
        return read_mesh(self.path("Mesh.mes" if name.lower() == "none" else name))

    @cached_property
    def window(self) -> snapshots.Window:
        p = lambda k, d: int(self.param("OUTPUT", k, d))  # noqa: E731
        ieg, jeg = p("IEG", 0), p("JEG", 0)
        if ieg == 0:
            ieg = len(self.mesh.x)
        if jeg == 0:
            jeg = len(self.mesh.y)
        return snapshots.Window(p("IBG", 1), ieg, p("INTERX", 0), p("JBG", 1), jeg, p("INTERY", 0))

    def snapshot_kinds(self) -> list[str]:
        return [k for k in snapshots.KINDS if snapshots.snapshot_files(self.dir, k)]

    def snapshots(self, kind: str) -> snapshots.Snapshots:
        seq = bool(self.param("OUTPUT", "TOREAL4", False)) and kind == "vortex"
        stream = bool(self.param("OUTPUT", "WRITEBIN_OUTPUT", False))
        return snapshots.read_snapshots(self.dir, kind, self.window, stream, seq)

    # --- sensors -------------------------------------------------------
    def gauge_positions(self) -> list[float]:
        n = int(self.param("SENSOR_FREESURFACE", "NUM_FS_SENSOR", 0))
        return [float(v) for v in get_list(self.groups, "SENSOR_FREESURFACE", "XOUT_FS", n)]

    def gauges(self) -> dict[int, records.Gauge]:
        """{sensor number: Gauge} of the gauge files present."""
        stream = bool(self.param("SENSOR_FREESURFACE", "WRITEBIN_FS", False))
        return self._numbered("Sensor_freeSurface", "heig",
                              lambda p: records.read_gauge(p, stream).last_run())

    def profiles(self, kind: str) -> dict[int, records.Profile]:
        """kind "u", "v" or "p": {sensor number: Profile}."""
        directory, stem, key = {"u": ("Sensor_uHorizontal", "xu", "WRITEBIN_SENSOR"),
                                "v": ("Sensor_vVertical", "xv", "WRITEBIN_SENSOR"),
                                "p": ("Sensor_p", "p", "WRITEBIN_SENSORP")}[kind]
        group = "SENSOR_PRESSURE" if kind == "p" else "SENSOR_VELOCITY"
        stream = bool(self.param(group, key, False))
        return self._numbered(directory, stem,
                              lambda p: records.read_profile(p, self.mesh.jmax, stream))

    def _numbered(self, directory: str, stem: str,
                  reader: Callable[[Path], _R]) -> dict[int, _R]:
        d = self.path(directory)
        out = {}
        if d.is_dir():
            for p in d.iterdir():
                if p.name.startswith(stem) and p.name[len(stem):].isdigit():
                    out[int(p.name[len(stem):])] = reader(p)
        return dict(sorted(out.items()))

    def paddle(self) -> records.PaddleRecord | None:
        stream = bool(self.param("SENSOR_DYNAMICPADDLE", "WRITEBIN_DP", False))
        name = "heig_at_wave_paddle" + (".dat" if stream else "")
        p = self.path("DynamicPaddle", name)
        return records.read_paddle(p, stream) if p.is_file() else None

    # --- zones ---------------------------------------------------------
    def _zone_file(self, stem, key, group):
        stream = bool(self.param(group, key, False))
        p = self.path(stem + (".dat" if stream else ".out"))
        return (p, stream) if p.is_file() else (None, stream)

    def zone_pressure(self, side: str) -> records.ZonePressure | None:
        """side "left", "right", "bottom" or "top"; None when not written."""
        p, stream = self._zone_file("ZonePressure/Pressure_" + side, "WRITEBIN_ZONEPRESSURE",
                                    "ZONE_PRESSURE")
        return records.read_zone_pressure(p, stream=stream) if p else None

    def runup(self) -> records.RunUp | None:
        p, stream = self._zone_file("ZoneRunup/run-up", "WRITEBIN_ZONERUNUP", "ZONE_RUNUP")
        return records.read_runup(p, stream) if p else None

    def discharge(self) -> records.Discharge | None:
        p, stream = self._zone_file("ZoneQ/q", "WRITEBIN_ZONEQ", "ZONE_Q")
        return records.read_discharge(p, stream) if p else None

    def envelope_range(self) -> tuple[int, int, int, int]:
        """Cell range (i0, i1, j0, j1) of the envelope rectangle, located on
        the mesh as the solver locates it."""
        m = self.mesh
        xe, ye = m.xe, m.ye
        g = lambda k: float(self.param("ENVELOPE", k, 0.0))  # noqa: E731
        i0 = last_face_index(xe, 2, m.imax, g("X_ENV_INI_M"))
        i1 = last_face_index(xe, 2, m.imax, g("X_ENV_FIN_M"))
        j0 = last_face_index(ye, 2, m.jmax, g("Y_ENV_INI_M"))
        j1 = last_face_index(ye, 2, m.jmax, g("Y_ENV_FIN_M"))
        i0, j0 = max(i0, 1), max(j0, 1)
        return i0, min(i1, m.imax), j0, min(j1, m.jmax)

    def envelope(self) -> records.Envelope | None:
        if not self.path("Envelope").is_dir() or not self.param("ENVELOPE", "ENVELOPEON", False):
            return None
        stream = bool(self.param("ENVELOPE", "WRITEBIN_ENVELOPE", False))
        if not self.path("Envelope", "MWL" + (".dat" if stream else ".txt")).is_file():
            return None
        return records.read_envelope(self.path("Envelope"), *self.envelope_range(), stream)

    # --- logs ----------------------------------------------------------
    def run_log(self) -> RunLog | None:
        p = self.path("mesh_info.out")
        return logs.read_run_log(p) if p.is_file() else None

    def youngs_log(self) -> YoungsLog | None:
        p = self.path("Youngs.err")
        return logs.read_youngs_log(p) if p.is_file() else None

    def console(self) -> Console | None:
        p = self.path("console.txt")
        return logs.read_console(p) if p.is_file() else None


def column_heights(fraction: ArrayLike, dy: ArrayLike) -> np.ndarray:
    """Water column per column: sum over rows of fraction * row height.
    ``fraction`` is [row, column] over rows 1 .. len(dy)."""
    return np.asarray(fraction).T @ np.asarray(dy)
