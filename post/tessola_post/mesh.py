"""The mesh file ("Mesh.mes") and the face-position files.

Cell (i, j) of the solver, i = 1 .. imax along x and j = 1 .. jmax upward,
is element ``[j - 1, i - 1]`` of every matrix here. Column i spans
x(i-1) .. x(i) (``x`` holds the right faces), row j spans y(j-1) .. y(j);
columns 1 and imax and rows 1 and jmax are the fictitious boundary cells.
"""

from dataclasses import dataclass, field
from pathlib import Path

import numpy as np

from .errors import FormatError

# The solver closes a cut cell whose open fraction is below 0.1 (held in
# single precision).
CLOSED_BELOW = float(np.float32(0.1))


@dataclass
class Mesh:
    """Contents of a mesh file, with the cell geometry the solver derives."""

    path: Path
    title: str
    porous_model: int
    materials: np.ndarray  # (nmat, 5): porosity, alpha, beta, gamma, d50 of materials 2 ..
    x: np.ndarray  # x(1) .. x(nxfaces): right face of each column
    y: np.ndarray  # y(1) .. y(nyfaces): top face of each row
    AC: np.ndarray  # (jmax, imax) open fraction of the cell
    AR: np.ndarray  # open fraction of the right face
    AT: np.ndarray  # open fraction of the top face
    F: np.ndarray  # initial fluid fraction
    cellmask: np.ndarray  # bool
    matid: np.ndarray  # int: 1 clear fluid, 2 .. a porous material
    imax: int = field(init=False)
    jmax: int = field(init=False)

    def __post_init__(self):
        self.jmax, self.imax = self.AC.shape

    # Edges of the columns: xe[i] is the right face of column i (xe[0] the
    # left face of column 1), as the solver completes them: the fictitious
    # columns are as wide as their neighbours.
    @property
    def xe(self) -> np.ndarray:
        return _edges(self.x, self.imax)

    @property
    def ye(self) -> np.ndarray:
        return _edges(self.y, self.jmax)

    @property
    def xc(self) -> np.ndarray:
        e = self.xe
        return 0.5 * (e[:-1] + e[1:])

    @property
    def yc(self) -> np.ndarray:
        e = self.ye
        return 0.5 * (e[:-1] + e[1:])

    @property
    def dx(self) -> np.ndarray:
        return np.diff(self.xe)

    @property
    def dy(self) -> np.ndarray:
        return np.diff(self.ye)

    @property
    def porosity(self) -> np.ndarray:
        """Porosity of every cell from its material (1 in clear fluid)."""
        n = np.concatenate([[1.0, 1.0], self.materials[:, 0] if len(self.materials) else []])
        ids = np.clip(self.matid, 0, len(n) - 1)
        return n[ids]

    @property
    def open_fraction(self) -> np.ndarray:
        """AC with the cut cells the solver closes set to 0."""
        ac = self.AC.copy()
        ac[ac < CLOSED_BELOW] = 0.0
        return ac

    def initial_volume(self) -> float:
        """Fluid volume per unit width the solver starts from: only the
        interior cells the mesh file marks completely full hold water."""
        full = (self.F[1:-1, 1:-1] >= 1.0).astype(float)
        area = np.outer(self.dy[1:-1], self.dx[1:-1])
        return float(np.sum(full * area))

    def column_of(self, xpos: float) -> int:
        """The column i whose span holds xpos (x(i-1) <= xpos < x(i))."""
        return int(np.searchsorted(self.xe, xpos, side="right"))

    def row_of(self, ypos: float) -> int:
        return int(np.searchsorted(self.ye, ypos, side="right"))

    def row_with_top(self, ytop: float) -> int:
        """The row whose top face is nearest to ytop (records give the top
        face of a row, in single precision)."""
        return int(np.argmin(np.abs(self.ye - ytop)))


def _edges(faces, n):
    faces = np.asarray(faces, float)
    if len(faces) < n - 1 or n < 3:
        return np.arange(n + 1, dtype=float)
    e = np.empty(n + 1)
    e[1:n] = faces[: n - 1]
    e[0] = faces[0] - (faces[1] - faces[0])
    e[n] = faces[n - 2] + (faces[n - 2] - faces[n - 3])
    return e


class _Lines:
    """The mesh file's reading rules: each read takes the next line that is
    not empty; values are separated by blanks or commas."""

    def __init__(self, path, text):
        self.path = path
        self.lines = [ln for ln in text.splitlines() if ln.strip()]
        self.k = 0

    def next(self, what):
        if self.k >= len(self.lines):
            raise FormatError(self.path, f"ends before {what}")
        ln = self.lines[self.k]
        self.k += 1
        return ln

    def values(self, what, n=1):
        ln = self.next(what)
        parts = ln.replace(",", " ").split()
        if len(parts) < n:
            raise FormatError(self.path, f"line {self._lineno()}: {what}: expected {n} values")
        return parts[:n]

    def integer(self, what):
        v = self.values(what)[0]
        try:
            return int(v)
        except ValueError:
            raise FormatError(self.path, f"{what}: '{v}' is not an integer") from None

    def real(self, what):
        return _real(self.path, self.values(what)[0], what)

    def _lineno(self):
        return self.k

    def block(self, n, what):
        if self.k + n > len(self.lines):
            raise FormatError(self.path,
                              f"{what}: ends after {len(self.lines) - self.k} of {n} values")
        out = self.lines[self.k:self.k + n]
        self.k += n
        return out


