"""The validation suite: runs a case of validation/ at its coarse or full
resolutions, compares it with its reference data, and writes its figures.

A case directory holds its flume description (mesh.nml), its case file
(case.nml), optionally a waves description (waves.nml), its reference data
with their source (reference.txt) and check.py, which says

    LEVELS = {"coarse": [...], "full": [...]}   # cell-size factors of mesh.nml
    def evaluate(ctx): ...                       # -> Verdict

`evaluate` runs the levels through ``ctx.run(factor)`` (tessola-mesh,
tessola-waves, tessola in a fresh directory), measures, and returns the
verdict with a plot against the reference and a plot of the error.
"""

import html
import importlib.util
import json
import os
import re
import shutil
import subprocess
import time
from collections.abc import Callable
from dataclasses import asdict, dataclass, field
from pathlib import Path
from types import ModuleType
from typing import Any

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.figure import Figure  # noqa: E402

from . import namelist  # noqa: E402
from .run import Run  # noqa: E402

G = 9.81


@dataclass
class Verdict:
    """One case's outcome. `figure` is compared with `acceptance` by `sense`
    ("<=": the figure must not exceed it, ">=": must reach it)."""

    case: str
    figure_name: str
    figure: float
    acceptance: float
    sense: str = "<="
    reported: dict = field(default_factory=dict)  # further figures, reported only
    notes: str = ""
    seconds: float = 0.0
    level: str = ""

    @property
    def passed(self) -> bool:
        if self.figure != self.figure:  # NaN: nothing measured
            return False
        if self.sense == "<=":
            return self.figure <= self.acceptance
        return self.figure >= self.acceptance

    def line(self) -> str:
        word = "PASS" if self.passed else "FAIL"
        return (f"{self.case}: {self.figure_name} = {self.figure:.4g} "
                f"(acceptance {self.sense} {self.acceptance:g}) {word}")


def scale_cells(text: str, factor: float) -> str:
    """The description with the values of every DX and DY multiplied by factor (comments and
    the rest of the text as written)."""
    edits = [(a, [f"{float(v) * factor!r}" for v in a.values()])
             for g in namelist.parse(text) for a in g.assignments if a.key in ("DX", "DY")]
    return namelist.rewrite(text, edits)


def set_key(text: str, key: str, value: object) -> str:
    """The text with the values of every ``KEY = ...`` replaced by `value` (the key must be
    assigned, in any group); comments and the rest of the text stay as written."""
    edits = [(a, [str(value)]) for g in namelist.parse(text) for a in g.assignments
             if a.key == key.upper() and a.index is None]
    if not edits:
        raise ValueError(f"{key} is not in the text")
    return namelist.rewrite(text, edits)


def bin_dir() -> Path:
    d = os.environ.get("TESSOLA_BIN_DIR")
    if d:
        return Path(d)
    return Path(__file__).resolve().parents[2] / "build"


