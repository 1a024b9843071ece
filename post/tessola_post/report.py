"""The run report: one self-contained HTML page (pictures embedded, no
outside files) with the case summary, the mesh, the animation, the gauges
and their wave statistics, and the zone results.

Every text taken from the run's files is escaped before it goes into the
page."""

import base64
import datetime
import html
import time
from collections.abc import Callable, Iterable, Sequence
from pathlib import Path
from typing import Any, TypeVar

import numpy as np

from . import analysis, plots
from .animation import player_html, render_frames
from .codes import SIDES
from .errors import FormatError
from .records import Gauge
from .run import Run
from .snapshots import Snapshots

_T = TypeVar("_T")

CSS = """
body { font-family: DejaVu Sans, Helvetica, Arial, sans-serif; margin: 0 auto; max-width: 1100px;
       padding: 1em 2em; color: #222; }
h1 { font-size: 1.6em; margin-bottom: 0.2em; }
h2 { border-bottom: 1px solid #ccc; margin-top: 1.6em; }
table { border-collapse: collapse; margin: 0.5em 0; font-size: 0.92em; }
td, th { border: 1px solid #ccc; padding: 0.25em 0.6em; text-align: left; }
th { background: #f0f4f8; } td.num { text-align: right; font-variant-numeric: tabular-nums; }
img { max-width: 100%; } .note { color: #555; font-size: 0.9em; }
.warn { color: #8a4b00; } .player .controls { margin: 0.3em 0; }
.player input[type=range] { width: 60%; vertical-align: middle; }
"""


def esc(v: object) -> str:
    return html.escape(str(v), quote=True)


def fmt(v: float | None, digits: int = 4) -> str:
    if v is None:
        return "—"
    if isinstance(v, (int, np.integer)):
        return str(int(v))
    if not np.isfinite(v):
        return "—"
    return f"{v:.{digits}g}"


def img(png: bytes, alt: str) -> str:
    return (f'<img alt="{esc(alt)}" src="data:image/png;base64,'
            f'{base64.b64encode(png).decode("ascii")}">')


def table(rows: Iterable[Sequence[Any]], header: Sequence[str] | None = None,
          numeric_from: int = 1) -> str:
    out = ["<table>"]
    if header:
        out.append("<tr>" + "".join(f"<th>{esc(h)}</th>" for h in header) + "</tr>")
    for r in rows:
        cells = []
        for k, c in enumerate(r):
            cls = ' class="num"' if header and k >= numeric_from else ""
            cells.append(f"<td{cls}>{esc(c)}</td>")
        out.append("<tr>" + "".join(cells) + "</tr>")
    out.append("</table>")
    return "\n".join(out)


def fluid_volume(run: Run, F: np.ndarray) -> float | None:
    """Fluid volume per unit width of a VOF snapshot over the interior cells,
    each cell weighted by its porosity (porous cells) or open fraction, as
    the run's own volume check does; None when the snapshot window does not
    cover every interior cell."""
    m = run.mesh
    w = run.window
    if w.interx > 1 or w.intery > 1 or w.columns[0] > 2 or w.rows[0] > 2 or \
            w.columns[-1] < m.imax - 1 or w.rows[-1] < m.jmax - 1:
        return None
    # Snapshot rows are indexed by row number (rows outside the window hold 0), columns by
    # their place among the sampled ones.
    i0 = w.columns[0]
    Fi = F[1:m.jmax - 1, 2 - i0:m.imax - i0]
    weight = np.where((m.matid != 1) & (m.porous_model != 0), m.porosity, m.open_fraction)
    weight = weight[1:m.jmax - 1, 1:m.imax - 1]
    # Nearly closed cells are written as the fluid they hold (F times AC).
    ac = m.open_fraction[1:m.jmax - 1, 1:m.imax - 1]
    Fcell = np.where(ac >= np.float32(1e-5), Fi, np.divide(Fi, ac, out=np.zeros_like(Fi),
                                                           where=ac > 0))
    area = np.outer(m.dy[1:-1], m.dx[1:-1])
    return float(np.sum(Fcell * weight * area))