def _real(path, text, what):
    try:
        return float(text.replace("D", "e").replace("d", "e"))
    except ValueError:
        raise FormatError(path, f"{what}: '{text}' is not a number") from None


def _first_values(path, lines, what):
    try:
        return np.array(lines, dtype=float)
    except ValueError:
        pass
    return np.array([_real(path, ln.replace(",", " ").split()[0], what) for ln in lines])


def _matrix(rd, name, kind, expect_shape=None):
    form = rd.values(f"the storage form of {name}")[0]
    rd.next(f"the header of {name}")
    ndim = rd.integer(f"the dimension count of {name}")
    rd.next(f"the header of {name}")
    dims = [rd.integer(f"dimension {d + 1} of {name}") for d in range(max(ndim, 0))]
    rd.next(f"the header of {name}")
    vtype = rd.values(f"the value type of {name}")[0]
    rd.next(f"the header of {name}")
    if form != "ASC" or ndim != 2 or vtype != kind:
        raise FormatError(rd.path, f"matrix {name}: header says {form}, {ndim} dimensions, "
                                   f"type {vtype}; expected ASC, 2, {kind}")
    nx, ny = dims
    if nx < 1 or ny < 1:
        raise FormatError(rd.path, f"matrix {name}: dimensions {nx} x {ny}")
    if expect_shape and (ny, nx) != expect_shape:
        raise FormatError(rd.path, f"matrix {name} is {nx} x {ny}, the others "
                                   f"{expect_shape[1]} x {expect_shape[0]}")
    lines = rd.block(nx * ny, f"matrix {name}")
    if kind == "R8":
        vals = _first_values(rd.path, lines, f"matrix {name}")
    elif kind == "I4":
        try:
            vals = np.array([int(ln.replace(",", " ").split()[0]) for ln in lines])
        except ValueError:
            raise FormatError(rd.path, f"matrix {name}: a value is not an integer") from None
    else:
        vals = np.array([ln.strip()[:1] == "1" for ln in lines])
    return vals.reshape(ny, nx)


def read_mesh(path: str | Path) -> Mesh:
    """Reads a mesh file. Raises FormatError naming the file when it is
    missing, malformed or shorter than its counts say."""
    path = Path(path)
    try:
        text = path.read_text(errors="replace")
    except OSError as e:
        raise FormatError(path, f"cannot be read ({e.strerror})") from None
    rd = _Lines(path, text)
    title = rd.next("the title").split()[0]
    porous_model = rd.integer("the porous model")
    nmat = rd.integer("the material count")
    if not 0 <= nmat <= 299:
        raise FormatError(path, f"material count {nmat} is outside 0 .. 299")
    mats = []
    for m in range(nmat):
        v = rd.values(f"material {m + 2}", 6)
        mats.append([_real(path, s, f"material {m + 2}") for s in v[1:]])
    rd.next("the x-faces label")
    nx = rd.integer("the x-face count")
    x = _first_values(path, rd.block(nx, "the x faces"), "the x faces") if nx > 0 else np.zeros(0)
    rd.next("the y-faces label")
    ny = rd.integer("the y-face count")
    y = _first_values(path, rd.block(ny, "the y faces"), "the y faces") if ny > 0 else np.zeros(0)
    rd.next("the matrices label")
    AC = _matrix(rd, "AC", "R8")
    AR = _matrix(rd, "AR", "R8", AC.shape)
    AT = _matrix(rd, "AT", "R8", AC.shape)
    F = _matrix(rd, "F", "R8", AC.shape)
    cellmask = _matrix(rd, "cellmask", "B1", AC.shape)
    matid = _matrix(rd, "matid", "I4", AC.shape)
    if AC.shape[1] < 3 or AC.shape[0] < 3:
        raise FormatError(path, "the mesh needs at least 3 x 3 cells")
    if len(x) < AC.shape[1] - 1 or len(y) < AC.shape[0] - 1:
        raise FormatError(path, f"{len(x)} x faces and {len(y)} y faces for "
                                f"{AC.shape[1]} x {AC.shape[0]} cells")
    return Mesh(path, title, porous_model, np.array(mats, float).reshape(-1, 5), x, y,
                AC, AR, AT, F, cellmask, matid)


def read_face_file(path: str | Path) -> np.ndarray:
    """"xc_info.out" or "yc_info.out": one face position per line."""
    path = Path(path)
    try:
        lines = [ln for ln in path.read_text().splitlines() if ln.strip()]
    except OSError as e:
        raise FormatError(path, f"cannot be read ({e.strerror})") from None
    return _first_values(path, lines, "a face position")
