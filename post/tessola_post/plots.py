"""Pictures of a run: the mesh, snapshot frames, gauge records, envelopes,
zone records. Every function writes PNG or SVG, chosen by the file name's
ending, and returns the path; ``figure_*`` functions return the figure for
further use."""

from __future__ import annotations

import io
from pathlib import Path
from typing import TYPE_CHECKING

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from matplotlib.axes import Axes  # noqa: E402
from matplotlib.colors import ListedColormap  # noqa: E402
from matplotlib.figure import Figure  # noqa: E402
from matplotlib.patches import Patch, Rectangle  # noqa: E402

from . import analysis  # noqa: E402
from .paraview import grid_of  # noqa: E402

if TYPE_CHECKING:
    from .mesh import Mesh
    from .records import ZonePressure
    from .run import Run

WATER = "#2b7bba"
SOLID = "#6b6b6b"
POROUS = "#c9a66b"

FIELD_LABELS = {
    "velocity": ("speed (m/s)", "viridis"),
    "pressure": ("pressure (Pa)", "coolwarm"),
    "k": ("turbulence velocity scale (m/s)", "magma"),
    "vorticity": ("vorticity (1/s)", "RdBu_r"),
}


def save(fig: Figure, path: str | Path, dpi: int = 110) -> Path:
    path = Path(path)
    fig.savefig(path, dpi=dpi, bbox_inches="tight")
    plt.close(fig)
    return path


def png_bytes(fig: Figure, dpi: int = 90) -> bytes:
    buf = io.BytesIO()
    fig.savefig(buf, format="png", dpi=dpi, bbox_inches="tight")
    plt.close(fig)
    return buf.getvalue()


def _aspect_size(mesh, width=9.0):
    xe, ye = mesh.xe[1:-1], mesh.ye[1:-1]
    ratio = (ye[-1] - ye[0]) / max(xe[-1] - xe[0], 1e-12)
    return width, min(max(width * ratio + 1.0, 2.5), 9.0)


def draw_structures(ax: Axes, mesh: Mesh) -> None:
    """Closed and cut cells in grey (darker the more closed), porous cells
    in sand colour, over the interior of the mesh."""
    xe, ye = mesh.xe, mesh.ye
    inner = (slice(1, mesh.jmax - 1), slice(1, mesh.imax - 1))
    X, Y = xe[1:mesh.imax], ye[1:mesh.jmax]
    por = np.ma.masked_where(mesh.matid[inner] <= 1, np.ones_like(mesh.AC[inner]))
    ax.pcolormesh(X, Y, por, cmap=ListedColormap([POROUS]), alpha=0.5, shading="flat",
                  zorder=2, rasterized=True)
    closed = 1.0 - mesh.open_fraction[inner]
    ax.pcolormesh(X, Y, np.ma.masked_where(closed <= 0.0, closed),
                  cmap=ListedColormap([SOLID]), alpha=None, shading="flat", zorder=3,
                  rasterized=True)
    ax.set_xlim(X[0], X[-1])
    ax.set_ylim(Y[0], Y[-1])
    ax.set_aspect("equal")
    ax.set_xlabel("x (m)")
    ax.set_ylabel("y (m)")


