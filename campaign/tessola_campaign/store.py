"""The prepared campaign on disk.

    DIR/campaign.json      what the campaign asks for, and the tools it was prepared with
    DIR/manifest.csv       one row per case: its name and the values of the varied keys
    DIR/cases/NAME/        the case's inputs (case file, mesh, wave series)
    DIR/cases/NAME/run/    the working directory of the latest attempt: every output
    DIR/state/NAME.exit    exit status of the latest finished attempt ("0": done)
    DIR/state/NAME.running who runs the case now (host, process, Slurm job)
    DIR/state/NAME.log     one line per attempt
    DIR/state/NAME.lock    held while the case runs, so that it never runs twice at once
    DIR/slurm/             batch scripts and the list of submitted jobs
    DIR/logs/              scheduler output of each task and collection job
    DIR/summary.csv, DIR/plots/   written by collect

A row's number in the manifest (from 1) is the case's task number in a Slurm job array.
"""

import csv
import io
import json
import os
import tempfile
from collections.abc import Iterable, Sequence
from typing import Any

from .campaign import CampaignError, check_case_name

SETTINGS = "campaign.json"
MANIFEST = "manifest.csv"


def write_atomic(path: str, text: str) -> None:
    """Writes a whole file under a temporary name and renames it into place, so that a reader
    (or a crash) never sees half of it."""
    d = os.path.dirname(path) or "."
    fd, tmp = tempfile.mkstemp(dir=d, prefix=".tmp-")
    try:
        with os.fdopen(fd, "w", encoding="utf-8", newline="") as f:
            f.write(text)
        os.replace(tmp, path)
    except BaseException:
        try:
            os.unlink(tmp)
        except OSError:
            pass
        raise


class Prepared:
    """A prepared campaign directory."""

    def __init__(self, directory: str) -> None:
        self.dir = os.path.abspath(directory)
        path = os.path.join(self.dir, SETTINGS)
        try:
            with open(path, encoding="utf-8") as f:
                self.settings = json.load(f)
        except FileNotFoundError:
            raise CampaignError(f"{self.dir} is not a prepared campaign (no {SETTINGS}); "
                                f"run 'tessola-campaign prepare CAMPAIGN.nml' first")
        except (OSError, ValueError) as e:
            raise CampaignError(f"cannot read {path}: {e}")
        self.params = [p["name"] for p in self.settings["params"]]
        self.cases: list[tuple[str, list[str]]] = []  # (name, value texts)
        with open(os.path.join(self.dir, MANIFEST), newline="", encoding="utf-8") as f:
            rows = list(csv.reader(f))
        if not rows or rows[0] != ["case"] + self.params:
            raise CampaignError(f"{MANIFEST} does not match {SETTINGS}")
        for r in rows[1:]:
            self.cases.append((check_case_name(r[0]), r[1:]))

    # paths
    def case_dir(self, name: str) -> str:
        return os.path.join(self.dir, "cases", name)

    def run_dir(self, name: str) -> str:
        return os.path.join(self.dir, "cases", name, "run")

    def state(self, name: str, ending: str) -> str:
        return os.path.join(self.dir, "state", f"{name}.{ending}")

    def case_by_index(self, index: int) -> str:
        if not 1 <= index <= len(self.cases):
            raise CampaignError(f"no case number {index} (the campaign has {len(self.cases)})")
        return self.cases[index - 1][0]

    def index_of(self, name: str) -> int:
        for i, (n, _) in enumerate(self.cases, start=1):
            if n == name:
                return i
        raise CampaignError(f"no case named {name}")

    def exit_status(self, name: str) -> int | None:
        """Exit status of the latest finished attempt, or None."""
        try:
            with open(self.state(name, "exit"), encoding="ascii") as f:
                return int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            return None

    def running_info(self, name: str) -> dict[str, Any] | None:
        try:
            with open(self.state(name, "running"), encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError):
            return None

    def attempts(self, name: str) -> list[str]:
        try:
            with open(self.state(name, "log"), encoding="utf-8") as f:
                return [line for line in f if line.strip()]
        except OSError:
            return []


def csv_text(rows: Iterable[Sequence[object]]) -> str:
    buf = io.StringIO()
    w = csv.writer(buf, lineterminator="\n")
    w.writerows(rows)
    return buf.getvalue()


def write_manifest(directory: str, params: list[str],
                   cases: Iterable[tuple[str, Sequence[str]]]) -> None:
    rows = [["case"] + params] + [[name] + list(values) for name, values in cases]
    write_atomic(os.path.join(directory, MANIFEST), csv_text(rows))