class Context:
    """What a case's check sees: its directory, the levels to run, a place
    to run them, and the figures it leaves."""

    def __init__(self, case_dir: str | Path, work_dir: str | Path, level: str,
                 factors: list[float] | None = None, reuse: bool = False) -> None:
        self.case_dir = Path(case_dir).resolve()
        self.only = factors
        self.reuse = reuse
        self.name = self.case_dir.name
        self.work_dir = Path(work_dir).resolve()
        self.level = level
        self.figures: dict[str, Figure] = {}
        self.run_seconds = 0.0

    def factors(self, levels: dict[str, list[float]]) -> list[float]:
        """The cell-size factors to run: those of the level, or only the
        ones asked for (a partial run)."""
        if self.only:
            return [f for f in levels[self.level] if f in self.only]
        return levels[self.level]

    def text(self, name: str | Path) -> str:
        return (self.case_dir / name).read_text()

    def reference(self, name: str = "reference.txt") -> dict[str, list[list[float]]]:
        """Blocks of numbers of the reference file: {block name: [rows]}.
        A line `[name]` starts a block; `#` starts a comment."""
        blocks: dict[str, list[list[float]]] = {}
        cur = None
        for line in self.text(name).splitlines():
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            m = re.fullmatch(r"\[(.+)\]", line)
            if m:
                cur = blocks.setdefault(m.group(1), [])
            elif cur is not None:
                cur.append([float(v) for v in line.split()])
        return blocks

    def run(self, factor: float, tag: str | None = None, edit: Callable[[str], str] | None = None,
            mesh_edit: Callable[[str], str] | None = None,
            waves_edit: Callable[[str], str] | None = None,
            inputs: str | Path | None = None) -> Run:
        """Runs the case with its cell sizes multiplied by `factor` in
        WORK/<tag>; `edit`, `mesh_edit` and `waves_edit` may change the case,
        the flume description and the waves description first. `inputs`
        names a folder of the case holding a second set of input files
        (a case may need two flumes). Returns the Run of the directory."""
        tag = tag or f"x{factor:g}"
        d = self.work_dir / tag
        src = Path(inputs) if inputs else Path()
        texts = {"mesh.nml": scale_cells(self.text(src / "mesh.nml"), factor),
                 "case.nml": self.text(src / "case.nml")}
        if mesh_edit:
            texts["mesh.nml"] = mesh_edit(texts["mesh.nml"])
        if edit:
            texts["case.nml"] = edit(texts["case.nml"])
        if (self.case_dir / src / "waves.nml").is_file():
            texts["waves.nml"] = self.text(src / "waves.nml")
            if waves_edit:
                texts["waves.nml"] = waves_edit(texts["waves.nml"])
        if self.reuse and _finished_with(d, texts):
            return Run(d, d / "case.nml")
        if d.exists():
            shutil.rmtree(d)
        d.mkdir(parents=True)
        for name, text in texts.items():
            (d / name).write_text(text)
        b = bin_dir()
        t0 = time.monotonic()
        _program([b / "tessola-mesh", "mesh.nml"], d, "mesh.txt")
        if (d / "waves.nml").is_file():
            _program([b / "tessola-waves", "waves.nml"], d, "waves.txt")
        _program([b / "tessola", "case.nml"], d, "console.txt")
        self.run_seconds += time.monotonic() - t0
        return Run(d, d / "case.nml")

    def figure(self, kind: str, fig: Figure) -> None:
        """Keeps a figure: kind "plot" (against the reference) or "error"."""
        self.figures[kind] = fig


def _finished_with(d, texts):
    """True when directory d holds a run that ended normally from the same
    input texts (a report can then be drawn again without running)."""
    console = d / "console.txt"
    if not console.is_file() or "terminated normally" not in console.read_text(errors="replace"):
        return False
    return all((d / n).is_file() and (d / n).read_text() == t for n, t in texts.items())


def _program(argv, cwd, log):
    with open(Path(cwd) / log, "w") as out:
        rc = subprocess.run([str(a) for a in argv], cwd=cwd, stdout=out,
                            stderr=subprocess.STDOUT).returncode
    if rc != 0:
        tail = (Path(cwd) / log).read_text()[-2000:]
        raise RuntimeError(f"{Path(argv[0]).name} failed with status {rc} in {cwd}:\n{tail}")


def load_check(case_dir: str | Path) -> ModuleType:
    path = Path(case_dir) / "check.py"
    module_info = importlib.util.spec_from_file_location(f"check_{Path(case_dir).name}", path)
    if module_info is None or module_info.loader is None:
        raise RuntimeError(f"{path} cannot be loaded as a module")
    mod = importlib.util.module_from_spec(module_info)
    module_info.loader.exec_module(mod)
    return mod


