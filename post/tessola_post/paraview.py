"""Snapshots as VTK XML rectilinear grids (".vtr") with a ".pvd" time
collection, for ParaView or any VTK reader.

Each sampled cell of the output window is one VTK cell. With a thinned
window (INTERX or INTERY above 1) a VTK cell spans the block of mesh cells
its sampled cell stands for, from the sampled cell to the next sampled one.
"""

from __future__ import annotations

import base64
from collections.abc import Mapping
from pathlib import Path
from typing import TYPE_CHECKING
from xml.sax.saxutils import quoteattr

import numpy as np
from numpy.typing import ArrayLike

if TYPE_CHECKING:
    from .run import Run


def _encode(array, dtype="<f4"):
    raw = np.ascontiguousarray(array, dtype=dtype).tobytes()
    return base64.b64encode(np.uint32(len(raw)).astype("<u4").tobytes() + raw).decode("ascii")


def block_edges(edges: np.ndarray, first_index_set: ArrayLike, last: int,
                count: int) -> np.ndarray:
    """Edges of the VTK cells along one axis: sampled indices ``idx`` of the
    mesh (1-based) up to ``last``; ``edges[i]`` is the far face of cell i."""
    idx = np.asarray(first_index_set)
    out = np.empty(len(idx) + 1)
    out[:-1] = edges[idx - 1]
    out[-1] = edges[min(last, count)]
    return out


def grid_of(run: Run) -> tuple[np.ndarray, np.ndarray, np.ndarray, np.ndarray]:
    """Sampled columns and rows inside the mesh and the VTK cell edges."""
    m = run.mesh
    w = run.window
    cols = w.columns[w.columns <= m.imax]
    rows = w.rows[w.rows <= m.jmax]
    xe = block_edges(m.xe, cols, w.ieg, m.imax)
    ye = block_edges(m.ye, rows, w.jeg, m.jmax)
    return cols, rows, xe, ye


def write_vtr(path: str | Path, xe: np.ndarray, ye: np.ndarray,
              cell_data: Mapping[str, ArrayLike]) -> None:
    """One rectilinear grid; ``cell_data`` maps a name to [row, col] values
    or to [row, col, 3] vectors."""
    nx, ny = len(xe) - 1, len(ye) - 1
    parts = [
        '<?xml version="1.0"?>\n',
        '<VTKFile type="RectilinearGrid" version="0.1" byte_order="LittleEndian" '
        'header_type="UInt32">\n',
        f'<RectilinearGrid WholeExtent="0 {nx} 0 {ny} 0 0">\n',
        f'<Piece Extent="0 {nx} 0 {ny} 0 0">\n<CellData>\n',
    ]
    for name, values in cell_data.items():
        v = np.asarray(values)
        ncomp = 3 if v.ndim == 3 else 1
        parts.append(f'<DataArray type="Float32" Name={quoteattr(name)} '
                     f'NumberOfComponents="{ncomp}" format="binary">\n')
        parts.append(_encode(v.reshape(-1)) + "\n</DataArray>\n")
    parts.append("</CellData>\n<Coordinates>\n")
    for name, c in (("x", xe), ("y", ye), ("z", np.zeros(1))):
        parts.append(f'<DataArray type="Float64" Name="{name}" format="binary">\n'
                     f"{_encode(c, '<f8')}\n</DataArray>\n")
    parts.append("</Coordinates>\n</Piece>\n</RectilinearGrid>\n</VTKFile>\n")
    Path(path).write_text("".join(parts))


NAMES = {"vof": "fraction", "pressure": "pressure", "k": "k", "vortex": "vorticity"}


def write_run(run: Run, out_dir: str | Path | None = None) -> Path:
    """Writes every snapshot of the run as ``fields_NNNN.vtr`` and the
    collection ``fields.pvd``; returns the path of the collection."""
    out = Path(out_dir) if out_dir else run.dir / "vtk"
    out.mkdir(parents=True, exist_ok=True)
    cols, rows, xe, ye = grid_of(run)
    kinds = {k: run.snapshots(k) for k in run.snapshot_kinds()}
    if not kinds:
        raise ValueError(f"{run.dir}: no snapshots (WRITEON and a WRITE_ key in OUTPUT)")
    times = sorted({float(t) for s in kinds.values() for t in s.t})
    m = run.mesh
    sel = np.ix_(rows - 1, cols - 1)
    static = {"open_fraction": m.open_fraction[sel], "porosity": m.porosity[sel]}
    ncol = len(cols)

    def field(kind, t):
        s = kinds.get(kind)
        if s is None:
            return None
        k = np.nonzero(s.t == t)[0]
        if len(k) == 0:
            return None
        return s.values[k[0]][rows - 1][:, :ncol]

    entries = []
    for n, t in enumerate(times):
        data = {}
        for kind, name in NAMES.items():
            v = field(kind, t)
            if v is not None:
                data[name] = v
        u, w = field("u", t), field("w", t)
        if u is not None or w is not None:
            zero = np.zeros((len(rows), ncol))
            data["velocity"] = np.stack([zero if u is None else u, zero if w is None else w,
                                         zero], axis=-1)
        data.update(static)
        name = f"fields_{n:04d}.vtr"
        write_vtr(out / name, xe, ye, data)
        entries.append((t, name))
    lines = ['<?xml version="1.0"?>\n<VTKFile type="Collection" version="0.1">\n<Collection>\n']
    for t, name in entries:
        lines.append(f'<DataSet timestep="{t!r}" part="0" file={quoteattr(name)}/>\n')
    lines.append("</Collection>\n</VTKFile>\n")
    pvd = out / "fields.pvd"
    pvd.write_text("".join(lines))
    return pvd
