"""collect: the summary table of a campaign and a plot of each result against each varied key.

The table has one row per case in manifest order: the case, the values of the varied keys as
they were written into the case's files, its state, and each named result. Results are
written with the shortest text that reads back to the same double, so two runs of a campaign
that give the same numbers give the same table, byte for byte.
"""

import math
import os
import re
import sys
from collections.abc import Callable
from typing import Any, TextIO

from . import results as res
from .status import case_states
from .store import Prepared, csv_text, write_atomic

SUMMARY = "summary.csv"


def _number(text):
    try:
        v = float(text.strip("'").replace("d", "e").replace("D", "e"))
    except ValueError:
        return None
    return v if math.isfinite(v) else None


def summary_rows(prep: Prepared, warn: Callable[[str], None]) -> list[list[str]]:
    states = case_states(prep, warn)
    results = prep.settings["results"]
    rows = [["case"] + prep.params + ["status"] + [r["name"] for r in results]]
    for name, values in prep.cases:
        st = states[name].state
        row = [name] + list(values) + [st]
        for r in results:
            cell = ""
            if st == "done":
                try:
                    cell = repr(float(res.evaluate(prep.run_dir(name), r)))
                except res.ResultError as e:
                    warn(f"{name}: {r['name']}: {e}")
            row.append(cell)
        rows.append(row)
    return rows


def collect(prep: Prepared, out: TextIO = sys.stdout, err: TextIO = sys.stderr,
            plots: bool = True) -> str:
    def warn(text: str) -> None:
        print(f"tessola-campaign: warning: {text}", file=err)

    rows = summary_rows(prep, warn)
    path = os.path.join(prep.dir, SUMMARY)
    write_atomic(path, csv_text(rows))
    counts: dict[str, int] = {}
    for row in rows[1:]:
        st = row[1 + len(prep.params)]
        counts[st] = counts.get(st, 0) + 1
    told = ", ".join(f"{n} {s}" for s, n in sorted(counts.items()))
    print(f"wrote {path}: {len(rows) - 1} case(s), {told}", file=out)
    if plots and prep.settings["results"]:
        made = write_plots(prep, rows, warn)
        if made:
            print(f"wrote {made} plot(s) in {os.path.join(prep.dir, 'plots')}", file=out)
    return path


def _file_word(text):
    return re.sub(r"[^A-Za-z0-9_.-]+", "_", text).strip("._") or "key"


def write_plots(prep: Prepared, rows: list[list[str]], warn: Callable[[str], None]) -> int:
    """One PNG per result and varied key: the result of every finished case against the key's
    value; with several keys varied, the cases sharing the other keys' values are joined."""
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        warn("matplotlib is not installed: no plots (apt-get install python3-matplotlib)")
        return 0
    params = prep.params
    results = [r["name"] for r in prep.settings["results"]]
    head = rows[0]
    body = rows[1:]
    outdir = os.path.join(prep.dir, "plots")
    os.makedirs(outdir, exist_ok=True)
    made = 0
    for pi, pname in enumerate(params):
        xs_all = [_number(r[1 + pi]) for r in body]
        numeric = all(x is not None for x in xs_all)
        for rname in results:
            ri = head.index(rname)
            series: dict[tuple[str, ...], list[tuple[Any, float]]] = {}
            for r, x in zip(body, xs_all):
                if r[ri] == "":
                    continue
                others = tuple(v for k, v in enumerate(r[1:1 + len(params)]) if k != pi)
                xv = x if numeric else r[1 + pi]
                series.setdefault(others, []).append((xv, float(r[ri])))
            if not series:
                continue
            fig, ax = plt.subplots(figsize=(5.5, 4.0))
            for others, pts in sorted(series.items()):
                if numeric:
                    pts.sort()
                label = ", ".join(f"{params[k if k < pi else k + 1]}={v}"
                                  for k, v in enumerate(others)) or None
                ax.plot([p[0] for p in pts], [p[1] for p in pts], "o-", label=label)
            ax.set_xlabel(pname)
            ax.set_ylabel(rname)
            ax.grid(True, alpha=0.3)
            if len(series) > 1:
                ax.legend(fontsize=7)
            ax.set_title(f"{rname} against {pname}", fontsize=10)
            fig.tight_layout()
            fig.savefig(os.path.join(outdir, f"{_file_word(rname)}_vs_{_file_word(pname)}.png"),
                        dpi=90)
            plt.close(fig)
            made += 1
    return made