def figure_mesh(run: Run, show_grid: bool | None = None) -> Figure:
    """The flume: structures, porous zones, the initial water, the gauges
    and the zone rectangles."""
    m = run.mesh
    fig, ax = plt.subplots(figsize=_aspect_size(m))
    inner = (slice(1, m.jmax - 1), slice(1, m.imax - 1))
    X, Y = m.xe[1:m.imax], m.ye[1:m.jmax]
    water = np.ma.masked_where(m.F[inner] < 1.0, m.F[inner])
    ax.pcolormesh(X, Y, water, cmap=ListedColormap([WATER]), alpha=0.6, shading="flat",
                  zorder=1, rasterized=True)
    draw_structures(ax, m)
    if show_grid is None:
        show_grid = m.imax * m.jmax <= 6000
    if show_grid:
        ax.vlines(X, Y[0], Y[-1], color="k", lw=0.2, alpha=0.3, zorder=4)
        ax.hlines(Y, X[0], X[-1], color="k", lw=0.2, alpha=0.3, zorder=4)
    handles = [Patch(color=WATER, alpha=0.6, label="initial water"),
               Patch(color=SOLID, label="solid"), Patch(color=POROUS, label="porous")]
    for n, xg in enumerate(run.gauge_positions(), 1):
        ax.axvline(xg, color="crimson", lw=1, ls="--", zorder=5)
        ax.text(xg, Y[-1], f" G{n}", color="crimson", va="top", fontsize=8, zorder=6)
    if run.gauge_positions():
        handles.append(plt.Line2D([], [], color="crimson", ls="--", label="gauges"))
    zones = [("ZONE_PRESSURE", "ZONEPRESSUREON", "PRES", "pressure zone", "darkorange"),
             ("ZONE_RUNUP", "ZONERUNUPON", "RUN", "run-up zone", "purple"),
             ("ZONE_Q", "ZONEQON", "Q", "discharge zone", "green"),
             ("ENVELOPE", "ENVELOPEON", "ENV", "envelope", "black")]
    for group, on, key, label, colour in zones:
        if not run.param(group, on, False):
            continue
        g = lambda k: float(run.param(group, k, 0.0))  # noqa: E731
        x0, x1 = g(f"X_{key}_INI_M"), g(f"X_{key}_FIN_M")
        y0, y1 = g(f"Y_{key}_INI_M"), g(f"Y_{key}_FIN_M")
        ax.add_patch(Rectangle((x0, y0), x1 - x0, y1 - y0, fill=False, ec=colour, lw=1.2,
                               ls=":", zorder=6))
        handles.append(Patch(fill=False, ec=colour, ls=":", label=label))
    ax.legend(handles=handles, loc="upper center", bbox_to_anchor=(0.5, -0.18), ncol=4,
              fontsize=8, frameon=False)
    ax.set_title(f"{run.title}: {m.imax - 2} x {m.jmax - 2} cells")
    return fig


class FrameRenderer:
    """Draws snapshot frames of the free surface on one reused figure, so
    that an animation costs one redraw per frame."""

    def __init__(self, run, field=None, vmax=None):
        self.run = run
        self.field = field
        self.vof = run.snapshots("vof")
        if len(self.vof.t) == 0:
            raise ValueError(f"{run.dir}: no VOF snapshots (WRITE_VOF in OUTPUT)")
        self.cols, self.rows, self.xe, self.ye = grid_of(run)
        self.extra = None
        if field == "velocity":
            self.u, self.w = run.snapshots("u"), run.snapshots("w")
            if len(self.u.t) == 0 and len(self.w.t) == 0:
                raise ValueError(f"{run.dir}: no velocity snapshots (WRITE_U, WRITE_W)")
        elif field:
            kind = {"vorticity": "vortex"}.get(field, field)
            self.extra = run.snapshots(kind)
            if len(self.extra.t) == 0:
                raise ValueError(f"{run.dir}: no {field} snapshots")
        m = run.mesh
        self.fig, self.ax = plt.subplots(figsize=_aspect_size(m))
        self.ax.set_facecolor("white")
        xc = 0.5 * (self.xe[:-1] + self.xe[1:])
        yc = 0.5 * (self.ye[:-1] + self.ye[1:])
        self.xc, self.yc = xc, yc
        zero = np.zeros((len(self.rows), len(self.cols)))
        if field:
            label, cmap = FIELD_LABELS[field]
            self.mesh_art = self.ax.pcolormesh(self.xe, self.ye, np.ma.masked_all(zero.shape),
                                               cmap=cmap, shading="flat", zorder=1,
                                               rasterized=True)
            self.vmax = vmax
            self.fig.colorbar(self.mesh_art, ax=self.ax, label=label, fraction=0.03, pad=0.02)
        else:
            self.mesh_art = self.ax.pcolormesh(self.xe, self.ye, zero, cmap="Blues", vmin=0,
                                               vmax=1.25, shading="flat", zorder=1,
                                               rasterized=True)
        draw_structures(self.ax, m)
        self.contour = None
        self.title = self.ax.set_title("")

    def _values(self, snaps, t):
        k = np.nonzero(snaps.t == t)[0]
        k = k[0] if len(k) else snaps.at(t)
        return snaps.values[k][self.rows - 1][:, : len(self.cols)]

    def draw(self, index: int) -> Figure:
        t = self.vof.t[index]
        F = self._values(self.vof, t)
        if self.field is None:
            self.mesh_art.set_array(F.ravel())
        else:
            if self.field == "velocity":
                u = self._values(self.u, t) if len(self.u.t) else 0 * F
                w = self._values(self.w, t) if len(self.w.t) else 0 * F
                v = np.hypot(u, w)
            else:
                v = self._values(self.extra, t)
            v = np.ma.masked_where(F < 0.5, v)
            self.mesh_art.set_array(v.ravel())
            if self.vmax is None:
                lim = float(np.max(np.abs(v))) if v.count() else 1.0
                lo = -lim if self.field in ("vorticity", "pressure") and np.min(v) < 0 else 0.0
                self.mesh_art.set_clim(lo, lim or 1.0)
            else:
                self.mesh_art.set_clim(-self.vmax if self.field == "vorticity" else 0, self.vmax)
        if self.contour is not None:
            for c in self.contour.collections:
                c.remove()
        self.contour = None
        if 0.0 < 0.5 < F.max() and F.min() < 0.5:
            self.contour = self.ax.contour(self.xc, self.yc, F, levels=[0.5], colors=WATER,
                                           linewidths=1.4, zorder=4)
        self.title.set_text(f"{self.run.title}   t = {t:.3f} s")
        return self.fig