class Report:
    def __init__(self, run: Run) -> None:
        self.run = run
        self.parts: list[str] = []
        self.notes: list[str] = []
        self.vof: Snapshots | None = None

    def section(self, title: str, body: str) -> None:
        self.parts.append(f"<h2>{esc(title)}</h2>\n{body}")

    def attempt(self, what: str, fn: Callable[[], _T]) -> _T | None:
        """Runs one part; a part that cannot be made says why on the page."""
        try:
            return fn()
        except (FormatError, ValueError, OSError) as e:
            self.notes.append(f"{what}: {e}")
            return None

    # ------------------------------------------------------------------
    def summary(self) -> None:
        run = self.run
        m = run.mesh
        rows = [("case file", run.case_file.name), ("title", run.title),
                ("mesh file", m.path.name),
                ("cells", f"{m.imax - 2} x {m.jmax - 2} interior ({(m.imax - 2) * (m.jmax - 2)})"),
                ("domain", f"x {m.xe[1]:.4g} .. {m.xe[-2]:.4g} m, "
                           f"y {m.ye[1]:.4g} .. {m.ye[-2]:.4g} m"),
                ("cell sizes", f"dx {m.dx[1:-1].min():.4g} .. {m.dx[1:-1].max():.4g} m, "
                               f"dy {m.dy[1:-1].min():.4g} .. {m.dy[1:-1].max():.4g} m"),
                ("porous materials", str(len(m.materials)))]
        sides = []
        for key, name in (("KL", "left"), ("KR", "right"), ("KB", "bottom"), ("KT", "top")):
            code = int(run.param("NUMERIC_PARAMETER", key, 1))
            sides.append(f"{name}: {SIDES.get(code, f'code {code}')}")
        rows.append(("boundaries", "; ".join(sides)))
        if "WAVE_PARAMETER" in run.groups:
            wp = run.groups["WAVE_PARAMETER"]
            rows.append(("waves", ", ".join(f"{k} = {v}" for k, v in wp.items()) or "defaults"))
        else:
            rows.append(("waves", "no wave generation in this case"))
        twfin = run.param("NUMERIC_PARAMETER", "TWFIN", None)
        con = run.console()
        log = self.attempt("run log", run.run_log)
        if con and con.final_time is not None:
            rows.append(("simulated time", f"{con.final_time:.4g} s of {fmt(twfin)} s"))
            rows.append(("cycles", f"{con.steps}"))
            rows.append(("CPU time", f"{con.cpu_seconds:.3g} s" if con.cpu_seconds else "—"))
            rows.append(("ended", "normally" if con.normal_end else "NOT normally"))
        elif log is not None and len(log.t):
            rows.append(("simulated time", f"{log.t[-1]:.4g} s of {fmt(twfin)} s "
                                           "(from the run log; no console log)"))
            rows.append(("cycles", f"{int(log.ncyc[-1])}"))
        if log is not None and len(log.delt) > 1:
            rows.append(("time step", f"{np.nanmin(log.delt[1:]):.3g} .. "
                                      f"{np.nanmax(log.delt[1:]):.3g} s"))
        rows.extend(self.volume_rows())
        warnings = []
        if log is not None:
            warnings += log.messages
        if con is not None:
            warnings += [w for w in con.warnings if "namelist not found" not in w]
            missing = [w.split()[1] for w in con.warnings if "namelist not found" in w]
            if missing:
                rows.append(("groups left at defaults", ", ".join(missing)))
        yl = self.attempt("reconstruction log", run.youngs_log)
        if yl is not None:
            if yl.clipping_warnings:
                warnings.append(f"{yl.clipping_warnings} VOF clipping warnings in Youngs.err")
            if yl.reconstruction_failures:
                warnings.append(f"{yl.reconstruction_failures} interface reconstruction failures "
                                "in Youngs.err")
        body = table(rows)
        if warnings:
            shown = warnings[:20]
            body += "<p class='warn'>Warnings of the run:</p><ul>" + "".join(
                f"<li class='warn'>{esc(w)}</li>" for w in shown) + "</ul>"
            if len(warnings) > 20:
                body += f"<p class='note'>… and {len(warnings) - 20} more.</p>"
        else:
            body += "<p>No warnings in the run log.</p>"
        self.section("Case", body)

    def volume_rows(self) -> list[tuple[str, str]]:
        run = self.run
        rows = []
        yl = self.attempt("reconstruction log", run.youngs_log)
        if yl is not None:
            rows.append(("initial fluid volume", f"{yl.initial_volume:.6g} m²"))
            if len(yl.advection_error):
                rows.append(("VOF clipping error", f"{yl.advection_error[-1]:.3g} m² "
                             f"({100 * yl.advection_error[-1] / yl.initial_volume:.3g} %)"
                             if yl.initial_volume else f"{yl.advection_error[-1]:.3g} m²"))
        vof = self.vof
        if vof is not None and len(vof.t) >= 1:
            v0 = fluid_volume(run, vof.values[0])
            v1 = fluid_volume(run, vof.values[-1])
            if v0 and v1 is not None:
                rows.append(("volume balance", f"{v0:.6g} m² at t = {vof.t[0]:.3g} s, "
                             f"{v1:.6g} m² at t = {vof.t[-1]:.3g} s "
                             f"({100 * (v1 - v0) / v0:+.3g} %)"))
        return rows

    def mesh_picture(self) -> None:
        png = plots.png_bytes(plots.figure_mesh(self.run), dpi=100)
        self.section("Mesh", img(png, "the mesh with its structures, water, gauges and zones"))

    def animation(self) -> None:
        if self.vof is None or len(self.vof.t) == 0:
            self.notes.append("animation: no VOF snapshots (WRITE_VOF)")
            return
        frames, times = render_frames(self.run, dpi=80)
        self.section("Free surface", player_html(frames, times) +
                     f"<p class='note'>{len(frames)} of {len(self.vof.t)} snapshots; the blue "
                     "line is the fraction 0.5.</p>")

    def gauges(self) -> None:
        run = self.run
        gauges = self.attempt("gauges", run.gauges)
        if not gauges:
            return
        body = img(plots.png_bytes(plots.figure_gauges(run), dpi=90), "water column at the gauges")
        body += img(plots.png_bytes(plots.figure_gauge_elevations(run), dpi=90),
                    "elevation at the gauges")
        pos = run.gauge_positions()
        rows = []
        for n, g in gauges.items():
            eta = analysis.elevation(g.h)
            if len(g.t) < 4:
                continue
            s = analysis.wave_stats(g.t, eta)
            rows.append([f"{n}", fmt(pos[n - 1]) if n - 1 < len(pos) else "—", fmt(g.h[0]),
                         s.n_waves, fmt(s.H_13), fmt(s.H_max), fmt(s.T_mean), fmt(s.Hm0),
                         fmt(s.Tp), fmt(s.mean_level), fmt(float(np.max(eta))),
                         fmt(float(np.min(eta)))])
        body += table(rows, ["gauge", "x (m)", "h at start (m)", "waves", "H1/3 (m)",
                             "Hmax (m)", "T mean (s)", "Hm0 (m)", "Tp (s)", "mean level (m)",
                             "highest (m)", "lowest (m)"])
        body += ("<p class='note'>Elevations are the water column minus its first record. "
                 "Heights and periods by zero-up-crossing about the mean; Hm0 and Tp from the "
                 "Welch spectrum. For a run without waves (a dam break) these describe the "
                 "passing surge, not a sea state.</p>")
        if "WAVE_PARAMETER" in run.groups and len(gauges) >= 2:
            body += self.reflection(gauges, pos)
        self.section("Gauges", body)

    def reflection(self, gauges: dict[int, Gauge], pos: list[float]) -> str:
        nums = list(gauges)[:3]
        t = gauges[nums[0]].t
        etas = [np.interp(t, gauges[n].t, analysis.elevation(gauges[n].h)) for n in nums]
        depth = float(gauges[nums[0]].h[0])
        r = analysis.separate(t, etas, [pos[n - 1] for n in nums], depth)
        return table([("gauges", ", ".join(map(str, nums))), ("depth", fmt(depth)),
                      ("Hm0 incident", fmt(r.Hm0_incident)),
                      ("Hm0 reflected", fmt(r.Hm0_reflected)),
                      ("reflection coefficient", fmt(r.Kr, 3))])

    def zones(self) -> None:
        run = self.run
        body = []
        for what, fn in (("pressure on obstacle faces", plots.figure_zone_pressure),
                         ("run-up", plots.figure_runup),
                         ("discharge", plots.figure_discharge),
                         ("envelope", plots.figure_envelope)):
            group_on = {"pressure on obstacle faces": ("ZONE_PRESSURE", "ZONEPRESSUREON"),
                        "run-up": ("ZONE_RUNUP", "ZONERUNUPON"),
                        "discharge": ("ZONE_Q", "ZONEQON"),
                        "envelope": ("ENVELOPE", "ENVELOPEON")}[what]
            if not run.param(*group_on, False):
                continue
            fig = self.attempt(what, lambda: fn(run))
            if fig is not None:
                body.append(img(plots.png_bytes(fig, dpi=90), what))
        if body:
            self.section("Zones", "\n".join(body) +
                         "<p class='note'>The force is the sum of the pressures of a face's "
                         "cells times their heights, per metre of flume width; positive "
                         "towards +x.</p>")

    # ------------------------------------------------------------------
    def build(self) -> str:
        run = self.run
        self.vof = self.attempt("VOF snapshots", lambda: run.snapshots("vof"))
        for part in (self.summary, self.mesh_picture, self.animation, self.gauges, self.zones):
            self.attempt(part.__name__, part)
        notes = ""
        if self.notes:
            notes = "<h2>Not shown</h2><ul>" + "".join(
                f"<li class='note'>{esc(n)}</li>" for n in self.notes) + "</ul>"
        made = datetime.datetime.now().strftime("%Y-%m-%d %H:%M")
        return (
            "<!DOCTYPE html>\n<html lang='en'><head><meta charset='utf-8'>"
            f"<title>{esc(run.title)} — TESSOLA run report</title>"
            f"<style>{CSS}</style></head><body>\n"
            f"<h1>{esc(run.title)}</h1><p class='note'>TESSOLA run report of "
            f"{esc(run.dir.resolve())}, made {esc(made)}.</p>\n"
            + "\n".join(self.parts) + notes + "\n</body></html>\n")


def write_report(run_dir: str | Path, case_file: str | Path | None = None,
                 out_dir: str | Path | None = None) -> tuple[Path, float]:
    """Writes RUN_DIR/report/index.html (or OUT_DIR/index.html); returns
    (path, seconds taken)."""
    t0 = time.perf_counter()
    run = Run(run_dir, case_file)
    page = Report(run).build()
    out = Path(out_dir) if out_dir else run.dir / "report"
    out.mkdir(parents=True, exist_ok=True)
    path = out / "index.html"
    tmp = out / "index.html.tmp"
    tmp.write_text(page, encoding="utf-8")
    tmp.replace(path)
    return path, time.perf_counter() - t0