def validate(case_dir: str | Path, level: str, out_dir: str | Path,
             work_dir: str | Path | None = None, factors: list[float] | None = None,
             reuse: bool = False) -> Verdict:
    """Runs one case at `level` ("coarse" or "full") and writes
    OUT/plot.png, OUT/error.png and OUT/result.json. Returns the Verdict."""
    out = Path(out_dir)
    out.mkdir(parents=True, exist_ok=True)
    work = Path(work_dir) if work_dir else out / "runs"
    ctx = Context(case_dir, work, level, factors, reuse)
    check = load_check(case_dir)
    t0 = time.monotonic()
    v = check.evaluate(ctx)
    v.seconds = time.monotonic() - t0
    if reuse:
        old = out / "result.json"
        if old.is_file():  # the run time is the one of the runs, not of the redrawing
            v.seconds = json.loads(old.read_text()).get("seconds", v.seconds)
    v.level = level
    if factors:
        v.level += " (cell-size factors " + ", ".join(f"{f:g}" for f in ctx.factors(
            check.LEVELS)) + " only)"
    for kind, fig in ctx.figures.items():
        fig.savefig(out / f"{kind}.png", dpi=80)
        plt.close(fig)
    (out / "result.json").write_text(json.dumps({**asdict(v), "passed": v.passed}, indent=1))
    return v


# Cases planned but not built; listed in the report until a result of theirs exists.
PENDING: dict[str, str] = {}


def write_report(report_dir: str | Path, cases_dir: str | Path | None = None) -> Path:
    """validation/report/index.html from the result.json of every case
    directory below report_dir."""
    report = Path(report_dir)
    rows, sections = [], []
    results = sorted(report.glob("*/result.json"))
    for p in results:
        r = json.loads(p.read_text())
        name = p.parent.name
        e = html.escape
        word = "pass" if r["passed"] else "<b>FAIL</b>"
        rows.append(f"<tr><td><a href='#{e(name)}'>{e(name)}</a></td><td>{e(r['figure_name'])}</td>"
                    f"<td class=num>{r['figure']:.4g}</td><td>{e(r['sense'])} {r['acceptance']:g}"
                    f"</td><td>{word}</td><td class=num>{r['seconds']:.0f} s</td>"
                    f"<td>{e(r['level'])}</td></tr>")
        extra = "".join(f"<tr><td>{e(k)}</td><td class=num>{e(format_figure(v))}</td></tr>"
                        for k, v in r["reported"].items())
        imgs = "".join(f"<img src='{e(name)}/{k}.png' alt='{e(name)} {k}'>"
                       for k in ("plot", "error") if (p.parent / f"{k}.png").is_file())
        sections.append(f"<h2 id='{e(name)}'>{e(name)}</h2><p>{e(r['notes'])}</p>"
                        f"<table>{extra}</table>{imgs}")
    for name, why in PENDING.items():
        if (report / name / "result.json").is_file():
            continue
        rows.append(f"<tr><td>{html.escape(name)}</td><td colspan=6>pending: "
                    f"{html.escape(why)}</td></tr>")
    page = ("<!DOCTYPE html><html><head><meta charset='utf-8'><title>TESSOLA validation"
            "</title><style>body{font-family:sans-serif;max-width:1100px;margin:auto}"
            "td,th{border:1px solid #ccc;padding:3px 8px}table{border-collapse:collapse}"
            "td.num{text-align:right}img{max-width:49%}</style></head><body>"
            "<h1>TESSOLA validation</h1><table><tr><th>case</th><th>figure</th><th>value</th>"
            "<th>acceptance</th><th>outcome</th><th>run time</th><th>level</th></tr>"
            + "".join(rows) + "</table>" + "".join(sections) + "</body></html>\n")
    (report / "index.html").write_text(page)
    return report / "index.html"


def format_figure(v: Any) -> str:
    """A reported figure as the report and the command line show it: reals to 4 digits,
    lists one after the other."""
    if isinstance(v, float):
        return f"{v:.4g}"
    if isinstance(v, list):
        return ", ".join(format_figure(x) for x in v)
    return str(v)