def figure_gauges(run: Run, still_depth: float | None = None) -> Figure:
    """Surface elevation at every gauge over time (one panel each)."""
    gauges = run.gauges()
    if not gauges:
        raise ValueError(f"{run.dir}: no gauge records (SENSOR_FREESURFACEON)")
    pos = run.gauge_positions()
    fig, axes = plt.subplots(len(gauges), 1, figsize=(8, 1.6 + 1.5 * len(gauges)), sharex=True,
                             squeeze=False)
    for ax, (n, g) in zip(axes[:, 0], gauges.items()):
        ax.plot(g.t, g.h, color=WATER, lw=1.2)
        where = f" at x = {pos[n - 1]:g} m" if n - 1 < len(pos) else ""
        ax.set_ylabel("h (m)")
        ax.set_title(f"gauge {n}{where}", fontsize=9, loc="left")
        ax.grid(alpha=0.3)
    axes[-1, 0].set_xlabel("t (s)")
    fig.suptitle(f"{run.title}: water column at the gauges")
    fig.tight_layout()
    return fig


def figure_gauge_elevations(run: Run, still_depth: float | None = None) -> Figure:
    """Elevation above the still-water level, all gauges in one panel."""
    fig, ax = plt.subplots(figsize=(8, 3.2))
    for n, g in run.gauges().items():
        ax.plot(g.t, analysis.elevation(g.h, still_depth), lw=1, label=f"gauge {n}")
    ax.set_xlabel("t (s)")
    ax.set_ylabel("elevation (m)")
    ax.grid(alpha=0.3)
    ax.legend(fontsize=8)
    return fig


def figure_envelope(run: Run) -> Figure:
    """Highest, lowest and mean water level along the flume over the
    envelope rectangle: per column, the sum of the fraction times the row
    height, added to the bottom of the rectangle."""
    env = run.envelope()
    if env is None:
        raise ValueError(f"{run.dir}: no envelope (ENVELOPEON)")
    m = run.mesh
    dy = m.dy[env.j0 - 1:env.j1]
    base = m.ye[env.j0 - 1]
    xc = m.xc[env.i0 - 1:env.i1]
    fig, ax = plt.subplots(figsize=(8, 3.2))
    for arr, label, style in ((env.upper, "highest", "-"), (env.mean, "mean", "-"),
                              (env.lower, "lowest", "--")):
        ax.plot(xc, base + dy @ arr, style, label=label, lw=1.2)
    ax.set_xlabel("x (m)")
    ax.set_ylabel("water level (m)")
    ax.set_title(f"{run.title}: envelope and mean water level")
    ax.grid(alpha=0.3)
    ax.legend(fontsize=8)
    return fig


def zone_force(run: Run, zp: ZonePressure, sign: int) -> np.ndarray:
    """Horizontal force per unit width on the faces of a zone-pressure file:
    the sum of each entry's pressure times its row height."""
    m = run.mesh
    if zp.y is None:
        raise ValueError(f"{zp.path}: no header, so the rows of the entries are unknown")
    rows = np.array([m.row_with_top(y) for y in zp.y], int)
    dy = m.dy[rows - 1] if len(rows) else np.zeros(0)
    return sign * (zp.p @ dy)


def figure_zone_pressure(run: Run) -> Figure:
    found = [(s, run.zone_pressure(s)) for s in ("left", "right")]
    sides = [(s, z) for s, z in found if z is not None and z.p.shape[1] > 0]
    if not sides:
        raise ValueError(f"{run.dir}: no pressures on left or right obstacle faces")
    fig, (a1, a2) = plt.subplots(2, 1, figsize=(8, 5.5), sharex=True)
    for side, z in sides:
        force = zone_force(run, z, 1 if side == "left" else -1)  # refuses a file without y
        y = z.y if z.y is not None else np.zeros(0)
        order = np.argsort(y)
        pick = order[np.linspace(0, len(order) - 1, min(5, len(order))).astype(int)]
        for k in pick:
            a1.plot(z.t, z.p[:, k], lw=1, label=f"{side} face, y = {y[k]:.3g} m")
        a2.plot(z.t, force, lw=1.3, label=f"{side} faces")
    a1.set_ylabel("pressure (Pa)")
    a1.legend(fontsize=7, ncol=2)
    a1.grid(alpha=0.3)
    a1.set_title(f"{run.title}: pressure on obstacle faces", fontsize=10)
    a2.set_ylabel("horizontal force (N/m)")
    a2.set_xlabel("t (s)")
    a2.legend(fontsize=8)
    a2.grid(alpha=0.3)
    fig.tight_layout()
    return fig


def figure_runup(run: Run) -> Figure:
    """Run-up: the highest wet run-up cell (fraction at least 0.5) over time."""
    ru = run.runup()
    if ru is None or ru.fraction.shape[1] == 0:
        raise ValueError(f"{run.dir}: no run-up record (ZONERUNUPON)")
    wet = ru.fraction >= 0.5
    level = np.where(wet.any(axis=1), np.max(np.where(wet, ru.y[None, :], -np.inf), axis=1),
                     np.nan)
    fig, ax = plt.subplots(figsize=(8, 3))
    ax.plot(ru.t, level, lw=1.3, color="purple")
    ax.set_xlabel("t (s)")
    ax.set_ylabel("top of highest wet cell (m)")
    ax.set_title(f"{run.title}: run-up", fontsize=10)
    ax.grid(alpha=0.3)
    return fig


def figure_discharge(run: Run) -> Figure:
    q = run.discharge()
    if q is None:
        raise ValueError(f"{run.dir}: no discharge record (ZONEQON)")
    m = run.mesh
    j0 = m.row_with_top(q.face_y[0])
    dy = m.dy[j0 - 1:j0 - 1 + q.cells_per_column]
    Q = q.discharge(dy)
    fig, ax = plt.subplots(figsize=(8, 3))
    for c, x in enumerate(q.column_x()):
        ax.plot(q.t, Q[:, c], lw=1, label=f"x = {x:.4g} m")
    ax.set_xlabel("t (s)")
    ax.set_ylabel("discharge (m$^2$/s)")
    ax.set_title(f"{run.title}: discharge through the column faces", fontsize=10)
    ax.legend(fontsize=7, ncol=3)
    ax.grid(alpha=0.3)
    return fig
